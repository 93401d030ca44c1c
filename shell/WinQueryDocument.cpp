#include "shell/WinQueryDocument.h"

#include "foundation/ErrorCatalogue.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/WatchedReadFile.h"
#include "model/convert/ConversionMessages.h"
#include "model/convert/DocumentConverter.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/DocTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/View.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/ActionWindowDoc.h"
#include "shell/AdminApplication.h"
#include "shell/FileDigest.h"
#include "shell/MainFrame.h"
#include "shell/ProjectPaths.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/ProjectServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <atomic>
#include <utility>

using namespace AppFileIds;
using namespace model_status;

namespace {

const QString kModifiedMark = QStringLiteral(" *");

QString WithoutModifiedMark(const QString& title) {
    return title.endsWith(kModifiedMark) ? title.chopped(kModifiedMark.size()) : title;
}

}  // namespace

CWinQueryDocument::CommandFlags CWinQueryDocument::CommandFlagsOf(int32_t actionType) {
    using namespace action_type;
    //                              Results NoRes Error Build1 Push Build2
    switch (actionType) {
        case kSearch:
            return {1, 1, 1, 1, 1, 1};
        case kInsert:
        case kUpdate:
        case kDelete:
            return {1, 0, 1, 0, 1, 1};
        case kDirectDbms:
            return {1, 1, 1, 0, 1, 1};
        case kResults:
        case kMail:
            return {1, 0, 1, 0, 1, 0};
        case kScript:
        case kExternal:
            return {1, 1, 1, 0, 1, 0};
        case kBeginTransaction:
        case kEndTransaction:
        case kFile:
        case kAssign:
        case kIf:
        case kElseIf:
        case kWhileLoop:
        case kForLoop:
        case kBranch:
            return {0, 0, 1, 0, 0, 0};
        case kSearchBuilder:
        case kNewRecordBuilder:
            return {0, 0, 0, 1, 0, 1};
        default:
            return {};
    }
}

const std::array<CWinQueryDocument::AttributeCommand, 4>& CWinQueryDocument::AttributeCommands() {
    static const std::array<AttributeCommand, 4> commands{{
        {AppIds::ID_RESULTS_HTML, kResultsHtml, &CWinQueryDocument::OnResultsHtml},
        {AppIds::ID_NO_RESULTS_HTML, kNoResultsHtml, &CWinQueryDocument::OnNoResultsHtml},
        {AppIds::ID_ERROR_HTML, kErrorHtml, &CWinQueryDocument::OnErrorHtml},
        {AppIds::ID_PUSH, kPush, &CWinQueryDocument::OnTogglePush},
    }};
    return commands;
}

bool CWinQueryDocument::HasWindowFor(CommandFlag flag) {
    return flag == kPush || GetActionWindowServices() != nullptr;
}

CWinQueryDocument::CWinQueryDocument() {
    OnCommand(AppIds::ID_FILE_SAVE_RUN_ONLY, [this] { OnSaveAsRunOnly(); });
    OnCommand(AppIds::ID_DEBUG_APPLICATION_FILE, [this] { OnDebugApplicationFile(); });
    OnUpdate(AppIds::ID_DEBUG_APPLICATION_FILE, [this](CommandUI& ui) {
        ui.Enable(true);
        ui.SetCheck(IsDebugOn() ? 1 : 0);
    });
}

CWinQueryDocument::~CWinQueryDocument() = default;

void CWinQueryDocument::OnCloseDocument() {
    CloseActionWindows();
    CVessaDocument::OnCloseDocument();
}

void CWinQueryDocument::SetModified(bool modified) {
    SetModifiedFlag(modified);
    if (modified && currentItem_ && treeWindow_) treeWindow_->MarkAncestorsChanged(currentItem_);
    SetTitle(Title());
}

// ---- Opening ----

bool CWinQueryDocument::OnNewDocument() {
    if (!CVessaDocument::OnNewDocument()) return false;
    queryDocument_ = std::make_unique<TQueryDocument>();
    return true;
}

// What reading a file gave: made on the reading thread, judged on the UI thread.
struct CWinQueryDocument::FileRead {
    std::unique_ptr<TQueryDocument> document = std::make_unique<TQueryDocument>();
    int16_t status = kOk;
    bool opened = false;
    CFileContent content;  // the bytes read, as the outside-change check compares them
    std::atomic<int> permille = 0;
};

void CWinQueryDocument::ReadInto(FileRead& read, TDataFile& file, const QString& path,
                                 const CStopFlag* stop) {
    // The stamp before the read: a change while the file is read shows as a change afterwards.
    const CFileContent::Stamp stamp = CFileContent::StampOf(path);
    if (file.Open(PathText(path), TDataFile::kRead) != kOk) return;
    read.opened = true;
    const std::string_view bytes = file.Image();
    read.content.Remember(stamp, QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    read.status =
        ReadApplicationFileWatched(file, *read.document, [&read, stop](uint32_t offset, uint32_t length) {
            if (length != 0) read.permille = static_cast<int>(uint64_t{offset} * 1000 / length);
            return stop == nullptr || !stop->IsSet();
        });
}

bool CWinQueryDocument::BeginOpenDocument(const QString& path) {
    // A file that cannot be read, or holds nothing, is refused at once, as without a window.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable() || info.size() == 0) return OnOpenDocument(path);
    if (OpensProject(path)) return false;
    // The file's attributes at once; its bytes are compared with once they are read.
    RememberFileStatus(path, CFileContent());
    StartReading(path, false);
    return true;
}

void CWinQueryDocument::StartReading(const QString& path, bool reload) {
    reading_ = std::make_shared<FileRead>();
    std::shared_ptr<TDataFile> file = NewDataFile();
    readWork_.Start([read = reading_, file, path](CStopFlag& stop) { ReadInto(*read, *file, path, &stop); },
                    [this, path, reload] { FinishReading(path, reload); });
    if (reload) UpdateAllViews(nullptr, kReloadingHint);
}

int CWinQueryDocument::ReadPermille() const {
    return reading_ != nullptr ? reading_->permille.load() : 1000;
}

void CWinQueryDocument::FinishReading(const QString& path, bool reload) {
    // The messages about a refused file leave the event loop running: the document may close meanwhile,
    // and its commands wait until it holds the file.
    const QPointer<CWinQueryDocument> open(this);
    // The model read before stays alive until every view has taken the new one.
    std::unique_ptr<TQueryDocument> replaced;
    const bool installed = InstallRead(path, *reading_, replaced);
    if (open == nullptr) return;
    reading_ = nullptr;
    if (reload) {
        // A reload that is refused leaves the open document as it was.
        if (installed) RebuildTrees();
        UpdateAllViews(nullptr, kReloadingHint);
    } else if (!installed) {
        OnCloseDocument();
    } else {
        UpdateAllViews(nullptr, kFileReadHint);
    }
}

bool CWinQueryDocument::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    if (IsReading() && id != FrameworkIds::ID_FILE_CLOSE && RefuseOwnCommand(id, ui)) return true;
    return CVessaDocument::OnCmdMsg(id, pass, ui);
}

bool CWinQueryDocument::OpensProject(const QString& path) {
    const QString projectSuffix = QLatin1Char('.') + LoadResourceString(AppIds::IDS_PROJECT_EXTENSION);
    if (!path.endsWith(projectSuffix, Qt::CaseInsensitive)) return false;
    if (IApplicationServices* application = GetApplicationServices()) application->OpenProject(path);
    return true;
}

bool CWinQueryDocument::RefusedBeforeReading(const QString& path) {
    if (OpensProject(path)) return true;
    // An application file is read by its length and offsets: a pipe or a device has none, and opening one
    // may wait for a writer.
    const QFileInfo info(path);
    if (!info.exists() || info.isFile() || info.isDir()) return false;
    if (!ProjectTakesRefusal(path)) NoticeFor(FirstFrame(), IDS_UNREADABLE_FORMAT, MB_ICONSTOP);
    return true;
}

bool CWinQueryDocument::OnOpenDocument(const QString& path) {
    if (RefusedBeforeReading(path)) return false;
    FileRead read;
    ReadInto(read, *NewDataFile(), path, nullptr);
    std::unique_ptr<TQueryDocument> replaced;
    return InstallRead(path, read, replaced);
}

bool CWinQueryDocument::InstallRead(const QString& path, FileRead& fileRead,
                                    std::unique_ptr<TQueryDocument>& replaced) {
    std::unique_ptr<TQueryDocument> read = AcceptRead(path, fileRead);
    if (!read) return false;
    const bool previousVersion = read->GetVersionNumber() == kPreviousVersionFormat;
    if (previousVersion && !ConvertPreviousVersion(*read)) return false;

    replaced = std::exchange(queryDocument_, std::move(read));
    CText form;
    queryDocument_->GetForm(form);
    QString formText;
    TextToCString(form, formText);
    if (!formText.isEmpty()) formText_ = formText;
    debug_ = queryDocument_->IsDebugEnabled() ? 1 : 0;
    RememberFileStatus(path, fileRead.content);
    if (previousVersion) {
        SetModified(true);
        converted_ = 1;
    }
    if (!queryDocument_->GetTreeRefusals().empty()) WarnOfTreeRefusals(path);
    return true;
}

std::unique_ptr<TQueryDocument> CWinQueryDocument::AcceptRead(const QString& path, FileRead& read) {
    if (!read.opened) {
        // A file that is there but holds nothing is damaged; one that cannot be opened is not reported.
        const QFileInfo info(path);
        if (info.isFile() && info.size() == 0) ReportDamagedFile(path, nullptr);
        return nullptr;
    }
    if (read.status == kRunOnlyRefused) {
        refusedAsRunOnly_ = 1;
        if (!ProjectTakesRefusal(path)) NoticeFor(FirstFrame(), IDS_RUN_ONLY_REFUSED, MB_ICONSTOP);
        return nullptr;
    }
    // A tree that only fails the structure check is whole: it opens, with a warning.
    if (read.document->GetReadFault() != ReadFault::kNone) {
        ReportDamagedFile(path, read.document.get());
        return nullptr;
    }
    if (read.status != kOk && read.status != kCorruptStructure) {
        if (!ProjectTakesRefusal(path)) NoticeFor(FirstFrame(), IDS_UNREADABLE_FORMAT, MB_ICONSTOP);
        return nullptr;
    }
    return std::move(read.document);
}

// The Project pane, opening one of its files, offers to remove a refused file in place of the message.
bool CWinQueryDocument::ProjectTakesRefusal(const QString& path) const {
    IApplicationServices* application = GetApplicationServices();
    IProjectView* project = application ? application->GetProjectView() : nullptr;
    return project && project->TakeOpenRefusal(path);
}

void CWinQueryDocument::SetActionsWindow(IActionsWindow* window) {
    treeWindow_ = window;
    if (CMainFrame* frame = CMainFrame::Instance(); frame && !PathName().isEmpty())
        frame->NotifyProjectWindowOpened(PathName(), window, window ? this : nullptr);
}

namespace {

ResourceId FaultTextId(ReadFault fault) {
    switch (fault) {
        case ReadFault::kTooShort:
            return IDS_FAULT_TOO_SHORT;
        case ReadFault::kMapOutsideFile:
            return IDS_FAULT_MAP_OUTSIDE_FILE;
        case ReadFault::kMapCountMismatch:
            return IDS_FAULT_MAP_COUNT;
        case ReadFault::kItemOutsideFile:
            return IDS_FAULT_ITEM_OUTSIDE_FILE;
        case ReadFault::kItemUnreadable:
            return IDS_FAULT_ITEM_UNREADABLE;
        case ReadFault::kParentNotFound:
            return IDS_FAULT_PARENT_NOT_FOUND;
        case ReadFault::kNewerAction:
            return IDS_FAULT_NEWER_ACTION;
        case ReadFault::kEmpty:
        case ReadFault::kNone:
            break;
    }
    return IDS_FAULT_EMPTY;
}

QString ModelString(const CText& text) {
    QString string;
    TextToCString(text, string);
    return string;
}

}  // namespace

// read is null for a file that holds no byte.
void CWinQueryDocument::ReportDamagedFile(const QString& path, const TQueryDocument* read) {
    const ReadFault fault = read != nullptr ? read->GetReadFault() : ReadFault::kEmpty;
    QString what = LoadResourceString(FaultTextId(fault));
    if (read != nullptr && !read->GetReadFaultAction().IsEmpty()) {
        what = LoadResourceString(IDS_DAMAGED_IN_ACTION).arg(what, ModelString(read->GetReadFaultAction()));
    }
    NoticeFor(FirstFrame(), IDS_DAMAGED_FILE, MB_ICONSTOP, {QDir::toNativeSeparators(path), what});
}

void CWinQueryDocument::WarnOfTreeRefusals(const QString& path) const {
    QStringList lines;
    for (const TreeRefusal& refusal : queryDocument_->GetTreeRefusals()) {
        int32_t first = 0, errorClass = 0, second = 0;
        const char* message = nullptr;
        const char* hint = nullptr;
        FindError(refusal.code, &first, &errorClass, &second, &message, &hint);
        QString line = message != nullptr ? QString::fromLatin1(message) : QString::number(refusal.code);
        if (!refusal.action.IsEmpty())
            line = QStringLiteral("\"%1\": %2").arg(ModelString(refusal.action), line);
        lines << line;
    }
    NoticeFor(FirstFrame(), IDS_TREE_CHECK_WARNING, MB_ICONWARNING,
              {QDir::toNativeSeparators(path), lines.join(QLatin1Char('\n'))});
}

// Converts a previous-version document in place once the user agrees. The converter's messages are not
// shown: the converted document is opened modified and without a path, so the user reviews it and saves
// it under a new name.
bool CWinQueryDocument::ConvertPreviousVersion(TQueryDocument& document) {
    IApplicationServices* application = GetApplicationServices();
    if (application == nullptr || !application->AskConvertOldDocument()) return false;
    MessageQueue messages;
    CV3DocumentConverter converter(&messages);
    if (converter.Convert(&document) != 0) {
        NoticeFor(FirstFrame(), IDS_CONVERSION_FAILED, MB_ICONSTOP);
        return false;
    }
    return true;
}

// ---- Saving ----

std::unique_ptr<TDataFile> CWinQueryDocument::NewDataFile() {
    return std::make_unique<TDataFile>();
}

bool CWinQueryDocument::WriteQueryDocument(TDataFile& file, TQueryDocument& document, bool runOnly) {
    if (document.WriteApplicationFile(&file, runOnly) != kOk) {
        file.Discard();
        return false;
    }
    return file.Close() == kOk;
}

void CWinQueryDocument::ReportWriteFailure(WriteResult result, const QString& path) {
    const ResourceId textId =
        result == WriteResult::OpenFailed ? IDS_SAVE_NOT_PERMITTED : IDS_SAVE_WRITE_FAILED;
    NoticeFor(FirstFrame(), textId, MB_ICONSTOP, {QDir::toNativeSeparators(path)});
}

std::optional<WrittenActions> CWinQueryDocument::TakeActionsFromWindow(const QString& path) {
    if (!treeWindow_) return WrittenActions();
    std::optional<WrittenActions> actions = treeWindow_->ActionsForWriting();
    if (!actions)
        NoticeFor(FirstFrame(), IDS_SAVE_TREE_NOT_WRITTEN, MB_ICONSTOP, {QDir::toNativeSeparators(path)});
    return actions;
}

// The document keeps its debug flag and its Branch targets as they were, whatever is written.
std::shared_ptr<TQueryDocument> CWinQueryDocument::TakeForWriting(const QString& path, bool runOnly,
                                                                  std::shared_ptr<TDataFile>& file) {
    // Actions that cannot be arranged into a tree stop the save: the old tree would be written instead.
    std::optional<WrittenActions> actions = TakeActionsFromWindow(path);
    if (!actions || !queryDocument_) return nullptr;
    CText form;
    queryDocument_->GetForm(form);
    if (CStringToText(formText_, form)) queryDocument_->SetForm(form);
    const bool debug = queryDocument_->IsDebugEnabled();
    if (runOnly) queryDocument_->SetDebugEnabled(false);
    runOnlyWrite_ = runOnly ? 1 : 0;
    writePath_ = path;
    // The window's actions are written from copies: the window keeps showing its targets absolute.
    const bool fromWindow = !actions->empty();
    const QString unstorable = fromWindow ? MakeBranchPathsRelative(*actions) : MakeBranchPathsRelative();
    std::shared_ptr<TQueryDocument> taken;
    if (unstorable.isEmpty()) {
        file = NewDataFile();
        taken = fromWindow ? queryDocument_->TakeForWriting(std::move(*actions))
                           : queryDocument_->TakeForWriting();
        if (!fromWindow) MakeBranchPathsAbsolute();
    }
    writePath_.clear();
    queryDocument_->SetDebugEnabled(debug);
    runOnlyWrite_ = 0;
    // Told last: the window may close while the notice is open.
    if (!unstorable.isEmpty()) NoticeFor(FirstFrame(), IDS_PATH_NOT_STORABLE, MB_ICONSTOP, {unstorable});
    return taken;
}

bool CWinQueryDocument::StartSaving(const QString& path, bool runOnly, std::function<void()> saved) {
    std::shared_ptr<TDataFile> file;
    std::shared_ptr<TQueryDocument> taken = TakeForWriting(path, runOnly, file);
    if (taken == nullptr) return false;
    // The file is opened here, so that a folder that takes no file is told at once.
    if (file->Open(PathText(path), TDataFile::kWrite) != kOk) {
        ReportWriteFailure(WriteResult::OpenFailed, path);
        return false;
    }
    // The edits made from here on are not in the file.
    const uint64_t edits = ModificationCount();
    // The write lets go of the actions on its own thread.
    StartWrite(
        [taken, file, runOnly]() mutable {
            const bool written = WriteQueryDocument(*file, *taken, runOnly);
            taken.reset();
            return written;
        },
        [this, path, runOnly, edits, saved = std::move(saved)](bool written) {
            if (!written) {
                ReportWriteFailure(WriteResult::WriteFailed, path);
                return;
            }
            if (!runOnly) {
                refusedAsRunOnly_ = 0;
                if (ModificationCount() == edits) SetModified(false);
            }
            if (saved) saved();
        });
    return true;
}

bool CWinQueryDocument::OnSaveDocument(const QString& path) {
    return StartSaving(path, false, {});
}

void CWinQueryDocument::OnSaveAsRunOnly() {
    FileDialogRequest request;
    request.open = false;
    request.fileName = runOnlyPath_;
    request.defaultSuffix = LoadResourceString(IDS_APPLICATION_FILE_EXTENSION);
    request.filters = ParseFileFilters(LoadResourceString(IDS_RUN_ONLY_FILTER_PREFIX) +
                                       LoadResourceString(IDS_APPLICATION_FILE_FILTER));
    const FileDialogResult chosen = RunFileDialog(request, FirstFrame());
    if (!chosen.accepted || chosen.paths.isEmpty()) return;
    const QString path = chosen.paths.first();
    SaveLastDirectory(path);
    runOnlyPath_ = path;
    StartSaving(path, true, {});
}

bool CWinQueryDocument::DoFileSave() {
    QFileInfo file(PathName());
    const bool readOnly = PathName().isEmpty() || !file.exists() ||
                          !file.permission(QFileDevice::WriteOwner) || !file.isWritable();
    return DoSave(readOnly ? QString() : PathName(), true);
}

bool CWinQueryDocument::DoSave(const QString& path, bool replace) {
    QString name = path;
    if (name.isEmpty()) {
        name = PathName();
        if (name.isEmpty() && replace) {
            name = WithoutModifiedMark(Title());
            const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
            if (cut >= 0) name.truncate(cut);
            QString extension;
            if (Template() && Template()->GetDocString(&extension, DocTemplate::DocString::FilterExt))
                name += extension;
        }
        const ResourceId titleId = replace ? FrameworkIds::IDS_SAVE_AS_TITLE : IDS_SAVE_COPY_AS_TITLE;
        if (!PromptForSaveName(name, titleId, Template())) return false;
    }
    // After a write under way, whose file the question below would take for a change on disk.
    if (IsWriting()) {
        AfterWrites([document = QPointer<CWinQueryDocument>(this), name, replace] {
            if (document != nullptr) document->DoSave(name, replace);
        });
        return true;
    }
    // The save goes on once a file rewritten at the same size is digested off the UI thread.
    const std::optional<bool> confirmed =
        ConfirmSaveOver(name, [document = QPointer<CWinQueryDocument>(this), name, replace] {
            if (document != nullptr) document->DoSave(name, replace);
        });
    if (!confirmed.value_or(false)) return false;
    // A failed save leaves no file behind: the replacement file is thrown away before it takes the name.
    return StartSaving(name, false, [this, name, replace] {
        const bool firstSave = PathName().isEmpty();
        if (replace) SetPathName(name);
        // A copy elsewhere leaves the document's own file as it was, and so what is known about it.
        if (QFileInfo(name).absoluteFilePath() == PathName()) RememberFileStatus();
        if (replace && firstSave)
            if (IApplicationServices* application = GetApplicationServices())
                application->AddFileToProject(name, treeWindow_);
    });
}

bool CWinQueryDocument::PromptForSaveName(QString& fileName, ResourceId titleId, DocTemplate* docTemplate) {
    FileDialogRequest request;
    request.open = false;
    request.title = LoadResourceString(titleId);
    request.fileName = fileName;
    QStringList filters;
    if (docTemplate) {
        QString extension;
        CAdminApplication::AppendTemplateFilter(filters, request, docTemplate, &extension);
        request.defaultSuffix = extension;
    } else if (Application* application = Application::Instance()) {
        for (DocTemplate* registered : application->DocTemplates())
            CAdminApplication::AppendTemplateFilter(filters, request, registered, nullptr);
        request.selectedFilter = 0;
    }
    filters << MakeFileFilter(LoadResourceString(FrameworkIds::IDS_ALL_FILES_FILTER), QStringLiteral("*"));
    request.filters = filters;
    const FileDialogResult chosen = RunFileDialog(request, FirstFrame());
    if (!chosen.accepted || chosen.paths.isEmpty()) return false;
    fileName = chosen.paths.first();
    SaveLastDirectory(fileName);
    return true;
}

bool CWinQueryDocument::SaveModified() {
    if (!IsModified()) return true;
    QString name = PathName();
    if (name.isEmpty()) name = Title();
    if (name.isEmpty()) name = LoadResourceString(FrameworkIds::IDS_UNTITLED);
    return AskToSave(WithoutModifiedMark(name));
}

// ---- Title and reloading ----

void CWinQueryDocument::SetTitle(const QString& title) {
    QString shown = title;
    QString plain = plainTitle_;
    if (!title.isEmpty()) {
        plain = WithoutModifiedMark(title);
        if (converted_) {
            if (plain.endsWith(QStringLiteral(".qry"), Qt::CaseInsensitive)) plain.chop(4);
            plain.replace(QLatin1Char(' '), QLatin1Char('_'));
            ClearPathName();
            converted_ = 0;
        }
        shown = IsModified() ? plain + kModifiedMark : plain;
    }
    CVessaDocument::SetTitle(shown);
    if (hasPlainTitle_) {
        if (treeWindow_) treeWindow_->RefreshItems();
        if (IActionsWindow* tree = FirstViewAsActionsWindow()) tree->SetRootTitle(shown);
    }
    plainTitle_ = plain;
    hasPlainTitle_ = true;
}

void CWinQueryDocument::Reload() {
    // A file being read is read as it is now.
    if (PathName().isEmpty() || IsReading()) return;
    // The items of the old tree go away with the rebuild: no window may keep writing into one of them.
    CloseActionWindows();
    SetCurrentItem(nullptr);
    if (!RefusedBeforeReading(PathName())) StartReading(PathName(), true);
}

void CWinQueryDocument::RebuildTrees() {
    bool rebuilt = false;
    for (View* view : Views())
        if (auto* tree = dynamic_cast<IActionsWindow*>(view)) {
            tree->RebuildTree();
            rebuilt = true;
        }
    // The file stores Branch targets relative to itself; the tree shows them absolute, as after an open.
    MakeBranchPathsAbsolute();
    if (rebuilt) SetModified(false);
}

void CWinQueryDocument::CloseActionWindows() {
    IApplicationServices* application = GetApplicationServices();
    if (!application) return;
    for (DocTemplate* docTemplate : application->ActionWindowTemplates(true)) {
        const QList<Document*> documents = docTemplate->Documents();
        for (Document* document : documents)
            if (auto* actionDocument = dynamic_cast<CActionWindowDoc*>(document);
                actionDocument && actionDocument->GetOwnerDocument() == this)
                actionDocument->OnCloseDocument();
    }
}

// ---- Branch targets ----

QString CWinQueryDocument::BranchBase() const {
    // While a file is written its targets are relative to the file written, wherever that is.
    return writePath_.isEmpty() ? PathName() : writePath_;
}

namespace {

// Rewrites a Branch's local target path (never its server path, which holds the server's tags); an empty
// target stays empty. The stored name keeps its own encoding (a name written on another system may be
// windows-1252), so a rewrite and its reverse give the same bytes back; a target the rewrite leaves alone
// is not touched.
template <typename Rewrite>
std::optional<CText> RewrittenTarget(const TBranchSpecification& branch, Rewrite rewrite) {
    const CText& target = branch.DestinationPath();
    const QString path = TextToString(target);
    if (path.isEmpty()) return std::nullopt;
    const QString rewritten = rewrite(path, branch.Identity());
    if (rewritten == path) return std::nullopt;
    CText stored;
    if (!CStringToText(rewritten, stored, EncodingOf(target))) stored = PathText(rewritten);
    return stored;
}

template <typename Rewrite>
void RewriteBranchTarget(TBranchSpecification& branch, Rewrite rewrite) {
    if (std::optional<CText> stored = RewrittenTarget(std::as_const(branch), rewrite))
        branch.DestinationPath() = *stored;
}

}  // namespace

// The items' specifications are what the tree shows; the document's tree holds the clones that are
// written, so both are rewritten (a rewrite done twice changes nothing).
template <typename Rewrite>
void CWinQueryDocument::RewriteBranchTargets(Rewrite rewrite) {
    if (treeWindow_)
        for (IActionItem* item : treeWindow_->GetActionItems()) {
            if (item->GetActionType() != action_type::kBranch) continue;
            auto* branch = dynamic_cast<TBranchSpecification*>(item->GetSpecification());
            if (!branch) continue;
            RewriteBranchTarget(*branch, rewrite);
            item->SetSpecification(branch);
        }
    ActionTreeNode* root = GetActionTree();
    for (ActionTreeNode* node = root; node; node = NextSpecificationInTree(node, root))
        if (auto* branch = dynamic_cast<TBranchSpecification*>(node->specification))
            RewriteBranchTarget(*branch, rewrite);
}

// A target the file cannot store is refused before anything is written: it would be read back as another
// path.
QString CWinQueryDocument::RelativeBranchTarget(const QString& path, uint64_t action,
                                                QString& unstorable) const {
    const QString base = BranchBase();
    if (const auto foreign = foreignBranchForms_.constFind(action);
        foreign != foreignBranchForms_.constEnd() && foreign->decoded == path &&
        (foreign->folder.isEmpty() || foreign->folder == QFileInfo(base).absolutePath()))
        return foreign->stored;
    if (!path.startsWith(QLatin1Char('/'))) return path;
    if (!IsStorableProjectPath(path)) {
        if (unstorable.isEmpty()) unstorable = path;
        return path;
    }
    QString encoded = path;
    MakeRelativePath(base, encoded);
    return encoded;
}

QString CWinQueryDocument::MakeBranchPathsRelative() {
    if (BranchBase().isEmpty()) return {};
    QString unstorable;
    RewriteBranchTargets(
        [&](const QString& path, uint64_t action) { return RelativeBranchTarget(path, action, unstorable); });
    if (!unstorable.isEmpty()) MakeBranchPathsAbsolute();
    return unstorable;
}

QString CWinQueryDocument::MakeBranchPathsRelative(WrittenActions& actions) const {
    if (BranchBase().isEmpty()) return {};
    QString unstorable;
    std::vector<std::pair<WrittenAction*, CText>> rewritten;
    const uint32_t branchCode = TBranchSpecification().GetTypeCode();
    for (WrittenAction& action : actions) {
        if (action->GetTypeCode() != branchCode) continue;
        const auto* branch = dynamic_cast<const TBranchSpecification*>(action.get());
        if (branch == nullptr) continue;
        if (std::optional<CText> stored = RewrittenTarget(*branch, [&](const QString& path, uint64_t action) {
                return RelativeBranchTarget(path, action, unstorable);
            }))
            rewritten.emplace_back(&action, *stored);
    }
    if (!unstorable.isEmpty()) return unstorable;
    for (auto& [action, stored] : rewritten) {
        auto* copy = static_cast<TBranchSpecification*>((*action)->Clone(nullptr));
        copy->DestinationPath() = stored;
        action->reset(copy);
    }
    return {};
}

// Files written before the colon form hold targets relative to their folder ("../a.vaf"); they are read
// as such.
void CWinQueryDocument::MakeBranchPathsAbsolute() {
    const QString base = BranchBase();
    if (base.isEmpty()) return;
    const QDir folder = QFileInfo(base).absoluteDir();
    foreignBranchForms_.clear();
    RewriteBranchTargets([&](const QString& path, uint64_t action) {
        // Not QDir::isAbsolutePath: it takes the encoded form's leading colon for a resource path. A network
        // path ("\\server\share\a.vaf") names its own server: no base makes it another path.
        if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'))) return path;
        QString decoded = path;
        if (path.contains(QLatin1Char(':')))
            MakeAbsolutePath(base, decoded);
        else
            decoded = QDir::cleanPath(folder.absoluteFilePath(path));
        if (!path.startsWith(QLatin1Char(':')))
            foreignBranchForms_.insert(
                action, {decoded, path, path.contains(QLatin1Char(':')) ? QString() : folder.absolutePath()});
        return decoded;
    });
}

// ---- Current action and attribute commands ----

void CWinQueryDocument::SetCurrentItem(IActionItem* item) {
    currentItem_ = item;
    flags_ = item ? CommandFlagsOf(item->GetActionType()) : CommandFlags{};
}

void CWinQueryDocument::OpenHtmlPage(int32_t pageId) {
    if (!currentItem_ || currentItem_->RefreshHtmlWindow(pageId)) return;
    if (IActionWindowServices* services = GetActionWindowServices())
        services->OpenHtmlWindow(pageId, this, currentItem_);
}

void CWinQueryDocument::OnTogglePush() {
    if (!CanModify(false, true) || !currentItem_) return;
    TQuerySpecification* specification = currentItem_->GetSpecification();
    if (!specification) return;
    specification->SetPushFlag(!specification->GetPushFlag());
    SetModified(true);
    if (specification->GetPushFlag())
        SetItemAttributeBits(kPushAttributeBit);
    else
        ClearItemAttributeBits(kPushAttributeBit);
}

void CWinQueryDocument::OnDebugApplicationFile() {
    if (!CanModify(false, true)) return;
    debug_ = debug_ ? 0 : 1;
    if (queryDocument_) queryDocument_->SetDebugEnabled(debug_ != 0);
    if (treeWindow_) treeWindow_->RefreshPropertiesBar();
    SetModified(true);
}

void CWinQueryDocument::SetDebug(bool on) {
    debug_ = on ? 1 : 0;
    if (queryDocument_) queryDocument_->SetDebugEnabled(on);
}

void CWinQueryDocument::SetItemAttributeBits(uint16_t bits) {
    if (!currentItem_) return;
    currentItem_->SetAttributeBits(currentItem_->GetAttributeBits() | bits);
    if (IActionsWindow* tree = FirstViewAsActionsWindow()) tree->RefreshCurrentAttributes();
}

void CWinQueryDocument::ClearItemAttributeBits(uint16_t bits) {
    if (!currentItem_) return;
    currentItem_->SetAttributeBits(currentItem_->GetAttributeBits() & ~bits);
    if (IActionsWindow* tree = FirstViewAsActionsWindow()) tree->RefreshCurrentAttributes();
}

void CWinQueryDocument::ApplyOptions() {
    if (!treeWindow_) return;
    for (IActionItem* item : treeWindow_->GetActionItems()) item->ApplyOptionsToHtmlWindow();
}

View* CWinQueryDocument::GetView() const {
    return Views().isEmpty() ? nullptr : Views().first();
}

IActionsWindow* CWinQueryDocument::FirstViewAsActionsWindow() const {
    return dynamic_cast<IActionsWindow*>(GetView());
}

ActionTreeNode* CWinQueryDocument::GetActionTree() const {
    return queryDocument_ ? queryDocument_->GetRootNode() : nullptr;
}

void CWinQueryDocument::SetActionTree(ActionTreeNode* root) {
    if (queryDocument_) queryDocument_->SetRootNode(root);
}
