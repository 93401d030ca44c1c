/*
 * Ties a document to its file on disk and to source control, deciding whether it may be edited,
 * reloaded, saved over or closed. RememberFileStatus records the file's time, size and attributes
 * and gives its content to watch_, which the change checks, OfferReload and ConfirmSaveOver
 * consult. Questions run an event loop and writes can outlast a call, so the code tests QPointers
 * before it touches the document or a frame again. CanCloseFrame sets closingFrame_ while the base
 * class asks, and ConfirmSaveOver reads it to close the window after the save.
 */
#include "shell/VessaDocument.h"

#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "shell/FileDigest.h"
#include "shell/MainFrame.h"
#include "shell/Profile.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/SourceControlServices.h"

#include <QDateTime>
#include <QFileInfo>
#include <ctime>
#include <utility>

namespace {

struct FileStatus {
    int64_t modified = 0;
    int64_t size = 0;
    uint32_t attributes = 0;
};

// The read-only bit follows the owner's write permission, so that it means the same for every user
// (root included, whom the system lets write anyway).
bool ReadFileStatus(const QString& path, FileStatus* status) {
    if (path.isEmpty()) return false;
    QFileInfo info(path);
    if (!info.exists()) return false;
    status->modified = info.lastModified().toSecsSinceEpoch();
    status->size = info.size();
    status->attributes = 0;
    // Either test sets the bit: root passes isWritable() on a file its owner may not write, and
    // another user can fail it on a file the owner may write.
    if (!info.permission(QFileDevice::WriteOwner) || !info.isWritable())
        status->attributes |= CVessaDocument::kReadOnly;
    if (info.fileName().startsWith(QLatin1Char('.'))) status->attributes |= CVessaDocument::kHidden;
    if (info.isDir()) status->attributes |= CVessaDocument::kDirectory;
    return true;
}

ISourceControl* FrameSourceControl() {
    CMainFrame* frame = CMainFrame::Instance();
    return frame ? frame->SourceControl() : nullptr;
}

}  // namespace

// Until a file's status is remembered, the time shown is that of the document's creation.
CVessaDocument::CVessaDocument() : fileTime_(QDateTime::currentSecsSinceEpoch()) {}

bool CVessaDocument::RememberFileStatus(const QString& path) {
    const QString file = path.isEmpty() ? PathName() : path;
    if (!RememberFileStatus(file, CFileContent::Stamped(file))) return false;
    watch_.LearnBytes(file);
    return true;
}

bool CVessaDocument::RememberFileStatus(const QString& path, const CFileContent& read) {
    FileStatus status;
    // The status is read before any member changes, so a missing file leaves the remembered state
    // whole.
    if (!ReadFileStatus(path, &status)) return false;
    fileTime_ = status.modified;
    fileSize_ = status.size;
    watch_.Take(read);
    attributes_ = status.attributes & 0xFF;
    // Arms the notice again, so that CanModify explains a read-only file once more after each load
    // or refresh.
    readOnlyNotice_ = IsReadOnly();
    return true;
}

void CVessaDocument::RefreshFileAttributes() {
    FileStatus status;
    if (!ReadFileStatus(PathName(), &status)) return;
    attributes_ = status.attributes & 0xFF;
    readOnlyNotice_ = IsReadOnly();
}

std::optional<bool> CVessaDocument::ChangedOnDiskAsKnown(std::function<void()> known) {
    return watch_.ChangedAsKnown(PathName(), std::move(known));
}

std::optional<bool> CVessaDocument::UnaskedChangeOnDiskAsKnown(std::function<void()> known) {
    // The program's own write under way is no change from outside; its end takes the file as written.
    if (IsWriting()) return false;
    return watch_.UnaskedChangeAsKnown(PathName(), std::move(known));
}

void CVessaDocument::KeepDespiteChangeOnDisk(const CFileContent::Stamp& asked) {
    watch_.Keep(PathName(), asked);
}

bool CVessaDocument::KeepsChangeOnDisk() const {
    return watch_.KeepsChange(PathName());
}

bool CVessaDocument::OfferReload(const QString& question) {
    // The question's own activations come back to the checks that offer it.
    if (offeringReload_) return false;
    const QString path = PathName();
    // The stamp is taken before the question opens, so the answer covers only the file as it stood
    // then.
    const CFileContent::Stamp asked = CFileContent::StampOf(path);
    const bool edited = IsModified();
    const QString text = edited ? question + LoadResourceString(AppIds::IDS_RELOAD_DISCARDS_EDITS) : question;
    const QPointer<CVessaDocument> open(this);
    offeringReload_ = true;
    const std::optional<int> answer =
        AskFor(FirstFrame(), text, edited ? MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 : MB_YESNO | MB_ICONQUESTION);
    if (open == nullptr) return false;
    offeringReload_ = false;
    // No answer, or a document that got another path meanwhile, settles nothing: the change is not
    // marked as kept and can be offered again.
    if (!answer || PathName() != path) return false;
    if (answer == IDYES) Reload();
    // Asked once per change, and the answer is about the file as it was shown: a change made while the
    // question was open is offered again. A save over a change kept still asks first.
    KeepDespiteChangeOnDisk(asked);
    return answer == IDYES;
}

// Only a save over the document's own file is checked; a new document or a save to another path
// gets true at once. The given path is made absolute before it is compared with PathName().
std::optional<bool> CVessaDocument::ConfirmSaveOver(const QString& path, std::function<void()> retry) {
    if (PathName().isEmpty() || QFileInfo(path).absoluteFilePath() != PathName()) return true;
    // During a close, the retried save must also finish the close. The wrapped retry saves, waits
    // for the writes and closes the frame only if the document is then unmodified. The document is
    // held weakly, as it may be gone by then.
    if (closingFrame_ != nullptr)
        retry = [retry = std::move(retry), frame = closingFrame_, document = QPointer<CVessaDocument>(this)] {
            retry();
            // A save declined or failed keeps the window, and the edit in it.
            if (document != nullptr)
                document->AfterWrites([frame, document] {
                    if (frame != nullptr && document != nullptr && !document->IsModified()) frame->close();
                });
        };
    return watch_.ConfirmSaveOver(PathName(), FirstFrame(), std::move(retry));
}

// False can mean "not yet": while a write runs the close is put off, and AfterWrites closes the
// frame again, which comes back here with the write's outcome known.
bool CVessaDocument::CanCloseFrame(MdiChildFrame* frame) {
    const QPointer<MdiChildFrame> closing(frame);
    // Asked once the write under way is through: it may have failed.
    if (IsWriting()) {
        AfterWrites([closing] {
            if (closing != nullptr) closing->close();
        });
        return false;
    }
    const QPointer<CVessaDocument> open(this);
    closingFrame_ = frame;
    const bool closes = Document::CanCloseFrame(frame);
    // The question's event loop may have closed the document.
    if (open == nullptr) return closes;
    closingFrame_ = nullptr;
    // The base class agreed, but a save it started may still be running. The window stays until
    // the write ends and closes only if that left the document unmodified, so a failed save keeps
    // the edit.
    if (!closes || !IsWriting()) return closes;
    AfterWrites([closing, open] {
        if (closing != nullptr && open != nullptr && !open->IsModified()) closing->close();
    });
    return false;
}

QString CVessaDocument::GetFileTimeText() const {
    time_t time = time_t(fileTime_);
    struct tm local {};
    char text[128] = {};
    // Gives the local date and time in the C locale's own formats; a time that cannot be
    // converted, or a text that does not fit the buffer, gives an empty string.
    if (!localtime_r(&time, &local) || strftime(text, sizeof text, "%x %X", &local) == 0) return QString();
    return QString::fromLocal8Bit(text);
}

// A writable file passes at once if it is unnamed, outside active source control or checked out by
// the user. Otherwise a quiet call answers from the read-only flag alone and shows nothing, while
// other calls offer a check-out where one is possible.
bool CVessaDocument::CanModify(bool quiet, bool refresh, QWidget* asking) {
    ISourceControl* sourceControl = FrameSourceControl();
    bool active = sourceControl && sourceControl->IsActive();
    const QString& path = PathName();
    if (!IsReadOnly()) {
        if (path.isEmpty() || !active || !sourceControl->IsFileControlled(path) ||
            sourceControl->IsCheckedOutByUser(path))
            return true;
    }
    if (quiet) return !IsReadOnly();
    if (active && sourceControl->CanCheckOut(path)) return AskCheckOut(*sourceControl, refresh, asking);
    // The message appears once per refresh of the file's attributes; further attempts only beep,
    // so typing into a read-only document does not open a box at each key.
    if (readOnlyNotice_) {
        readOnlyNotice_ = false;
        NoticeFor(asking != nullptr ? asking : FirstFrame(), AppIds::IDS_READ_ONLY_FILE, MB_ICONSTOP, {path});
    } else {
        MessageBeep();
    }
    return false;
}

bool CVessaDocument::OffersCheckOut() const {
    ISourceControl* sourceControl = FrameSourceControl();
    return sourceControl && sourceControl->IsActive() && !PathName().isEmpty() &&
           sourceControl->CanCheckOut(PathName());
}

bool CVessaDocument::AskCheckOut(ISourceControl& sourceControl, bool refresh, QWidget* asking) {
    const QString& path = PathName();
    if (AskFor(asking != nullptr ? asking : FirstFrame(), AppIds::IDS_CHECK_OUT_QUESTION,
               MB_YESNO | MB_ICONQUESTION, {path}) != IDYES)
        return false;
    int32_t prompt = 0;
    CUserRegistryProfile().GetInt(ShellIds::IDS_REG_SOURCE_CONTROL, ShellIds::IDS_REG_CHECKOUT_PROMPT, 0,
                                  &prompt);
    sourceControl.CheckOutFiles({path}, QString(), prompt != 0, refresh);
    // A check-out can change the file's write permission, so the attributes are read again before
    // the result is judged.
    RefreshFileAttributes();
    // Answering Yes is not enough: the file must now be writable and source control must name the
    // user as having it checked out.
    return !IsReadOnly() && sourceControl.IsCheckedOutByUser(path);
}
