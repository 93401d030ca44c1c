/*
 * Resets catalog records and copies texts into their fixed fields.
 */
#include "datasources/CatalogArrays.h"

#include <cstring>

void SetCatalogField(char (&field)[CatalogFieldSize], const char* text, int32_t n) {
    size_t length = 0;
    // A count of 0 or more is trusted, so text must have n readable bytes.
    if (text != nullptr) length = n < 0 ? std::strlen(text) : static_cast<size_t>(n);
    if (length > CatalogFieldSize - 1) length = CatalogFieldSize - 1;
    if (length > 0) std::memcpy(field, text, length);
    field[length] = '\0';
}

void TTableCatalogRecord::Clear() {
    // Only the first bytes change; older characters stay behind the NUL.
    owner[0] = name[0] = type[0] = '\0';
    value = 0;
}

void TColumnCatalogRecord::Initialise() {
    tableName[0] = columnName[0] = '\0';
    typeCode = UnknownTypeCode;
    precision = 0;
    length = 0;
    nullsAllowed = 1;
    value = 0;
}
