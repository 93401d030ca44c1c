#pragma once

#include <cstdint>

// One error: an entry of a request's error list, or an error as a data source's driver reports it. The
// class indexes the error class names ("Internal", "External", "SQL", "DBMS", "JavaScript", "Perl").
struct TErrorRecord {
    int32_t errorClass = 0;
    int32_t errorNumber = 0;  // the catalogue's number, or the driver's native code
    int32_t position = 0;     // a second number
    char message[256] = {};
    char detail[256] = {};  // the hint, or the SQLSTATE for ODBC
};
