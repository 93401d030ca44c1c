// @CURRENTDATE to @SECSTOTS: dates, times and timestamps in the request's formats. Seconds count from
// 1970-01-01 00:00:00 in 64 bits, so moments after 2038 keep their true value.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/ComputeTagSupport.h"
#include "engine/DateRecognition.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

// Each day counts the same number of seconds, so a day number turns into seconds by multiplication
// alone.
constexpr int64_t kSecondsPerDay = 86400;
// The day number of 1970-01-01.
constexpr int64_t kEpochDay = 2440588;

// A date attribute: expanded, unquoted again first when unquote is set; false when the tag lacks it.
bool ReadDateAttribute(const CTagIterator& tag, const char* name, int32_t position, bool unquote,
                       CText& value, TRequestContext& context) {
    if (unquote) return ReadUnquoted(tag, name, position, value, context, false);
    return ReadExpanded(tag, name, position, value, context);
}

void AssignNumber(CText& output, int64_t number) {
    // The longest 64-bit number takes 20 characters with its sign, so it fits with its terminator.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRId64, number);
    output = digits;
}

// FORMAT applied to a date the tag wrote with inputFormat, when FORMAT is given and not empty.
void ApplyDateFormat(const CTagIterator& tag, CText& output, const CText& inputFormat, const char* tagName,
                     TRequestContext& context) {
    CText format;
    if (ReadExpanded(tag, "FORMAT", 0, format, context) && !format.IsEmpty())
        ApplyDateTimeFormat(&context, output, Chars(format), Chars(inputFormat), tagName);
}

// The record printed with the request's format of kind.
CText PrintDate(TRequestContext& context, const DateTime& record, DateKind kind) {
    struct tm time {};
    DateTimeToTm(time, record);
    return FormatBrokenDownTime(time, RequestDateFormat(context, kind));
}

// The day number of a date, -1 when the value is no date or the date does not exist.
int32_t DayOfDate(TRequestContext& context, const CText& value) {
    DateTime record;
    return RecogniseDate(context, value, DateKind::Date, record) ? DateToJulianDay(record) : -1;
}

// One body serves the three current-moment tags, with the kind fixed at compile time. Returning
// false in the row prepass, before output is touched, leaves the tag for a later pass; the other
// tags here begin the same way.
template <DateKind kind>
bool CurrentTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // The format is kept because ApplyDateFormat must read the text back with the very pattern
    // that printed it.
    const CText format = RequestDateFormat(request, kind);
    if (kind == DateKind::Date)
        request.CurrentDate(output, format, CText());
    else if (kind == DateKind::Time)
        request.CurrentTime(output, format, CText());
    else
        request.CurrentTimestamp(output, format, CText());
    // Indexed by the value of DateKind, so the names must stay in the order Date, Time, Timestamp.
    static constexpr const char* kNames[] = {"CURRENTDATE", "CURRENTTIME", "CURRENTTIMESTAMP"};
    ApplyDateFormat(tag, output, format, kNames[static_cast<int>(kind)], request);
    return true;
}

// Turns both dates into day numbers and subtracts the second from the first: 2024-03-01 and
// 2024-02-28 give 2, and the other way round -2. A missing or empty attribute gives empty output,
// while a value that is no date gives a message naming which of the two it was.
bool DateDiffTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                 TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    CText first, second;
    const bool hasFirst = ReadDateAttribute(tag, "DATE1", 1, true, first, request);
    const bool hasSecond = ReadDateAttribute(tag, "DATE2", 2, true, second, request);
    if (!hasFirst || !hasSecond || first.IsEmpty() || second.IsEmpty()) return true;
    const int32_t firstDay = DayOfDate(request, first);
    if (firstDay < 0) return Answer(output, "Invalid first date!");
    const int32_t secondDay = DayOfDate(request, second);
    if (secondDay < 0) return Answer(output, "Invalid second date!");
    AssignNumber(output, int64_t{firstDay} - secondDay);
    ApplyTagFormat(tag, output, "DATEDIFF", request);
    return true;
}

// Moves a date by going through its day number, so month ends and leap years need no care here:
// 2024-02-28 and 2 give 2024-03-01. A negative DAYS moves back.
bool DaysTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    CText date, days;
    const bool hasDate = ReadDateAttribute(tag, "DATE", 1, true, date, request);
    const bool hasDays = ReadDateAttribute(tag, "DAYS", 2, true, days, request);
    if (!hasDate || !hasDays || date.IsEmpty() || days.IsEmpty()) return true;
    const int32_t day = DayOfDate(request, date);
    if (day < 0) return Answer(output, "Invalid date!");
    int64_t moved = 0;
    // strtoll reads text without a leading number as 0, which leaves the date where it is, and
    // holds a number too large for 64 bits at the limit. The checked addition then catches a sum
    // that would overflow.
    const bool outOfRange =
        __builtin_add_overflow(int64_t{day}, std::strtoll(Chars(days), nullptr, 10), &moved);
    DateTime record;
    // The range is tested on the 64-bit sum before the cast, since narrowing first could turn a
    // far-off day into a plausible one.
    if (outOfRange || moved < 1 || moved > INT32_MAX ||
        JulianDayToDate(static_cast<int32_t>(moved), record) != 1)
        return Answer(output, "Error!");
    output = PrintDate(request, record, DateKind::Date);
    ApplyDateFormat(tag, output, RequestDateFormat(request, DateKind::Date), "DAYS", request);
    return true;
}

bool DateToSecsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                   TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    CText date;
    if (!ReadDateAttribute(tag, "DATE", 1, true, date, request) || date.IsEmpty()) return true;
    const int32_t day = DayOfDate(request, date);
    // Covers the -1 DayOfDate returns for a value that is no date, and day 0 as well.
    if (day < 1) return Answer(output, "Invalid date!");
    // For 2000-01-01 the day number is 2451545, so 10957 days after the epoch give 946684800. The
    // epoch day is 64 bits wide, which makes the whole product 64-bit.
    AssignNumber(output, (day - kEpochDay) * kSecondsPerDay);
    ApplyTagFormat(tag, output, "DATETOSECS", request);
    return true;
}

bool TimeToSecsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                   TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    CText time;
    if (!ReadDateAttribute(tag, "TIME", 1, true, time, request) || time.IsEmpty()) return true;
    DateTime record;
    if (!RecogniseDate(request, time, DateKind::Time, record)) return Answer(output, "Invalid time!");
    // 13:45:30 gives 46800 + 2700 + 30 = 49530.
    AssignNumber(output, int64_t{record.hour} * 3600 + record.minute * 60 + record.second);
    ApplyTagFormat(tag, output, "TIMETOSECS", request);
    return true;
}

// A timestamp attribute (not unquoted again); false, output set, when it is missing, empty or invalid.
bool ReadTimestamp(const CTagIterator& tag, CText& output, DateTime& record, TEngineRequestContext& request) {
    CText stamp;
    // Output is not touched here, so the caller must have cleared it: a missing or empty TS then
    // ends as empty text and not as an error.
    if (!ReadDateAttribute(tag, "TS", 1, false, stamp, request) || stamp.IsEmpty()) return false;
    if (!RecogniseDate(request, stamp, DateKind::Timestamp, record)) {
        output = "Invalid timestamp!";
        return false;
    }
    return true;
}

// Adds the seconds of whole days since the epoch to those of the time of day, without any time
// zone shift: 1970-01-02 01:00:00 gives 86400 + 3600 = 90000.
bool TsToSecsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                 TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    DateTime record;
    if (!ReadTimestamp(tag, output, record, request)) return true;
    const int64_t day = DateToJulianDay(record);
    AssignNumber(output, (day - kEpochDay) * kSecondsPerDay + int64_t{record.hour} * 3600 +
                             record.minute * 60 + record.second);
    ApplyTagFormat(tag, output, "TSTOSECS", request);
    return true;
}

// Takes the timestamp as local time in the process's time zone, turns it into a moment with mktime
// and prints that moment in UTC with the request's timestamp format.
bool ToGmtTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
              TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    DateTime record;
    if (!ReadTimestamp(tag, output, record, request)) return true;
    struct tm local {};
    DateTimeToTm(local, record);
    // A negative value lets mktime work out whether daylight saving time applied. The 0 left by
    // the initialisation would claim standard time and move summer timestamps by an hour.
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    struct tm universal {};
    if (moment == static_cast<std::time_t>(-1) || gmtime_r(&moment, &universal) == nullptr)
        return Answer(output, "Invalid timestamp!");
    output = FormatBrokenDownTime(universal, RequestDateFormat(request, DateKind::Timestamp));
    ApplyTagFormat(tag, output, "TOGMT", request);
    return true;
}

// SECS unquoted again and expanded, as a 64-bit number; false when the tag lacks it.
bool ReadSeconds(const CTagIterator& tag, int64_t& seconds, TRequestContext& context) {
    CText text;
    if (!ReadDateAttribute(tag, "SECS", 1, true, text, context)) return false;
    // An empty SECS, or one that does not start with a number, counts as 0, which is the epoch
    // itself. Only a missing attribute is reported to the caller.
    seconds = std::strtoll(Chars(text), nullptr, 10);
    return true;
}

// The date of a day number; false when there is none.
bool DateOfDay(int64_t day, DateTime& record) {
    record = DateTime{};
    // The range test comes first so that the cast to 32 bits cannot change the day.
    return day >= 1 && day <= INT32_MAX && JulianDayToDate(static_cast<int32_t>(day), record) == 1;
}

// Keeps only the whole days of SECS: 90000 holds one, which gives 1970-01-02. Unlike the other two
// tags that read SECS, this one answers a missing attribute with a message.
bool SecsToDateTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                   TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    int64_t seconds = 0;
    if (!ReadSeconds(tag, seconds, request)) return Answer(output, "No parameter !");
    DateTime record;
    if (!DateOfDay(seconds / kSecondsPerDay + kEpochDay, record)) return Answer(output, "Error!");
    output = PrintDate(request, record, DateKind::Date);
    ApplyDateFormat(tag, output, RequestDateFormat(request, DateKind::Date), "SECSTODATE", request);
    return true;
}

// Splits a number of seconds within one day into a time: 49530 gives hour 13 with 2730 left over,
// which is minute 45 and second 30.
bool SecsToTimeTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                   TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    int64_t seconds = 0;
    if (!ReadSeconds(tag, seconds, request)) return true;
    DateTime record;
    record.hour = static_cast<int32_t>(seconds / 3600);
    record.minute = static_cast<int32_t>(seconds % 3600 / 60);
    record.second = static_cast<int32_t>(seconds % 3600 % 60);
    // The test on the 64-bit seconds decides, whatever the casts above made of a larger number;
    // the record is not printed before it. 86400 is refused already, as the last second of a day
    // is 86399.
    if (seconds < 0 || seconds >= kSecondsPerDay || ValidateTime(record) != 1)
        return Answer(output, "Invalid parameter !");
    output = PrintDate(request, record, DateKind::Time);
    ApplyDateFormat(tag, output, RequestDateFormat(request, DateKind::Time), "SECSTOTIME", request);
    return true;
}

bool SecsToTsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                 TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    int64_t seconds = 0;
    if (!ReadSeconds(tag, seconds, request)) return true;
    int64_t days = seconds / kSecondsPerDay;
    // Division rounds towards zero, so a moment before the epoch needs one day less. For -1 the
    // quotient is 0 and the remainder -1: the day becomes -1 and the time of day 86399, which is
    // 1969-12-31 23:59:59.
    if (seconds % kSecondsPerDay < 0) --days;
    DateTime record;
    // DateOfDay resets the whole record, so the time fields can be filled in only after this call.
    if (!DateOfDay(kEpochDay + days, record)) return Answer(output, "Invalid parameter !");
    // Lies between 0 and 86399 for negative seconds too, because days was rounded down.
    const int64_t ofDay = seconds - days * kSecondsPerDay;
    record.hour = static_cast<int32_t>(ofDay / 3600);
    record.minute = static_cast<int32_t>(ofDay % 3600 / 60);
    record.second = static_cast<int32_t>(ofDay % 60);
    ValidateTime(record);
    output = PrintDate(request, record, DateKind::Timestamp);
    ApplyDateFormat(tag, output, RequestDateFormat(request, DateKind::Timestamp), "SECSTOTS", request);
    return true;
}

}  // namespace

// Ties each tag name to its function. CurrentTag is registered three times, once for each kind.
void AddDateTimeTagHandlers() {
    SetTagHandler("@CURRENTDATE", EngineHandler<CurrentTag<DateKind::Date>>);
    SetTagHandler("@CURRENTTIME", EngineHandler<CurrentTag<DateKind::Time>>);
    SetTagHandler("@CURRENTTIMESTAMP", EngineHandler<CurrentTag<DateKind::Timestamp>>);
    SetTagHandler("@DATEDIFF", EngineHandler<DateDiffTag>);
    SetTagHandler("@DAYS", EngineHandler<DaysTag>);
    SetTagHandler("@DATETOSECS", EngineHandler<DateToSecsTag>);
    SetTagHandler("@TIMETOSECS", EngineHandler<TimeToSecsTag>);
    SetTagHandler("@TSTOSECS", EngineHandler<TsToSecsTag>);
    SetTagHandler("@TOGMT", EngineHandler<ToGmtTag>);
    SetTagHandler("@SECSTODATE", EngineHandler<SecsToDateTag>);
    SetTagHandler("@SECSTOTIME", EngineHandler<SecsToTimeTag>);
    SetTagHandler("@SECSTOTS", EngineHandler<SecsToTsTag>);
}
