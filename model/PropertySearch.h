#pragma once

// Replace All over the numbered text properties of one action, telling apart the matches a property took
// from those it kept because it refused its new text.

#include <cstdint>

class CActionMatch;
class CSearchEngine;
class TQuerySpecification;

struct ReplaceAllCounts {
    int32_t replaced = 0;  // matches in texts their properties stored
    int32_t kept = 0;      // matches in texts their properties refused, which keep their own
};

// Replaces match and every later match of the action's properties with the engine, which the action must
// have attached; adds to counts.
int16_t ReplaceAllInProperties(TQuerySpecification& specification, CSearchEngine& engine, CActionMatch& match,
                               ReplaceAllCounts& counts);
