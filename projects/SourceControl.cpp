/*
 * Drives a source control provider through a component loaded from a shared library at run time,
 * and remembers the file statuses it reports. Connect creates the component, Initialize selects
 * the provider and reads its limits, and the project and file calls come after that; Disconnect
 * ends both stages. Get, check out, check in, undo and add share RunFileCommand, which may show
 * the provider's dialog, passes on only the chosen files and then refreshes the cache. Status
 * questions are answered from that cache, which queries the component just for paths it does not
 * hold. Without a component, the file commands answer kConnectionFailure.
 */
#include "projects/SourceControl.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/WindowMessages.h"
#include "shell/resources/FrameCommandIds.h"

#include <dlfcn.h>
#include <QApplication>
#include <QFile>
#include <QWidget>

using namespace scc;

namespace {

// The names as the component takes them: one NUL-terminated byte string per path, in list order.
class NameArray {
  public:
    // The selection, when given, runs parallel to the files, and a non-zero word takes the file.
    // Three files with the words 1, 0, 1 give a Count of 2, holding the first and the third.
    explicit NameArray(const QStringList& files, const int32_t* selection = nullptr) {
        for (int i = 0; i < files.size(); ++i)
            if (!selection || selection[i]) bytes_.push_back(QFile::encodeName(files[i]));
        for (const QByteArray& name : bytes_) pointers_.push_back(name.constData());
    }
    int32_t Count() const { return int32_t(pointers_.size()); }
    // An empty list is handed over as a null pointer with a count of 0.
    const char** Names() { return pointers_.empty() ? nullptr : pointers_.data(); }

  private:
    std::vector<QByteArray> bytes_;
    // These point into bytes_, so the array must outlive the component call that reads the names.
    std::vector<const char*> pointers_;
};

// A text buffer the component may fill: at least the given size, starting with the text.
std::vector<char> TextBuffer(const QByteArray& text, int32_t size) {
    // The extra byte keeps the text terminated even when it is longer than the size asked for: 5
    // bytes of text with a size of 3 give a buffer of 6. The rest is zero-filled.
    std::vector<char> buffer(size_t(std::max<int64_t>(size, text.size() + 1)), '\0');
    memcpy(buffer.data(), text.constData(), size_t(text.size()));
    return buffer;
}

Window WindowOf(QWidget* window) {
    return static_cast<Window>(window);
}

}  // namespace

// ---- The status cache ----

CSourceControlFileStatus* CSourceControlStatusCache::Find(const QString& path) const {
    // A null path never has an entry. Other paths are compared without regard to case, so A.cpp
    // and a.cpp share one status.
    if (path.isNull()) return nullptr;
    for (const auto& entry : entries_)
        if (entry->path.compare(path, Qt::CaseInsensitive) == 0) return entry.get();
    return nullptr;
}

// A path that Find knows is updated in place, so storing it again in another case does not add a
// second entry.
void CSourceControlStatusCache::Store(const QString& path, int32_t status) {
    if (CSourceControlFileStatus* entry = Find(path))
        entry->status = status;
    else
        entries_.push_back(std::make_unique<CSourceControlFileStatus>(path, status));
}

// A cached status is returned as it stands, even after the component is gone, until Refresh or
// Store replaces it. The answer -1 means the status is unknown.
int32_t CSourceControlStatusCache::GetStatus(const QString& path) {
    if (CSourceControlFileStatus* entry = Find(path)) return entry->status;
    if (!owner_.IsConnected() || path.isNull()) return -1;
    int32_t status = -1;
    // A failed query is not stored, so the next call for this path asks again.
    if (owner_.QueryInfo({path}, &status) < 0) return -1;
    Store(path, status);
    return status;
}

// Collects the paths the cache lacks, fetches them in one query and then answers from the cache.
// For a, b, A with b already known, only a is asked for, and the first and third results are the
// same.
bool CSourceControlStatusCache::GetStatuses(const QStringList& files, std::vector<int32_t>& out) {
    QStringList missing;
    for (const QString& path : files)
        if (!Find(path) && !missing.contains(path, Qt::CaseInsensitive)) missing.append(path);
    if (!missing.isEmpty() && owner_.IsConnected()) {
        std::vector<int32_t> statuses(size_t(missing.size()), -1);
        if (owner_.QueryInfo(missing, statuses.data()) >= 0)
            for (int i = 0; i < missing.size(); ++i) Store(missing[i], statuses[size_t(i)]);
    }
    // The results line up with the files by index. A file still without an entry, because the
    // query failed or there was no connection, keeps -1, and the call answers true all the same.
    out.assign(size_t(files.size()), -1);
    for (int i = 0; i < files.size(); ++i)
        if (CSourceControlFileStatus* entry = Find(files[i])) out[size_t(i)] = entry->status;
    return true;
}

// With a null list, the paths already cached are asked again. A given list may also bring in new
// ones. When the query fails the old statuses stay, and the number returned counts the paths asked
// about, not those updated.
int CSourceControlStatusCache::Refresh(const QStringList* files) {
    QStringList paths;
    if (files) {
        paths = *files;
    } else {
        for (const auto& entry : entries_) paths.append(entry->path);
    }
    if (paths.isEmpty()) return 0;
    // An element that the component leaves unwritten is stored as -1, unknown, rather than as a
    // status without bits.
    std::vector<int32_t> statuses(size_t(paths.size()), -1);
    if (owner_.QueryInfo(paths, statuses.data()) >= 0)
        for (int i = 0; i < paths.size(); ++i) Store(paths[i], statuses[size_t(i)]);
    return int(paths.size());
}

// ---- The component ----

CSourceControl::CSourceControl(QString componentPath) : componentPath_(std::move(componentPath)) {}

CSourceControl::~CSourceControl() {
    if (component_) component_->Release();
}

// Results of another facility carry no code of this interface and become kNonSpecificError. For
// the rest, the low 16 bits are read as a signed number: 0x0003 gives 3 and 0xFFFE gives -2, so
// failures stay below zero.
int32_t CSourceControl::ToCode(HResult result) {
    if ((uint32_t(result) & kFacilityMask) != kFacility) return kNonSpecificError;
    return int16_t(uint16_t(uint32_t(result) & 0xFFFFu));
}

// Only the path the program gave is loaded, never a library found on a search path. The library stays
// loaded for the process: objects and Qt types it registered may outlive its component.
void* CSourceControl::OpenLibrary() const {
    return componentPath_.isEmpty()
               ? nullptr
               : dlopen(QFile::encodeName(componentPath_).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// Loads the library early so that a later Connect finds it in memory. Closing the handle at once
// does not unload it, because OpenLibrary opens it with RTLD_NODELETE.
void CSourceControl::LoadLibraryAhead() const {
    if (void* library = OpenLibrary()) dlclose(library);
}

// Answers true only when this call created the component. With one already present it answers
// false and leaves that one in use.
bool CSourceControl::Connect() {
    if (component_ || componentPath_.isEmpty()) return false;
    // The handle is kept even when a later step fails, so another attempt goes straight to the
    // symbol lookup.
    if (!library_) library_ = OpenLibrary();
    if (!library_) return false;
    auto create = reinterpret_cast<CreateInstanceFunction>(dlsym(library_, kCreateInstanceSymbol));
    if (!create) return false;
    void* instance = nullptr;
    if (create(kComponentClass, kInProcessServer, kComponentInterface, &instance) < 0 || !instance)
        return false;
    component_ = static_cast<IComponent*>(instance);
    return true;
}

// The provider is shut down while the component still exists; after the release there would be
// nothing left to call. Its result does not stop the release.
bool CSourceControl::Disconnect() {
    if (!component_) return false;
    Uninitialize(0);
    component_->Release();
    component_ = nullptr;
    return true;
}

// Asks the component for another of its interfaces; null when there is no component or it does not
// offer the interface. The caller owns the reference and must call Release on it.
template <typename Interface>
Interface* CSourceControl::QueryComponent(const char* iid) const {
    void* object = nullptr;
    if (!component_ || component_->QueryInterface(iid, &object) < 0) return nullptr;
    return static_cast<Interface*>(object);
}

int32_t CSourceControl::Initialize(const QString& provider, QWidget* window, ResourceId callerId,
                                   int32_t* projectOpen, int32_t flag) {
    return Initialize(provider, window, LoadResourceString(callerId), projectOpen, flag);
}

// Starts the given provider, or passes a null name when the provider string is null, and then
// reads its name, capabilities and comment lengths. RunFileCommand relies on the check-out length
// read here.
int32_t CSourceControl::Initialize(const QString& provider, QWidget* window, const QString& callerName,
                                   int32_t* projectOpen, int32_t flag) {
    if (!component_) return kConnectionFailure;
    if (!window || callerName.isNull()) return kNonSpecificError;
    // Cleared before the call, so a cancelled or failed start does not leave an earlier project
    // marked as open.
    projectOpen_ = false;
    const QByteArray providerBytes = provider.toUtf8();
    const QByteArray caller = callerName.toUtf8();
    int32_t alreadyOpen = 0;
    const HResult result = Component()->Initialize(provider.isNull() ? nullptr : providerBytes.constData(),
                                                   WindowOf(window), caller.constData(), &alreadyOpen, flag);
    if (projectOpen) *projectOpen = alreadyOpen;
    const int32_t code = ToCode(result);
    // Leaving here keeps the provider's name, capabilities and lengths as they were before the
    // call.
    if (code == kCancelled) return kCancelled;
    if (result >= 0) {
        // One byte more than the length told to the component, and zeroed, so the name ends in a
        // NUL even when it fills the whole length.
        char name[kProviderNameLength + 1] = {};
        Component()->ProviderInfo(&capabilities_, kProviderNameLength, name, 0, 0, &checkOutCommentLength_,
                                  &commentLength_);
        providerName_ = QString::fromUtf8(name);
        initialized_ = true;
        if (alreadyOpen) projectOpen_ = true;
    }
    return code;
}

// Answers 0 when nothing was initialized, which lets Disconnect call it in any state. The
// provider's details are forgotten only when the component reports success.
int32_t CSourceControl::Uninitialize(int32_t flag) {
    if (!component_) return kConnectionFailure;
    if (!initialized_) return 0;
    const HResult result = Component()->Uninitialize(flag);
    if (result >= 0) {
        providerName_.clear();
        capabilities_ = checkOutCommentLength_ = commentLength_ = 0;
        initialized_ = projectOpen_ = false;
    }
    return ToCode(result);
}

// Shared by OpenProject and GetProjectPath. A cancelled call counts as not open although its
// result may not be negative, and kProjectAlreadyOpen counts as open whatever the sign. A result
// of another facility leaves projectOpen_ untouched.
int32_t CSourceControl::SetProjectOpenAfterOpen(HResult result) {
    const int32_t code = ToCode(result);
    if ((uint32_t(result) & kFacilityMask) != kFacility) return kNonSpecificError;
    projectOpen_ = (result >= 0 && code != kCancelled) || code == kProjectAlreadyOpen;
    return code;
}

// User, project name and auxiliary path go in and come back through buffers the component may
// rewrite; the local folder is only read.
int32_t CSourceControl::OpenProject(QWidget* window, QString& user, QString& projectName,
                                    const QString& localFolder, QString& auxPath, const QString& comment,
                                    TextOutCallback callback, int32_t flags) {
    if (!component_) return kConnectionFailure;
    // The name is cut to kUserLength bytes, which leaves the last byte of the buffer for the
    // terminator. The path buffers keep one byte free in the same way, but use the file system's
    // encoding instead of UTF-8.
    std::vector<char> userBuffer = TextBuffer(user.toUtf8().left(kUserLength), kUserLength + 1);
    std::vector<char> nameBuffer =
        TextBuffer(QFile::encodeName(projectName).left(kPathLength - 1), kPathLength);
    std::vector<char> auxBuffer = TextBuffer(QFile::encodeName(auxPath).left(kPathLength - 1), kPathLength);
    const QByteArray folder = QFile::encodeName(localFolder);
    const QByteArray commentBytes = comment.toUtf8();
    const HResult result = Component()->OpenProject(
        WindowOf(window), userBuffer.data(), nameBuffer.data(), folder.constData(), auxBuffer.data(),
        comment.isNull() ? nullptr : commentBytes.constData(), callback, flags);
    // The strings are read back before the result is judged, so the caller's values can change
    // even when the call fails.
    user = QString::fromUtf8(userBuffer.data());
    projectName = QFile::decodeName(nameBuffer.data());
    auxPath = QFile::decodeName(auxBuffer.data());
    return SetProjectOpenAfterOpen(result);
}

// Works like OpenProject, except that the local path too is a buffer the component may rewrite,
// and the caller gets it back.
int32_t CSourceControl::GetProjectPath(QWidget* window, QString& user, QString& projectName,
                                       QString& localPath, QString& auxPath, bool allowChangePath,
                                       int32_t* isNew) {
    if (!component_) return kConnectionFailure;
    std::vector<char> userBuffer = TextBuffer(user.toUtf8().left(kUserLength), kUserLength + 1);
    std::vector<char> nameBuffer =
        TextBuffer(QFile::encodeName(projectName).left(kPathLength - 1), kPathLength);
    std::vector<char> localBuffer =
        TextBuffer(QFile::encodeName(localPath).left(kPathLength - 1), kPathLength);
    std::vector<char> auxBuffer = TextBuffer(QFile::encodeName(auxPath).left(kPathLength - 1), kPathLength);
    const HResult result =
        Component()->GetProjectPath(WindowOf(window), userBuffer.data(), nameBuffer.data(),
                                    localBuffer.data(), auxBuffer.data(), allowChangePath ? 1 : 0, isNew);
    user = QString::fromUtf8(userBuffer.data());
    projectName = QFile::decodeName(nameBuffer.data());
    localPath = QFile::decodeName(localBuffer.data());
    auxPath = QFile::decodeName(auxBuffer.data());
    return SetProjectOpenAfterOpen(result);
}

int32_t CSourceControl::CloseProject(int32_t flag) {
    if (!component_) return kConnectionFailure;
    const HResult result = Component()->CloseProject(flag);
    if ((uint32_t(result) & kFacilityMask) != kFacility) return kNonSpecificError;
    const int32_t code = ToCode(result);
    projectOpen_ = result < 0 || code == kProjectNotOpen;
    return code;
}

// Having no project to close counts as success, so both an unset projectOpen_ and the answer
// kProjectNotOpen give 0.
int CSourceControl::CloseProject() {
    if (!component_ || !projectOpen_) return 0;
    const int32_t code = CloseProject(0);
    return code == kProjectNotOpen ? 0 : code;
}

// ---- Commands over files ----

struct CSourceControl::FileCommand {
    DialogKind kind;
    QWidget* window;
    // A reference to the caller's list, so the command must not outlive the call that built it.
    const QStringList& files;
    // One word per file, or null for all files. The provider's dialog works on this same array, so
    // the caller can see what the user chose.
    int32_t* selection;
    bool silent;
    QString* comment;
    int32_t options;
    // One word per file, used by Add alone; the other commands take the single options value.
    const int32_t* fileOptions;
    // The dialog receives the address of this field and may set it; the command then gets whatever
    // it holds.
    void* commandOptions;
};

// Runs one command in three steps: the provider's dialog unless silent, the component call for the
// chosen files, and a refresh of the cached statuses. The command is changed on the way, since the
// dialog can alter its comment, options and selection.
int32_t CSourceControl::RunFileCommand(FileCommand& command) {
    if (!component_) return kConnectionFailure;
    const QStringList& files = command.files;
    const bool add = command.kind == DialogKind::Add;
    if (add && files.isEmpty()) return 0;
    // The spare element keeps data() pointing at real storage when the file list is empty.
    std::vector<int32_t> allSelected(size_t(files.size()) + 1, 1);
    int32_t* selection = command.selection ? command.selection : allSelected.data();
    std::vector<int32_t> fileOptions;
    if (add) {
        // Words given by the caller are copied, because the dialog's answer may add a flag to them
        // below. The array must hold as many words as there are files.
        if (command.fileOptions)
            fileOptions.assign(command.fileOptions, command.fileOptions + files.size());
        else
            fileOptions.assign(size_t(files.size()), command.silent ? kKeepCheckedOut : 0);
    }
    if (!command.silent) {
        // A component without the dialog interface is not an error: the command goes on with what
        // the caller passed.
        if (IDialogs* dialogs = QueryComponent<IDialogs>(kDialogInterface)) {
            // The provider's dialog is a nested loop: nothing closes windows under it.
            const CNestedLoop open;
            NameArray all(files);
            // The check-out comment has the provider's own limit, read in Initialize; the other
            // dialogs use the fixed length.
            const int32_t size =
                command.kind == DialogKind::CheckOut ? checkOutCommentLength_ : kCommentLength;
            // Cutting the text to one byte less than the size leaves room for the terminator. The
            // inner maximum keeps a size of 0 from becoming a negative length, which left() would
            // take as the whole text.
            std::vector<char> comment = TextBuffer(
                command.comment ? command.comment->toUtf8().left(std::max(size - 1, 0)) : QByteArray(), size);
            int32_t keep = command.kind == DialogKind::CheckIn && (command.options & kKeepCheckedOut) ? 1 : 0;
            void** options = &command.commandOptions;
            const Window window = WindowOf(command.window);
            HResult answer = 0;
            switch (command.kind) {
                case DialogKind::Get:
                    answer = dialogs->GetDialog(window, all.Count(), all.Names(), selection, options);
                    break;
                case DialogKind::UndoCheckOut:
                    answer =
                        dialogs->UndoCheckOutDialog(window, all.Count(), all.Names(), selection, options);
                    break;
                case DialogKind::CheckOut:
                    answer = dialogs->CheckOutDialog(window, all.Count(), all.Names(), selection, size,
                                                     comment.data(), options);
                    break;
                case DialogKind::CheckIn:
                    answer = dialogs->CheckInDialog(window, all.Count(), all.Names(), selection, size,
                                                    comment.data(), &keep, options);
                    break;
                case DialogKind::Add:
                    answer = dialogs->AddDialog(window, all.Count(), all.Names(), selection, size,
                                                comment.data(), &keep, options);
                    break;
            }
            // Released before the answer is looked at, so the cancelled path below does not leak
            // the interface.
            dialogs->Release();
            // Leaves before the component is asked to do anything, so no file changes and the
            // cache needs no refresh.
            if (answer == kAbort) return kCancelled;
            if (answer >= 0) {
                if (command.comment) *command.comment = QString::fromUtf8(comment.data());
                if (command.kind == DialogKind::CheckIn && keep) command.options |= kKeepCheckedOut;
                // The dialog gives one answer for the whole list, so the flag goes into the word
                // of each file.
                if (add && keep)
                    for (int32_t& word : fileOptions) word |= kKeepCheckedOut;
            }
        }
    }
    // Built only now, because the dialog may have changed the selection. For files a, b, c with
    // the words 1, 0, 1, the component sees a and c.
    NameArray chosen(files, selection);
    // The per-file words travel with their own files: only those of the chosen files, in the same order.
    std::vector<int32_t> chosenOptions;
    // The loop runs only for Add, since fileOptions is empty for the other commands. With the
    // selection 1, 0, 1 it keeps the first and third words, matching the names in chosen.
    for (int i = 0; add && i < files.size(); ++i)
        if (selection[i]) chosenOptions.push_back(fileOptions[size_t(i)]);
    const QByteArray commentBytes = command.comment ? command.comment->toUtf8() : QByteArray();
    // A null comment reaches the component as a null pointer, an empty one as an empty string.
    const char* comment = command.comment && !command.comment->isNull() ? commentBytes.constData() : nullptr;
    const Window window = WindowOf(command.window);
    HResult result = 0;
    switch (command.kind) {
        case DialogKind::Get:
            result = Component()->Get(window, chosen.Count(), chosen.Names(), command.options,
                                      command.commandOptions);
            break;
        case DialogKind::CheckOut:
            result = Component()->CheckOut(window, chosen.Count(), chosen.Names(), comment, command.options,
                                           command.commandOptions);
            break;
        case DialogKind::CheckIn:
            result = Component()->CheckIn(window, chosen.Count(), chosen.Names(), comment, command.options,
                                          command.commandOptions);
            break;
        case DialogKind::UndoCheckOut:
            result = Component()->UndoCheckOut(window, chosen.Count(), chosen.Names(), command.options,
                                               command.commandOptions);
            break;
        case DialogKind::Add:
            result = Component()->Add(window, chosen.Count(), chosen.Names(), comment,
                                      chosenOptions.empty() ? nullptr : chosenOptions.data(),
                                      command.commandOptions);
            break;
    }
    // All the files are asked about again, not just the chosen ones, and also after a failure,
    // since part of the work may have been done by then.
    cache_.Refresh(&files);
    return ToCode(result);
}

int32_t CSourceControl::GetLatest(QWidget* window, const QStringList& files, int32_t* selection, bool silent,
                                  int32_t options, void* commandOptions) {
    FileCommand command{DialogKind::Get, window,  files,   selection,     silent,
                        nullptr,         options, nullptr, commandOptions};
    return RunFileCommand(command);
}

int32_t CSourceControl::CheckOut(QWidget* window, const QStringList& files, int32_t* selection, bool silent,
                                 QString& comment, int32_t options, void* commandOptions) {
    FileCommand command{DialogKind::CheckOut, window, files, selection, silent, &comment, options, nullptr,
                        commandOptions};
    return RunFileCommand(command);
}

int32_t CSourceControl::CheckIn(QWidget* window, const QStringList& files, int32_t* selection, bool silent,
                                QString& comment, int32_t options, void* commandOptions) {
    FileCommand command{DialogKind::CheckIn, window, files, selection, silent, &comment, options, nullptr,
                        commandOptions};
    return RunFileCommand(command);
}

int32_t CSourceControl::UndoCheckOut(QWidget* window, const QStringList& files, int32_t* selection,
                                     bool silent, int32_t options, void* commandOptions) {
    FileCommand command{DialogKind::UndoCheckOut,
                        window,
                        files,
                        selection,
                        silent,
                        nullptr,
                        options,
                        nullptr,
                        commandOptions};
    return RunFileCommand(command);
}

int32_t CSourceControl::Add(QWidget* window, const QStringList& files, int32_t* selection, bool silent,
                            QString& comment, const int32_t* fileOptions, void* commandOptions) {
    FileCommand command{DialogKind::Add, window, files,       selection,     silent,
                        &comment,        0,      fileOptions, commandOptions};
    return RunFileCommand(command);
}

// Goes straight to the component, without a dialog or selection, so the whole list is removed. The
// cache is refreshed whatever the result.
int32_t CSourceControl::Remove(QWidget* window, const QStringList& files, const QString& comment,
                               int32_t options, void* commandOptions) {
    if (!component_) return kConnectionFailure;
    NameArray names(files);
    const QByteArray commentBytes = comment.toUtf8();
    const HResult result =
        Component()->Remove(WindowOf(window), names.Count(), names.Names(),
                            comment.isNull() ? nullptr : commentBytes.constData(), options, commandOptions);
    cache_.Refresh(&files);
    return ToCode(result);
}

// A null list is treated like an empty one: the provider gets a count of 0 and a null pointer for
// the names.
int32_t CSourceControl::RunProvider(QWidget* window, const QStringList* files) {
    if (!component_) return kConnectionFailure;
    NameArray names(files ? *files : QStringList());
    return ToCode(Component()->RunProvider(WindowOf(window), names.Count(), names.Names()));
}

int32_t CSourceControl::GetCommandOptions(QWidget* window, int32_t command, void** commandOptions) {
    if (!component_) return kConnectionFailure;
    return ToCode(Component()->GetCommandOptions(WindowOf(window), command, commandOptions));
}

int32_t CSourceControl::PopulateList(int32_t command, QStringList& files, PopulateCallback callback,
                                     void* data, int32_t* statuses, int32_t options) {
    if (!component_) return kConnectionFailure;
    // The callback may change the list it is given, so the provider reads a copy of the names.
    NameArray names(files);
    return ToCode(
        Component()->PopulateList(command, names.Count(), names.Names(), callback, data, statuses, options));
}

// The array must have room for one word per file. Callers in the cache fill it with -1 first, so
// that a word left unwritten reads as unknown.
int32_t CSourceControl::QueryInfo(const QStringList& files, int32_t* statuses) {
    if (!component_) return kConnectionFailure;
    NameArray names(files);
    return ToCode(Component()->QueryInfo(names.Count(), names.Names(), statuses));
}

// The data pointer must be the QStringList to edit; a null one is the only case that answers 0. A
// non-zero addOrKeep appends the name, while zero takes it off the list.
int32_t CSourceControl::PopulateListCallback(void* data, int32_t addOrKeep, int32_t, const char* file) {
    auto* list = static_cast<QStringList*>(data);
    if (!list) return 0;
    if (!file || list->isEmpty()) return 1;
    const QString name = QFile::decodeName(file);
    if (addOrKeep) {
        list->append(name);
    } else {
        for (int i = 0; i < list->size(); ++i)
            if (list->at(i).compare(name, Qt::CaseInsensitive) == 0) {
                // Only the first match is removed, and the loop ends there because the later
                // indexes have shifted. The comparison ignores case, as in the status cache.
                list->removeAt(i);
                break;
            }
    }
    return 1;
}

// ---- Providers ----

int CSourceControl::EnumerateProviders(QStringList* names) {
    IProviderEnumerator* enumerator = QueryComponent<IProviderEnumerator>(kProviderEnumerator);
    if (!enumerator) return 0;
    enumerator->Reset();
    int count = 0;
    for (;;) {
        // A fresh zeroed buffer for each round keeps the name terminated and free of the tail of a
        // longer one before it.
        char name[kEnumeratedNameLength + 1] = {};
        int32_t fetched = 0;
        // Either sign ends the list: the answer 1, or a fetched count other than the single name
        // asked for.
        if (enumerator->Next(1, name, &fetched) == 1 || fetched != 1) break;
        ++count;
        if (names) names->append(QString::fromUtf8(name));
    }
    enumerator->Release();
    return count;
}

// Without a component the answer is kConnectionFailure, not a count, so callers must check it
// before using it as a size.
int CSourceControl::GetProviderCount() {
    if (!component_) return kConnectionFailure;
    return EnumerateProviders(nullptr);
}

// The list is emptied first, so on any failure the caller is left with no names rather than old
// ones.
int CSourceControl::GetProviderNames(QStringList& names) {
    names.clear();
    if (!component_) return 0;
    return EnumerateProviders(&names);
}

QStringList CSourceControl::GetProviderNames() {
    QStringList names;
    GetProviderNames(names);
    return names;
}

// The name is written only on success; when the answer is false the caller's string is unchanged.
bool CSourceControl::GetCurrentProviderName(QString& name) {
    if (!component_) return false;
    char buffer[1025] = {};
    if (Component()->CurrentProviderName(1024, buffer) < 0) return false;
    name = QString::fromUtf8(buffer);
    return true;
}

// Answers 1 when a text was found, 0 when the component offers none, and kConnectionFailure
// without a component. The text is empty in the last two cases.
int CSourceControl::GetErrorText(int32_t code, QString& text) {
    text.clear();
    if (!component_) return kConnectionFailure;
    IDialogs* dialogs = QueryComponent<IDialogs>(kDialogInterface);
    if (!dialogs) return 0;
    char buffer[kCommentLength + 1] = {};
    const HResult result = dialogs->ErrorText(code, buffer, kCommentLength);
    dialogs->Release();
    if (result < 0) return 0;
    text = QString::fromUtf8(buffer);
    return 1;
}

QString CSourceControl::GetErrorText(int32_t answer) {
    QString text;
    GetErrorText(answer, text);
    return text;
}

void CSourceControl::ReportFailure(int32_t code) {
    QString text;
    // Compared with 1 because kConnectionFailure is also a possible answer. An empty or missing
    // text falls back to the general message.
    if (GetErrorText(code, text) == 1 && !text.isEmpty())
        NoticeFor(MainWindow(), text, MB_ICONSTOP);
    else
        NoticeFor(MainWindow(), FrameCommandIds::IDS_SCC_ERROR, MB_ICONSTOP);
}

// ---- Status ----

int32_t CSourceControl::GetFileStatus(const QString& path) const {
    return cache_.GetStatus(path);
}

// Returns the bits that matched, not a plain yes or no.
int32_t CSourceControl::FileHasStatus(const QString& path, int32_t mask) const {
    return AnyFileHasStatus({path}, mask);
}

bool CSourceControl::IsFileControlled(const QString& path) const {
    const int32_t status = GetFileStatus(path);
    return status != -1 && (status & kControlled) && !(status & kDeleted);
}

bool CSourceControl::IsCheckedOutByUser(const QString& path) const {
    return (GetFileStatus(path) & kOutByUser) != 0;
}

// A file of unknown status fails the first test. The second refuses a file with either of the two
// bits set.
bool CSourceControl::CanCheckOut(const QString& path) const {
    return IsFileControlled(path) && FileHasStatus(path, kCheckedOut | kOutExclusive) == 0;
}

// Stops at the first file with a matching bit and returns that file's matches: for mask 6 and the
// statuses 1, 4, 2 the answer is 4.
int32_t CSourceControl::AnyFileHasStatus(const QStringList& files, int32_t mask) const {
    std::vector<int32_t> statuses;
    if (files.isEmpty() || mask == 0 || !cache_.GetStatuses(files, statuses)) return 0;
    // As a number, -1 has every bit set, so without this check an unknown file would match any
    // mask.
    for (int32_t status : statuses)
        if (status != -1 && (status & mask)) return status & mask;
    return 0;
}

// One bit of the mask is enough for each file: with mask 6, the statuses 2 and 4 both pass and the
// answer is 6, the mask itself. An empty list or a mask of 0 answers 0.
int32_t CSourceControl::AllFilesHaveStatus(const QStringList& files, int32_t mask) const {
    std::vector<int32_t> statuses;
    if (files.isEmpty() || mask == 0 || !cache_.GetStatuses(files, statuses)) return 0;
    for (int32_t status : statuses)
        if (status != -1 && !(status & mask)) return 0;
    return mask;
}

bool CSourceControl::AnyFileCheckedOutByUser(const QStringList& files) const {
    return AnyFileHasStatus(files, kOutByUser) != 0;
}

// The second question usually costs no query, since the first has already put the statuses into
// the cache.
bool CSourceControl::AnyControlledNoneDeleted(const QStringList& files) const {
    return AnyFileHasStatus(files, kControlled) != 0 && AnyFileHasStatus(files, kDeleted) == 0;
}

// An empty list answers true, because AllFilesHaveStatus gives 0 for it.
bool CSourceControl::NotAllControlled(const QStringList& files) const {
    return AllFilesHaveStatus(files, kControlled) == 0;
}

int CSourceControl::RefreshStatus(const QStringList* files) {
    return cache_.Refresh(files);
}

// ---- What the shell asks ----

bool CSourceControl::CheckOutFiles(const QStringList& paths, const QString& comment, bool prompt, bool) {
    if (paths.isEmpty()) {
        MessageBeep();
        return true;
    }
    // The window active at this moment becomes the parent of the provider's dialog.
    QWidget* window = QApplication::activeWindow();
    // A copy, because the dialog may rewrite the comment while the caller's is const.
    QString text = comment;
    const int32_t code = CheckOut(window, paths, nullptr, !prompt, text, 0, nullptr);
    // Cancelling is the user's own choice, so it raises no error message and counts as handled.
    if (code == kCancelled || code >= 0) return true;
    ReportFailure(code);
    return false;
}

bool CSourceControl::GetLoginName(QString& name) {
    // The provider must be initialized, since the name is obtained through a project call.
    if (!component_ || !initialized_) return false;
    // Only the user name is wanted; the other strings are there to receive what GetProjectPath
    // writes.
    QString user, project, local, aux;
    int32_t isNew = 0;
    const bool wasOpen = projectOpen_;
    // The user name comes with the project path; asking must not change whether a project is open.
    const int32_t code = GetProjectPath(nullptr, user, project, local, aux, false, &isNew);
    projectOpen_ = wasOpen;
    if (code < 0 || user.isEmpty()) return false;
    name = user;
    return true;
}

// Passes no place for the options, so the caller learns only the returned code.
int32_t CSourceControl::GetAdvancedOptionsFlags(int32_t command) {
    return GetCommandOptions(nullptr, command, nullptr);
}

int32_t CSourceControl::RunAdvancedOptions(int32_t command, QWidget* owner) {
    void* options = nullptr;
    return GetCommandOptions(owner, command, &options);
}
