#include "editors/LineLengthCounts.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Where c first lies in [from, to); to when it does not.
const char* Find(const char* from, const char* to, char c) {
    const void* found = from < to ? memchr(from, c, size_t(to - from)) : nullptr;
    return found != nullptr ? static_cast<const char*>(found) : to;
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
    // Eight bytes at a time: a continuation byte has its top bit set and the next one clear. The flags,
    // one a byte, are added by a multiplication (the build targets processors that may lack a population
    // count instruction, and its library stand-in is a call per word).
    constexpr uint64_t kTopBits = 0x8080808080808080u;
    constexpr uint64_t kLowBits = 0x0101010101010101u;
    size_t at = 0;
    int continuing = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word;
        memcpy(&word, bytes.data() + at, 8);
        continuing += int((((word & ~(word << 1) & kTopBits) >> 7) * kLowBits) >> 56);
    }
    for (; at < bytes.size(); ++at) continuing += (uint8_t(bytes[at]) & 0xC0) == 0x80 ? 1 : 0;
    return int(bytes.size()) - continuing;
}

void CLineLengthCounts::AddLinesOf(std::initializer_list<std::string_view> pieces) {
    // A line ends after a line feed, or after a carriage return that no line feed follows. Line feeds and
    // carriage returns are found with memchr; the next line feed is remembered until it is passed, so that
    // a text of carriage returns alone is still read once.
    int current = 0;
    bool afterCarriageReturn = false;
    for (std::string_view piece : pieces) {
        const char* at = piece.data();
        const char* const end = at + piece.size();
        const char* lineFeed = Find(at, end, '\n');
        while (at < end) {
            if (afterCarriageReturn && *at != '\n') Add(std::exchange(current, 0));
            afterCarriageReturn = false;
            if (lineFeed < at) lineFeed = Find(at, end, '\n');
            const char* const lineEnd = Find(at, lineFeed, '\r');
            if (lineEnd == end) {
                current += CharacterCount(std::string_view(at, size_t(end - at)));
                break;
            }
            current += CharacterCount(std::string_view(at, size_t(lineEnd + 1 - at)));
            if (*lineEnd == '\n') {
                Add(std::exchange(current, 0));
            } else {
                afterCarriageReturn = true;
            }
            at = lineEnd + 1;
        }
    }
    if (afterCarriageReturn) Add(std::exchange(current, 0));
    // The last line, empty after a final line end, is a line of its own as the editor counts them.
    Add(current);
}
