/*
 * Runs version control commands on the files selected in the Project pane and brings the pane and
 * open windows back in step afterwards. A menu command gathers files and a parallel array of
 * flags, passes them to the CSourceControl client, then refreshes window attributes and item
 * statuses and queues a check for outside changes. Check-in and add may have to wait for files
 * still being written; they then finish from a callback, so a return of 1 can also mean that the
 * work is pending. Adding the project file also binds the project to the provider, and several
 * failure paths close the project and take that binding out again.
 */
#include "projects/SourceControlCommands.h"

#include "platform/Application.h"
#include "platform/CommandTarget.h"
#include "platform/DocTemplate.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "projects/ProjectView.h"
#include "projects/ProjectWaitCursor.h"
#include "projects/SourceControl.h"
#include "projects/resources/ProjectIds.h"
#include "shell/FileDigest.h"
#include "shell/Profile.h"
#include "shell/VessaDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/MainWindowServices.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTemporaryFile>
#include <memory>
#include <vector>

using namespace scc;

namespace {

// Not owned: the setter and getter just pass the pointer on, and it is null until one is set.
CSourceControlCommands* commandsInstance = nullptr;

// The open documents whose files are among the paths.
QList<CVessaDocument*> OpenDocumentsAt(const QStringList& paths) {
    // Paths are compared as exact strings, and documents of other types fall out at the cast.
    // Without an application the list is empty.
    QList<CVessaDocument*> documents;
    if (Application* application = Application::Instance())
        for (DocTemplate* docTemplate : application->DocTemplates())
            for (Document* document : docTemplate->Documents())
                if (auto* vessaDocument = dynamic_cast<CVessaDocument*>(document))
                    if (paths.contains(vessaDocument->PathName())) documents << vessaDocument;
    return documents;
}

// Keeps the flags parallel to the files: one per file, all set when the caller gave none.
std::vector<int32_t> SelectionFor(const QStringList& files, const int32_t* selection) {
    // One flag more than there are files, so data() has an element behind it even for an empty
    // list. Three files give four flags set to 1, and a caller's selection overwrites the first
    // three.
    std::vector<int32_t> flags(size_t(files.size()) + 1, 1);
    if (selection) std::copy(selection, selection + files.size(), flags.begin());
    return flags;
}

}  // namespace

void SetSourceControlCommands(CSourceControlCommands* commands) {
    commandsInstance = commands;
}
CSourceControlCommands* GetSourceControlCommands() {
    return commandsInstance;
}

CSourceControlCommands::CSourceControlCommands(CSourceControl& client, QWidget* frame,
                                               ProjectViewSource projectView)
    : client_(client), frame_(frame), projectView_(std::move(projectView)) {
    // The handlers capture this and call projectView_() each time they run, so none of them holds
    // on to a pane.
    RegisterCommands();
}

int32_t CSourceControlCommands::ReadSetting(uint32_t valueId, int32_t defaultValue) {
    // Starts at the default, so a read that leaves it alone still gives the default.
    int32_t value = defaultValue;
    CUserRegistryProfile().GetInt(ShellIds::IDS_REG_SOURCE_CONTROL, valueId, defaultValue, &value);
    return value;
}

QString CSourceControlCommands::ReadTextSetting(uint32_t valueId) {
    QString value;
    CUserRegistryProfile().GetString(LoadResourceString(ShellIds::IDS_REG_SOURCE_CONTROL),
                                     LoadResourceString(valueId), QString(), value);
    return value;
}

QStringList CSourceControlCommands::SelectedFiles() const {
    QStringList files;
    // No pane gives an empty list, which the commands treat like an empty selection.
    if (CProjectView* view = projectView_()) view->GetSelectedFilePaths(files);
    return files;
}

// ---- The menu ----

void CSourceControlCommands::RegisterCommands() {
    using namespace AppIds;
    // The position in this array is the index RunSourceControlCommand switches on: ID_SCC_CHECK_IN
    // is at 2 and runs case 2. Both must change together.
    const ResourceId ids[] = {ID_SCC_GET_LATEST,     ID_SCC_CHECK_OUT, ID_SCC_CHECK_IN,
                              ID_SCC_UNDO_CHECK_OUT, ID_SCC_ADD,       ID_SCC_REMOVE};
    for (int index = 0; index < 6; ++index) OnCommand(ids[index], [this, index] { RunMenuCommand(index); });
    OnCommand(ID_SCC_REFRESH_STATUS, [this] {
        ProjectWaitCursor wait;
        // Null asks again about every cached path, not just the selection. The cache is refreshed
        // before the pane, so that the pane does not work from the old statuses.
        client_.RefreshStatus(nullptr);
        RefreshProjectSourceStatus();
    });
    OnCommand(ID_SCC_BROWSER, [this] {
        const QStringList files = SelectedFiles();
        // Without a pane the browser gets null; with a pane and nothing selected it gets an empty
        // list.
        RunSourceControlBrowser(projectView_() ? &files : nullptr);
    });
    auto open = [this] { return projectView_() && client_.IsProjectOpen(); };
    OnUpdate(ID_SCC_GET_LATEST, [this, open](CommandUI& ui) {
        ui.Enable(open() && client_.AnyControlledNoneDeleted(SelectedFiles()));
    });
    OnUpdate(ID_SCC_CHECK_OUT, [this, open](CommandUI& ui) {
        bool any = false;
        // One file that can be checked out is enough; once it is found, the rest are not asked
        // about.
        for (const QString& file : SelectedFiles()) any = any || client_.CanCheckOut(file);
        ui.Enable(open() && any);
    });
    auto checkedOut = [this, open](CommandUI& ui) {
        ui.Enable(open() && client_.AnyFileCheckedOutByUser(SelectedFiles()));
    };
    OnUpdate(ID_SCC_CHECK_IN, checkedOut);
    OnUpdate(ID_SCC_UNDO_CHECK_OUT, checkedOut);
    OnUpdate(ID_SCC_ADD, [this](CommandUI& ui) {
        CProjectView* view = projectView_();
        const QStringList files = SelectedFiles();
        // With no project open, Add is still offered on the project root, because adding the
        // project file is what binds and opens a project. With one open, at least one selected
        // file must still be uncontrolled.
        const bool bindable =
            client_.IsProjectOpen() || (client_.IsConnected() && view && view->IsRootFirstSelected());
        ui.Enable(view && !files.isEmpty() && bindable &&
                  (!client_.IsProjectOpen() || client_.NotAllControlled(files)));
    });
    OnUpdate(ID_SCC_REMOVE, [this, open](CommandUI& ui) {
        ui.Enable((client_.Capabilities() & kCanRemove) && open() &&
                  client_.AnyControlledNoneDeleted(SelectedFiles()));
    });
    OnUpdate(ID_SCC_REFRESH_STATUS, [this](CommandUI& ui) { ui.Enable(client_.IsProjectOpen()); });
    OnUpdate(ID_SCC_BROWSER, [this](CommandUI& ui) {
        // Before initialization there is no provider name or capability to go by, so having a
        // provider at all decides. Afterwards the capability bit does, and the item takes the
        // provider's name.
        if (!client_.IsInitialized()) {
            ui.Enable(client_.GetProviderCount() > 0);
        } else if (client_.Capabilities() & kCanRunProvider) {
            // Trailing dots go before the ellipsis is added, so a name such as "Abc." gives
            // "Abc..." and not four dots.
            QString name = client_.ProviderName();
            while (name.endsWith(u'.')) name.chop(1);
            ui.SetText(name + QStringLiteral("..."));
            ui.Enable(true);
        } else {
            ui.Enable(false);
        }
    });
}

void CSourceControlCommands::RunMenuCommand(int index) {
    RunSourceControlCommand(index);
}

void CSourceControlCommands::RunSourceControlCommand(int index) {
    QStringList files;
    std::vector<int32_t> selection;
    // Get, check-in, undo and add ask for the provider's dialog; check-out does so by setting. An
    // index outside 0 to 5 does nothing.
    switch (index) {
        case 0:
            CollectSourceControlFiles(kGet, files, &selection, true);
            GetLatestFiles(files, selection.data(), true, true);
            break;
        case 1: {
            // Only the value 1 turns the prompt on; a missing setting reads as 0 and checks out
            // silently.
            const bool prompt = ReadSetting(ShellIds::IDS_REG_CHECKOUT_PROMPT, 0) == 1;
            CollectSourceControlFiles(kCheckOutCommand, files, &selection, true);
            CheckOutFiles(files, selection.data(), prompt, true);
            break;
        }
        case 2:
            CollectSourceControlFiles(kCheckInCommand, files, &selection, true);
            CheckInFiles(files, selection.data(), true, true);
            break;
        case 3:
            CollectSourceControlFiles(kUndoCommand, files, &selection, true);
            UndoCheckOutFiles(files, selection.data(), true, true);
            break;
        case 4:
            // The provider does not filter this list. With the show-all setting on, the unselected
            // files therefore stay in it, with their flags at 0.
            CollectSourceControlFiles(kAddCommand, files, &selection, false);
            AddFilesToSourceControl(files, selection.data(), true, true);
            break;
        case 5:
            // Takes the plain selection, since Remove has no flags to tell listed files from
            // chosen ones.
            RemoveFilesFromSourceControl(SelectedFiles(), true);
            break;
        default:
            break;
    }
}

// ---- Files of a command ----

int CSourceControlCommands::CollectSourceControlFiles(int32_t command, QStringList& files,
                                                      std::vector<int32_t>* selection, bool useProviderList) {
    CProjectView* view = projectView_();
    // The selection array stays untouched here, so a caller's empty vector may hand on a null
    // pointer; RunFileCommand stops at the empty file list before it reaches the provider.
    if (!view || !selection) {
        files.clear();
        return 0;
    }
    ProjectWaitCursor wait;
    QStringList selected;
    view->GetSelectedFilePaths(selected);
    files.append(selected);
    // The filtering below reads cached statuses, so the selected files are asked about first.
    client_.RefreshStatus(&selected);
    const bool showAll = ReadSetting(ShellIds::IDS_REG_SHOW_ALL_FILES, 0) == 1;
    if (showAll) {
        QStringList others;
        view->GetUnselectedFilePaths(others, true);
        // An unselected project file at the head of the others goes to the very front. With a and
        // b selected and p (the project) and c not, the list becomes p, a, b, c and its flags 0,
        // 1, 1, 0.
        if (!others.isEmpty() && view->IsProjectFile(others.first())) files.prepend(others.takeFirst());
        files.append(others);
    }
    bool drop = false;
    if (useProviderList) {
        FilterFilesByProvider(command, files);
        // The provider may have added files to the list; unless all files are to be shown, those
        // not selected go again.
        drop = !showAll;
    }
    // For check-out the prompt setting overrides the choice above. Without a dialog nobody could
    // deselect the extra files, so they go even when show-all is on; with a dialog they stay,
    // flagged 0.
    if (command == kCheckOutCommand) drop = ReadSetting(ShellIds::IDS_REG_CHECKOUT_PROMPT, 0) != 1;
    if (drop)
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const QString& file) { return !selected.contains(file); }),
                    files.end());
    // Built last, because the flags must follow the final order and length of the list. The extra
    // element keeps the array from being empty.
    selection->assign(size_t(files.size()) + 1, 0);
    for (int i = 0; i < files.size(); ++i) (*selection)[size_t(i)] = selected.contains(files[i]) ? 1 : 0;
    return int(files.size());
}

int CSourceControlCommands::FilterFilesByProvider(int32_t command, QStringList& files) {
    if (client_.Capabilities() & kCanPopulateList) {
        std::vector<int32_t> statuses(size_t(files.size()) + 1, 0);
        // The callback's data is the very list passed in, so what the provider adds or removes
        // lands in files. On failure the check-out filter below is skipped too, and the caller
        // goes on with the list as it stands.
        if (client_.PopulateList(command, files, &CSourceControl::PopulateListCallback, &files,
                                 statuses.data(), 0) < 0)
            return 0;
    }
    if (command != kCheckOutCommand) return 1;
    // The list may now hold files the cache has no current status for, and CanCheckOut answers
    // from the cache.
    client_.RefreshStatus(&files);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const QString& file) { return !client_.CanCheckOut(file); }),
                files.end());
    return 1;
}

// ---- Commands ----

int CSourceControlCommands::RunFileCommand(FileCommand command, const QStringList& files, int32_t* selection,
                                           bool prompt, bool reload) {
    // Returns 0 for a failure that was reported, and 1 for success, a cancel, an empty list or a
    // check-in that ended early or has to wait.
    CProjectView* view = projectView_();
    // A check-in takes the files as saved: a save declined or failed ends it, with nothing checked in. A
    // save's question may close another of the documents meanwhile.
    if (command == FileCommand::CheckIn) {
        const QList<CVessaDocument*> open = OpenDocumentsAt(files);
        for (const QPointer<CVessaDocument>& document :
             QList<QPointer<CVessaDocument>>(open.begin(), open.end()))
            if (document != nullptr && document->IsModified() && !document->DoFileSave()) return 1;
        // True means that callbacks now own the check-in: they call this method again with the
        // same files once the writes are done, and nothing is checked in yet.
        if (CheckInAfterWrites(open, files, selection, prompt, reload)) return 1;
    }
    RefreshProjectSourceStatus();
    if (files.isEmpty()) {
        MessageBeep();
        return 1;
    }
    QString comment;
    int32_t code = 0;
    switch (command) {
        case FileCommand::Get:
            // The client takes silent where this method takes prompt, hence the negation in all
            // four calls.
            code = client_.GetLatest(frame_, files, selection, !prompt, 0, nullptr);
            break;
        case FileCommand::CheckOut:
            code = client_.CheckOut(frame_, files, selection, !prompt, comment, 0, nullptr);
            break;
        case FileCommand::CheckIn:
            code = client_.CheckIn(frame_, files, selection, !prompt, comment, 0, nullptr);
            break;
        case FileCommand::UndoCheckOut:
            code = client_.UndoCheckOut(frame_, files, selection, !prompt, 0, nullptr);
            break;
    }
    // A cancel is neither a failure to report nor a success, so it leaves before both and nothing
    // is refreshed or reloaded.
    if (code == kCancelled) return 1;
    if (code < 0) {
        client_.ReportFailure(code);
        return 0;
    }
    // A check-in may change the project file itself, so the pane takes note of it again before the
    // check for outside changes is queued.
    if (command == FileCommand::CheckIn && view && files.contains(view->ProjectPath()))
        view->RememberFileStatus();
    AfterSourceControlCommand(files, reload);
    return 1;
}

// The check-in goes on once the files being written (by their windows or by the Project pane) are in place;
// a write that failed (its window, or the project it checks in, still modified) ends it.
bool CSourceControlCommands::CheckInAfterWrites(const QList<CVessaDocument*>& documents, const QStringList& files,
                                                const int32_t* selection, bool prompt, bool reload) {
    // Guarded pointers, since a document can be closed before its write ends.
    QList<QPointer<CVessaDocument>> writing;
    for (CVessaDocument* document : documents)
        if (document->IsWriting()) writing.append(document);
    const QPointer<CProjectView> pane = projectView_();
    const bool paneWriting = pane != nullptr && pane->IsWriting();
    if (writing.isEmpty() && !paneWriting) return false;
    // Shared by every copy of the callback. Two documents and the pane being written give 3: the
    // first two calls leave 2 and 1 and return, and the third goes on.
    auto left = std::make_shared<qsizetype>(writing.size() + (paneWriting ? 1 : 0));
    std::shared_ptr<std::vector<int32_t>> chosen;
    // The flags are copied because the caller's array may be a local that is gone when the
    // callback runs. Null stays null, so the client still sees that no selection was given.
    if (selection != nullptr) chosen = std::make_shared<std::vector<int32_t>>(selection, selection + files.size());
    const auto goOn = [this, frame = QPointer<QWidget>(frame_), writing, pane, left, chosen, files, prompt, reload] {
        if (--*left > 0 || frame == nullptr) return;
        // A document closed meanwhile ends the check-in as well, since nothing is left to tell
        // whether its write succeeded.
        for (const QPointer<CVessaDocument>& written : writing)
            if (written == nullptr || written->IsModified()) return;
        // An unsaved project matters only when its own file is among those to check in.
        if (pane != nullptr && pane->IsModified() && files.contains(pane->ProjectPath())) return;
        RunFileCommand(FileCommand::CheckIn, files, chosen ? chosen->data() : nullptr, prompt, reload);
    };
    // The count is complete before the first callback is registered, so even one that ran at once
    // could not start the check-in early.
    for (const QPointer<CVessaDocument>& document : writing) document->AfterWrites(goOn);
    if (paneWriting) pane->AfterWrites(goOn);
    return true;
}

int CSourceControlCommands::GetLatestFiles(const QStringList& files, int32_t* selection, bool prompt,
                                           bool reload) {
    return RunFileCommand(FileCommand::Get, files, selection, prompt, reload);
}

int CSourceControlCommands::CheckOutFiles(const QStringList& files, int32_t* selection, bool prompt,
                                          bool reload) {
    return RunFileCommand(FileCommand::CheckOut, files, selection, prompt, reload);
}

int CSourceControlCommands::CheckInFiles(const QStringList& files, int32_t* selection, bool prompt,
                                         bool reload) {
    return RunFileCommand(FileCommand::CheckIn, files, selection, prompt, reload);
}

int CSourceControlCommands::UndoCheckOutFiles(const QStringList& files, int32_t* selection, bool prompt,
                                              bool reload) {
    return RunFileCommand(FileCommand::UndoCheckOut, files, selection, prompt, reload);
}

int CSourceControlCommands::RemoveFilesFromSourceControl(const QStringList& files, bool reload) {
    if (files.isEmpty()) {
        MessageBeep();
        return 1;
    }
    // Declining here or cancelling at the provider returns 0, unlike the other file commands,
    // where a cancel gives 1.
    if (AskFor(frame_, ProjectIds::IDS_SCC_REMOVE_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    const int32_t code = client_.Remove(frame_, files, QString(), 0, nullptr);
    if (code == kCancelled) return 0;
    // The project leaves source control whatever the provider answers: a binding that cannot be removed
    // would leave the project with no way back.
    if (code < 0) client_.ReportFailure(code);
    CProjectView* view = projectView_();
    for (const QString& file : files) {
        if (!view || !view->IsProjectFile(file)) continue;
        // A controlled project file may be read-only, so the owner gets write access just while
        // the binding is taken out, and then the old permissions return.
        const QFileDevice::Permissions previous = QFile::permissions(file);
        QFile::setPermissions(file, previous | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        view->RemoveSourceControlProperties(true);
        QFile::setPermissions(file, previous);
        // Comes after the permissions are back, so that the pane notes the file in its final
        // state.
        view->RememberFileStatus();
    }
    if (code < 0) return 0;
    AfterSourceControlCommand(files, reload);
    return 1;
}

// Expects flags to be one longer than files, as SelectionFor makes it, and keeps it so. Files p, a
// with flags 1, 0, 1 and the others a, b become p, a, b with flags 1, 1, 1, 0.
void CSourceControlCommands::ChooseWholeProject(const CProjectView& view, QStringList& files,
                                                std::vector<int32_t>& flags) {
    QStringList others;
    view.GetUnselectedFilePaths(others, false);
    QHash<QString, int> listed;
    for (int i = 0; i < files.size(); ++i) listed.insert(files[i], i);
    // The extra element goes first; otherwise each flag pushed below would sit one place behind
    // its file.
    flags.pop_back();
    for (const QString& other : others) {
        if (const auto found = listed.constFind(other); found != listed.constEnd()) {
            flags[size_t(*found)] = 1;
            continue;
        }
        // Recorded at once, so a path that occurs twice among the others is not appended twice.
        listed.insert(other, int(files.size()));
        files.append(other);
        flags.push_back(1);
    }
    flags.push_back(0);
}

void CSourceControlCommands::DropProjectBinding(CProjectView& view) {
    view.RemoveSourceControlProperties(true);
    view.RefreshItemStatus(view.ProjectPath());
}

// A project file lists a line or two per file: this holds some 200,000 files. One beyond it, or a pipe or a
// device in its place, is not reconnected, and stays as it is.
constexpr int64_t kLargestProjectCopy = 16 << 20;

// The project file holds the new project whatever the provider's check-out writes into it: a copy made
// beside it (never over an existing file) is put back afterwards, and removed only once it is back.
// False on any failure; keptCopy names the copy when it had to stay because it holds the only new content.
bool CSourceControlCommands::ReconnectProjectFile(const QString& projectFile, QString& keptCopy) {
    // Copied on the UI thread, between the provider's own steps: only a regular file up to the limit.
    const std::optional<QByteArray> bytes = ReadSmallFile(projectFile, kLargestProjectCopy);
    if (!bytes) return false;
    // Read now because the file is removed below, and the copy put back has to get them again.
    const QFileDevice::Permissions permissions = QFile::permissions(projectFile);
    QTemporaryFile copy(QFileInfo(projectFile).absolutePath() + QStringLiteral("/VEPXXXXXX"));
    // The copy must outlive this object: if it cannot be put back, it holds the only new content.
    copy.setAutoRemove(false);
    if (!copy.open()) return false;
    const QString copyPath = copy.fileName();
    // The original is removed only after every byte has been written, flushed and synced to disk;
    // a failure at any step removes the copy and leaves the project file untouched.
    const bool copied = copy.write(*bytes) == bytes->size() && copy.flush() && copy.handle() >= 0 &&
                        fsync(copy.handle()) == 0;
    copy.close();
    if (!copied) {
        QFile::remove(copyPath);
        return false;
    }
    QFile::remove(projectFile);
    QString comment;
    // The result is kept and not acted on yet, because the project file has to come back whether
    // or not the check-out worked.
    const bool checkedOut = client_.CheckOut(frame_, {projectFile}, nullptr, true, comment, 0, nullptr) >= 0;
    // The provider may have put its own version here, possibly read-only. It has to go, since
    // QFile::copy does not overwrite an existing file.
    if (QFile::exists(projectFile)) {
        QFile::setPermissions(projectFile, QFile::permissions(projectFile) | QFileDevice::WriteOwner);
        QFile::remove(projectFile);
    }
    if (!QFile::copy(copyPath, projectFile)) {
        keptCopy = copyPath;
        return false;
    }
    // The copy back is the file checked out: its own permissions, writable by its owner.
    QFile::setPermissions(projectFile, permissions | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    QFile::remove(copyPath);
    // False is possible even with the content back in place, when the provider refused the
    // check-out. keptCopy is then empty.
    return checkedOut;
}

int CSourceControlCommands::AddFilesToSourceControl(const QStringList& files, int32_t* selection, bool prompt,
                                                    bool reload) {
    CProjectView* view = projectView_();
    RefreshProjectSourceStatus();
    if (files.isEmpty()) {
        MessageBeep();
        return 1;
    }
    // A private copy, because binding a new project makes the list longer than the caller's array.
    std::vector<int32_t> flags = SelectionFor(files, selection);
    const QString user = ReadTextSetting(ShellIds::IDS_REG_DEFAULT_USERNAME);
    const QString provider = ReadTextSetting(ShellIds::IDS_REG_DEFAULT_PROVIDER);
    QStringList working;
    std::vector<int32_t> workingFlags;
    std::vector<int32_t> workingWords;
    IApplicationServices* application = GetApplicationServices();
    bool bindsProject = false;
    // The binding is written now: the provider takes nothing of a project whose file did not take it.
    bool writesBinding = false;
    // The walk can gain the project's other files during the loop; files stays the caller's list,
    // which the refresh at the end uses.
    QStringList walk = files;
    for (int i = 0; i < walk.size(); ++i) {
        const QString file = walk[i];  // the walk grows while it runs
        bool keep = true;
        if (view && view->IsProjectFile(file)) {
            // With an empty project file this just initializes the provider; the project itself is
            // opened further down, with the names the connection gives.
            if (!OpenSourceControlProject(provider, QString(), QString(), QString(), QString(), false, false,
                                          false))
                return 0;
            QString providerName, userName = user, projectName, auxPath, workingText;
            const int connected =
                view->ConnectToSourceControl(providerName, userName, projectName, auxPath, workingText);
            if (connected == -1) return 1;
            int opened = connected;
            // Skipped when a project is already open; opened then keeps the 1 from the connection.
            if (connected == 1 && !client_.IsProjectOpen())
                opened = OpenSourceControlProject(providerName, file, userName, projectName, auxPath, true,
                                                  false, false);
            // An opened of -1 is no failure: the project is open but its file is not controlled
            // yet. It falls through to the last branch, which adds the whole project.
            if (connected == 0 || opened == 0) {
                client_.ReportFailure(kCouldNotCreateProject);
                DropProjectBinding(*view);
            } else if (client_.IsCheckedOutByUser(file) || client_.CanCheckOut(file)) {
                // A file the user already has checked out needs just the binding saved, not the
                // exchange with a copy in ReconnectProjectFile.
                const bool reconnect = !client_.IsCheckedOutByUser(file);
                const std::optional<int> answer =
                    AskFor(view, ProjectIds::IDS_SCC_RECONNECT_QUESTION, MB_YESNO | MB_ICONQUESTION, {file});
                // No answer at all differs from No: the method returns without using the pane
                // again.
                if (!answer) return 1;
                if (answer != IDYES) {
                    CloseSourceControlProject();
                    DropProjectBinding(*view);
                    return 1;
                }
                QString keptCopy;
                if (reconnect && !ReconnectProjectFile(file, keptCopy)) {
                    QString text = LoadResourceString(ProjectIds::IDS_SCC_RECONNECT_FAILED);
                    if (!keptCopy.isEmpty()) text += QStringLiteral("\n\n") + keptCopy;
                    if (!NoticeFor(view, text, MB_ICONSTOP)) return 1;
                    CloseSourceControlProject();
                    DropProjectBinding(*view);
                    return 1;
                }
                // The binding waited for the check-out: a project file that cannot take it is no success.
                if (!view->SaveProjectFile() || (view->IsModified() && !view->IsWriting())) {
                    // Modified with no write running means that the save did not take. A write
                    // still under way is not judged here but later, by BindingWritten in the add
                    // step.
                    view->ReportSaveFailure();
                    CloseSourceControlProject();
                    view->DropUnwrittenBinding();
                    return 0;
                }
                writesBinding = true;
                // The provider already has this file, so it is left out of the add.
                keep = false;
            } else {
                // A project just bound goes in whole, in the same add: its files with it.
                bindsProject = writesBinding = true;
                ChooseWholeProject(*view, walk, flags);
            }
        }
        if (!keep) continue;
        working.append(file);
        // Indexed by the place in the walk, since skipped files have no entry. If p is reconnected
        // in p, a, then working is a and its flag is flags[1].
        workingFlags.push_back(flags[size_t(i)]);
        // One word per file, built from bits: text files are marked as such, and without a dialog
        // to ask in, the file stays checked out after the add.
        int32_t word = application && application->IsTextFileType(file) ? kTextFile : 0;
        if (!prompt) word |= kKeepCheckedOut;
        workingWords.push_back(word);
    }
    workingFlags.push_back(0);
    // The provider takes the project file once the binding is in it.
    auto add = [this, view = QPointer<CProjectView>(view), working, workingFlags, workingWords, prompt,
                bindsProject, writesBinding, files, reload]() mutable {
        // A binding whose write failed goes, the user told: the project stays as its file holds it.
        if (writesBinding && view && !view->BindingWritten()) {
            CloseSourceControlProject();
            view->DropUnwrittenBinding();
            return 0;
        }
        QString comment;
        // Nothing is left to add when a reconnected project file was the sole entry; that counts
        // as success, and the refresh below still runs.
        const int32_t code = working.isEmpty() ? 0
                                               : client_.Add(frame_, working, workingFlags.data(), !prompt,
                                                             comment, workingWords.data(), nullptr);
        if (view) view->RememberFileStatus();
        // Tested before the failures, so that it is not reported and does not undo a new binding.
        if (code == kFileAlreadyExists) return 1;
        if (code < 0 || code == kCancelled) {
            if (code != kCancelled) client_.ReportFailure(code);
            // A project the provider did not take stays as it was, without a binding.
            if (bindsProject && view) {
                CloseSourceControlProject();
                DropProjectBinding(*view);
            }
            return code == kCancelled ? 1 : 0;
        }
        RefreshProjectSourceStatus();
        AfterSourceControlCommand(files, reload);
        return 1;
    };
    // Runs at once unless the pane is still writing. Otherwise the callback's own result is
    // dropped and the caller gets 1; the callback holds copies, as this method's locals are gone
    // by then.
    if (view == nullptr || !view->IsWriting()) return add();
    view->AfterWrites([add]() mutable { add(); });
    return 1;
}

// ---- Projects ----

int CSourceControlCommands::OpenSourceControlProject(const QString& provider, const QString& projectFile,
                                                     const QString& user, const QString& projectName,
                                                     const QString& auxPath, bool createIfNew, bool quiet,
                                                     bool force) {
    // Returns 1 when done, 0 for failure or cancel, and -1 when the provider does not know the
    // project or the opened project does not control the file.
    int32_t alreadyOpen = 0;
    int32_t code = client_.Initialize(provider, frame_, AppIds::IDR_MAINFRAME, &alreadyOpen, 0);
    // A named provider that cannot be initialized gets a second try with an empty name.
    if (code < 0 && !provider.isEmpty())
        code = client_.Initialize(QString(), frame_, AppIds::IDR_MAINFRAME, &alreadyOpen, 0);
    // Cancel is tested as a bit, so negative codes must be kept out: -1 has every bit set and
    // would pass for a cancel.
    if (code >= 0 && (code & kCancelled)) return 0;
    // A project already open is used again unless force is set or it does not control the given
    // file.
    if (alreadyOpen && !force && (projectFile.isEmpty() || client_.IsFileControlled(projectFile))) return 1;
    if (projectFile.isEmpty()) return 1;
    const QString folder = QFileInfo(projectFile).absolutePath();
    // Copies, because OpenProject takes them by reference; whatever it changes is used on the next
    // try.
    QString userText = user, name = projectName, aux = auxPath;
    for (;;) {
        code = client_.OpenProject(frame_, userText, name, folder, aux, QString(), nullptr,
                                   createIfNew ? kCreateIfNew : 0);
        // When no new project may be created, a refusal becomes a quiet cancel, an already open
        // project a success, and an unknown project -1 for the caller to handle. A vague error
        // with no provider present gives 0 without a message.
        if (!createIfNew) {
            if (code == kNotAuthorized || code == kCouldNotCreateProject)
                code = kCancelled;
            else if (code == kProjectAlreadyOpen)
                code = 0;
            else if (code == kNonSpecificError && client_.GetProviderCount() == 0)
                return 0;
            else if (code == kUnknownProject)
                return -1;
        }
        if (code == kCancelled) client_.Uninitialize(1);
        if (code < 0) {
            if (!quiet) client_.ReportFailure(kCouldNotCreateProject);
            // The one case that goes round again, with the user name as OpenProject left it.
            // Success, a cancel or another error ends the loop.
            if (code == kInvalidUser) continue;
            break;
        }
        const QStringList project{projectFile};
        // Asked about first, because IsFileControlled answers from the cache.
        client_.RefreshStatus(&project);
        if (client_.IsProjectOpen() && !client_.IsFileControlled(projectFile)) return -1;
        break;
    }
    // A cancel is not negative, so it has to be ruled out by name.
    return code >= 0 && code != kCancelled ? 1 : 0;
}

int CSourceControlCommands::CloseSourceControlProject() {
    const int32_t code = client_.CloseProject(0);
    // A project that was not open counts as closed, so the paths that undo a binding can call this
    // without checking first.
    if (code >= 0 || code == kProjectNotOpen) return 1;
    client_.ReportFailure(code);
    return 0;
}

int CSourceControlCommands::RunSourceControlBrowser(const QStringList* files) {
    // Noted before opening changes it: a provider initialized just for the browser has its project
    // closed again after a successful run, while one already in use is left open.
    const bool initialise = !client_.IsInitialized();
    if (initialise &&
        !OpenSourceControlProject(QString(), QString(), QString(), QString(), QString(), false, false, false))
        return 0;
    const int32_t code = client_.RunProvider(frame_, files);
    if (code < 0) {
        client_.ReportFailure(code);
        return 0;
    }
    if (initialise) CloseSourceControlProject();
    return 1;
}

int CSourceControlCommands::RefreshProjectSourceStatus() {
    CProjectView* view = projectView_();
    if (!view) return 0;
    view->RefreshAllItemStatus();
    return 1;
}

void CSourceControlCommands::AfterSourceControlCommand(const QStringList& files, bool reload) {
    // The files' windows see at once what the command made of the files (a check-out makes them writable);
    // a reload offered can close or replace the window whose edit or command asked for this one: it waits
    // until that handler has returned, and goes with the main window.
    for (CVessaDocument* document : OpenDocumentsAt(files)) document->RefreshFileAttributes();
    if (QWidget* main = MainWindow()) {
        // The list and flag are captured by value, since the caller's may be gone when the event
        // loop gets here, and the frame services are looked up only then.
        QMetaObject::invokeMethod(
            main,
            [files, reload] {
                if (IMainWindowServices* frame = GetMainWindowServices())
                    frame->CheckForOutsideChanges(reload, &files);
            },
            Qt::QueuedConnection);
    }
    // The item statuses are refreshed at once, before the queued check has run.
    if (CProjectView* view = projectView_())
        for (const QString& file : files) view->RefreshItemStatus(file);
}
