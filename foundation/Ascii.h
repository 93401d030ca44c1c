#pragma once

#include <cstddef>

// Character classes and case folding for ASCII only. They never consult the C library's locale, so
// names, keywords and numbers behave the same whatever locale the user runs under; every byte above
// 0x7F is neither a letter, a digit nor a space and keeps its value under case folding.

constexpr bool IsAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsAsciiLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsAsciiAlpha(char c) {
    return IsAsciiUpper(c) || IsAsciiLower(c);
}
constexpr bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAsciiAlphaNumeric(char c) {
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}

// Blank, tab, line feed, vertical tab, form feed and carriage return (the "C" locale's spaces).
constexpr bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char AsciiToUpper(char c) {
    return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiToLower(char c) {
    return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Value 0..15 of a hexadecimal digit of either case; -1 for any other character.
constexpr int AsciiHexDigitValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Three-way comparison of two NUL-terminated strings with ASCII letters folded to lower case and
// every other byte compared by its unsigned value: negative, 0 or positive.
int AsciiCompareNoCase(const char* a, const char* b);

// The same over at most n bytes (stops earlier at a NUL).
int AsciiCompareNoCaseN(const char* a, const char* b, size_t n);
