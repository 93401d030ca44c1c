#pragma once

// Message boxes with the platform's style flags and answers. A responder can be installed to answer
// without showing a window (automation and headless tests); without one the box is shown modally.

#include "platform/Resources.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_YESNOCANCEL = 0x03;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;  // also the exclamation icon
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;  // the second button answers Enter (No, or Cancel after OK)
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_BUTTON_MASK = 0x0F;
constexpr uint32_t MB_ICON_MASK = 0xF0;
constexpr uint32_t MB_DEFBUTTON_MASK = 0xF00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A check box under the text (such as "Apply to all"); its state is read back after either answer.
struct MessageBoxCheck {
    QString text;
    bool enabled = true;
    bool checked = false;
};

struct MessageBoxRequest {
    QString caption;
    QString text;
    uint32_t style = MB_OK;
    // The box's check box, when it has one; a responder sets its state as the user would.
    MessageBoxCheck* check = nullptr;
};

using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;

// Installs (or, with an empty function, removes) the responder; returns the one it replaces.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// A question a window asks while one of its handlers waits for the answer. The box's event loop runs
// everything that waits, the window's closing included: the box goes with its owner, and the answer is
// then none, never a button, so that the handler returns at once and touches nothing of the window.
// Otherwise IDOK, IDCANCEL, IDYES or IDNO (closing the box answers Cancel, or No when there is no Cancel).
// A question without a window of its own is owned by the main window.
std::optional<int> AskFor(QWidget* owner, const QString& text, uint32_t style, const QString& caption = QString(),
                          MessageBoxCheck* check = nullptr);
// The same with a string-table text; %1, %2, ... in it are replaced by the arguments.
std::optional<int> AskFor(QWidget* owner, ResourceId textId, uint32_t style, const QStringList& arguments = {});
// Yes to the string-table question, and the owner still open.
bool ConfirmFor(QWidget* owner, ResourceId textId);

// A notice a window shows while one of its handlers waits for it to be read. Like a question, it goes with
// its owner; true when the owner is still open afterwards, and a handler goes on after a notice only then.
// Code with no window of its own names the main window. The icon is one of the MB_ICON... values (MB_OK for
// none).
bool NoticeFor(QWidget* owner, const QString& text, uint32_t icon, const QString& caption = QString());
// The same with a string-table text; %1, %2, ... in it are replaced by the arguments.
bool NoticeFor(QWidget* owner, ResourceId textId, uint32_t icon, const QStringList& arguments = {});

// The default alert sound.
void MessageBeep();
// How many alert sounds the process has made (what tests check for a refused input).
int MessageBeepCount();
