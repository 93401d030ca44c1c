#pragma once
// Dates written with a strftime format for the years the C library's strftime did not handle reliably
// where this system comes from (1901 to 1969 and from 2036 on): the format is turned into a date picture
// and a time picture ("dd", "MMMM", "yyyy", "HH", "tt", ... with literal text in single quotes) and
// rendered by our own code with the names and default formats of the user's locale, for the years 1601 to
// 9999. Directives without a picture equivalent ("%j", "%U", "%w", "%%") come out literally.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

class CText;

// The names and default formats a locale gives dates and times.
struct LocaleDateNames {
    std::array<std::string, 12> months;
    std::array<std::string, 12> abbreviatedMonths;
    std::array<std::string, 7> days;  // Sunday first
    std::array<std::string, 7> abbreviatedDays;
    std::string am;
    std::string pm;
    std::string shortDatePicture;  // the locale's default short date, as a date picture
    std::string timePicture;       // the locale's default time, as a time picture

    // The names of the named locale ("" the user's, from the environment); the "C" locale's when that
    // locale is not available.
    static LocaleDateNames FromLocale(const char* name);
    // The user's locale, read once.
    static const LocaleDateNames& User();
};

// The date picture of a strftime format: date directives become picture codes, the time directives are
// carried through in quotes ("%c" and "%x" as the placeholders "%v %V" and "%v" of the default date and
// time), and literal runs are quoted.
void ConvertToDatePicture(const char* format, CText& picture);
// The time picture of the text the date step produced.
void ConvertToTimePicture(const char* text, CText& picture);

// Renders time, whose tm_year holds the full year, through the date picture and then the time picture
// made from its result (picture is overwritten). False, with the buffer unchanged, when the date cannot be
// rendered (a year outside 1601 to 9999, a day that does not exist) or the text does not fit in size bytes
// with its terminator.
bool FormatWithLocale(const struct tm& time, CText& picture, char* buffer, uint32_t size);
bool FormatWithLocale(const struct tm& time, CText& picture, char* buffer, uint32_t size,
                      const LocaleDateNames& names);

// The same rendering into a text of any length; false only when the date cannot be rendered.
bool RenderWithLocale(const struct tm& time, CText& picture, std::string& text,
                      const LocaleDateNames& names = LocaleDateNames::User());

// strftime in the "C" locale (tm_year counting from 1900); false when the result is longer than 64 KB.
bool FormatTimeInCLocale(const char* format, const struct tm& time, std::string& text);
