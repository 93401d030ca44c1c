#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Text.h"

// Most words (tag name and attributes) a tag may have.
inline constexpr int32_t kMaxTagWords = 12;

// Where the tags nested in other tags' words end: (start, end) offsets from text, sorted by start (see
// TokenizeTag).
struct NestedTagEnds {
    const char* text = nullptr;
    uint32_t length = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ends;
};

// What a tag is to the conditional blocks (the @IF family): an opener, an else-branch tag, a closer, or none.
enum class BlockRole : uint8_t { kNone, kOpener, kElse, kCloser };

// Where a conditional block's first else-branch tag (length 0 when it has none) and its closer stand.
struct ConditionalBlockBounds {
    int32_t elsePosition = 0;
    int32_t elseLength = 0;
    int32_t endPosition = 0;
    int32_t endLength = 0;
};

// The openers ("<@name") and closers ("</@name") of the bodies of one text, found in one pass over it for
// every name at once, so that the closer of any body is found without walking the text again: a text of
// many bodies without closers (or nested tags asking for theirs) is scanned once, not once per tag. A tag
// name is matched, ASCII case ignored, where a character that is no letter follows it.
class BodyCloserIndex {
  public:
    // The position of the closer of the body that starts at from, or -1 when it has none: the first
    // "</@key" from from on that is not matched by a "<@key" after from. key is the tag's name after its
    // first character, in upper case; text holds length characters and a NUL.
    int32_t FindCloser(const char* text, uint32_t length, const std::string& key, int32_t from);
    void Clear();

  private:
    // One name's openers and closers in the order of the text.
    struct Marks {
        std::vector<int32_t> positions;    // of their "<"
        std::vector<int32_t> depthBefore;  // openers minus closers before each
        std::unordered_map<int32_t, std::vector<int32_t>> closersByDepthAfter;  // indexes of positions
    };
    // Names longer than this, or holding white space or angle brackets, are found by a look at every tag
    // start; the others are indexed by every name a tag start may open or close.
    static constexpr size_t kLongestIndexedName = 64;

    void IndexText(const char* text, uint32_t length);
    const Marks& MarksOf(const std::string& key);
    bool Matches(int32_t start, const std::string& key) const;

    const char* text_ = nullptr;
    uint32_t length_ = 0;
    bool indexed_ = false;
    std::vector<int32_t> tagStarts_;  // the "<" of every "<@" and "</@"
    std::unordered_map<std::string, std::vector<int32_t>> startsByName_;
    std::unordered_map<std::string, Marks> marks_;
};

// The parsed form of a text: every tag start with its words (but those inside another tag's words, which
// its handler expands on its own, unless it opens a block without a closer), and where each conditional
// block's opener finds its first else-branch tag and its closer, found in one pass over the text's bytes. It
// depends on nothing but those bytes, so one form serves every scan of a text of the same bytes, and it never
// changes once parsed (scanners in several threads may read it at once).
class ParsedTags {
  public:
    ParsedTags(const char* text, uint32_t length);

    // Whether the form is of the length characters at text.
    bool Describes(const char* text, uint32_t length) const;
    uint32_t GetLength() const { return length_; }
    // The tags found, and the memory the form holds besides the text's bytes.
    size_t TagCount() const { return tags_.size(); }
    size_t MemoryBytes() const;
    // The position of tag index, and its words (word 0 the name, "@VAR" for "@@name") as ranges of text.
    int32_t PositionOf(size_t index) const { return tags_[index].position; }
    std::string_view WordOf(const char* text, size_t index, int32_t word) const {
        const WordRange range = WordAt(text, index, word);
        return {range.start, range.length};
    }
    std::string_view Bytes() const { return {Chars(), length_}; }
    // The text parsed, for a scanner that reads it with this form (and never edits it).
    const CText& Text() const { return bytes_; }
    int32_t WordCountOf(size_t index) const {
        const uint32_t end =
            index + 1 < tags_.size() ? tags_[index + 1].firstWord : static_cast<uint32_t>(words_.size());
        return static_cast<int32_t>(end - tags_[index].firstWord);
    }
    // Whether tags start in the words of tag index, which then have no records of their own.
    bool WordsHoldTags(size_t index) const { return tags_[index].wordsHoldTags != 0; }
    // BodyCloserIndex::FindCloser over the text parsed: its index of openers and closers is made at the
    // first question and kept with the form, so a text's bodies are found without indexing it per request.
    int32_t FindBodyCloser(const std::string& key, int32_t from) const;

    // A conditional block the parse found: its opener and where its branches end.
    struct Block {
        uint32_t opener = 0;  // the index of the tag that opens it
        bool found = false;
        // No tag that starts in a branch of the block ends past that branch: each branch scans as a text of
        // its own would.
        bool branchesHoldTheirTags = true;
        bool branchesHoldTags = false;  // any tag but its else-branch tags after the opener's end
        ConditionalBlockBounds bounds;
    };

  private:
    friend class CTagIterator;
    // A form is kept as long as its text is expanded, a few of its records for every tag: they are packed,
    // and what few tags have (a block, words far into a long tag) is kept aside.
    struct Tag {
        int32_t position = 0;
        int32_t tagLength = 0;  // 0 for a tag that cannot be split, which ends every search that meets it
        uint32_t firstWord : 31 = 0;  // its words run up to the next tag's first
        // A tag whose words hold tags, which have no records (see EndOfTagHolding).
        uint32_t wordsHoldTags : 1 = 0;
    };
    // A word as a range of its tag: offset 0 (the tag's first character, where no word starts) is word 0
    // of "@@name", which is no range of the text. A tag whose words lie further in or run longer than a
    // word can say has every word's offset kWideWord, and its words in wideWords_.
    struct Word {
        uint16_t offset = 0;
        uint16_t length : 15 = 0;
        uint16_t hasEquals : 1 = 0;
    };
    static constexpr uint16_t kWideWord = UINT16_MAX;
    static constexpr uint32_t kLongestWord = (1u << 15) - 1;
    struct WideWord {
        int32_t offset = 0;  // from the tag's start
        uint32_t length : 31 = 0;
        uint32_t hasEquals : 1 = 0;
    };
    // The first of the wide words of tag, which run up to the next entry's first.
    struct WideTag {
        uint32_t tag = 0;
        uint32_t firstWord = 0;
    };
    // The block that tag index opens, or null; hint (the index of the block found last) makes a search that
    // goes forward, as scans do, take a step or two.
    const Block* BlockOf(size_t index, size_t& hint) const {
        if (blocks_.empty()) return nullptr;
        // A scan goes forward from the block found last, or starts over (a loop's next pass).
        if (hint >= blocks_.size() || blocks_[hint].opener > index) hint = 0;
        if (blocks_[hint].opener == index) return &blocks_[hint];
        if (hint + 1 < blocks_.size() && blocks_[hint + 1].opener == index) return &blocks_[++hint];
        return BlockFurther(index, hint);
    }
    const Block* BlockFurther(size_t index, size_t& hint) const;
    // Keeps the words of the tag at start, which the splitter gave.
    void KeepWords(const char* start, int32_t count, const char* const* wordStart,
                   const uint8_t* wordHasEquals, const int32_t* wordLength);
    // Word word of tag index: its start (word 0 of "@@name" is the name "@VAR"), length and "=".
    struct WordRange {
        const char* start;
        uint32_t length;
        uint8_t hasEquals;
    };
    WordRange WordAt(const char* text, size_t index, int32_t word) const {
        const Tag& tag = tags_[index];
        const Word& kept = words_[tag.firstWord + static_cast<uint32_t>(word)];
        if (kept.offset == 0) return VariableFormName(kept.length);
        if (kept.offset == kWideWord) return WideWordAt(text, index, word);
        return {text + tag.position + kept.offset, kept.length, static_cast<uint8_t>(kept.hasEquals)};
    }
    static WordRange VariableFormName(uint32_t length);
    WordRange WideWordAt(const char* text, size_t index, int32_t word) const;
    // The index of the first tag from position from on, or TagCount() when none starts there; the tags
    // before after are known to start before from. Most searches, after a tag replaced, find the tag at
    // after: that one is answered inline.
    size_t FirstFrom(int32_t from, size_t after) const {
        // Most searches find the tag at after (the next one after a tag replaced) or a few tags on (after a
        // block's else-branch tags and closer): those are stepped over here.
        constexpr size_t kSteppedTags = 4;
        const size_t count = tags_.size();
        const Tag* tags = tags_.data();
        for (size_t found = after, last = std::min(after + kSteppedTags, count); found < last; ++found)
            if (tags[found].position >= from) return found;
        return after + kSteppedTags >= count ? count : FirstFurther(from, after + kSteppedTags);
    }
    size_t FirstFurther(int32_t from, size_t after) const;
    // The tag first (FirstFrom's answer) as a search from from finds it: TagCount() when it cannot be split
    // or a NUL ends the text before it. In a text without NULs it is answered inline.
    size_t Found(size_t first, int32_t from) const {
        if (first < tags_.size() && tags_[first].tagLength != 0 && textEnds_.empty()) return first;
        return FoundPastNul(first, from);
    }
    size_t FoundPastNul(size_t first, int32_t from) const;
    // The tags that start inside another tag (whose words its handler expands on its own) have no records,
    // but in an opener without a closer: a search from inside one (a tag its handler left to the scan) scans
    // its words. The end of the tag before first whose words hold position from and tags; 0 when from lies
    // in none.
    int32_t EndOfTagHolding(size_t first, int32_t from) const {
        if (first == 0 || !tags_[first - 1].wordsHoldTags) return 0;
        const Tag& before = tags_[first - 1];
        const int32_t end = before.position + before.tagLength;
        return from < end ? end : 0;
    }
    // A tag the parse found, whether kept or not, as the conditional blocks see it.
    struct FoundTag {
        int32_t position = 0;
        int32_t tagLength = 0;  // 0 when it cannot be split
        BlockRole role = BlockRole::kNone;
        // Its index among the records; in a scanner's own block pass, its position.
        uint32_t kept = kNotKept;
    };
    static constexpr uint32_t kNotKept = UINT32_MAX;
    // Parses the text into records, but of the tags in the words of tags other than the openers at the
    // positions conditionsKeepingTags gives (in order); answers every tag found.
    std::vector<FoundTag> KeepTags(const char* text, const std::vector<int32_t>& conditionsKeepingTags);
    // The one rule by which a walk from a conditional block's opener meets the tags after it, behind the
    // parse's blocks and a scan's block and branch walks: the openers met less the closers met is the depth,
    // an else-branch tag at depth 1 starts a branch of the block, and the closer that brings the depth to 0
    // ends it. A walk that starts before the opener starts at depth 0, so that a closer before it counts.
    class BlockDepth {
      public:
        enum class Meets { kNothing, kBranch, kEnd };
        explicit BlockDepth(int32_t depth) : depth_(depth) {}
        Meets Meet(BlockRole role) {
            switch (role) {
                case BlockRole::kNone:
                    return Meets::kNothing;
                case BlockRole::kOpener:
                    ++depth_;
                    return Meets::kNothing;
                case BlockRole::kElse:
                    return depth_ == 1 ? Meets::kBranch : Meets::kNothing;
                case BlockRole::kCloser:
                    return --depth_ == 0 ? Meets::kEnd : Meets::kNothing;
            }
            return Meets::kNothing;
        }

      private:
        int32_t depth_;
    };
    // Every opener's walk at once, behind the parse's blocks and a scanner's.
    class BlockPass;
    void FindBlocks(const std::vector<FoundTag>& found);
    // An else-branch tag (the index of its record) that another else-branch tag of its block follows, and
    // where that one stands: a chain's walk from one branch to the next is a look-up.
    struct NextElse {
        uint32_t elseTag = 0;
        int32_t position = 0;
    };
    // The position of the else-branch tag that follows the one of record index in its block; -1 when none
    // does (its closer follows it, or it is no else-branch tag).
    int32_t NextElseOf(size_t index) const;

    const char* Chars() const { return length_ != 0 ? bytes_.GetText() : ""; }

    CText bytes_;  // the text parsed
    uint32_t length_ = 0;
    std::vector<Tag> tags_;
    std::vector<Word> words_;
    std::vector<WideWord> wideWords_;
    std::vector<WideTag> wideTags_;
    std::vector<int32_t> textEnds_;  // the NULs of the text: no search passes one
    std::vector<Block> blocks_;
    std::vector<NextElse> nextElses_;  // by elseTag
    // Made at the first question, which few texts are asked: scanners in several threads may ask at once.
    struct BodyClosers {
        std::mutex mutex;
        BodyCloserIndex index;
    };
    mutable std::once_flag bodyClosersMade_;
    mutable std::unique_ptr<BodyClosers> bodyClosers_;
};

// Splits the tag that starts at text into words without copying them: wordStart, wordHasEquals and
// wordLength receive one entry per word, count (in: the most words accepted; out: the words found) and
// tagLength (characters from the tag's first character through its closing ">", or through the last
// character of the variable name of the "@@name" form). Long form "<@name ...>": words are separated by
// white space outside quotes, square brackets and nested tags, and the tag ends at the first such ">".
// Short form "@@name": word 0 is "@VAR", word 1 the name, which ends at the first character that is not
// a letter, digit, "_" or "$" outside square brackets. False when the tag is not closed before the end
// of the text or has more words than accepted. A tag nested in a word (outside quotes and brackets) is part
// of it up to its own closing ">"; ends, when given, keeps the nested tags' ends between calls over one
// text, so that scanning every tag of deeply nested tags stays linear.
bool TokenizeTag(const char* text, int32_t& count, const char** wordStart, uint8_t* wordHasEquals,
                 int32_t* wordLength, int32_t& tagLength, NestedTagEnds* ends = nullptr);

// Word 0 of a scanner's current tag, its name with its "@" or "/@" ("@VAR" for "@@name"): a range of the
// source, made a text only when it is read as one, so that a scan whose tags are dispatched by their parsed
// form copies no names. Compared ignoring ASCII case, as texts are.
class TagName {
  public:
    uint32_t GetCharacterCount() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    bool EqualBytes(const char* other, uint32_t length) const {
        if (length != length_) return false;
        for (uint32_t i = 0; i < length; ++i)
            if (UpperCaseTable[static_cast<uint8_t>(start_[i])] !=
                UpperCaseTable[static_cast<uint8_t>(other[i])])
                return false;
        return true;
    }
    bool operator==(const CText& other) const {
        return EqualBytes(other.GetText(), other.GetCharacterCount());
    }
    const CText& Text() const;
    operator const CText&() const { return Text(); }
    const char* GetText() const { return Text().GetText(); }

  private:
    friend class CTagIterator;
    void Set(const char* start, uint32_t length) {
        start_ = start;
        length_ = length;
        copied_ = false;
    }
    // Copies the name out of the source, which is about to be edited.
    void Keep() const { Text(); }

    mutable const char* start_ = nullptr;
    uint32_t length_ = 0;
    mutable bool copied_ = true;
    mutable CText text_{15u};
};

// Walks a text and stops at each meta tag in turn ("<@", "</@" or "@@" starts one), splitting it into
// words that stay ranges of the text. The scanner does not own the text; the caller keeps it alive, and
// any edit of it (by the caller or by the editing operations below) invalidates the words until the next
// search. What the scanner learnt of the text's blocks and bodies holds while the text keeps its buffer and
// length; a caller that edits the text in place otherwise gives it again with ScanText.
class CTagIterator {
  public:
    explicit CTagIterator(CText& source);
    virtual ~CTagIterator() = default;
    CTagIterator(const CTagIterator&) = delete;
    CTagIterator& operator=(const CTagIterator&) = delete;

    // Starts over at the beginning of another text, forgetting all it learnt of the last one, so that one
    // scanner serves text after text.
    void ScanText(CText& source);
    // The next search starts exactly at pos; no tag is current. (Inline: the expansion sets it after every
    // tag it replaces.)
    void SetPosition(int32_t pos) {
        ForgetNestedTagEnds();
        sourceLength_ = source_->GetCharacterCount();
        position_ = pos;
        const char* buffer = source_->GetText();
        tagStart_ = buffer != nullptr && pos >= 0 && static_cast<uint32_t>(pos) <= sourceLength_
                        ? buffer + pos
                        : nullptr;
        restart_ = true;
        wordCount = 0;
        wordsPending_ = false;
    }
    void Reset() { SetPosition(0); }
    // A scanner of this one's source, range and parsed form, its next search starting exactly at pos, so that
    // it can look ahead while this one keeps its current tag. This scanner keeps it, knowing nothing of the
    // text but where this one's searches stand, until the next call.
    CTagIterator& ScannerAhead(int32_t pos);

    // Moves to the next tag: from the current tag's start + 1, or from the set position. False at the end
    // of the text, and also at a tag that cannot be split (unclosed, or more than 12 words), which ends
    // the scan.
    bool Next();
    // Next, except that a tag the parsed form gives leaves its words (wordCount, wordStart, wordHasEquals,
    // wordLength, name) to TakeWords, which must come before they are read: a caller that answers the tag
    // from the parsed form alone takes none.
    bool NextLeavingWords();
    void TakeWords() {
        if (wordsPending_) TakeParsedWords();
    }
    // The block the current tag opens as the parsed form keeps it (an opener's, never an inline @IF's); null
    // when the form gives none. Its callers take the block's bounds and branches from what it found.
    const ParsedTags::Block* FindParsedOpener() const {
        return ParsedTagIndex() >= 0 ? ParsedBlock() : nullptr;
    }
    // True when the name of the current tag equals the given one, ignoring case. (Inline, so that a
    // literal's length is known where it is written.)
    bool NameIs(const char* other) const {
        return name.EqualBytes(other, static_cast<uint32_t>(std::strlen(other)));
    }
    // Next until the tag's name equals name (ASCII case ignored).
    bool FindTag(const char* name);
    // Next until the tag's name begins with prefix (case ignored); prefix then becomes the full name.
    bool FindTagStartingWith(CText& prefix);
    // Empties value1 and value2, finds a tag starting with prefix and copies its attributes 1, 2 and 3
    // into the values where the tag has them; value3 keeps its old text when the tag has no word 3.
    bool FindTagWithArguments(CText& prefix, CText& value1, CText& value2, CText& value3);
    // Empties both values, moves to the next tag and copies its attributes 1 and 2 where it has them.
    bool NextWithArguments(CText& value1, CText& value2);

    // An attribute of the current tag, with one pair of enclosing quotes removed. pos != 0 picks a word
    // by position (negative counts from the end): a word without "=" is the value itself, a NAME=value
    // word gives its value when NAME is name or name is empty. Failing that, every other NAME=value word
    // is searched for name (case ignored). False, value unchanged, when nothing fits.
    bool GetAttribute(const char* name, int32_t pos, CText& value) const {
        return GetAttribute(NameOrEmpty(name), pos, value);
    }
    bool GetAttribute(std::string_view name, int32_t pos, CText& value) const;
    // The same attribute as a range of the source, nothing copied.
    bool FindAttribute(const char* name, int32_t pos, std::string_view& value) const {
        return FindAttribute(NameOrEmpty(name), pos, value);
    }
    bool FindAttribute(std::string_view name, int32_t pos, std::string_view& value) const;
    // The value FindAttribute gives for word pos (0 < pos < wordCount) without a name: the word, or what
    // follows the first "=" of a NAME=value word, one pair of enclosing quotes removed. (Inline: a handler
    // that knows its words' positions reads each through it.)
    std::string_view ValueOfWord(int32_t pos) const {
        std::string_view word(wordStart[pos], static_cast<size_t>(wordLength[pos]));
        if (wordHasEquals[pos]) word.remove_prefix(word.find('=') + 1);
        return WithoutQuotes(word);
    }
    // The text without one pair of enclosing quotes, as CText::StripQuotes removes them.
    static std::string_view WithoutQuotes(std::string_view text) {
        if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
            return text.substr(1, text.size() - 2);
        return text;
    }
    // The text between the current opening tag and its matching closing tag (same name after "</",
    // nesting counted, case ignored), without one leading CR and then one LF. The current tag then
    // covers opening tag, body, closing tag and one CR and then one LF after it. False, nothing changed,
    // when there is no closing tag.
    bool GetTagBody(CText& body);

    // Moves through the conditional tags (the @IF family with its else and closing words); answers the
    // tag number of the next one, 0 at the end.
    int32_t NextConditionalTag(CText& value1, CText& value2);
    // Starting before a conditional block's opening tag, finds the first else-branch tag at the block's
    // own depth and the block's closing tag. An @IF with three or more words is an inline condition and
    // opens no block. value1 and value2 end with the first two attributes of the last conditional tag.
    bool FindConditionalBlock(CText& value1, CText& value2, int32_t& elsePosition, int32_t& elseLength,
                              int32_t& endPosition, int32_t& endLength);
    // The same from the current tag, a conditional block's opener, over the whole rest of the source:
    // positions are the source's, and the current tag stays current.
    bool FindBlockOfCurrentTag(ConditionalBlockBounds& bounds);
    // Moves from the current tag, an opener or else-branch tag of a conditional block, to the block's next
    // tag at the block's own depth: its next else-branch tag or its closer. False when the text ends first.
    bool NextBranchOfBlock();
    // What the parsed form knows of the tags in the branches of the block of the current tag, an opener:
    // the block is found and its branches hold no tag but its own else-branch tags, or hold the tags that
    // start in them (so that a branch scans as a text of its own); else unknown.
    enum class BranchTags { kUnknown, kNone, kHeld };
    BranchTags TagsOfBranches() const { return TagsOfBranches(FindParsedOpener()); }
    // The same of the block FindParsedOpener found (null: unknown).
    static BranchTags TagsOfBranches(const ParsedTags::Block* block) {
        if (block == nullptr || !block->found) return BranchTags::kUnknown;
        if (!block->branchesHoldTags) return BranchTags::kNone;
        return block->branchesHoldTheirTags ? BranchTags::kHeld : BranchTags::kUnknown;
    }
    // Scans the characters from from to end (a branch whose tags it holds) as if they were the whole text:
    // no search passes end, and a truncation after a tag ends the range there, leaving the text as it is.
    void LimitTo(int32_t from, int32_t end);
    // The end of the range LimitTo gave (moved by a truncation after a tag); kWholeText without one.
    static constexpr int32_t kWholeText = INT32_MAX;
    int32_t RangeEnd() const { return rangeEnd_; }
    // Where the text being scanned ends: at the end of LimitTo's range, or of the text.
    int32_t TextEnd() const { return std::min(rangeEnd_, static_cast<int32_t>(sourceLength_)); }
    // From now on, the searches of Next and the blocks of FindBlockOfCurrentTag's openers are taken from
    // parsed, which must be the parsed form of the source's bytes and outlive its use here; the scanner
    // forgets it when the source is edited through the scanner or another text is scanned.
    void ReadParsedForm(const ParsedTags* parsed) {
        parsed_ = parsed;
        parsedIndex_ = -1;
        nextRecord_ = 0;
        blockAsked_ = {};
    }
    // The parsed form that gave the current tag and the tag's index in it; null and -1 when no parsed form
    // gave it (none is read, or the tag lies in another tag's words, which the form keeps no records of).
    const ParsedTags* ParsedForm() const { return parsedIndex_ >= 0 ? parsed_ : nullptr; }
    int32_t ParsedTagIndex() const { return parsed_ != nullptr ? parsedIndex_ : -1; }

    // Deletes the text before the current tag, which then starts the text.
    void RemoveTextBeforeTag();
    // Keeps only the text up to the end of the current tag; answers the tag's length.
    int32_t TruncateAfterTag();
    // The current tag takes in one CR and then one LF right after it, so that whoever replaces the tag
    // replaces its line end too; the source is not changed.
    void SkipLineEndAfterTag();

    int32_t GetPosition() const { return position_; }
    const char* GetTagStart() const { return tagStart_; }
    const CText& GetSource() const { return *source_; }

    // The current tag, read directly by clients.
    int32_t wordCount = 0;
    const char* wordStart[kMaxTagWords] = {};
    uint8_t wordHasEquals[kMaxTagWords] = {};
    int32_t wordLength[kMaxTagWords] = {};
    TagName name;
    int32_t tagLength = 0;

  private:
    static std::string_view NameOrEmpty(const char* name) { return name != nullptr ? name : ""; }
    // Copies attribute pos into value when the tag has more than pos words.
    void CopyAttributeIfPresent(int32_t pos, CText& value) const;
    // The tag number of the current tag when it is a conditional tag, else 0.
    int32_t ConditionalTagNumber() const;
    // What the current tag is to the conditional blocks.
    BlockRole BlockRoleOfCurrentTag() const;
    // After an edit of the source the recorded ends no longer hold.
    void ForgetNestedTagEnds() {
        nestedTagEnds_.text = nullptr;
        nestedTagEnds_.ends.clear();
    }
    // Forgets all the scanner learnt of the source: it was edited, or another text is scanned.
    void ForgetTheText();
    // Next from position_ on, without the record: splits the tag at start, the first tag start from
    // position_ on (null when there is none).
    bool FindAndSplitTag(const char* start);
    // The offset from after of the closer of a body whose name (key, keyLength characters) holds a tag
    // start, found by walking the text up to end; -1 when there is none.
    static int32_t ScanForCloser(const char* after, const char* end, const char* key, int32_t keyLength);
    // The block the current tag opens, found in the parsed form; null when it opens none there. Asked a
    // few times for one opener, it is found once.
    const ParsedTags::Block* ParsedBlock() const {
        if (blockAsked_.index == parsedIndex_ && blockAsked_.position == position_) return blockAsked_.block;
        const auto index = static_cast<size_t>(parsedIndex_);
        const ParsedTags::Block* block =
            parsed_->tags_[index].position == position_ ? parsed_->BlockOf(index, blockHint_) : nullptr;
        blockAsked_ = {parsedIndex_, position_, block};
        return block;
    }
    // Makes the tag a recorded search found current, its words left to TakeWords; false when it found none.
    bool TakeParsedTag(size_t index);
    // The words of the current tag, from the parsed form.
    void TakeParsedWords();
    // True when the current tag ends within LimitTo's range (or the text); else no tag is current.
    bool WithinRange();
    // Next until a tag that walk meets as a branch of its block or its end; what it met, kNothing when the
    // text ends first.
    ParsedTags::BlockDepth::Meets NextMetBy(ParsedTags::BlockDepth& walk);
    // FindConditionalBlock without the attribute values: the walk from before a block's opener.
    bool ScanConditionalBlock(ConditionalBlockBounds& bounds);
    // FindBlockOfCurrentTag without the record or a parsed form, at a tag that opens no block: the walk from
    // it.
    bool WalkToBlockFromCurrentTag(ConditionalBlockBounds& bounds);
    // The block the current tag, an opener, opens: found by a block pass from it, which finds those of the
    // openers it meets too, unless an earlier pass over the same text met it.
    const ParsedTags::Block& PassedBlockOfCurrentTag();
    // The block pass from the current tag, an opener, up to its closer or the end of the text: a block an
    // earlier pass found is passed over whole.
    void PassBlocksFromCurrentTag();

    CText* source_;
    const char* textStart_ = nullptr;
    const char* tagStart_ = nullptr;
    int32_t position_ = 0;
    uint32_t sourceLength_ = 0;
    bool restart_ = true;
    NestedTagEnds nestedTagEnds_;
    // The blocks the block passes of this scanner found, for the text (buffer and length) they read: sorted
    // by opener, which holds the opener's position.
    struct PassedBlocks {
        const char* text = nullptr;
        uint32_t length = 0;
        std::vector<ParsedTags::Block> blocks;
        const ParsedTags::Block* Find(int32_t opener) const;
    };
    PassedBlocks passedBlocks_;
    BodyCloserIndex bodyClosers_;
    std::unique_ptr<CTagIterator> blockScanner_;  // scans ahead for FindBlockOfCurrentTag
    std::unique_ptr<CTagIterator> scannerAhead_;  // ScannerAhead's
    const ParsedTags* parsed_ = nullptr;
    int32_t parsedIndex_ = -1;
    size_t nextRecord_ =
        0;  // of the parsed form: the first record after the current tag, where searches go on
    mutable size_t blockHint_ = 0;  // for ParsedTags::BlockOf
    struct BlockAsked {
        int32_t index = -1;  // of the tag in the parsed form
        int32_t position = 0;
        const ParsedTags::Block* block = nullptr;
    };
    mutable BlockAsked blockAsked_;  // the last answer of ParsedBlock
    bool wordsPending_ = false;      // the current tag's words are still in the parsed form
    int32_t rangeEnd_ = kWholeText;  // of LimitTo's range
};
