#pragma once
// Names given to the variable store: a variable name that may carry an index in square brackets, a row
// and a column separated by a comma, each a number, a row or column name, or "*" for all.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Text.h"

class Array;

// Names and user references are cut to this many characters before use.
inline constexpr size_t MaximumNameLength = 39;

// A name or user reference as the store's tables hold it: cut, then lower-cased. Kept in place, so a
// look-up builds its key without allocating.
class NameKey {
  public:
    explicit NameKey(const char* text);
    explicit NameKey(const std::string& text) : NameKey(text.c_str()) {}
    std::string_view View() const { return {bytes_, size_}; }
    std::string Text() const { return std::string(View()); }
    // True when text as given (null as empty) has key as its key: the comparison cuts and lower-cases on
    // the way, so a look-up of a name already keyed builds no key.
    static bool Matches(const char* text, std::string_view key) {
        if (text == nullptr) return key.empty();
        for (size_t i = 0; i < key.size(); ++i) {
            if (text[i] == '\0' ||
                static_cast<char>(LowerCaseTable[static_cast<unsigned char>(text[i])]) != key[i])
                return false;
        }
        return key.size() == MaximumNameLength || text[key.size()] == '\0';
    }

  private:
    char bytes_[MaximumNameLength];
    size_t size_ = 0;
};

struct SplitName {
    std::string name;   // before the first '['
    std::string index;  // between that '[' and the first ']' after it; empty without an index
};

// Splits "name[index]"; each part is cut to MaximumNameLength characters. A name without a ']' after its
// '[' has no index (and, keeping its '[', names no stored variable).
SplitName SplitVariableName(const char* text);

struct CellIndex {
    bool parsed = false;  // false for an empty index or one without a ','
    int32_t row = -1;     // -1 means all rows (or, when not parsed, none given)
    int32_t column = -1;
};

// Reads "row,column". A part that is "*" selects all (-1); a decimal number selects itself (an empty part
// 0); any other part is a name, resolved against the array's row names (column 0) or column names (row 0)
// to the first match or 0 -- without an array a name gives the value of its leading digits.
CellIndex ParseCellIndex(const std::string& index, const Array* array);
