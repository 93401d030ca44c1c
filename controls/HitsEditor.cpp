#include "controls/HitsEditor.h"

#include "controls/SmartEdit.h"
#include "controls/resources/ControlIds.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "shell/WindowUtilities.h"

#include <QPointer>
#include <algorithm>

namespace {

// Room the editor keeps beside its text when it grows.
constexpr int kGrowthMargin = 4;
// The largest text an edit control takes when no limit of its own is set.
constexpr int kUnlimitedLength = 32767;

bool IsAsciiLetter(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(QChar c) {
    return c >= '0' && c <= '9';
}

}  // namespace

CHitsEditor::CHitsEditor(QWidget* parent) : QLineEdit(parent) {
    hide();
    new CSmartEdit(this);
    // Only the user's changes pass the filter; texts the program sets are accepted as they are.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { OnTextUpdate(text); });
}

void CHitsEditor::CreateInCell(QWidget* parent, const QRect& cell) {
    setParent(parent);
    setGeometry(cell);
    created_ = true;
    LimitTyping(this, TypingLimit());
    ShowWholeText(this, acceptedText_);
    setFocus();
    selectAll();
}

void CHitsEditor::DestroyWindow() {
    hide();
    setParent(nullptr);
    created_ = false;
}

void CHitsEditor::SetAcceptedText(const QString& text) {
    acceptedText_ = text;
    if (created_) ShowWholeText(this, text);
}

void CHitsEditor::SetTextLimit(int32_t limit) {
    textLimit_ = limit;
    if (created_) LimitTyping(this, TypingLimit());
}

int CHitsEditor::TypingLimit() const {
    return textLimit_ > 0 ? textLimit_ : kUnlimitedLength;
}

int32_t CHitsEditor::FirstDifference(const QString& accepted, const QString& text) {
    const qsizetype common = std::min(accepted.size(), text.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (accepted[i] != text[i]) return static_cast<int32_t>(i);
    }
    if (text.size() > accepted.size()) return static_cast<int32_t>(accepted.size());
    return -1;
}

bool CHitsEditor::FilterIdentifier(QString& text, int32_t from) const {
    for (qsizetype i = std::max(from, 0); i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == ' ' && (identifier != 0 || space != 0)) {
            text[i] = '_';
        } else if (identifier == 0) {
            continue;
        } else if (IsAsciiDigit(c) ? (i == 0 && leadingDigit != 0)
                                   : (!(anyLetter != 0 ? c.isLetter() : IsAsciiLetter(c)) && c != '_')) {
            return false;
        }
    }
    return true;
}

void CHitsEditor::OnTextUpdate(const QString& text) {
    if (text == acceptedText_) return;
    const int32_t difference = FirstDifference(acceptedText_, text);
    QString filtered = text;
    // Only characters from the first difference on are new: a text cut at its end passes as it is.
    if ((difference >= 0 && !FilterIdentifier(filtered, difference)) || !FitsStoredField(filtered)) {
        MessageBeep();
        setText(acceptedText_);
        setCursorPosition(std::max(difference, 0));
        return;
    }
    if (filtered != text) {
        const int caret = cursorPosition();
        setText(filtered);
        setCursorPosition(caret);
    }
    acceptedText_ = filtered;
    GrowToText();
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

bool CHitsEditor::FitsStoredField(const QString& text) {
    QByteArray stored;
    if (EncodeModelText(text, storedEncoding_, &stored))
        return textLimit_ <= 0 || stored.size() <= textLimit_;
    // Only windows-1252 refuses characters, each of them a single unit.
    for (QChar c : text) {
        if (!EncodeModelText(QString(c), storedEncoding_, &stored)) {
            // Told after the edit the line edit is emitting: a question inside it would run under Qt's own
            // code, which goes on with the editor after the signal.
            QMetaObject::invokeMethod(
                this,
                [this, c] {
                    NoticeFor(this, ControlIds::IDS_CHARACTER_NOT_STORABLE, MB_ICONSTOP, {QString(c)});
                },
                Qt::QueuedConnection);
            break;
        }
    }
    return false;
}

void CHitsEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    SendToParents(this, WM_CELL_EDITOR_EVENT, 0, 0);
}

void CHitsEditor::GrowToText() {
    const int textWidth = fontMetrics().horizontalAdvance(acceptedText_);
    if (textWidth <= contentsRect().width()) return;
    int width = textWidth + kGrowthMargin;
    if (parentWidget() != nullptr) width = std::min(width, parentWidget()->width() - x());
    if (width > this->width()) resize(width, height());
}
