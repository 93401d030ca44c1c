/*
 * Checks how strftime formats are rendered in two steps: a format is first turned into a picture,
 * which FormatWithLocale then fills with a time and a locale's names. One test looks at the
 * pictures alone, the next sends formats through both steps, and a third covers refused dates and
 * short buffers. FormatTimeInCLocale is tested apart, with a tm in the standard form.
 */
#include <gtest/gtest.h>

#include "datasources/format/LocaleDateFormat.h"
#include "foundation/Text.h"

namespace {

// The weekday and the day of the year stay zero, so a weekday name in a rendered text has to come
// from the date itself: 1950-03-01 gives Wednesday.
struct tm MakeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    struct tm time {};
    time.tm_year = year;  // the full year
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(LocaleDateFormatTest, PicturesOfStrftimeFormats) {
    struct Case {
        const char* format;
        const char* datePicture;
    };
    // A date picture keeps time conversions as quoted text for the second step: `%c` becomes `'%v
    // %V'`, which the next test sees rendered as `12/31/40 23:59:58`.
    const Case cases[] = {
        {"%Y/%m/%d", "yyyy'/'MM'/'dd"},
        {"%a %A %b %B", "ddd dddd MMM MMMM"},
        {"%H:%M:%S", "'%H'':''%M'':''%S'"},
        {"%j %%", "'%j' '%%'"},
        {"%c", "'%v %V'"},
        {"at noon", "'at' 'noon"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CText picture;
        ConvertToDatePicture(c.format, picture);
        // EXPECT_STREQ tells a null pointer from an empty string, so a picture without text is
        // compared as "".
        EXPECT_STREQ(c.datePicture, picture.GetText() ? picture.GetText() : "");
    }
    CText picture;
    ConvertToTimePicture("1950/03/01 %H:%M:%S %p %I %j", picture);
    EXPECT_STREQ("'1950/03/01' HH':'mm':'ss tt h '%j'", picture.GetText());
}

TEST(LocaleDateFormatTest, RendersThroughTheLocalesNames) {
    LocaleDateNames names = LocaleDateNames::FromLocale("C");
    struct Case {
        const char* format;
        struct tm time;
        const char* text;
    };
    const Case cases[] = {
        {"%Y/%m/%d", MakeTime(1950, 3, 1), "1950/03/01"},
        {"%j", MakeTime(1950, 3, 1), "%j"},
        {"only literal text", MakeTime(1950, 3, 1), "only literal text"},
        {"%A %d %B %Y %H:%M:%S %p", MakeTime(1950, 3, 1, 14, 5, 9), "Wednesday 01 March 1950 14:05:09 PM"},
        {"%a %b %y, %I hours %p", MakeTime(2040, 12, 31, 0, 30), "Mon Dec 40, 12 hours AM"},
        {"%c", MakeTime(2040, 12, 31, 23, 59, 58), "12/31/40 23:59:58"},
        {"%x|%X", MakeTime(1601, 1, 1, 1, 2, 3), "01/01/01|01:02:03"},
        {"%w %U %%", MakeTime(9999, 12, 31), "%w %U %%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CText picture;
        ConvertToDatePicture(c.format, picture);
        char buffer[64];
        ASSERT_TRUE(FormatWithLocale(c.time, picture, buffer, sizeof buffer, names));
        EXPECT_STREQ(c.text, buffer);
    }
}

TEST(LocaleDateFormatTest, RefusesDatesItCannotRenderAndTextsThatDoNotFit) {
    LocaleDateNames names = LocaleDateNames::FromLocale("C");
    // Years outside 1601 to 9999, days their month lacks and hour 24 are refused; 1950 is no leap
    // year.
    const struct tm refused[] = {MakeTime(1600, 12, 31), MakeTime(10000, 1, 1), MakeTime(1950, 4, 31),
                                 MakeTime(1950, 2, 29), MakeTime(1950, 1, 1, 24)};
    for (const struct tm& time : refused) {
        CText picture("yyyy");
        char buffer[16] = "untouched";
        EXPECT_FALSE(FormatWithLocale(time, picture, buffer, sizeof buffer, names));
        EXPECT_STREQ("untouched", buffer);
    }
    CText picture("yyyy");
    // Four digits and the NUL need five bytes, so a size of 4 must fail.
    char buffer[5];
    EXPECT_TRUE(FormatWithLocale(MakeTime(1952, 2, 29), picture, buffer, 5, names));
    picture = "yyyy";
    EXPECT_FALSE(FormatWithLocale(MakeTime(1952, 2, 29), picture, buffer, 4, names));
}

TEST(LocaleDateFormatTest, StrftimeInTheCLocale) {
    struct tm time = MakeTime(2001, 2, 3, 4, 5, 6);
    // Brings the tm to the standard form: 2001 becomes 101, and weekday 6 is Saturday.
    time.tm_year -= 1900;
    time.tm_wday = 6;
    std::string text;
    ASSERT_TRUE(FormatTimeInCLocale("%A %B %p", time, text));
    EXPECT_EQ("Saturday February AM", text);
    ASSERT_TRUE(FormatTimeInCLocale("", time, text));
    EXPECT_EQ("", text);
}

}  // namespace
