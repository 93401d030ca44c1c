#pragma once
// Text primitives of CALC comparisons: bytes compared ignoring ASCII letter case.

#include <cstddef>
#include <string_view>

// -1, 0 or 1. A '*' that is the last byte of a text whose star is a wildcard (one the page wrote, not a
// value's own byte) matches any rest of the other.
int CompareText(std::string_view left, std::string_view right, bool leftWildcard, bool rightWildcard);
bool TextBeginsWith(std::string_view left, std::string_view right);
bool TextEndsWith(std::string_view left, std::string_view right);
// Position of the first occurrence of right in left, or left's length when there is none; an empty right
// text is found at 0.
size_t FindText(std::string_view left, std::string_view right);
