#pragma once

// The editing component shared by the text view and the HTML edit control: a QScintilla editor that
// holds a text's bytes in the text's own encoding and line ends, asks before every change (the component
// itself has no veto, so keys, input method, paste, drops and commands are checked here first, with
// read-only mode as the backstop), refuses characters the text's encoding cannot hold, inserts texts with
// the placeholder rule, and keeps the horizontal scroll range at the longest line.

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "editors/LineLengthCounts.h"
#include "foundation/Text.h"
#include "platform/ModelText.h"
#include "platform/Resources.h"

class QMenu;

class CTextEditWindow : public QsciScintilla {
  public:
    static constexpr long kSurroundingCharacters = 256;

    // Stands for the selected text in an inserted text.
    static constexpr char16_t kPlaceholder = u'\u00A5';

    explicit CTextEditWindow(QWidget* parent = nullptr);
    ~CTextEditWindow() override;

    // Replaces the whole text by the bytes of a file, without undo and unmodified; a text that is valid
    // UTF-8 is edited as UTF-8, any other as windows-1252.
    void SetFileBytes(const QByteArray& bytes);
    // The whole text in its encoding, line ends as they stand; false when a character cannot be stored.
    bool FileBytes(QByteArray* out) const;
    // The whole text as the component holds it, in UTF-8, read in place: valid until the next edit.
    std::string_view Utf8Bytes() const;
    TextEncoding Encoding() const { return encoding_; }
    void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }
    // Shows the other editor's text, shared: a change in either shows in both.
    void ShareTextOf(const CTextEditWindow& other);
    // Replaces the whole text without undo information; the text keeps the encoding it had.
    void SetWholeText(const QString& text);

    bool IsBufferModified() const;
    void SetSavePoint();
    bool CanUndoChanges() const;
    bool CanRedoChanges() const;

    // Whether the text's encoding can hold every character; otherwise the user is told and false returned.
    // The window may have closed while the user was told.
    bool AcceptsText(const QString& text);
    // Asks first; the selection (or nothing, at the caret) is replaced by the text.
    bool ReplaceSelectionChecked(const QString& text);
    // Asks first; the whole text becomes the bytes (in the text's encoding) as one undo step, only the
    // range between the first and the last difference being replaced. textNow, when it holds the text's
    // UTF-8 bytes as they stand, is taken over (without a copy) for undoing the step.
    bool ReplaceFileBytesChecked(const QByteArray& bytes, CText* textNow = nullptr);
    // Every placeholder becomes the selected text; the caret ends at the first placeholder when nothing
    // was selected, otherwise after the inserted text. One undo step. False when refused.
    bool InsertSnippetText(const QString& text);

    // Also a step the window recorded itself.
    void undo() override;
    void redo() override;

    // The commands that change the text ask first.
    void EditCut();
    void EditPaste();
    void EditUndo();
    void EditRedo();
    void EditDelete();
    void InsertPlaceholder();
    bool CanPasteText() const;
    // The selected text up to its first line end: what Find and Replace search for.
    QString SelectionFirstLine() const;

    // The longest line in characters, line ends included; kept up to date as the text changes.
    int LongestLineLength() const;
    // Sets the horizontal scroll range from the longest line; back to column 0 when every line fits.
    void RefreshScrollWidth();

    // Fills the "HTMLEdit" context menu with its items enabled for the present state; Insert Placeholder only
    // when asked for. Each item carries the command ContextCommand runs.
    void BuildContextMenu(QMenu& menu, bool withPlaceholder);

  protected:
    // Whether the text may change now.
    virtual bool AskEditable() = 0;
    // After every change of the text; not when a whole text is loaded.
    virtual void OnTextChanged() {}
    virtual void InsertMetaTag() {}
    virtual bool OffersPlaceholder() const { return false; }
    virtual void ContextCommand(ResourceId command);

    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // The text around the caret that input methods ask for after each key: the caret's line, at most
    // kSurroundingCharacters on each side of the caret, and the caret and anchor in it.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // textChanged once an edit is done: the component itself tells only of edits about to happen.
    void AnnounceChange();
    // Whether the key may change the text, so that the change is asked for first.
    bool ChangesText(QKeyEvent* event) const;
    QString SelectedText() const;
    long CaretPosition() const;
    void SetLoadedText(const QByteArray& utf8);
    void DropText(const QString& text, QDropEvent* event);
    void InsertWithPlaceholders(const QString& text);
    // Before a typed text: a word after a blank begins a new undo step.
    void StartUndoRunAt(const QString& typed);

    // A large change is undone by the window itself: the component would copy both the removed and the
    // inserted text into its record. Its history holds a marker (a container action) where the step
    // stands, and undoing or redoing the marker swaps the range it changed with the bytes kept here.
    struct SwappedRange {
        long start = 0;
        long length = 0;  // of the range the text holds now
        CText other;      // holds the bytes that undo (or redo) puts in the range's place
        uint32_t otherStart = 0;
        uint32_t otherLength = 0;
        bool undone = false;
    };
    // Shared by the windows that show one text: any of them may undo the step.
    struct SwappedRanges {
        std::map<long, SwappedRange> byMarker;
        long lastMarker = 0;
        std::optional<long> pending;  // the marker the component has just undone or redone
        std::vector<CTextEditWindow*> views;  // every window showing the text
    };
    // Replaces a range without the component recording it.
    void ReplaceRangeUnrecorded(long start, long length, std::string_view bytes);
    // Where a window's caret, selection and view stand, to be put back after the text changed.
    struct ViewPlace {
        CTextEditWindow* view = nullptr;
        long anchor = 0;
        long caret = 0;
        long topLine = 0;  // a line of the text, and the wrapped line of it shown first
        long topSubLine = 0;
        long xOffset = 0;
    };
    // Whether every window can have its place put back after the whole text is set: one plain selection.
    bool ViewsHavePlainSelections() const;
    // The furthest first shown line the window scrolls to in a text of lineCount lines.
    long LastTopLine(long lineCount);
    // Sets the whole text without the component recording it, where a range replacement would walk more
    // bytes: the component re-reads a wholly deleted text's lines without a walk. Every window showing the
    // text keeps the place the replacement of the range from start would leave it.
    void SetWholeTextUnrecorded(std::string_view text, long start, long removed, long inserted);
    // Records the change of a range as a step of the window's own, taking other's block: it holds the
    // range's former bytes at otherStart.
    void RecordSwappedRange(long start, long length, CText& other, uint32_t otherStart, uint32_t otherLength);
    void SwapPendingRange();
    // Ranges whose redo the component has dropped are not needed any more.
    void ForgetUnreachableRanges();
    std::shared_ptr<SwappedRanges> swapped_ = std::make_shared<SwappedRanges>();

    // The longest line is kept by counting the lines of each length: before an edit the lines it may touch
    // leave the count (with a neighbour on each side, where a line end may join or split), and after it
    // the lines now in their place come back. A whole text, and one an edit of many lines leaves, is
    // counted in one pass when the longest line is next asked for.
    int CharactersBetween(long from, long to) const;
    void CountLines(long first, long last, bool add) const;
    void BeginLineLengthEdit(long position, long deleted) const;
    void FinishLineLengthEdit() const;
    struct LineLengthEdit {
        long firstLine = 0;
        long lastLine = -1;
        long linesBefore = 0;
    };
    mutable CLineLengthCounts lineLengths_;
    mutable bool linesCounted_ = false;
    mutable std::optional<LineLengthEdit> lineLengthEdit_;

    TextEncoding encoding_ = TextEncoding::Utf8;
    bool loading_ = false;
    bool changePending_ = false;
    // Announces an edit made by a call from outside once control is back in the event loop.
    QTimer changeTimer_;
    // Typing is undone a run at a time: a word typed after a blank starts a new undo step.
    bool lastTypedBlank_ = false;
};
