#pragma once

#include <cstdint>

// One entry of a request's error list, as a data source reports it.
struct TErrorRecord {
    int32_t errorClass = 0;   // 3 for data-source errors
    int32_t errorNumber = 0;  // the driver's native error code, or a catalogue number
    int32_t position = 0;
    char message[256] = {};
    char detail[256] = {};  // the SQLSTATE for ODBC
};
