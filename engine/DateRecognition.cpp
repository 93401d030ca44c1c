/*
 * Reads text as a date, time or timestamp and prints times back, using the formats the request
 * supplies. RecogniseDate gets a record and the route it was read by from ReadDateValue, then
 * tests the record with FlagsFitKind if the free-form parsers read it. ApplyDateTimeFormat works
 * out which kind of format a tag was given and leaves the formatting to ApplyFormatAttribute.
 * Reading in ReadDateValue and printing in FormatBrokenDownTime each hold a CLocaleScope.
 */
#include "engine/DateRecognition.h"

#include <ctime>
#include <string_view>

#include "datasources/format/Formatter.h"
#include "datasources/format/TextView.h"
#include "engine/EngineText.h"
#include "engine/FormatAttribute.h"
#include "foundation/CLocale.h"
#include "foundation/DateParsers.h"
#include "model/runtime/RequestContext.h"

namespace {

// Every prefix the formatter knows, including those it refuses to format: such a format must not be
// turned into a date pattern.
constexpr const char* kFormatterPrefixes[] = {"case:", "datetime:", "misc:", "num:", "tel:", "text:"};

bool HasKnownPrefix(const char* format) {
    for (const char* prefix : kFormatterPrefixes)
        if (AsciiCompareNoCaseN(format, prefix, std::char_traits<char>::length(prefix)) == 0) return true;
    // A format without a listed prefix may still be one the formatter knows; a kind of -1 means it
    // is not.
    return TFormatter(format, nullptr).GetKind() != -1;
}

}  // namespace

CText RequestDateFormat(TRequestContext& context, DateKind kind) {
    CText format;
    if (kind == DateKind::Date)
        context.GetDateFormat(format);
    else if (kind == DateKind::Time)
        context.GetTimeFormat(format);
    else
        context.GetTimestampFormat(format);
    return format;
}

DateRoute ReadDateValue(TRequestContext& context, const CText& value, DateKind kind, DateTime& record) {
    record = DateTime{};
    // Both readers stop at a NUL byte, which would let a value with anything after one pass as a date.
    if (value.IsEmpty() || HoldsNul(value)) return DateRoute::None;
    CLocaleScope locale;
    const CText format = RequestDateFormat(context, kind);
    struct tm time {};
    const char* end = ParseDateTimeByFormat(Chars(value), Chars(format), time);
    // The format must use up the whole value: with "%Y-%m-%d", "2024-05-01 10:00" leaves " 10:00"
    // over and goes on to the free-form parsers.
    if (end != nullptr && *end == '\0' && TmToDateTime(record, time) == 1) return DateRoute::Format;
    return ParseDateTime(Chars(value), record) != 4 ? DateRoute::FreeForm : DateRoute::None;
}

bool FlagsFitKind(const DateTime& record, DateKind kind) {
    switch (kind) {
        case DateKind::Date:
            return record.dateValid != 0 && record.timeValid == 0;
        case DateKind::Time:
            return record.timeValid != 0 && record.dateValid == 0;
        case DateKind::Timestamp:
            return record.dateValid != 0 && record.timeValid != 0;
    }
    return false;
}

bool RecogniseDate(TRequestContext& context, const CText& value, DateKind kind, DateTime& record) {
    const DateRoute route = ReadDateValue(context, value, kind, record);
    // The flags are tested on the free-form route alone, because those parsers may find a time
    // where a date was asked for.
    return route == DateRoute::Format || (route == DateRoute::FreeForm && FlagsFitKind(record, kind));
}

bool ApplyDateTimeFormat(TRequestContext* context, CText& text, const char* format, const char* inputFormat,
                         const char* tagName) {
    if (context == nullptr || format == nullptr || inputFormat == nullptr || tagName == nullptr) return false;
    CText input("datetime:");
    input += inputFormat;
    if (AsciiCompareNoCaseN(format, "datetime:", 9) == 0)
        return ApplyFormatAttribute(context, text, format, Chars(input), tagName);
    if (HasKnownPrefix(format)) return ApplyFormatAttribute(context, text, format, nullptr, tagName);
    // A bare pattern such as "%d.%m.%Y" becomes "datetime:%d.%m.%Y".
    CText dateFormat("datetime:");
    dateFormat += format;
    return ApplyFormatAttribute(context, text, Chars(dateFormat), Chars(input), tagName);
}

CText FormatBrokenDownTime(const struct tm& time, const CText& format) {
    CLocaleScope locale;
    char buffer[80];
    // strftime returns 0 when the text does not fit and leaves the buffer's contents undefined, so
    // the text is taken by length, not up to a terminator.
    const size_t length = std::strftime(buffer, sizeof buffer, Chars(format), &time);
    CText text;
    text.Assign(buffer, static_cast<uint32_t>(length));
    return text;
}
