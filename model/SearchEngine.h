#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Pattern.h"
#include "foundation/Text.h"

// Where a find matched in the engine's text: position -1 when there is no match.
class CTextMatch {
  public:
    CTextMatch() = default;
    virtual ~CTextMatch() = default;

    // Position -1, length 0.
    virtual void Reset();
    void SetMatch(int32_t position, int32_t length);
    int32_t GetPosition() const { return position_; }
    int32_t GetLength() const { return length_; }

  private:
    int32_t position_ = -1;
    int32_t length_ = 0;
};

// A match inside one numbered text property of an action or a document (property id and row).
class CActionMatch : public CTextMatch {
  public:
    // Also property 0, row 0, not changed.
    void Reset() override;
    // Stores the property; it counts as changed when the id differs from the one held before.
    void SetProperty(int32_t id, int32_t row);
    int32_t GetPropertyId() const { return propertyId_; }
    int32_t GetRow() const { return row_; }
    bool IsPropertyChanged() const { return propertyChanged_; }

  private:
    int32_t propertyId_ = 0;
    int32_t row_ = 0;
    bool propertyChanged_ = false;
};

// The replacement text of a regular-expression replace, split into literal pieces and references to
// groups of the match ("\0" the whole match, "\1" to "\9" the groups).
class CReplacement {
  public:
    enum Kind : int32_t { kNone = 0, kLiteral = 1, kGroup = 2 };
    struct Piece {
        Kind kind = kNone;
        CText text;         // a literal piece's characters
        int32_t group = 0;  // a group piece's group number
    };

    virtual ~CReplacement() = default;

    // A backslash followed by a digit becomes a group piece, preceded by a literal piece with the
    // characters since the previous one (also when there are none); the characters after the last group
    // piece form a final literal piece. Any other backslash is an ordinary character.
    void Parse(const CText& text);
    int32_t GetCount() const { return static_cast<int32_t>(pieces_.size()); }
    // Copies piece index into out when there is one; out stays as it is otherwise.
    int32_t GetPiece(int32_t index, Piece& out) const;
    const std::vector<Piece>& Pieces() const { return pieces_; }

  private:
    std::vector<Piece> pieces_;
};

// How a regular expression, and a plain search that ignores case, reads the subject (and the pattern,
// which comes in the subject's encoding).
enum class ExpressionCharacters : int32_t {
    kBytes,        // every byte a character, only ASCII letters have a case: the "C" locale
    kUtf8,         // a UTF-8 text: "." and classes take whole characters, every letter has its case
    kWindows1252,  // a windows-1252 text: every byte a character, its letters classed and cased as such
};

// The text that every match of a POSIX extended expression begins with, spelt by its first items (plain
// characters, groups that no repetition follows); "" when it has none, or when an alternative or a
// back-reference could let a match begin otherwise. Only ASCII characters are taken unless every byte is a
// character (bytesAreCharacters).
std::string LeadingLiteral(std::string_view expression, bool bytesAreCharacters);

// Finds a pattern in a text and replaces what it found: plain text (exact bytes, or case ignored) or POSIX
// extended regular expressions, matched line by line under the "C" rules over the subject's characters.
// Positions and lengths always count the subject's bytes. Every text is searched with its own line ends: a
// regular expression takes CR LF, a lone CR and a lone LF each as one line end ("^" matches after it, "$"
// before it, "." never matches it), no match starts between a CR and its LF, and a text that ends with a
// line end has no empty line after it. Each match is decided with the text before it in view: "^", "\b"
// and "\<" read the character before, and right after a match the matched text's last one, so that Replace
// one by one and Replace All find what Find Next finds. Expressions are matched in time linear in the text
// (foundation/Pattern.h); one the matcher refuses, or an invalid one, finds nothing, and PatternRefusal
// says why. The engine searches and edits its own copy of the text (the subject); GetText hands the result
// back.
//
// A client calls FindFirst, then alternates ReplaceMatch (or nothing) with FindNext until it answers 1.
// After an empty match the next search starts one character further, so a pattern that can match the
// empty string still moves on.
class CSearchEngine {
  public:
    CSearchEngine();
    CSearchEngine(const CText& pattern, bool ignoreCase, bool regularExpression);
    virtual ~CSearchEngine();
    CSearchEngine(const CSearchEngine&) = delete;
    CSearchEngine& operator=(const CSearchEngine&) = delete;

    // A regular expression is compiled here; every search with one that is invalid or refused finds nothing.
    void SetPattern(const CText& pattern, bool ignoreCase, bool regularExpression);
    // Why the expression cannot be searched for, as a sentence; empty when it can (or for a plain text).
    const std::string& PatternRefusal() const;
    // Bytes until set; the pattern is compiled again for the characters.
    void SetExpressionCharacters(ExpressionCharacters characters);
    // A literal text, or in regular-expression mode a text whose "\0" to "\9" stand for groups.
    int32_t SetReplacement(const CText& text);
    // The literal replacement, or in regular-expression mode the text the last replace inserted; answers
    // its number of characters.
    int32_t GetReplacementText(CText& out) const;
    // What the searches answer.
    enum : int32_t { kFound = 0, kNotFound = 1 };
    // Takes text as the subject and searches it from start: 0 when found, 1 when not.
    virtual int32_t FindFirst(CTextMatch& match, const CText& text, int32_t start);
    // As FindFirst, the text given as bytes: they are copied once, straight into the subject.
    int32_t FindFirstInBytes(CTextMatch& match, std::string_view text, int32_t start);
    // Searches on after match: 0 when found, 1 when not. extra is not used.
    virtual int32_t FindNext(CTextMatch& match, int32_t extra);
    // Replaces the matched range; the match then covers the inserted text. Answers 0.
    virtual int32_t ReplaceMatch(CTextMatch& match);
    // Replaces match and every later one, building the new text in one pass (in a large text, two walks
    // side by side: see ReplaceAllSplit); the match then stands one past the end of the text with length 0.
    // Answers 0.
    virtual int32_t ReplaceAll(CTextMatch& match);
    // How many matches the last ReplaceAll replaced.
    int32_t GetReplaceAllCount() const { return replaceAllCount_; }
    // Asked by Replace All between two matches and by every search between two stretches of the text
    // (SearchWindowBytes), from the thread it runs on. Once it answers true a search finds nothing, and a
    // Replace All ends with the subject as it was and no match counted, so that a text is never half
    // replaced.
    void SetStopCheck(std::function<bool()> stopped) { stopped_ = std::move(stopped); }
    // The last ReplaceAll ended that way.
    bool WasReplaceAllStopped() const { return replaceAllStopped_; }
    virtual void GetText(CText& out) const;
    // The subject as held, without a copy, until it next changes.
    const CText& RawText() const { return subject_; }
    // Hands the subject over without a copy; the engine then holds the empty text.
    void TakeText(CText& out);
    virtual void SetText(const CText& text);
    void SetTextBytes(std::string_view text);

  protected:
    // Where Replace All starts a second walk through the matches, on a worker thread beside the caller's
    // walk, or -1 for one walk: in a text of 1 MB or more, the first line start after its middle. The two
    // give the text one walk gives: the caller's walk goes on past this offset until it meets a match of
    // the second walk, then takes the second walk's text from there.
    virtual int32_t ReplaceAllSplit() const;
    // How far a search reads between two stop checks: a plain search goes on from a window of this many
    // bytes to the next; an expression whose matches never take a line end, to the next window ending
    // with a line end. An expression that can take one is searched in one piece, as is a longer line.
    virtual int32_t SearchWindowBytes() const;
    // Whether an expression search goes straight to the next place where the expression's leading literal
    // stands and tries the expression from there, rather than at every place before it: both find the same.
    virtual bool SkipsToLeadingLiteral() const { return true; }

  private:
    class ExpressionView;
    struct LaterWalk;

    // One walk through the matches: the expression it searches with, the groups of its last match and where
    // it goes on from. The engine has its own; Replace All runs a second one beside it in a large text.
    struct Walk {
        const CPattern* expression = nullptr;
        std::vector<PatternGroup> groups;  // of the last expression search, offsets into the subject
        // Where the text after the last match goes on (past the text that replaced it); -1 when none. A
        // search from there starts one character further after an empty match, and reads the matched
        // text's last character (as the expression reads it) before it.
        int32_t matchEnd = -1;
        bool matchWasEmpty = false;
        std::string matchTail;
        // The last match reached the end of a text that ends with a line end.
        bool matchEndsLastLine = false;
        // The stop check ended the last search.
        bool stopped = false;
        // The last line end looked for in a text searched window by window: from where, in which text, and
        // where it was found (the text's end when none), so that a long line is read for it once.
        struct LineEnd {
            const char* text = nullptr;
            int32_t from = -1;
            int32_t found = -1;
        } lineEnd;
    };
    // Replace All's new text as far as one walk has built it.
    struct Replaced {
        std::string text;
        int32_t copied = 0;  // the subject up to here is in text
        int32_t count = 0;
        size_t lastReplacement = 0;  // where the last replacement lies in text
        size_t lastReplacementLength = 0;
        bool stopped = false;  // the stop check ended the walk
    };

    // Position and length of the first match at or after start; position -1 when none.
    void Search(Walk& walk, int32_t start, int32_t& position, int32_t& length);
    void SearchExpression(Walk& walk, int32_t start, int32_t& position, int32_t& length);
    // The first match of the plain pattern in text at or after start, searched a window at a time; -1 when
    // none or the walk was stopped.
    int32_t FindPlain(Walk& walk, std::string_view text, int32_t start) const;
    // The first match of the expression in text from from to end, searched a window at a time; false when
    // none or the walk was stopped.
    bool ExpressionMatch(Walk& walk, const char* text, int32_t from, int32_t end);
    // Where the window that starts at from ends: past the first line end at or after from + window, or at
    // end.
    int32_t WindowEnd(Walk& walk, const char* text, int32_t from, int32_t end, int32_t window) const;
    // Where the first match in text from from to end can begin: from, or with a leading literal the place
    // where it stands next; -1 when it stands nowhere there.
    int32_t FirstMatchCandidate(const char* text, int32_t from, int32_t end) const;
    // Asks the stop check; a stop ends the walk's search.
    bool StopsSearch(Walk& walk) const;
    int32_t FindFrom(Walk& walk, CTextMatch& match, int32_t start);
    int32_t FindNextOf(Walk& walk, CTextMatch& match);
    // Appends the text before each match and its replacement, from match on, until stopBefore answers
    // true for a match (given the size of the text before it), which is left in match unreplaced; false
    // when no match was left.
    bool ReplaceMatches(Walk& walk, CTextMatch& match, Replaced& replaced,
                        const std::function<bool(const CTextMatch&, size_t)>& stopBefore);
    // Replace All with a second walk from split on, on a worker thread, joined before it returns.
    void ReplaceInTwoWalks(CTextMatch& match, int32_t split, Replaced& replaced);
    // The second walk, from split to the end of the text, on the worker thread.
    void ReplaceFrom(int32_t split, LaterWalk& later);
    // False when the walk could not be made (no memory): the first walk then goes on alone.
    bool WalkFrom(int32_t split, LaterWalk& walked);
    // The text that replaces the current match: the literal, or the pieces with the groups filled in.
    CText BuildReplacement() const;
    void AppendReplacement(const Walk& walk, std::string& out) const;
    // The offset one character after offset, in the subject's characters.
    int32_t NextCharacter(int32_t offset) const;
    void FreeExpression();
    void CompileExpression();
    // The pattern as the expression compiles it.
    std::string ExpressionText() const;
    // The pattern compiled as the expression the searches use.
    std::unique_ptr<CPattern> Compile() const;
    // The groups a walk asks of each match: all a replacement can name ("\0" to "\9") that the expression
    // has.
    std::vector<PatternGroup> ReplacementGroups(const CPattern& expression) const;
    // The subject as the expression reads it, made on the first search after a change of the subject.
    const ExpressionView& View();
    void SubjectChanged();
    // A new subject: nothing found in it yet.
    void SubjectReplaced();
    // The upper-cased copy of the subject, kept only for a plain search that ignores ASCII case.
    void RefreshFoldedSubject();
    // A plain search that ignores the case of non-ASCII letters runs as an expression of its characters.
    bool UsesExpression() const {
        return regularExpression_ || (ignoreCase_ && characters_ != ExpressionCharacters::kBytes);
    }
    bool FoldsSubject() const { return ignoreCase_ && !UsesExpression(); }

    CText pattern_;
    bool ignoreCase_ = false;
    bool regularExpression_ = false;
    CText subject_;
    CText foldedSubject_;
    ExpressionCharacters characters_ = ExpressionCharacters::kBytes;
    std::unique_ptr<ExpressionView> view_;
    int32_t replaceAllCount_ = 0;
    std::function<bool()> stopped_;
    bool replaceAllStopped_ = false;
    // The expression's matches never take a line end, so a search may go window by window of lines.
    bool matchesStayInLines_ = false;
    // What every match of the expression begins with, its letters upper-cased when the case is ignored; ""
    // when a search tries the expression at every place.
    std::string leadingLiteral_;
    std::unique_ptr<CPattern> expression_;
    Walk walk_;
    CReplacement replacement_;
    CText replacementText_;
};
