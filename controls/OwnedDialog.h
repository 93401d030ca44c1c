#pragma once

// Questions a window asks while one of its handlers waits for the answer. The question's event loop runs
// everything that waits, the window's closing included: a handler goes on only when the window is still
// there, and a dialog the window owns is freed once, whichever goes first.

#include "platform/MessageBox.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <utility>

// A modal dialog owned by a window; it goes with the window when that closes while the dialog is open.
// The dialog is made from the arguments and the owner, its parent, last.
template <class Dialog>
class COwnedDialog {
  public:
    template <class... Arguments>
    explicit COwnedDialog(QWidget* owner, Arguments&&... arguments)
        : owner_(owner),
          owned_(owner != nullptr),
          dialog_(new Dialog(std::forward<Arguments>(arguments)..., owner)) {}
    ~COwnedDialog() { delete dialog_.data(); }
    COwnedDialog(const COwnedDialog&) = delete;
    COwnedDialog& operator=(const COwnedDialog&) = delete;

    Dialog* operator->() const { return dialog_.data(); }
    Dialog& operator*() const { return *dialog_; }
    // The dialog's result; none when its window closed while it was open.
    std::optional<int> Exec() {
        const int result = dialog_->exec();
        if ((owned_ && owner_ == nullptr) || dialog_ == nullptr) return std::nullopt;
        return result;
    }
    // Accepted, and the window still open.
    bool Accepted() { return Exec() == QDialog::Accepted; }

  private:
    QPointer<QWidget> owner_;
    const bool owned_;  // without an owner the dialog is the caller's alone
    QPointer<Dialog> dialog_;
};

// The answer to the string-table message box shown over the window; none when the window closed while
// the box was open (the box goes with it), so that the caller touches nothing of the window.
inline std::optional<int> AskFor(QWidget* window, ResourceId textId, uint32_t style,
                                 const QStringList& arguments = {}) {
    const QPointer<QWidget> open(window);
    const int answer = ShowMessageBox(textId, style, arguments, window);
    if (open == nullptr) return std::nullopt;
    return answer;
}

// Yes to the string-table question, and the window still open.
inline bool ConfirmFor(QWidget* window, ResourceId textId) {
    return AskFor(window, textId, MB_YESNO | MB_ICONWARNING) == IDYES;
}
