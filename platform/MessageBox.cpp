/*
 * Asks questions and shows notices with platform style flags, and gives the answers back as
 * platform ids. The overloads that take a text id, and both notices, end in the AskFor that takes
 * a text. That one hands the request to the installed responder, or builds and runs a QMessageBox
 * when there is none. The responder is one setting shared by the whole process.
 */
#include "platform/MessageBox.h"

#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <atomic>

namespace {

// Made on first use; an empty function means that the box is shown.
MessageBoxResponder& MessageBoxAnswerer() {
    static MessageBoxResponder responder;
    return responder;
}

// The icon is a number within the mask, not a set of separate bits: 0x30 (warning) contains the
// bits of 0x10 and 0x20, so the whole masked value is compared.
QMessageBox::Icon IconOf(uint32_t style) {
    switch (style & MB_ICON_MASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons ButtonsOf(uint32_t style) {
    switch (style & MB_BUTTON_MASK) {
        case MB_OKCANCEL:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MB_YESNOCANCEL:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MB_YESNO:
            return QMessageBox::Yes | QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

// The button Enter answers: the first one unless the style names a later one.
QMessageBox::StandardButton DefaultButtonOf(uint32_t style) {
    // The platform's own order of the buttons, which DEFBUTTON counts by; the order in which Qt
    // lays them out does not matter here.
    QList<QMessageBox::StandardButton> order;
    switch (style & MB_BUTTON_MASK) {
        case MB_OKCANCEL:
            order = {QMessageBox::Ok, QMessageBox::Cancel};
            break;
        case MB_YESNOCANCEL:
            order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
            break;
        case MB_YESNO:
            order = {QMessageBox::Yes, QMessageBox::No};
            break;
        default:
            order = {QMessageBox::Ok};
    }
    // MB_DEFBUTTON2 gives 0x100 >> 8 = 1, which is No for MB_YESNO. MB_DEFBUTTON3 gives 2, past
    // the end of that list, so the first button, Yes, is taken.
    const qsizetype index = (style & MB_DEFBUTTON_MASK) >> 8;
    return order.value(index, order.first());
}

int AnswerOf(int button, uint32_t style) {
    switch (button) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        default:
            // A result that is none of the four buttons becomes the style's most negative answer:
            // for 0x34 (Yes/No with the warning icon) the button part is 0x04, so No.
            return (style & MB_BUTTON_MASK) == MB_YESNO ? IDNO
                   : (style & MB_BUTTON_MASK) == MB_OK  ? IDOK
                                                        : IDCANCEL;
    }
}

}  // namespace

// The replaced responder is returned so that a caller can put it back by installing it again.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
    MessageBoxResponder previous = std::move(MessageBoxAnswerer());
    MessageBoxAnswerer() = std::move(responder);
    return previous;
}

std::optional<int> AskFor(QWidget* owner, const QString& text, uint32_t style, const QString& caption,
                          MessageBoxCheck* check) {
    if (owner == nullptr) owner = MainWindow();
    // Noted now because a null QPointer alone cannot tell an owner that was destroyed from one
    // that never existed.
    const bool owned = owner != nullptr;
    const QPointer<QWidget> open(owner);
    MessageBoxRequest request{caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text,
                              style, check};
    // Covers the responder as well as the box, so work passed to WhenNoNestedLoop waits in both
    // cases until this function has returned.
    const CNestedLoop asking;
    if (MessageBoxAnswerer()) {
        const int answer = MessageBoxAnswerer()(request);
        if (owned && open == nullptr) return std::nullopt;
        return answer;
    }
    // On the heap: the owner frees the box with it when it closes while the box is open.
    QPointer<QMessageBox> box = new QMessageBox(IconOf(style), request.caption, text, ButtonsOf(style), owner);
    // The buttons say what they do; a style that adds icons would give No and Cancel the same one.
    for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());
    box->setDefaultButton(DefaultButtonOf(style));
    if (check != nullptr) {
        auto* checkBox = new QCheckBox(check->text, box);
        checkBox->setChecked(check->checked);
        checkBox->setEnabled(check->enabled);
        box->setCheckBox(checkBox);
    }
    const int button = box->exec();
    // An owner that went took the box with it, so neither the box nor the caller's check may be
    // touched any more.
    if (box.isNull() || (owned && open == nullptr)) return std::nullopt;
    // Read before the delete: the check box is a child of the box and goes with it.
    if (check != nullptr) check->checked = box->checkBox()->isChecked();
    delete box.data();
    return AnswerOf(button, style);
}

std::optional<int> AskFor(QWidget* owner, ResourceId textId, uint32_t style, const QStringList& arguments) {
    QString text = LoadResourceString(textId);
    // Each arg() call fills the lowest numbered marker left, so the first argument goes to %1 and
    // the second to %2.
    for (const QString& argument : arguments) text = text.arg(argument);
    return AskFor(owner, text, style);
}

bool ConfirmFor(QWidget* owner, ResourceId textId) {
    // An empty answer never equals IDYES, so a closed owner counts as a refusal.
    return AskFor(owner, textId, MB_YESNO | MB_ICONWARNING) == IDYES;
}

bool NoticeFor(QWidget* owner, const QString& text, uint32_t icon, const QString& caption) {
    // The mask drops any button bits, which leaves MB_OK: 0x31 becomes 0x30, a warning with OK
    // alone.
    return AskFor(owner, text, icon & MB_ICON_MASK, caption).has_value();
}

bool NoticeFor(QWidget* owner, ResourceId textId, uint32_t icon, const QStringList& arguments) {
    return AskFor(owner, textId, icon & MB_ICON_MASK, arguments).has_value();
}

namespace {
std::atomic<int> beeps{0};
}  // namespace

void MessageBeep() {
    // Counted whether or not the platform really plays a sound.
    ++beeps;
    QApplication::beep();
}

int MessageBeepCount() {
    return beeps;
}
