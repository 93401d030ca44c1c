#pragma once

// What a POSIX regular expression will cost the C library, read from its text before it is compiled. The
// library's compiler writes out every repetition: "a{1,n}" becomes n copies of "a", each nested in the
// optional rest, and a quantifier on a quantified item copies all of its copies again ("x++" holds four),
// so an 11-byte pattern can take gigabytes to compile and seconds per subject byte to match. A reference
// back to a group makes the matcher's time grow with a power of the subject's length that no bound on the
// subject keeps short. Both searches of the editor and the engine's tags weigh their patterns here.

#include <cstdint>
#include <string_view>

enum class PatternSyntax { kExtended, kBasic };

struct PatternCost {
    enum class Verdict { kWithinBounds, kTooCostly, kBackReference };
    Verdict verdict = Verdict::kWithinBounds;
    // The items of the compiled pattern, every repetition written out (saturated far beyond the bounds),
    // and how many of them the repetitions added to those the pattern writes.
    uint64_t compiledItems = 0;
    uint64_t addedItems = 0;
};

PatternCost WeighPattern(std::string_view pattern, PatternSyntax syntax);
