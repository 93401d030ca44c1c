#pragma once

// A POSIX regular expression, extended or basic, read as the C library reads it ("{,n}" is "{0,n}", a
// repetition may follow a repetition, "\<" and "\w" and their kin) and written in the syntax of the linear
// matcher, which leaves no character to its own reading: every class is spelt out, so "." never takes a
// NUL, "[^a]" no line feed when the search goes by lines, and only ASCII letters have a case over bytes.

#include <string>
#include <string_view>

#include "foundation/Pattern.h"

struct TranslatedPattern {
    std::string expression;  // in the matcher's syntax; empty when refused
    CPattern::Refusal refusal = CPattern::Refusal::kNone;
    std::string problem;  // what is wrong with an invalid pattern
};

TranslatedPattern TranslatePattern(std::string_view pattern, const PatternOptions& options);
