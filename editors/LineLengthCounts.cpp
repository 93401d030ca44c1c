#include "editors/LineLengthCounts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// Where the first CR or LF lies; npos when there is none. (find_first_of would search the set of two once
// for every byte.)
size_t FirstLineEnd(std::string_view piece) {
    const auto end = std::find_if(piece.begin(), piece.end(), [](char c) { return c == '\n' || c == '\r'; });
    return end == piece.end() ? std::string_view::npos : size_t(end - piece.begin());
}

}  // namespace

void CLineLengthCounts::Change(int length, int by) {
    if (length >= kTableLengths) {
        const auto counted = longLines_.try_emplace(length, 0).first;
        counted->second += by;
        if (counted->second == 0) longLines_.erase(counted);
        return;
    }
    shortLines_[size_t(length)] += by;
    longestShort_ = std::max(longestShort_, length);
}

void CLineLengthCounts::Clear() {
    std::fill(shortLines_.begin(), shortLines_.end(), 0);
    longLines_.clear();
    longestShort_ = 0;
}

int CLineLengthCounts::Longest() const {
    if (!longLines_.empty()) return longLines_.rbegin()->first;
    // Lines removed since leave the bound above the longest; it comes down to the next one counted.
    while (longestShort_ > 0 && shortLines_[size_t(longestShort_)] == 0) --longestShort_;
    return longestShort_;
}

int CLineLengthCounts::CharacterCount(std::string_view bytes) {
    // Eight bytes at a time: a continuation byte has its top bit set and the next one clear.
    constexpr uint64_t kTopBits = 0x8080808080808080u;
    size_t at = 0;
    int continuing = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word;
        memcpy(&word, bytes.data() + at, 8);
        continuing += std::popcount(word & ~(word << 1) & kTopBits);
    }
    for (; at < bytes.size(); ++at) continuing += (uint8_t(bytes[at]) & 0xC0) == 0x80 ? 1 : 0;
    return int(bytes.size()) - continuing;
}

void CLineLengthCounts::AddLinesOf(std::initializer_list<std::string_view> pieces) {
    // A line ends after a line feed, or after a carriage return that no line feed follows.
    int current = 0;
    bool afterCarriageReturn = false;
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            if (afterCarriageReturn && piece.front() != '\n') Add(std::exchange(current, 0));
            afterCarriageReturn = false;
            const size_t end = FirstLineEnd(piece);
            if (end == std::string_view::npos) {
                current += CharacterCount(piece);
                break;
            }
            current += CharacterCount(piece.substr(0, end + 1));
            if (piece[end] == '\n') {
                Add(std::exchange(current, 0));
            } else {
                afterCarriageReturn = true;
            }
            piece.remove_prefix(end + 1);
        }
    }
    if (afterCarriageReturn) Add(std::exchange(current, 0));
    // The last line, empty after a final line end, is a line of its own as the editor counts them.
    Add(current);
}
