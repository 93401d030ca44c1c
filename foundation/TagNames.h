#pragma once

#include <cstdint>

// The meta-tag names of the server's tag language, in tag-number order: entry n is
// the name of tag n, exactly as stored (letter case included). The built-in string
// catalogue serves them as group 12900, index n + 1; the tag dictionary is built
// from that catalogue group.
constexpr int32_t kTagNameCount = 173;

extern const char* const BuiltInTagNames[kTagNameCount];
