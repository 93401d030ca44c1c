/*
 * Implements a character string on top of the byte block of CData. length_ counts the closing NUL,
 * so "abc" has a length_ of 4. New values go through Assign, insertions through the Replace calls
 * of CData, and changes made in place that alter the length end in SetCharacterCount, which writes
 * the NUL and length_ together. ReplaceOccurrences and StrStrNoCase share FindIn for their
 * searches.
 */
#include "foundation/Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "foundation/Ascii.h"

namespace {

// Room for the decimal form of any 32-bit number and its NUL.
constexpr size_t kNumberDigits = 16;

uint32_t StringLength(const char* s) {
    return s != nullptr ? static_cast<uint32_t>(std::strlen(s)) : 0;
}

uint32_t CharacterCount(const CData& data) {
    return data.GetLength() > 0 ? data.GetLength() - 1 : 0;
}

bool SameNoCase(char a, char b) {
    return UpperCaseTable[static_cast<unsigned char>(a)] == UpperCaseTable[static_cast<unsigned char>(b)];
}

bool EqualNoCase(const char* a, const char* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (!SameNoCase(a[i], b[i])) return false;
    return true;
}

// Whether a text assigned n bytes (its NUL counted) stays in its block of capacity bytes: the block holds
// them and is not far larger (unused room up to the larger of kKeptRoom and n). A text reused for values
// of varying length keeps its block; one that held a large value once gives the memory back.
constexpr uint32_t kKeptRoom = 256;
// Testing n <= capacity first keeps the subtraction from wrapping. With capacity 1000, n = 600
// leaves 400 unused and keeps the block, while n = 100 leaves 900 and does not.
bool KeepsBlockFor(uint32_t capacity, uint32_t n) {
    return n <= capacity && capacity - n <= std::max(kKeptRoom, n);
}

// First position >= from at which pattern occurs in text; npos when none.
size_t FindIn(std::string_view text, std::string_view pattern, size_t from, bool exact) {
    if (exact) return text.find(pattern, from);
    for (size_t i = from; i + pattern.size() <= text.size(); ++i)
        if (EqualNoCase(text.data() + i, pattern.data(), static_cast<uint32_t>(pattern.size()))) return i;
    return std::string_view::npos;
}

int LowerByte(const char* s, uint32_t i, uint32_t count) {
    return i < count ? LowerCaseTable[static_cast<unsigned char>(s[i])] : 0;
}

// The unsigned number at the start of s (n bytes), read as the C library's "%u" reads it: leading
// spaces, an optional sign (a minus wraps round), digits; saturated at the largest value.
uint32_t ParseUnsigned(const char* s, uint32_t n) {
    uint32_t i = 0;
    while (i < n && IsAsciiSpace(s[i])) ++i;
    const bool negative = i < n && s[i] == '-';
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    uint64_t value = 0;
    for (; i < n && IsAsciiDigit(s[i]); ++i) {
        value = value * 10 + static_cast<uint64_t>(s[i] - '0');
        // Checking after each digit keeps value far below the 64-bit limit however long the number
        // is. "4294967296" gives 4294967295, and so does "-1", by wrapping.
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return negative ? static_cast<uint32_t>(0u - value) : static_cast<uint32_t>(value);
}

// Terminates a copy of copied bytes into a buffer of size bytes: a copy that filled the buffer is
// cut by its last byte, an empty copy leaves "". Returns the characters delivered.
uint32_t TerminateCopy(void* dst, uint32_t size, uint32_t copied) {
    // copied includes the NUL when the copy reached it: "abc" into 10 bytes copies 4 and returns
    // 3. "abcdef" into 4 bytes is cut to "abc" and also returns 3.
    char* bytes = static_cast<char*>(dst);
    if (size > 0 && copied == size) bytes[size - 1] = '\0';
    if (size > 0 && copied == 0) bytes[0] = '\0';
    return copied > 0 ? copied - 1 : 0;
}

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

CText::CText() = default;

CText::CText(uint32_t characters) : CData(characters < UINT32_MAX ? characters + 1 : 0) {}

CText::CText(const char* s) {
    operator=(s);
}

CText::CText(char c) {
    SetChar(c);
}

CText::CText(const CData& other) : CData(other) {}

CText::CText(const CText& other) : CData(other) {}

CText& CText::operator=(const CText& other) {
    Assign(static_cast<const CData&>(other));
    return *this;
}

CText& CText::operator=(const CData& other) {
    Assign(other);
    return *this;
}

// Asks for at least double the capacity, so many small appends seldom move the block: with
// capacity 16 and 15 characters, adding 3 needs 19 and asks for 32. The sums are 64-bit so that
// they cannot wrap. p must not point into this text, because SetCapacity may move the block before
// the copy.
void CText::AppendGrowingMakingRoom(const char* p, uint32_t n) {
    if (n == 0) return;
    const uint32_t characters = GetCharacterCount();
    const uint64_t needed = uint64_t{characters} + n + 1;
    if (needed > UINT32_MAX) return;
    if (needed > capacity_) {
        const uint64_t doubled = std::max(needed, uint64_t{capacity_} * 2);
        if (!SetCapacity(static_cast<uint32_t>(std::min<uint64_t>(doubled, UINT32_MAX))) ||
            capacity_ < needed)
            return;
    }
    std::memcpy(buffer_ + characters, p, n);
    SetCharacterCount(characters + n);
}

// Swaps the blocks without copying characters. The exact type test matters because a derived
// class, such as one with a fixed capacity, may depend on its own block. On false nothing has
// changed and the caller has to copy.
bool CText::TradeBlocks(CText& other) {
    if (typeid(*this) != typeid(CText) || typeid(other) != typeid(CText)) return false;
    std::swap(buffer_, other.buffer_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
    return true;
}

CText& CText::operator=(const char* s) {
    Assign(s, StringLength(s));
    return *this;
}

CText& CText::operator=(char c) {
    SetChar(c);
    return *this;
}

bool CText::SetCapacity(uint32_t n) {
    const uint32_t oldLength = length_;
    if (!CData::SetCapacity(n)) return false;
    // A smaller block cuts off the old NUL, so the last byte becomes the new one: "abcdef" cut to
    // 4 bytes reads "abc". The old length is saved above because the base call may change length_.
    if (n < oldLength && capacity_ > 0) buffer_[capacity_ - 1] = '\0';
    return true;
}

bool CText::EqualBytes(const void* p, uint32_t n) const {
    const uint32_t characters = GetCharacterCount();
    if (characters != n) return false;
    return n == 0 || (p != nullptr && EqualNoCase(buffer_, static_cast<const char*>(p), n));
}

bool CText::Equal(const CData& other) const {
    const uint32_t theirs = CharacterCount(other);
    return EqualBytes(theirs > 0 ? other.GetData() : nullptr, theirs);
}

// n counts characters without a NUL, which SetCharacterCount adds. A null p with n > 0 makes room
// and sets the length but writes no characters, leaving them for the caller to fill in.
void CText::Assign(const void* p, uint32_t n) {
    if (n == 0) {
        Clear();
        return;
    }
    // Such a source must be handled before any change of capacity, which could free the bytes
    // being read.
    if (IsInsideBlock(p)) {
        // A range of our own characters: move it to the start, no room needed.
        const auto offset = static_cast<uint32_t>(static_cast<const char*>(p) - buffer_);
        n = std::min({n, capacity_ - offset, capacity_ - 1});
        std::memmove(buffer_, p, n);
    } else {
        // Here n + 1 would wrap to 0.
        if (n == UINT32_MAX) return;
        if (!KeepsBlockFor(capacity_, n + 1) && (!SetCapacity(n + 1) || capacity_ < n + 1)) return;
        if (p != nullptr) std::memcpy(buffer_, p, n);
    }
    SetCharacterCount(n);
}

uint32_t CText::CopyRangeOut(void* dst, uint32_t dstSize, uint32_t start, uint32_t count) const {
    if (dst == nullptr) return 0;
    return TerminateCopy(dst, dstSize, CData::CopyRangeOut(dst, dstSize, start, count));
}

uint32_t CText::CopyOut(void* dst, uint32_t dstSize) const {
    if (dst == nullptr) return 0;
    return TerminateCopy(dst, dstSize, CData::CopyOut(dst, dstSize));
}

// Writes a Pascal string: a length byte, then the characters. dstSize limits only what follows the
// length byte, so dst needs dstSize + 1 bytes, and the count has to be at most 255 to fit that
// byte.
uint32_t CText::CopyRangeOutPascal(void* dst, uint32_t dstSize, uint32_t start, uint32_t count) const {
    if (dst == nullptr) return 0;
    unsigned char* bytes = static_cast<unsigned char*>(dst);
    const uint32_t copied = CData::CopyRangeOut(bytes + 1, dstSize, start, count);
    bytes[0] = static_cast<unsigned char>(copied);
    return copied;
}

uint32_t CText::CopyOutPascal(void* dst, uint32_t dstSize) const {
    if (dst == nullptr) return 0;
    unsigned char* bytes = static_cast<unsigned char*>(dst);
    const uint32_t copied = CData::CopyOut(bytes + 1, dstSize);
    bytes[0] = static_cast<unsigned char>(copied > 0 ? copied - 1 : 0);
    return copied;
}

void CText::ReplaceRange(uint32_t start, uint32_t count, const CText& other) {
    if (IsEmpty()) {
        Assign(static_cast<const CData&>(other));
        return;
    }
    // The terminating NUL is never part of the replaced range.
    const uint32_t characters = GetCharacterCount();
    // A start past the end becomes an append, and count is cut to what is left: with 5 characters,
    // start 3 and count 10 replace 2.
    start = std::min(start, characters);
    count = std::min(count, characters - start);
    Replace(start, count, other.GetText(), other.GetCharacterCount());
}

void CText::ReplaceAll(const char* search, const char* replacement, bool caseSensitive) {
    if (search != nullptr && replacement != nullptr)
        ReplaceOccurrences(search, replacement, caseSensitive, 0);
}

void CText::ReplaceAllCase(const char* search, const char* replacement) {
    ReplaceAll(search, replacement, true);
}

void CText::ReplaceNth(const char* search, const char* replacement, int32_t n, bool caseSensitive) {
    if (search != nullptr && replacement != nullptr)
        ReplaceNth(std::string_view(search), std::string_view(replacement), n, caseSensitive);
}

void CText::ReplaceAll(std::string_view search, std::string_view replacement, bool caseSensitive) {
    ReplaceOccurrences(search, replacement, caseSensitive, 0);
}

void CText::ReplaceNth(std::string_view search, std::string_view replacement, int32_t n, bool caseSensitive) {
    // ReplaceOccurrences reads 0 as every occurrence, so n = 0 must not get through.
    if (n > 0) ReplaceOccurrences(search, replacement, caseSensitive, n);
}

void CText::ReplaceOccurrences(std::string_view pattern, std::string_view with, bool exact, int32_t nth) {
    // An empty pattern would match at each position without moving the search on, so replacing all
    // would never end.
    if (pattern.empty() || IsEmpty()) return;
    const std::string_view text(buffer_, GetCharacterCount());
    // The result is built aside and assigned at the end, so a text that cannot hold it (a
    // fixed-capacity one) keeps its old value whole.
    CData result;
    // The result of Replace is not looked at, so the expected length is added up separately and
    // compared at the end.
    uint64_t expectedLength = 0;
    const auto appendToResult = [&](std::string_view part) {
        result.Replace(result.GetLength(), 0, part.data(), static_cast<uint32_t>(part.size()));
        expectedLength += part.size();
    };
    bool replaced = false;
    size_t from = 0;
    int32_t seen = 0;
    for (size_t at; (at = FindIn(text, pattern, from, exact)) != std::string_view::npos;
         from = at + pattern.size()) {
        // continue still runs the loop's step, so the search goes on after the match and
        // occurrences never overlap: the second "aa" in "aaaa" is found at 2.
        if (nth > 0 && ++seen < nth) continue;
        if (nth > 0) {
            // This edit changes the buffer that text looks at, so the method must return right
            // after it.
            Replace(static_cast<uint32_t>(at), static_cast<uint32_t>(pattern.size()), with.data(),
                    static_cast<uint32_t>(with.size()));
            return;
        }
        // Matches are sought in the old text only, so inserted text is never replaced again: "a"
        // by "aa" in "aba" gives "aabaa".
        appendToResult(text.substr(from, at - from));
        appendToResult(with);
        replaced = true;
    }
    if (!replaced) return;
    appendToResult(text.substr(from));
    if (result.GetLength() != expectedLength) return;  // out of memory while building
    Assign(result.GetData(), result.GetLength());
}

bool CText::EqualBytesCase(const char* p, uint32_t n, bool exact) const {
    if (!exact) return EqualBytes(p, n);
    if (IsEmpty() && n == 0) return true;
    if (GetCharacterCount() != n || p == nullptr) return false;
    // Besides matching n characters, p must have a NUL at p[n], so it needs n + 1 readable bytes:
    // "abc" against "abcd" with n = 3 is false here but true when exact is false.
    return std::memcmp(buffer_, p, n) == 0 && p[n] == '\0';
}

bool CText::EqualCase(const CData& other, bool exact) const {
    if (!exact) return Equal(other);
    const uint32_t characters = GetCharacterCount();
    if (characters != CharacterCount(other)) return false;
    return characters == 0 || std::memcmp(buffer_, other.GetData(), characters) == 0;
}

bool CText::BeginsWithNoCase(const char* p, uint32_t n) const {
    const uint32_t compared = std::min(GetCharacterCount(), n);
    return compared == 0 || (p != nullptr && EqualNoCase(buffer_, p, compared));
}

void CText::SetChar(char c) {
    Assign(&c, c != '\0' ? 1 : 0);
}

namespace {

// The decimal digits of value (with its sign) as printf writes them, ended by a NUL: numbers are written
// often (temporary names, counts, positions) and to_chars does without a format to read.
template <typename Integer>
std::string_view DecimalDigits(Integer value, char (&digits)[kNumberDigits]) {
    // The last byte is held back for the NUL. The longest result, "-2147483648", has 11
    // characters, so to_chars cannot run out of room.
    char* const end = std::to_chars(digits, digits + kNumberDigits - 1, value).ptr;
    *end = '\0';
    return {digits, static_cast<size_t>(end - digits)};
}

}  // namespace

void CText::AssignLong(int32_t value) {
    char digits[kNumberDigits];
    const std::string_view written = DecimalDigits(value, digits);
    Assign(written.data(), static_cast<uint32_t>(written.size()));
}

void CText::AssignUnsignedLong(uint32_t value) {
    char digits[kNumberDigits];
    const std::string_view written = DecimalDigits(value, digits);
    Assign(written.data(), static_cast<uint32_t>(written.size()));
}

CText& CText::operator+=(const CData& other) {
    if (other.GetLength() <= 1) return *this;
    if (IsEmpty()) {
        Assign(other);
    } else {
        // Overwrites the text's own NUL with the other text and its NUL, so just one is left at
        // the end: "ab" plus "cd" goes from length_ 3 to 5.
        Replace(length_ - 1, 1, other);
    }
    return *this;
}

CText& CText::operator+=(const char* s) {
    Append(s);
    return *this;
}

CText& CText::operator+=(char c) {
    AppendChar(c);
    return *this;
}

void CText::Append(const char* s) {
    const uint32_t n = StringLength(s);
    if (n == 0) return;
    if (IsEmpty()) {
        Assign(s, n);
    } else {
        Replace(length_ - 1, 1, s, n + 1);
    }
}

void CText::AppendCharMakingRoom(char c) {
    if (c == '\0') return;
    if (IsEmpty()) {
        SetChar(c);
    } else {
        ReplaceWithChar(length_ - 1, 0, c);
    }
}

void CText::AppendLong(int32_t value) {
    char digits[kNumberDigits];
    DecimalDigits(value, digits);
    Append(digits);
}

void CText::AppendUnsignedLong(uint32_t value) {
    char digits[kNumberDigits];
    DecimalDigits(value, digits);
    Append(digits);
}

int32_t CText::CompareNoCase(const CText& other) const {
    const uint32_t mine = GetCharacterCount();
    const uint32_t theirs = other.GetCharacterCount();
    if (mine == 0 || theirs == 0) return (mine > 0) - (theirs > 0);
    // As a comparison of the two C strings with letters in lower case, stopping at a NUL.
    const char* a = GetText();
    const char* b = other.GetText();
    const uint32_t shorter = std::min(mine, theirs);
    // Runs one position past the shorter text, where LowerByte gives 0: "ab" against "abc" ends
    // with 0 - 'c' = -99.
    for (uint32_t i = 0; i <= shorter; ++i) {
        const int ca = LowerByte(a, i, mine);
        const int cb = LowerByte(b, i, theirs);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

uint32_t CText::ToFourCC() const {
    if (buffer_ == nullptr) return 0;
    // The first character goes into the top byte and missing ones count as 0: "html" gives
    // 0x68746D6C, "ab" gives 0x61620000.
    uint32_t code = 0;
    for (uint32_t i = 0; i < 4; ++i)
        code = code << 8 | (i < length_ ? static_cast<unsigned char>(buffer_[i]) : 0u);
    return code;
}

uint32_t CText::ToUnsigned() const {
    return buffer_ != nullptr ? ParseUnsigned(buffer_, GetCharacterCount()) : 0;
}

uint32_t CText::ToUnsignedLong() const {
    return ToUnsigned();
}

void CText::FilterChars(const CText& set, bool remove) {
    if (buffer_ == nullptr || set.IsEmpty()) return;
    const char* members = set.GetText();
    const uint32_t memberCount = set.GetCharacterCount();
    const uint32_t characters = GetCharacterCount();
    // kept never gets ahead of i, so the text can be filtered in place. With "-" as the set,
    // "a-b-c" becomes "abc" when remove is true and "--" when it is false.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < characters; ++i) {
        const char c = buffer_[i];
        const bool inSet = std::memchr(members, c, memberCount) != nullptr;
        if (inSet != remove) buffer_[kept++] = c;
    }
    if (kept != characters) SetCharacterCount(kept);
}

// A start past the end leaves the text as it is, while a start right at the end empties it.
// "hello" from 1 for 3 becomes "ell"; the ranges overlap, which memmove allows.
void CText::SubString(uint32_t start, uint32_t count) {
    const uint32_t characters = GetCharacterCount();
    if (start > characters || buffer_ == nullptr) return;
    const uint32_t kept = std::min(count, characters - start);
    std::memmove(buffer_, buffer_ + start, kept);
    SetCharacterCount(kept);
}

void CText::TrimTrailingWhitespace() {
    uint32_t characters = GetCharacterCount();
    const uint32_t before = characters;
    // A carriage return is not trimmed and stops the loop.
    while (characters > 0 && (IsBlankOrTab(buffer_[characters - 1]) || buffer_[characters - 1] == '\n'))
        --characters;
    if (characters != before) SetCharacterCount(characters);
}

void CText::TrimSpaces(bool atEnd) {
    const uint32_t characters = GetCharacterCount();
    if (atEnd) {
        uint32_t kept = characters;
        while (kept > 0 && buffer_[kept - 1] == ' ') --kept;
        if (kept != characters) SetCharacterCount(kept);
    } else {
        uint32_t first = 0;
        while (first < characters && buffer_[first] == ' ') ++first;
        if (first > 0) SubString(first, characters - first);
    }
}

void CText::MakeUpper() {
    for (uint32_t i = 0; i < GetCharacterCount(); ++i)
        buffer_[i] = static_cast<char>(UpperCaseTable[static_cast<unsigned char>(buffer_[i])]);
}

void CText::MakeLower() {
    for (uint32_t i = 0; i < GetCharacterCount(); ++i)
        buffer_[i] = static_cast<char>(LowerCaseTable[static_cast<unsigned char>(buffer_[i])]);
}

bool CText::IsQuoted() const {
    const uint32_t characters = GetCharacterCount();
    // A lone quote character must not count as both ends.
    if (characters < 2) return false;
    const char first = buffer_[0];
    return (first == '\'' || first == '"') && buffer_[characters - 1] == first;
}

void CText::StripQuotes() {
    if (IsQuoted()) SubString(1, GetCharacterCount() - 2);
}

// Lines are broken by overwriting a blank or tab with a carriage return, so the length stays the
// same. A tab counts as 8 columns. With width 10, "hello world foo" reaches column 10 at position
// 9, the "l" of "world"; the blank at 5 becomes the break and column restarts at 9 - 5 = 4.
void CText::WordWrap(int32_t width) {
    const uint32_t characters = GetCharacterCount();
    if (static_cast<int64_t>(characters) < width) return;
    int64_t column = 0;
    for (uint32_t i = 0; i < characters; ++i) {
        const char c = buffer_[i];
        if (IsLineEnd(c)) {
            column = 0;
        } else {
            column += c == '\t' ? 8 : 1;
        }
        if (column < width) continue;
        // Break at the last blank or tab of this line; a word with none before it stays whole.
        for (uint32_t j = i; j > 0 && !IsLineEnd(buffer_[j]); --j) {
            if (IsBlankOrTab(buffer_[j])) {
                buffer_[j] = '\r';
                column = i - j;
                break;
            }
        }
    }
}

// Forward gives the position of the first character of the match, backward that of its last
// character. In "abcabc", "bc" is found forward from 0 at 1, backward from 5 at 5 and backward
// from 4 at 2.
int32_t CText::Find(const char* s, int32_t start, bool forward) const {
    if (s == nullptr || buffer_ == nullptr) return -1;
    const std::string_view text(buffer_, GetCharacterCount());
    const std::string_view pattern(s);
    if (forward) {
        const size_t at = text.find(pattern, static_cast<size_t>(std::max(start, 0)));
        return at < text.size() ? static_cast<int32_t>(at) : -1;
    }
    if (start < 0 || text.empty()) return -1;
    // The match must end at or before start (and inside the text).
    const size_t lastEnd = std::min(static_cast<size_t>(start), text.size() - 1) + 1;
    if (lastEnd < pattern.size()) return -1;
    const size_t at = text.rfind(pattern, lastEnd - pattern.size());
    return at != std::string_view::npos ? static_cast<int32_t>(at + pattern.size()) - 1 : -1;
}

// The block must already have room for characters + 1 bytes; the capacity is not checked here.
void CText::SetCharacterCount(uint32_t characters) {
    if (buffer_ == nullptr) return;
    buffer_[characters] = '\0';
    length_ = characters + 1;
}

// The result points into text, so it lasts only as long as text does. An empty pattern matches at
// once and gives text itself.
const char* StrStrNoCase(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    const std::string_view haystack(text);
    const size_t at = FindIn(haystack, pattern, 0, false);
    return at != std::string_view::npos ? text + at : nullptr;
}
