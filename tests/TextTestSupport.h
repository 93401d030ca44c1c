#pragma once
// What the tests of every subsystem compare a model text as.

#include <string>

#include "foundation/Text.h"

// The text's bytes; empty for a text without any.
inline std::string Str(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetText(), text.GetCharacterCount());
}
