/*
 * Wraps the two text widgets that edit a name and a value in the assignment grid, and tells the
 * parent windows with WM_DOC_MODIFIED when the user changes the text. Text loaded by the program
 * must not count as a change, so each class has its own way to keep SetInitialText quiet.
 */
#include "controls/AssignCellEditors.h"

#include "controls/AssignGridListCtrl.h"
#include "platform/ModelText.h"
#include "platform/WindowMessages.h"
#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalBlocker>

CAssignNameEdit::CAssignNameEdit(QLineEdit* field, CAssignGridListCtrl* grid)
    : CSmartEdit(field), field_(field), grid_(grid) {
    LimitTyping(field_, kNameLimit);
    QObject::connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == lastText_) return;
        lastText_ = text;
        SendToParents(field_, WM_DOC_MODIFIED, 0, 0);
    });
}

void CAssignNameEdit::SetInitialText(const QString& text) {
    lastText_ = text;
    // The blocked signal cannot update lastText_, which is why it is set by hand above.
    const QSignalBlocker quiet(field_);
    ShowWholeText(field_, text);
}

void CAssignNameEdit::Paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QString text = data != nullptr && data->hasText() ? data->text() : QString();
    const qsizetype dollar = text.indexOf(QLatin1Char('$'));
    // Only the first dollar sign divides: "User$a$b" gives the scope "User" and the name "a$b".
    if (dollar < 0) {
        CSmartEdit::Paste();
        return;
    }
    grid_->SetCurrentRowCell(CAssignGridListCtrl::kScopeColumn, text.left(dollar));
    // Typed in, so that a name cut to the limit says so.
    field_->selectAll();
    // insert() replaces the selection, so the old name goes entirely.
    field_->insert(text.mid(dollar + 1));
}

CAssignValueEdit::CAssignValueEdit(QPlainTextEdit* field) : CSmartEdit(field), field_(field) {
    QObject::connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) SendToParents(field_, WM_DOC_MODIFIED, 0, 0);
    });
}

void CAssignValueEdit::SetInitialText(const QString& value) {
    // The flag silences only this class's handler; other listeners of the widget still get the
    // signal.
    loading_ = true;
    field_->setPlainText(CrLfToWidget(value));
    loading_ = false;
}

QString CAssignValueEdit::Value() const {
    return WidgetToCrLf(field_->toPlainText());
}
