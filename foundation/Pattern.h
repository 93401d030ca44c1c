#pragma once

// Every regular expression that comes from a page, a visitor or the user is compiled and matched here: a
// POSIX expression, extended or basic, matched leftmost-longest by a matcher whose time grows linearly with
// the text and whose memory is bounded. A pattern the matcher cannot take is refused with the reason,
// never run on a slower one: a reference back to a group (no linear matcher can follow one), or one whose
// repetitions or size pass the matcher's memory.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

enum class PatternSyntax { kExtended, kBasic };

struct PatternOptions {
    PatternSyntax syntax = PatternSyntax::kExtended;
    // The text is UTF-8 and "." and classes take whole characters, with every letter its class and case;
    // otherwise every byte is a character under the "C" rules (only ASCII letters have a case).
    bool utf8 = false;
    bool ignoreCase = false;
    // Line by line: "^" and "$" match at every line feed, "." and a bracket that begins with "^" never match
    // one. Otherwise "^" and "$" match only at the text's ends.
    bool lines = false;
};

// Where a group matched, as offsets into the text; -1 when it took no part in the match.
struct PatternGroup {
    int32_t start = -1;
    int32_t end = -1;
};

class CPattern {
  public:
    enum class Refusal { kNone, kInvalid, kBackReference, kTooLarge };

    CPattern(std::string_view pattern, const PatternOptions& options);
    ~CPattern();
    CPattern(const CPattern&) = delete;
    CPattern& operator=(const CPattern&) = delete;

    bool IsUsable() const { return refusal_ == Refusal::kNone; }
    Refusal GetRefusal() const { return refusal_; }
    // Why the pattern was refused, as a sentence about it ("The pattern refers back to a group ...");
    // empty when it is usable.
    const std::string& Reason() const { return reason_; }
    // The groups the pattern writes, the whole match not counted.
    size_t GroupCount() const { return groupCount_; }
    // The size of the compiled pattern: a match costs at most about this many steps per byte of text.
    size_t CompiledSize() const { return compiledSize_; }
    // The leftmost-longest match that starts and ends within text[from, to), into groups: the whole match
    // first, then each group, as many as groups holds (all of them when it is empty); the fewer asked for,
    // the less the matcher has to work out. The text before from and after to is read as the
    // neighbours of the search's edges ("^", "$", word boundaries), never matched. False when none, or when
    // the pattern is not usable.
    bool Match(std::string_view text, size_t from, size_t to, std::vector<PatternGroup>& groups) const;

  private:
    std::unique_ptr<re2::RE2> compiled_;
    Refusal refusal_ = Refusal::kNone;
    std::string reason_;
    size_t groupCount_ = 0;
    size_t compiledSize_ = 0;
};
