#include "editors/TextEditWindow.h"

#include <Qsci/qscicommandset.h>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <algorithm>
#include <string_view>

#include "editors/TextEditAccessible.h"
#include "editors/resources/EditorIds.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "shell/resources/AppIds.h"

namespace {

using namespace AppIds;

// The line end a new line gets: the first one of the text, CR LF for a text without one.
int LineEndModeOf(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\n') < 0   ? bytes.indexOf('\r')
                          : bytes.indexOf('\r') < 0 ? bytes.indexOf('\n')
                                                    : std::min(bytes.indexOf('\n'), bytes.indexOf('\r'));
    if (end < 0) return QsciScintillaBase::SC_EOL_CRLF;
    if (bytes[end] == '\n') return QsciScintillaBase::SC_EOL_LF;
    return end + 1 < bytes.size() && bytes[end + 1] == '\n' ? QsciScintillaBase::SC_EOL_CRLF
                                                            : QsciScintillaBase::SC_EOL_CR;
}

// A loaded text's buffers get this share of its length as room for editing: in a large text more than a
// user types, and less than the component's own step when it grows them (a sixth of the text or more).
constexpr qsizetype kEditingRoomShare = 8;

// While it lives, edits of the text leave nothing to undo: the component copies no removed or inserted
// bytes into its undo record.
class UndoCollectionPause {
  public:
    explicit UndoCollectionPause(QsciScintillaBase& editor)
        : editor_(editor), collecting_(editor.SendScintilla(QsciScintillaBase::SCI_GETUNDOCOLLECTION)) {
        editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    }
    ~UndoCollectionPause() { editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, collecting_); }
    UndoCollectionPause(const UndoCollectionPause&) = delete;
    UndoCollectionPause& operator=(const UndoCollectionPause&) = delete;

  private:
    QsciScintillaBase& editor_;
    long collecting_;
};

// Ctrl+Y is the program's Redo key whatever the desktop's own binding.
bool IsRedoKey(const QKeyEvent* event) {
    return event->matches(QKeySequence::Redo) ||
           (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier);
}

// The count bytes of a text from start on; a text without a block has none.
std::string_view BytesAt(const CText& text, uint32_t start, uint32_t count) {
    return count == 0 ? std::string_view() : std::string_view(text.GetText() + start, count);
}

// Where a position of the text stands after the component replaced the removed bytes from start with the
// inserted ones: deleting pulls the positions inside the range to its start, and inserting there leaves them.
long MovedPosition(long position, long start, long removed, long inserted) {
    if (position < start) return position;
    return position > start + removed ? position - removed + inserted : start;
}

// A byte that continues a UTF-8 sequence; every other byte begins a character.
bool ContinuesCharacter(char byte) {
    return (uint8_t(byte) & 0xC0) == 0x80;
}

}  // namespace

CTextEditWindow::CTextEditWindow(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 0L);
    // The component is asked only for the events before an edit: after one it counts the characters from
    // the start of the text for its accessibility event, a frame's time in a large file. The edit is
    // announced once it is done: at the next edit, when the event or call that made it returns, or when
    // control is back in the event loop.
    SendScintilla(SCI_SETMODEVENTMASK, long(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CONTAINER));
    changeTimer_.setSingleShot(true);
    changeTimer_.setInterval(0);
    connect(&changeTimer_, &QTimer::timeout, this, [this] { AnnounceChange(); });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int marker, int) {
                // The text may not change while the component undoes: the range is swapped right after.
                if ((type & SC_MOD_CONTAINER) != 0) swapped_->pending = marker;
                if ((type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) == 0) return;
                AnnounceChange();
                FinishLineLengthEdit();
                BeginLineLengthEdit(position, (type & SC_MOD_BEFOREDELETE) != 0 ? length : 0);
                changePending_ = true;
                changeTimer_.start();
            });
    swapped_->views.push_back(this);
    CTextEditAccessible::InstallFactory();
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if ((updated & SC_UPDATE_SELECTION) != 0) CTextEditAccessible::NotifyCaretMoved(this);
    });
    connect(this, &QsciScintilla::textChanged, this, [this] {
        RefreshScrollWidth();
        if (!loading_) OnTextChanged();
    });
}

CTextEditWindow::~CTextEditWindow() {
    std::erase(swapped_->views, this);
}

void CTextEditWindow::AnnounceChange() {
    if (!std::exchange(changePending_, false)) return;
    changeTimer_.stop();
    ForgetUnreachableRanges();
    emit textChanged();
}

// A handler may ask a question, and the window may close while it is open.
bool CTextEditWindow::event(QEvent* event) {
    const QPointer<CTextEditWindow> open(this);
    const bool handled = QsciScintilla::event(event);
    if (open != nullptr) AnnounceChange();
    return handled;
}

bool CTextEditWindow::viewportEvent(QEvent* event) {
    const QPointer<CTextEditWindow> open(this);
    const bool handled = QsciScintilla::viewportEvent(event);
    if (open != nullptr) AnnounceChange();
    return handled;
}

void CTextEditWindow::SetFileBytes(const QByteArray& bytes) {
    encoding_ = EncodingOf(bytes.constData(), bytes.size());
    SendScintilla(SCI_SETEOLMODE, long(LineEndModeOf(bytes)));
    SetLoadedText(encoding_ == TextEncoding::Utf8 ? bytes : DecodeModelText(bytes).toUtf8());
}

void CTextEditWindow::ShareTextOf(const CTextEditWindow& other) {
    const QScopedValueRollback loading(loading_, true);
    setDocument(other.document());
    std::erase(swapped_->views, this);
    swapped_ = other.swapped_;
    swapped_->views.push_back(this);
    linesCounted_ = false;
    lineLengthEdit_.reset();
    encoding_ = other.encoding_;
}

void CTextEditWindow::SetWholeText(const QString& text) {
    SetLoadedText(text.toUtf8());
}

void CTextEditWindow::SetLoadedText(const QByteArray& utf8) {
    const bool readOnly = isReadOnly();
    const QScopedValueRollback loading(loading_, true);
    linesCounted_ = false;
    lineLengthEdit_.reset();
    setReadOnly(false);
    {
        // Recorded, the old and the new text would each be copied into the undo record, only to be dropped.
        const UndoCollectionPause unrecorded(*this);
        SendScintilla(SCI_CLEARALL);
        // The component fits its text and style buffers to a text put in whole, so the first edit would
        // copy both into fresh memory, a stall that grows with the text. They get room for editing before
        // the text goes in, where making it costs no extra copy.
        SendScintilla(SCI_ALLOCATE,
                      static_cast<unsigned long>(utf8.size() + utf8.size() / kEditingRoomShare));
        SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    }
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    swapped_->byMarker.clear();
    swapped_->pending.reset();
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0L);
    AnnounceChange();
    setReadOnly(readOnly);
}

bool CTextEditWindow::FileBytes(QByteArray* out) const {
    const std::string_view utf8 = Utf8Bytes();
    if (encoding_ == TextEncoding::Utf8) {
        *out = QByteArray(utf8.data(), qsizetype(utf8.size()));
        return true;
    }
    return EncodeModelText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), TextEncoding::Windows1252,
                           out);
}

std::string_view CTextEditWindow::Utf8Bytes() const {
    auto* self = const_cast<CTextEditWindow*>(this);
    return {static_cast<const char*>(self->SendScintillaPtrResult(SCI_GETCHARACTERPOINTER)),
            size_t(self->length())};
}

bool CTextEditWindow::IsBufferModified() const {
    return const_cast<CTextEditWindow*>(this)->SendScintilla(SCI_GETMODIFY) != 0;
}

void CTextEditWindow::SetSavePoint() {
    SendScintilla(SCI_SETSAVEPOINT);
}

bool CTextEditWindow::CanUndoChanges() const {
    return const_cast<CTextEditWindow*>(this)->SendScintilla(SCI_CANUNDO) != 0;
}

bool CTextEditWindow::CanRedoChanges() const {
    return const_cast<CTextEditWindow*>(this)->SendScintilla(SCI_CANREDO) != 0;
}

bool CTextEditWindow::AcceptsText(const QString& text) {
    QByteArray ignored;
    if (encoding_ == TextEncoding::Utf8 || EncodeModelText(text, encoding_, &ignored)) return true;
    for (qsizetype at = 0; at < text.size(); at += text[at].isHighSurrogate() ? 2 : 1) {
        const QString character = text.mid(at, text[at].isHighSurrogate() ? 2 : 1);
        if (!EncodeModelText(character, encoding_, &ignored)) {
            AskFor(this, EditorIds::IDS_CHARACTER_NOT_IN_ENCODING, MB_OK | MB_ICONWARNING, {character});
            break;
        }
    }
    return false;
}

bool CTextEditWindow::ReplaceSelectionChecked(const QString& text) {
    if (!AskEditable() || !AcceptsText(text)) return false;
    replaceSelectedText(text);
    AnnounceChange();
    return true;
}

bool CTextEditWindow::ReplaceFileBytesChecked(const QByteArray& bytes, CText* textNow) {
    if (!AskEditable()) return false;
    // Both texts are read where they are: a copy of a large text costs about as much as searching it.
    const std::string_view now = Utf8Bytes();
    const QByteArray nextBytes = encoding_ == TextEncoding::Utf8 ? bytes : DecodeModelText(bytes).toUtf8();
    const std::string_view next(nextBytes.constData(), size_t(nextBytes.size()));
    // The differing range, widened to whole UTF-8 characters.
    const size_t shorter = std::min(now.size(), next.size());
    size_t prefix = size_t(std::mismatch(now.begin(), now.begin() + ptrdiff_t(shorter), next.begin()).first -
                           now.begin());
    while (prefix > 0 && prefix < now.size() && ContinuesCharacter(now[prefix])) --prefix;
    size_t suffix =
        size_t(std::mismatch(now.rbegin(), now.rbegin() + ptrdiff_t(shorter - prefix), next.rbegin()).first -
               now.rbegin());
    while (suffix > 0 && ContinuesCharacter(now[now.size() - suffix])) --suffix;
    if (prefix + suffix == now.size() && now.size() == next.size()) return true;
    const size_t removed = now.size() - prefix - suffix;
    CText before;
    if (textNow != nullptr && BytesAt(*textNow, 0, textNow->GetCharacterCount()) == now)
        before.TradeBlocks(*textNow);
    else
        before.Assign(now.data() + prefix, uint32_t(removed));
    const uint32_t beforeStart = before.GetCharacterCount() == now.size() ? uint32_t(prefix) : 0;
    const size_t inserted = next.size() - prefix - suffix;
    if (prefix + suffix < removed && ViewsHavePlainSelections())
        SetWholeTextUnrecorded(next, long(prefix), long(removed), long(inserted));
    else
        ReplaceRangeUnrecorded(long(prefix), long(removed), next.substr(prefix, inserted));
    RecordSwappedRange(long(prefix), long(inserted), before, beforeStart, uint32_t(removed));
    AnnounceChange();
    return true;
}

void CTextEditWindow::ReplaceRangeUnrecorded(long start, long length, std::string_view bytes) {
    const UndoCollectionPause unrecorded(*this);
    SendScintilla(SCI_SETTARGETRANGE, start, start + length);
    SendScintilla(SCI_REPLACETARGET, long(bytes.size()), bytes.empty() ? "" : bytes.data());
}

bool CTextEditWindow::ViewsHavePlainSelections() const {
    return std::ranges::all_of(swapped_->views, [](CTextEditWindow* view) {
        return view->SendScintilla(SCI_GETSELECTIONS) == 1 &&
               view->SendScintilla(SCI_GETSELECTIONMODE) == SC_SEL_STREAM;
    });
}

void CTextEditWindow::SetWholeTextUnrecorded(std::string_view text, long start, long removed, long inserted) {
    const long startLine = SendScintilla(SCI_LINEFROMPOSITION, start);
    const long linesRemoved = SendScintilla(SCI_LINEFROMPOSITION, start + removed) - startLine;
    std::vector<ViewPlace> places;
    for (CTextEditWindow* view : swapped_->views) {
        const long anchor = view->SendScintilla(SCI_GETANCHOR);
        const long caret = view->SendScintilla(SCI_GETCURRENTPOS);
        const long shown = view->SendScintilla(SCI_GETFIRSTVISIBLELINE);
        const long topLine = view->SendScintilla(SCI_DOCLINEFROMVISIBLE, shown);
        places.push_back({view, MovedPosition(anchor, start, removed, inserted),
                          MovedPosition(caret, start, removed, inserted), topLine,
                          shown - view->SendScintilla(SCI_VISIBLEFROMDOCLINE, topLine),
                          view->SendScintilla(SCI_GETXOFFSET)});
    }
    const long linesLeft = SendScintilla(SCI_GETLINECOUNT) - linesRemoved;
    ReplaceRangeUnrecorded(0, length(), text);
    const long linesInserted = SendScintilla(SCI_LINEFROMPOSITION, start + inserted) - startLine;
    for (ViewPlace& place : places) {
        // A window scrolls with the lines an edit above its first line removes, as far as the text left
        // can scroll, and then with the lines it adds.
        if (linesRemoved != 0)
            place.topLine = std::clamp(place.topLine > startLine ? place.topLine - linesRemoved : place.topLine,
                                       0L, place.view->LastTopLine(linesLeft));
        if (place.topLine > startLine) place.topLine += linesInserted;
        place.view->SendScintilla(SCI_SETSELECTION, place.caret, place.anchor);
        place.view->SendScintilla(SCI_SETFIRSTVISIBLELINE,
                                  place.view->SendScintilla(SCI_VISIBLEFROMDOCLINE, place.topLine) +
                                      place.topSubLine);
        place.view->SendScintilla(SCI_SETXOFFSET, place.xOffset);
    }
}

long CTextEditWindow::LastTopLine(long lineCount) {
    const long last = SendScintilla(SCI_GETENDATLASTLINE) != 0 ? lineCount - SendScintilla(SCI_LINESONSCREEN)
                                                                : lineCount - 1;
    return std::max(last, 0L);
}

void CTextEditWindow::RecordSwappedRange(long start, long length, CText& other, uint32_t otherStart,
                                         uint32_t otherLength) {
    const long marker = ++swapped_->lastMarker;
    SwappedRange& range = swapped_->byMarker[marker];
    range.start = start;
    range.length = length;
    range.other.TradeBlocks(other);
    range.otherStart = otherStart;
    range.otherLength = otherLength;
    SendScintilla(SCI_ADDUNDOACTION, marker, 0L);
}

void CTextEditWindow::undo() {
    QsciScintilla::undo();
    SwapPendingRange();
}

void CTextEditWindow::redo() {
    QsciScintilla::redo();
    SwapPendingRange();
}

void CTextEditWindow::SwapPendingRange() {
    const std::optional<long> marker = std::exchange(swapped_->pending, std::nullopt);
    const auto found = marker ? swapped_->byMarker.find(*marker) : swapped_->byMarker.end();
    if (found == swapped_->byMarker.end()) return;
    // The range as it stands now is what the next undo or redo of the marker puts back. The record is
    // brought up to date first: the edit announces the one before it, which may forget undone ranges.
    SwappedRange& range = found->second;
    range.undone = !range.undone;
    CText back;
    back.TradeBlocks(range.other);
    const std::string_view backBytes = BytesAt(back, range.otherStart, range.otherLength);
    const long start = range.start;
    const long length = range.length;
    range.other.Assign(Utf8Bytes().data() + start, uint32_t(length));
    range.otherStart = 0;
    range.otherLength = uint32_t(length);
    range.length = long(backBytes.size());
    ReplaceRangeUnrecorded(start, length, backBytes);
    // Where the component puts the caret after undoing or redoing such a replacement.
    SendScintilla(SCI_SETEMPTYSELECTION, start + long(backBytes.size()));
    SendScintilla(SCI_SCROLLCARET);
}

void CTextEditWindow::ForgetUnreachableRanges() {
    // Once the component can redo nothing, no undone range can come back.
    if (CanRedoChanges()) return;
    for (auto at = swapped_->byMarker.begin(); at != swapped_->byMarker.end();)
        at = at->second.undone ? swapped_->byMarker.erase(at) : std::next(at);
}

bool CTextEditWindow::InsertSnippetText(const QString& text) {
    if (!AskEditable() || !AcceptsText(text)) return false;
    beginUndoAction();
    InsertWithPlaceholders(text);
    endUndoAction();
    AnnounceChange();
    return true;
}

void CTextEditWindow::InsertWithPlaceholders(const QString& text) {
    const QString selected = SelectedText();
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const qsizetype firstPlaceholder = text.indexOf(QChar(kPlaceholder));
    QString inserted = text;
    inserted.replace(QChar(kPlaceholder), selected);
    // Positions count the editor's UTF-8 bytes.
    const long caret = selected.isEmpty() && firstPlaceholder >= 0
                           ? start + long(text.left(firstPlaceholder).toUtf8().size())
                           : start + long(inserted.toUtf8().size());
    replaceSelectedText(inserted);
    SendScintilla(SCI_GOTOPOS, caret);
    viewport()->update();
}

QString CTextEditWindow::SelectedText() const {
    return hasSelectedText() ? selectedText() : QString();
}

long CTextEditWindow::CaretPosition() const {
    return const_cast<CTextEditWindow*>(this)->SendScintilla(SCI_GETCURRENTPOS);
}

void CTextEditWindow::EditCut() {
    const QPointer<CTextEditWindow> open(this);  // asking to edit may close the window
    if (hasSelectedText() && AskEditable()) cut();
    if (open != nullptr) AnnounceChange();
}

void CTextEditWindow::EditPaste() {
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty()) ReplaceSelectionChecked(text);
}

void CTextEditWindow::EditUndo() {
    const QPointer<CTextEditWindow> open(this);  // asking to edit may close the window
    if (CanUndoChanges() && AskEditable()) undo();
    if (open != nullptr) AnnounceChange();
}

void CTextEditWindow::EditRedo() {
    const QPointer<CTextEditWindow> open(this);  // asking to edit may close the window
    if (CanRedoChanges() && AskEditable()) redo();
    if (open != nullptr) AnnounceChange();
}

void CTextEditWindow::EditDelete() {
    if (!AskEditable()) return;
    if (hasSelectedText())
        removeSelectedText();
    else
        SendScintilla(SCI_CLEAR);
    AnnounceChange();
}

void CTextEditWindow::InsertPlaceholder() {
    ReplaceSelectionChecked(QString(QChar(kPlaceholder)));
}

bool CTextEditWindow::CanPasteText() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText() && !isReadOnly();
}

QString CTextEditWindow::SelectionFirstLine() const {
    const QString text = SelectedText();
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return end < 0 ? text : text.left(end);
}

namespace {

// An edit of more lines than this has the whole text counted again, in one pass, instead of line by line.
constexpr long kLinesCountedOneByOne = 64;

}  // namespace

int CTextEditWindow::CharactersBetween(long from, long to) const {
    // Read in place on each side of the component's gap, which stays where the typing is.
    const long gap = SendScintilla(SCI_GETGAPPOSITION);
    int characters = 0;
    for (const auto& [start, end] :
         {std::pair{from, std::min(to, gap)}, std::pair{std::max(from, gap), to}}) {
        if (end <= start) continue;
        const auto* bytes = reinterpret_cast<const char*>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
        characters += CLineLengthCounts::CharacterCount(std::string_view(bytes, size_t(end - start)));
    }
    return characters;
}

void CTextEditWindow::CountLines(long first, long last, bool add) const {
    for (long line = first; line <= last; ++line) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
        const int length = CharactersBetween(start, start + SendScintilla(SCI_LINELENGTH, line));
        if (add)
            lineLengths_.Add(length);
        else
            lineLengths_.Remove(length);
    }
}

void CTextEditWindow::BeginLineLengthEdit(long position, long deleted) const {
    if (!linesCounted_) return;
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    LineLengthEdit edit;
    edit.firstLine = std::max(SendScintilla(SCI_LINEFROMPOSITION, position) - 1, 0L);
    edit.lastLine = std::min(SendScintilla(SCI_LINEFROMPOSITION, position + deleted) + 1, lines - 1);
    edit.linesBefore = lines;
    if (edit.lastLine - edit.firstLine >= kLinesCountedOneByOne) {
        linesCounted_ = false;
        return;
    }
    CountLines(edit.firstLine, edit.lastLine, false);
    lineLengthEdit_ = edit;
}

void CTextEditWindow::FinishLineLengthEdit() const {
    if (!lineLengthEdit_) return;
    const LineLengthEdit edit = *std::exchange(lineLengthEdit_, std::nullopt);
    const long lastLine = edit.lastLine + SendScintilla(SCI_GETLINECOUNT) - edit.linesBefore;
    if (lastLine - edit.firstLine >= kLinesCountedOneByOne)
        linesCounted_ = false;
    else if (linesCounted_)
        CountLines(edit.firstLine, lastLine, true);
}

int CTextEditWindow::LongestLineLength() const {
    FinishLineLengthEdit();
    if (!linesCounted_) {
        // The bytes are read in place on both sides of the gap, which stays where it is.
        const long length = SendScintilla(SCI_GETLENGTH);
        const long gap = std::min(long(SendScintilla(SCI_GETGAPPOSITION)), length);
        const auto bytesOf = [this](long from, long to) {
            if (to <= from) return std::string_view();
            return std::string_view(reinterpret_cast<const char*>(SendScintilla(
                                        SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from)),
                                    size_t(to - from));
        };
        lineLengths_.Clear();
        lineLengths_.AddLinesOf({bytesOf(0, gap), bytesOf(gap, length)});
        linesCounted_ = true;
    }
    return lineLengths_.Longest();
}

void CTextEditWindow::RefreshScrollWidth() {
    const long characterWidth = SendScintilla(SCI_TEXTWIDTH, STYLE_DEFAULT, "M");
    long margins = 0;
    for (int margin = 0; margin < 5; ++margin) margins += marginWidth(margin);
    const long needed = (LongestLineLength() + 1) * std::max(characterWidth, 1L);
    if (needed < viewport()->width() - margins) {
        if (SendScintilla(SCI_GETXOFFSET) != 0) SendScintilla(SCI_SETXOFFSET, 0L);
        SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    } else {
        SendScintilla(SCI_SETSCROLLWIDTH, needed);
    }
}

void CTextEditWindow::BuildContextMenu(QMenu& menu, bool withPlaceholder) {
    const MenuItem* popup = FindContextPopup(kHtmlEditPopup);
    if (popup == nullptr) return;
    for (const MenuItem& item : popup->children) {
        if (item.command == ID_INSERT_PLACEHOLDER && !withPlaceholder) continue;
        QAction* action = menu.addAction(item.text);
        action->setData(item.command);
        switch (item.command) {
            case ID_EDIT_UNDO:
                action->setEnabled(CanUndoChanges());
                break;
            case ID_EDIT_CUT:
            case ID_EDIT_COPY:
            case ID_EDIT_CLEAR:
                action->setEnabled(hasSelectedText());
                break;
            case ID_EDIT_PASTE:
                action->setEnabled(CanPasteText());
                break;
            default:
                break;
        }
    }
}

void CTextEditWindow::ContextCommand(ResourceId command) {
    switch (command) {
        case ID_EDIT_UNDO:
            EditUndo();
            break;
        case ID_EDIT_CUT:
            EditCut();
            break;
        case ID_EDIT_COPY:
            copy();
            break;
        case ID_EDIT_PASTE:
            EditPaste();
            break;
        case ID_EDIT_CLEAR:
            EditDelete();
            break;
        case ID_EDIT_SELECT_ALL:
            selectAll();
            break;
        case ID_INSERT_META_TAG:
            InsertMetaTag();
            break;
        case ID_INSERT_PLACEHOLDER:
            InsertPlaceholder();
            break;
        default:
            break;
    }
}

void CTextEditWindow::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(5, 5))
                                                                     : event->globalPos();
    event->accept();
    ShowPopupMenu(
        this, at, [this](QMenu& menu) { BuildContextMenu(menu, OffersPlaceholder()); },
        [this](CommandId command) { ContextCommand(command); });
}

bool CTextEditWindow::ChangesText(QKeyEvent* event) const {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) return false;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Escape:
        case Qt::Key_Menu:
            return false;
        case Qt::Key_Insert:
            return event->matches(QKeySequence::Paste);
        default:
            break;
    }
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F35) return false;
    if (IsRedoKey(event)) return true;
    // A command key the component has no binding for (Ctrl+S, say) types nothing and edits nothing.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) return true;
    const bool typesCharacter = !event->text().isEmpty() && event->text().front().isPrint();
    return typesCharacter || standardCommands()->boundTo(event->key() | int(modifiers.toInt())) != nullptr;
}

void CTextEditWindow::keyPressEvent(QKeyEvent* event) {
    if (!ChangesText(event)) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    event->accept();
    // The clipboard and undo take the checked paths, so a pasted text is checked against the encoding.
    if (event->matches(QKeySequence::Paste)) return EditPaste();
    if (event->matches(QKeySequence::Cut)) return EditCut();
    if (event->matches(QKeySequence::Undo)) return EditUndo();
    if (IsRedoKey(event)) return EditRedo();
    if (!AskEditable()) return;
    if (!event->text().isEmpty() && event->text().front().isPrint() && !AcceptsText(event->text())) return;
    StartUndoRunAt(event->text());
    QsciScintilla::keyPressEvent(event);
}

void CTextEditWindow::StartUndoRunAt(const QString& typed) {
    if (typed.isEmpty()) return;
    const bool blank = typed.front().isSpace();
    // An empty undo group ends the component's merging of the typing before it.
    if (lastTypedBlank_ && !blank) {
        SendScintilla(SCI_BEGINUNDOACTION);
        SendScintilla(SCI_ENDUNDOACTION);
    }
    lastTypedBlank_ = blank;
}

void CTextEditWindow::inputMethodEvent(QInputMethodEvent* event) {
    const bool changes = !event->commitString().isEmpty() || !event->preeditString().isEmpty();
    if (changes && (!AskEditable() || !AcceptsText(event->commitString()))) {
        event->accept();
        return;
    }
    QsciScintilla::inputMethodEvent(event);
}

// The component answers with the caret's paragraph, which in a page without blank lines is the whole text,
// converted and counted on every key.
QVariant CTextEditWindow::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImSurroundingText:
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor:
            break;
        default:
            return QsciScintilla::inputMethodQuery(query);
    }
    auto* self = const_cast<CTextEditWindow*>(this);
    const long caret = self->SendScintilla(SCI_GETCURRENTPOS);
    const long line = self->SendScintilla(SCI_LINEFROMPOSITION, caret);
    // A move past the end of the text gives 0.
    const long ahead = self->SendScintilla(SCI_POSITIONRELATIVE, caret, kSurroundingCharacters);
    const long start = std::max(self->SendScintilla(SCI_POSITIONFROMLINE, line),
                                self->SendScintilla(SCI_POSITIONRELATIVE, caret, -kSurroundingCharacters));
    const long end = std::min(self->SendScintilla(SCI_GETLINEENDPOSITION, line),
                              ahead > caret ? ahead : long(self->length()));
    // The component's bytes end in a NUL of its own.
    const auto textBetween = [self](long from, long to) {
        return QString::fromUtf8(self->bytes(int(from), int(to)).left(to - from));
    };
    const auto textTo = [&](long position) { return textBetween(start, position); };
    switch (query) {
        case Qt::ImSurroundingText:
            return textTo(end);
        case Qt::ImCursorPosition:
            return int(textTo(caret).size());
        case Qt::ImAnchorPosition:
            return int(textTo(std::clamp(long(self->SendScintilla(SCI_GETANCHOR)), start, end)).size());
        case Qt::ImTextBeforeCursor:
            return textTo(caret);
        default:
            return textBetween(caret, end);
    }
}

void CTextEditWindow::dropEvent(QDropEvent* event) {
    const bool taken = (event->possibleActions() & (Qt::CopyAction | Qt::MoveAction)) != 0;
    if (!taken || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    DropText(event->mimeData()->text(), event);
}

void CTextEditWindow::DropText(const QString& text, QDropEvent* event) {
    event->ignore();
    if (!AskEditable() || !AcceptsText(text)) return;
    const QPoint point = event->position().toPoint();
    long position = SendScintilla(SCI_POSITIONFROMPOINT, point.x(), point.y());
    const long start = SendScintilla(SCI_GETSELECTIONSTART), end = SendScintilla(SCI_GETSELECTIONEND);
    const bool insideSelection = start != end && position >= start && position <= end;
    auto* source = dynamic_cast<CTextEditWindow*>(event->source());
    const bool move = source != nullptr && event->dropAction() == Qt::MoveAction;
    if (move && source == this && insideSelection) return;
    beginUndoAction();
    if (move && source == this) {
        removeSelectedText();
        if (position > end) position -= end - start;
        SendScintilla(SCI_SETEMPTYSELECTION, position);
    } else {
        if (move && source->hasSelectedText() && source->AskEditable()) source->removeSelectedText();
        if (!insideSelection) SendScintilla(SCI_SETEMPTYSELECTION, position);
    }
    InsertWithPlaceholders(text);
    endUndoAction();
    AnnounceChange();
    setFocus();
    if (QWidget* frame = window()) frame->raise();
    // The move is complete here: the source must not delete the dragged text again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
