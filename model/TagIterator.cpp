#include "model/TagIterator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "foundation/Ascii.h"
#include "model/TagDictionary.h"

namespace {

enum class Quote { kNone, kSingle, kDouble };

// Depths of the constructs inside which white space, "=" and ">" do not count (tags nested in a word are
// passed over whole, see NestedTagEnd).
struct Nesting {
    int32_t quoteDepth = 0;
    Quote quoteKind = Quote::kNone;
    int32_t bracketDepth = 0;

    bool Outside() const { return quoteDepth == 0 && bracketDepth == 0; }

    // A quote opens unless it closes the innermost quote of its own kind; quotes of the other kind nest.
    void OnQuote(Quote kind) {
        if (quoteKind != kind) {
            ++quoteDepth;
            quoteKind = kind;
            return;
        }
        --quoteDepth;
        const Quote other = kind == Quote::kSingle ? Quote::kDouble : Quote::kSingle;
        quoteKind = quoteDepth > 0 ? other : Quote::kNone;
    }
};

constexpr bool IsVariableNameChar(char c) {
    return IsAsciiAlphaNumeric(c) || c == '_' || c == '$';
}

enum class WordEnd { kNextWord, kTagClosed, kTextEnded };

// Takes the character at p into the nesting of the word; true when it closes the tag instead (it then
// belongs to no word).
template <bool shortForm>
bool ClosesTag(const char* p, Nesting& nesting, uint8_t& hasEquals) {
    const char c = *p;
    if (c == '=' && nesting.Outside()) {
        hasEquals = 1;
    } else if (!shortForm && c == '\'') {
        nesting.OnQuote(Quote::kSingle);
    } else if (!shortForm && c == '"') {
        nesting.OnQuote(Quote::kDouble);
    } else if (c == '[' && nesting.quoteDepth == 0) {
        ++nesting.bracketDepth;
    } else if (c == ']' && nesting.bracketDepth > 0 && nesting.quoteDepth == 0) {
        --nesting.bracketDepth;
    } else if (!shortForm && c == '>' && nesting.Outside()) {
        return true;
    } else if (shortForm && nesting.bracketDepth == 0 && !IsVariableNameChar(c)) {
        return true;
    }
    return false;
}

// Characters that belong to the word whatever the nesting, so that runs of them are taken at once: in
// the long form all but white space, the quotes, "=", brackets and angle brackets; in the short form the
// characters of a variable name; inside quotes all but the quotes (nothing else counts there, see
// ClosesTag).
enum : uint8_t { kPlainInLongForm = 1, kPlainInShortForm = 2, kPlainInQuotes = 4 };

constexpr std::array<uint8_t, 256> MakePlainCharacters() {
    std::array<uint8_t, 256> plain{};
    for (int i = 1; i < 256; ++i) {
        const char c = static_cast<char>(i);
        if (!IsAsciiSpace(c) && std::string_view("='\"[]<>").find(c) == std::string_view::npos)
            plain[i] |= kPlainInLongForm;
        if (IsVariableNameChar(c)) plain[i] |= kPlainInShortForm;
        if (c != '\'' && c != '"') plain[i] |= kPlainInQuotes;
    }
    return plain;
}

constexpr std::array<uint8_t, 256> kPlainCharacters = MakePlainCharacters();

// The characters that mean nothing inside a nested tag: all but the quotes, the angle brackets and NUL.
constexpr std::array<bool, 256> kPlainInNestedTag = [] {
    std::array<bool, 256> plain{};
    for (int i = 1; i < 256; ++i)
        plain[i] = std::string_view("'\"<>").find(static_cast<char>(i)) == std::string_view::npos;
    return plain;
}();

// From the "<" of a "<@" nested in a tag's word (outside quotes and brackets): the ">" that closes it, or
// the NUL where the text ends first. Inside it only quotes and further nested tags count: a ">" outside
// quotes closes the innermost open one. The ends of every tag opened on the way are recorded in ends
// (offsets from the text's start), so that scanning those tags later passes over their nested tags at once.
const char* NestedTagEnd(const char* start, NestedTagEnds* ends) {
    using Entry = std::pair<uint32_t, uint32_t>;
    const auto offset = [ends](const char* at) { return static_cast<uint32_t>(at - ends->text); };
    if (ends != nullptr) {
        const auto known = std::lower_bound(ends->ends.begin(), ends->ends.end(), Entry{offset(start), 0});
        if (known != ends->ends.end() && known->first == offset(start)) return ends->text + known->second;
    }
    // Entries are recorded in the order the tags open, so one scan's entries are in order; a scan that
    // starts before the last entry (a tag first met inside quotes of an earlier one) merges them into the
    // list, in one linear pass rather than a sort of the whole list per scan.
    const size_t firstNew = ends != nullptr ? ends->ends.size() : 0;
    const bool keepsOrder = ends == nullptr || ends->ends.empty() || ends->ends.back().first < offset(start);
    std::vector<size_t> open;  // the entries of the tags still open
    int32_t depth = 0;
    const auto opened = [&](const char* tag) {
        ++depth;
        if (ends == nullptr) return;
        open.push_back(ends->ends.size());
        ends->ends.emplace_back(offset(tag), 0);
    };
    const auto closed = [&](const char* end) {
        --depth;
        if (ends == nullptr) return;
        ends->ends[open.back()].second = offset(end);
        open.pop_back();
    };
    opened(start);
    Nesting quotes;
    const char* p = start + 2;
    for (; *p != '\0' && depth > 0; ++p) {
        while (kPlainInNestedTag[static_cast<unsigned char>(*p)]) ++p;
        if (*p == '\0') break;
        if (*p == '\'') {
            quotes.OnQuote(Quote::kSingle);
        } else if (*p == '"') {
            quotes.OnQuote(Quote::kDouble);
        } else if (quotes.quoteDepth == 0 && *p == '<' && p[1] == '@') {
            opened(p);
        } else if (quotes.quoteDepth == 0 && *p == '>') {
            closed(p);
            if (depth == 0) break;
        }
    }
    while (depth > 0) closed(p);
    if (!keepsOrder)
        std::inplace_merge(ends->ends.begin(), ends->ends.begin() + static_cast<std::ptrdiff_t>(firstNew),
                           ends->ends.end());
    return p;
}

// Scans one word from p, counting its characters in length and in tagLength, which also counts the
// white space after it and the closing ">". p ends on the first character of the next word. The form is
// a template argument because this loop is the scanner's inner loop.
template <bool shortForm>
WordEnd ScanWord(const char*& p, int32_t& length, uint8_t& hasEquals, int32_t& tagLength,
                 NestedTagEnds* ends) {
    constexpr uint8_t plain = shortForm ? kPlainInShortForm : kPlainInLongForm;
    for (Nesting nesting;; ++p) {
        const char* const run = p;
        const uint8_t plainHere = nesting.quoteDepth > 0 ? uint8_t{kPlainInQuotes} : plain;
        while ((kPlainCharacters[static_cast<unsigned char>(*p)] & plainHere) != 0) ++p;
        length += static_cast<int32_t>(p - run);
        tagLength += static_cast<int32_t>(p - run);
        if (*p == '\0') return WordEnd::kTextEnded;
        if (!shortForm && *p == '<' && p[1] == '@' && nesting.Outside()) {
            // A nested tag belongs to the word whole, white space and ">" included.
            const char* end = NestedTagEnd(p, ends);
            const int32_t nested = static_cast<int32_t>(end - p) + (*end != '\0' ? 1 : 0);
            length += nested;
            tagLength += nested;
            p = end;
            if (*p == '\0') return WordEnd::kTextEnded;
            continue;
        }
        if (!shortForm && IsAsciiSpace(*p) && nesting.Outside()) {
            for (; IsAsciiSpace(*p); ++p) ++tagLength;
            if (*p != '>') return WordEnd::kNextWord;
            ++tagLength;
            return WordEnd::kTagClosed;
        }
        if (ClosesTag<shortForm>(p, nesting, hasEquals)) {
            ++tagLength;
            return WordEnd::kTagClosed;
        }
        ++length;
        ++tagLength;
    }
}

bool StartsTag(const char* p) {
    return (p[0] == '<' && p[1] == '@') || (p[0] == '<' && p[1] == '/' && p[2] == '@') ||
           (p[0] == '@' && p[1] == '@');
}

// The first tag start from from on whose "@" is the one at at, or null.
const char* TagStartAt(const char* from, const char* at) {
    for (const char* start = at - from >= 2 ? at - 2 : from; start <= at; ++start)
        if (StartsTag(start)) return start;
    return nullptr;
}

// The first tag start from from on, or null when the text ends (at its first NUL, where the tag splitter
// ends it too) before one. Every tag start has an "@" among its first three characters, so the scan
// jumps from "@" to "@" and looks at most two characters back from each.
const char* FindTagStart(const char* from) {
    for (const char* at = std::strchr(from, '@'); at != nullptr; at = std::strchr(at + 1, '@'))
        if (const char* start = TagStartAt(from, at)) return start;
    return nullptr;
}

// FindTagStart within a condition tag's words, which end at end: they hold no NUL, and the "@" of every
// tag start in them lies in them too (they end with the tag's ">"), so the search stops at end.
const char* FindTagStartBefore(const char* from, const char* end) {
    for (const char* at = from;
         (at = static_cast<const char*>(std::memchr(at, '@', static_cast<size_t>(end - at)))); ++at)
        if (const char* start = TagStartAt(from, at)) return start;
    return nullptr;
}

// The words the splitter found in a tag (TokenizeTag).
struct SplitWords {
    bool split = false;
    int32_t count = 0;
    const char* start[kMaxTagWords];
    uint8_t hasEquals[kMaxTagWords];
    int32_t length[kMaxTagWords];
    int32_t tagLength = 0;
};

// The tag at start (a tag start, or null when the text ended before one) split into words; answers start.
const char* SplitTagAt(const char* start, SplitWords& words, NestedTagEnds* ends) {
    if (start == nullptr) return nullptr;
    words.count = kMaxTagWords;
    words.split =
        TokenizeTag(start, words.count, words.start, words.hasEquals, words.length, words.tagLength, ends);
    return start;
}

// The first tag start from from on, split into words; null when the text ends before one. The one routine
// by which the parse and a scan of the text alike find a tag, where it ends and what its words are.
const char* SplitNextTag(const char* from, SplitWords& words, NestedTagEnds* ends) {
    return SplitTagAt(FindTagStart(from), words, ends);
}

bool EqualNoCase(const char* a, const char* b, size_t n) {
    return AsciiCompareNoCaseN(a, b, n) == 0;
}

// The value part of a word: the characters after its "=" at equalsAt, enclosing quotes removed.
std::string_view ValueAfterEquals(const char* word, int32_t length, int32_t equalsAt) {
    std::string_view value(word + equalsAt + 1, static_cast<size_t>(length - equalsAt - 1));
    return CTagIterator::WithoutQuotes(value);
}

// Does the word start with name followed by "="?
bool WordNames(const char* word, int32_t length, const char* name, int32_t nameLength) {
    return length > nameLength && word[nameLength] == '=' && EqualNoCase(word, name, nameLength);
}

// The conditional tags, in the order their names are tested, and their names.
constexpr int32_t kConditionalTags[] = {
    tag_number::kIf,          tag_number::kIfEqual,     tag_number::kIfEmpty,      tag_number::kElse,
    tag_number::kCloseIf,     tag_number::kEndIf,       tag_number::kCloseIfEqual, tag_number::kElseIf,
    tag_number::kElseIfEmpty, tag_number::kElseIfEqual,
};
constexpr auto kConditionalNames = [] {
    std::array<std::string_view, std::size(kConditionalTags)> names{};
    for (size_t i = 0; i < names.size(); ++i) names[i] = BuiltInTagNames[kConditionalTags[i]];
    return names;
}();

// The tag number of a conditional tag's name, else 0. Every conditional name is "@I...", "@E..." or
// "/@...": most tags are passed over at the second character.
int32_t ConditionalTagNumberOf(std::string_view name) {
    if (name.size() < 3) return 0;
    const char second = AsciiToUpper(name[1]);
    if (second != 'I' && second != 'E' && name[0] != '/') return 0;
    for (size_t i = 0; i < kConditionalNames.size(); ++i) {
        const std::string_view candidate = kConditionalNames[i];
        if (candidate.size() == name.size() && EqualNoCase(name.data(), candidate.data(), name.size()))
            return kConditionalTags[i];
    }
    return 0;
}

// The one decision of what a tag is to the conditional blocks, behind the parse's blocks and a scan's.
BlockRole BlockRoleOf(std::string_view name, int32_t wordCount) {
    switch (ConditionalTagNumberOf(name)) {
        case 0:
            return BlockRole::kNone;
        case tag_number::kIf:
            if (wordCount > 2) return BlockRole::kNone;  // with more words it is the inline form
            [[fallthrough]];
        case tag_number::kIfEqual:
        case tag_number::kIfEmpty:
            return BlockRole::kOpener;
        case tag_number::kElse:
        case tag_number::kElseIf:
        case tag_number::kElseIfEmpty:
        case tag_number::kElseIfEqual:
            return BlockRole::kElse;
        default:  // the closing words
            return BlockRole::kCloser;
    }
}

}  // namespace

ParsedTags::ParsedTags(const char* text, uint32_t length) : length_(length) {
    bytes_.Assign(text, length);
    // The form's own copy is parsed: it ends where the text does, whatever bytes follow the caller's text.
    std::vector<FoundTag> found = KeepTags(Chars(), {});
    FindBlocks(found);
    // An opener without a closer decides no branches in place: its words are left to the scan, which reads
    // the tags in them one by one. Those tags get records too, from a second parse of the few texts that have
    // such openers.
    std::vector<int32_t> unclosed;
    for (const Block& block : blocks_)
        if (!block.found && tags_[block.opener].wordsHoldTags)
            unclosed.push_back(tags_[block.opener].position);
    if (!unclosed.empty()) {
        tags_.clear();
        words_.clear();
        wideWords_.clear();
        wideTags_.clear();
        textEnds_.clear();
        blocks_.clear();
        nextElses_.clear();
        found = KeepTags(Chars(), unclosed);
        FindBlocks(found);
    }
    std::vector<FoundTag>().swap(found);
    // The form is kept as long as the text is expanded: it holds no room for growth.
    tags_.shrink_to_fit();
    words_.shrink_to_fit();
    wideWords_.shrink_to_fit();
    wideTags_.shrink_to_fit();
    blocks_.shrink_to_fit();
    nextElses_.shrink_to_fit();
}

std::vector<ParsedTags::FoundTag> ParsedTags::KeepTags(const char* text,
                                                       const std::vector<int32_t>& conditionsKeepingTags) {
    // The tags a scan finds start in order; a search stops at a NUL, so the text is parsed in its pieces
    // between NULs. Splitting every start in order keeps the nested tags' ends, as one scan does. The tags
    // inside another tag count for the blocks as a scan meets them, but get no records.
    NestedTagEnds ends{text, length_, {}};
    SplitWords words;
    std::vector<FoundTag> found;
    // Every tag starts with an "@": a count of those, in one cheap pass, bounds the tags and spares the
    // copies of growing their records one by one.
    const auto tagStarts = static_cast<size_t>(std::count(text, text + length_, '@'));
    found.reserve(tagStarts);
    tags_.reserve(tagStarts);
    int32_t holderEnd = 0;  // of the last tag kept whose words may hold tags without records
    size_t holder = 0;      // its index
    for (uint32_t from = 0; from < length_;) {
        const char* start = SplitNextTag(text + from, words, &ends);
        if (start == nullptr) {
            const void* nul = std::memchr(text + from, '\0', length_ - from);
            if (nul == nullptr) break;
            from = static_cast<uint32_t>(static_cast<const char*>(nul) - text);
            textEnds_.push_back(static_cast<int32_t>(from));
            ++from;
            continue;
        }
        FoundTag& tag = found.emplace_back();
        tag.position = static_cast<int32_t>(start - text);
        from = static_cast<uint32_t>(tag.position) + 1;
        const std::string_view name =
            words.split ? std::string_view(words.start[0], static_cast<size_t>(words.length[0])) : "";
        if (words.split) {
            tag.tagLength = words.tagLength;
            tag.role = BlockRoleOf(name, words.count);
        }
        if (tag.position < holderEnd) {
            tags_[holder].wordsHoldTags = 1;
            continue;
        }
        tag.kept = static_cast<uint32_t>(tags_.size());
        Tag& kept = tags_.emplace_back();
        kept.position = tag.position;
        kept.firstWord = static_cast<uint32_t>(words_.size());
        if (!words.split) continue;
        kept.tagLength = words.tagLength;
        KeepWords(start, words.count, words.start, words.hasEquals, words.length);
        if (!std::binary_search(conditionsKeepingTags.begin(), conditionsKeepingTags.end(), tag.position)) {
            holderEnd = tag.position + tag.tagLength;
            holder = tag.kept;
        }
    }
    return found;
}

void ParsedTags::KeepWords(const char* start, int32_t count, const char* const* wordStart,
                           const uint8_t* wordHasEquals, const int32_t* wordLength) {
    const auto offsetOf = [start, wordStart](int32_t i) {
        return i == 0 && *start == '@' ? 0 : static_cast<int64_t>(wordStart[i] - start);
    };
    bool narrow = true;
    for (int32_t i = 0; i < count && narrow; ++i)
        narrow = offsetOf(i) < kWideWord && static_cast<uint32_t>(wordLength[i]) <= kLongestWord;
    if (!narrow)
        wideTags_.push_back(
            {static_cast<uint32_t>(tags_.size() - 1), static_cast<uint32_t>(wideWords_.size())});
    for (int32_t i = 0; i < count; ++i) {
        Word& word = words_.emplace_back();
        word.offset = narrow ? static_cast<uint16_t>(offsetOf(i)) : kWideWord;
        if (narrow) {
            word.length = static_cast<uint16_t>(wordLength[i]);
            word.hasEquals = wordHasEquals[i];
            continue;
        }
        WideWord& wide = wideWords_.emplace_back();
        wide.offset = static_cast<int32_t>(offsetOf(i));
        wide.length = static_cast<uint32_t>(wordLength[i]);
        wide.hasEquals = wordHasEquals[i];
    }
}

ParsedTags::WordRange ParsedTags::VariableFormName(uint32_t length) {
    return {BuiltInTagNames[tag_number::kVar], length, 0};
}

ParsedTags::WordRange ParsedTags::WideWordAt(const char* text, size_t index, int32_t word) const {
    const auto wide = std::lower_bound(wideTags_.begin(), wideTags_.end(), index,
                                       [](const WideTag& entry, size_t at) { return entry.tag < at; });
    const WideWord& kept = wideWords_[wide->firstWord + static_cast<uint32_t>(word)];
    if (kept.offset == 0) return VariableFormName(kept.length);
    return {text + tags_[index].position + kept.offset, kept.length, static_cast<uint8_t>(kept.hasEquals)};
}

const ParsedTags::Block* ParsedTags::BlockFurther(size_t index, size_t& hint) const {
    // The blocks before hint open before index.
    const auto opensBefore = [](const Block& block, size_t at) { return block.opener < at; };
    const auto found = std::lower_bound(blocks_.begin() + static_cast<std::ptrdiff_t>(hint), blocks_.end(),
                                        index, opensBefore);
    if (found == blocks_.end() || found->opener != index) return nullptr;
    hint = static_cast<size_t>(found - blocks_.begin());
    return &*found;
}

bool ParsedTags::Describes(const char* text, uint32_t length) const {
    return length == length_ && (length == 0 || std::memcmp(Chars(), text, length) == 0);
}

size_t ParsedTags::MemoryBytes() const {
    // Without the index of body closers: a scanner in another thread may be making it.
    return sizeof(*this) + bytes_.GetCapacity() + tags_.capacity() * sizeof(Tag) +
           words_.capacity() * sizeof(Word) + wideWords_.capacity() * sizeof(WideWord) +
           wideTags_.capacity() * sizeof(WideTag) + textEnds_.capacity() * sizeof(int32_t) +
           blocks_.capacity() * sizeof(Block) + nextElses_.capacity() * sizeof(NextElse);
}

int32_t ParsedTags::FindBodyCloser(const std::string& key, int32_t from) const {
    std::call_once(bodyClosersMade_, [this] { bodyClosers_ = std::make_unique<BodyClosers>(); });
    const std::lock_guard<std::mutex> lock(bodyClosers_->mutex);
    return bodyClosers_->index.FindCloser(Chars(), length_, key, from);
}

size_t ParsedTags::FirstFurther(int32_t from, size_t after) const {
    // Each tag before after starts before from. A search further on goes forward in steps that double, so
    // that it looks at a few tags.
    size_t low = after, step = 1;
    while (low + step < tags_.size() && tags_[low + step - 1].position < from) {
        low += step;
        step *= 2;
    }
    const auto startsBefore = [](const Tag& kept, int32_t position) { return kept.position < position; };
    return static_cast<size_t>(
        std::lower_bound(tags_.begin() + static_cast<std::ptrdiff_t>(low),
                         tags_.begin() + static_cast<std::ptrdiff_t>(std::min(low + step, tags_.size())),
                         from, startsBefore) -
        tags_.begin());
}

size_t ParsedTags::FoundPastNul(size_t first, int32_t from) const {
    if (first == tags_.size() || tags_[first].tagLength == 0) return tags_.size();
    const auto textEnd = std::lower_bound(textEnds_.begin(), textEnds_.end(), from);
    if (textEnd != textEnds_.end() && *textEnd < tags_[first].position) return tags_.size();
    return first;
}

// Every opener's walk of BlockDepth, in one pass over the tags in the order a scan meets them: the one way
// the conditional blocks are found, by the parse for all of a text and by a scanner from the opener it is
// asked about. The walks of the openers not yet closed form a stack, and a tag is met by the innermost one
// (and a closer that ends it by the one around it, as that walk would meet it too). The end of the text (a
// NUL, a tag that cannot be split) ends the walks of all openers before it, which find no closer.
// With each opener, the index of its block, and the furthest end of the tags after it so far (those of the
// blocks nested in it included once they close): a branch whose end lies before it holds a tag that reaches
// out of it.
class ParsedTags::BlockPass {
  public:
    // With nextElses, each else-branch tag kept (FoundTag::kept) that another one of its block follows is
    // added with that one's position.
    explicit BlockPass(std::vector<Block>& blocks, std::vector<NextElse>* nextElses = nullptr)
        : blocks_(blocks), nextElses_(nextElses) {}
    // The next tag found; its block, when it opens one, is added to the blocks with the tag's kept as opener.
    void Meet(const FoundTag& tag);
    void EndText() { open_.clear(); }
    // Whether an opener met has neither found its closer nor met the end of the text.
    bool AnyOpen() const { return !open_.empty(); }

  private:
    struct Open {
        size_t block;
        BlockDepth walk;
        int32_t furthestEnd;
        int32_t openerEnd;
        uint32_t lastElse = kNotKept;  // the last else-branch tag met, when kept
    };
    Block& EndBranch(const FoundTag& boundary) {
        Block& block = blocks_[open_.back().block];
        if (open_.back().furthestEnd > boundary.position) block.branchesHoldTheirTags = false;
        return block;
    }
    void Reach(int32_t end) {
        if (!open_.empty()) open_.back().furthestEnd = std::max(open_.back().furthestEnd, end);
    }

    std::vector<Block>& blocks_;
    std::vector<NextElse>* nextElses_;
    std::vector<Open> open_;
};

void ParsedTags::BlockPass::Meet(const FoundTag& tag) {
    if (tag.tagLength == 0) {
        EndText();
        return;
    }
    const int32_t tagEnd = tag.position + tag.tagLength;
    // A tag in a branch of the innermost block, not among its opener's words.
    if ((tag.role == BlockRole::kNone || tag.role == BlockRole::kOpener) && !open_.empty() &&
        tag.position >= open_.back().openerEnd)
        blocks_[open_.back().block].branchesHoldTags = true;
    if (tag.role == BlockRole::kOpener) {
        Reach(tagEnd);
        if (!open_.empty()) open_.back().walk.Meet(tag.role);
        open_.push_back({blocks_.size(), BlockDepth(1), 0, tagEnd, kNotKept});
        blocks_.emplace_back().opener = tag.kept;
        return;
    }
    if (open_.empty()) return;
    switch (open_.back().walk.Meet(tag.role)) {
        case BlockDepth::Meets::kNothing:
            break;
        case BlockDepth::Meets::kBranch: {
            Block& block = EndBranch(tag);
            // An else-branch tag among its opener's words starts a branch inside the opener, whose tags the
            // count above passes over: what the branches hold is left to their own scan.
            if (tag.position < open_.back().openerEnd) {
                block.branchesHoldTags = true;
                block.branchesHoldTheirTags = false;
            }
            if (block.bounds.elseLength == 0) {
                block.bounds.elsePosition = tag.position;
                block.bounds.elseLength = tag.tagLength;
            }
            if (nextElses_ != nullptr && open_.back().lastElse != kNotKept)
                nextElses_->push_back({open_.back().lastElse, tag.position});
            open_.back().lastElse = tag.kept;
            break;
        }
        case BlockDepth::Meets::kEnd: {
            Block& block = EndBranch(tag);
            block.found = true;
            block.bounds.endPosition = tag.position;
            block.bounds.endLength = tag.tagLength;
            const int32_t furthestEnd = std::max(open_.back().furthestEnd, tagEnd);
            open_.pop_back();
            Reach(furthestEnd);
            if (!open_.empty()) open_.back().walk.Meet(tag.role);
            return;
        }
    }
    Reach(tagEnd);
}

void ParsedTags::FindBlocks(const std::vector<FoundTag>& found) {
    // An opener without a record (inside a condition tag) has its block found here as any other, for the
    // blocks around it, and dropped at the end: a scan from it finds it again.
    BlockPass pass(blocks_, &nextElses_);
    size_t nextTextEnd = 0;
    for (const FoundTag& tag : found) {
        for (; nextTextEnd < textEnds_.size() && textEnds_[nextTextEnd] < tag.position; ++nextTextEnd)
            pass.EndText();
        pass.Meet(tag);
    }
    std::erase_if(blocks_, [](const Block& block) { return block.opener == kNotKept; });
    // Met in the order their blocks' walks reach the next one: an outer block's after an inner one's.
    std::sort(nextElses_.begin(), nextElses_.end(),
              [](const NextElse& a, const NextElse& b) { return a.elseTag < b.elseTag; });
}

int32_t ParsedTags::NextElseOf(size_t index) const {
    const auto found = std::lower_bound(nextElses_.begin(), nextElses_.end(), index,
                                        [](const NextElse& link, size_t at) { return link.elseTag < at; });
    return found != nextElses_.end() && found->elseTag == index ? found->position : -1;
}

namespace {

// The characters after "<@" or "</@" that no indexed name holds: a tag name ends at white space or ">",
// and a "<" starts the next tag.
bool EndsIndexedName(char c) {
    return c == '\0' || c == '<' || c == '>' || IsAsciiSpace(c);
}

// The characters from the tag start at start that a name follows ("<@" or "</@").
int32_t NamePrefixLength(const char* start) {
    return start[1] == '@' ? 2 : 3;
}

}  // namespace

void BodyCloserIndex::Clear() {
    if (!indexed_) return;
    indexed_ = false;
    tagStarts_.clear();
    startsByName_.clear();
    marks_.clear();
}

void BodyCloserIndex::IndexText(const char* text, uint32_t length) {
    Clear();
    text_ = text;
    length_ = length;
    indexed_ = true;
    std::string name;
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '<', text + length - at)));
         ++at) {
        if (at[1] != '@' && !(at[1] == '/' && at[2] == '@')) continue;
        const auto start = static_cast<int32_t>(at - text);
        tagStarts_.push_back(start);
        // Every name the tag start may open or close: its characters up to one that is no letter.
        const char* first = at + NamePrefixLength(at);
        name.clear();
        for (const char* c = first; c <= text + length; ++c) {
            if (!IsAsciiAlpha(*c)) startsByName_[name].push_back(start);
            if (c == text + length || EndsIndexedName(*c) || name.size() == kLongestIndexedName) break;
            name += AsciiToUpper(*c);
        }
    }
}

bool BodyCloserIndex::Matches(int32_t start, const std::string& key) const {
    const char* first = text_ + start + NamePrefixLength(text_ + start);
    return first + key.size() <= text_ + length_ && EqualNoCase(first, key.data(), key.size()) &&
           !IsAsciiAlpha(first[key.size()]);
}

const BodyCloserIndex::Marks& BodyCloserIndex::MarksOf(const std::string& key) {
    if (const auto known = marks_.find(key); known != marks_.end()) return known->second;
    Marks& marks = marks_[key];
    const bool indexedName = key.size() <= kLongestIndexedName &&
                             std::none_of(key.begin(), key.end(), [](char c) { return EndsIndexedName(c); });
    if (indexedName) {
        if (const auto starts = startsByName_.find(key); starts != startsByName_.end())
            marks.positions = starts->second;
    } else {
        for (const int32_t start : tagStarts_)
            if (Matches(start, key)) marks.positions.push_back(start);
    }
    int32_t depth = 0;
    for (size_t i = 0; i < marks.positions.size(); ++i) {
        marks.depthBefore.push_back(depth);
        depth += text_[marks.positions[i] + 1] == '@' ? 1 : -1;
        if (text_[marks.positions[i] + 1] != '@')
            marks.closersByDepthAfter[depth].push_back(static_cast<int32_t>(i));
    }
    return marks;
}

int32_t BodyCloserIndex::FindCloser(const char* text, uint32_t length, const std::string& key, int32_t from) {
    if (!indexed_ || text != text_ || length != length_) IndexText(text, length);
    const Marks& marks = MarksOf(key);
    // Openers from the character before from on (the last character of the body's own opening tag, which
    // never starts one), closers from from on.
    auto first = std::lower_bound(marks.positions.begin(), marks.positions.end(), from - 1);
    if (first != marks.positions.end() && *first == from - 1 && text[*first + 1] != '@') ++first;
    if (first == marks.positions.end()) return -1;
    const auto index = static_cast<int32_t>(first - marks.positions.begin());
    // The body's closer is the first closer that brings the depth below the one before the first mark.
    const auto closers = marks.closersByDepthAfter.find(marks.depthBefore[index] - 1);
    if (closers == marks.closersByDepthAfter.end()) return -1;
    const auto closer = std::lower_bound(closers->second.begin(), closers->second.end(), index);
    return closer == closers->second.end() ? -1 : marks.positions[*closer];
}

bool TokenizeTag(const char* text, int32_t& count, const char** wordStart, uint8_t* wordHasEquals,
                 int32_t* wordLength, int32_t& tagLength, NestedTagEnds* ends) {
    tagLength = 0;
    if (text == nullptr) return false;
    const bool shortForm = text[0] == '@';
    if ((text[0] != '<' && !shortForm) || (shortForm && text[1] != '@')) {
        count = 0;
        return false;
    }
    const char* p = text + (shortForm ? 2 : 1);
    tagLength = 1;
    const int32_t max = count;
    for (int32_t i = 0;; ++i) {
        if (*p == '\0') {
            count = i + 1;
            return false;
        }
        if (i == max) return false;
        if (shortForm && i == 0) {
            // The "@@name" form stands for the @VAR tag with that name.
            wordStart[0] = BuiltInTagNames[tag_number::kVar];
            wordLength[0] = static_cast<int32_t>(std::strlen(wordStart[0]));
            wordHasEquals[0] = 0;
            if (++i == max) return false;
        }
        wordStart[i] = p;
        wordLength[i] = 0;
        wordHasEquals[i] = 0;
        const WordEnd end = shortForm ? ScanWord<true>(p, wordLength[i], wordHasEquals[i], tagLength, ends)
                                      : ScanWord<false>(p, wordLength[i], wordHasEquals[i], tagLength, ends);
        switch (end) {
            case WordEnd::kNextWord:
                continue;
            case WordEnd::kTagClosed:
                count = i + 1;
                return true;
            case WordEnd::kTextEnded:
                // Only the short form is complete at the end of the text.
                count = i + 1;
                if (!shortForm) return false;
                ++tagLength;
                return true;
        }
    }
}

const CText& TagName::Text() const {
    if (!copied_) {
        text_.Assign(start_, length_);
        start_ = text_.GetText();
        copied_ = true;
    }
    return text_;
}

CTagIterator::CTagIterator(CText& source) : source_(&source) {
    SetPosition(0);
}

CTagIterator& CTagIterator::ScannerAhead(int32_t pos) {
    if (scannerAhead_ == nullptr) scannerAhead_ = std::make_unique<CTagIterator>(*source_);
    CTagIterator& ahead = *scannerAhead_;
    ahead.ScanText(*source_);
    ahead.rangeEnd_ = rangeEnd_;
    ahead.ReadParsedForm(parsed_);
    // Where this scanner's searches stand in the form, which the searches ahead go on from.
    ahead.nextRecord_ = nextRecord_;
    ahead.blockHint_ = blockHint_;
    ahead.SetPosition(pos);
    return ahead;
}

void CTagIterator::ScanText(CText& source) {
    source_ = &source;
    rangeEnd_ = kWholeText;
    name.Set(nullptr, 0);
    ForgetTheText();
    if (blockScanner_ != nullptr) blockScanner_->ScanText(source);
    SetPosition(0);
}

bool CTagIterator::Next() {
    if (!NextLeavingWords()) return false;
    TakeWords();
    return true;
}

bool CTagIterator::NextLeavingWords() {
    name.Set(nullptr, 0);
    wordsPending_ = false;
    if (source_->IsEmpty()) return false;
    textStart_ = source_->GetText();
    if (!restart_) ++position_;
    sourceLength_ = source_->GetCharacterCount();
    if (position_ < 0 || static_cast<uint32_t>(position_) >= sourceLength_ || position_ >= rangeEnd_)
        return false;
    // A parsed form of other bytes than the source's (a length that changed) is no longer read.
    if (parsed_ != nullptr && parsed_->GetLength() != sourceLength_) parsed_ = nullptr;
    if (parsed_ == nullptr) return FindAndSplitTag(FindTagStart(textStart_ + position_)) && WithinRange();
    // The records before the one after the current tag start before position_ when the search goes on
    // after it.
    const size_t after = nextRecord_ <= parsed_->tags_.size() &&
                                 (nextRecord_ == 0 || parsed_->tags_[nextRecord_ - 1].position < position_)
                             ? nextRecord_
                             : 0;
    const size_t first = parsed_->FirstFrom(position_, after);
    if (const int32_t holderEnd = parsed_->EndOfTagHolding(first, position_); holderEnd > 0) {
        // The form keeps no records of the tags in another tag's words: they are split from the text.
        if (const char* start = FindTagStartBefore(textStart_ + position_, textStart_ + holderEnd)) {
            if (!FindAndSplitTag(start)) return false;
            parsedIndex_ = -1;
            nextRecord_ = first;
            return WithinRange();
        }
    }
    return TakeParsedTag(parsed_->Found(first, position_)) && WithinRange();
}

bool CTagIterator::WithinRange() {
    // A tag that would run past the range's end is not closed in it: the scan ends there.
    if (tagLength <= rangeEnd_ - position_) return true;
    wordCount = 0;
    wordsPending_ = false;
    return false;
}

void CTagIterator::LimitTo(int32_t from, int32_t end) {
    SetPosition(from);
    rangeEnd_ = end;
}

bool CTagIterator::TakeParsedTag(size_t index) {
    if (index >= parsed_->tags_.size()) return false;
    const ParsedTags::Tag& tag = parsed_->tags_[index];
    wordCount = 0;
    wordsPending_ = true;
    tagLength = tag.tagLength;
    restart_ = false;
    position_ = tag.position;
    tagStart_ = textStart_ + position_;
    parsedIndex_ = static_cast<int32_t>(index);
    nextRecord_ = index + 1;
    return true;
}

void CTagIterator::TakeParsedWords() {
    wordsPending_ = false;
    const ParsedTags& parsed = *parsed_;
    const auto index = static_cast<size_t>(parsedIndex_);
    const ParsedTags::Tag& tag = parsed.tags_[index];
    const int32_t count = parsed.WordCountOf(index);
    const ParsedTags::Word* words = parsed.words_.data() + tag.firstWord;
    const char* start = textStart_ + tag.position;
    // Read into locals first: the stores into the word arrays may alias the form's records.
    for (int32_t i = 0; i < count; ++i) {
        const ParsedTags::Word word = words[i];
        if (word.offset == 0 || word.offset == ParsedTags::kWideWord) {
            const ParsedTags::WordRange range = parsed.WordAt(textStart_, index, i);
            wordStart[i] = range.start;
            wordLength[i] = static_cast<int32_t>(range.length);
            wordHasEquals[i] = range.hasEquals;
            continue;
        }
        wordStart[i] = start + word.offset;
        wordLength[i] = word.length;
        wordHasEquals[i] = word.hasEquals;
    }
    wordCount = count;
    if (count > 0) name.Set(wordStart[0], static_cast<uint32_t>(wordLength[0]));
}

bool CTagIterator::FindAndSplitTag(const char* start) {
    if (nestedTagEnds_.text != textStart_ || nestedTagEnds_.length != sourceLength_) {
        nestedTagEnds_.text = textStart_;
        nestedTagEnds_.length = sourceLength_;
        nestedTagEnds_.ends.clear();
    }
    // Split aside first, so that a tag that cannot be split leaves the current one intact. Whole arrays are
    // copied (the splitter touches only the words it finds): fixed-size copies need no library call.
    SplitWords words;
    std::memcpy(words.start, wordStart, sizeof words.start);
    std::memcpy(words.hasEquals, wordHasEquals, sizeof words.hasEquals);
    std::memcpy(words.length, wordLength, sizeof words.length);
    const char* tag = SplitTagAt(start, words, &nestedTagEnds_);
    if (tag == nullptr || !words.split) return false;

    wordCount = words.count;
    std::memcpy(wordStart, words.start, sizeof words.start);
    std::memcpy(wordHasEquals, words.hasEquals, sizeof words.hasEquals);
    std::memcpy(wordLength, words.length, sizeof words.length);
    tagLength = words.tagLength;
    if (wordCount > 0) name.Set(wordStart[0], static_cast<uint32_t>(wordLength[0]));
    restart_ = false;
    position_ = static_cast<int32_t>(tag - textStart_);
    tagStart_ = tag;
    return true;
}

void CTagIterator::ForgetTheText() {
    ForgetNestedTagEnds();
    passedBlocks_.blocks.clear();
    bodyClosers_.Clear();
    parsed_ = nullptr;
    parsedIndex_ = -1;
    blockAsked_ = {};
    wordsPending_ = false;
}

bool CTagIterator::FindTag(const char* wanted) {
    while (Next())
        if (NameIs(wanted != nullptr ? wanted : "")) return true;
    return false;
}

bool CTagIterator::FindTagStartingWith(CText& prefix) {
    const uint32_t prefixLength = prefix.GetCharacterCount();
    while (Next()) {
        if (name.GetCharacterCount() < prefixLength) continue;
        if (prefixLength > 0 && !EqualNoCase(name.GetText(), prefix.GetText(), prefixLength)) continue;
        prefix = name.Text();
        return true;
    }
    return false;
}

void CTagIterator::CopyAttributeIfPresent(int32_t pos, CText& value) const {
    if (wordCount > pos) GetAttribute("", pos, value);
}

bool CTagIterator::FindTagWithArguments(CText& prefix, CText& value1, CText& value2, CText& value3) {
    value1.Clear();
    value2.Clear();
    if (!FindTagStartingWith(prefix)) return false;
    CopyAttributeIfPresent(1, value1);
    CopyAttributeIfPresent(2, value2);
    CopyAttributeIfPresent(3, value3);
    return true;
}

bool CTagIterator::NextWithArguments(CText& value1, CText& value2) {
    value1.Clear();
    value2.Clear();
    if (!Next()) return false;
    CopyAttributeIfPresent(1, value1);
    CopyAttributeIfPresent(2, value2);
    return true;
}

bool CTagIterator::GetAttribute(std::string_view wanted, int32_t pos, CText& value) const {
    std::string_view found;
    if (!FindAttribute(wanted, pos, found)) return false;
    value.Assign(found.data(), static_cast<uint32_t>(found.size()));
    return true;
}

bool CTagIterator::FindAttribute(std::string_view wantedName, int32_t pos, std::string_view& value) const {
    const char* wanted = wantedName.data();
    const auto nameLength = static_cast<int32_t>(wantedName.size());
    if (pos < 0) pos += wordCount;
    if (pos > 0 && pos < wordCount) {
        if (!wordHasEquals[pos] || nameLength == 0) {
            value = ValueOfWord(pos);
            return true;
        }
        if (WordNames(wordStart[pos], wordLength[pos], wanted, nameLength)) {
            value = ValueAfterEquals(wordStart[pos], wordLength[pos], nameLength);
            return true;
        }
    }
    if (nameLength == 0) return false;
    for (int32_t i = 1; i < wordCount; ++i) {
        if (i == pos || !wordHasEquals[i] || !WordNames(wordStart[i], wordLength[i], wanted, nameLength))
            continue;
        value = ValueAfterEquals(wordStart[i], wordLength[i], nameLength);
        return true;
    }
    return false;
}

int32_t CTagIterator::ScanForCloser(const char* after, const char* end, const char* key, int32_t keyLength) {
    // A name that holds a tag start may start inside another such name, and which of two overlapping
    // names counts depends on where the scan starts: such a body is found by walking the text.
    int32_t depth = 1;
    for (int32_t i = 1; after + i + keyLength <= end; ++i) {
        const char* at = after + i;
        if (!EqualNoCase(at, key, keyLength) || IsAsciiAlpha(at[keyLength])) continue;
        if (at[-2] == '<' && at[-1] == '@') {
            ++depth;
        } else if (i >= 3 && at[-3] == '<' && at[-2] == '/' && at[-1] == '@') {
            if (--depth == 0) return i - 3;
        } else {
            continue;
        }
        if (keyLength > 0) i += keyLength - 1;  // skip the key
    }
    return -1;
}

bool CTagIterator::GetTagBody(CText& body) {
    if (wordCount == 0 || tagStart_ == nullptr || name.IsEmpty()) return false;
    const char* after = tagStart_ + tagLength;
    const char* end = textStart_ + TextEnd();
    if (after >= end) return false;
    // The name after its "@" (or its first character), as it follows "<@" and "</@".
    const char* key = name.GetText() + 1;
    const int32_t keyLength = static_cast<int32_t>(name.GetCharacterCount()) - 1;

    std::string upperKey(key, static_cast<size_t>(keyLength));
    for (char& c : upperKey) c = AsciiToUpper(c);
    const auto from = static_cast<int32_t>(after - textStart_);
    int32_t closeAt = -1;
    if (upperKey.find("<@") == std::string::npos && upperKey.find("</@") == std::string::npos) {
        // The parsed form is of the source's bytes while it is read (Next drops it when the length changes).
        const int32_t closer = parsed_ != nullptr && parsed_->GetLength() == sourceLength_
                                   ? parsed_->FindBodyCloser(upperKey, from)
                                   : bodyClosers_.FindCloser(textStart_, sourceLength_, upperKey, from);
        if (closer >= 0 && closer < TextEnd()) closeAt = closer - from;
    } else {
        closeAt = ScanForCloser(after, end, key, keyLength);
    }
    if (closeAt < 0) return false;

    body.Assign(after, static_cast<uint32_t>(closeAt));
    int32_t count = kMaxTagWords;
    const char* starts[kMaxTagWords];
    uint8_t hasEquals[kMaxTagWords];
    int32_t lengths[kMaxTagWords];
    int32_t closingLength = 0;
    TokenizeTag(after + closeAt, count, starts, hasEquals, lengths, closingLength);
    tagLength += closeAt + closingLength;

    if (body.GetCharacterCount() > 0 && body.GetText()[0] == '\r')
        body.SubString(1, body.GetCharacterCount());
    if (body.GetCharacterCount() > 0 && body.GetText()[0] == '\n')
        body.SubString(1, body.GetCharacterCount());
    SkipLineEndAfterTag();
    return true;
}

BlockRole CTagIterator::BlockRoleOfCurrentTag() const {
    return BlockRoleOf(std::string_view(wordStart[0], static_cast<size_t>(wordLength[0])), wordCount);
}

int32_t CTagIterator::ConditionalTagNumber() const {
    // The name is read from word 0, which the block scanner does not copy.
    return ConditionalTagNumberOf(std::string_view(wordStart[0], static_cast<size_t>(wordLength[0])));
}

int32_t CTagIterator::NextConditionalTag(CText& value1, CText& value2) {
    value1.Clear();
    value2.Clear();
    while (Next()) {
        if (const int32_t tag = ConditionalTagNumber()) {
            CopyAttributeIfPresent(1, value1);
            CopyAttributeIfPresent(2, value2);
            return tag;
        }
    }
    return 0;
}

bool CTagIterator::FindConditionalBlock(CText& value1, CText& value2, int32_t& elsePosition,
                                        int32_t& elseLength, int32_t& endPosition, int32_t& endLength) {
    ConditionalBlockBounds bounds;
    const bool found = ScanConditionalBlock(bounds);
    value1.Clear();
    value2.Clear();
    if (found) {
        CopyAttributeIfPresent(1, value1);
        CopyAttributeIfPresent(2, value2);
    }
    elseLength = bounds.elseLength;
    if (bounds.elseLength > 0) elsePosition = bounds.elsePosition;
    if (!found) return false;
    endPosition = bounds.endPosition;
    endLength = bounds.endLength;
    return true;
}

bool CTagIterator::FindBlockOfCurrentTag(ConditionalBlockBounds& bounds) {
    // The parsed form gives a block to the openers alone (an @IF without TRUE and FALSE words, an @IFEQUAL,
    // an @IFEMPTY), so the tag's name need not be read again for one.
    if (ParsedTagIndex() >= 0) {
        if (const ParsedTags::Block* block = ParsedBlock()) {
            bounds = block->bounds;
            return block->found;
        }
    }
    TakeWords();
    if (wordCount == 0 || BlockRoleOfCurrentTag() != BlockRole::kOpener)
        return WalkToBlockFromCurrentTag(bounds);
    const ParsedTags::Block& block = PassedBlockOfCurrentTag();
    bounds = block.bounds;
    return block.found;
}

bool CTagIterator::WalkToBlockFromCurrentTag(ConditionalBlockBounds& bounds) {
    if (blockScanner_ == nullptr) blockScanner_ = std::make_unique<CTagIterator>(*source_);
    blockScanner_->SetPosition(position_);
    return blockScanner_->ScanConditionalBlock(bounds);
}

const ParsedTags::Block* CTagIterator::PassedBlocks::Find(int32_t opener) const {
    const auto opensBefore = [](const ParsedTags::Block& block, int32_t at) {
        return static_cast<int32_t>(block.opener) < at;
    };
    const auto found = std::lower_bound(blocks.begin(), blocks.end(), opener, opensBefore);
    return found != blocks.end() && static_cast<int32_t>(found->opener) == opener ? &*found : nullptr;
}

const ParsedTags::Block& CTagIterator::PassedBlockOfCurrentTag() {
    const char* text = source_->GetText();
    const uint32_t length = source_->GetCharacterCount();
    if (passedBlocks_.text != text || passedBlocks_.length != length) {
        passedBlocks_.text = text;
        passedBlocks_.length = length;
        passedBlocks_.blocks.clear();
    }
    if (const ParsedTags::Block* known = passedBlocks_.Find(position_)) return *known;
    PassBlocksFromCurrentTag();
    return *passedBlocks_.Find(position_);
}

void CTagIterator::PassBlocksFromCurrentTag() {
    if (blockScanner_ == nullptr) blockScanner_ = std::make_unique<CTagIterator>(*source_);
    CTagIterator& scan = *blockScanner_;
    // The scan goes on after the opener, as Next would after finding it again.
    scan.SetPosition(position_);
    scan.restart_ = false;
    std::vector<ParsedTags::Block> found;
    ParsedTags::BlockPass pass(found);
    const auto meet = [&pass](int32_t position, int32_t length, BlockRole role) {
        pass.Meet({position, length, role, static_cast<uint32_t>(position)});
    };
    // The opener counts whatever length a caller has given the current tag since (a body's, say).
    meet(position_, std::max(tagLength, 1), BlockRole::kOpener);
    while (pass.AnyOpen() && scan.Next()) {
        const BlockRole role = scan.BlockRoleOfCurrentTag();
        const ParsedTags::Block* known =
            role == BlockRole::kOpener ? passedBlocks_.Find(scan.position_) : nullptr;
        if (known == nullptr) {
            meet(scan.position_, scan.tagLength, role);
            continue;
        }
        // A known block changes the depth of no walk around it, once closed; a known unclosed one keeps
        // every walk around it from closing too.
        if (!known->found) break;
        scan.position_ = known->bounds.endPosition;
    }
    pass.EndText();
    const auto opensBefore = [](const ParsedTags::Block& a, const ParsedTags::Block& b) {
        return a.opener < b.opener;
    };
    std::vector<ParsedTags::Block>& blocks = passedBlocks_.blocks;
    const auto earlier = static_cast<std::ptrdiff_t>(blocks.size());
    blocks.insert(blocks.end(), found.begin(), found.end());
    if (earlier > 0 && !found.empty() &&
        found.front().opener < blocks[static_cast<size_t>(earlier) - 1].opener)
        std::inplace_merge(blocks.begin(), blocks.begin() + earlier, blocks.end(), opensBefore);
}

ParsedTags::BlockDepth::Meets CTagIterator::NextMetBy(ParsedTags::BlockDepth& walk) {
    while (Next())
        if (const auto meets = walk.Meet(BlockRoleOfCurrentTag());
            meets != ParsedTags::BlockDepth::Meets::kNothing)
            return meets;
    return ParsedTags::BlockDepth::Meets::kNothing;
}

bool CTagIterator::ScanConditionalBlock(ConditionalBlockBounds& bounds) {
    using Meets = ParsedTags::BlockDepth::Meets;
    bounds.elseLength = 0;
    ParsedTags::BlockDepth walk(0);
    for (Meets meets = NextMetBy(walk); meets != Meets::kNothing; meets = NextMetBy(walk)) {
        if (meets == Meets::kEnd) {
            bounds.endPosition = position_;
            bounds.endLength = tagLength;
            return true;
        }
        if (bounds.elseLength == 0) {
            bounds.elsePosition = position_;
            bounds.elseLength = tagLength;
        }
    }
    return false;
}

bool CTagIterator::NextBranchOfBlock() {
    // The parsed form's pass met the tags a walk from here meets, in the same order: where it found the next
    // else-branch tag, the walk does. A walk in a range may end at a tag that runs past it first.
    if (ParsedTagIndex() >= 0 && rangeEnd_ == kWholeText &&
        parsed_->GetLength() == source_->GetCharacterCount() &&
        parsed_->tags_[static_cast<size_t>(parsedIndex_)].position == position_) {
        if (const int32_t next = parsed_->NextElseOf(static_cast<size_t>(parsedIndex_)); next >= 0) {
            SetPosition(next);
            return Next();
        }
    }
    ParsedTags::BlockDepth walk(1);  // the current tag's block
    return NextMetBy(walk) != ParsedTags::BlockDepth::Meets::kNothing;
}

void CTagIterator::RemoveTextBeforeTag() {
    TakeWords();
    name.Keep();
    source_->ReplaceRange(0, static_cast<uint32_t>(position_), CText());
    ForgetTheText();
    textStart_ = tagStart_ = source_->GetText();
    position_ = 0;
    sourceLength_ = source_->GetCharacterCount();
    wordCount = 0;
}

int32_t CTagIterator::TruncateAfterTag() {
    const uint32_t end = static_cast<uint32_t>(position_ + tagLength);
    if (rangeEnd_ != kWholeText) {
        rangeEnd_ = static_cast<int32_t>(end);
        wordCount = 0;
        return tagLength;
    }
    TakeWords();
    name.Keep();
    source_->SubString(0, end);
    ForgetTheText();
    wordCount = 0;
    sourceLength_ = end;
    return tagLength;
}

void CTagIterator::SkipLineEndAfterTag() {
    const char* text = source_->GetText();
    uint32_t length = source_->GetCharacterCount();
    length = std::min(length, static_cast<uint32_t>(rangeEnd_));
    for (const char lineEnd : {'\r', '\n'}) {
        const uint32_t at = static_cast<uint32_t>(position_ + tagLength);
        if (at < length && text[at] == lineEnd) ++tagLength;
    }
}
