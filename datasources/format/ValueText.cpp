/*
 * Writes dates, decimal numbers and date literals as text for database values. FormatDateByRange
 * chooses by year between strftime in the C locale and the locale pictures, and
 * MakeDateTimeLiteral reads a value with one format and writes it with another. The other
 * functions fit text into buffers of a given size or complete a date's derived fields.
 */
#include "datasources/format/ValueText.h"

#include <algorithm>
#include <cstring>

#include "datasources/format/LocaleDateFormat.h"
#include "datasources/format/TextView.h"
#include "foundation/DateParsers.h"
#include "foundation/DateTime.h"
#include "foundation/Text.h"
#include "model/runtime/RequestContext.h"

void FormatDateByRange(const CText& format, const struct tm& time, std::string& text) {
    int32_t year = time.tm_year;
    // tm_year counts from 1900 here, so 1 to 69 mean 1901 to 1969 and 136 means 2036. The pictures
    // want the full year, hence the 1900 added to a copy.
    if ((year > 0 && year < 70) || year > 135) {
        struct tm fullYear = time;
        fullYear.tm_year += 1900;
        CText picture;
        ConvertToDatePicture(format.GetText(), picture);
        if (RenderWithLocale(fullYear, picture, text)) return;
        FormatTimeInCLocale("%H:%M:%S", time, text);
        return;
    }
    FormatTimeInCLocale(format.GetText(), time, text);
}

void NormaliseDate(struct tm& time) {
    DateTime value;
    if (TmToDateTime(value, time)) DateTimeToTm(time, value);
}

int32_t CopyValueText(const std::string& text, char* buffer, uint32_t size) {
    // "12345" in a buffer of 4 is cut to "123" and gives 4. A size of 0 writes nothing and gives
    // 1.
    size_t n = size > 0 ? std::min<size_t>(text.size(), size - 1) : 0;
    if (size > 0) {
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int32_t>(n) + 1;
}

int64_t ReplaceDecimalChar(TRequestContext& context, char* buffer, uint32_t size, int64_t length) {
    CText from, to;
    context.GetDBDecimalChar(from);
    context.GetDecimalChar(to);
    // An unset display decimal character is the point.
    if (to.IsEmpty()) to = ".";
    if (from.IsEmpty() || from == to || length <= 0 || size == 0) return length;
    CText value;
    value.Assign(buffer, static_cast<uint32_t>(length));
    value.ReplaceAllCase(from.GetText(), to.GetText() ? to.GetText() : "");
    // The display character may be longer or shorter than the database one.
    uint32_t converted = std::min(value.GetCharacterCount(), size - 1);
    std::memcpy(buffer, value.GetText(), converted);
    buffer[converted] = '\0';
    return converted;
}

void MakeDateTimeLiteral(CText& value, const CText& format, const char* pattern) {
    // A value holding a NUL byte is no date: read up to that byte it would pass for one.
    if (value.IsEmpty() || format.IsEmpty() || HoldsNul(value)) return;
    struct tm time = {};
    ParseDateTimeByFormat(value.GetText(), format.GetText(), time);
    std::string text;
    FormatTimeInCLocale(pattern, time, text);
    value.Assign(text.data(), static_cast<uint32_t>(std::min<size_t>(text.size(), 255)));
}
