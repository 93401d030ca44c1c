#pragma once

#include <string_view>

#include "foundation/Text.h"

// The characters of a text (its terminating NUL not included).
inline std::string_view ViewOf(const CText& text) {
    return std::string_view(text.GetText() ? text.GetText() : "", text.GetCharacterCount());
}

// Whether a text holds a NUL byte, where every reader of it as a C string would stop early.
inline bool HoldsNul(const CText& text) {
    return ViewOf(text).find('\0') != std::string_view::npos;
}
