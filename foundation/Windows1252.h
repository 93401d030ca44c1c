#pragma once

// windows-1252 in its web form: the bytes 0x80 to 0x9F have the characters of the table, the five the code
// page leaves unassigned standing for themselves; every other byte is the character of its own number. So
// every byte is one character and back, and a text in no other encoding shows without loss.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t Windows1252Character(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

// The byte of the character; false when windows-1252 has none for it.
constexpr bool Windows1252Byte(char16_t character, char* byte) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        *byte = char(character);
        return true;
    }
    for (size_t index = 0; index < kWindows1252High.size(); ++index) {
        if (kWindows1252High[index] == character) {
            *byte = char(0x80 + index);
            return true;
        }
    }
    return false;
}
