/*
 * Adds editing behaviour to an existing line edit or plain text edit by filtering its events
 * instead of subclassing it. One of the two field pointers is set at construction, and the text
 * and selection methods hide which, so the rest of the code works in plain character positions.
 * Drops, marked pastes, typed tabs and menu insertions end in one routine that replaces the
 * selection and can be undone. Markers have to be filled in before that, while the selection still
 * exists. The combo box attaches the same object to its edit field once that field exists.
 */
#include "controls/SmartEdit.h"

#include "controls/VariablesWindow.h"
#include "controls/resources/ControlIds.h"
#include "platform/Clipboard.h"
#include "platform/OwnedDialog.h"
#include "platform/PopupMenu.h"
#include "shell/PreferencesFile.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/MainWindowServices.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {

constexpr char kDefaultFace[] = "MS Sans Serif";
constexpr int kDefaultFontSize = -11;
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 16;
// One tab stop every 16 dialog units; a dialog unit is a quarter of the average character width.
constexpr int kTabStopDialogUnits = 16;
constexpr int kTabStopSetting = 4;
// Where a menu opened from the keyboard appears.
const QPoint kKeyboardMenuOffset(5, 5);

// Everything from U+0080 up counts, so accented names and both halves of a surrogate pair stay
// together. "max_1" is one word, while "a-b" breaks at the hyphen.
bool IsIdentifierCharacter(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c.unicode() >= 0x80;
}

}  // namespace

// ---- CSmartEditDropTarget ----

CSmartEditDropTarget::CSmartEditDropTarget(CSmartEdit* edit) : edit_(edit) {
    QWidget* field = edit->Field();
    auto* textEdit = qobject_cast<QPlainTextEdit*>(field);
    // A plain text edit receives its mouse and drag events on the viewport, so the filter has to
    // sit there; a line edit is its own surface.
    QWidget* surface = textEdit != nullptr ? textEdit->viewport() : field;
    field->setAcceptDrops(true);
    surface->setAcceptDrops(true);
    surface->installEventFilter(this);
}

bool CSmartEditDropTarget::OnDragOver(const QMimeData* data) {
    if (data == nullptr || !data->hasText() || edit_->IsReadOnly()) return false;
    // The selection stays: a drop inside it replaces it.
    edit_->Field()->setFocus();
    return true;
}

bool CSmartEditDropTarget::OnDrop(const QMimeData* data, const QPoint& point) {
    if (data == nullptr || !data->hasText() || edit_->IsReadOnly()) return false;
    const int position = edit_->CharFromPoint(point);
    const int start = edit_->SelectionStart();
    const int end = edit_->SelectionEnd();
    // Both ends count as inside. With 3 to 7 selected, a drop at 7 replaces the selection, while a
    // drop at 8 moves the caret there and inserts. Moving the caret drops the selection, so
    // markers in the text are then replaced by nothing.
    if (start == end || position < start || position > end) edit_->SetCaret(position);
    QString text = data->text();
    if (text.isEmpty()) return false;
    edit_->InsertText(text);
    return true;
}

bool CSmartEditDropTarget::eventFilter(QObject* watched, QEvent* event) {
    // Points arrive in the coordinates of the watched widget: the field, or the text area's viewport.
    const auto toField = [this, watched](const QPoint& point) {
        auto* widget = static_cast<QWidget*>(watched);
        return widget == edit_->Field() ? point : widget->mapTo(edit_->Field(), point);
    };
    // Handled events return true, which keeps the widget's own drop code from inserting the text a
    // second time.
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (OnDragOver(drag->mimeData())) {
                // A copy is forced because a move would let the source delete its text. The call
                // is accept(), as acceptProposedAction() would bring back the proposed action.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        // The widget never saw the matching enter event, so the leave is kept from it too.
        case QEvent::DragLeave:
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (OnDrop(drop->mimeData(), toField(drop->position().toPoint()))) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}

// ---- CSmartEdit ----

CSmartEdit::CSmartEdit(QLineEdit* field) : QObject(field), lineEdit_(field) {
    Attach();
}

CSmartEdit::CSmartEdit(QPlainTextEdit* field) : QObject(field), textEdit_(field) {
    Attach();
}

CSmartEdit::~CSmartEdit() {
    // When the field deletes this object as its child, the field's own text edit part is already
    // destroyed. The pointer may be tested here, but no method of the field may be called.
    // Unregistering keeps the main window from notifying a dead object.
    if (registered_ && IsMultiLine()) {
        if (IMainWindowServices* frame = GetMainWindowServices()) frame->UnregisterWordWrapNotify(this);
    }
}

void CSmartEdit::Attach() {
    Field()->setContextMenuPolicy(Qt::DefaultContextMenu);
    Field()->installEventFilter(this);
    // Key presses reach the field, but mouse events in the text area go to its viewport, so both
    // are watched.
    if (textEdit_ != nullptr) textEdit_->viewport()->installEventFilter(this);
    RegisterWithFrame();
    OnCommand(AppIds::ID_INSERT_META_TAG, [this] { OnInsertMetaTag(); });
    OnUpdate(AppIds::ID_INSERT_META_TAG, [this](CommandUI& ui) {
        // The command needs three things: meta tags allowed, a writable field, and a parent that
        // answers the query with a nonzero value.
        ui.Enable(noMetaTag == 0 && !IsReadOnly() && SendToParents(Field(), WM_QUERY_EDITABLE, 0, 0) != 0);
    });
}

// Works because the constructors make the field the QObject parent. The class has no Q_OBJECT
// macro, so qobject_cast could not be used here.
CSmartEdit* CSmartEdit::Of(const QWidget* field) {
    if (field == nullptr) return nullptr;
    for (QObject* child : field->children()) {
        if (auto* edit = dynamic_cast<CSmartEdit*>(child)) return edit;
    }
    return nullptr;
}

QWidget* CSmartEdit::Field() const {
    return lineEdit_ != nullptr ? static_cast<QWidget*>(lineEdit_) : textEdit_;
}

bool CSmartEdit::RegisterWithFrame() {
    if (registered_) return false;
    // Set before the main window is looked up, and kept even if there is none, so a repeated call
    // changes nothing.
    registered_ = true;
    if (IsMultiLine()) {
        if (IMainWindowServices* frame = GetMainWindowServices()) {
            // The current setting is applied by hand, since the registration is there for later
            // changes.
            ApplyWordWrap(frame->IsWordWrapOn());
            frame->RegisterWordWrapNotify(this);
        }
    }
    if (!dropTarget_) dropTarget_ = std::make_unique<CSmartEditDropTarget>(this);
    return true;
}

void CSmartEdit::ApplyDefaultFont() {
    CPreferencesFile preferences;
    if (!preferences.OpenForUser()) return;
    // The default size lies outside the sizes SetEditFont makes, so the field keeps its font.
    SetEditFont(QString::fromLatin1(kDefaultFace), kDefaultFontSize);
    if (tabStops != 0 && tabStopSetting_ != kTabStopSetting && textEdit_ != nullptr) {
        // With an average character width of 8 pixels a dialog unit is 2, and the tab stop lies at
        // 32 pixels, four average characters.
        const qreal dialogUnit = textEdit_->fontMetrics().averageCharWidth() / 4.0;
        textEdit_->setTabStopDistance(kTabStopDialogUnits * dialogUnit);
        // Remembering the setting makes this a one-time step; a later font change does not measure
        // the tab stop again.
        tabStopSetting_ = kTabStopSetting;
    }
    // With autoIndent off, the event filter leaves Enter to the field.
    if (plainEnter != 0) autoIndent = 0;
    preferences.CloseFile();
}

void CSmartEdit::SetEditFont(const QString& face, int size) {
    const QString chosenFace = face.isEmpty() ? QString::fromLatin1(kDefaultFace) : face;
    const int chosenSize = face.isEmpty() ? kDefaultFontSize : size;
    const bool changed = chosenSize != fontSize_ || chosenFace.compare(fontFace_, Qt::CaseInsensitive) != 0;
    // Qt takes only positive pixel sizes, and the lower limit keeps the negative default away from
    // setPixelSize.
    if (chosenSize >= kMinFontSize && chosenSize <= kMaxFontSize && changed) {
        QFont font(chosenFace);
        font.setPixelSize(chosenSize);
        font.setWeight(QFont::Normal);
        Field()->setFont(font);
        Field()->update();
    }
    // The request is remembered even when it made no font. After 12, then 20, then 12 again, the
    // last call counts as changed and sets the font once more, although 20 was never applied.
    fontFace_ = chosenFace;
    fontSize_ = chosenSize;
}

bool CSmartEdit::ApplyWordWrap(bool wrap) {
    // A single-line field has nothing to wrap, which counts as success.
    if (textEdit_ == nullptr) return true;
    textEdit_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    textEdit_->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    return true;
}

QString CSmartEdit::Text() const {
    return lineEdit_ != nullptr ? lineEdit_->text() : textEdit_->toPlainText();
}

QString CSmartEdit::SelectedText() const {
    if (lineEdit_ != nullptr) return lineEdit_->selectedText();
    // QTextCursor separates paragraphs with U+2029; turning that into a newline gives the same
    // line breaks as Text().
    return textEdit_->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
}

int CSmartEdit::SelectionStart() const {
    if (lineEdit_ != nullptr)
        return lineEdit_->hasSelectedText() ? lineEdit_->selectionStart() : lineEdit_->cursorPosition();
    return textEdit_->textCursor().selectionStart();
}

int CSmartEdit::SelectionEnd() const {
    if (lineEdit_ != nullptr)
        return lineEdit_->hasSelectedText() ? lineEdit_->selectionEnd() : lineEdit_->cursorPosition();
    return textEdit_->textCursor().selectionEnd();
}

void CSmartEdit::SetSelection(int start, int end) {
    if (lineEdit_ != nullptr) {
        // QLineEdit wants a length, not an end: 3 to 7 becomes start 3, length 4.
        lineEdit_->setSelection(start, end - start);
        return;
    }
    QTextCursor cursor = textEdit_->textCursor();
    // The first call places the anchor and the second drags the caret away from it; without
    // KeepAnchor the selection would collapse at the end.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    textEdit_->setTextCursor(cursor);
}

void CSmartEdit::SetCaret(int position) {
    // An empty selection is just a caret, in both kinds of field.
    SetSelection(position, position);
}

bool CSmartEdit::IsReadOnly() const {
    return lineEdit_ != nullptr ? lineEdit_->isReadOnly() : textEdit_->isReadOnly();
}

int CSmartEdit::CharFromPoint(const QPoint& point) const {
    if (lineEdit_ != nullptr) return lineEdit_->cursorPositionAt(point);
    // The point is relative to the field, while cursorForPosition expects viewport coordinates,
    // which differ by the frame and margins.
    return textEdit_->cursorForPosition(textEdit_->viewport()->mapFrom(textEdit_, point)).position();
}

// Both calls overwrite the current selection and keep the undo history, which setting the whole
// text would clear.
void CSmartEdit::ReplaceSelection(const QString& text) {
    if (lineEdit_ != nullptr) {
        lineEdit_->insert(text);
    } else {
        textEdit_->insertPlainText(text);
    }
}

// With "total" selected, "SUM(¥)" becomes "SUM(total)"; with nothing selected the marker simply
// disappears.
bool CSmartEdit::ReplaceSelectionMarkers(QString& text) const {
    if (!text.contains(kSelectionMarker)) return false;
    // One pass: a selection that holds the marker itself stays as it is.
    text.replace(kSelectionMarker, SelectedText());
    return true;
}

void CSmartEdit::InsertText(QString& text) {
    // The markers go first, because the next call overwrites the selection they are filled from.
    // The caller's string is changed as well.
    ReplaceSelectionMarkers(text);
    ReplaceSelection(text);
}

// The paste key and the menu both come here. Text without a marker takes the field's own paste;
// text with one must be expanded first, since the field would insert the marker literally.
void CSmartEdit::Paste() {
    if (IsReadOnly() || !ClipboardHasText()) return;
    QString text = ClipboardText();
    // The clipboard keeps what the user copied; only the inserted text takes the selection.
    if (ReplaceSelectionMarkers(text)) {
        ReplaceSelection(text);
    } else if (lineEdit_ != nullptr) {
        lineEdit_->paste();
    } else {
        textEdit_->paste();
    }
}

// In "sum(total_1)" position 5 selects 4 to 11, "total_1", and position 3 selects just the
// bracket.
void CSmartEdit::SelectWord(int position) {
    const QString text = Text();
    // A click behind the last character yields a position equal to the text's length, where there
    // is nothing to select.
    if (position < 0 || position >= text.size()) return;
    const QChar at = text[position];
    if (at == '\r' || at == '\n') return;
    if (!IsIdentifierCharacter(at)) {
        SetSelection(position, position + 1);
        return;
    }
    int start = position;
    while (start > 0 && IsIdentifierCharacter(text[start - 1])) --start;
    int end = position + 1;
    while (end < text.size() && IsIdentifierCharacter(text[end])) ++end;
    SetSelection(start, end);
}

// Copies the leading tabs of the caret's line and stops at the first other character: two tabs
// before the text give two tabs on the new line, but a tab followed by spaces gives one.
void CSmartEdit::InsertNewLineWithIndent() {
    QString indent;
    if (textEdit_ != nullptr) {
        const QString line = textEdit_->textCursor().block().text();
        for (QChar c : line) {
            if (c != '\t') break;
            indent += c;
        }
    }
    // Newline and indent go in together, so one undo removes both.
    ReplaceSelection('\n' + indent);
}

void CSmartEdit::OnInsertMetaTag() {
    // Asked again here because the context menu calls this method directly, without the update
    // handler set in Attach.
    if (SendToParents(Field(), WM_QUERY_EDITABLE, 0, 0) == 0) return;
    COwnedDialog<CVariablesWindow> dialog(Field());
    if (IActionWindow* window = FindParentActionWindow(Field()))
        dialog->SetActionList(window->GetActionItems());
    // Cancelling leaves both the text and the document's modified state alone.
    if (!dialog.Accepted()) return;
    SendToParents(Field(), WM_DOC_MODIFIED, 0, 0);
    ReplaceSelection(dialog->GetMetaTagText());
}

void CSmartEdit::OnInsertExpression() {
    if (!expressionText.isEmpty()) ReplaceSelection(expressionText);
}

// ---- context menu ----

void CSmartEdit::BuildContextMenu(QMenu& menu) {
    const std::vector<MenuItem>* resource = Resources::Instance().Menu(ControlIds::IDR_SMART_EDIT_MENU);
    // Without the menu resource nothing is added, not even the expression entry further down.
    if (resource == nullptr || resource->empty()) return;
    // A copy, so shortening it below does not touch the shared resource.
    std::vector<MenuItem> entries = resource->front().children;
    // Relies on the resource keeping what belongs to Insert Meta Tag as its last two entries; an
    // entry appended after them would be cut instead.
    if (noMetaTag != 0 && entries.size() >= 2) entries.resize(entries.size() - 2);
    const bool selection = SelectionStart() != SelectionEnd();
    const bool writable = !IsReadOnly();
    const bool canUndo =
        lineEdit_ != nullptr ? lineEdit_->isUndoAvailable() : textEdit_->document()->isUndoAvailable();
    for (const MenuItem& entry : entries) {
        if (entry.IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.text);
        action->setData(entry.command);
        switch (entry.command) {
            case AppIds::ID_EDIT_UNDO:
                action->setEnabled(writable && canUndo);
                break;
            case AppIds::ID_EDIT_CUT:
            case AppIds::ID_EDIT_CLEAR:
                // Cut and clear change the text and need a writable field, while copy also works
                // in a read-only one.
                action->setEnabled(writable && selection);
                break;
            case AppIds::ID_EDIT_COPY:
                action->setEnabled(selection);
                break;
            case AppIds::ID_EDIT_PASTE:
                action->setEnabled(writable && ClipboardHasText());
                break;
            case AppIds::ID_EDIT_SELECT_ALL:
                action->setEnabled(!Text().isEmpty());
                break;
            default:
                break;
        }
    }
    // This entry follows the resource's own and shows disabled, not hidden, while there is no
    // expression to insert.
    if (expression != 0) {
        QAction* action = menu.addAction(LoadResourceString(ControlIds::IDS_INSERT_EXPRESSION_AS_ABOVE));
        action->setData(AppIds::ID_INSERT_EXPRESSION);
        action->setEnabled(!expressionText.isEmpty());
    }
}

void CSmartEdit::OnMenuCommand(uint32_t commandId) {
    switch (commandId) {
        case AppIds::ID_EDIT_UNDO:
            lineEdit_ != nullptr ? lineEdit_->undo() : textEdit_->undo();
            break;
        case AppIds::ID_EDIT_CUT:
            lineEdit_ != nullptr ? lineEdit_->cut() : textEdit_->cut();
            break;
        case AppIds::ID_EDIT_COPY:
            lineEdit_ != nullptr ? lineEdit_->copy() : textEdit_->copy();
            break;
        case AppIds::ID_EDIT_PASTE:
            // Uses this class's paste instead of the field's, so markers are filled in from the
            // menu too.
            Paste();
            break;
        case AppIds::ID_EDIT_CLEAR:
            // Replacing the selection with nothing deletes it as an undoable step.
            ReplaceSelection(QString());
            break;
        case AppIds::ID_EDIT_SELECT_ALL:
            lineEdit_ != nullptr ? lineEdit_->selectAll() : textEdit_->selectAll();
            if (textEdit_ != nullptr) textEdit_->ensureCursorVisible();
            break;
        case AppIds::ID_INSERT_META_TAG:
            OnInsertMetaTag();
            break;
        case AppIds::ID_INSERT_EXPRESSION:
            OnInsertExpression();
            break;
        default:
            break;
    }
}

void CSmartEdit::ShowContextMenu(const QPoint& globalPoint) {
    // The menu is filled through a callback for each showing, so its enabled states follow the
    // current selection, clipboard and undo state.
    ShowPopupMenu(
        Field(), globalPoint, [this](QMenu& menu) { BuildContextMenu(menu); },
        [this](CommandId command) { OnMenuCommand(command); });
}

// ---- events ----

bool CSmartEdit::eventFilter(QObject* watched, QEvent* event) {
    // True means the event is finished and the field does not see it; false leaves the field's
    // normal behaviour in place.
    switch (event->type()) {
        case QEvent::ContextMenu: {
            if (watched != Field()) return false;
            auto* request = static_cast<QContextMenuEvent*>(event);
            // A keyboard request has no useful mouse position, so the menu opens 5 pixels in from
            // the field's top left corner.
            ShowContextMenu(request->reason() == QContextMenuEvent::Keyboard
                                ? Field()->mapToGlobal(kKeyboardMenuOffset)
                                : request->globalPos());
            return true;
        }
        case QEvent::KeyPress: {
            if (watched != Field()) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            // Shift+Tab is left alone so that it can still move the focus backwards, and in a
            // read-only field Tab keeps its usual meaning.
            if (key->key() == Qt::Key_Tab && tabKey != 0 && !(key->modifiers() & Qt::ShiftModifier) &&
                !IsReadOnly()) {
                ReplaceSelection(QStringLiteral("\t"));
                return true;
            }
            // Return and the keypad's Enter are separate keys in Qt. Single-line fields are
            // excluded, so Enter keeps its usual effect there.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && autoIndent != 0 &&
                IsMultiLine() && !IsReadOnly()) {
                InsertNewLineWithIndent();
                return true;
            }
            // Caught here because the field's built-in paste would bypass the marker replacement.
            if (key->matches(QKeySequence::Paste)) {
                Paste();
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            auto* click = static_cast<QMouseEvent*>(event);
            if (click->button() != Qt::LeftButton) return false;
            auto* widget = static_cast<QWidget*>(watched);
            // The click may come from the viewport, so its point is mapped to the field, as
            // CharFromPoint expects.
            SelectWord(CharFromPoint(widget->mapTo(Field(), click->position().toPoint())));
            // Passing the event on would let Qt's own word selection replace this one.
            return true;
        }
        default:
            return false;
    }
}

// ---- CSmartComboBox ----

CSmartComboBox::CSmartComboBox(QWidget* parent) : QComboBox(parent) {}

bool CSmartComboBox::SubclassEditField() {
    if (editField_ != nullptr || lineEdit() == nullptr) return false;
    // A field that already has a smart edit keeps it; a second one would filter the same events
    // twice. A new one belongs to the line edit, which deletes it, so the combo box must not.
    editField_ = CSmartEdit::Of(lineEdit());
    if (editField_ == nullptr) editField_ = new CSmartEdit(lineEdit());
    return true;
}

void CSmartComboBox::childEvent(QChildEvent* event) {
    QComboBox::childEvent(event);
    // The event comes once the child is polished; when a child is merely added, it may not be
    // fully constructed yet.
    if (event->type() == QEvent::ChildPolished && lineEdit() != nullptr && editField_ == nullptr)
        SubclassEditField();
}
