/*
 * Edits the SQL text in one plain-text widget and serves the Edit menu commands by passing them on
 * to it. The widget works with LF line ends, so text is converted on its way in through
 * AppendQueryText and on its way out through GetQueryText. Appended text is left selected, and
 * because a selection takes precedence in GetQueryText, the next query read is just that text. The
 * encoding starts as UTF-8 and, once a windows-1252 text has been appended, stays windows-1252 for
 * the life of the view.
 */
#include "browser/SQLQueryTextView.h"

#include "browser/SQLQueryWindow.h"
#include "controls/EditCaret.h"
#include "platform/MdiChildFrame.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/FindServices.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

using namespace AppIds;

namespace {

// A letter or digit, "_", or any character beyond ASCII.
bool IsWordCharacter(QChar character) {
    // Thus "order_id" is one word, while "a.b" is split at the dot.
    return character.unicode() >= 128 || character == QLatin1Char('_') ||
           (character.isLetterOrNumber() && character.unicode() < 128);
}

// The edit control of the view: Insert switches between insert and overtype, Return in overtype moves to
// the next line, a double-click selects a word.
class CSQLQueryEdit : public QPlainTextEdit {
  public:
    CSQLQueryEdit(CSQLQueryTextView* view) : QPlainTextEdit(view), view_(view) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Insert && !(event->modifiers() & Qt::ShiftModifier)) {
            setOverwriteMode(!overwriteMode());
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && overwriteMode() &&
            OvertypeReturn())
            return;
        QPlainTextEdit::keyPressEvent(event);
    }
    // The first press of the double-click has already put the caret under the pointer, so the
    // event's position is not needed.
    void mouseDoubleClickEvent(QMouseEvent* /*event*/) override { view_->SelectWordAtCaret(); }

  private:
    // True when the key is used up: on any line but the last the caret goes to the next line's start; on
    // the last line it inserts a line break only at the line's end.
    bool OvertypeReturn() {
        QTextCursor cursor = textCursor();
        // A selection is left to the base class, which replaces it with the line break.
        if (cursor.hasSelection()) return false;
        if (cursor.block().next().isValid()) {
            cursor.movePosition(QTextCursor::NextBlock);
            setTextCursor(cursor);
            return true;
        }
        return !cursor.atBlockEnd();
    }

    CSQLQueryTextView* view_;
};

}  // namespace

CSQLQueryTextView::CSQLQueryTextView(QWidget* parent) : View(parent), edit_(new CSQLQueryEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    // Giving the view the focus, as the window does after showing a log or results, puts it in the
    // edit.
    setFocusProxy(edit_);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    RegisterCommands();
}

void CSQLQueryTextView::OnInitialUpdate() {
    edit_->setFont(QApplication::font());
    View::OnInitialUpdate();
}

CSQLQueryWindow* CSQLQueryTextView::Window() const {
    return dynamic_cast<CSQLQueryWindow*>(ParentFrame());
}

void CSQLQueryTextView::ShowActionSql(IActionItem* item) {
    if (CSQLQueryWindow* window = Window()) window->TakeAction(item);
}

// False leaves a message to others; the answer is set only for the one message taken here.
bool CSQLQueryTextView::OnWindowMessage(uint32_t message, WPARAM, LPARAM, LRESULT& answer) {
    if (message != WM_TREE_DRAG_SCROLL) return false;
    MoveCaretToLastLine();
    answer = 1;
    return true;
}

void CSQLQueryTextView::RegisterCommands() {
    OnCommand(ID_EDIT_FIND, [this] { OpenFind(false); });
    OnCommand(ID_EDIT_REPLACE, [this] { OpenFind(true); });
    const auto hasText = [this](CommandUI& ui) { ui.Enable(!IsEmpty()); };
    CommandTarget::OnUpdate(ID_EDIT_FIND, hasText);
    CommandTarget::OnUpdate(ID_EDIT_REPLACE, hasText);
    // Sent as a Delete key press, so the command acts as the key does: it removes the selection,
    // or the character after the caret when there is none. That is why it is enabled by focus and
    // not by a selection, unlike Cut and Copy.
    OnCommand(ID_EDIT_CLEAR, [this] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit_, &press);
    });
    CommandTarget::OnUpdate(ID_EDIT_CLEAR, [this](CommandUI& ui) { ui.Enable(edit_->hasFocus()); });
    OnCommand(ID_EDIT_CUT, [this] { edit_->cut(); });
    OnCommand(ID_EDIT_COPY, [this] { edit_->copy(); });
    const auto hasSelection = [this](CommandUI& ui) { ui.Enable(edit_->textCursor().hasSelection()); };
    CommandTarget::OnUpdate(ID_EDIT_CUT, hasSelection);
    CommandTarget::OnUpdate(ID_EDIT_COPY, hasSelection);
    OnCommand(ID_EDIT_PASTE, [this] { edit_->paste(); });
    CommandTarget::OnUpdate(ID_EDIT_PASTE, [this](CommandUI& ui) { ui.Enable(edit_->canPaste()); });
    OnCommand(ID_EDIT_UNDO, [this] { edit_->undo(); });
    CommandTarget::OnUpdate(ID_EDIT_UNDO,
                            [this](CommandUI& ui) { ui.Enable(edit_->document()->isUndoAvailable()); });
}

void CSQLQueryTextView::OpenFind(bool replace) {
    IApplicationServices* application = GetApplicationServices();
    if (application == nullptr) return;
    const FindScope scope{this, edit_, nullptr};
    if (replace)
        application->OpenReplaceDialog(scope);
    else
        application->OpenFindDialog(scope);
}

QString CSQLQueryTextView::GetQueryText() const {
    const QTextCursor cursor = edit_->textCursor();
    // The selection goes through a fragment because QTextCursor::selectedText would separate lines
    // with U+2029 instead of a line feed.
    const QString text = cursor.hasSelection() ? cursor.selection().toPlainText() : edit_->toPlainText();
    return WidgetToCrLf(text);
}

bool CSQLQueryTextView::IsEmpty() const {
    return edit_->document()->isEmpty();
}

// With "SELECT 1" in the edit, appending "SELECT 2" first adds a line feed, so start is 9 and end
// is 17; the closing line feed stays outside the selection. The line ends are converted before end
// is measured, since a CR LF counted as two characters would shift it. Replacing the whole text
// also resets the undo history.
void CSQLQueryTextView::AppendQueryText(const QString& text, TextEncoding encoding) {
    if (text.isEmpty()) return;
    if (encoding == TextEncoding::Windows1252) encoding_ = encoding;
    QString whole = edit_->toPlainText();
    if (!whole.isEmpty() && !whole.endsWith(QLatin1Char('\n'))) whole += QLatin1Char('\n');
    const int start = int(whole.size());
    whole += CrLfToWidget(text);
    const int end = int(whole.size());
    whole += QLatin1Char('\n');
    edit_->setPlainText(whole);
    QTextCursor cursor(edit_->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();
}

void CSQLQueryTextView::InsertDroppedNames(const QString& names, const QPoint& screenPoint) {
    // The point is brought into the viewport's own coordinates, the ones its rect uses; a drop
    // outside it is ignored.
    if (names.isEmpty() || !edit_->viewport()->rect().contains(edit_->viewport()->mapFromGlobal(screenPoint)))
        return;
    edit_->insertPlainText(names);
}

// In "SELECT a_1 FROM t" with the caret at 8, start goes back to 7 and end forward to 10, which
// selects "a_1". A character that is no part of a word is selected alone, except a line break; at
// the very end of the text nothing is selected.
void CSQLQueryTextView::SelectWordAtCaret() {
    const QString text = edit_->toPlainText();
    int start = edit_->textCursor().selectionStart();
    if (text.isEmpty() || start >= text.size()) return;
    int end = start + 1;
    if (IsWordCharacter(text[start])) {
        while (start > 0 && IsWordCharacter(text[start - 1])) --start;
        while (end < text.size() && IsWordCharacter(text[end])) ++end;
    }
    if (text[start] == QLatin1Char('\n') || text[start] == QLatin1Char('\r')) return;
    QTextCursor cursor(edit_->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();
}

// Moving to the end scrolls the last line into view and makes the caret's height that of this
// line; the point at x 0 and that height then stands for the line's start.
void CSQLQueryTextView::MoveCaretToLastLine() {
    edit_->moveCursor(QTextCursor::End);
    activateWindow();
    edit_->setFocus();
    SetEditCaretFromPoint(edit_, QPoint(0, edit_->cursorRect().center().y()));
}
