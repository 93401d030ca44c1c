#pragma once

// Questions a window asks while one of its handlers waits for the answer. The question's event loop runs
// everything that waits, the window's closing included: a handler goes on only when the window is still
// there, and a dialog the window owns is freed once, whichever goes first.

#include "platform/MessageBox.h"

#include <QDialog>
#include <QPointer>
#include <optional>

// A modal dialog owned by a window; it goes with the window when that closes while the dialog is open.
template <class Dialog>
class COwnedDialog {
  public:
    explicit COwnedDialog(QWidget* owner) : owner_(owner), dialog_(new Dialog(owner)) {}
    ~COwnedDialog() { delete dialog_.data(); }
    COwnedDialog(const COwnedDialog&) = delete;
    COwnedDialog& operator=(const COwnedDialog&) = delete;

    Dialog* operator->() const { return dialog_.data(); }
    // The dialog's result; none when its window closed while it was open.
    std::optional<int> Exec() {
        const int result = dialog_->exec();
        if (owner_ == nullptr || dialog_ == nullptr) return std::nullopt;
        return result;
    }
    // Accepted, and the window still open.
    bool Accepted() { return Exec() == QDialog::Accepted; }

  private:
    QPointer<QWidget> owner_;
    QPointer<Dialog> dialog_;
};

// Yes to the string-table question, and the window still open.
inline bool ConfirmFor(QWidget* window, ResourceId textId) {
    const QPointer<QWidget> open(window);
    return ShowMessageBox(textId, MB_YESNO | MB_ICONWARNING) == IDYES && open != nullptr;
}
