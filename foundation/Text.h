#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/Data.h"

namespace case_tables_detail {
constexpr std::array<int32_t, 256> MakeCaseTable(char from, char to) {
    std::array<int32_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = i;
    for (int i = 0; i < 26; ++i) table[static_cast<unsigned char>(from + i)] = to + i;
    return table;
}
}  // namespace case_tables_detail

// Case folding of bytes, indexed by the unsigned byte: only the 26 ASCII letters have a case,
// every other byte maps to itself. Case-insensitive comparison compares UpperCaseTable entries.
inline constexpr std::array<int32_t, 256> LowerCaseTable = case_tables_detail::MakeCaseTable('A', 'a');
inline constexpr std::array<int32_t, 256> UpperCaseTable = case_tables_detail::MakeCaseTable('a', 'A');

// The system's string: single-byte characters followed by a terminating NUL, which the length
// counts (a text of n characters has length n + 1). Length 0 and length 1 both mean the empty
// text. Equality ignores the case of ASCII letters.
class CText : public CData {
  public:
    CText();
    // Empty, with a first allocation of exactly characters + 1 bytes.
    explicit CText(uint32_t characters);
    // A copy of the C string; null or "" gives the empty text.
    CText(const char* s);
    // A one-character text; the character 0 gives the empty text.
    explicit CText(char c);
    // A verbatim copy of the other's bytes and length.
    CText(const CData& other);
    CText(const CText& other);

    CText& operator=(const CText& other);
    CText& operator=(const CData& other);
    CText& operator=(const char* s);
    CText& operator=(char c);
    // Appends n bytes from p (which must not lie in this text's block), growing a full block to twice its
    // size at least: a text built by many short appends moves only a few times. Inline because an expansion
    // appends the text between two tags and each short value this way: a short text that fits the block goes
    // in at once, the rest takes the general path.
    void AppendGrowing(const char* p, uint32_t n) {
        if (n != 0 && n <= kShortAppendBytes && length_ != 0 && n <= capacity_ - length_) {
            CopyShort(buffer_ + length_ - 1, p, n);
            length_ += n;
            buffer_[length_ - 1] = '\0';
            return;
        }
        AppendGrowingMakingRoom(p, n);
    }
    // Trades blocks with other without copying a byte, when both keep their characters in a block of
    // their own (no inline storage); false, nothing changed, otherwise.
    bool TradeBlocks(CText& other);

    // The characters; null for a text that never had a block.
    char* GetText() { return GetData(); }
    const char* GetText() const { return GetData(); }
    // Number of characters (the NUL not counted).
    uint32_t GetCharacterCount() const { return length_ > 0 ? length_ - 1 : 0; }
    bool IsEmpty() const { return length_ <= 1; }

    using CData::Assign;
    // When the request is below the length, the last byte of the new capacity becomes a NUL.
    bool SetCapacity(uint32_t n) override;
    // Case-insensitive: true when both hold the same characters ignoring ASCII case.
    bool EqualBytes(const void* p, uint32_t n) const override;
    bool Equal(const CData& other) const override;
    // Stores the n characters at p and a NUL; n = 0 empties the text. Never reads p[n].
    void Assign(const void* p, uint32_t n) override;
    // Copy out, cutting and terminating the copy when it fills the buffer; return the number of
    // characters delivered.
    uint32_t CopyRangeOut(void* dst, uint32_t dstSize, uint32_t start, uint32_t count) const override;
    uint32_t CopyOut(void* dst, uint32_t dstSize) const override;

    // Copy out to dst + 1 with the count in dst[0]; dst holds dstSize + 1 bytes.
    virtual uint32_t CopyRangeOutPascal(void* dst, uint32_t dstSize, uint32_t start, uint32_t count) const;
    virtual uint32_t CopyOutPascal(void* dst, uint32_t dstSize) const;
    // count characters at start replaced by other's characters; count 0 inserts.
    virtual void ReplaceRange(uint32_t start, uint32_t count, const CText& other);
    // Every occurrence of search replaced; replaced text is never searched again.
    virtual void ReplaceAll(const char* search, const char* replacement, bool caseSensitive);
    virtual void ReplaceAllCase(const char* search, const char* replacement);
    // Only the n-th occurrence (counted from 1, without overlap) replaced.
    virtual void ReplaceNth(const char* search, const char* replacement, int32_t n, bool caseSensitive);
    // The same for texts given with their lengths, so that a NUL in either is one of their bytes.
    void ReplaceAll(std::string_view search, std::string_view replacement, bool caseSensitive);
    void ReplaceNth(std::string_view search, std::string_view replacement, int32_t n, bool caseSensitive);
    // With exact set: the characters agree exactly and p[n] is a NUL; else EqualBytes.
    virtual bool EqualBytesCase(const char* p, uint32_t n, bool exact) const;
    // With exact set: byte-exact equality; else Equal.
    virtual bool EqualCase(const CData& other, bool exact) const;
    // The first min(characters, n) characters equal p's, ignoring case.
    virtual bool BeginsWithNoCase(const char* p, uint32_t n) const;

    void SetChar(char c);
    void AssignLong(int32_t value);
    void AssignUnsignedLong(uint32_t value);

    CText& operator+=(const CData& other);
    CText& operator+=(const char* s);
    CText& operator+=(char c);
    void Append(const char* s);
    // Inline because texts are often built one character at a time: within the capacity the
    // character goes in before the NUL at once, the rest takes the general splice.
    void AppendChar(char c) {
        if (c != '\0' && length_ > 1 && length_ < capacity_) {
            buffer_[length_ - 1] = c;
            buffer_[length_] = '\0';
            ++length_;
            return;
        }
        AppendCharMakingRoom(c);
    }
    void AppendLong(int32_t value);
    void AppendUnsignedLong(uint32_t value);

    bool operator==(const CData& other) const { return Equal(other); }
    // Exact match for two texts, so C++20's reversed candidates leave no ambiguity.
    bool operator==(const CText& other) const { return Equal(other); }
    bool operator!=(const CData& other) const { return !Equal(other); }
    bool operator>=(const CText& other) const { return CompareNoCase(other) >= 0; }
    // Negative, 0 or positive; the empty text sorts before every other.
    int32_t CompareNoCase(const CText& other) const;

    // The first four bytes as a big-endian code (first character in the high byte).
    uint32_t ToFourCC() const;
    // The unsigned number at the start of the text (leading spaces and a sign allowed); 0 when
    // there is none.
    uint32_t ToUnsigned() const;
    uint32_t ToUnsignedLong() const;

    // Keeps only the characters that occur in set (remove clear) or drops them (remove set).
    void FilterChars(const CText& set, bool remove);
    // The characters from start on, at most count of them; nothing when start is past the end.
    void SubString(uint32_t start, uint32_t count);
    // Removes trailing blanks, tabs and line feeds (carriage returns stay).
    void TrimTrailingWhitespace();
    // Removes blanks at the end (atEnd set) or at the start.
    void TrimSpaces(bool atEnd);
    void MakeUpper();
    void MakeLower();
    // At least two characters, the first ' or ", and the last the same.
    bool IsQuoted() const;
    void StripQuotes();
    // Turns blanks or tabs into carriage returns so that no line passes width columns where a
    // break is possible (a tab counts 8 columns).
    void WordWrap(int32_t width);

    // Forward: the first position >= start where s occurs. Backward: the last position <= start
    // at which an occurrence of s ends. -1 when none (or s or the block is null). Exact bytes.
    int32_t Find(const char* s, int32_t start, bool forward) const;

  private:
    // The text between two tags of a page is mostly a few words: up to this many bytes go in inline.
    static constexpr uint32_t kShortAppendBytes = 32;
    // Copies n bytes, 1 to kShortAppendBytes, in pieces of a fixed size that overlap as n asks: a short
    // append without a library call.
    static void CopyShort(char* target, const char* p, uint32_t n) {
        if (n >= 16) {
            std::memcpy(target, p, 16);
            std::memcpy(target + n - 16, p + n - 16, 16);
        } else if (n >= 8) {
            std::memcpy(target, p, 8);
            std::memcpy(target + n - 8, p + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(target, p, 4);
            std::memcpy(target + n - 4, p + n - 4, 4);
        } else {
            target[0] = p[0];
            target[n / 2] = p[n / 2];
            target[n - 1] = p[n - 1];
        }
    }
    void AppendGrowingMakingRoom(const char* p, uint32_t n);
    void AppendCharMakingRoom(char c);
    // Sets the number of characters, writing the NUL; nothing without a block.
    void SetCharacterCount(uint32_t characters);
    // Replaces every occurrence of pattern, or only the nth one when nth > 0.
    void ReplaceOccurrences(std::string_view pattern, std::string_view with, bool exact, int32_t nth);
};

// The first position in text from which pattern follows, ignoring ASCII case; null when either is
// null or there is none. An empty pattern matches at the start.
const char* StrStrNoCase(const char* text, const char* pattern);
