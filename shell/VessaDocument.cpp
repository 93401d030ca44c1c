#include "shell/VessaDocument.h"

#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "shell/FileDigest.h"
#include "shell/MainFrame.h"
#include "shell/Profile.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/SourceControlServices.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <ctime>
#include <memory>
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

CVessaDocument::CVessaDocument() : fileTime_(QDateTime::currentSecsSinceEpoch()) {}

bool CVessaDocument::RememberFileStatus(const QString& path) {
    const QString file = path.isEmpty() ? PathName() : path;
    CFileContent content;
    content.Remember(file);
    return RememberFileStatus(file, content);
}

bool CVessaDocument::RememberFileStatus(const QString& path, const CFileContent& read) {
    FileStatus status;
    if (!ReadFileStatus(path, &status)) return false;
    fileTime_ = status.modified;
    fileSize_ = status.size;
    if (read.IsRemembered()) disk_ = read;
    kept_.Forget();
    // A digest under way was asked about the bytes before these.
    digestWork_.Abandon();
    awaitingDigest_.clear();
    attributes_ = status.attributes & 0xFF;
    readOnlyNotice_ = IsReadOnly();
    return true;
}

void CVessaDocument::RefreshFileAttributes() {
    FileStatus status;
    if (!ReadFileStatus(PathName(), &status)) return;
    attributes_ = status.attributes & 0xFF;
    readOnlyNotice_ = IsReadOnly();
}

bool CVessaDocument::HasChangedOnDisk() const {
    const CFileContent::Stamp now = CFileContent::StampOf(PathName());
    CFileContent::Change change = disk_.Compare(now, present_);
    if (change == CFileContent::Change::kUnknown)
        change = disk_.Compare(now, CFileContent::Digested(PathName()));
    return change == CFileContent::Change::kChanged;
}

std::optional<bool> CVessaDocument::ChangedOnDiskAsKnown(std::function<void()> known) {
    switch (disk_.Compare(CFileContent::StampOf(PathName()), present_)) {
        case CFileContent::Change::kNone:
            return false;
        case CFileContent::Change::kChanged:
            return true;
        case CFileContent::Change::kUnknown:
            break;
    }
    AwaitDigest(std::move(known));
    return std::nullopt;
}

std::optional<bool> CVessaDocument::UnaskedChangeOnDiskAsKnown(std::function<void()> known) {
    using Change = CFileContent::Change;
    const CFileContent::Stamp now = CFileContent::StampOf(PathName());
    const Change changed = disk_.Compare(now, present_);
    const Change unasked = kept_.IsRemembered() ? kept_.Compare(now, present_) : Change::kChanged;
    if (changed == Change::kNone || unasked == Change::kNone) return false;
    if (changed == Change::kChanged && unasked == Change::kChanged) return true;
    AwaitDigest(std::move(known));
    return std::nullopt;
}

void CVessaDocument::KeepDespiteChangeOnDisk() {
    const CFileContent::Stamp now = CFileContent::StampOf(PathName());
    if (disk_.Compare(now, present_) == CFileContent::Change::kNone) return;
    kept_.RememberDigest(now, present_.DigestAt(now));
    // A change told by its size alone: its digest follows, so that a later touch is not taken for another.
    if (kept_.DigestAt(now).isEmpty()) AwaitDigest({});
}

void CVessaDocument::AwaitDigest(std::function<void()> known) {
    if (known) awaitingDigest_.push_back(std::move(known));
    if (digestWork_.IsRunning()) return;
    auto digested = std::make_shared<CFileContent>();
    digestWork_.Start(
        [path = PathName(), digested](CStopFlag& stop) { *digested = CFileContent::Digested(path, &stop); },
        [this, path = PathName(), digested] { TakeDigest(path, *digested); });
}

void CVessaDocument::TakeDigest(const QString& path, const CFileContent& digested) {
    std::vector<std::function<void()>> waiting = std::exchange(awaitingDigest_, {});
    if (path != PathName() || !digested.IsRemembered()) return;
    present_ = digested;
    disk_.Learn(present_);
    kept_.Learn(present_);
    // Each may ask a question, whose event loop may close this document.
    for (const std::function<void()>& known : waiting) known();
}

bool CVessaDocument::ConfirmSaveOver(const QString& path) {
    if (PathName().isEmpty() || QFileInfo(path).absoluteFilePath() != PathName() || !HasChangedOnDisk())
        return true;
    // The question's event loop may close the window and with it the document.
    const QPointer<CVessaDocument> open(this);
    const QString text = LoadResourceString(AppIds::IDS_SAVE_OVER_CHANGED).arg(QFileInfo(path).fileName());
    const int answer = ShowMessageBox(text, MB_YESNO | MB_ICONWARNING, FirstFrame());
    return answer == IDYES && open != nullptr;
}

QString CVessaDocument::GetFileTimeText() const {
    time_t time = time_t(fileTime_);
    struct tm local {};
    char text[128] = {};
    if (!localtime_r(&time, &local) || strftime(text, sizeof text, "%x %X", &local) == 0) return QString();
    return QString::fromLocal8Bit(text);
}

bool CVessaDocument::CanModify(bool quiet, bool refresh) {
    ISourceControl* sourceControl = FrameSourceControl();
    bool active = sourceControl && sourceControl->IsActive();
    const QString& path = PathName();
    if (!IsReadOnly()) {
        if (path.isEmpty() || !active || !sourceControl->IsFileControlled(path) ||
            sourceControl->IsCheckedOutByUser(path))
            return true;
    }
    if (quiet) return !IsReadOnly();
    if (active && sourceControl->CanCheckOut(path)) return AskCheckOut(*sourceControl, refresh);
    if (readOnlyNotice_) {
        readOnlyNotice_ = false;
        ShowMessageBox(AppIds::IDS_READ_ONLY_FILE, MB_OK | MB_ICONSTOP, {path});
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

bool CVessaDocument::AskCheckOut(ISourceControl& sourceControl, bool refresh) {
    const QString& path = PathName();
    if (ShowMessageBox(AppIds::IDS_CHECK_OUT_QUESTION, MB_YESNO | MB_ICONQUESTION, {path}) != IDYES)
        return false;
    int32_t prompt = 0;
    CUserRegistryProfile().GetInt(ShellIds::IDS_REG_SOURCE_CONTROL, ShellIds::IDS_REG_CHECKOUT_PROMPT, 0,
                                  &prompt);
    sourceControl.CheckOutFiles({path}, QString(), prompt != 0, refresh);
    RefreshFileAttributes();
    return !IsReadOnly() && sourceControl.IsCheckedOutByUser(path);
}
