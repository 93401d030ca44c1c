#pragma once
// Small conversions between the engine's texts and the C strings and standard strings of the stores.

#include <algorithm>
#include <string>
#include <string_view>

#include "foundation/Ascii.h"
#include "foundation/Text.h"

// The characters of text, "" for a text that never had a block.
inline const char* Chars(const CText& text) {
    const char* characters = text.GetText();
    return characters != nullptr ? characters : "";
}

// Appends bytes (NULs included) to text.
inline void AppendBytes(CText& text, std::string_view bytes) {
    if (bytes.empty()) return;
    const auto count = static_cast<uint32_t>(bytes.size());
    if (text.IsEmpty())
        text.Assign(bytes.data(), count);
    else
        text.Replace(text.GetLength() - 1, 0, bytes.data(), count);
}

inline std::string TextString(const CText& text) {
    return std::string(Chars(text), text.GetCharacterCount());
}

// A text as one stretch of a log line: a line end or tab in a value (a user key, a file name from the
// request) would otherwise start lines or fields of the value's own, and a NUL would end the line there.
inline std::string OnOneLogLine(const CText& text) {
    std::string line = TextString(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == '\0'; },
        ' ');
    return line;
}

// Equality ignoring ASCII letter case with a C string.
inline bool IsWord(const CText& text, const char* word) {
    // Most words asked about differ from the text at its first character: those are told without a call.
    const char* chars = Chars(text);
    return AsciiToLower(*chars) == AsciiToLower(*word) && AsciiCompareNoCase(chars, word) == 0;
}

// Equality ignoring ASCII letter case between two ranges of characters.
inline bool IsWord(std::string_view text, std::string_view word) {
    return text.size() == word.size() && AsciiCompareNoCaseN(text.data(), word.data(), text.size()) == 0;
}
