/*
 * Renders dates by turning a strftime format into letter pictures and walking them twice, once for
 * the date and once for the time. RenderWithLocale is the centre: the date pass leaves time
 * directives as plain text, that text becomes the time picture, and the second pass fills in the
 * clock fields. The caller's picture carries the state between the passes, so it must hold a date
 * picture on entry and is used up afterwards. LocaleDateNames supplies the names and the default
 * formats, themselves stored as pictures. FormatTimeInCLocale stands apart and leaves the work to
 * strftime_l.
 */
#include "datasources/format/LocaleDateFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "datasources/format/TextView.h"
#include "foundation/CLocale.h"
#include "foundation/DateTime.h"
#include "foundation/Text.h"

namespace {

// The fields of a date and time as the pictures render them (month 1 to 12, the full year).
struct PictureTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// Both bounds have four digits, so a run of three or more 'y' comes out four digits wide.
constexpr int32_t FirstRenderedYear = 1601;
constexpr int32_t LastRenderedYear = 9999;

// Quotes the literal runs of a strftime format or date text: a quote opens before a character that is
// neither '%' nor a blank and does not follow a '%', and closes before the next blank or '%'. A quote
// still open at the end stays open.
std::string QuoteLiteralRuns(std::string_view text) {
    std::string quoted;
    bool inQuote = false;
    char previous = '\0';
    // "%d/%m" becomes "%d'/'%m": the slash follows the 'd', so a quote opens, and the next '%'
    // closes it. Blanks stay outside the quotes and are copied anyway, being no picture code.
    for (char c : text) {
        if (inQuote && (c == ' ' || c == '%')) {
            quoted += '\'';
            inQuote = false;
        } else if (!inQuote && c != '%' && c != ' ' && previous != '%') {
            quoted += '\'';
            inQuote = true;
        }
        quoted += c;
        previous = c;
    }
    return quoted;
}

void ConvertPicture(const char* text, CText& picture,
                    std::initializer_list<std::pair<const char*, const char*>> replacements) {
    // A null text counts as empty and gives an empty picture.
    std::string quoted = QuoteLiteralRuns(text ? text : "");
    picture.Assign(quoted.data(), static_cast<uint32_t>(quoted.size()));
    for (const auto& [find, replacement] : replacements) picture.ReplaceAllCase(find, replacement);
}

// Takes the last two digits of a value that is not negative: 1985 gives 198 % 10 = 8 and then 5,
// so a full year comes out as "85".
std::string TwoDigits(int32_t value) {
    return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// Walks a picture: quoted text is copied as it stands (an unclosed quote runs to the end), every run of
// one letter is handed to code(letter, run length, out), which answers false for a letter that is no
// picture code and is then copied.
template <typename Code>
std::string RenderPicture(std::string_view picture, Code code) {
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        if (picture[i] == '\'') {
            // Without a closing quote find answers npos, which min brings down to the size; i then
            // passes the end and the loop stops. The quote marks themselves are not copied, so an
            // empty pair yields nothing.
            size_t close = std::min(picture.find('\'', i + 1), picture.size());
            out.append(picture.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == picture[i]) ++run;
        if (!code(picture[i], run, out)) out.append(picture.substr(i, run));
        i += run;
    }
    return out;
}

std::optional<std::string> RenderDate(std::string_view picture, const PictureTime& t,
                                      const LocaleDateNames& names) {
    DateTime date;
    date.year = t.year;
    date.month = t.month;
    date.day = t.day;
    // The weekday is read only after ValidateDate has accepted the date, and indexing the month
    // names by month - 1 relies on the same check.
    if (t.year < FirstRenderedYear || t.year > LastRenderedYear || ValidateDate(date) != 1)
        return std::nullopt;
    // The remainder turns a 7 into 0, the place of Sunday in the name arrays.
    int32_t weekday = date.weekday % 7;  // 0 Sunday
    return RenderPicture(picture, [&](char letter, size_t run, std::string& out) {
        switch (letter) {
            case 'd':
                out += run == 1   ? std::to_string(t.day)
                       : run == 2 ? TwoDigits(t.day)
                       : run == 3 ? names.abbreviatedDays[weekday]
                                  : names.days[weekday];
                return true;
            case 'M':
                out += run == 1   ? std::to_string(t.month)
                       : run == 2 ? TwoDigits(t.month)
                       : run == 3 ? names.abbreviatedMonths[t.month - 1]
                                  : names.months[t.month - 1];
                return true;
            case 'y':
                // 2005 gives "5" for one 'y', "05" for two and "2005" for a longer run.
                out += run == 1   ? std::to_string(t.year % 100)
                       : run == 2 ? TwoDigits(t.year)
                                  : std::to_string(t.year);
                return true;
            case 'g':
                // Answering true without appending drops the letters; false would copy them into
                // the text.
                return true;  // no era is shown
            default:
                return false;
        }
    });
}

std::optional<std::string> RenderTime(std::string_view picture, const PictureTime& t,
                                      const LocaleDateNames& names) {
    // A second of 60, which struct tm allows for a leap second, is refused as well.
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59) {
        return std::nullopt;
    }
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    int32_t hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const std::string& marker = t.hour < 12 ? names.am : names.pm;
    return RenderPicture(picture, [&](char letter, size_t run, std::string& out) {
        auto number = [&](int32_t value) { out += run == 1 ? std::to_string(value) : TwoDigits(value); };
        switch (letter) {
            case 'h':
                number(hour12);
                return true;
            case 'H':
                number(t.hour);
                return true;
            case 'm':
                number(t.minute);
                return true;
            case 's':
                number(t.second);
                return true;
            case 't':
                out += run == 1 ? marker.substr(0, 1) : marker;
                return true;
            default:
                return false;
        }
    });
}

// The locale's strftime formats with the composite directives spelled out.
std::string ExpandComposites(std::string format, const std::string& amPmTime) {
    // The picture tables have no entry for these directives, so they must be rewritten before the
    // conversion. "%e" becomes "%d", which gives the 5th as "05" where strftime would pad with a
    // blank.
    const std::pair<const char*, std::string> composites[] = {
        {"%D", "%m/%d/%y"}, {"%F", "%Y-%m-%d"}, {"%T", "%H:%M:%S"}, {"%R", "%H:%M"},
        {"%r", amPmTime},   {"%e", "%d"},       {"%h", "%b"},
    };
    for (const auto& [directive, expansion] : composites) {
        for (size_t at; (at = format.find(directive)) != std::string::npos;) format.replace(at, 2, expansion);
    }
    return format;
}

}  // namespace

// "%d/%m/%Y" gives "dd'/'MM'/'yyyy". The time directives need their quotes: without them the M of
// "%M" would be rendered as the month in the date pass.
void ConvertToDatePicture(const char* format, CText& picture) {
    ConvertPicture(format, picture,
                   {{"%a", "ddd"},  {"%A", "dddd"}, {"%b", "MMM"},  {"%B", "MMMM"},    {"%d", "dd"},
                    {"%m", "MM"},   {"%y", "yy"},   {"%Y", "yyyy"}, {"%c", "'%v %V'"}, {"%j", "'%j'"},
                    {"%U", "'%U'"}, {"%w", "'%w'"}, {"%x", "'%v'"}, {"%X", "'%V'"},    {"%%", "'%%'"},
                    {"%H", "'%H'"}, {"%I", "'%I'"}, {"%M", "'%M'"}, {"%p", "'%p'"},    {"%S", "'%S'"}});
}

// Words are quoted before the table is applied, so the 'h' in "March" is not taken for an hour: "5
// March %H:%M" becomes "'5' 'March' HH':'mm". "%I" gives a single 'h', so that hour has no leading
// zero.
void ConvertToTimePicture(const char* text, CText& picture) {
    ConvertPicture(text, picture,
                   {{"%H", "HH"},      {"%I", "h"},    {"%M", "mm"},   {"%p", "tt"},   {"%S", "ss"},
                    {"%c", "'%v %V'"}, {"%j", "'%j'"}, {"%U", "'%U'"}, {"%w", "'%w'"}, {"%v", "'%v'"},
                    {"%V", "'%V'"},    {"%%", "'%%'"}, {"%a", "'%a'"}, {"%A", "'%A'"}, {"%b", "'%b'"},
                    {"%B", "'%B'"},    {"%d", "'%d'"}, {"%m", "'%m'"}, {"%y", "'%y'"}, {"%Y", "'%Y'"}});
}

bool FormatWithLocale(const struct tm& time, CText& picture, char* buffer, uint32_t size) {
    return FormatWithLocale(time, picture, buffer, size, LocaleDateNames::User());
}

bool FormatWithLocale(const struct tm& time, CText& picture, char* buffer, uint32_t size,
                      const LocaleDateNames& names) {
    std::string text;
    // A text of 10 bytes needs a size of at least 11. The picture has been overwritten by then
    // even when the answer is false.
    if (!RenderWithLocale(time, picture, text, names) || buffer == nullptr || text.size() + 1 > size)
        return false;
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return true;
}

bool RenderWithLocale(const struct tm& time, CText& picture, std::string& text,
                      const LocaleDateNames& names) {
    // tm_mon counts from 0, so 2 becomes 3 for March; tm_year is taken as it stands.
    PictureTime t{time.tm_year, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec};
    // ConvertToDatePicture puts "%v" inside quotes, so the short date that replaces it is copied
    // as text by the date pass and not read as codes again.
    if (picture.Find("%v", 0, true) >= 0) {
        if (auto shortDate = RenderDate(names.shortDatePicture, t, names)) {
            picture.ReplaceAllCase("%v", shortDate->c_str());
        }
    }
    std::optional<std::string> date = RenderDate(ViewOf(picture), t, names);
    if (!date) return false;
    // The date is in a string of its own, so its source can be overwritten. For "%d/%m/%Y %H:%M"
    // and 5 March 1950, 14:07, the date pass yields "05/03/1950 %H:%M"; this becomes "'05/03/1950'
    // HH':'mm" and renders as "05/03/1950 14:07".
    ConvertToTimePicture(date->c_str(), picture);
    // The conversion above has quoted "%V", so the default time also goes in as literal text.
    if (picture.Find("%V", 0, true) >= 0) {
        if (auto defaultTime = RenderTime(names.timePicture, t, names)) {
            picture.ReplaceAllCase("%V", defaultTime->c_str());
        }
    }
    std::optional<std::string> rendered = RenderTime(ViewOf(picture), t, names);
    if (!rendered) return false;
    text = std::move(*rendered);
    return true;
}

bool FormatTimeInCLocale(const char* format, const struct tm& time, std::string& text) {
    const locale_t cLocale = CLocale();
    text.clear();
    // strftime answers 0 both for an empty result and for one that does not fit; a marker at the end of
    // the format tells them apart, and the buffer grows until the result fits.
    std::string marked = std::string(format ? format : "") + "|";
    // The marker and the NUL take two bytes, so the longest result is 65534 bytes. On failure the
    // text stays empty.
    for (size_t size = 256; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
        size_t length = strftime_l(buffer.data(), size, marked.c_str(), &time, cLocale);
        if (length > 0) {
            // Drops the marker; a length of 1 is a result that is rightly empty.
            text.assign(buffer.data(), length - 1);
            return true;
        }
    }
    return false;
}

LocaleDateNames LocaleDateNames::FromLocale(const char* name) {
    locale_t locale = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    // Each string is copied out, because the storage behind nl_langinfo_l may go with the locale
    // freed at the end.
    auto info = [locale](nl_item item) { return std::string(nl_langinfo_l(item, locale)); };
    LocaleDateNames names;
    for (int i = 0; i < 12; ++i) {
        // Adding i relies on the month and day items being numbered consecutively, from January
        // and from Sunday.
        names.months[i] = info(MON_1 + i);
        names.abbreviatedMonths[i] = info(ABMON_1 + i);
    }
    for (int i = 0; i < 7; ++i) {
        names.days[i] = info(DAY_1 + i);
        names.abbreviatedDays[i] = info(ABDAY_1 + i);
    }
    names.am = info(AM_STR);
    names.pm = info(PM_STR);
    std::string amPmTime = info(T_FMT_AMPM);
    CText picture;
    ConvertToDatePicture(ExpandComposites(info(D_FMT), amPmTime).c_str(), picture);
    // Copied into a string here, since the same picture is refilled for the time below.
    names.shortDatePicture = ViewOf(picture);
    ConvertToTimePicture(ExpandComposites(info(T_FMT), amPmTime).c_str(), picture);
    names.timePicture = ViewOf(picture);
    freelocale(locale);
    return names;
}

const LocaleDateNames& LocaleDateNames::User() {
    // Initialised on the first call, once even with several threads; later changes to the
    // environment are not seen.
    static const LocaleDateNames names = FromLocale("");
    return names;
}
