#pragma once

#include <cstddef>
#include <cstdint>

class CText;

// Texts hold bytes as they stand in files: a text that is valid UTF-8 is UTF-8, any other is windows-1252,
// where every byte is one character. Fixed-width fields cut a text at a character boundary of its own
// encoding, so a stored name never ends in half a character.

// Whether the bytes are valid UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* bytes, size_t size);

// The longest length, at most limit, at which the bytes can be cut without splitting a character: for
// valid UTF-8 the cut falls before a lead byte, for any other text (windows-1252) at limit itself.
size_t CharacterBoundaryLength(const char* bytes, size_t size, size_t limit);
uint32_t CharacterBoundaryLength(const CText& text, uint32_t limit);

// The text cut to at most limit bytes at a character boundary.
CText CutAtCharacterBoundary(const CText& text, uint32_t limit);
