#pragma once

// The colouring rules of the HTML and meta-tag editors, without any user-interface type: every byte of a
// line is sorted into one colour class by four passes (comments, HTML tags, meta tags, @@ variables), and
// the state of open comments and tags is carried from the end of one line to the start of the next. The
// rules are byte rules: every character they look at is ASCII, so each byte of a multi-byte character
// takes that character's class. A TAB is a blank everywhere.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The text being coloured, line by line. A line holds its line-end characters (LF, CR or CR LF).
class SyntaxLines {
  public:
    virtual ~SyntaxLines() = default;
    virtual int32_t LineCount() const = 0;
    virtual std::string_view Line(int32_t line) const = 0;
};

// A line without its line-end characters.
std::string_view LineContent(std::string_view line);

enum ColourClass : uint8_t {
    kDefaultText = 0,
    kComment = 1,
    kHtmlKeyword = 2,
    kMetaTagKeyword = 4,
    kAttributeName = 8,
    kAttributeValue = 16,
    kVariable = 32,
};

// Carry flags: what is open at the end of a line.
enum CarryFlag : uint32_t {
    kCommentOpen = 0x01,
    kInHtmlTag = 0x02,
    kInMetaTag = 0x04,
    kInMetaQuote = 0x10,
    kInHtmlQuote = 0x40,
};

// The meta tags nested in each other, each level with its count of open quotes. The carried state is
// copied, compared and kept for every line, and on a damaged page the nesting may deepen with every line:
// so copies share the levels they have in common, and a copy, a comparison and a hash take the same time
// at any depth.
class MetaNesting {
  public:
    MetaNesting() = default;
    MetaNesting(const MetaNesting&) = default;
    MetaNesting(MetaNesting&&) noexcept = default;
    MetaNesting& operator=(MetaNesting other) noexcept;
    ~MetaNesting() { CloseAll(); }

    // The nesting level: 1 inside the outermost tag, 0 outside every tag.
    int32_t Level() const;
    // Open quotes at the nesting level; 0 outside every tag, where they are never set.
    int32_t Quotes() const;
    void SetQuotes(int32_t quotes);
    // A level inside the current one, without open quotes.
    void Open();
    // Back to the level outside the current one (none at level 0).
    void Close();
    void CloseAll();
    // Whether any level has open quotes.
    bool AnyQuotesOpen() const;
    size_t Hash() const;
    bool operator==(const MetaNesting& other) const;

  private:
    struct Tag;
    std::shared_ptr<Tag> innermost_;
};

// Everything carried from the end of one line to the start of the next.
struct SyntaxCarry {
    uint32_t flags = 0;
    int32_t commentKind = 0;
    int32_t metaCommentDepth = 0;  // "<@COMMENT" blocks open inside an open meta comment, itself counted
    MetaNesting metaNesting;
    char metaQuoteChar = 0;
    int32_t htmlQuoteCount = 0;
    char htmlQuoteChar = 0;
    int32_t nestedMetaDepth = 0;
    int32_t htmlResumeState = 0;
    std::string htmlTagName;

    bool operator==(const SyntaxCarry&) const = default;
};

// Where a look-ahead stands when it enters a line: the results of look-aheads are remembered per line
// under this key, so that runs meeting in the same state read the rest of the text only once. A success is
// remembered under the exact key; a failure under the key with depth 0 (a running look-ahead is never at
// depth 0), since it answers for every depth above its fall.
struct LookAheadKey {
    uint8_t meta = 0;  // 0: the HTML look-ahead, 1: the meta look-ahead
    uint8_t mode = 0;
    char quote = 0;
    int32_t depth = 0;  // the tags still waiting for their ">"
    int32_t count = 0;

    bool operator==(const LookAheadKey&) const = default;
};

struct LookAheadResult {
    bool succeeds = false;
    int32_t lastLineRead = 0;  // the result depends on the text up to this line
    // Of a failure: how far the depth fell below its value at the line's start on the way to the end of
    // the text. A run entering the line in the same mode, quote and count fails when its depth is larger.
    int32_t fall = 0;
};

class LookAheadCache {
  public:
    virtual ~LookAheadCache() = default;
    virtual const LookAheadResult* Find(int32_t line, const LookAheadKey& key) const = 0;
    virtual void Store(int32_t line, const LookAheadKey& key, const LookAheadResult& result) = 0;
};

// A look-ahead that stopped before its answer because it had read its share, to be read on later.
class UnfinishedLookAhead {
  public:
    virtual ~UnfinishedLookAhead() = default;
    // The line whose classes wait for the answer: they were given as if the look-ahead failed.
    virtual int32_t Line() const = 0;
    // Reads on, about bytes more at most; true once the answer is known and left in the cache.
    virtual bool ReadOn(const SyntaxLines& text, LookAheadCache& cache, size_t bytes) = 0;
};

class CSyntaxClassifier {
  public:
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // HTML tag names, compared in upper case.
    void SetKeywords(const std::vector<std::string>& names);
    bool HasKeywords() const { return !keywords_.empty(); }

    const SyntaxCarry& Carry() const { return carry_; }
    void SetCarry(const SyntaxCarry& carry) { carry_ = carry; }
    void ResetCarry() { carry_ = SyntaxCarry(); }

    // Not owned; null classifies without remembering look-ahead results.
    void SetLookAheadCache(LookAheadCache* cache) { cache_ = cache; }

    // Classifies one line from the carried state and leaves the state for the next line. classes gets one
    // cell per byte of the line's content and one for its line end. Does nothing while disabled.
    void ClassifyLine(const SyntaxLines& text, int32_t line, std::vector<uint8_t>& classes);
    // The last line that the look-aheads of the last ClassifyLine read.
    int32_t LookAheadReach() const { return reach_; }

    // With a cache, look-aheads read the lines up to lastFreeLine, then together no more than bytes
    // beyond them: one that would read further stops unfinished, and its line is classified as if it
    // failed. Without a limit (the default) every look-ahead reads to its answer.
    void LimitLookAheads(int32_t lastFreeLine, size_t bytes);
    void UnlimitLookAheads();
    // The look-aheads that stopped unfinished since the last call.
    std::vector<std::unique_ptr<UnfinishedLookAhead>> TakeUnfinished() { return std::move(unfinished_); }

    void MarkComments(std::string_view line, uint8_t* classes);
    void MarkHtmlTags(const SyntaxLines& text, int32_t line, uint8_t* classes);
    void MarkMetaTags(const SyntaxLines& text, int32_t line, uint8_t* classes);
    static void MarkVariables(std::string_view line, uint8_t* classes);

    // Class 2: a name of the keyword list; class 4: a tag of the tag dictionary other than the comment tag.
    // A keyword's bytes from start on get the class (start -1: none).
    bool IsKeyword(std::string_view name, uint8_t colourClass, int32_t start, uint8_t* classes,
                   int32_t classCount) const;

    // Offset of the earliest comment start in text and its kind (1 "<!--", 2 "<@COMMENT>", 3 "<@!"), or -1.
    static int32_t FindCommentStart(std::string_view text, int32_t* kind);
    // How many bytes of text (from a comment start, or the line start of an open comment) the comment
    // takes; stillOpen tells whether it runs past the end of the line. metaDepth carries the nesting of a
    // meta comment (0 at its start).
    static int32_t FindCommentEnd(std::string_view text, int32_t kind, int32_t* metaDepth, bool* stillOpen);

  private:
    bool enabled_ = true;
    std::unordered_set<std::string> keywords_;
    SyntaxCarry carry_;
    LookAheadCache* cache_ = nullptr;
    int32_t reach_ = 0;
    int32_t lastFreeLine_ = INT32_MAX;
    size_t bytesBeyond_ = 0;
    std::vector<std::unique_ptr<UnfinishedLookAhead>> unfinished_;

    // Runs a look-ahead from (line, column) within the limit; an unfinished one answers false.
    template <typename Automaton>
    bool LookAhead(const SyntaxLines& text, int32_t line, int32_t column);
};

// The "<" that a ">" at (line, column) closes: the nearest "<" before it outside quotes (colourClass 2),
// or the nearest one followed by "@" or "/@" (colourClass 4). False when there is none.
bool FindOpeningTag(const SyntaxLines& text, uint8_t colourClass, int32_t* line, int32_t* column);
