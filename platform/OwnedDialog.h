#pragma once

// Dialogs a window opens while one of its handlers waits for the answer; AskFor (platform/MessageBox.h) is
// the same for a message box. The dialog's event loop runs everything that waits, the window's closing
// included: a handler goes on only when the window is still there, and a dialog the window owns is freed
// once, whichever goes first.

#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"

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
        const CNestedLoop open;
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
