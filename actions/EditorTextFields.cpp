#include "actions/EditorTextFields.h"

#include "actions/ActionWindow.h"
#include "foundation/Text.h"
#include "model/SearchEngine.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

void ShowStoredText(QWidget* field, const CText& text, bool storedWithCr) {
    CText shown = text;
    if (storedWithCr) ExpandLineBreaks(shown);
    const QString widgetText = CrLfToWidget(TextToString(shown));
    const QSignalBlocker quiet(field);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(widgetText);
        line->setModified(false);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) {
        edit->setPlainText(widgetText);
        edit->document()->setModified(false);
    }
}

void StoreShownText(const QWidget* field, CText& text, bool storedWithCr) {
    CText stored = text;
    if (storedWithCr) ExpandLineBreaks(stored);
    if (!CStringToText(WidgetToCrLf(FieldText(field)), stored)) return;
    if (storedWithCr) CollapseLineBreaks(stored);
    text = stored;
}

QString FieldText(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(field)) return edit->toPlainText();
    return QString();
}

int FieldSelectionStart(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(field)) return edit->textCursor().selectionStart();
    return 0;
}

void SelectFoundRange(QWidget* field, const CActionMatch& match) {
    const int start = match.GetPosition();
    const int end = start + match.GetLength();
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setSelection(start, match.GetLength());
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) {
        QTextCursor cursor = edit->textCursor();
        const int last = edit->document()->characterCount() - 1;
        cursor.setPosition(qBound(0, start, last));
        cursor.setPosition(qBound(0, end, last), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
    }
}

void ReplaceFieldSelection(QWidget* field, const QString& replacement) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->insert(replacement);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        edit->insertPlainText(replacement);
}

void NotifyChangesOf(QWidget* field, CActionWindow* window) {
    auto notify = [window] { SendToParents(window, WM_DOC_MODIFIED, 0, 0); };
    if (auto* line = qobject_cast<QLineEdit*>(field))
        QObject::connect(line, &QLineEdit::textChanged, window, notify);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        QObject::connect(edit, &QPlainTextEdit::textChanged, window, notify);
}

CText KeptText(const QString& shown, const CText& stored) {
    if (TextToString(stored) == shown) return stored;
    CText text = stored;
    if (!CStringToText(shown, text)) CStringToText(shown, text, TextEncoding::Utf8);
    return text;
}

QString NormalizedStartRow(const QString& stored) {
    const QString start = stored.trimmed();
    for (QChar c : start)
        if (c != QLatin1Char('0')) return start;
    return QStringLiteral("1");
}
