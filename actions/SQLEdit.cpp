/*
 * Gives a plain text field an insert and an overwrite mode by filtering its key presses, and lets
 * the caret follow a drag. Keys reach CSQLEdit through its event filter, drag scrolling through
 * the field's OnWindowMessage. The mode is held twice, in insert_ and in the field's overwrite
 * flag, and SetInsertMode keeps the two in step.
 */
#include "actions/SQLEdit.h"

#include "controls/DragProtocol.h"
#include "controls/EditCaret.h"

#include <QKeyEvent>
#include <QTextBlock>

CSQLEdit::CSQLEdit(QPlainTextEdit* field) : CSmartEdit(field), edit_(field) {
    tabKey = 1;
}

void CSQLEdit::SetInsertMode(bool insert) {
    insert_ = insert ? 1 : 0;
    // The field replaces the character after the caret, except at the end of a line, in overwrite mode.
    edit_->setOverwriteMode(!insert);
}

bool CSQLEdit::eventFilter(QObject* watched, QEvent* event) {
    // A key that OnKeyDown uses up stops here, so neither the base filter nor the field acts on it
    // as well.
    if (watched == edit_ && event->type() == QEvent::KeyPress && OnKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return CSmartEdit::eventFilter(watched, event);
}

bool CSQLEdit::OnKeyDown(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->key() == Qt::Key_Insert && !shift && !(event->modifiers() & Qt::ControlModifier)) {
        SetInsertMode(!IsInsertMode());
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !IsInsertMode())
        return OnOverwriteReturn();
    return false;
}

// With the caret in "ab|cd" on the first of two lines, Enter drops any selection and moves to the
// start of the second; the text stays as it is.
bool CSQLEdit::OnOverwriteReturn() {
    QTextCursor cursor = edit_->textCursor();
    const QTextBlock block = cursor.block();
    if (block.next().isValid()) {
        cursor.clearSelection();
        cursor.setPosition(block.next().position());
        edit_->setTextCursor(cursor);
        edit_->ensureCursorVisible();
        return true;
    }
    // The last line: only its end, or a selection, takes a line break.
    return !cursor.hasSelection() && !cursor.atBlockEnd();
}

void CSQLEdit::TrackDragPoint(const QPoint& screenPoint) {
    edit_->activateWindow();
    edit_->setFocus();
    // The caret helper is given viewport coordinates, so the screen point is mapped first.
    SetEditCaretFromPoint(edit_, edit_->viewport()->mapFromGlobal(screenPoint));
}

CSQLEditField::CSQLEditField(QWidget* parent) : QPlainTextEdit(parent), edit_(new CSQLEdit(this)) {}

bool CSQLEditField::OnWindowMessage(uint32_t message, WPARAM /*wParam*/, LPARAM lParam, LRESULT& answer) {
    if (message != WM_DRAG_AUTOSCROLL) return false;
    edit_->TrackDragPoint(UnpackScreenPoint(lParam));
    answer = 0;
    return true;
}
