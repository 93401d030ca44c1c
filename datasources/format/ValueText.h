#pragma once
// Texts of fetched values and literals that the database data sources share: dates by the range rule
// (strftime, or the locale pictures for the years strftime did not handle), the decimal character of the
// request, and date and time literals rewritten from a value read with a format.

#include <cstdint>
#include <ctime>
#include <string>

class CText;
class TRequestContext;

// A date written with format: years from 1901 to 1969 and from 2036 on through the locale pictures, the
// others through strftime; a date the pictures cannot render is written as its time of day.
void FormatDateByRange(const CText& format, const struct tm& time, std::string& text);
// Fills day of week and day of year from the date through the foundation's date-time value.
void NormaliseDate(struct tm& time);
// Copies text into buffer, cut to size - 1 bytes and terminated; the length with its NUL.
int32_t CopyValueText(const std::string& text, char* buffer, uint32_t size);
// Replaces the request's database decimal character by its display one in a value of length bytes; the
// converted value's length, cut to the buffer.
int64_t ReplaceDecimalChar(TRequestContext& context, char* buffer, uint32_t size, int64_t length);
// Rewrites value, read with format, by the strftime pattern (at most 255 characters); nothing for an empty
// value or format.
void MakeDateTimeLiteral(CText& value, const CText& format, const char* pattern);
