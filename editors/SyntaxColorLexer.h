#pragma once

// The editors' lexer: one style per colour class, the classes coming from the classifier. It keeps beside
// the editor, for every line, the state carried into it, how far its look-aheads read and the look-ahead
// results remembered at its start. After an edit, restyling starts at the earliest line whose classes can
// depend on the edited text (a line whose look-ahead read into it) and stops at the first line below the
// edit whose carried state equals the one stored there: from that line on nothing can differ.
// Styling reads the text it is asked for and a bounded share below it: a look-ahead that needs more (an
// opened quote can leave a tag open to the end of a page) stops, its line is styled as if the tag stayed
// open, and the look-ahead reads on in bounded steps while the application is idle; once it has its answer
// the lines from its line down are styled again.
// One styling also styles a bounded share of lines from the last one styled: lines asked for far below it
// (a page opened and moved to its middle or end) are styled at once from the state at the top of a text, a
// bounded way above the lines shown, and the styling goes on from the last styled line in bounded steps
// while the application is idle, giving every line its final style when it gets there. Styles given to lines
// wholly above the window leave the window unpainted: the component would repaint all of it each time.

#include <Qsci/qscilexercustom.h>

#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "editors/SyntaxClassifier.h"

class CSyntaxColorLexer : public QsciLexerCustom, private LookAheadCache {
  public:
    // Style numbers of the colour classes, in table order.
    enum Style {
        kDefaultStyle,
        kCommentStyle,
        kHtmlKeywordStyle,
        kMetaTagKeywordStyle,
        kAttributeNameStyle,
        kAttributeValueStyle,
        kVariableStyle,
        kStyleCount
    };
    static int StyleOfClass(uint8_t colourClass);
    static uint8_t ClassOfStyle(int style);

    explicit CSyntaxColorLexer(QObject* parent = nullptr);

    const char* language() const override { return "HTML and meta tags"; }
    QString description(int style) const override;
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

    CSyntaxClassifier& Classifier() { return classifier_; }
    // Forgets every stored line so that the whole text is styled again (new keywords or settings).
    void RestyleAll();
    // Whether the styles given are final: no look-ahead is waiting to read on and every line asked for is
    // styled from the lines above it.
    bool Settled() const;

  private:
    // Look-ahead results kept per line: the latest few, so that a look-up is constant time and the
    // records stay bounded whatever the text.
    static constexpr size_t kLookAheadsPerLine = 4;
    struct LookAheadSet {
        // lastLineRead counts from the line
        std::array<std::pair<LookAheadKey, LookAheadResult>, kLookAheadsPerLine> entries;
        uint8_t count = 0;
        uint8_t next = 0;  // the entry the next result takes once all are used
    };
    // A large page has hundreds of thousands of lines, so a line's record holds indexes: its carried
    // state in carries_ and its look-ahead results in lookAheadSets_ (0: none).
    struct LineRecord {
        uint32_t start = 0;
        int32_t reach = 0;  // lines below this one that its look-aheads read
        uint32_t lookAheads = 0;
    };

    const LookAheadResult* Find(int32_t line, const LookAheadKey& key) const override;
    void Store(int32_t line, const LookAheadKey& key, const LookAheadResult& result) override;

    // The component tells of an edit before it happens (the only modifications an editor may ask it to
    // send): the edit is taken into the records once it is done, at the next edit or styling.
    void OnModified(int position, int type);
    void TakePendingEdit();
    void ReserveLines(size_t count);
    int32_t EarliestLineReading(int32_t line) const;
    int32_t LineOf(int position) const;
    int PositionOf(int32_t line) const;
    // The index of an equal carry, added when there is none.
    uint32_t CarryIndex(const SyntaxCarry& carry);
    // Drops the carries no line refers to any more.
    void CompactCarries();
    // Makes the table of carries by hash anew, with room for as many again.
    void IndexCarries();
    size_t FirstSlot(size_t hash) const;
    size_t NextSlot(size_t slot) const;
    void ForgetLookAheads(LineRecord& record);
    // Drops the results remembered at line that read the edited line or below it.
    void ForgetLookAheadsReading(int32_t line, int32_t edited);
    void AppendStyles(std::string_view line, const std::vector<uint8_t>& classes);
    // Hands the styles gathered so far to the editor, which goes on from where they end.
    void FlushStyles();
    void SetStyling(const char* styles, qsizetype count);
    // The first line to style when the lines from asked on are asked for: an earlier one whose
    // look-ahead read the edited text, or the first line not yet styled.
    int32_t FirstLineToStyle(int32_t asked);
    // Styles the lines from from down to last, or as far as one bounded step reaches from from.
    void StyleLines(const SyntaxLines& text, int32_t from, int32_t last);
    // Styles the lines shown below the last one styled from the state at the top of a text, starting a
    // bounded way above them; they are styled again once the styling from above gets there.
    void StyleShownLinesAhead(const SyntaxLines& text);
    // The first and last lines the window shows.
    std::pair<int32_t, int32_t> ShownLines(int32_t lineCount) const;
    // The editor counts the text as styled up to the end of the lines styled, from above or ahead.
    void MarkStyledEnd(int32_t lineCount);
    // One idle step: the first unfinished look-ahead reads on, or once none waits, the styling goes on
    // from the last line styled.
    void StyleWhileIdle();
    // The lines from the earliest one waiting for a look-ahead count as not styled.
    void DropUnfinished();

    CSyntaxClassifier classifier_;
    std::vector<LineRecord> lines_;
    // Distinct carries, index 0 the state at the top of a text.
    std::vector<SyntaxCarry> carries_;
    // The carries by hash, for finding an equal one: open addressing in a table at most half full, so a
    // look-up touches one place in memory however many carries there are (a damaged page can have one
    // per line).
    static constexpr uint32_t kNoCarry = UINT32_MAX;
    struct CarrySlot {
        size_t hash = 0;
        uint32_t index = kNoCarry;
    };
    std::vector<CarrySlot> carrySlots_;        // a power of two long
    std::vector<LookAheadSet> lookAheadSets_;  // index 0 unused
    std::vector<uint32_t> freeLookAheadSets_;
    int32_t validLines_ = 0;    // lines styled from the current text; records below are kept for comparison
    int32_t largestReach_ = 0;  // of every line styled since the records were made
    struct PendingEdit {
        int32_t line = -1;  // the edited line; -1 when none is pending
        int32_t lineCount = 0;
        bool atLineStart = false;
    } pendingEdit_;
    int32_t dirtyFirst_ = -1;
    int32_t dirtyLast_ = -1;
    std::vector<uint8_t> classes_;
    QByteArray styles_;
    std::vector<std::unique_ptr<UnfinishedLookAhead>> unfinished_;
    int32_t wanted_ = -1;  // the last line asked for since the text last changed above it
    // The lines styled ahead of the last line styled from above; -1 when none.
    int32_t aheadFirst_ = -1;
    int32_t aheadLast_ = -1;
    QTimer idleTimer_;
    mutable LookAheadResult found_;
};
