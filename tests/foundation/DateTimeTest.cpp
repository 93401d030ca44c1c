/*
 * Checks the calendar arithmetic, the filling and validating of date and time records, the
 * conversions to and from struct tm, and two coarse clocks. The plain functions work on bare
 * numbers, with Julian day numbers as the common scale. The record functions refuse dates that the
 * number functions let through, such as 31 April or a year before 1. Most tests walk a table of
 * inputs and expected results and print the failing row. Result flags are usually preset to a
 * wrong or marker value, so that a function which writes nothing is caught.
 */
#include "foundation/DateTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>

namespace {

// Fills in the date alone. The flags and time fields stay as the DateTime constructor leaves them,
// so a test that depends on dateValid sets it itself.
DateTime DateRecord(int32_t year, int32_t month, int32_t day) {
    DateTime record;
    record.year = year;
    record.month = month;
    record.day = day;
    return record;
}

TEST(DateTimeTest, LeapYears) {
    // Years below 1 count as common years even where four divides them, as the rows for 0 and -4
    // show.
    const struct {
        int32_t year;
        bool leap;
    } cases[] = {{2000, true}, {1900, false}, {1996, true}, {2023, false}, {2400, true},
                 {4, true},    {1, false},    {0, false},   {-4, false}};
    for (const auto& c : cases) EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
}

TEST(DateTimeTest, JulianDayNumbersOfDates) {
    // Year -1 is directly followed by year 1, so 31 December -1 and 1 January 1 have adjacent
    // numbers, and year 0 gives 0. A result of 0 stands for no usable date. The day is checked
    // against 31 and not against the month: 31 April 2000 is 2451545 + 121 = 2451666, the number
    // of 1 May.
    const struct {
        int32_t year, month, day, jdn;
    } cases[] = {
        {2000, 1, 1, 2451545},  {1970, 1, 1, 2440588}, {1, 1, 1, 1721426},
        {-1, 12, 31, 1721425},  {-4714, 11, 25, 1},    {2000, 4, 31, 2451666},  // not checked against May
        {-4714, 11, 24, 0},     {-4714, 1, 1, 0},      {-4715, 12, 31, 0},
        {0, 6, 1, 0},           {2000, 0, 1, 0},       {2000, 13, 1, 0},
        {2000, 1, 0, 0},        {2000, 1, 32, 0},      {6000000, 1, 1, 0},  // beyond 32-bit day numbers
        {INT32_MAX, 12, 31, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateToJulianDayNumber(c.year, c.month, c.day), c.jdn)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(DateTimeTest, DayNumbersRoundTripThroughDates) {
    // Day numbers of 0 and below have no date and come back as three zeros.
    const struct {
        int32_t jdn, year, month, day;
    } fixed[] = {{1, -4714, 11, 25},    {1721425, -1, 12, 31}, {1721426, 1, 1, 1},
                 {2451545, 2000, 1, 1}, {0, 0, 0, 0},          {-7, 0, 0, 0}};
    for (const auto& c : fixed) {
        // No expected value is -9, so the zeros of the last two rows must have been written by the
        // call.
        int32_t year = -9, month = -9, day = -9;
        JulianDayNumberToDate(c.jdn, year, month, day);
        EXPECT_EQ(year, c.year) << c.jdn;
        EXPECT_EQ(month, c.month) << c.jdn;
        EXPECT_EQ(day, c.day) << c.jdn;
    }
    // Takes each day up to number 3,000,000, past the year 3500, then samples the rest in large
    // strides. The counter has 64 bits because the last stride steps over INT32_MAX, which would
    // overflow a 32-bit one.
    for (int64_t jdn = 1; jdn <= INT32_MAX; jdn += jdn < 3'000'000 ? 1 : 9'999'991) {
        int32_t year = 0, month = 0, day = 0;
        JulianDayNumberToDate(static_cast<int32_t>(jdn), year, month, day);
        ASSERT_NE(year, 0) << jdn;
        ASSERT_EQ(DateToJulianDayNumber(year, month, day), jdn) << year << "-" << month << "-" << day;
    }
}

TEST(DateTimeTest, WeekdaysAreNeverNegative) {
    // Sunday is 0 here, and the weekday is the day number plus one, modulo 7. For -2 that is -1,
    // which must wrap to 6 where the % operator of C++ would give -1. For INT32_MAX the sum no
    // longer fits 32 bits; 2147483648 modulo 7 is 2.
    const struct {
        int32_t jdn, weekday;
    } cases[] = {{2451545, 6}, {2451546, 0}, {0, 1}, {-1, 0}, {-2, 6}, {INT32_MAX, 2}};
    for (const auto& c : cases) EXPECT_EQ(WeekdayOfJulianDay(c.jdn), c.weekday) << c.jdn;
}

TEST(DateTimeTest, ValidateDateFillsWeekdayAndDayOfYear) {
    // Record weekdays run from Monday as 1 to Sunday as 7, unlike WeekdayOfJulianDay, where Sunday
    // is 0: 31 December 2000 is a Sunday and expects 7.
    const struct {
        int32_t year, month, day;
        int32_t valid, weekday, dayOfYear;
    } cases[] = {
        {2000, 1, 1, 1, 6, 1},     {2000, 2, 29, 1, 2, 60}, {2000, 12, 31, 1, 7, 366},
        {2001, 12, 31, 1, 1, 365}, {1900, 2, 29, 0, 0, 0},  {2000, 4, 31, 0, 0, 0},
        {2000, 13, 1, 0, 0, 0},    {0, 1, 1, 0, 0, 0},      {-5, 1, 1, 0, 0, 0},
        {6000000, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DateTime record = DateRecord(c.year, c.month, c.day);
        // A refused date has to clear a flag that was already set.
        record.dateValid = 1;
        EXPECT_EQ(ValidateDate(record), c.valid) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(record.dateValid, c.valid);
        if (c.valid) {
            EXPECT_EQ(record.weekday, c.weekday);
            EXPECT_EQ(record.dayOfYear, c.dayOfYear);
        }
    }
}

TEST(DateTimeTest, ValidateTimeChecksEveryField) {
    // Each refused row puts one field just outside its range. Second 60 is refused here, while
    // TmToDateTime accepts it as a leap second.
    const struct {
        int32_t hour, minute, second;
        uint32_t nanoseconds;
        int32_t valid;
    } cases[] = {{0, 0, 0, 0, 1},
                 {23, 59, 59, 999'999'999, 1},
                 {24, 0, 0, 0, 0},
                 {-1, 0, 0, 0, 0},
                 {0, 60, 0, 0, 0},
                 {0, -1, 0, 0, 0},
                 {0, 0, 60, 0, 0},
                 {0, 0, -1, 0, 0},
                 {0, 0, 0, 1'000'000'000, 0}};
    for (const auto& c : cases) {
        DateTime record;
        // Starts the flag at the opposite of the expected value, so both outcomes have to be
        // written.
        record.timeValid = 1 - c.valid;
        record.hour = c.hour;
        record.minute = c.minute;
        record.second = c.second;
        record.nanoseconds = c.nanoseconds;
        EXPECT_EQ(ValidateTime(record), c.valid) << c.hour << ":" << c.minute << ":" << c.second;
        EXPECT_EQ(record.timeValid, c.valid);
    }
}

TEST(DateTimeTest, DayNumberOfARecordNeedsAnExistingDate) {
    EXPECT_EQ(DateToJulianDay(DateRecord(2000, 1, 1)), 2451545);
    // The record version returns -1 for 31 April, where DateToJulianDayNumber returns the number
    // of 1 May.
    EXPECT_EQ(DateToJulianDay(DateRecord(2000, 4, 31)), -1);
    EXPECT_EQ(DateToJulianDay(DateRecord(0, 1, 1)), -1);

    DateTime record;
    // 59 days after 1 January is day 60 of the year: 31 days of January plus 29 of a leap
    // February.
    EXPECT_EQ(JulianDayToDate(2451545 + 59, record), 1);
    EXPECT_EQ(record.year, 2000);
    EXPECT_EQ(record.month, 2);
    EXPECT_EQ(record.day, 29);
    EXPECT_EQ(record.dayOfYear, 60);
    // The number itself is valid, but a record holds no year before 1, so the call fails and
    // clears the flag set by the conversion above.
    EXPECT_EQ(JulianDayToDate(1721425, record), 0);  // year -1
    EXPECT_EQ(record.dateValid, 0);
    EXPECT_EQ(JulianDayToDate(0, record), 0);
}

TEST(DateTimeTest, IsoWeekDates) {
    // Week 1 is the week holding the year's first Thursday, so a week date can fall in a
    // neighbouring calendar year. 1 January 2004 is a Thursday, which puts the Monday of its week
    // three days earlier, on 29 December 2003, day 363. Week 53 is accepted for any of the tested
    // years, while 0 and 54 are refused.
    const struct {
        int32_t year, week, weekday;
        int32_t valid, resultYear, month, day, dayOfYear;
    } cases[] = {
        {2004, 1, 1, 1, 2003, 12, 29, 363},  // 1 January 2004 is a Thursday
        {2005, 1, 1, 1, 2005, 1, 3, 3},      // 1 January 2005 is a Saturday
        {2009, 53, 7, 1, 2010, 1, 3, 3},     // a year with 53 weeks
        {2003, 53, 7, 1, 2004, 1, 4, 4},     // week 53 of a 52-week year runs into the next
        {1, 1, 1, 1, 1, 1, 1, 1},           {0, 1, 1, 0, 0, 0, 0, 0},    {2004, 0, 1, 0, 0, 0, 0, 0},
        {2004, 54, 1, 0, 0, 0, 0, 0},       {2004, 1, 0, 0, 0, 0, 0, 0}, {2004, 1, 8, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DateTime record;
        record.dateValid = 1;
        EXPECT_EQ(ISOWeekToDate(record, c.year, c.week, c.weekday), c.valid)
            << c.year << "-W" << c.week << "-" << c.weekday;
        EXPECT_EQ(record.dateValid, c.valid);
        // After a refusal the flag alone is checked; the other fields are left open.
        if (!c.valid) continue;
        EXPECT_EQ(record.year, c.resultYear);
        EXPECT_EQ(record.month, c.month);
        EXPECT_EQ(record.day, c.day);
        EXPECT_EQ(record.weekday, c.weekday);
        EXPECT_EQ(record.dayOfYear, c.dayOfYear);
    }
}

TEST(DateTimeTest, OrdinalDates) {
    // The record is input and output at once: year and dayOfYear go in, month, day and weekday
    // come out. Day 60 of 2001 is 1 March, since January and February take 59 days; day 366 needs
    // a leap year.
    const struct {
        int32_t year, dayOfYear;
        int32_t valid, month, day, weekday;
    } cases[] = {
        {2000, 366, 1, 12, 31, 7}, {2001, 1, 1, 1, 1, 1}, {2001, 60, 1, 3, 1, 4},
        {2001, 366, 0, 0, 0, 0},   {2001, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DateTime record;
        record.year = c.year;
        record.dayOfYear = c.dayOfYear;
        EXPECT_EQ(OrdinalToDate(record), c.valid) << c.year << "/" << c.dayOfYear;
        EXPECT_EQ(record.dateValid, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(record.year, c.year);
        EXPECT_EQ(record.month, c.month);
        EXPECT_EQ(record.day, c.day);
        EXPECT_EQ(record.weekday, c.weekday);
    }
}

TEST(DateTimeTest, RecordToBrokenDownTime) {
    DateTime full = DateRecord(2000, 12, 31);
    full.dateValid = 1;
    full.timeValid = 1;
    full.hour = 13;
    full.minute = 14;
    full.second = 15;
    struct tm out {};
    ASSERT_EQ(DateTimeToTm(out, full), 1);
    // struct tm counts years from 1900 and months and days of the year from 0, so 2000, December
    // and day 366 become 100, 11 and 365.
    EXPECT_EQ(out.tm_year, 100);
    EXPECT_EQ(out.tm_mon, 11);
    EXPECT_EQ(out.tm_mday, 31);
    EXPECT_EQ(out.tm_wday, 0);  // Sunday
    EXPECT_EQ(out.tm_yday, 365);
    EXPECT_EQ(out.tm_hour, 13);
    EXPECT_EQ(out.tm_min, 14);
    EXPECT_EQ(out.tm_sec, 15);
    // A negative tm_isdst leaves it to mktime to work out whether daylight saving time applies.
    EXPECT_EQ(out.tm_isdst, -1);

    // Reuses the filled out, so the zeros below show that the date of the earlier conversion is
    // cleared. The record still holds 31 December, which is ignored because its flag is off.
    DateTime timeOnly = full;
    timeOnly.dateValid = 0;
    ASSERT_EQ(DateTimeToTm(out, timeOnly), 1);
    EXPECT_EQ(out.tm_year, 0);
    EXPECT_EQ(out.tm_mday, 0);
    EXPECT_EQ(out.tm_hour, 13);

    // Both flags are still 1 in the bad records, so the conversion has to check the fields
    // themselves.
    DateTime badDate = full;
    badDate.month = 4;  // 31 April
    DateTime badTime = full;
    badTime.hour = 24;
    for (const DateTime& bad : {badDate, badTime}) {
        struct tm untouched {};
        // A marker that shows a refused conversion leaves the output alone.
        untouched.tm_mday = 7;
        EXPECT_EQ(DateTimeToTm(untouched, bad), 0);
        EXPECT_EQ(untouched.tm_mday, 7);
    }
}

TEST(DateTimeTest, BrokenDownTimeToRecord) {
    // Time and date are judged separately here: 29 February 2001 and the oversized year give
    // result 0 and no date, yet the time is still taken over and timeValid is 1.
    const struct {
        int year, mon, mday, hour, min, sec;
        int32_t result, dateValid, second;
    } cases[] = {
        {100, 1, 29, 10, 20, 30, 1, 1, 30},  // 29 February 2000
        {100, 0, 1, 0, 0, 61, 1, 1, 59},     // leap seconds are kept as 59
        {100, 0, 0, 12, 0, 0, 1, 0, 0},      // day 0: a time only
        {101, 1, 29, 12, 0, 0, 0, 0, 0},     // 29 February 2001
        {INT_MAX, 0, 1, 0, 0, 0, 0, 0, 0},   // a year beyond 32 bits
    };
    for (const auto& c : cases) {
        struct tm in {};
        in.tm_year = c.year;
        in.tm_mon = c.mon;
        in.tm_mday = c.mday;
        in.tm_hour = c.hour;
        in.tm_min = c.min;
        in.tm_sec = c.sec;
        DateTime record;
        EXPECT_EQ(TmToDateTime(record, in), c.result) << c.year << "-" << c.mon << "-" << c.mday;
        EXPECT_EQ(record.timeValid, 1);
        EXPECT_EQ(record.dateValid, c.dateValid);
        EXPECT_EQ(record.second, c.second);
    }

    // A field outside the range of struct tm refuses the whole input, so timeValid is 0 even where
    // only the month or day is wrong. Second 61 passes in the table above; 62 does not.
    const struct {
        int mon, mday, hour, min, sec;
    } outOfRange[] = {{12, 1, 0, 0, 0}, {-1, 1, 0, 0, 0}, {0, 32, 0, 0, 0}, {0, -1, 0, 0, 0},
                      {0, 1, 24, 0, 0}, {0, 1, 0, 60, 0}, {0, 1, 0, 0, 62}, {0, 1, 0, 0, -1}};
    for (const auto& c : outOfRange) {
        struct tm in {};
        in.tm_mon = c.mon;
        in.tm_mday = c.mday;
        in.tm_hour = c.hour;
        in.tm_min = c.min;
        in.tm_sec = c.sec;
        DateTime record;
        EXPECT_EQ(TmToDateTime(record, in), 0);
        EXPECT_EQ(record.timeValid, 0);
    }
}

// Milliseconds of the monotonic clock, cut to 32 bits as the ticks are.
uint32_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Multiplies in 64 bits and cuts afterwards, so the result wraps modulo 2^32.
    return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1'000'000);
}

TEST(DateTimeTest, CoarseTicksCountSixteenMillisecondsOfTheMonotonicClock) {
    // The two readings enclose the tick calls, so each count must lie between theirs. Shifting
    // right by 4 divides by 16: 1000 ms gives count 62.
    const uint32_t before = MonotonicMilliseconds();
    const uint32_t ticks = GetCoarseTicks();
    const uint32_t lagging = GetLaggingCoarseTicks();
    const uint32_t after = MonotonicMilliseconds();
    EXPECT_GE(ticks, before >> 4);
    EXPECT_LE(ticks, after >> 4);
    // The kernel's coarse clock lags by one of its ticks at most (10 ms at the slowest): less than a count.
    EXPECT_GE(lagging + 1, before >> 4);
    EXPECT_LE(lagging, after >> 4);
}

}  // namespace
