#include "shell/PropertyPage.h"

#include "platform/MessageBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>

bool CPropertyDlgPage::OnSetActive() {
    if (!PropertyPage::OnSetActive()) return false;
    UpdateControls();
    return true;
}

int CLimitedTextEdit::Room() const {
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return maxLength_ - (int(toPlainText().size()) - selected);
}

void CLimitedTextEdit::keyPressEvent(QKeyEvent* event) {
    const bool typesText = !event->text().isEmpty() && event->text().at(0).isPrint();
    const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if ((typesText || newLine) && !isReadOnly() && Room() < 1) {
        MessageBeep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CLimitedTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    const QString text = source->text();
    const int room = Room();
    if (room < text.size()) MessageBeep();
    if (room > 0) insertPlainText(text.left(room));
}

void SelectInEdit(QWidget* edit, int32_t position, int32_t length) {
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->setSelection(position, length);
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(edit)) {
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        text->ensureCursorVisible();
    }
}

void ReplaceSelectionInEdit(QWidget* edit, const QString& replacement) {
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->insert(replacement);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(edit))
        text->insertPlainText(replacement);
}
