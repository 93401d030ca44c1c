/*
 * Checks two ways of reading dates and times: free-form text, where the result tells which of
 * several parsers accepted it, and text read by a strptime-like format. Two helpers flatten each
 * outcome into a short string, so that one table can hold the cases for both. The whole table runs
 * once per locale and must give identical strings each time.
 */
#include "foundation/DateParsers.h"
#include "tests/ProcessSwitches.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

// "<parser> <date> <time>" with the parts the record holds as valid; "4" when no parser accepted the text.
std::string ParseFreeForm(const char* text) {
    // After a refusal the function returns before looking at the record, so these tests do not fix
    // what a rejected text leaves in it.
    DateTime record;
    const int32_t parser = ParseDateTime(text, record);
    std::string result = std::to_string(parser);
    if (parser == 4) return result;
    char part[64];
    if (record.dateValid) {
        std::snprintf(part, sizeof part, " %04d-%02d-%02d", record.year, record.month, record.day);
        result += part;
    }
    if (record.timeValid) {
        std::snprintf(part, sizeof part, " %02d:%02d:%02d", record.hour, record.minute, record.second);
        result += part;
        // The number is not padded: a quarter of a second prints as ".250000000", but 5
        // nanoseconds would print as ".5". Expected strings have to follow this form.
        if (record.nanoseconds) result += "." + std::to_string(record.nanoseconds);
    }
    return result;
}

// "@<characters read>" or "null", then the fields of the broken-down time.
std::string ParseWithFormat(const char* text, const char* format) {
    // Left uninitialised, though its fields are printed even after a failure, so the parser has to
    // set them in every case.
    struct tm out;
    const char* end = ParseDateTimeByFormat(text, format, out);
    char fields[96];
    // These are raw struct tm values: years count from 1900 and months from 0, so July 1998 shows
    // as "y98 m6". A year read as 0 shows as "y-1900".
    std::snprintf(fields, sizeof fields, " y%d m%d d%d %02d:%02d:%02d", out.tm_year, out.tm_mon, out.tm_mday,
                  out.tm_hour, out.tm_min, out.tm_sec);
    // The count need not cover the whole text: "1998-07-04 rest" gives "@10" with the remainder
    // unread. The pointers are subtracted only after the null check.
    return (end ? "@" + std::to_string(end - text) : std::string("null")) + fields;
}

TEST(DateParsers, ReadDatesAndTimes) {
    // The three long strings test the length limits for the text, the format and a single name.
    // They must outlive the table, which keeps only their c_str() pointers.
    const std::string longText(120, ' ');
    const std::string longFormat(300, 'x');
    const std::string longName(40, 'J');
    // Some results need working out. 1 January 1998 was a Thursday, so ISO week 1 began on Monday,
    // 29 December 1997, which is what "1998-W01-1" gives. In "25/12/1998" the 25 cannot be a
    // month, so the day comes first, while "7/4/1998" is read month first. With a 12-hour marker,
    // 12 PM stays 12 and 12 AM becomes 0. A weekday that contradicts the date makes the free-form
    // text fail.
    struct Case {
        const char* text;
        const char* format;  // null: the free-form parsers
        // For formats, two kinds of failure differ in the fields. Text that stops matching keeps
        // what was read, as "1998-07" keeps its year and month. A format ending in a lone '%' or
        // holding nine conversions leaves them all zero, even where the text starts with usable
        // numbers.
        const char* expected;
    } cases[] = {
        // ISO 8601
        {"1998-07-04T12:30:00,5", nullptr, "0 1998-07-04 12:30:00.500000000"},
        {"19980704", nullptr, "0 1998-07-04"},
        {"1998-0704", nullptr, "4"},
        {"1998-W01-1", nullptr, "0 1997-12-29"},
        {"1998W011", nullptr, "0 1997-12-29"},
        {"1998-W011", nullptr, "4"},
        {"1998-365", nullptr, "0 1998-12-31"},
        {"1998-366", nullptr, "4"},
        {"T12:30:00", nullptr, "0 12:30:00"},
        {"123000.123456789", nullptr, "0 12:30:00.123456789"},
        {"12:3000", nullptr, "4"},
        {"1998-07-04T12:30", nullptr, "4"},
        {"1998-07-04T12:30:00T", nullptr, "4"},
        {"1998-02-30", nullptr, "4"},
        {"25:00:00", nullptr, "4"},
        // ODBC canonical
        {"1998-07-04 12:30:00.25", nullptr, "1 1998-07-04 12:30:00.250000000"},
        {"1998-07-04  12:30:00", nullptr, "4"},
        // numeric
        {"7/4/1998", nullptr, "2 1998-07-04"},
        {"25/12/1998", nullptr, "2 1998-12-25"},
        {"1998-7-4", nullptr, "2 1998-07-04"},
        {"7//4//1998", nullptr, "2 1998-07-04"},
        {"7/4-1998", nullptr, "4"},
        {"1998/0007/04", nullptr, "4"},
        {"12/05/07", nullptr, "4"},
        {"12/05/12", nullptr, "2 2012-05-12"},
        {"12/25/12", nullptr, "2 2012-12-25"},
        {"45/3/7", nullptr, "2 2045-03-07"},
        {"4/7/45", nullptr, "2 2045-04-07"},
        {"12:30:00 PM", nullptr, "2 12:30:00"},
        {"12:30:00 am", nullptr, "2 00:30:00"},
        {"1:05:09PM", nullptr, "2 13:05:09"},
        {"13:30:00 PM", nullptr, "4"},
        {"1.30.00 PM", nullptr, "2 13:30:00"},
        {"12.30.00", nullptr, "4"},  // read as a date, which has no year
        {"12:30.00", nullptr, "4"},
        {"7/4/1998 1:30:00 pm", nullptr, "2 1998-07-04 13:30:00"},
        // named
        {"Monday, January 5, 1998", nullptr, "3 1998-01-05"},
        {"Tuesday, January 5, 1998", nullptr, "4"},
        {"5 janvier 1998", nullptr, "3 1998-01-05"},
        {"1998 Jan 5", nullptr, "3 1998-01-05"},
        {"1998-January-5", nullptr, "3 1998-01-05"},
        {"5. M\xc4RZ 1998 10:15:00", nullptr, "3 1998-03-05 10:15:00"},
        {"domingo, 4 janeiro 1998", nullptr, "3 1998-01-04"},
        {"ter\xe7"
         "a-feira, 6 janeiro 1998",
         nullptr, "3 1998-01-06"},
        {"ter\xe7"
         "ai-feira, 6 janeiro 1998",
         nullptr, "3 1998-01-06"},
        {"Jan 5 1998 3:04:05 PM", nullptr, "3 1998-01-05 15:04:05"},
        {"12:00:00 EM", nullptr, "3 12:00:00"},
        {"12:00:00 FM", nullptr, "3 00:00:00"},
        {"January 5, 1998 junk", nullptr, "4"},
        {"junk 1998 Jan 5", nullptr, "4"},
        {"Foo 5, 1998", nullptr, "4"},
        {"12:30:00 XX", nullptr, "4"},
        {" 12:30:00 ", nullptr, "4"},
        {longText.c_str(), nullptr, "4"},
        {nullptr, nullptr, "4"},
        // by format
        {"1998-07-04", "%Y-%m-%d", "@10 y98 m6 d4 00:00:00"},
        {"1998-07-04 rest", "%Y-%m-%d", "@10 y98 m6 d4 00:00:00"},
        {"1998-07", "%Y-%m-%d", "null y98 m6 d0 00:00:00"},
        {"98/07/04", "%y/%m/%d", "@8 y98 m6 d4 00:00:00"},
        {"Jul 4", "%b %d", "@5 y0 m6 d4 00:00:00"},
        {"July 4", "%b %d", "null y0 m0 d4 00:00:00"},
        {"July 4", "%B %d", "@6 y0 m6 d4 00:00:00"},
        {"july 4", "%B %d", "null y0 m0 d4 00:00:00"},
        {"Sat, 04 Jul 1998 12:30:45", "%a, %d %b %Y %H:%M:%S", "@25 y98 m6 d4 12:30:45"},
        {"Xyz, 04 Jul 1998", "%a, %d %b %Y", "null y98 m6 d4 00:00:00"},
        {"Saturday 4", "%A %d", "@10 y0 m0 d4 00:00:00"},
        {"12:30 PM", "%I:%M %p", "@8 y0 m0 d0 12:30:00"},
        {"12:30 AM", "%I:%M %p", "@8 y0 m0 d0 00:30:00"},
        {"01:30 PM", "%I:%M %p", "@8 y0 m0 d0 13:30:00"},
        {"1998 07", "%Y%t%m", "@7 y98 m6 d0 00:00:00"},
        {"10%", "%d%%", "@3 y0 m0 d10 00:00:00"},
        {"a b 1998", "%q %Q %Y", "@8 y98 m0 d0 00:00:00"},
        {"x1998", "%Y", "null y-1900 m0 d0 00:00:00"},
        {"12:30", "%H:%M!", "null y0 m0 d0 12:30:00"},
        {longName.c_str(), "%B", "null y0 m0 d0 00:00:00"},
        {"1 2 3 4 5 6 7 8 9", "%d %d %d %d %d %d %d %d %d", "null y0 m0 d0 00:00:00"},
        {"12", "%H%", "null y0 m0 d0 00:00:00"},
        {"x", longFormat.c_str(), "null y0 m0 d0 00:00:00"},
    };
    // The same results whatever locale the program runs under; UTF-8 first, so that the patterns are
    // compiled while it is set.
    const ScopedLocale restored;
    // The table holds names in single-byte form, such as 0xc4 followed by 'R', which is not valid
    // UTF-8. Matching that relied on the locale's character rules could therefore differ between
    // the two passes.
    for (const char* locale : {"C.UTF-8", "C"}) {
        ASSERT_NE(setlocale(LC_ALL, locale), nullptr) << locale;
        for (const Case& c : cases) {
            // One case passes a null text, and building a std::string from a null pointer is
            // undefined.
            const std::string shown = c.text ? c.text : "(null)";
            // The format decides which function is tested: null selects the free-form parsers.
            EXPECT_EQ(c.format ? ParseWithFormat(c.text, c.format) : ParseFreeForm(c.text), c.expected)
                << shown << (c.format ? std::string(" with ") + c.format : "") << " in " << locale;
        }
    }
}

}  // namespace
