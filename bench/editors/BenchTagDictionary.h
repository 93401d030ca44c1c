#pragma once

#include "model/TagDictionary.h"

// The colouring reads the tag dictionary: built once per process.
inline void EnsureTagDictionary() {
    static const bool built = (BuildTagDictionary(), true);
    (void)built;
}
