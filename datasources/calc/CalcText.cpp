/*
 * Compares, matches and searches byte strings through an upper-case table. CompareText orders two
 * texts and honours a trailing star, while the other functions reduce to an equality test on a
 * slice of the left text.
 */
#include "datasources/calc/CalcText.h"

#include <algorithm>

#include "foundation/Text.h"

namespace {

int32_t Upper(char c) {
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    return UpperCaseTable[static_cast<unsigned char>(c)];
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

}  // namespace

int CompareText(std::string_view left, std::string_view right, bool leftWildcard, bool rightWildcard) {
    size_t shorter = std::min(left.size(), right.size());
    for (size_t k = 0; k < shorter; ++k) {
        if (Upper(left[k]) == Upper(right[k])) continue;
        // A star counts only at the first difference and as its text's last byte: "ab*" against
        // "abcd" differs at k = 2, where the star ends the left text, so the result is 0.
        bool leftStar = leftWildcard && k + 1 == left.size() && left[k] == '*';
        bool rightStar = rightWildcard && k + 1 == right.size() && right[k] == '*';
        if (leftStar || rightStar) return 0;
        return Upper(left[k]) < Upper(right[k]) ? -1 : 1;
    }
    if (left.size() == right.size()) return 0;
    const bool leftLonger = left.size() > right.size();
    // Only a star that ends its text is a wildcard: one inside the text is its own byte.
    std::string_view longer = leftLonger ? left : right;
    // Here the star matches an empty rest: "ab*" against "ab" has shorter = 2 and the star at
    // index 2.
    if ((leftLonger ? leftWildcard : rightWildcard) && shorter + 1 == longer.size() && longer[shorter] == '*')
        return 0;
    return left.size() > right.size() ? 1 : -1;
}

bool TextBeginsWith(std::string_view left, std::string_view right) {
    return left.size() >= right.size() && EqualNoCase(left.substr(0, right.size()), right);
}

bool TextEndsWith(std::string_view left, std::string_view right) {
    // The size test must come first, since the unsigned subtraction would wrap for a longer right
    // text.
    return left.size() >= right.size() && EqualNoCase(left.substr(left.size() - right.size()), right);
}

size_t FindText(std::string_view left, std::string_view right) {
    if (right.size() > left.size()) return left.size();
    for (size_t at = 0; at + right.size() <= left.size(); ++at) {
        if (EqualNoCase(left.substr(at, right.size()), right)) return at;
    }
    return left.size();
}
