#pragma once

#include <string_view>

#include "foundation/Text.h"

// The characters of a text (its terminating NUL not included).
inline std::string_view ViewOf(const CText& text) {
    return std::string_view(text.GetText() ? text.GetText() : "", text.GetCharacterCount());
}
