#pragma once
// Readers of dates and times written as text. The free-form parsers fill a DateTime record and answer 1
// when they accept the text, 0 otherwise (null text included); each starts by clearing the record.

#include <cstdint>
#include <ctime>

#include "foundation/DateTime.h"

// ISO 8601: calendar, week and ordinal dates, times with an optional fraction, date "T" time.
int32_t ParseIsoDateTime(const char* text, DateTime& record);
// ODBC canonical: "yyyy-mm-dd", "hh:mm:ss[.fraction]" or both joined by one blank.
int32_t ParseOdbcDateTime(const char* text, DateTime& record);
// Three numbers with the same separator, a time with an optional AM/PM, or both joined by a space.
int32_t ParseNumericDateTime(const char* text, DateTime& record);
// Month and weekday names in thirteen languages, with or without a time and its noon word.
int32_t ParseNamedDateTime(const char* text, DateTime& record);

// Tries the four parsers in the order above; answers the position of the one that accepted the text, or 4
// when none did (the record then holds what the last one left).
int32_t ParseDateTime(const char* text, DateTime& record);

// Reads text against a strftime-like format (%H %I %M %S %d %m %y %Y %p %a %A %b %B %t %%; any other
// directive skips a word). Answers the position after the part read, or null when the text does not
// match, a name is unknown, or the format is longer than 255 characters or stores more than 8 values.
// The record holds what was read either way.
const char* ParseDateTimeByFormat(const char* text, const char* format, struct tm& out);
