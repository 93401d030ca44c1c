/*
 * Supplies what property pages share: activation in their sheet, a text edit with a length limit,
 * and the exchange of text between the model and the edits. Text goes from the model to an edit
 * through ShownText and back through StoreShownText, which convert the characters and the line
 * ends. SelectMatch uses the same conversion to turn a match in the stored bytes into a selection
 * in the edit. ReplaceSelectionInEdit then replaces a selection and reports whether the edit took
 * the text exactly.
 */
#include "shell/PropertyPage.h"

#include "foundation/Text.h"
#include "model/SearchEngine.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>

bool CPropertyDlgPage::OnSetActive() {
    // The base class may refuse the activation; the controls are then left alone.
    if (!PropertyPage::OnSetActive()) return false;
    UpdateControls();
    return true;
}

void CPropertyDlgPage::ActivateInSheet() {
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        auto* sheet = dynamic_cast<PropertySheet*>(parent);
        if (!sheet) continue;
        for (int index = 0; index < sheet->PageCount(); ++index)
            if (sheet->GetPage(index) == this) sheet->SetActivePage(index);
        // Only the nearest sheet is asked, so a sheet further out keeps its active page.
        return;
    }
}

// Counts selected text as free, since typing or pasting replaces it: with a limit of 10, 10
// characters present and 3 selected, there is room for 10 - (10 - 3) = 3. The result is negative
// when the text is already over the limit.
int CLimitedTextEdit::Room() const {
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return maxLength_ - (int(toPlainText().size()) - selected);
}

void CLimitedTextEdit::keyPressEvent(QKeyEvent* event) {
    // Backspace, the arrows and Ctrl combinations give no printable text, so they still work in a
    // full edit.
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
    // What does not fit is cut from the end of the pasted text. Without room nothing is inserted,
    // and a negative count must not reach left(), which would then return the whole text.
    if (room > 0) insertPlainText(text.left(room));
}

QLabel* AddPropertyRow(QGridLayout* grid, const QString& label, QWidget* control) {
    // An empty grid already reports one row, so the first pair lands in row 1 and row 0 stays
    // empty.
    const int row = grid->rowCount();
    auto* labelWidget = new QLabel(label);
    labelWidget->setBuddy(control);
    grid->addWidget(labelWidget, row, 0, Qt::AlignTop);
    grid->addWidget(control, row, 1);
    return labelWidget;
}

QString ShownText(const CText& stored) {
    QString text;
    TextToCString(stored, text);
    return CrLfToWidget(text);
}

bool StoreShownText(const QString& shown, CText& stored) {
    return CStringToText(WidgetToCrLf(shown), stored);
}

namespace {

// The number of characters an edit shows for count bytes of the stored text from start.
int ShownLength(const CText& stored, int32_t start, int32_t count) {
    CText part;
    part.Assign(stored.GetText() + start, uint32_t(count));
    return int(ShownText(part).size());
}

}  // namespace

// Selects a match given in bytes of the stored text. A match that does not lie within the text is
// ignored, and so is a widget that is neither a line edit nor a plain text edit.
void SelectMatch(QWidget* edit, const CText& stored, const CTextMatch& match) {
    const int32_t size = int32_t(stored.GetCharacterCount());
    const int32_t start = match.GetPosition();
    // Comparing with size - start avoids an overflow of start + length. With size 10 and start 7,
    // a length of 3 passes and 4 does not.
    if (start < 0 || start > size || match.GetLength() < 0 || match.GetLength() > size - start) return;
    // The text before the match is converted as well, because its bytes and the characters shown
    // for them may differ in number.
    const int position = ShownLength(stored, 0, start);
    const int length = ShownLength(stored, start, match.GetLength());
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

EditReplacement ReplaceSelectionInEdit(QWidget* edit, const QString& replacement) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    auto* text = qobject_cast<QPlainTextEdit*>(edit);
    if (line == nullptr && text == nullptr) return EditReplacement::kNotShown;
    if (!edit->isEnabled() || (line != nullptr ? line->isReadOnly() : text->isReadOnly()))
        return EditReplacement::kReadOnly;
    const QString before = line != nullptr ? line->text() : text->toPlainText();
    int start = 0, end = 0;
    if (line != nullptr) {
        start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        end = start + int(line->selectedText().size());
    } else {
        start = text->textCursor().selectionStart();
        end = text->textCursor().selectionEnd();
    }
    // The text a full success must give. With "red car" shown, "red" selected and "blue" as
    // replacement, start is 0, end is 3 and this is "blue car".
    const QString expected = before.left(start) + replacement + before.mid(end);
    // A line edit cuts what passes its limit: that would change text beyond the selection.
    if (line != nullptr && expected.size() > line->maxLength()) return EditReplacement::kTooLong;
    if (line != nullptr)
        line->insert(replacement);
    else
        text->insertPlainText(replacement);
    const QString after = line != nullptr ? line->text() : text->toPlainText();
    if (after == expected) return EditReplacement::kTaken;
    // Undo runs only if the edit changed something; otherwise it would take back an earlier edit
    // of the user.
    if (after != before) {
        if (line != nullptr)
            line->undo();
        else
            text->undo();
    }
    return EditReplacement::kNotTaken;
}
