/*
 * Breaks the text of a variable name into a name and an index, and turns the index into cell
 * numbers. The index that SplitVariableName cuts out is the input ParseCellIndex expects; each
 * half is cleaned, then read as a number or looked up in the array. NameKey separately builds the
 * folded key for table look-ups.
 */
#include "datasources/variables/VariableName.h"

#include <algorithm>
#include <limits>

#include "datasources/variables/ArrayHeap.h"
#include "foundation/Ascii.h"
#include "model/runtime/VariableServices.h"

namespace {

std::string Cut(std::string_view text) {
    return std::string(text.substr(0, MaximumNameLength));
}

// Leading blanks skipped, every tab dropped, trailing blanks removed.
std::string CleanPart(const std::string& part) {
    std::string clean;
    size_t start = part.find_first_not_of(' ');
    for (size_t i = start == std::string::npos ? part.size() : start; i < part.size(); ++i) {
        if (part[i] != '\t') clean += part[i];
    }
    // For a part with nothing but blanks the search gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased.
    clean.erase(clean.find_last_not_of(' ') + 1);
    return clean;
}

// The value of the leading decimal digits (0 when none), held at the largest 32-bit value; count receives
// the number of digits read.
int32_t LeadingNumber(const std::string& text, size_t& count) {
    int64_t value = 0;
    for (count = 0; count < text.size() && IsAsciiDigit(text[count]); ++count) {
        // Clamping at every digit keeps the 64-bit product from overflowing however long the text
        // is: "3000000000" gives 2147483647.
        value = std::min<int64_t>(value * 10 + (text[count] - '0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(value);
}

int32_t ResolvePart(const std::string& part, const Array* array, bool isRow) {
    std::string clean = CleanPart(part);
    if (clean == "*") return -1;
    size_t digits = 0;
    int32_t number = LeadingNumber(clean, digits);
    // Only an all-digit part is a number here: "12a" is looked up as a name, or gives 12 without
    // an array. An empty part has 0 digits and size 0, so it gives 0.
    if (digits == clean.size() || array == nullptr) return number;
    return isRow ? FindRowIndex(*array, clean.c_str()) : FindColumnIndex(*array, clean.c_str());
}

}  // namespace

NameKey::NameKey(const char* text) {
    for (; text && text[size_] != '\0' && size_ < MaximumNameLength; ++size_) {
        bytes_[size_] = static_cast<char>(LowerCaseTable[static_cast<unsigned char>(text[size_])]);
    }
}

SplitName SplitVariableName(const char* text) {
    std::string_view whole = text ? text : "";
    size_t open = whole.find('[');
    size_t close = open == std::string_view::npos ? std::string_view::npos : whole.find(']', open);
    if (close == std::string_view::npos) return {Cut(whole), ""};
    // For "x[1,2]" open is 1 and close is 5, so the index is the 3 characters "1,2"; text after
    // the ']' is dropped.
    return {Cut(whole.substr(0, open)), Cut(whole.substr(open + 1, close - open - 1))};
}

CellIndex ParseCellIndex(const std::string& index, const Array* array) {
    size_t comma = index.find(',');
    // The default result has parsed false and both positions -1, so callers must test parsed to
    // tell it from "*,*".
    if (comma == std::string::npos) return {};
    return {true, ResolvePart(index.substr(0, comma), array, true),
            ResolvePart(index.substr(comma + 1), array, false)};
}
