/*
 * Turns date and time text into a DateTime record or, under a caller's format, into a struct tm.
 * ParseDateTime tries four parsers in order: ISO, ODBC, numeric, named. Each clears the record,
 * matches the text against POSIX regexes compiled on first use and shared afterwards, stores the
 * digit groups and hands them to ValidateDate and ValidateTime. The named parser also looks words
 * up in a table of thirteen languages. ParseDateTimeByFormat works apart from these: it rewrites
 * the format into sscanf pieces, scans them into slots and adjusts the values to struct tm. After
 * a failure the output may be partly filled, so the return value decides.
 */
#include "foundation/DateParsers.h"

#include <locale.h>
#include <regex.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Ascii.h"
#include "foundation/CLocale.h"

namespace {

// Each hyphen is optional by itself, so the pattern also takes 2001-0203. ParseIsoDate sorts that
// out by length: 8 characters without hyphens, 10 with both.
constexpr const char* kIsoCalendarPattern = "^([[:digit:]]{4})-?([[:digit:]]{2})-?([[:digit:]]{2})$";
constexpr const char* kIsoWeekPattern = "^([[:digit:]]{4})-?W([[:digit:]]{2})-?([[:digit:]])$";
constexpr const char* kIsoOrdinalPattern = "^([[:digit:]]{4})-?([[:digit:]]{3})$";
// The fraction group includes its comma or period, which FractionNanoseconds skips. Groups 1 to 4
// must keep the same meaning as in kOdbcTimePattern, because ReadTime reads matches of both.
constexpr const char* kIsoTimePattern =
    "^([[:digit:]]{2}):?([[:digit:]]{2}):?([[:digit:]]{2})([.,][[:digit:]]{1,9})?$";
// Groups 1 to 3 are year, month and day as in kIsoCalendarPattern; ReadCalendarDate depends on
// that.
constexpr const char* kOdbcDatePattern = "^([[:digit:]]{4})-([[:digit:]]{2})-([[:digit:]]{2})$";
constexpr const char* kOdbcTimePattern =
    "^([[:digit:]]{2}):([[:digit:]]{2}):([[:digit:]]{2})(\\.[[:digit:]]{1,9})?$";
// Three alternatives: a date, a time, or a date, one whitespace character and a time. POSIX
// extended expressions define no back-references, so both separators are captured and compared
// later: 1/2-2001 matches here and is refused by ReadNumericDate. An added parenthesis shifts the
// group numbers listed below.
constexpr const char* kNumericPattern =
    "^((([[:digit:]]{1,4})(//|/|-|\\.)([[:digit:]]{1,4})(//|/|-|\\.)([[:digit:]]{1,4}))|"
    "(([[:digit:]]{1,2})(:|\\.)([[:digit:]]{2})(:|\\.)([[:digit:]]{2})(( ?)(AM|PM|am|pm))?)|"
    "((([[:digit:]]{1,4})(//|/|-|\\.)([[:digit:]]{1,4})(//|/|-|\\.)([[:digit:]]{1,4}))[[:space:]]"
    "(([[:digit:]]{1,2})(:|\\.)([[:digit:]]{2})(:|\\.)([[:digit:]]{2})(( ?)(AM|PM|am|pm))?)))$";
// Finds a time anywhere in the text if whitespace or an end of the text lies on both sides. A word
// of two or more letters behind it, with at most one space between, is captured as the noon word;
// FindDateNames decides whether it is one.
constexpr const char* kNamedTimePattern =
    "(^|[[:space:]])(([[:digit:]]{1,2})(:|\\.)([[:digit:]]{2})(:|\\.)([[:digit:]]{2})(( "
    "?)([[:alpha:]]{2,}))?)"
    "($|[[:space:]])";

// Groups of the numeric pattern: a date (three numbers and two separators), a time (hour, separator,
// minute, separator, second, noon word), each alone or joined.
struct NumericGroups {
    int date, first, firstSeparator, second, secondSeparator, third;
};
struct TimeGroups {
    int time, hour, firstSeparator, minute, secondSeparator, second, noon;
};
// The numbers count the opening parentheses of kNumericPattern from the left. Group 17 encloses
// the joined form, whose date and time open groups 18 and 24. In the time alone, 14 and 15 are the
// optional tail and its space, so the noon word is 16.
constexpr NumericGroups kDateOnly{2, 3, 4, 5, 6, 7};
constexpr TimeGroups kTimeOnly{8, 9, 10, 11, 12, 13, 16};
constexpr NumericGroups kDateWithTime{18, 19, 20, 21, 22, 23};
constexpr TimeGroups kTimeWithDate{24, 25, 26, 27, 28, 29, 32};
constexpr TimeGroups kNamedTime{2, 3, 4, 5, 6, 7, 10};

// Groups of the named-date pattern, one set per alternative (0 where the alternative has none).
struct NamedDateGroups {
    int whole, weekday, month, day, year;
};
// The numbers count the opening parentheses of NamedDatePattern, where a word takes three groups
// and a separator two. In the first row 4 is the optional weekday with its separator, 5 to 7 its
// word, 8 and 9 the separator, 10 to 12 the month, 13 and 14 a separator, 15 the day, 16 and 17 a
// separator and 18 the year. A changed parenthesis there means recounting here.
constexpr NamedDateGroups kNamedDateAlternatives[] = {
    {3, 5, 10, 15, 18},    // weekday, month day year
    {19, 21, 29, 26, 34},  // weekday, day month year
    {35, 0, 41, 48, 36},   // year month day
};

// The named-date pattern: optional weekday, month, day, year; optional weekday, day, month, year; or year,
// month, day. Names are letters (ASCII and every byte above 0x7F) with hyphens inside. The alternatives sit
// in one group so the anchors hold for each.
std::string NamedDatePattern() {
    const std::string letters = "a-zA-Z\x80-\xff";
    const std::string letter = "[" + letters + "]";
    // Hyphens are accepted only between letters, so segunda-feira is one word, while the hyphens
    // of 2001-Jan-05 are left to the separators of the year-first form.
    const std::string word = "(" + letter + "+(([-" + letters + "]*)" + letter + "+)?)";
    // An optional comma or period, then one or two spaces. The second space matters when
    // ParseNamedDateTime cuts a time out of the middle: Jan 5 10:20:30 2001 leaves two spaces
    // before 2001 and still matches.
    const std::string separator = "(([,.])?  ?)";
    const std::string day = "([[:digit:]]{1,2})";
    const std::string year = "([[:digit:]]{3,4})";
    const std::string weekday = "(" + word + separator + ")?";
    const std::string monthFirst = "(" + weekday + word + separator + day + separator + year + ")";
    const std::string dayFirst = "(" + weekday + day + separator + word + separator + year + ")";
    const std::string yearFirst =
        "(" + year + "(" + separator + "|(-))" + word + "(" + separator + "|(-))" + day + ")";
    return "^([[:space:]]*)(" + monthFirst + "|" + dayFirst + "|" + yearFirst + ")([[:space:]]*)$";
}

struct DatePatterns {
    regex_t isoCalendar, isoWeek, isoOrdinal, isoTime, odbcDate, odbcTime, numeric, namedTime, namedDate;
};

bool CompileDatePatterns(DatePatterns& patterns) {
    // Ranges and character classes are interpreted under the locale in force at regcomp, so the
    // scope must open before the loop. In a UTF-8 locale, for instance, single bytes from 0x80 up
    // are not characters.
    CLocaleScope cLocale;
    // Kept in a named string because the list below holds only its c_str pointer, which must stay
    // valid until regcomp has read it.
    const std::string namedDate = NamedDatePattern();
    const std::pair<regex_t*, const char*> all[] = {
        {&patterns.isoCalendar, kIsoCalendarPattern}, {&patterns.isoWeek, kIsoWeekPattern},
        {&patterns.isoOrdinal, kIsoOrdinalPattern},   {&patterns.isoTime, kIsoTimePattern},
        {&patterns.odbcDate, kOdbcDatePattern},       {&patterns.odbcTime, kOdbcTimePattern},
        {&patterns.numeric, kNumericPattern},         {&patterns.namedTime, kNamedTimePattern},
        {&patterns.namedDate, namedDate.c_str()},
    };
    for (const auto& [compiled, pattern] : all) {
        if (regcomp(compiled, pattern, REG_EXTENDED) != 0) return false;
    }
    return true;
}

// Compiled once, on first use; null when a pattern could not be compiled.
const DatePatterns* Patterns() {
    static DatePatterns patterns;
    // The initializer of this local static runs the compilation once, and concurrent first callers
    // wait for it. A failure is remembered as well: later calls get null without another attempt.
    static const bool compiled = CompileDatePatterns(patterns);
    return compiled ? &patterns : nullptr;
}

// One match of a pattern against a text, with the offsets of every group.
class RegexMatch {
  public:
    // regexec reports the whole match as group 0 and then one entry per parenthesis, hence re_nsub
    // + 1. The object keeps the text pointer, so the text must outlive it and stay unchanged while
    // groups are read.
    RegexMatch(const regex_t& pattern, const char* text) : text_(text), groups_(pattern.re_nsub + 1) {
        CLocaleScope cLocale;
        matched_ = regexec(&pattern, text, groups_.size(), groups_.data(), 0) == 0;
    }
    explicit operator bool() const { return matched_; }
    // A parenthesis that took no part in the match has offset -1. Group 0 counts as absent, which
    // lets kNamedDateAlternatives use 0 for a missing weekday.
    bool Has(int group) const { return matched_ && group > 0 && groups_[group].rm_so >= 0; }
    // Start and End are meaningful only for a group that Has confirms; the -1 of an absent group
    // would turn into a huge size_t.
    size_t Start(int group) const { return groups_[group].rm_so; }
    size_t End(int group) const { return groups_[group].rm_eo; }
    std::string_view Text(int group) const {
        return Has(group) ? std::string_view(text_ + Start(group), End(group) - Start(group))
                          : std::string_view();
    }
    // The group's digits as a number (the patterns allow at most four).
    int32_t Number(int group) const {
        // An absent group has empty text and gives 0. Leading zeros are lost, so ReadNumericDate
        // takes the digit count from Text instead.
        int32_t value = 0;
        for (const char digit : Text(group)) value = value * 10 + (digit - '0');
        return value;
    }

  private:
    const char* text_;
    std::vector<regmatch_t> groups_;
    bool matched_ = false;
};

// Nanoseconds from a fraction group: its separator, then 1 to 9 digits.
uint32_t FractionNanoseconds(std::string_view fraction) {
    // A time without a fraction arrives here as empty text and means zero nanoseconds.
    if (fraction.size() < 2) return 0;
    uint32_t value = 0;
    size_t digits = 0;
    for (const char digit : fraction.substr(1, 9)) {
        value = value * 10 + static_cast<uint32_t>(digit - '0');
        ++digits;
    }
    // Pads to nine places: .25 gives 25 after two digits, and seven multiplications make it
    // 250000000. The largest result, 999999999, fits in 32 bits.
    for (; digits < 9; ++digits) value *= 10;
    return value;
}

void ClearRecord(DateTime& record) {
    record = DateTime{};
}

int32_t ReadTime(const RegexMatch& match, DateTime& record) {
    record.hour = match.Number(1);
    record.minute = match.Number(2);
    record.second = match.Number(3);
    record.nanoseconds = FractionNanoseconds(match.Text(4));
    return ValidateTime(record);
}

int32_t ReadCalendarDate(const RegexMatch& match, DateTime& record) {
    record.year = match.Number(1);
    record.month = match.Number(2);
    record.day = match.Number(3);
    return ValidateDate(record);
}

// A calendar or week date of nine characters has a single hyphen and is refused.
int32_t ParseIsoDate(const std::string& text, DateTime& record) {
    const DatePatterns& patterns = *Patterns();
    if (const RegexMatch calendar(patterns.isoCalendar, text.c_str()); calendar) {
        return text.size() == 9 ? 0 : ReadCalendarDate(calendar, record);
    }
    if (const RegexMatch week(patterns.isoWeek, text.c_str()); week) {
        // 2001-W055 and 2001W05-5 have nine characters and are refused; 2001W055 has eight and
        // 2001-W05-5 has ten.
        return text.size() == 9 ? 0 : ISOWeekToDate(record, week.Number(1), week.Number(2), week.Number(3));
    }
    // Matches seven digits with an optional hyphen, such as 2001034 or 2001-034. A calendar date
    // needs eight digits and a week date a W, so no text fits two of the three patterns.
    if (const RegexMatch ordinal(patterns.isoOrdinal, text.c_str()); ordinal) {
        record.year = ordinal.Number(1);
        record.dayOfYear = ordinal.Number(2);
        return OrdinalToDate(record);
    }
    return 0;
}

// Hour to second written with a single colon (seven characters) is refused.
int32_t ParseIsoTime(const std::string& text, DateTime& record) {
    const RegexMatch time(Patterns()->isoTime, text.c_str());
    // The span leaves out the fraction: 102030 covers six characters and 10:20:30 eight, but
    // 10:2030 and 1020:30 cover seven.
    if (!time || time.End(3) - time.Start(1) == 7) return 0;
    return ReadTime(time, record);
}

int32_t ParseOdbcDate(const std::string& text, DateTime& record) {
    const RegexMatch date(Patterns()->odbcDate, text.c_str());
    return date ? ReadCalendarDate(date, record) : 0;
}

int32_t ParseOdbcTime(const std::string& text, DateTime& record) {
    const RegexMatch time(Patterns()->odbcTime, text.c_str());
    return time ? ReadTime(time, record) : 0;
}

using PartParser = int32_t (*)(const std::string&, DateTime&);

// A date, a time, or both around the one separator character.
int32_t ParseDateAndTime(const char* text, DateTime& record, char separator, bool dateMayBeEmpty,
                         PartParser date, PartParser time) {
    // Cleared before the first check, so even a refused text leaves nothing from an earlier use of
    // the record.
    ClearRecord(record);
    if (!text || !Patterns()) return 0;
    const std::string_view whole(text);
    // The longest accepted form has 29 characters: 10 for the date, 1 for the separator, 8 for the
    // time and 10 for a fraction mark with nine digits.
    if (whole.size() >= 30) return 0;
    const size_t split = whole.find(separator);
    // Without a separator the text must be one part alone. With the ISO parsers 20010203 is taken
    // as a date, and 102030 fails as a date and is then taken as a time.
    if (split == std::string_view::npos) return date(text, record) || time(text, record) ? 1 : 0;
    if (whole.find(separator, split + 1) != std::string_view::npos) return 0;
    const std::string datePart(whole.substr(0, split));
    const std::string timePart(whole.substr(split + 1));
    // The whole OR is the condition of the conditional operator, so the time is parsed only after
    // a valid or permissibly empty date. For ISO, T102030 is therefore a time, while 20010203T
    // fails because the empty time part matches nothing.
    return (dateMayBeEmpty && datePart.empty()) || date(datePart, record) ? time(timePart, record) : 0;
}

int32_t CurrentLocalYear() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Month first, day second, unless only the first can be a day.
void DefaultOrder(int32_t first, int32_t second, DateTime& record) {
    // 3 and 4 give 4 March; 25 and 12 give 25 December. For 25 and 13 neither can be a month, and
    // they go on as month 25, day 13 to ValidateDate.
    const bool dayFirst = first > 12 && second <= 12;
    record.month = dayFirst ? second : first;
    record.day = dayFirst ? first : second;
}

// The digit count is kept beside the value because it marks a year: 0099 is one by its length,
// whereas 99 has to be judged by its value.
struct DateNumber {
    int32_t value;
    size_t digits;
};

// Which of three numbers is the year, the month and the day.
int32_t ResolveNumericDate(DateNumber first, DateNumber second, DateNumber third, DateTime& record) {
    // Three or more digits at either end make that number the year, and the other two may then
    // have at most two digits. A leading year fixes the order month, day, so 2001/2/3 is 3
    // February; a trailing year goes through DefaultOrder, so 3/2/2001 is 2 March.
    if (first.digits >= 3) {
        record.year = first.value;
        record.month = second.value;
        record.day = third.value;
        if (second.digits > 2 || third.digits > 2) return 0;
    } else if (third.digits >= 3) {
        record.year = third.value;
        DefaultOrder(first.value, second.value, record);
        if (first.digits > 2 || second.digits > 2) return 0;
    } else {
        // With equal outer numbers it makes no difference which one is the year: 05/10/05 is year
        // 5, month 10, day 5. A middle number above 12 has to be the day, so 05/20/05 is year 5,
        // month 5, day 20.
        if (first.value == third.value && first.value <= 31 && first.digits == third.digits) {
            record.year = first.value;
            record.month = second.value > 12 ? third.value : second.value;
            record.day = second.value > 12 ? second.value : third.value;
        } else {
            const bool firstIsYear = first.digits == 2 && first.value > 31;
            const bool thirdIsYear = third.digits == 2 && third.value > 31;
            // Exactly one end must be recognizable as a year by being above 31. 99/12/31 and
            // 12/31/99 pass; 10/11/12 has no such end and 98/10/99 has two, so both are refused.
            if (firstIsYear == thirdIsYear) return 0;
            if (firstIsYear) {
                record.year = first.value;
                record.month = second.value;
                record.day = third.value;
            } else {
                record.year = third.value;
                DefaultOrder(first.value, second.value, record);
            }
        }
        // Adds the century of the current local year. From 2000 to 2099 the integer division gives
        // 1, so 5 becomes 2005 and 99 becomes 2099; the same text reads differently once the clock
        // enters another century.
        record.year += 1900 + 100 * ((CurrentLocalYear() - 1900) / 100);
    }
    return ValidateDate(record);
}

int32_t ReadNumericDate(const RegexMatch& match, const NumericGroups& groups, DateTime& record) {
    // The separators are compared as text, which also keeps a double slash apart from a single
    // one: 1//2/2001 is refused.
    if (match.Text(groups.firstSeparator) != match.Text(groups.secondSeparator)) return 0;
    const auto number = [&](int group) { return DateNumber{match.Number(group), match.Text(group).size()}; };
    return ResolveNumericDate(number(groups.first), number(groups.second), number(groups.third), record);
}

// An hour on the 12-hour clock made 0-23 by its noon word: before noon 12 becomes 0, after noon 12 stays.
bool ApplyNoon(bool afterNoon, DateTime& record) {
    // With a noon word the hour may be 0 to 12, so 13:00:00 PM is refused. 12 AM becomes 0, 12 PM
    // stays 12 and 1 PM becomes 13.
    if (record.hour > 12) return false;
    if (!afterNoon && record.hour == 12) record.hour = 0;
    if (afterNoon && record.hour < 12) record.hour += 12;
    return true;
}

int32_t ReadNumericTime(const RegexMatch& match, const TimeGroups& groups, DateTime& record) {
    if (match.Text(groups.firstSeparator) != match.Text(groups.secondSeparator)) return 0;
    record.hour = match.Number(groups.hour);
    record.minute = match.Number(groups.minute);
    record.second = match.Number(groups.second);
    // Without a noon word the hour is used as written. The pattern admits just AM, PM, am and pm,
    // so the first letter is enough.
    if (match.Has(groups.noon)) {
        const char noon = match.Text(groups.noon)[0];
        if (!ApplyNoon(noon != 'A' && noon != 'a', record)) return 0;
    }
    return ValidateTime(record);
}

// Thirteen languages, each with 12 abbreviated and 12 full month names, 7 abbreviated and 7 full day names
// and the words for before and after noon, in Latin-1.
struct DateNames {
    // Short and full names share one list in the same order, so index modulo 12 gives the month,
    // and modulo 7 the day, whichever form was written: February is at 1 and at 13.
    const char* months[24];
    const char* days[14];
    const char* noon[2];
};

// clang-format off
constexpr DateNames kEnglishNames = {
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
     "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun",
     "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
    {"AM", "PM"}};

// A name whose letter after an escape is a hexadecimal digit is split in two literals ("d\xe9" "c").
constexpr DateNames kDateNameTable[] = {
    kEnglishNames,
    {{"Jan", "Feb", "Mar", "Apr", "Maj", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez",
      "Januar", "Februar", "Marts", "April", "Maj", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"},
     {"Man", "Tir", "Ons", "Tor", "Fre", "L\xf8r", "S\xf8n",
      "Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "L\xf8rdag", "S\xf8ndag"},
     {"AM", "PM"}},
    {{"Jan", "Feb", "M\xe4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez",
      "Januar", "Februar", "M\xe4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"},
     {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So",
      "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
     {"AM", "PM"}},
    kEnglishNames,
    {{"Eno", "Fbro", "Mzo", "Ab", "May", "Jun", "Jul", "Agto", "Sbre", "Obre", "Nbre", "Dbre",
      "Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre", "Octubre",
      "Noviembre", "Diciembre"},
     {"lun", "mar", "mi\xe9", "jue", "vie", "s\xe1" "b", "dom",
      "lunes", "martes", "mi\xe9rcoles", "jueves", "viernes", "s\xe1" "bado", "domingo"},
     {"AM", "PM"}},
    {{"tammi", "helmi", "maalis", "huhti", "touko", "kes\xe4", "hein\xe4", "elo", "syys", "loka", "marras",
      "joulu",
      "tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kes\xe4kuu", "hein\xe4kuu", "elokuu",
      "syyskuu", "lokakuu", "marraskuu", "joulukuu"},
     {"ma", "ti", "ke", "to", "pe", "la", "su",
      "maanantai", "tiistai", "keskiviikko", "torstai", "perjantai", "lauantai", "sunnuntai"},
     {"AM", "PM"}},
    {{"jan", "f\xe9v", "mars", "avr", "mai", "juin", "juil", "ao\xfbt", "sep", "oct", "nov", "d\xe9" "c",
      "janvier", "f\xe9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xfbt", "septembre", "octobre",
      "novembre", "d\xe9" "cembre"},
     {"lun", "mar", "mer", "jeu", "ven", "sam", "dim",
      "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
     {"AM", "PM"}},
    {{"Jan", "Feb", "Mar", "Apr", "Ma\xed", "J\xfan", "J\xfal", "\xc1g\xfa", "Sep", "Okt", "N\xf3v", "Des",
      "Jan\xfa" "ar", "Febr\xfa" "ar", "Mars", "Apr\xedl", "Ma\xed", "J\xfan\xed", "J\xfal\xed",
      "\xc1g\xfast", "September", "Okt\xf3" "ber", "N\xf3vember", "Desember"},
     {"M\xe1n", "\xderi", "Mi\xf0", "Fim", "F\xf6s", "Lau", "Sun",
      "M\xe1nudagur", "\xderi\xf0judagur", "Mi\xf0vikudagur", "Fimmtudagur", "F\xf6studagur", "Laugardagur",
      "Sunnudagur"},
     {"AM", "PM"}},
    {{"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic",
      "gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
      "ottobre", "novembre", "dicembre"},
     {"lun", "mar", "mer", "gio", "ven", "sab", "dom",
      "luned\xec", "marted\xec", "mercoled\xec", "gioved\xec", "venerd\xec", "sabato", "domenica"},
     {"AM", "PM"}},
    {{"Jan", "Feb", "Mrt", "Apr", "Mei", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dec",
      "Januari", "Februari", "Maart", "April", "Mei", "Juni", "Juli", "Augustus", "September", "Oktober",
      "November", "December"},
     {"Ma", "Di", "Wo", "Do", "Vr", "Za", "Zo",
      "Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag", "Zondag"},
     {"AM", "PM"}},
    {{"jan", "feb", "mar", "apr", "mai", "jun", "jul", "aug", "sept", "okt", "nov", "des",
      "januar", "februar", "mars", "april", "mai", "juni", "juli", "august", "september", "oktober",
      "november", "desember"},
     {"ma", "ti", "on", "to", "fr", "l\xf8", "s\xf8",
      "mandag", "tirsdag", "onsdag", "torsdag", "fredag", "l\xf8rdag", "s\xf8ndag"},
     {"AM", "PM"}},
    {{"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez",
      "janeiro", "fevereiro", "mar\xe7o", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro",
      "novembro", "dezembro"},
     {"dom", "seg", "ter", "qua", "qui", "sex", "s\xe1" "b",
      "domingo", "segunda-feira", "ter\xe7" "ai-feira", "quarta-feira", "quinta-feira", "sexta-feira",
      "s\xe1" "bado"},
     {"AM", "PM"}},
    {{"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec",
      "januari", "februari", "mars", "april", "maj", "juni", "juli", "augusti", "september", "oktober",
      "november", "december"},
     {"m\xe5n", "tis", "ons", "tor", "fre", "l\xf6r", "s\xf6n",
      "m\xe5ndag", "tisdag", "onsdag", "torsdag", "fredag", "l\xf6rdag", "s\xf6ndag"},
     {"FM", "EM"}},
};
// clang-format on

// The Portuguese lists begin with Sunday; their Tuesday is also accepted in its usual spelling.
constexpr size_t kPortuguese = 11;
// This is the index of Tuesday in a list that starts with Sunday, so FindDateNames treats this
// spelling like the table's own entry and gets weekday 2.
constexpr int kPortugueseTuesday = 2;
constexpr const char* kPortugueseTuesdaySpelling =
    "ter\xe7"
    "a-feira";

// Folds A-Z and the Latin-1 capitals 0xC0-0xDE (but 0xD7) to their small letters.
unsigned char FoldName(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') return byte + 0x20;
    // Latin-1 places small letters 0x20 above their capitals, as with 0xC4 and 0xE4. 0xD7 is the
    // multiplication sign, and folding it would make it equal to the division sign 0xF7.
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return byte + 0x20;
    return byte;
}

bool CompareNamesNoCase(std::string_view name, const char* candidate) {
    // Lengths are compared in bytes, so an accented letter matches only as its single Latin-1
    // byte.
    if (name.size() != std::strlen(candidate)) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // The conversion to unsigned char on the call makes bytes above 0x7F fall into FoldName's
        // ranges even where char is signed.
        if (FoldName(name[i]) != FoldName(candidate[i])) return false;
    }
    return true;
}

// The index of the name in a list, or -1.
template <size_t N>
int FindName(std::string_view name, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (CompareNamesNoCase(name, names[i])) return static_cast<int>(i);
    }
    return -1;
}

int FindDayName(std::string_view name, size_t language) {
    const int found = FindName(name, kDateNameTable[language].days);
    if (found >= 0) return found % 7;
    return language == kPortuguese && CompareNamesNoCase(name, kPortugueseTuesdaySpelling)
               ? kPortugueseTuesday
               : -1;
}

// What the names of a date stand for: month 0-11, weekday 1 Monday ... 7 Sunday, 1 after noon.
struct FoundNames {
    // The defaults mean not given; ParseNamedDateTime compares weekdays only when this one is not
    // 0.
    int month = -1;
    int weekday = 0;
    bool afterNoon = false;
};

// The first language that knows every given name. Without a month only the noon word is looked up.
bool FindDateNames(std::string_view month, std::string_view weekday, std::string_view noon,
                   FoundNames& found) {
    // With neither a month nor a noon word there is nothing to look up, so the named parser does
    // not accept a bare 10:20:30. ParseDateTime has such a time taken by the ISO parser before.
    if (month.empty() && noon.empty()) return false;
    for (size_t language = 0; language < std::size(kDateNameTable); ++language) {
        // Every given name must come from the same language. In 5 Jan 2001 10:00:00 EM, English
        // knows Jan but not EM, and the search goes on to the last entry, where EM is the
        // afternoon word. The result is written only after such a full match.
        const DateNames& names = kDateNameTable[language];
        const int monthIndex = month.empty() ? -1 : FindName(month, names.months);
        const int dayIndex = month.empty() || weekday.empty() ? -1 : FindDayName(weekday, language);
        const int noonIndex = noon.empty() ? -1 : FindName(noon, names.noon);
        if ((!month.empty() && monthIndex < 0) || (!month.empty() && !weekday.empty() && dayIndex < 0) ||
            (!noon.empty() && noonIndex < 0)) {
            continue;
        }
        found.month = monthIndex < 0 ? -1 : monthIndex % 12;
        // A list that starts with Monday needs plus 1. In the Portuguese list index 0 is Sunday
        // and becomes 7, and 1 to 6 already mean Monday to Saturday.
        if (dayIndex >= 0)
            found.weekday = language == kPortuguese ? (dayIndex == 0 ? 7 : dayIndex) : dayIndex + 1;
        found.afterNoon = noonIndex == 1;
        return true;
    }
    return false;
}

bool IsBlankText(std::string_view text) {
    for (const char c : text) {
        if (!IsAsciiSpace(c)) return false;
    }
    return true;
}

// Just one alternative takes part in a match, so the presence of its outermost group tells which
// set of group numbers to read.
const NamedDateGroups* MatchedAlternative(const RegexMatch& match) {
    for (const NamedDateGroups& groups : kNamedDateAlternatives) {
        if (match.Has(groups.whole)) return &groups;
    }
    return nullptr;
}

}  // namespace

int32_t ParseIsoDateTime(const char* text, DateTime& record) {
    return ParseDateAndTime(text, record, 'T', true, ParseIsoDate, ParseIsoTime);
}

// The date may not be empty here: 10:20:30 alone is accepted, but with a leading space it splits
// into an empty date and is refused.
int32_t ParseOdbcDateTime(const char* text, DateTime& record) {
    return ParseDateAndTime(text, record, ' ', false, ParseOdbcDate, ParseOdbcTime);
}

int32_t ParseNumericDateTime(const char* text, DateTime& record) {
    ClearRecord(record);
    if (!text || !Patterns()) return 0;
    const RegexMatch match(Patterns()->numeric, text);
    if (!match) return 0;
    // The date and time groups of the joined form have numbers of their own, so these two tests
    // are true only for a date alone or a time alone.
    if (match.Has(kDateOnly.date)) return ReadNumericDate(match, kDateOnly, record);
    if (match.Has(kTimeOnly.time)) return ReadNumericTime(match, kTimeOnly, record);
    return ReadNumericDate(match, kDateWithTime, record) && ReadNumericTime(match, kTimeWithDate, record) ? 1
                                                                                                          : 0;
}

int32_t ParseNamedDateTime(const char* text, DateTime& record) {
    ClearRecord(record);
    if (!text || !Patterns() || std::strlen(text) >= 100) return 0;
    // A copy, because the time is cut out of it while the match below still refers to the
    // unchanged text.
    std::string dateText = text;
    std::string noon;
    const RegexMatch time(Patterns()->namedTime, text);
    if (time) {
        record.hour = time.Number(kNamedTime.hour);
        record.minute = time.Number(kNamedTime.minute);
        record.second = time.Number(kNamedTime.second);
        noon = time.Text(kNamedTime.noon);
        // Removes the time with its noon word but keeps the whitespace around it, which the
        // separators or the blank runs at either end of the date pattern absorb.
        dateText.erase(time.Start(kNamedTime.time), time.End(kNamedTime.time) - time.Start(kNamedTime.time));
    }
    // For 10:20:30 PM nothing but blanks is left, and the text counts as a time without a date.
    const bool hasDate = !IsBlankText(dateText);
    if (!hasDate && !time) return 0;
    // The match refers into dateText, so dateText must not be changed from here on.
    const RegexMatch date(Patterns()->namedDate, dateText.c_str());
    const NamedDateGroups* groups = hasDate && date ? MatchedAlternative(date) : nullptr;
    if (hasDate && !groups) return 0;
    FoundNames found;
    // Runs before any date field is stored: one unknown month, weekday or noon word refuses the
    // whole text.
    if (!FindDateNames(groups ? date.Text(groups->month) : std::string_view(),
                       groups ? date.Text(groups->weekday) : std::string_view(), noon, found)) {
        return 0;
    }
    if (groups) {
        record.year = date.Number(groups->year);
        record.month = found.month + 1;
        record.day = date.Number(groups->day);
        // Must come before the weekday test. Nothing in this function sets record.weekday, so the
        // comparison below relies on this call for it.
        if (!ValidateDate(record)) return 0;
        if (found.weekday && record.weekday != found.weekday) {
            // The numbers had passed on their own, so the mark is withdrawn when the written
            // weekday does not fit the date.
            record.dateValid = 0;
            return 0;
        }
    }
    if (!time) return 1;
    // Converts the hour stored from the text and so has to precede ValidateTime. Without a noon
    // word the hour stays as written.
    if (!noon.empty() && !ApplyNoon(found.afterNoon, record)) return 0;
    return ValidateTime(record);
}

// Returns the position of the parser that accepted the text: 0 ISO, 1 ODBC, 2 numeric, 3 named, or
// 4 for none. Zero is thus a success here, unlike in the parsers themselves. Order matters where
// several accept a text: 2001-02-03 suits the first three and gives 0.
int32_t ParseDateTime(const char* text, DateTime& record) {
    using Parser = int32_t (*)(const char*, DateTime&);
    static constexpr Parser kParsers[] = {ParseIsoDateTime, ParseOdbcDateTime, ParseNumericDateTime,
                                          ParseNamedDateTime};
    for (int32_t position = 0; position < 4; ++position) {
        if (kParsers[position](text, record)) return position;
    }
    return 4;
}

namespace {

// kHour and kHour12 fill the same tm field, as do kYear and kFullYear; ParseDateTimeByFormat tells
// them apart afterwards by the directive letters used.
enum class Field {
    kNone,
    kHour,
    kHour12,
    kMinute,
    kSecond,
    kDay,
    kMonth,
    kYear,
    kFullYear,
    kNoon,
    kDayName,
    kMonthName
};

// How a format directive is scanned and where its value goes. Names are read with a width limit.
struct Directive {
    char letter;
    const char* scan;
    Field field;
};

// Widths bound each read: %H%M splits 1030 into 10 and 30, and 31 letters leave room for the
// terminator in Slot::name. The number conversions skip leading whitespace, the bracket
// conversions do not.
constexpr Directive kDirectives[] = {
    {'H', "%2u", Field::kHour},
    {'I', "%2u", Field::kHour12},
    {'M', "%2u", Field::kMinute},
    {'S', "%2u", Field::kSecond},
    {'d', "%2u", Field::kDay},
    {'m', "%2u", Field::kMonth},
    {'y', "%2u", Field::kYear},
    {'Y', "%4u", Field::kFullYear},
    {'p', "%31[APM]", Field::kNoon},
    {'a', "%31[a-zA-Z]", Field::kDayName},
    {'A', "%31[a-zA-Z]", Field::kDayName},
    {'b', "%31[a-zA-Z]", Field::kMonthName},
    {'B', "%31[a-zA-Z]", Field::kMonthName},
    {'t', "%*[ \t\v\r\n]", Field::kNone},
    {'%', "%%", Field::kNone},
};
// Used for a directive letter that is not in the table: it passes over one run of non-space
// characters and stores nothing.
constexpr const char* kSkipWord = "%*s";
constexpr size_t kMaxStored = 8;
constexpr size_t kMaxScanFormat = 255;

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

struct Slot {
    Field field = Field::kNone;
    unsigned number = 0;
    char name[32] = {};

    // Must agree with the scan strings in kDirectives, because it selects the pointer type handed
    // to sscanf: a bracket conversion needs the character array, %u the unsigned number.
    bool IsName() const {
        return field == Field::kNoon || field == Field::kDayName || field == Field::kMonthName;
    }
};

// One directive of the scanning format with the literal text before it; slot -1 stores nothing.
struct Segment {
    std::string scan;
    int slot = -1;
};

// The scanning form of a format, with the fields its values go to and the directive letters it used.
struct ScanFormat {
    std::vector<Segment> segments;
    Slot slots[kMaxStored];
    size_t stored = 0;
    // Holds the letters of storing directives only, so a skipped word, %t and %% leave no trace
    // here.
    std::string letters;

    bool Uses(char letter) const { return letters.find(letter) != std::string::npos; }
};

const Directive* FindDirective(char letter) {
    for (const Directive& directive : kDirectives) {
        if (directive.letter == letter) return &directive;
    }
    return nullptr;
}

// False when the format stores more values than there are slots, ends in a lone '%', or its scanning form
// grows too long.
bool RewriteFormat(const char* format, ScanFormat& scan) {
    std::string literal;
    size_t length = 0;
    for (const char* f = format; *f; ++f) {
        // Plain characters collect until the next directive and go in front of its scan string:
        // %Y-%m-%d becomes %4u, -%2u and -%2u. A percent sign never enters the literal, so each
        // conversion comes from kDirectives or kSkipWord.
        if (*f != '%') {
            literal += *f;
            continue;
        }
        const char letter = *++f;
        if (!letter) return false;
        const Directive* directive = FindDirective(letter);
        Segment segment{literal + (directive ? directive->scan : kSkipWord)};
        literal.clear();
        if (directive && directive->field != Field::kNone) {
            if (scan.stored == kMaxStored) return false;
            scan.slots[scan.stored].field = directive->field;
            segment.slot = static_cast<int>(scan.stored++);
            scan.letters += letter;
        }
        length += segment.scan.size();
        scan.segments.push_back(std::move(segment));
    }
    // Text behind the last directive forms a segment without a slot, so it too has to match before
    // the scan counts as complete.
    if (!literal.empty()) scan.segments.push_back(Segment{literal});
    return length + literal.size() + 2 <= kMaxScanFormat;  // with the final "%n"
}

// Scans the segments one after the other, each with the exact type its directive stores, as one scan of
// the whole format would. Answers how many values were stored; consumed gets the characters read when
// the whole format matched, else -1.
int ScanSegments(const char* text, ScanFormat& scan, int& consumed) {
    CLocaleScope cLocale;
    int stored = 0;
    size_t position = 0;
    consumed = -1;
    for (const Segment& segment : scan.segments) {
        const std::string format = segment.scan + "%n";
        // The final %n is reached only when everything before it matched, so a remaining -1
        // signals failure. It does not add to sscanf's return value, which is why one stored value
        // is compared with 1.
        int read = -1;
        const char* rest = text + position;
        if (segment.slot < 0) {
            std::sscanf(rest, format.c_str(), &read);
        } else if (Slot& slot = scan.slots[segment.slot]; slot.IsName()) {
            if (std::sscanf(rest, format.c_str(), slot.name, &read) == 1) ++stored;
        } else if (std::sscanf(rest, format.c_str(), &slot.number, &read) == 1) {
            ++stored;
        }
        // Slots are numbered in format order and the scan ends at the first mismatch, so the
        // filled slots are exactly the first ones, as many as the returned count.
        if (read < 0) return stored;
        // For 2001-02-03 under %Y-%m-%d the steps are 4, 3 and 3 characters, which ends at 10 with
        // three values stored.
        position += static_cast<size_t>(read);
    }
    consumed = static_cast<int>(position);
    return stored;
}

// The index of a name in the list, matched whole or, with abbreviated, by its first three letters.
template <size_t N>
int FindEnglishName(const char* name, const char* const (&names)[N], bool abbreviated) {
    for (size_t i = 0; i < N; ++i) {
        // The comparison is case-sensitive, and the short form must have exactly three letters:
        // Jan finds January, but JAN and Janu do not.
        if (abbreviated ? std::strlen(name) == 3 && std::strncmp(name, names[i], 3) == 0
                        : std::strcmp(name, names[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

const char* ParseDateTimeByFormat(const char* text, const char* format, struct tm& out) {
    out = {};
    // A negative value tells mktime to work out daylight saving time itself.
    out.tm_isdst = -1;
    ScanFormat scan;
    if (!text || !format || !RewriteFormat(format, scan)) return nullptr;
    int consumed = -1;
    const int assigned = ScanSegments(text, scan, consumed);
    const char* noon = "";
    const char* dayName = "";
    const char* monthName = "";
    for (int i = 0; i < assigned; ++i) {
        // Must be a reference: the name pointers set below point into the slot's own array and are
        // read after the loop.
        const Slot& slot = scan.slots[i];
        const int number = static_cast<int>(slot.number);
        switch (slot.field) {
            case Field::kHour:
            case Field::kHour12:
                out.tm_hour = number;
                break;
            case Field::kMinute:
                out.tm_min = number;
                break;
            case Field::kSecond:
                out.tm_sec = number;
                break;
            case Field::kDay:
                out.tm_mday = number;
                break;
            case Field::kMonth:
                out.tm_mon = number;
                break;
            case Field::kYear:
            case Field::kFullYear:
                out.tm_year = number;
                break;
            case Field::kNoon:
                noon = slot.name;
                break;
            case Field::kDayName:
                dayName = slot.name;
                break;
            case Field::kMonthName:
                monthName = slot.name;
                break;
            case Field::kNone:
                break;
        }
    }
    // Both parts are needed: the count shows that each slot was filled, and consumed shows that
    // literals and skipped parts matched to the end of the format.
    bool matched = assigned == static_cast<int>(scan.stored) && consumed >= 0;
    // struct tm counts years from 1900, so 2001 becomes 101. A %y value is kept as it is: 99 means
    // 1999 and 01 means 1901.
    if (scan.Uses('Y')) out.tm_year -= 1900;
    // Turns months 1 to 12 into 0 to 11; 0, also the value without %m, stays. This has to precede
    // the name lookup, whose index is already zero-based: February would otherwise slip to
    // January.
    if (out.tm_mon > 0) --out.tm_mon;
    if (scan.Uses('B') || scan.Uses('b')) {
        // If %B occurs at all, the last month name read must be a full one. A name that was never
        // scanned is empty and matches nothing.
        const int month = FindEnglishName(monthName, kMonthNames, !scan.Uses('B'));
        if (month < 0)
            matched = false;
        else
            out.tm_mon = month;
    }
    // The day name is only checked for being known; it is not compared with the date, and tm_wday
    // stays 0.
    if ((scan.Uses('A') || scan.Uses('a')) && FindEnglishName(dayName, kDayNames, !scan.Uses('A')) < 0) {
        matched = false;
    }
    // The noon word has an effect only together with %I. Anything but PM, even a missing %p,
    // counts as before noon, so 12 becomes 0, while 12 PM stays 12 and 3 PM becomes 15.
    if (scan.Uses('I')) {
        if (std::strcmp(noon, "PM") == 0) {
            if (out.tm_hour < 12) out.tm_hour += 12;
        } else if (out.tm_hour == 12) {
            out.tm_hour = 0;
        }
    }
    // The result points into the caller's text just behind the last character read, so text left
    // over after the format is not an error here.
    return matched ? text + consumed : nullptr;
}
