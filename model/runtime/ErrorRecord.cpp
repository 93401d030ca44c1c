/*
 * Fills error records from the catalogue, cutting each text to the record's fixed fields.
 */
#include <cstring>

#include "foundation/ErrorCatalogue.h"
#include "model/runtime/RequestContext.h"

void CopyErrorText(char (&field)[256], const char* text) {
    // strncat appends and then adds a terminator, so the field must start empty and takes at most
    // 255 bytes.
    field[0] = '\0';
    if (text != nullptr) std::strncat(field, text, sizeof field - 1);
}

// The catalogue's class column is taken, so the script errors carry the "JavaScript" class.
void FillErrorRecord(int32_t number, TErrorRecord& record) {
    int32_t firstNumber = 0;
    const char* message = nullptr;
    const char* hint = nullptr;
    record = TErrorRecord();
    record.errorNumber = number;
    if (!FindError(number, &firstNumber, &record.errorClass, &record.position, &message, &hint)) {
        // FindError was given pointers to both fields, so they are zeroed again after a failed
        // lookup.
        record.errorClass = 0;
        record.position = 0;
        CopyErrorText(record.message, "Unknown error");
        CopyErrorText(record.detail, "Error text missing");
        return;
    }
    CopyErrorText(record.message, message);
    CopyErrorText(record.detail, hint);
}
