/*
 * Applies a FORMAT text to a value. The constructor does the parsing once: it expands a named
 * format, finds the kind by its prefix and lets Accepts check the options and store what the kind
 * needs, such as the number layout or telephone style. Format then picks the routine for that
 * kind, which builds the result in a string; the caller's buffer is written only when the whole
 * result fits. A refused format leaves the kind at -1, and Format then returns 1.
 */
#include "datasources/format/Formatter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "datasources/format/DecimalText.h"
#include "datasources/format/LocaleDateFormat.h"
#include "foundation/Ascii.h"
#include "foundation/DateParsers.h"
#include "foundation/DateTime.h"
#include "foundation/Text.h"

namespace {

// Indexed by Kind, so the order must match that enumeration: the constructor casts the index to a
// Kind.
constexpr std::string_view KindPrefixes[] = {"case:", "datetime:", "misc:", "num:", "tel:", "text:"};

struct NamedFormat {
    const char* name;
    const char* definition;
};

// Sorted by name, ASCII case ignored.
constexpr NamedFormat NamedFormats[] = {
    {"datetime:http", "datetime:%A, %d-%b-%Y %H:%M:%S GMT"},
    {"num:CA-accounting", "num:3-*,\\,,2,.,$ ,,($ ,)"},
    {"num:comma-float", "num:3-*,\\,,,.,,,-,"},
    {"num:comma-integer", "num:3-*,\\,,0,,,,-,"},
    {"num:simple-float", "num:,,,.,,,-,"},
    {"num:simple-integer", "num:,,0,,,,-,"},
    {"num:US-accounting", "num:3-*,\\,,2,.,$ ,,($ ,)"},
};

// The longest separator, point, prefix or suffix of a number layout.
constexpr size_t MaximumLayoutText = 15;
constexpr size_t MaximumGroups = 15;
constexpr uint8_t RepeatGroup = 0;
constexpr uint8_t NoFurtherGrouping = 127;

bool EqualNoCase(const std::string& text, const char* other) {
    return AsciiCompareNoCase(text.c_str(), other) == 0;
}

bool BeginsWithNoCase(const std::string& text, std::string_view prefix) {
    return AsciiCompareNoCaseN(text.c_str(), prefix.data(), prefix.size()) == 0;
}

// Gives the definition of a named format, any other text unchanged, and no value for null.
std::optional<std::string> ExpandNamedFormat(const char* text) {
    if (text == nullptr) return std::nullopt;
    for (const NamedFormat& named : NamedFormats) {
        int order = AsciiCompareNoCase(text, named.name);
        if (order == 0) return std::string(named.definition);
        // The names are sorted, so once the text sorts before one, no later name can match. A name
        // added out of order could be missed.
        if (order < 0) break;
    }
    return std::string(text);
}

// Splits text at separator. Quotes (" or ') open a run that the same quote closes, both dropped; a
// backslash takes the next character as it stands. False when a backslash ends the text or a run is
// still open.
bool SplitFields(std::string_view text, char separator, std::vector<std::string>& fields) {
    // Starts with one empty field, so n separators give n + 1 fields and an empty text gives one.
    fields.assign(1, std::string());
    char quote = '\0';
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Tested before the quotes, so a backslash also works inside a quoted run: \, gives a
        // comma that does not split.
        if (c == '\\') {
            if (++i == text.size()) return false;
            fields.back() += text[i];
        } else if ((c == '"' || c == '\'') && (quote == '\0' || quote == c)) {
            // A run may begin in the middle of a field: a"b,c"d is the single field ab,cd. The
            // other kind of quote inside a run is ordinary text.
            quote = quote == '\0' ? c : '\0';
        } else if (c == separator && quote == '\0') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return quote == '\0';
}

// A whole non-negative decimal number up to limit.
bool ReadWholeNumber(const std::string& text, int64_t limit, int64_t& value) {
    // Ten digits at most, so the sum below cannot overflow 64 bits before it is compared with
    // limit.
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (char c : text) {
        if (!IsAsciiDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

bool IsAsciiPunctuation(char c) {
    return c > ' ' && c < 0x7F && !IsAsciiAlphaNumeric(c);
}

}  // namespace

// Both texts are expanded before the body runs, since Accepts looks at the input format for dates.
TFormatter::TFormatter(const char* format, const char* inputFormat)
    : format_(ExpandNamedFormat(format)), inputFormat_(ExpandNamedFormat(inputFormat)) {
    if (!format_) return;
    for (size_t kind = 0; kind < std::size(KindPrefixes); ++kind) {
        if (!BeginsWithNoCase(*format_, KindPrefixes[kind])) continue;
        options_ = format_->substr(KindPrefixes[kind].size());
        if (Accepts(static_cast<Kind>(kind), options_)) kind_ = static_cast<int32_t>(kind);
        // The first matching prefix decides; when its options are refused, no other kind is tried.
        return;
    }
}

TFormatter::~TFormatter() = default;

bool TFormatter::Accepts(Kind kind, const std::string& options) {
    switch (kind) {
        case Case:
            return EqualNoCase(options, "upper") || EqualNoCase(options, "lower") ||
                   EqualNoCase(options, "word");
        case DateTime:
            // A date format needs an input format of the same kind, because FormatDateTime reads
            // the value through it.
            return inputFormat_ && BeginsWithNoCase(*inputFormat_, KindPrefixes[DateTime]);
        case Num:
            layout_ = ParseNumberLayout(options);
            return layout_ != nullptr;
        case Tel: {
            if (!BeginsWithNoCase(options, "us-") && !BeginsWithNoCase(options, "ca-")) return false;
            // Both country prefixes are three characters long, and the country has no effect on
            // the output.
            std::string style = options.substr(3);
            const std::pair<const char*, TelephoneStyle> styles[] = {
                {"short", TelephoneStyle::Short},
                {"long", TelephoneStyle::Long},
                {"intl", TelephoneStyle::International},
                {"hyphen", TelephoneStyle::Hyphen},
            };
            for (const auto& [name, value] : styles) {
                if (EqualNoCase(style, name)) telephoneStyle_ = value;
            }
            return telephoneStyle_ != TelephoneStyle::None;
        }
        default:
            return false;
    }
}

// Reads the eight comma-separated fields of a number format; null when one of them is malformed.
// The grouping field is split again at its hyphens, so "3-*" becomes the sizes 3 and 0.
std::unique_ptr<TFormatter::NumberLayout> TFormatter::ParseNumberLayout(const std::string& options) {
    std::vector<std::string> fields;
    std::vector<std::string> entries;
    if (!SplitFields(options, ',', fields) || fields.size() != 8) return nullptr;
    if (!SplitFields(fields[0], '-', entries) || entries.size() > MaximumGroups) return nullptr;
    auto layout = std::make_unique<NumberLayout>();
    for (size_t k = 0; k < entries.size(); ++k) {
        int64_t size = 0;
        if (entries[k] == "*") {
            // A star repeats the size before it, so it cannot come first, and nothing may follow
            // it.
            if (k == 0 || k + 1 != entries.size()) return nullptr;
            layout->groups.push_back(RepeatGroup);
        } else if (entries[k].empty()) {
            layout->groups.push_back(NoFurtherGrouping);
        } else if (ReadWholeNumber(entries[k], NoFurtherGrouping - 1, size) && size >= 1) {
            // The bounds 1 and 126 keep a written size from being taken for one of the marks 0 and
            // 127.
            layout->groups.push_back(static_cast<uint8_t>(size));
        } else {
            return nullptr;
        }
    }
    // GroupDigits walks the list without a bounds check and relies on its last entry being one of
    // the two marks.
    if (layout->groups.back() != RepeatGroup) layout->groups.push_back(NoFurtherGrouping);
    int64_t decimals = -1;
    if (!fields[2].empty() && !ReadWholeNumber(fields[2], INT32_MAX, decimals)) return nullptr;
    layout->decimals = static_cast<int32_t>(decimals);
    for (size_t k : {1, 3, 4, 5, 6, 7}) {
        if (fields[k].size() > MaximumLayoutText) return nullptr;
    }
    layout->separator = fields[1];
    layout->point = fields[3];
    layout->positivePrefix = fields[4];
    layout->positiveSuffix = fields[5];
    layout->negativePrefix = fields[6];
    layout->negativeSuffix = fields[7];
    return layout;
}

// Nothing is written to output unless the result is 0.
int32_t TFormatter::Format(char* output, uint32_t size, const char* input) const {
    if (output == nullptr || input == nullptr || size < 2 || kind_ < 0) return 1;
    std::string text;
    int32_t result = 1;
    switch (kind_) {
        case Case:
            result = FormatCase(text, input, size);
            break;
        case DateTime:
            result = FormatDateTime(text, input);
            break;
        case Num:
            result = FormatNumber(text, input);
            break;
        case Tel:
            result = FormatTelephone(text, input, size);
            break;
    }
    if (result != 0) return result;
    // The extra byte is for the terminating NUL.
    if (text.size() + 1 > size) return 2;
    std::memcpy(output, text.data(), text.size());
    output[text.size()] = '\0';
    return 0;
}

int32_t TFormatter::FormatCase(std::string& text, const std::string& input, uint32_t size) const {
    if (input.size() >= size) return 2;
    // Accepts let only "upper", "lower" and "word" through, so the first letter tells them apart.
    char mode = AsciiToLower(options_[0]);
    text = input;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only white space starts a new word: "o'neil-SMITH park" becomes "O'neil-smith Park".
        bool upper = mode == 'u' || (mode == 'w' && (i == 0 || IsAsciiSpace(text[i - 1])));
        const auto& table = upper ? UpperCaseTable : LowerCaseTable;
        text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    }
    return 0;
}

int32_t TFormatter::FormatDateTime(std::string& text, const std::string& input) const {
    std::string inputPattern = inputFormat_->substr(KindPrefixes[DateTime].size());
    struct tm time {};
    const char* end = ParseDateTimeByFormat(input.c_str(), inputPattern.c_str(), time);
    // The pattern must use up the whole input; text left over is refused.
    if (end == nullptr || *end != '\0') return 1;
    ::DateTime normalised;
    // The trip through DateTime and back replaces the parsed fields with those of the converted
    // date; a failure either way means the input is no valid date.
    if (TmToDateTime(normalised, time) != 1 || DateTimeToTm(time, normalised) != 1) return 3;
    // Years 1901 to 1969 and from 2036 on are rendered through pictures; strftime when that fails.
    int32_t year = time.tm_year;
    // tm_year counts from 1900. The picture renderer gets a copy holding the full year, so that
    // time stays fit for strftime below.
    if ((year > 0 && year < 70) || year > 135) {
        CText picture;
        ConvertToDatePicture(options_.c_str(), picture);
        struct tm fullYear = time;
        fullYear.tm_year += 1900;
        if (RenderWithLocale(fullYear, picture, text)) return 0;
    }
    return FormatTimeInCLocale(options_.c_str(), time, text) ? 0 : 2;
}

// With num:US-accounting, "-1234.5" gives the prefix "($ ", the grouped "1,234", the point, "50"
// and the suffix ")": "($ 1,234.50)".
int32_t TFormatter::FormatNumber(std::string& text, std::string input) const {
    double value = 0;
    // Exponent notation is rewritten as plain digits first, since the checks below accept only
    // digits and one point.
    if (input.find_first_of("eE") != std::string::npos && ParseFloatingText(input, value)) {
        double magnitude = std::log10(std::fabs(value));
        // Small values get enough decimals for about 15 significant digits: for 1.5e-7 magnitude
        // is about -6.8, so 6 + 15 = 21 decimals. Values of 1 and up get 6.
        double decimals = magnitude >= 0 ? 6 : std::floor(-magnitude) + 15;
        if (std::fabs(value) <= 1e80 && decimals <= 80)
            input = FormatFixed(value, static_cast<int>(decimals));
    }
    bool negative = !input.empty() && input[0] == '-';
    size_t point = input.find('.');
    std::string integer = input.substr(
        negative ? 1 : 0, point == std::string::npos ? std::string::npos : point - (negative ? 1 : 0));
    std::string fraction = point == std::string::npos ? "" : input.substr(point + 1);
    auto allDigits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return IsAsciiDigit(c); });
    };
    // A leading plus, a second point or an exponent left in place, as in "1e90", ends here.
    if (!allDigits(integer) || !allDigits(fraction)) return 3;
    // Pads with zeros or cuts extra digits without rounding: with 2 decimals "1.5" gives "50" and
    // "1.999" gives "99".
    if (layout_->decimals >= 0) fraction.resize(layout_->decimals, '0');
    text = (negative ? layout_->negativePrefix : layout_->positivePrefix) + GroupDigits(integer) +
           layout_->point + fraction + (negative ? layout_->negativeSuffix : layout_->positiveSuffix);
    return 0;
}

// Cuts groups off the right end, then joins them in reverse. With sizes 3 and 0, "1234567" loses
// "567" and "234", "1" remains, and the result is "1,234,567".
std::string TFormatter::GroupDigits(const std::string& digits) const {
    std::vector<std::string> groups;  // right-most first
    std::string rest = digits;
    size_t size = 0;
    for (size_t k = 0; !rest.empty();) {
        uint8_t entry = layout_->groups[k];
        if (entry == NoFurtherGrouping) break;
        // On the repeat mark neither size nor k changes, so the last size applies until the digits
        // run out.
        if (entry != RepeatGroup) {
            size = entry;
            ++k;
        }
        // Stopping at equality too keeps the left-most group non-empty, so "123" gets no separator
        // in front.
        if (size >= rest.size()) break;
        groups.push_back(rest.substr(rest.size() - size));
        rest.resize(rest.size() - size);
    }
    std::string grouped = rest;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        if (!grouped.empty()) grouped += layout_->separator;
        grouped += *group;
    }
    return grouped;
}

int32_t TFormatter::FormatTelephone(std::string& text, const std::string& input, uint32_t size) const {
    // Each minimum is the length of the finished text plus the NUL: "555-1234" takes 9, "+1 212
    // 555-1234" 16, and the other two styles 15.
    const uint32_t minimumSize = telephoneStyle_ == TelephoneStyle::Short           ? 9
                                 : telephoneStyle_ == TelephoneStyle::International ? 16
                                                                                    : 15;
    if (size < minimumSize) return 2;
    std::string digits;
    for (char c : input) {
        // Punctuation and white space are dropped, while letters, control characters and non-ASCII
        // bytes make the input invalid.
        if (IsAsciiDigit(c)) {
            digits += c;
        } else if (!IsAsciiPunctuation(c) && !IsAsciiSpace(c)) {
            return 3;
        }
    }
    // The short style shows no area code, so seven digits are enough for it.
    size_t fewest = telephoneStyle_ == TelephoneStyle::Short ? 7 : 10;
    if (digits.size() < fewest || digits.size() > 11) return 3;
    // country (1), area (3), exchange (3), line (4); a missing country code is 1
    std::string frame = std::string(11 - digits.size(), '0') + digits;
    if (digits.size() < 11) frame[0] = '1';
    std::string country = frame.substr(0, 1), area = frame.substr(1, 3), exchange = frame.substr(4, 3),
                line = frame.substr(7, 4);
    switch (telephoneStyle_) {
        case TelephoneStyle::Short:
            text = exchange + "-" + line;
            break;
        case TelephoneStyle::Long:
            text = "(" + area + ") " + exchange + "-" + line;
            break;
        case TelephoneStyle::International:
            text = "+" + country + " " + area + " " + exchange + "-" + line;
            break;
        default:
            text = country + "-" + area + "-" + exchange + "-" + line;
            break;
    }
    return 0;
}
