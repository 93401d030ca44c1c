/*
 * Carries one pass of values between widgets and fields, in the direction save_ fixes. Each
 * exchange method first asks Skip(), then either fills its control or reads it, and a value that
 * fails its check is not stored. A failed check goes through Fail, whose failed_ flag turns the
 * rest of the pass into no-ops. Fields stored before the failure keep their new values, so a
 * caller has to look at Failed() before relying on them.
 */
#include "platform/DataExchange.h"

#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

bool IsBlank(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

int ScanInt32(const QString& text, int32_t* value, QString* rest) {
    qsizetype at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) return -1;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    int64_t number = 0;
    qsizetype firstDigit = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        number = number * 10 + (text[at].unicode() - '0');
        // Stopping here keeps a long run of digits from overflowing the 64-bit sum, yet lets the
        // magnitude of INT32_MIN through: "-2147483648" also passes the range check below, while
        // "2147483648" is refused there.
        if (number > int64_t(INT32_MAX) + 1) return 0;
    }
    // A sign alone, or text such as "abc", has moved past no digit and counts as no number.
    if (at == firstDigit) return 0;
    if (negative) number = -number;
    if (number > INT32_MAX || number < INT32_MIN) return 0;
    *value = int32_t(number);
    // For "12 px", rest becomes " px"; value and rest stay untouched on the other returns.
    if (rest) *rest = text.mid(at);
    return 1;
}

void DataExchange::Fail(QWidget* control, const QString& message) {
    // Set before the notice opens, so the pass is ended even when the control is gone afterwards
    // and the function returns early.
    failed_ = true;
    // The control's dialog may close while the notice is open.
    if (!NoticeFor(control, message, MB_ICONWARNING)) return;
    if (control) control->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(control)) line->selectAll();
}

void DataExchange::CheckLength(QWidget* control, const QString& text, int maxLength) {
    if (maxLength > 0 && text.size() > maxLength)
        Fail(control, QStringLiteral("Enter no more than %1 characters.").arg(maxLength));
}

void DataExchange::Text(QLineEdit* control, QString& value, int maxLength) {
    if (Skip()) return;
    if (!save_) {
        if (maxLength > 0) control->setMaxLength(maxLength);
        control->setText(value);
        return;
    }
    CheckLength(control, control->text(), maxLength);
    // CheckLength reports only through failed_, so the field keeps its old value when the text was
    // too long.
    if (!failed_) value = control->text();
}

void DataExchange::Text(QPlainTextEdit* control, QString& value, int maxLength) {
    if (Skip()) return;
    if (!save_) {
        control->setPlainText(value);
        return;
    }
    QString text = control->toPlainText();
    CheckLength(control, text, maxLength);
    if (!failed_) value = text;
}

void DataExchange::Int(QLineEdit* control, int32_t& value, int32_t minimum, int32_t maximum) {
    if (Skip()) return;
    if (!save_) {
        control->setText(QString::number(value));
        return;
    }
    int32_t number = 0;
    QString rest;
    // ScanInt32 accepts a number with anything after it, so the rest is checked too: "12 " is
    // taken, "12a" is refused.
    if (ScanInt32(control->text(), &number, &rest) != 1 || !rest.trimmed().isEmpty()) {
        Fail(control, QStringLiteral("Please enter an integer."));
        return;
    }
    if (number < minimum || number > maximum) {
        Fail(control, QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum));
        return;
    }
    value = number;
}

void DataExchange::Check(QCheckBox* control, int& value) {
    if (Skip()) return;
    if (save_)
        value = control->checkState() == Qt::Checked            ? 1
                : control->checkState() == Qt::PartiallyChecked ? 2
                                                                : 0;
    else
        control->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void DataExchange::Radio(std::initializer_list<QRadioButton*> group, int& index) {
    if (Skip()) return;
    int position = 0;
    // Saving starts from -1 so that a group with no checked button reports none instead of keeping
    // the old index.
    if (save_) index = -1;
    for (QRadioButton* button : group) {
        if (save_ && button->isChecked()) index = position;
        if (!save_) button->setChecked(position == index);
        ++position;
    }
}

void DataExchange::ComboIndex(QComboBox* control, int& index) {
    if (Skip()) return;
    if (save_)
        index = control->currentIndex();
    else
        control->setCurrentIndex(index);
}

void DataExchange::ComboText(QComboBox* control, QString& value, int maxLength) {
    if (Skip()) return;
    if (!save_) {
        int found = control->findText(value);
        if (found >= 0) control->setCurrentIndex(found);
        // An editable box shows the value even when its list lacks it; a fixed list without a
        // match keeps its current entry.
        if (control->isEditable()) control->setEditText(value);
        return;
    }
    CheckLength(control, control->currentText(), maxLength);
    if (!failed_) value = control->currentText();
}
