/*
 * Rewrites a POSIX pattern, extended or basic, in the syntax of RE2, or reports why it cannot.
 * PosixTranslator makes one pass from left to right: a reader takes an item at at_ and appends its
 * equivalent to out_, while item_ remembers where the last repeatable item starts, so that a
 * quantifier read later knows what it applies to. A refusal set anywhere ends the pass, and the
 * first one is kept. Group openings that turn out to be needed before text already written are
 * noted in wraps_ and put in at the end, which leaves the offsets into out_ valid throughout.
 */
#include "foundation/PatternTranslation.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr size_t kNoItem = std::string::npos;
constexpr int32_t kUnbounded = -1;
// The largest count a repetition may give (the C library's bound).
constexpr int32_t kLargestCount = 32767;

bool IsAsciiLetter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiAlnum(uint32_t c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

uint32_t OtherAsciiCase(uint32_t c) {
    // Bit 0x20 is the one difference between the cases, as in 'A' 0x41 and 'a' 0x61. For anything
    // but a letter the result is meaningless, so callers test IsAsciiLetter first.
    return c ^ 0x20u;
}

// Spelling a character by its number keeps it from being read as one of the matcher's operators: a
// literal "." becomes \x{2e}. Even eight hex digits take 12 characters and the NUL, within the 16
// of the buffer.
std::string Hex(uint32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%x}", c);
    return buffer;
}

// The "C" locale's character classes over bytes.
bool InCClass(std::string_view name, uint32_t c) {
    const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    const bool space = c == ' ' || (c >= '\t' && c <= '\r');
    const bool graph = c > ' ' && c < 0x7F;
    if (name == "alpha") return upper || lower;
    if (name == "upper") return upper;
    if (name == "lower") return lower;
    if (name == "digit") return digit;
    if (name == "alnum") return upper || lower || digit;
    if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (name == "space") return space;
    if (name == "blank") return c == ' ' || c == '\t';
    if (name == "cntrl") return c < ' ' || c == 0x7F;
    if (name == "print") return graph || c == ' ';
    if (name == "graph") return graph;
    // Whatever name remains is taken for punct, so names must have been checked beforehand;
    // ReadBracketMember refuses unknown ones before they reach a Bracket.
    return graph && !upper && !lower && !digit;  // punct
}

// The same classes over Unicode characters, as the matcher spells them inside a bracket.
constexpr std::pair<std::string_view, std::string_view> kUnicodeClasses[] = {
    {"alpha", "\\p{L}"},
    {"upper", "\\p{Lu}"},
    {"lower", "\\p{Ll}"},
    {"digit", "0-9"},
    {"alnum", "\\p{L}\\p{Nd}"},
    {"xdigit", "0-9A-Fa-f"},
    {"space", "\\t-\\r \\x{1680}\\x{2000}-\\x{2006}\\x{2008}-\\x{200a}\\x{2028}\\x{2029}\\x{205f}\\x{3000}"},
    {"blank", "\\t \\x{1680}\\x{2000}-\\x{2006}\\x{2008}-\\x{200a}\\x{205f}\\x{3000}"},
    {"cntrl", "\\x{0}-\\x{1f}\\x{7f}-\\x{9f}\\x{2028}\\x{2029}"},
    {"print", "\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}\\p{Co}\\p{Zs}"},
    {"graph", "\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}\\p{Co}"},
    {"punct", "\\p{P}\\p{S}"},
};

// Besides spelling a class out, this is the test of whether a class name exists, in byte mode too:
// a class added to InCClass alone would still be refused.
std::optional<std::string_view> UnicodeClass(std::string_view name) {
    for (const auto& [className, members] : kUnicodeClasses)
        if (className == name) return members;
    return std::nullopt;
}

// A bracket's members: single characters and ranges, and named classes.
struct Bracket {
    bool excluding = false;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    std::vector<std::string_view> classes;
};

class PosixTranslator {
  public:
    PosixTranslator(std::string_view pattern, const PatternOptions& options)
        : pattern_(pattern), options_(options), basic_(options.syntax == PatternSyntax::kBasic) {}

    TranslatedPattern Translate() {
        while (at_ < pattern_.size() && result_.refusal == CPattern::Refusal::kNone) {
            if (basic_)
                ReadBasicItem();
            else
                ReadExtendedItem();
        }
        if (result_.refusal == CPattern::Refusal::kNone && !openGroups_.empty())
            Invalid("a group is opened and not closed");
        if (result_.refusal == CPattern::Refusal::kNone) result_.expression = WithWraps();
        return std::move(result_);
    }

  private:
    // A repetition's counts and where its item began in out_.
    struct Repetition {
        int32_t least = 0;
        int32_t most = kUnbounded;
    };

    void ReadExtendedItem() {
        const char c = pattern_[at_++];
        switch (c) {
            case '\\':
                return ReadEscape();
            case '.':
                return Atom(AnyCharacter());
            case '[':
                return ReadBracket();
            case '(':
                return OpenGroup();
            case ')':
                return openGroups_.empty() ? Literal(')') : CloseGroup();
            case '|':
                return Alternative();
            case '^':
                return Anchor(options_.lines ? "(?m:^)" : "\\A");
            case '$':
                return Anchor(options_.lines ? "(?m:$)" : "\\z");
            case '*':
                return Repeat({0, kUnbounded});
            case '+':
                return Repeat({1, kUnbounded});
            case '?':
                return Repeat({0, 1});
            case '{':
                return ReadInterval("}");
            default:
                return Character(c);
        }
    }

    void ReadBasicItem() {
        // The permission lasts for one item: it is taken away here and given back by whatever
        // starts a branch. So in "a^b" the caret is literal, in "\(^a" it anchors, and after an
        // anchoring caret a second one anchors as well.
        const bool caretAnchors = caretAnchors_;
        caretAnchors_ = false;
        const char c = pattern_[at_++];
        switch (c) {
            case '\\':
                return ReadBasicEscape();
            case '.':
                return Atom(AnyCharacter());
            case '[':
                return ReadBracket();
            // At the start of the pattern, a group or an alternative there is nothing to repeat: a plain
            // star.
            case '*':
                return item_ == kNoItem ? Literal('*') : Repeat({0, kUnbounded}, true);
            case '^':
                if (!caretAnchors) return Literal('^');
                Anchor(options_.lines ? "(?m:^)" : "\\A");
                caretAnchors_ = true;
                return;
            case '$':
                return EndsBasicBranch() ? Anchor(options_.lines ? "(?m:$)" : "\\z") : Literal('$');
            default:
                return Character(c);
        }
    }

    // Whether the "$" just read stands at the end of the pattern, a group or an alternative.
    bool EndsBasicBranch() const {
        const std::string_view rest = pattern_.substr(at_);
        return rest.empty() || rest.starts_with("\\)") || rest.starts_with("\\|");
    }

    void ReadBasicEscape() {
        if (at_ == pattern_.size()) return Invalid("it ends with a backslash");
        const char c = pattern_[at_];
        switch (c) {
            case '(':
                ++at_;
                OpenGroup();
                caretAnchors_ = true;
                return;
            case ')':
                ++at_;
                if (openGroups_.empty()) return Invalid("a group is closed that was not opened");
                return CloseGroup();
            case '|':
                ++at_;
                Alternative();
                caretAnchors_ = true;
                return;
            case '{':
                ++at_;
                if (item_ == kNoItem) return Invalid("a repetition has nothing to repeat");
                return ReadInterval("\\}");
            case '+':
            case '?': {
                ++at_;
                if (item_ == kNoItem) return Literal(c);
                return Repeat({c == '+' ? 1 : 0, c == '+' ? kUnbounded : 1});
            }
            default:
                return ReadEscape();
        }
    }

    // After a backslash: a back-reference, an operator of the C library's own, or the next character as
    // itself.
    void ReadEscape() {
        if (at_ == pattern_.size()) return Invalid("it ends with a backslash");
        const char c = pattern_[at_++];
        if (c >= '1' && c <= '9') {
            result_.refusal = CPattern::Refusal::kBackReference;
            return;
        }
        switch (c) {
            case 'w':
                return Atom(WordClass(false));
            case 'W':
                return Atom(WordClass(true));
            case 's':
                return Atom(SpaceClass(false));
            case 'S':
                return Atom(SpaceClass(true));
            case 'b':
                return Anchor("\\b");
            case 'B':
                return Anchor("\\B");
            // A word's start and end: the matcher knows only the boundary, which is the same wherever a word
            // character stands on the pattern's side of it.
            case '<':
            case '>':
                return Anchor("\\b");
            case '`':
                return Anchor("\\A");
            case '\'':
                return Anchor("\\z");
            default:
                // Any other escape gives the character itself, so "\n" is the letter n and not a
                // line feed, and "\." is a plain dot.
                return Character(c);
        }
    }

    // A character of the pattern, its first byte already read: a whole UTF-8 character when the text is one.
    void Character(char first) {
        const auto byte = static_cast<unsigned char>(first);
        if (!options_.utf8 || byte < 0x80) return Literal(byte);
        // ReadUtf8 wants to see the lead byte, so the step past it is undone. When it returns
        // nothing, the refusal is already recorded.
        --at_;
        const std::optional<uint32_t> c = ReadUtf8();
        if (c) Literal(*c);
    }

    std::optional<uint32_t> ReadUtf8() {
        const auto lead = static_cast<unsigned char>(pattern_[at_]);
        if (lead < 0x80) {
            ++at_;
            return lead;
        }
        // How many continuation bytes the lead byte announces: one for C2 to DF, two for E0 to EF,
        // three for F0 to F4. Other bytes from 0x80 up cannot begin a character. The size test
        // then makes sure the loop below reads within the pattern.
        const int extra = lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        if (extra < 0 || pattern_.size() - at_ <= size_t(extra)) {
            Invalid("it is not valid UTF-8");
            return std::nullopt;
        }
        // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or
        // three further bytes. For C3 A9 that gives 3, and 3 << 6 joined with 0x29 makes 0xE9.
        uint32_t c = lead & (0x3F >> extra);
        for (size_t i = 1; i <= size_t(extra); ++i) {
            const auto next = static_cast<unsigned char>(pattern_[at_ + i]);
            if ((next & 0xC0) != 0x80) {
                Invalid("it is not valid UTF-8");
                return std::nullopt;
            }
            c = (c << 6) | (next & 0x3F);
        }
        at_ += size_t(extra) + 1;
        return c;
    }

    void Literal(uint32_t c) {
        // For bytes the folding is written into the expression, "a" becoming "[aA]"; for UTF-8
        // CPattern turns on the matcher's own folding, so the letter goes out as it is.
        if (IsAsciiLetter(c) && options_.ignoreCase && !options_.utf8)
            return Atom(std::string{'[', char(c), char(OtherAsciiCase(c)), ']'});
        Atom(IsAsciiAlnum(c) ? std::string(1, char(c)) : Hex(c));
    }

    std::string AnyCharacter() const { return options_.lines ? "[^\\x{0}\\n]" : "[^\\x{0}]"; }

    std::string WordClass(bool excluding) const {
        Bracket word{excluding, {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}, {'_', '_'}}, {}};
        if (options_.utf8) word.classes.push_back("alnum");
        return Spelt(word);
    }

    std::string SpaceClass(bool excluding) const { return Spelt(Bracket{excluding, {}, {"space"}}); }

    void ReadBracket() {
        Bracket bracket;
        if (at_ < pattern_.size() && pattern_[at_] == '^') {
            bracket.excluding = true;
            ++at_;
        }
        // first lets a "]" directly after "[" or "[^" be a member, so "[]a]" holds "]" and "a",
        // and a bracket cannot close before it has a member. A backslash has no special meaning
        // here: "[\n]" holds a backslash and an n.
        for (bool first = true;; first = false) {
            if (at_ >= pattern_.size()) return Invalid("a bracket is opened and not closed");
            if (pattern_[at_] == ']' && !first) {
                ++at_;
                break;
            }
            std::string_view className;
            std::optional<uint32_t> low = ReadBracketMember(className);
            // Must come before low is looked at: an empty low means either a class or a failure,
            // and the refusal tells them apart.
            if (result_.refusal != CPattern::Refusal::kNone) return;
            // A "-" just before the closing "]" is a member, as in "[a-]"; elsewhere after a
            // character it forms a range.
            const bool range = at_ + 1 < pattern_.size() && pattern_[at_] == '-' && pattern_[at_ + 1] != ']';
            if (!low) {
                if (range) return Invalid("a class cannot begin a range");
                bracket.classes.push_back(className);
                continue;
            }
            uint32_t high = *low;
            if (range) {
                ++at_;
                const std::optional<uint32_t> end = ReadBracketMember(className);
                if (result_.refusal != CPattern::Refusal::kNone) return;
                if (!end) return Invalid("a class cannot end a range");
                if (*end < *low) return Invalid("a range ends before it begins");
                high = *end;
            }
            bracket.ranges.emplace_back(*low, high);
        }
        Atom(Spelt(bracket));
    }

    // One character of a bracket, or nothing with className set to the class "[:name:]" names. "[.c.]" and
    // "[=c=]" stand for the one character c.
    std::optional<uint32_t> ReadBracketMember(std::string_view& className) {
        if (pattern_[at_] != '[' || at_ + 1 >= pattern_.size() ||
            std::string_view(":.=").find(pattern_[at_ + 1]) == std::string_view::npos)
            return ReadBracketCharacter();
        const char kind = pattern_[at_ + 1];
        const char closer[] = {kind, ']', '\0'};
        const size_t close = pattern_.find(closer, at_ + 2);
        if (close == std::string_view::npos) {
            Invalid("a bracket is opened and not closed");
            return std::nullopt;
        }
        const std::string_view inside = pattern_.substr(at_ + 2, close - at_ - 2);
        if (kind == ':') {
            const bool known = UnicodeClass(inside).has_value();
            if (!known) Invalid("it names an unknown character class");
            className = inside;
            at_ = close + 2;
            return std::nullopt;
        }
        at_ += 2;
        const std::optional<uint32_t> c = ReadBracketCharacter();
        // After one character at_ must stand exactly on the closer. "[.ab.]" stops one short and
        // is refused, and so is a two-byte character such as é when the pattern is read as bytes.
        if (c && at_ != close) {
            Invalid("a collating element is more than one character");
            return std::nullopt;
        }
        at_ = close + 2;
        return c;
    }

    std::optional<uint32_t> ReadBracketCharacter() {
        if (!options_.utf8) return static_cast<unsigned char>(pattern_[at_++]);
        return ReadUtf8();
    }

    // A bracket in the matcher's syntax, its classes spelt out.
    std::string Spelt(const Bracket& bracket) const {
        if (options_.utf8) {
            // Case is the matcher's to fold here; it folds classes and ranges alike.
            std::string out = bracket.excluding ? "[^" : "[";
            for (const auto& [low, high] : bracket.ranges) out += Hex(low) + "-" + Hex(high);
            for (const std::string_view name : bracket.classes) out += *UnicodeClass(name);
            if (bracket.excluding && options_.lines) out += "\\n";
            return out + "]";
        }
        std::bitset<256> members;
        for (const auto& [low, high] : bracket.ranges)
            for (uint32_t c = low; c <= high && c < 256; ++c) members.set(c);
        for (const std::string_view name : bracket.classes)
            for (uint32_t c = 0; c < 256; ++c)
                if (InCClass(name, c)) members.set(c);
        // Folding has to come before the exclusion. For "[^a]" it adds "A", and the flip then
        // drops both; done after the flip, the "A" still in the set would bring "a" back and the
        // bracket would exclude nothing.
        if (options_.ignoreCase)
            for (uint32_t c = 0; c < 128; ++c)
                if (IsAsciiLetter(c) && members.test(c)) members.set(OtherAsciiCase(c));
        if (bracket.excluding) {
            members.flip();
            if (options_.lines) members.reset('\n');
        }
        // An empty bracket cannot be written, so a set with nothing in it, as when the whole byte
        // range is excluded, is spelt as a class that no byte matches.
        if (members.none()) return "[^\\x{0}-\\x{ff}]";
        std::string out = "[";
        for (uint32_t c = 0; c < 256;) {
            if (!members.test(c)) {
                ++c;
                continue;
            }
            uint32_t last = c;
            while (last + 1 < 256 && members.test(last + 1)) ++last;
            out += Hex(c) + "-" + Hex(last);
            c = last + 1;
        }
        return out + "]";
    }

    // "{" (or "\{") just read: the counts up to the closer.
    void ReadInterval(std::string_view closer) {
        // Without a comma both counts are the same, so "{3}" means exactly 3. With one, a missing
        // count opens that side: "{2,}" becomes 2 to unbounded and "{,5}" becomes 0 to 5.
        const std::optional<int32_t> least = ReadCount();
        std::optional<int32_t> most = least;
        const bool comma = at_ < pattern_.size() && pattern_[at_] == ',';
        if (comma) {
            ++at_;
            most = ReadCount();
        }
        if (!pattern_.substr(at_).starts_with(closer)) return Invalid("a repetition's count is not closed");
        at_ += closer.size();
        if (!least && !comma) return Invalid("a repetition has no count");
        const int32_t from = least.value_or(0), to = most.value_or(kUnbounded);
        if (from > kLargestCount || to > kLargestCount) return Invalid("a repetition's count is too large");
        if (to != kUnbounded && to < from) return Invalid("a repetition's counts are in the wrong order");
        Repeat({from, to}, basic_);
    }

    // An absent count stays apart from a written 0. The value is capped at 32768 after each digit,
    // so a long run of digits cannot overflow int32_t and still ends above the bound, to be
    // refused by ReadInterval.
    std::optional<int32_t> ReadCount() {
        std::optional<int32_t> count;
        for (; at_ < pattern_.size() && pattern_[at_] >= '0' && pattern_[at_] <= '9'; ++at_)
            count = std::min(count.value_or(0) * 10 + (pattern_[at_] - '0'), kLargestCount + 1);
        return count;
    }

    // A repetition of the last item. In the basic syntax a "*" or an interval may not follow another
    // repetition (stacked says so).
    void Repeat(Repetition repetition, bool stackedIsInvalid = false) {
        if (item_ == kNoItem) return Invalid("a repetition has nothing to repeat");
        if (repeated_) {
            if (stackedIsInvalid) return Invalid("a repetition follows a repetition");
            // A second operator cannot just be appended, as RE2 reads "a+?" as a reluctant plus.
            // Two simple ones become one instead: "a+?" has least 1 * 0 = 0 and no upper bound,
            // hence "a*". Dropping one character is enough because simple operators are one
            // character long.
            if (IsSimple(last_) && IsSimple(repetition)) {
                // Stars, pluses and question marks on one item repeat it as one of them does.
                repetition = {last_.least * repetition.least,
                              last_.most == kUnbounded || repetition.most == kUnbounded ? kUnbounded : 1};
                out_.pop_back();
            } else {
                // For "a{2}{3}" this closes a group after "a{2}" and notes where it must open,
                // giving "(?:a{2}){3}" in the end. item_ stays put, so a third repetition would
                // enclose both.
                wraps_.push_back(item_);
                out_ += ')';
            }
        }
        out_ += Operator(repetition);
        repeated_ = true;
        last_ = repetition;
    }

    // True for "*", "+" and "?" and for intervals that mean the same, such as "{1,}". Exactly one,
    // "{1}", is ruled out since it has no one-character operator.
    static bool IsSimple(Repetition repetition) {
        return repetition.least <= 1 && (repetition.most == 1 || repetition.most == kUnbounded) &&
               !(repetition.least == 1 && repetition.most == 1);
    }

    static std::string Operator(Repetition r) {
        if (IsSimple(r)) return r.most == 1 ? "?" : r.least == 0 ? "*" : "+";
        if (r.most == r.least) return "{" + std::to_string(r.least) + "}";
        return "{" + std::to_string(r.least) + "," + (r.most == kUnbounded ? "" : std::to_string(r.most)) +
               "}";
    }

    void Atom(const std::string& text) {
        // Taken before the append, so that item_ is where the text begins. The text has to be a
        // single unit for RE2, a character or a bracket, because an operator is appended straight
        // after it.
        item_ = out_.size();
        repeated_ = false;
        out_ += text;
    }

    // An anchor takes no repetition: in the extended syntax one after it is invalid, in the basic one a
    // plain star.
    void Anchor(std::string_view text) {
        out_ += text;
        item_ = kNoItem;
        repeated_ = false;
    }

    void OpenGroup() {
        openGroups_.push_back(out_.size());
        out_ += '(';
        item_ = kNoItem;
        repeated_ = false;
    }

    void CloseGroup() {
        // The repeatable item is now the whole group from its "(" on, so a quantifier that follows
        // applies to all of it, and a wrap opens before that "(".
        item_ = openGroups_.back();
        openGroups_.pop_back();
        out_ += ')';
        repeated_ = false;
    }

    void Alternative() {
        out_ += '|';
        item_ = kNoItem;
        repeated_ = false;
    }

    void Invalid(const char* problem) {
        // The first problem wins. Its wording ends up after a colon in ReasonFor, which adds the
        // full stop, so the texts are lower case and carry none.
        if (result_.refusal != CPattern::Refusal::kNone) return;
        result_.refusal = CPattern::Refusal::kInvalid;
        result_.problem = problem;
    }

    // out_ with "(?:" before each item a repetition of a repetition encloses (one pass, wraps in order).
    std::string WithWraps() {
        if (wraps_.empty()) return std::move(out_);
        // Inner items are noted before the groups around them: "(a{2}{3}){4}{5}" records 1 and
        // then 0. Sorted, the copy runs forward once and yields "(?:((?:a{2}){3}){4}){5}". Equal
        // offsets simply open two groups in a row. Since "(?:" captures nothing, the group numbers
        // stay those of the pattern.
        std::sort(wraps_.begin(), wraps_.end());
        std::string text;
        text.reserve(out_.size() + 3 * wraps_.size());
        size_t copied = 0;
        for (const size_t at : wraps_) {
            text.append(out_, copied, at - copied);
            text += "(?:";
            copied = at;
        }
        return text.append(out_, copied);
    }

    std::string_view pattern_;
    PatternOptions options_;
    bool basic_;
    size_t at_ = 0;
    std::string out_;
    // Where in out_ the item the next repetition applies to begins; kNoItem where nothing can be repeated.
    size_t item_ = kNoItem;
    // Whether an operator already follows the item; last_ describes that operator and means
    // nothing while this is false.
    bool repeated_ = false;
    Repetition last_;
    std::vector<size_t> openGroups_;  // where each open group's "(" stands in out_
    std::vector<size_t> wraps_;       // where "(?:" goes before out_'s text
    // In the basic syntax, "^" is an anchor at the start of the pattern, a group or an alternative.
    bool caretAnchors_ = true;
    TranslatedPattern result_;
};

}  // namespace

TranslatedPattern TranslatePattern(std::string_view pattern, const PatternOptions& options) {
    return PosixTranslator(pattern, options).Translate();
}
