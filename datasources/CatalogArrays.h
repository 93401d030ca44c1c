#pragma once
// The catalog record arrays that listing tables, listing columns and describing a result fill: fixed
// records of 128-byte character fields that own nothing. A text of 128 characters or more is cut to 127.

#include <cstdint>

#include "foundation/DynamicArray.h"

inline constexpr uint32_t CatalogFieldSize = 128;

// Stores n bytes of text (-1: up to the NUL; null: empty) into a field, cut to fit and NUL-terminated.
void SetCatalogField(char (&field)[CatalogFieldSize], const char* text, int32_t n = -1);

struct TTableCatalogRecord {
    char owner[CatalogFieldSize];
    char name[CatalogFieldSize];
    char type[CatalogFieldSize];  // "TABLE", "VIEW", "SYNONYM", ...
    int32_t value;

    void Clear();
    void SetOwner(const char* text, int32_t n = -1) { SetCatalogField(owner, text, n); }
    void SetName(const char* text, int32_t n = -1) { SetCatalogField(name, text, n); }
    void SetType(const char* text, int32_t n = -1) { SetCatalogField(type, text, n); }
};

struct TColumnCatalogRecord {
    char tableName[CatalogFieldSize];
    char columnName[CatalogFieldSize];
    uint32_t typeCode;  // four-character column type code, 0xFFFFFFFF (-1) when unknown
    int32_t precision;
    int32_t length;
    uint8_t nullsAllowed;
    int32_t value;

    // Two empty texts, type -1, precision and length 0, nulls allowed.
    void Initialise();
    void SetTableName(const char* text, int32_t n = -1) { SetCatalogField(tableName, text, n); }
    void SetColumnName(const char* text, int32_t n = -1) { SetCatalogField(columnName, text, n); }
};

inline constexpr uint32_t UnknownTypeCode = 0xFFFFFFFFu;

// An array of catalog records; emptied (ClearDynamicArray) before it is destroyed.
template <typename Record>
class CCatalogArray : public CRecordArray<Record> {
  public:
    CCatalogArray() = default;
    CCatalogArray(const CCatalogArray&) = delete;
    CCatalogArray& operator=(const CCatalogArray&) = delete;
    ~CCatalogArray() override { ClearDynamicArray(); }

    void ClearDynamicArray() { this->RemoveAll(); }
};

using CTableCatalogArray = CCatalogArray<TTableCatalogRecord>;
using CColumnCatalogArray = CCatalogArray<TColumnCatalogRecord>;
