/*
 * Turns doubles into text and text into doubles with std::to_chars and std::from_chars, which
 * ignore the locale. Both formatters go through one helper. In the other direction,
 * ParseFloatingText strips white space and the sign and handles the named special values, then
 * leaves the digits to ParseDecimal. That one checks the grammar itself before it converts, and
 * settles out-of-range values by looking at the text.
 */
#include "datasources/format/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "foundation/Ascii.h"

namespace {

std::string ToChars(double value, std::chars_format format, int precision) {
    // Room for the 309 integer digits of the largest double, a sign, a point and the decimals.
    std::string text(320 + static_cast<size_t>(precision), '\0');
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
    // Cuts the buffer to the characters written; a failed conversion gives an empty text.
    text.resize(error == std::errc() ? end - text.data() : 0);
    return text;
}

// Whether an out-of-range decimal text (without sign) overflows rather than underflows: its first
// significant digit then stands far left of the point.
bool Overflows(std::string_view text) {
    size_t exponentAt = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, exponentAt);
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = text.substr(exponentAt + 1);
        bool negative = digits.front() == '-';
        if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
        // The cap keeps the exponent within range however many digits the text has.
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1000000000LL);
        if (negative) exponent = -exponent;
    }
    long long point = static_cast<long long>(std::min(mantissa.find('.'), mantissa.size()));
    long long first = static_cast<long long>(mantissa.find_first_of("123456789"));
    // A mantissa of zeros only has no significant digit: npos became -1 in the cast.
    if (first < 0) return false;
    // In 0.001e400 point is 1 and first is 4, so magnitude is -(4 - 1 - 1) = -2, and -2 + 400 > 0
    // means overflow. In 123e400, which has no point, magnitude is 3.
    long long magnitude = first < point ? point - first : -(first - point - 1);
    return magnitude + exponent > 0;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    return ToChars(value, std::chars_format::fixed, decimals);
}

std::string FormatGeneral(double value, int significantDigits) {
    return ToChars(value, std::chars_format::general, significantDigits);
}

bool ParseDecimal(std::string_view text, double& value) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    size_t digits = 0;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++digits;
    }
    // Lets "5." and ".5" through, but not a lone point.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != text.size()) return false;
    std::string_view unsignedText = text.front() == '-' ? text.substr(1) : text;
    double magnitude = 0;
    const char* last = unsignedText.data() + unsignedText.size();
    auto [end, error] = std::from_chars(unsignedText.data(), last, magnitude);
    // from_chars reports overflow and underflow alike and leaves magnitude unset, so the text has
    // to tell which it was.
    if (error == std::errc::result_out_of_range) {
        magnitude = Overflows(unsignedText) ? HUGE_VAL : 0.0;
    } else if (error != std::errc() || end != last) {
        return false;
    }
    value = text.front() == '-' ? -magnitude : magnitude;
    return true;
}

bool ParseFloatingText(std::string_view text, double& value) {
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
    // The sign is taken off here, so a second minus, as in "+-5", must be refused below:
    // ParseDecimal would accept it.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double magnitude = 0;
    std::string lowered;
    for (char c : text) lowered += AsciiToLower(c);
    if (lowered == "inf" || lowered == "infinity") {
        magnitude = HUGE_VAL;
    } else if (lowered == "nan") {
        magnitude = std::nan("");
    } else if (text.empty() || text.front() == '-' || !ParseDecimal(text, magnitude)) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}
