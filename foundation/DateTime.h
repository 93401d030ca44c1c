#pragma once
// Dates and times: a checked date-and-time record, calendar arithmetic on Julian Day Numbers in the
// proleptic Gregorian calendar without a year 0 (the year before 1 is -1), conversions to and from the C
// library's broken-down time, and a coarse tick counter. Results of 1 mean success, 0 failure.

#include <cstdint>
#include <ctime>

struct DateTime {
    int32_t timeValid = 0;  // 1 when hour to nanoseconds hold a checked time
    int32_t dateValid = 0;  // 1 when year to dayOfYear hold a checked date
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    uint32_t nanoseconds = 0;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t weekday = 0;    // 1 Monday ... 7 Sunday
    int32_t dayOfYear = 0;  // 1 for the first of January
};

bool IsLeapYear(int32_t year);

// 0 for a date outside the calendar (before 25 November -4714, year 0, month or day out of range, or a
// day number too large for 32 bits). The day is not checked against the month's length.
int32_t DateToJulianDayNumber(int32_t year, int32_t month, int32_t day);
// Zeros for day numbers of 0 and below.
void JulianDayNumberToDate(int32_t jdn, int32_t& year, int32_t& month, int32_t& day);
// 0 Sunday ... 6 Saturday.
int32_t WeekdayOfJulianDay(int32_t jdn);

// Check the record's date or time and set its valid flag; a valid date also gets weekday and day of year.
int32_t ValidateDate(DateTime& record);
int32_t ValidateTime(DateTime& record);

// The day number of the record's date, or -1 when the date does not exist (31 April).
int32_t DateToJulianDay(const DateTime& record);
int32_t JulianDayToDate(int32_t jdn, DateTime& record);
// ISO 8601 week date: week 1 holds the year's first Thursday.
int32_t ISOWeekToDate(DateTime& record, int32_t year, int32_t week, int32_t weekday);
// The date from the record's own year and day of year.
int32_t OrdinalToDate(DateTime& record);

int32_t DateTimeToTm(struct tm& out, const DateTime& record);
int32_t TmToDateTime(DateTime& record, const struct tm& in);

// Milliseconds of the monotonic clock in units of 16, wrapping as a 32-bit millisecond count does.
uint32_t GetCoarseTicks();
// The same count from the kernel's coarse monotonic clock: up to a few milliseconds behind, read at a
// fraction of the cost, for stamps taken on every look-up.
uint32_t GetLaggingCoarseTicks();
