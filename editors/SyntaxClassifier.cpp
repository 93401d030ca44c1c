#include "editors/SyntaxClassifier.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/Ascii.h"
#include "model/TagDictionary.h"

namespace {

// The line end of a line's content, a position past its last byte.
constexpr int kLineEnd = -1;

constexpr bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}
constexpr bool IsQuote(int c) {
    return c == '"' || c == '\'';
}
constexpr char OtherQuote(char quote) {
    return quote == '"' ? '\'' : quote == '\'' ? '"' : 0;
}

int At(std::string_view s, int32_t i) {
    return i < static_cast<int32_t>(s.size()) ? static_cast<unsigned char>(s[i]) : kLineEnd;
}

// Bytes of a meta-tag start at i: "<@" followed by something other than "!" on the same line, or "</@"
// followed by something on the same line; 0 for none.
int32_t MetaTagStart(std::string_view s, int32_t i) {
    const auto n = static_cast<int32_t>(s.size());
    if (i >= n || s[i] != '<') return 0;
    if (i + 2 < n && s[i + 1] == '@' && s[i + 2] != '!') return 2;
    if (i + 3 < n && s[i + 1] == '/' && s[i + 2] == '@') return 3;
    return 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiToUpper(text[i]) != AsciiToUpper(prefix[i])) return false;
    return true;
}

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = AsciiToUpper(c);
    return upper;
}

// Where a meta comment ends, as the server reads its block: "<@COMMENT" opens and "</@COMMENT" closes (each
// followed by something other than a letter), nested pairs counted and quotes not looked at; the closing
// tag's ">" on the same line ends it. depth counts the open tags across lines; npos while it stays open.
size_t MetaCommentEnd(std::string_view text, int32_t& depth) {
    constexpr std::string_view kOpening = "<@COMMENT", kClosing = "</@COMMENT";
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view rest = text.substr(at);
        const bool closing = StartsWithIgnoringCase(rest, kClosing);
        if (!closing && !StartsWithIgnoringCase(rest, kOpening)) continue;
        const size_t name = closing ? kClosing.size() : kOpening.size();
        if (name < rest.size() && IsAsciiAlpha(rest[name])) continue;
        if (!closing) {
            ++depth;
        } else if (--depth <= 0) {
            depth = 0;
            const size_t close = rest.find('>', name);
            return at + (close == std::string_view::npos ? name : close + 1);
        }
    }
    return std::string_view::npos;
}

// Quotes counted from a comment's start: one after a backslash counts only as the first.
class CommentQuotes {
  public:
    explicit CommentQuotes(std::string_view text) : text_(text) {
        for (int32_t i = static_cast<int32_t>(text.size()) - 1; i >= 0; --i)
            if (IsQuote(text[i]) && !AfterBackslash(i)) {
                lastFreeQuote_ = i;
                break;
            }
    }
    void Count(int32_t i) {
        if (IsQuote(text_[i]) && !(count_ > 0 && AfterBackslash(i))) ++count_;
    }
    // A candidate end after an odd count lies inside quotes only when a quote follows it on the line.
    bool Outside(int32_t candidate) const { return count_ % 2 == 0 || lastFreeQuote_ <= candidate; }

  private:
    bool AfterBackslash(int32_t i) const { return i > 0 && text_[i - 1] == '\\'; }
    std::string_view text_;
    int32_t count_ = 0;
    int32_t lastFreeQuote_ = -1;
};

// Writes a class unless the byte is already part of a comment.
inline void MarkUnlessComment(uint8_t* classes, int32_t i, uint8_t colourClass) {
    if (i >= 0 && classes[i] != kComment) classes[i] = colourClass;
}

// The words of a tag written in class 8 become values once a blank or the line end follows them.
void NameToValue(uint8_t* classes, int32_t word, int32_t to) {
    if (word < 0) return;
    for (int32_t i = word; i < to; ++i)
        if (classes[i] == kAttributeName) classes[i] = kAttributeValue;
}

// The HTML look-ahead: does a known tag name get its closing ">"? Only '"' is counted, as a parity.
struct HtmlLookAhead {
    enum Mode : uint8_t { kAttributes, kUnquoted, kQuoted };
    Mode mode = kAttributes;
    int32_t parity = 0;

    // Nothing nests: the one ">" it waits for ends it.
    static constexpr int32_t Depth() { return 1; }
    LookAheadKey Key() const { return {0, mode, 0, Depth(), parity}; }
    bool Step(std::string_view s, int32_t& i) {
        const int c = At(s, i);
        switch (mode) {
            case kAttributes:
                if (c == '=') {
                    int32_t j = i + 1;
                    while (IsBlank(At(s, j))) ++j;
                    if (At(s, j) == '"') {
                        parity ^= 1;
                        mode = kQuoted;
                        i = j;
                    } else {
                        mode = kUnquoted;
                        i = j - 1;
                    }
                } else if (c == '>' && parity == 0) {
                    return true;
                }
                break;
            case kUnquoted:
                if (IsBlank(c) || c == ',')
                    mode = kAttributes;
                else if (c == '>')
                    return true;
                break;
            case kQuoted:
                if (c == '"') {
                    parity ^= 1;
                    const int next = At(s, i + 1);
                    if (parity == 0 && (IsBlank(next) || next == '>' || next == kLineEnd)) mode = kAttributes;
                }
                break;
        }
        return false;
    }
};

// The meta look-ahead: does a known meta tag get its closing ">", nested tags and quotes counted?
struct MetaLookAhead {
    enum Mode : uint8_t { kAttributes, kUnquoted, kQuoted };
    Mode mode = kAttributes;
    int32_t depth = 1;
    int32_t count = 0;
    char quote = 0;

    int32_t Depth() const { return depth; }
    LookAheadKey Key() const { return {1, mode, quote, depth, count}; }
    bool Close() { return --depth == 0; }
    bool Step(std::string_view s, int32_t& i) {
        const int c = At(s, i);
        switch (mode) {
            case kAttributes:
                if (const int32_t start = MetaTagStart(s, i)) {
                    ++depth;
                    i += start - 1;
                } else if (IsQuote(c)) {
                    mode = kQuoted;
                    if (!(count == 1 && i > 0 && s[i - 1] == '\\')) {
                        ++count;
                        quote = static_cast<char>(c);
                    }
                } else if (c == '=') {
                    int32_t j = i + 1;
                    while (IsBlank(At(s, j))) ++j;
                    if (IsQuote(At(s, j))) {
                        mode = kQuoted;
                        ++count;
                        quote = s[j];
                        i = j;
                    } else {
                        mode = kUnquoted;
                        i = j - 1;
                    }
                } else if (c == '>') {
                    return Close();
                }
                break;
            case kUnquoted:
                if (const int32_t start = MetaTagStart(s, i)) {
                    ++depth;
                    i += start - 1;
                } else if (IsBlank(c) || c == ',' || c == kLineEnd) {
                    mode = kAttributes;
                } else if (c == '>') {
                    return Close();
                }
                break;
            case kQuoted:
                if (quote != 0 && c == quote) {
                    if (--count == 0) {
                        mode = kAttributes;
                        quote = 0;
                    } else {
                        quote = OtherQuote(quote);
                    }
                } else if (quote != 0 && c == OtherQuote(quote)) {
                    ++count;
                    quote = static_cast<char>(c);
                }
                break;
        }
        return false;
    }
};

// A look-ahead's depth is read only by a ">" that closes a tag, and a step moves it by one at most: runs
// that enter a line in the same mode, quote and count step alike through the rest of the text, their
// depths rising and falling together, and one fails exactly when its depth at the line is larger than the
// fall (how far the depth falls below its value there on the way to the end). So a failure is remembered
// with its fall for each line entered, and answers every later run that enters there deeper.

LookAheadKey FailureKey(LookAheadKey key) {
    key.depth = 0;
    return key;
}

// What is remembered for a run entering line in state key: a success of that exact state, or a failure
// whose fall the run's depth exceeds. Null when the run has to read on.
const LookAheadResult* Remembered(const LookAheadCache& cache, int32_t line, const LookAheadKey& key) {
    if (const LookAheadResult* success = cache.Find(line, key)) return success;
    const LookAheadResult* failure = cache.Find(line, FailureKey(key));
    return failure != nullptr && key.depth > failure->fall ? failure : nullptr;
}

// The lines a run entered, each with its state there and the lowest depth the run reached on it.
class EnteredLines {
  public:
    void Enter(int32_t line, const LookAheadKey& key) { lines_.push_back({line, key, key.depth}); }
    void Reach(int32_t depth) {
        if (!lines_.empty()) lines_.back().lowest = std::min(lines_.back().lowest, depth);
    }
    void StoreSuccess(LookAheadCache& cache, const LookAheadResult& result) const {
        for (const Line& entered : lines_) cache.Store(entered.line, entered.key, result);
    }
    // lowestAfter: the lowest depth beyond the lines the run read itself, as a remembered failure tells it
    // (the largest value when the run read to the end).
    void StoreFailure(LookAheadCache& cache, int32_t lastLineRead, int32_t lowestAfter) const {
        int32_t lowest = lowestAfter;
        for (auto entered = lines_.rbegin(); entered != lines_.rend(); ++entered) {
            lowest = std::min(lowest, entered->lowest);
            cache.Store(entered->line, FailureKey(entered->key),
                        {false, lastLineRead, entered->key.depth - lowest});
        }
    }

  private:
    struct Line {
        int32_t line;
        LookAheadKey key;
        int32_t lowest;
    };
    std::vector<Line> lines_;
};

// A look-ahead from (line, column) to its result, taking the result of a run that entered a later line in
// a state that answers for its own from the cache, and leaving its own there for every line it entered. It
// can stop before a line and go on from there later.
template <typename Automaton>
class LookAheadRun final : public UnfinishedLookAhead {
  public:
    LookAheadRun(int32_t line, int32_t column) : line_(line), current_(line), column_(column) {}
    int32_t Line() const override { return line_; }
    bool ReadOn(const SyntaxLines& text, LookAheadCache& cache, size_t bytes) override {
        size_t budget = bytes;
        return Read(text, &cache, current_ - 1, budget);
    }
    // Reads the lines up to lastFreeLine, then stops before a line once budget (less what it read beyond
    // lastFreeLine) is spent; true once the result is known.
    bool Read(const SyntaxLines& text, LookAheadCache* cache, int32_t lastFreeLine, size_t& budget) {
        const int32_t lineCount = text.LineCount();
        for (; current_ < lineCount; ++current_) {
            if (current_ > lastFreeLine && budget == 0) return false;
            if (current_ > line_ && cache != nullptr) {
                const LookAheadKey key = automaton_.Key();
                if (const LookAheadResult* known = Remembered(*cache, current_, key)) {
                    result_ = *known;
                    Finish(cache, key.depth - known->fall);
                    return true;
                }
                entered_.Enter(current_, key);
            }
            const std::string_view s = LineContent(text.Line(current_));
            if (current_ > lastFreeLine) budget -= std::min(budget, s.size() + 1);
            const auto n = static_cast<int32_t>(s.size());
            bool found = false;
            for (int32_t i = current_ == line_ ? column_ : 0; i <= n && !found; ++i) {
                found = automaton_.Step(s, i);
                entered_.Reach(automaton_.Depth());
            }
            if (found) {
                result_ = {true, current_};
                Finish(cache, 0);
                return true;
            }
        }
        result_ = {false, lineCount - 1};
        Finish(cache, std::numeric_limits<int32_t>::max());
        return true;
    }
    const LookAheadResult& Result() const { return result_; }
    // The last line read so far.
    int32_t LastLineRead() const { return std::max(line_, current_ - 1); }

  private:
    // lowestAfter: the lowest depth beyond the lines read, known when a remembered failure ends the run.
    void Finish(LookAheadCache* cache, int32_t lowestAfter) const {
        if (cache == nullptr) return;
        if (result_.succeeds)
            entered_.StoreSuccess(*cache, result_);
        else
            entered_.StoreFailure(*cache, result_.lastLineRead, lowestAfter);
    }

    Automaton automaton_;
    EnteredLines entered_;
    int32_t line_;
    int32_t current_;
    int32_t column_;
    LookAheadResult result_;
};

}  // namespace

std::string_view LineContent(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// A nesting level; the outer levels are shared by every copy that holds them.
struct MetaNesting::Tag {
    int32_t level = 0;
    int32_t quotes = 0;
    int32_t levelsWithQuotes = 0;  // this level and the outer ones
    size_t hash = 0;               // of this level and the outer ones
    std::shared_ptr<Tag> outer;

    void SetQuotes(int32_t open) {
        quotes = open;
        levelsWithQuotes = (outer != nullptr ? outer->levelsWithQuotes : 0) + (quotes > 0 ? 1 : 0);
        hash = (outer != nullptr ? outer->hash : 0) * 0x100000001b3ull +
               (size_t(uint32_t(level)) << 32 | uint32_t(quotes));
    }
};

MetaNesting& MetaNesting::operator=(MetaNesting other) noexcept {
    std::swap(innermost_, other.innermost_);
    return *this;
}

int32_t MetaNesting::Level() const {
    return innermost_ != nullptr ? innermost_->level : 0;
}

int32_t MetaNesting::Quotes() const {
    return innermost_ != nullptr ? innermost_->quotes : 0;
}

void MetaNesting::SetQuotes(int32_t quotes) {
    // The level is changed in place only when no copy shares it.
    if (innermost_.use_count() > 1) innermost_ = std::make_shared<Tag>(*innermost_);
    innermost_->SetQuotes(quotes);
}

void MetaNesting::Open() {
    auto tag = std::make_shared<Tag>();
    tag->level = Level() + 1;
    tag->outer = std::move(innermost_);
    tag->SetQuotes(0);
    innermost_ = std::move(tag);
}

void MetaNesting::Close() {
    if (innermost_ != nullptr) innermost_ = innermost_->outer;
}

void MetaNesting::CloseAll() {
    // Level by level: freeing a deep nesting at once would recurse once per level.
    std::shared_ptr<Tag> tag = std::move(innermost_);
    while (tag != nullptr && tag.use_count() == 1) tag = std::move(tag->outer);
}

bool MetaNesting::AnyQuotesOpen() const {
    return innermost_ != nullptr && innermost_->levelsWithQuotes > 0;
}

size_t MetaNesting::Hash() const {
    return innermost_ != nullptr ? innermost_->hash : 0;
}

bool MetaNesting::operator==(const MetaNesting& other) const {
    const Tag* tag = innermost_.get();
    for (const Tag* otherTag = other.innermost_.get(); tag != otherTag;
         tag = tag->outer.get(), otherTag = otherTag->outer.get())
        if (tag == nullptr || otherTag == nullptr || tag->hash != otherTag->hash ||
            tag->level != otherTag->level || tag->quotes != otherTag->quotes)
            return false;
    return true;
}

void CSyntaxClassifier::SetKeywords(const std::vector<std::string>& names) {
    keywords_.clear();
    for (const std::string& name : names) keywords_.insert(UpperCase(name));
}

void CSyntaxClassifier::LimitLookAheads(int32_t lastFreeLine, size_t bytes) {
    lastFreeLine_ = lastFreeLine;
    bytesBeyond_ = bytes;
}

void CSyntaxClassifier::UnlimitLookAheads() {
    lastFreeLine_ = INT32_MAX;
    bytesBeyond_ = 0;
}

template <typename Automaton>
bool CSyntaxClassifier::LookAhead(const SyntaxLines& text, int32_t line, int32_t column) {
    LookAheadRun<Automaton> run(line, column);
    const bool limited = cache_ != nullptr && lastFreeLine_ != INT32_MAX;
    if (!run.Read(text, cache_, limited ? lastFreeLine_ : INT32_MAX, bytesBeyond_)) {
        reach_ = std::max(reach_, run.LastLineRead());
        unfinished_.push_back(std::make_unique<LookAheadRun<Automaton>>(std::move(run)));
        return false;
    }
    reach_ = std::max(reach_, run.Result().lastLineRead);
    return run.Result().succeeds;
}

void CSyntaxClassifier::ClassifyLine(const SyntaxLines& text, int32_t line, std::vector<uint8_t>& classes) {
    if (!enabled_) return;
    const std::string_view content = LineContent(text.Line(line));
    classes.assign(content.size() + 1, kDefaultText);
    reach_ = line;
    MarkComments(content, classes.data());
    MarkHtmlTags(text, line, classes.data());
    MarkMetaTags(text, line, classes.data());
    MarkVariables(content, classes.data());
}

int32_t CSyntaxClassifier::FindCommentStart(std::string_view text, int32_t* kind) {
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--"))
            *kind = 1;
        else if (StartsWithIgnoringCase(rest, "<@COMMENT>"))
            *kind = 2;
        else if (rest.starts_with("<@!"))
            *kind = 3;
        else
            continue;
        return static_cast<int32_t>(at);
    }
    return -1;
}

int32_t CSyntaxClassifier::FindCommentEnd(std::string_view text, int32_t kind, int32_t* metaDepth,
                                          bool* stillOpen) {
    const auto n = static_cast<int32_t>(text.size());
    *stillOpen = false;
    if (kind == 1) {
        // The end may share the dashes of the start: "<!-->" is a whole comment.
        const size_t end = text.find("-->");
        if (end != std::string_view::npos) return static_cast<int32_t>(end) + 3;
    } else if (kind == 2) {
        if (const size_t end = MetaCommentEnd(text, *metaDepth); end != std::string_view::npos)
            return static_cast<int32_t>(end);
    } else {
        CommentQuotes quotes(text);
        for (int32_t i = 0; i < n; ++i) {
            if (text[i] == '>' && quotes.Outside(i)) return i + 1;
            quotes.Count(i);
        }
    }
    *stillOpen = true;
    return n;
}

void CSyntaxClassifier::MarkComments(std::string_view line, uint8_t* classes) {
    const auto n = static_cast<int32_t>(line.size());
    if ((carry_.flags & kCommentOpen) != 0 && n == 0) classes[0] = kComment;
    for (int32_t position = 0; position < n;) {
        int32_t start = position;
        if ((carry_.flags & kCommentOpen) != 0) {
            carry_.flags &= ~kCommentOpen;
        } else {
            const int32_t offset = FindCommentStart(line.substr(position), &carry_.commentKind);
            if (offset < 0) break;
            start += offset;
            carry_.metaCommentDepth = 0;
        }
        bool stillOpen = false;
        const int32_t length =
            FindCommentEnd(line.substr(start), carry_.commentKind, &carry_.metaCommentDepth, &stillOpen);
        std::fill(classes + start, classes + start + length + (stillOpen ? 1 : 0), kComment);
        position = start + length;
        // An open comment ends every tag: nothing but the comment goes on into the next line.
        if (stillOpen) carry_.flags = kCommentOpen;
    }
}

bool CSyntaxClassifier::IsKeyword(std::string_view name, uint8_t colourClass, int32_t start, uint8_t* classes,
                                  int32_t classCount) const {
    if (name.empty()) return false;
    const std::string upper = UpperCase(name);
    bool known = false;
    if (colourClass == kHtmlKeyword) {
        known = keywords_.contains(upper);
    } else if (upper != "@COMMENT" && upper != "/@COMMENT") {
        const TagTrieEntry* entry = FindTagEntry(upper.c_str());
        known = entry != nullptr && UpperCase(std::string_view(entry->name.GetText())) == upper;
    }
    if (known && start >= 0)
        std::fill(classes + std::min(start, classCount),
                  classes + std::min<int64_t>(int64_t{start} + int64_t(name.size()), classCount),
                  colourClass);
    return known;
}

void CSyntaxClassifier::MarkHtmlTags(const SyntaxLines& text, int32_t line, uint8_t* classes) {
    enum State { kText = 0, kTagName = 1, kAttributes = 2, kUnquoted = 3, kQuoted = 4, kNestedMeta = 6 };
    const std::string_view s = LineContent(text.Line(line));
    const auto n = static_cast<int32_t>(s.size());
    SyntaxCarry& carry = carry_;
    int state = (carry.flags & kInHtmlQuote) != 0 ? kQuoted
                : (carry.flags & kInHtmlTag) != 0 ? (carry.nestedMetaDepth >= 1 ? kNestedMeta : kAttributes)
                                                  : kText;
    int32_t namePosition = -1;
    int32_t word = -1;
    // The "<" (and "/") before a known name take the keyword colour once its tag is known to close.
    auto markOpening = [&] {
        if (namePosition < 1) return;
        classes[namePosition - 1] = kHtmlKeyword;
        if (s[namePosition - 1] == '/' && namePosition >= 2) classes[namePosition - 2] = kHtmlKeyword;
    };
    auto enterNestedMeta = [&](int32_t& i, int resume, int32_t startLength) {
        carry.htmlResumeState = resume;
        ++carry.nestedMetaDepth;
        state = kNestedMeta;
        i += startLength - 1;
    };
    auto openQuote = [&](int32_t i) {
        carry.htmlQuoteChar = s[i];
        ++carry.htmlQuoteCount;
        MarkUnlessComment(classes, i, kAttributeValue);
        state = kQuoted;
    };
    for (int32_t i = 0; i <= n; ++i) {
        const int c = At(s, i);
        const int32_t metaStart = MetaTagStart(s, i);
        const int stateBefore = state;
        switch (state) {
            case kText:
                if (classes[i] == kComment) break;
                if (metaStart != 0) {
                    enterNestedMeta(i, kText, metaStart);
                } else if (c == '<') {
                    carry.htmlTagName.clear();
                    namePosition = -1;
                    state = kTagName;
                    if (At(s, i + 1) == '/') ++i;
                }
                break;
            case kTagName:
                if (c == '>') {
                    if (IsKeyword(carry.htmlTagName, kHtmlKeyword, namePosition, classes, n + 1)) {
                        classes[i] = kHtmlKeyword;
                        markOpening();
                    }
                    state = kText;
                } else if (IsBlank(c) || c == kLineEnd) {
                    if (!IsKeyword(carry.htmlTagName, kHtmlKeyword, namePosition, classes, n + 1)) {
                        state = kText;
                    } else {
                        state = kAttributes;
                        if (LookAhead<HtmlLookAhead>(text, line, i)) markOpening();
                    }
                } else if (c != '<') {
                    carry.htmlTagName.push_back(static_cast<char>(c));
                    if (namePosition < 0) namePosition = i;
                }
                break;
            case kAttributes:
                if (IsBlank(c) || c == kLineEnd) {
                    NameToValue(classes, word, i);
                    word = -1;
                } else if (metaStart != 0) {
                    enterNestedMeta(i, kAttributes, metaStart);
                } else if (c == '=') {
                    word = -1;
                    MarkUnlessComment(classes, i, kAttributeName);
                    while (IsBlank(At(s, i + 1))) ++i;
                    if (IsQuote(At(s, i + 1)))
                        openQuote(++i);
                    else
                        state = kUnquoted;
                } else if (IsQuote(c)) {
                    openQuote(i);
                } else if (c == '>' && carry.htmlQuoteCount % 2 == 0) {
                    MarkUnlessComment(classes, i, kHtmlKeyword);
                    state = kText;
                } else {
                    MarkUnlessComment(classes, i, kAttributeName);
                }
                break;
            case kUnquoted:
                if (IsBlank(c) || c == ',' || c == kLineEnd) {
                    state = kAttributes;
                    word = -1;
                } else if (IsQuote(c)) {
                    openQuote(i);
                } else if (metaStart != 0) {
                    enterNestedMeta(i, kUnquoted, metaStart);
                } else if (c == '>' && carry.htmlQuoteCount % 2 == 0) {
                    MarkUnlessComment(classes, i, kHtmlKeyword);
                    state = kText;
                } else {
                    MarkUnlessComment(classes, i, kAttributeValue);
                }
                break;
            case kQuoted:
                if (metaStart != 0) {
                    enterNestedMeta(i, kQuoted, metaStart);
                } else if (c == carry.htmlQuoteChar && carry.htmlQuoteCount % 2 != 0) {
                    // The tag name is tested again at the next blank, with what follows the quote appended.
                    carry.htmlQuoteCount = 0;
                    word = -1;
                    MarkUnlessComment(classes, i, kAttributeValue);
                    state = kTagName;
                } else if (c != kLineEnd) {
                    MarkUnlessComment(classes, i, kAttributeValue);
                }
                break;
            case kNestedMeta:
                if (metaStart != 0) {
                    ++carry.nestedMetaDepth;
                    i += metaStart - 1;
                } else if (c == '>' && --carry.nestedMetaDepth == 0) {
                    state = carry.htmlResumeState;
                    carry.htmlResumeState = kText;
                }
                break;
        }
        if (stateBefore == kAttributes && state == kAttributes && word < 0 && !IsBlank(c) && c != kLineEnd)
            word = i;
    }
    if (state == kText) {
        carry.flags &= ~(kInHtmlTag | kInHtmlQuote);
    } else if (state == kQuoted) {
        carry.flags |= kInHtmlTag | kInHtmlQuote;
    } else if (state != kUnquoted) {
        carry.flags = (carry.flags | kInHtmlTag) & ~kInHtmlQuote;
    }
}

void CSyntaxClassifier::MarkMetaTags(const SyntaxLines& text, int32_t line, uint8_t* classes) {
    enum State { kOutside = 0, kName = 1, kAttributes = 2, kUnquoted = 3, kQuoted = 4 };
    const std::string_view s = LineContent(text.Line(line));
    const auto n = static_cast<int32_t>(s.size());
    SyntaxCarry& carry = carry_;
    int state = (carry.flags & kInMetaQuote) != 0 ? kQuoted
                : (carry.flags & kInMetaTag) != 0 ? kAttributes
                                                  : kOutside;
    std::string name;
    int32_t tagStart = -1;  // the "<" of the innermost tag opened on this line
    int32_t word = -1;
    MetaNesting& nesting = carry.metaNesting;
    auto openTag = [&](int32_t& i, int32_t startLength) {
        nesting.Open();
        name = startLength == 3 ? "/@" : "@";
        tagStart = i;
        state = kName;
        i += startLength - 1;
    };
    // A closing ">" seen as part of a comment lowers the level only; at the outermost level the tag ends.
    auto lowerLevel = [&] {
        nesting.Close();
        if (nesting.Level() == 0) state = kOutside;
    };
    auto pop = [&] {
        lowerLevel();
        if (nesting.Level() == 0) return;
        if (nesting.Quotes() != 0) {
            state = kQuoted;
        } else {
            state = kAttributes;
            word = -1;
        }
    };
    // A ">" that closes the tag is the tag's; one inside a comment only lowers the level.
    auto closeTag = [&](int32_t i) {
        if (classes[i] != kComment) {
            classes[i] = kMetaTagKeyword;
            pop();
        } else {
            lowerLevel();
        }
    };
    for (int32_t i = 0; i <= n; ++i) {
        const int c = At(s, i);
        const int32_t metaStart = MetaTagStart(s, i);
        const int stateBefore = state;
        switch (state) {
            case kOutside:
                if (classes[i] == kComment) break;
                if (metaStart != 0) {
                    nesting.CloseAll();
                    openTag(i, metaStart);
                }
                break;
            case kName:
                if (c == '>') {
                    if (nesting.Quotes() != 0) break;
                    if (IsKeyword(name, kMetaTagKeyword, tagStart + 1, classes, n + 1)) {
                        classes[i] = kMetaTagKeyword;
                        if (tagStart >= 0) classes[tagStart] = kMetaTagKeyword;
                    } else if (nesting.Level() > 1) {
                        MarkUnlessComment(classes, i, kAttributeValue);
                    }
                    pop();
                } else if (IsBlank(c) || c == kLineEnd) {
                    if (!IsKeyword(name, kMetaTagKeyword, tagStart + 1, classes, n + 1)) {
                        pop();
                    } else {
                        state = kAttributes;
                        word = -1;
                        if (LookAhead<MetaLookAhead>(text, line, i))
                            MarkUnlessComment(classes, tagStart, kMetaTagKeyword);
                    }
                } else {
                    name.push_back(static_cast<char>(c));
                    if (nesting.Level() > 1) MarkUnlessComment(classes, i, kAttributeValue);
                }
                break;
            case kAttributes:
                if (IsBlank(c) || c == kLineEnd) {
                    NameToValue(classes, word, i);
                    word = -1;
                } else if (metaStart != 0) {
                    openTag(i, metaStart);
                } else if (IsQuote(c)) {
                    MarkUnlessComment(classes, i, kAttributeValue);
                    state = kQuoted;
                    if (nesting.Quotes() == 1) {
                        MarkUnlessComment(classes, i - 1, kAttributeValue);
                    } else {
                        nesting.SetQuotes(nesting.Quotes() + 1);
                        carry.metaQuoteChar = static_cast<char>(c);
                    }
                } else if (c == '=') {
                    MarkUnlessComment(classes, i, kAttributeName);
                    if (IsQuote(At(s, i + 1))) {
                        nesting.SetQuotes(nesting.Quotes() + 1);
                        carry.metaQuoteChar = s[++i];
                        MarkUnlessComment(classes, i, kAttributeValue);
                        state = kQuoted;
                    } else {
                        state = kUnquoted;
                    }
                } else if (c == '>') {
                    NameToValue(classes, word, i);
                    word = -1;
                    if (nesting.Quotes() != 0) break;
                    closeTag(i);
                } else {
                    MarkUnlessComment(classes, i, kAttributeName);
                }
                break;
            case kUnquoted:
                if (metaStart != 0) {
                    openTag(i, metaStart);
                } else if (IsBlank(c) || c == ',' || c == kLineEnd) {
                    state = kAttributes;
                    word = -1;
                } else if (c == '>') {
                    closeTag(i);
                } else {
                    MarkUnlessComment(classes, i, kAttributeValue);
                }
                break;
            case kQuoted:
                if (IsQuote(c)) {
                    MarkUnlessComment(classes, i, kAttributeValue);
                    if (c == carry.metaQuoteChar) {
                        nesting.SetQuotes(nesting.Quotes() - 1);
                        carry.metaQuoteChar = nesting.AnyQuotesOpen() ? OtherQuote(static_cast<char>(c)) : 0;
                        if (nesting.Quotes() == 0) {
                            word = -1;
                            const int next = At(s, i + 1);
                            state = IsBlank(next) || next == '>' || next == kLineEnd ? kAttributes : kOutside;
                        }
                    } else {
                        nesting.SetQuotes(nesting.Quotes() + 1);
                        carry.metaQuoteChar = static_cast<char>(c);
                    }
                } else if (metaStart != 0) {
                    openTag(i, metaStart);
                } else if (c == '>') {
                    if (classes[i] == kComment) break;
                    if (nesting.Quotes() == 0) {
                        classes[i] = kMetaTagKeyword;
                        lowerLevel();
                    } else {
                        classes[i] = kAttributeValue;
                    }
                } else if (c != kLineEnd) {
                    MarkUnlessComment(classes, i, kAttributeValue);
                }
                break;
        }
        if (stateBefore == kAttributes && state == kAttributes && word < 0 && !IsBlank(c) && c != kLineEnd &&
            c != '>')
            word = i;
    }
    if (state == kOutside) {
        carry.flags &= ~(kInMetaTag | kInMetaQuote);
    } else if (state == kName || (state == kAttributes && word >= 0)) {
        carry.flags = (carry.flags | kInMetaTag) & ~kInMetaQuote;
    } else if (state == kQuoted) {
        carry.flags |= kInMetaTag | kInMetaQuote;
    }
}

void CSyntaxClassifier::MarkVariables(std::string_view line, uint8_t* classes) {
    const auto n = static_cast<int32_t>(line.size());
    auto isNameChar = [](int c) {
        return c != kLineEnd && (IsAsciiAlphaNumeric(static_cast<char>(c)) || c == '_' || c == '$');
    };
    for (int32_t i = 0; i + 2 < n; ++i) {
        if (line[i] != '@' || line[i + 1] != '@' || classes[i] == kComment) continue;
        // The name the server reads: name characters and "=", and everything inside square brackets.
        int32_t end = i + 2;
        int32_t brackets = 0;
        if (isNameChar(At(line, end))) {
            for (; end < n; ++end) {
                const char c = line[end];
                if (brackets > 0) {
                    if (c == ']')
                        --brackets;
                    else if (c == '[')
                        ++brackets;
                } else if (c == '[') {
                    ++brackets;
                } else if (!isNameChar(static_cast<unsigned char>(c)) && c != '=') {
                    break;
                }
            }
            std::fill(classes + i, classes + end, kVariable);
        }
        i = end;
    }
}

bool FindOpeningTag(const SyntaxLines& text, uint8_t colourClass, int32_t* line, int32_t* column) {
    int32_t depth = 0;
    char quote = 0;
    for (int32_t current = *line; current >= 0; --current) {
        const std::string_view s = LineContent(text.Line(current));
        int32_t i = current == *line ? std::min<int32_t>(*column, static_cast<int32_t>(s.size())) - 1
                                     : static_cast<int32_t>(s.size()) - 1;
        for (; i >= 0; --i) {
            const char c = s[i];
            if (depth == 0) {
                if (IsQuote(c)) {
                    depth = 1;
                    quote = c;
                } else if (c == '<' && (colourClass == kHtmlKeyword || At(s, i + 1) == '@' ||
                                        (At(s, i + 1) == '/' && At(s, i + 2) == '@'))) {
                    *line = current;
                    *column = i;
                    return true;
                }
            } else if (c == quote) {
                if (--depth > 0) quote = OtherQuote(quote);
            } else if (IsQuote(c)) {
                ++depth;
                quote = c;
            }
        }
    }
    return false;
}
