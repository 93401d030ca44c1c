#include "foundation/PatternCost.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Patterns beyond these bounds are refused before they reach the C library, whose compiler recurses once
// per nested group and whose time and memory grow with the copies repetitions make.
constexpr size_t kMaxPatternLength = 8192;
constexpr size_t kMaxGroupNesting = 100;
// Copies of one item that the repetitions around it may make together: the largest count POSIX lets every
// system take in one interval.
constexpr uint64_t kMaxCopies = 255;
// Items the repetitions may add to those the pattern writes. The compiler's time grows faster than these
// (each optional copy nests the rest), so the bound keeps a compile to milliseconds.
constexpr uint64_t kMaxAddedItems = 256;
constexpr uint64_t kSaturated = uint64_t{1} << 40;

uint64_t Times(uint64_t a, uint64_t b) {
    return b != 0 && a > kSaturated / b ? kSaturated : a * b;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One group's items so far, or the whole pattern's.
struct Sequence {
    uint64_t items = 0;
    uint64_t lastItems = 0;   // of the item a quantifier would repeat; 0 when there is none
    uint64_t lastCopies = 1;  // copies of the innermost item of the last one that its repetitions make
    uint64_t maxCopies = 1;   // the most copies of any item in the sequence
};

class Weigher {
  public:
    Weigher(std::string_view pattern, PatternSyntax syntax) : pattern_(pattern), syntax_(syntax) {}

    PatternCost Weigh() {
        if (pattern_.size() > kMaxPatternLength) return Cost(PatternCost::Verdict::kTooCostly);
        for (size_t at = 0; at < pattern_.size();) {
            at = Step(at);
            if (verdict_ != PatternCost::Verdict::kWithinBounds) return Cost(verdict_);
        }
        // A group left open counts as closed at the end: the compiler refuses it anyway.
        while (open_.size() > 1) Close();
        const PatternCost cost = Cost(PatternCost::Verdict::kWithinBounds);
        if (open_.front().maxCopies > kMaxCopies || cost.addedItems > kMaxAddedItems)
            return Cost(PatternCost::Verdict::kTooCostly);
        return cost;
    }

  private:
    // What the pattern read so far costs (a refusal may come with groups still open).
    PatternCost Cost(PatternCost::Verdict verdict) const {
        const uint64_t items = open_.front().items;
        return {verdict, items, items > written_ ? items - written_ : 0};
    }

    // Reads the element at at; answers where the next one starts.
    size_t Step(size_t at) {
        const bool extended = syntax_ == PatternSyntax::kExtended;
        const char c = pattern_[at];
        if (c == '\\' && at + 1 < pattern_.size()) return Escaped(at + 1);
        if (c == '[') return Bracket(at);
        if (c == '*') {
            Repeat(1);
        } else if (extended && (c == '+' || c == '?')) {
            Repeat(c == '+' ? 2 : 1);
        } else if (extended && c == '{') {
            return Interval(at + 1);
        } else if (extended && c == '(') {
            Open();
        } else if (extended && c == ')' && open_.size() > 1) {
            Close();
        } else if (extended && c == '|') {
            open_.back().lastItems = 0;
        } else {
            Item();
        }
        return at + 1;
    }

    size_t Escaped(size_t at) {
        const bool basic = syntax_ == PatternSyntax::kBasic;
        const char c = pattern_[at];
        if (c >= '1' && c <= '9') {
            verdict_ = PatternCost::Verdict::kBackReference;
        } else if (basic && (c == '+' || c == '?')) {
            Repeat(c == '+' ? 2 : 1);
        } else if (basic && c == '{') {
            return Interval(at + 1);
        } else if (basic && c == '(') {
            Open();
        } else if (basic && c == ')' && open_.size() > 1) {
            Close();
        } else if (basic && c == '|') {
            open_.back().lastItems = 0;
        } else {
            Item();
        }
        return at + 1;
    }

    // A bracket expression is one item; a "]" first in it (after an optional "^") is one of its
    // characters, as is one inside "[:class:]", "[=e=]" and "[.e.]".
    size_t Bracket(size_t at) {
        size_t end = at + 1;
        if (end < pattern_.size() && pattern_[end] == '^') ++end;
        if (end < pattern_.size() && pattern_[end] == ']') ++end;
        while (end < pattern_.size() && pattern_[end] != ']') {
            const char kind = end + 1 < pattern_.size() ? pattern_[end + 1] : '\0';
            if (pattern_[end] == '[' && (kind == ':' || kind == '=' || kind == '.')) {
                const char closer[] = {kind, ']'};
                const size_t close = pattern_.find(std::string_view(closer, 2), end + 2);
                end = close == std::string_view::npos ? pattern_.size() : close + 2;
            } else {
                ++end;
            }
        }
        Item();
        return std::min(end + 1, pattern_.size());
    }

    // "{m}", "{m,}" or "{m,n}" (closed by "\}" in the basic syntax) from at, just past the "{". Anything
    // else leaves the "{" an ordinary character, as the compiler reads it or refuses it.
    size_t Interval(size_t at) {
        size_t end = at;
        const std::optional<uint64_t> least = Number(end);
        std::optional<uint64_t> most = least;
        bool unbounded = false;
        if (least && end < pattern_.size() && pattern_[end] == ',') {
            ++end;
            most = Number(end);
            unbounded = !most;
        }
        const std::string_view closer = syntax_ == PatternSyntax::kExtended ? "}" : "\\}";
        if (!least || pattern_.substr(end, closer.size()) != closer) {
            Item();
            return at;
        }
        Repeat(unbounded ? *least + 1 : std::max<uint64_t>(*most, 1));
        return end + closer.size();
    }

    std::optional<uint64_t> Number(size_t& at) const {
        if (at >= pattern_.size() || !IsDigit(pattern_[at])) return std::nullopt;
        uint64_t value = 0;
        for (; at < pattern_.size() && IsDigit(pattern_[at]); ++at)
            value = std::min(value * 10 + uint64_t(pattern_[at] - '0'), kSaturated);
        return value;
    }

    void Item() {
        Sequence& sequence = open_.back();
        ++sequence.items;
        ++written_;
        sequence.lastItems = 1;
        sequence.lastCopies = 1;
    }

    // The compiler writes the last item out copies times; a quantifier with nothing before it is an
    // ordinary character.
    void Repeat(uint64_t copies) {
        Sequence& sequence = open_.back();
        if (sequence.lastItems == 0) {
            Item();
            return;
        }
        const uint64_t repeated = Times(sequence.lastItems, copies);
        sequence.items = std::min(sequence.items - sequence.lastItems + repeated, kSaturated);
        sequence.lastItems = repeated;
        sequence.lastCopies = Times(sequence.lastCopies, copies);
        sequence.maxCopies = std::max(sequence.maxCopies, sequence.lastCopies);
    }

    void Open() {
        if (open_.size() > kMaxGroupNesting) verdict_ = PatternCost::Verdict::kTooCostly;
        open_.emplace_back();
    }

    void Close() {
        const Sequence group = open_.back();
        open_.pop_back();
        Sequence& sequence = open_.back();
        ++written_;
        sequence.items = std::min(sequence.items + group.items + 1, kSaturated);
        sequence.lastItems = group.items + 1;
        sequence.lastCopies = group.maxCopies;
        sequence.maxCopies = std::max(sequence.maxCopies, group.maxCopies);
    }

    std::string_view pattern_;
    PatternSyntax syntax_;
    std::vector<Sequence> open_{Sequence{}};  // the pattern, then each group open at this point
    uint64_t written_ = 0;                    // items as the pattern writes them
    PatternCost::Verdict verdict_ = PatternCost::Verdict::kWithinBounds;
};

}  // namespace

PatternCost WeighPattern(std::string_view pattern, PatternSyntax syntax) {
    return Weigher(pattern, syntax).Weigh();
}
