/*
 * Shows the file-choosing dialogs of the source-control commands, turns result codes into messages
 * and enumerates the one provider name. Each dialog method fills a DialogRequest for ChooseFiles,
 * which builds the widgets, runs them modally and writes the answers into the caller's buffers
 * only after OK. ErrorText adds the failure text that GitRunner keeps. Both classes share
 * QueryOwnInterface and delete themselves when their reference count reaches zero.
 */
#include "platform/scc/GitDialogs.h"

#include "platform/scc/GitRunner.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <memory>

using namespace scc;

namespace {

// The dialog methods fill this by position, so the field order must match their brace lists. The
// selection, comment and keep flag supply the starting state and receive the answer.
struct DialogRequest {
    const char* title;
    int32_t count;
    const char** names;
    int32_t* selection;
    int32_t commentSize;  // 0: no comment
    char* comment;
    int32_t* keepCheckedOut;  // null: no "keep checked out"
};

// Shows the files with their boxes over the window; the boxes, comment and keep flag the user left are
// written back.
HResult ChooseFiles(Window window, const DialogRequest& request) {
    // A count of 0 passes even with null arrays and shows an empty list; above 0 both arrays are
    // needed, as the loops below index them.
    if (request.count < 0 || (request.count > 0 && (!request.names || !request.selection)))
        return MakeResult(kNonSpecificError);
    // On the heap, the window's child: it goes with the window when that closes while it is open, and
    // nothing is chosen then.
    const QPointer<QDialog> dialog = new QDialog(static_cast<QWidget*>(window));
    dialog->setObjectName(QStringLiteral("sccFileDialog"));
    dialog->setWindowTitle(QString::fromUtf8(request.title));
    auto* layout = new QVBoxLayout(dialog.data());
    auto* files = new QListWidget(dialog.data());
    files->setObjectName(QStringLiteral("files"));
    // Rows are added in request order and the list is not sorted, so row i is still file i when
    // the boxes are read back.
    for (int32_t i = 0; i < request.count; ++i) {
        auto* item = new QListWidgetItem(QFile::decodeName(request.names[i]), files);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(request.selection[i] ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(files);
    QPlainTextEdit* comment = nullptr;
    // The buffer's text prefills the box, so it must hold a terminated string on entry.
    if (request.commentSize > 0 && request.comment) {
        layout->addWidget(new QLabel(QStringLiteral("Comment:"), dialog.data()));
        comment = new QPlainTextEdit(QString::fromUtf8(request.comment), dialog.data());
        comment->setObjectName(QStringLiteral("comment"));
        layout->addWidget(comment);
    }
    QCheckBox* keep = nullptr;
    if (request.keepCheckedOut) {
        keep = new QCheckBox(QStringLiteral("Keep checked out"), dialog.data());
        keep->setObjectName(QStringLiteral("keep"));
        keep->setChecked(*request.keepCheckedOut != 0);
        layout->addWidget(keep);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.data());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.data(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.data(), &QDialog::reject);
    layout->addWidget(buttons);
    const int answer = dialog->exec();
    // exec() runs its own event loop, in which the parent window can be destroyed together with
    // the dialog. The QPointer is then null and the child widget pointers dangle, so this check
    // must come before they are used.
    if (dialog == nullptr) return kAbort;
    // Deletes the dialog and its child widgets on each return below, so their values must be read
    // before then.
    const std::unique_ptr<QDialog> done(dialog.data());
    if (answer != QDialog::Accepted) return kAbort;
    for (int32_t i = 0; i < request.count; ++i)
        request.selection[i] = files->item(i)->checkState() == Qt::Checked ? 1 : 0;
    if (comment) {
        // The comment is cut at a character boundary so that it stays valid UTF-8.
        QString text = comment->toPlainText();
        QByteArray bytes = text.toUtf8();
        // The size counts the terminator, so at most commentSize - 1 bytes of text fit. With a
        // size of 4, "abé" takes 4 bytes, loses its last character and is stored as "ab" and a
        // zero. The size is above 0 here, so empty text ends the loop.
        while (bytes.size() >= request.commentSize) {
            text.chop(1);
            bytes = text.toUtf8();
        }
        memcpy(request.comment, bytes.constData(), size_t(bytes.size()));
        request.comment[bytes.size()] = '\0';
    }
    if (keep) *request.keepCheckedOut = keep->isChecked() ? 1 : 0;
    return MakeResult(kOk);
}

template <typename Object>
HResult QueryOwnInterface(Object* object, const char* own, const char* iid, void** out) {
    if (!out) return kNoInterface;
    *out = nullptr;
    // Interfaces are told apart by the text of their id, not by its address. *out is already null,
    // so a refused query leaves no stale pointer.
    if (!iid || strcmp(iid, own) != 0) return kNoInterface;
    object->AddRef();
    *out = object;
    return 0;
}

}  // namespace

HResult GitDialogs::QueryInterface(const char* iid, void** out) {
    return QueryOwnInterface(this, kDialogInterface, iid, out);
}

uint32_t GitDialogs::Release() {
    const uint32_t left = --references_;
    // The count is returned from a local copy because references_ is gone after the delete, which
    // also requires that the object was created with new.
    if (left == 0) delete this;
    return left;
}

HResult GitDialogs::CheckInDialog(Window window, int32_t count, const char** names, int32_t* selection,
                                  int32_t commentSize, char* comment, int32_t* keepCheckedOut, void**) {
    return ChooseFiles(window, {"Check In", count, names, selection, commentSize, comment, keepCheckedOut});
}

HResult GitDialogs::CheckOutDialog(Window window, int32_t count, const char** names, int32_t* selection,
                                   int32_t commentSize, char* comment, void**) {
    return ChooseFiles(window, {"Check Out", count, names, selection, commentSize, comment, nullptr});
}

HResult GitDialogs::AddDialog(Window window, int32_t count, const char** names, int32_t* selection,
                              int32_t commentSize, char* comment, int32_t* keepCheckedOut, void**) {
    return ChooseFiles(
        window, {"Add to Source Control", count, names, selection, commentSize, comment, keepCheckedOut});
}

HResult GitDialogs::GetDialog(Window window, int32_t count, const char** names, int32_t* selection, void**) {
    // Size 0 and the null pointers leave out the comment and keep boxes, so only the selection
    // comes back.
    return ChooseFiles(window, {"Get Latest Version", count, names, selection, 0, nullptr, nullptr});
}

HResult GitDialogs::UndoCheckOutDialog(Window window, int32_t count, const char** names, int32_t* selection,
                                       void**) {
    return ChooseFiles(window, {"Undo Check Out", count, names, selection, 0, nullptr, nullptr});
}

HResult GitDialogs::ErrorText(int32_t code, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return MakeResult(kNonSpecificError);
    // A code without a case keeps this empty text, and the call still returns kOk.
    const char* text = "";
    switch (code) {
        case kUnknownProject:
            text = "The folder is not in a git repository.";
            break;
        case kCouldNotCreateProject:
            text = "A git repository could not be created for the project.";
            break;
        case kInvalidFilePath:
            text = "The file lies outside the project's git repository.";
            break;
        case kProjectNotOpen:
            text = "No git repository is open.";
            break;
        case kConnectionFailure:
            text = "The git program could not be run.";
            break;
        case kNonSpecificError:
            text = "The git command failed.";
            break;
        default:
            break;
    }
    QByteArray message(text);
    // What git itself said tells the user what to do (an identity to set, a remote that refused).
    if (code == kNonSpecificError && !GitRunner::LastFailure().isEmpty())
        message += "\n\n" + GitRunner::LastFailure().toUtf8();
    // One byte is held back for the terminator: a size of 10 copies at most 9 bytes, and a size of
    // 1 gives an empty string.
    const size_t length = std::min(size_t(message.size()), size_t(size - 1));
    memcpy(buffer, message.constData(), length);
    buffer[length] = '\0';
    return MakeResult(kOk);
}

HResult GitProviderEnumerator::QueryInterface(const char* iid, void** out) {
    return QueryOwnInterface(this, kProviderEnumerator, iid, out);
}

uint32_t GitProviderEnumerator::Release() {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

HResult GitProviderEnumerator::Next(int32_t count, char* name, int32_t* fetched) {
    if (fetched) *fetched = 0;
    // One name is handed out per pass, whatever count asks for: the first valid call returns 0
    // with fetched 1, later ones return 1 with fetched 0 until Reset.
    if (count < 1 || !name || position_ > 0) return 1;
    // The caller's buffer must have room for 4 bytes, terminator included.
    strcpy(name, "Git");
    ++position_;
    if (fetched) *fetched = 1;
    return 0;
}

HResult GitProviderEnumerator::Reset() {
    position_ = 0;
    return 0;
}
