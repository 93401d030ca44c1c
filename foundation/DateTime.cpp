/*
 * Converts between calendar dates, Julian Day Numbers, ISO week dates, ordinal dates and the C
 * library's broken-down time, and reads a coarse clock. Day numbers are the common currency: week
 * and ordinal dates are turned into an offset from 1 January, converted back to year, month and
 * day, and then passed through ValidateDate, which sets dateValid and derives weekday and day of
 * year. The day number functions accept negative years, but a record counts as valid only from
 * year 1 on.
 */
#include "foundation/DateTime.h"

#include <limits>

namespace {

constexpr int32_t FirstYear = -4714;  // 25 November -4714 is day number 1
constexpr int32_t DaysPerMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The table holds 29 for February, so only common years need the exception; month must already be
// 1 to 12, as it indexes the table.
int32_t DaysInMonth(int32_t year, int32_t month) {
    return month == 2 && !IsLeapYear(year) ? 28 : DaysPerMonth[month - 1];
}

// 1 Monday ... 7 Sunday.
int32_t IsoWeekday(int32_t jdn) {
    const int32_t weekday = WeekdayOfJulianDay(jdn);
    return weekday == 0 ? 7 : weekday;
}

bool TimeInRange(const DateTime& record) {
    return record.hour >= 0 && record.hour < 24 && record.minute >= 0 && record.minute < 60 &&
           record.second >= 0 && record.second < 60 && record.nanoseconds < 1'000'000'000;
}

// Stores the date of a day number and checks it; the weekday and day of year follow from it.
int32_t SetDateFromDayNumber(DateTime& record, int64_t jdn) {
    // The flag is cleared first so that an overflowing day number cannot leave an old date marked
    // valid. Day numbers of 0 and below become zeros, which ValidateDate refuses.
    record.dateValid = 0;
    if (jdn > std::numeric_limits<int32_t>::max()) return 0;
    JulianDayNumberToDate(static_cast<int32_t>(jdn), record.year, record.month, record.day);
    return ValidateDate(record);
}

}  // namespace

bool IsLeapYear(int32_t year) {
    if (year < 1) return false;
    if (year % 400 == 0) return true;
    if (year % 100 == 0) return false;
    return year % 4 == 0;
}

int32_t DateToJulianDayNumber(int32_t year, int32_t month, int32_t day) {
    if (year == 0 || year < FirstYear || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    if (year == FirstYear && (month < 11 || (month == 11 && day < 25))) return 0;
    // Without a year 0, year -1 is the astronomical year 0.
    const int64_t astronomicalYear = year < 0 ? int64_t{year} + 1 : int64_t{year};
    // a is 1 for January and February, which count as months 10 and 11 of the previous year, so a
    // leap day falls at the year's end. For 1 January 2000, y is 6799, m is 10 and the result
    // 2451545. Adding 4800 keeps y positive, so the truncating divisions round down.
    const int64_t a = (14 - month) / 12;
    const int64_t y = astronomicalYear + 4800 - a;
    const int64_t m = month + 12 * a - 3;
    const int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return jdn > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(jdn);
}

void JulianDayNumberToDate(int32_t jdn, int32_t& year, int32_t& month, int32_t& day) {
    if (jdn <= 0) {
        year = month = day = 0;
        return;
    }
    // Undoes the formula above: b counts centuries, d years within the century, e days since 1
    // March and m months since March. For 2451545 these are 67, 99, 306 and 10, giving 1 January
    // 2000.
    const int64_t a = int64_t{jdn} + 32044;
    const int64_t b = (4 * a + 3) / 146097;
    const int64_t c = a - 146097 * b / 4;
    const int64_t d = (4 * c + 3) / 1461;
    const int64_t e = c - 1461 * d / 4;
    const int64_t m = (5 * e + 2) / 153;
    day = static_cast<int32_t>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int32_t>(m + 3 - 12 * (m / 10));
    const int64_t astronomicalYear = 100 * b + d - 4800 + m / 10;
    year = static_cast<int32_t>(astronomicalYear <= 0 ? astronomicalYear - 1 : astronomicalYear);
}

int32_t WeekdayOfJulianDay(int32_t jdn) {
    const int64_t weekday = (int64_t{jdn} + 1) % 7;
    return static_cast<int32_t>(weekday < 0 ? weekday + 7 : weekday);
}

int32_t ValidateDate(DateTime& record) {
    record.dateValid = 0;
    if (record.year < 1 || record.month < 1 || record.month > 12) return 0;
    if (record.day < 1 || record.day > DaysInMonth(record.year, record.month)) return 0;
    const int32_t jdn = DateToJulianDayNumber(record.year, record.month, record.day);
    if (jdn == 0) return 0;
    record.weekday = IsoWeekday(jdn);
    record.dayOfYear = jdn - DateToJulianDayNumber(record.year, 1, 1) + 1;
    record.dateValid = 1;
    return 1;
}

int32_t ValidateTime(DateTime& record) {
    record.timeValid = TimeInRange(record) ? 1 : 0;
    return record.timeValid;
}

// Converts there and back to find days the month lacks: 31 April returns as 1 May and no longer
// matches. The test for 0 is needed because an all-zero record would match its own zeros.
int32_t DateToJulianDay(const DateTime& record) {
    const int32_t jdn = DateToJulianDayNumber(record.year, record.month, record.day);
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    JulianDayNumberToDate(jdn, year, month, day);
    const bool sameDate = year == record.year && month == record.month && day == record.day;
    return jdn != 0 && sameDate ? jdn : -1;
}

int32_t JulianDayToDate(int32_t jdn, DateTime& record) {
    return SetDateFromDayNumber(record, jdn);
}

int32_t ISOWeekToDate(DateTime& record, int32_t year, int32_t week, int32_t weekday) {
    record.dateValid = 0;
    if (year < 1 || week < 1 || week > 53 || weekday < 1 || weekday > 7) return 0;
    const int32_t firstDay = DateToJulianDayNumber(year, 1, 1);
    if (firstDay == 0) return 0;
    const int32_t firstWeekday = IsoWeekday(firstDay);
    // When 1 January falls on Friday to Sunday it belongs to the previous year's last week.
    const int64_t jdn = int64_t{firstDay} + weekday + 7 * week - firstWeekday - (firstWeekday <= 4 ? 7 : 0);
    return SetDateFromDayNumber(record, jdn);
}

int32_t OrdinalToDate(DateTime& record) {
    record.dateValid = 0;
    const int32_t daysInYear = IsLeapYear(record.year) ? 366 : 365;
    if (record.year < 1 || record.dayOfYear < 1 || record.dayOfYear > daysInYear) return 0;
    const int32_t firstDay = DateToJulianDayNumber(record.year, 1, 1);
    if (firstDay == 0) return 0;
    return SetDateFromDayNumber(record, int64_t{firstDay} + record.dayOfYear - 1);
}

int32_t DateTimeToTm(struct tm& out, const DateTime& record) {
    struct tm result {};
    if (record.dateValid) {
        // Validating a copy recomputes weekday and day of year, and out is written only on
        // success.
        DateTime date = record;
        if (!ValidateDate(date)) return 0;
        result.tm_year = date.year - 1900;
        result.tm_mon = date.month - 1;
        result.tm_mday = date.day;
        result.tm_wday = date.weekday == 7 ? 0 : date.weekday;
        result.tm_yday = date.dayOfYear - 1;
    }
    result.tm_isdst = -1;
    if (record.timeValid) {
        if (!TimeInRange(record)) return 0;
        result.tm_hour = record.hour;
        result.tm_min = record.minute;
        result.tm_sec = record.second;
    }
    out = result;
    return 1;
}

int32_t TmToDateTime(DateTime& record, const struct tm& in) {
    if (in.tm_sec < 0 || in.tm_sec > 61 || in.tm_min < 0 || in.tm_min > 59 || in.tm_hour < 0 ||
        in.tm_hour > 23 || in.tm_mday < 0 || in.tm_mday > 31 || in.tm_mon < 0 || in.tm_mon > 11) {
        return 0;
    }
    record.hour = in.tm_hour;
    record.minute = in.tm_min;
    record.second = in.tm_sec > 59 ? 59 : in.tm_sec;  // leap seconds
    record.nanoseconds = 0;
    record.timeValid = 1;
    // Day 0 means a time without a date, as DateTimeToTm produces.
    if (in.tm_mday == 0) {
        record.dateValid = 0;
        record.year = record.month = record.day = 0;
        return 1;
    }
    const int64_t year = int64_t{in.tm_year} + 1900;
    if (year > std::numeric_limits<int32_t>::max()) {
        record.dateValid = 0;
        return 0;
    }
    record.year = static_cast<int32_t>(year);
    record.month = in.tm_mon + 1;
    record.day = in.tm_mday;
    // A refused date answers 0, yet the time stored above stays valid.
    return ValidateDate(record);
}

namespace {

uint32_t CoarseTicksOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    const uint64_t milliseconds = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1'000'000;
    // Cutting to 32 bits before the shift makes the count wrap after 2^28 ticks, so differences
    // across the wrap must be taken modulo 2^28.
    return static_cast<uint32_t>(milliseconds) >> 4;
}

}  // namespace

uint32_t GetCoarseTicks() {
    return CoarseTicksOf(CLOCK_MONOTONIC);
}

uint32_t GetLaggingCoarseTicks() {
    return CoarseTicksOf(CLOCK_MONOTONIC_COARSE);
}
