/*
 * Serves a source-control component interface by running git commands against one open repository
 * at a time. OpenProject sets root_ and recordPath_, and the file commands depend on both. Those
 * commands go through WithFiles, which turns the caller's paths into paths relative to root_ and
 * then runs the command's own steps on them. A check-out is local bookkeeping: a path in a record
 * file inside the Git directory, paired with write permission on the file. Get moves the branch
 * forward before it restores files, and CheckIn commits before it pushes. A host obtains the
 * component through SccCreateInstance.
 */
#include "platform/scc/GitComponent.h"

#include "platform/scc/GitDialogs.h"
#include "platform/scc/GitRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstring>

using namespace scc;

namespace {

// Reported to callers and also compared, case included, with the name passed to Initialize.
const char kProviderName[] = "Git";
// File name of the check-out record inside the Git directory. After a change of name, existing
// records would no longer be found and their files would count as not checked out.
const char kCheckOutRecord[] = "vessa-checkouts";

// The size counts the terminator, so at most size - 1 bytes of text are copied: "abcdef" into a
// buffer of 4 becomes "abc" and a zero byte. A null buffer or a size below 1 is skipped, which
// lets callers pass optional output buffers straight through.
void CopyText(char* buffer, int32_t size, const QString& text) {
    if (!buffer || size <= 0) return;
    const QByteArray bytes = QFile::encodeName(text).left(size - 1);
    memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}

// A null pointer becomes an empty string, so callers need just one test for "not given".
QString TextOf(const char* text) {
    return text ? QFile::decodeName(text) : QString();
}

// The work tree of the repository holding the folder; empty when there is none.
QString RepositoryOf(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QString();
    const GitResult result = GitRunner::Run(folder, {"rev-parse", "--show-toplevel"});
    // Git ends the path with a newline, which must go before the path is compared or joined.
    return result.succeeded ? QFile::decodeName(result.output.trimmed()) : QString();
}

// Git exits with an error when no name is configured; the result is then empty.
QString ConfiguredUser(const QString& folder) {
    const GitResult result = GitRunner::Run(folder, {"config", "user.name"});
    return result.succeeded ? QString::fromUtf8(result.output.trimmed()) : QString();
}

// The folder of a local path that names either the folder or a file in it.
QString FolderOf(const QString& path) {
    // A path that is not an existing folder is taken as a file: /w/repo/app.prj gives /w/repo,
    // whether or not the file exists.
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

// The name a project file stores for the repository: where its work tree lies as seen from the project's
// folder ("." for the folder itself, ".." one folder up), so that every clone of the repository reads the
// same name.
QString ProjectNameOf(const QString& folder, const QString& root) {
    // The folder is made canonical because Git reports the work tree with symbolic links resolved;
    // otherwise a linked folder would yield a wrong chain of "..". With the folder /w/repo/src and
    // the root /w/repo, the name is "..".
    const QString relative = QDir(QFileInfo(folder).canonicalFilePath()).relativeFilePath(root);
    return relative.isEmpty() ? QStringLiteral(".") : QDir::cleanPath(relative);
}

// Whether a stored project name names the repository at root for a project in folder. A name from before
// names were relative is the work tree's absolute path.
bool NamesRepository(const QString& named, const QString& folder, const QString& root) {
    if (QDir::isAbsolutePath(named)) return QDir::cleanPath(named) == root;
    // This reverses ProjectNameOf: the folder /w/repo/src with the name ".." cleans to /w/repo,
    // which must equal the root exactly.
    return QDir::cleanPath(QFileInfo(folder).canonicalFilePath() + "/" + named) == root;
}

// Making a file read-only clears all of these bits, while making it writable sets just the owner
// and user ones. Group and other write access is therefore not given back by a check-out.
constexpr QFileDevice::Permissions kWriteBits =
    QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;

}  // namespace

// Only the component interface is answered by this object, which is why that branch alone takes a
// reference here. The dialogs and the provider enumerator are separate new objects. An unknown id
// leaves the output null.
HResult GitComponent::QueryInterface(const char* iid, void** out) {
    if (!out) return kNoInterface;
    *out = nullptr;
    if (!iid) return kNoInterface;
    if (strcmp(iid, kComponentInterface) == 0) {
        AddRef();
        *out = static_cast<IComponent*>(this);
    } else if (strcmp(iid, kDialogInterface) == 0) {
        *out = static_cast<IDialogs*>(new GitDialogs);
    } else if (strcmp(iid, kProviderEnumerator) == 0) {
        *out = static_cast<IProviderEnumerator*>(new GitProviderEnumerator);
    }
    return *out ? 0 : kNoInterface;
}

uint32_t GitComponent::Release() {
    // The count is copied because the member can't be read once the object has deleted itself.
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

// A null or empty provider name accepts this provider; another name is refused. The git program
// must be installed, or the call reports a connection failure. A project that is already open
// stays open and is reported through projectOpen.
HResult GitComponent::Initialize(const char* provider, Window, const char* caller, int32_t* projectOpen,
                                 int32_t) {
    if (!caller) return MakeResult(kNonSpecificError);
    if (provider && *provider && strcmp(provider, kProviderName) != 0) return MakeResult(kNonSpecificError);
    if (!GitRunner::IsInstalled("git")) return MakeResult(kConnectionFailure);
    initialized_ = true;
    if (projectOpen) *projectOpen = root_.isEmpty() ? 0 : 1;
    return MakeResult(kOk);
}

// Leaves the project as well, so a host that skips CloseProject still gets the same clean-up.
HResult GitComponent::Uninitialize(int32_t) {
    initialized_ = false;
    LeaveProject();
    return MakeResult(kOk);
}

// Removal needs both conditions: the repository was made by this object's OpenProject, and its
// HEAD names no commit. The record file lies directly in the Git directory, so the parent of
// recordPath_ is the folder to delete; the user's own files stay. This must run before root_ is
// cleared.
void GitComponent::LeaveProject() {
    // A repository made here that never got a commit holds nothing of the user's: it goes with the project.
    if (!root_.isEmpty() && root_ == createdRoot_ &&
        !GitRunner::Run(root_, {"rev-parse", "--verify", "-q", "HEAD"}).succeeded)
        QDir(QFileInfo(recordPath_).absolutePath()).removeRecursively();
    createdRoot_.clear();
    root_.clear();
}

// Finds the repository around the local path, or makes one when the flags allow it, and then
// checks it against the stored project name. root_ and recordPath_ are set after the last check
// that can fail, so a refused open doesn't redirect them.
HResult GitComponent::OpenProject(Window, char* user, char* projectName, const char* localPath, char* auxPath,
                                  const char*, TextOutCallback, int32_t flags) {
    const QString folder = FolderOf(TextOf(localPath));
    if (!QFileInfo(folder).isDir()) return MakeResult(kInvalidFilePath);
    QString root = RepositoryOf(folder);
    if (root.isEmpty()) {
        if (!(flags & kCreateIfNew)) return MakeResult(kUnknownProject);
        if (!GitRunner::Run(folder, {"init", "-q"}).succeeded) return MakeResult(kCouldNotCreateProject);
        // The root is asked for again rather than assumed to be the folder, so that it has the
        // form in which Git reports it.
        root = RepositoryOf(folder);
        if (root.isEmpty()) return MakeResult(kCouldNotCreateProject);
        createdRoot_ = root;
    }
    // A bound project names its repository: another repository around the folder is not that project.
    const QString named = TextOf(projectName);
    if (!named.isEmpty() && !NamesRepository(named, folder, root)) return MakeResult(kUnknownProject);
    // Git is asked for this directory because in a linked work tree ".git" is a file, not a
    // folder. Keeping the record in there also keeps it out of the status and the commits of the
    // work tree.
    const GitResult gitDir = GitRunner::Run(root, {"rev-parse", "--absolute-git-dir"});
    if (!gitDir.succeeded) return MakeResult(kUnknownProject);
    root_ = root;
    recordPath_ = QFile::decodeName(gitDir.output.trimmed()) + "/" + kCheckOutRecord;
    // A user name the caller already filled in is kept; just an empty buffer receives the
    // configured one. The buffer must have room for kUserLength characters and the terminator.
    if (user && !*user) CopyText(user, kUserLength + 1, ConfiguredUser(root));
    CopyText(projectName, kPathLength, ProjectNameOf(folder, root));
    CopyText(auxPath, kPathLength, ProjectNameOf(folder, root));
    return MakeResult(kOk);
}

HResult GitComponent::CloseProject(int32_t) {
    if (root_.isEmpty()) return MakeResult(kProjectNotOpen);
    LeaveProject();
    return MakeResult(kOk);
}

// Appends one relative path per name, in the same order, and stops with false at the first name
// outside the work tree. With the root /w/repo, /w/repo/src/a.cpp becomes "src/a.cpp", while
// /w/other/b.cpp becomes "../other/b.cpp" and is refused.
bool GitComponent::RelativePaths(int32_t count, const char** names, QStringList& relative) const {
    const QDir root(root_);
    for (int32_t i = 0; i < count; ++i) {
        const QFileInfo info(TextOf(names[i]));
        // The folder is resolved, not the file: a deleted file is still a path of the work tree.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        // The canonical path is empty when the folder doesn't exist, so a file whose folder is
        // gone is refused too.
        if (folder.isEmpty()) return false;
        const QString path = root.relativeFilePath(folder + "/" + info.fileName());
        // The slash matters: a file named "..notes" in the root is inside the work tree and must
        // pass. An absolute result means there is no relative way from the root, as between two
        // Windows drives.
        if (path.startsWith("../") || path == ".." || QDir::isAbsolutePath(path)) return false;
        relative.append(path);
    }
    return true;
}

QString GitComponent::AbsolutePath(const QString& relative) const {
    return root_ + "/" + relative;
}

// A record that can't be opened reads as an empty set, which is the normal state before the first
// check-out.
QSet<QString> GitComponent::ReadCheckOuts() const {
    QFile file(recordPath_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QStringList paths = GitRunner::SplitNulList(file.readAll());
    return QSet<QString>(paths.begin(), paths.end());
}

// Replaces the whole record. QSaveFile writes to a temporary file and swaps it in on commit, so a
// failed write leaves the previous record in place. Each path is followed by one separator byte,
// at which ReadCheckOuts splits the list.
bool GitComponent::WriteCheckOuts(const QSet<QString>& paths) const {
    QSaveFile file(recordPath_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QString& path : paths) {
        file.write(QFile::encodeName(path));
        file.write("", 1);
    }
    return file.commit();
}

// With paths, Git commits the present content of just those files and leaves other staged changes
// in the index. With an empty list, it commits the whole index, which is what Remove relies on.
bool GitComponent::Commit(const QStringList& relative, const char* comment, const char* plainComment) const {
    // Nothing staged for these files (for the whole index without files): there is nothing to record,
    // which is no failure.
    if (GitRunner::Run(root_, QStringList{"diff", "--cached", "--quiet", "--"} + relative).succeeded)
        return true;
    // The message goes through a file, so its length and special characters don't meet the limits
    // of a command line.
    QTemporaryFile message;
    if (!message.open()) return false;
    const QByteArray text = QByteArray(comment && *comment ? comment : plainComment);
    // The flush is needed because git, a separate process, reads the file while it is still open
    // here.
    if (message.write(text) != text.size() || !message.flush()) return false;
    return GitRunner::Run(root_, QStringList{"commit", "-q", "-F", message.fileName(), "--"} + relative)
        .succeeded;
}

// Takes paths relative to root_. Missing files are skipped, since a deleted file can be part of a
// check-in or of an upstream change.
void GitComponent::SetWritable(const QStringList& relative, bool writable) const {
    for (const QString& path : relative) {
        QFile file(AbsolutePath(path));
        if (!file.exists()) continue;
        const QFileDevice::Permissions permissions = file.permissions();
        file.setPermissions(writable ? permissions | QFileDevice::WriteOwner | QFileDevice::WriteUser
                                     : permissions & ~kWriteBits);
    }
}

// Common entry for the file commands. One path outside the work tree refuses the whole request
// before the operation starts, so no file is handled halfway. An empty list succeeds without
// running the operation, which may therefore count on at least one path; Git reads a missing path
// list as "everything" in several commands.
template <typename Operation>
HResult GitComponent::WithFiles(int32_t count, const char** names, Operation operation) {
    if (root_.isEmpty()) return MakeResult(kProjectNotOpen);
    if (count < 0 || (count > 0 && !names)) return MakeResult(kNonSpecificError);
    // Clears the message of an earlier command, so that it can't be shown for this one.
    GitRunner::SetLastFailure(QString());
    QStringList relative;
    if (!RelativePaths(count, names, relative)) return MakeResult(kInvalidFilePath);
    if (relative.isEmpty()) return MakeResult(kOk);
    return MakeResult(operation(relative) ? kOk : kNonSpecificError);
}

// Moves the whole branch forward first, then restores the named files from HEAD. If a, b and c are
// asked for, a is checked out and c is not in HEAD, just b is restored.
HResult GitComponent::Get(Window, int32_t count, const char** names, int32_t, void*) {
    return WithFiles(count, names, [this](const QStringList& relative) {
        if (!FastForwardToUpstream()) return false;
        // A file checked out to the user holds work that a get must not overwrite.
        const QSet<QString> checkedOut = ReadCheckOuts();
        QStringList wanted;
        for (const QString& path : relative)
            if (!checkedOut.contains(path)) wanted.append(path);
        // Without paths, ls-tree would list the entire tree, and files that were not asked for
        // would be overwritten.
        if (wanted.isEmpty()) return true;
        // Files that HEAD doesn't know are filtered out, because a single unmatched path makes the
        // restore fail for all of them.
        const GitResult known =
            GitRunner::Run(root_, QStringList{"ls-tree", "-r", "-z", "--name-only", "HEAD", "--"} + wanted);
        if (!known.succeeded) return false;
        const QStringList present = GitRunner::SplitNulList(known.output);
        if (present.isEmpty()) return true;
        SetWritable(present, true);
        const bool done =
            GitRunner::Run(root_,
                           QStringList{"restore", "-q", "--worktree", "--source", "HEAD", "--"} + present)
                .succeeded;
        // Done after a failure as well, since these files are not checked out and must not stay
        // writable.
        SetWritable(present, false);
        return done;
    });
}

// Git can't resolve this name when the branch has no upstream or when HEAD is detached.
bool GitComponent::HasUpstream() const {
    return GitRunner::Run(root_, {"rev-parse", "--verify", "-q", "@{upstream}"}).succeeded;
}

// Succeeds without a change when there is no upstream or HEAD already contains it. With HEAD at
// A-B and the upstream at A-B-C, the branch moves to C; with HEAD at A-B-D, neither contains the
// other and the call fails with a message.
bool GitComponent::FastForwardToUpstream() const {
    if (!HasUpstream()) return true;
    if (!GitRunner::Run(root_, {"fetch", "-q"}).succeeded) return false;
    // Nothing new upstream, or only commits of our own it does not have yet: the branch stays.
    if (GitRunner::Run(root_, {"merge-base", "--is-ancestor", "@{upstream}", "HEAD"}).succeeded) return true;
    if (!GitRunner::Run(root_, {"merge-base", "--is-ancestor", "HEAD", "@{upstream}"}).succeeded) {
        GitRunner::SetLastFailure(QStringLiteral(
            "The branch and its upstream have both gained commits since they last met: Get Latest only moves "
            "the branch forward. Merge or rebase them with git first."));
        return false;
    }
    // The list of differing files has to be taken before the merge: afterwards HEAD equals the
    // upstream and the difference would be empty.
    const GitResult before = GitRunner::Run(root_, {"rev-parse", "HEAD"});
    if (!before.succeeded) return false;
    // Files that are not checked out are kept read-only; the merge must be able to replace them.
    const GitResult changing = GitRunner::Run(
        root_, {"diff", "--name-only", "-z", QString::fromLatin1(before.output.trimmed()), "@{upstream}"});
    if (!changing.succeeded) return false;
    const QStringList changed = GitRunner::SplitNulList(changing.output);
    SetWritable(changed, true);
    const bool merged = GitRunner::Run(root_, {"merge", "-q", "--ff-only", "@{upstream}"}).succeeded;
    // Whether or not the merge worked, changed files go back to read-only, except those checked
    // out, which the user must still be able to edit.
    const QSet<QString> checkedOut = ReadCheckOuts();
    QStringList released;
    for (const QString& path : changed)
        if (!checkedOut.contains(path)) released.append(path);
    SetWritable(released, false);
    return merged;
}

// The remote a branch without an upstream sends its first commits to: the only one, or "origin" among
// several; empty when the repository has none (it is then the only repository there is).
QString GitComponent::SharedRemote() const {
    const GitResult remotes = GitRunner::Run(root_, {"remote"});
    if (!remotes.succeeded) return QString();
    const QStringList names = QString::fromUtf8(remotes.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (names.size() == 1) return names.first().trimmed();
    // With "backup" and "origin" the result is "origin"; with "backup" and "mirror" it is empty,
    // because nothing tells which one is shared.
    return names.contains(QStringLiteral("origin")) ? QStringLiteral("origin") : QString();
}

bool GitComponent::PushToUpstream() const {
    QStringList push{"push", "-q"};
    if (!HasUpstream()) {
        // A clone of an empty shared repository has no upstream yet: the first check-in makes it.
        const QString remote = SharedRemote();
        // Without a remote to send to, the local commit is the complete check-in.
        if (remote.isEmpty()) return true;
        // The -u option records the upstream, so later calls find it through HasUpstream and need
        // no remote name.
        push << "-u" << remote << "HEAD";
    }
    const GitResult pushed = GitRunner::Run(root_, push);
    // The commit is not taken back when the push fails. The message says so, because the caller
    // otherwise sees just a failed check-in.
    if (!pushed.succeeded)
        GitRunner::SetLastFailure(
            QStringLiteral("The check-in was committed here, but the remote did not take it:\n") +
            QString::fromLocal8Bit(pushed.errors).trimmed());
    return pushed.succeeded;
}

// Works locally, without asking the remote. The record is written before the files become
// writable, so if it can't be saved they stay read-only.
HResult GitComponent::CheckOut(Window, int32_t count, const char** names, const char*, int32_t, void*) {
    return WithFiles(count, names, [this](const QStringList& relative) {
        QSet<QString> checkedOut = ReadCheckOuts();
        for (const QString& path : relative) checkedOut.insert(path);
        if (!WriteCheckOuts(checkedOut)) return false;
        SetWritable(relative, true);
        return true;
    });
}

HResult GitComponent::CheckIn(Window, int32_t count, const char** names, const char* comment, int32_t options,
                              void*) {
    return WithFiles(count, names, [&](const QStringList& relative) {
        // The -A option stages deletions too, so a file the user deleted can be checked in as
        // removed.
        if (!GitRunner::Run(root_, QStringList{"add", "-A", "--"} + relative).succeeded) return false;
        if (!Commit(relative, comment, "Check in")) return false;
        if (!(options & kKeepCheckedOut)) {
            QSet<QString> checkedOut = ReadCheckOuts();
            for (const QString& path : relative) checkedOut.remove(path);
            SetWritable(relative, false);
            if (!WriteCheckOuts(checkedOut)) return false;
        }
        // The push comes last: by then the commit exists and the files have been released, so a
        // failed push leaves them checked in locally.
        return PushToUpstream();
    });
}

// Takes both the index and the file back to HEAD, so staged edits are dropped along with unstaged
// ones. The files are made writable first and read-only again once restored.
HResult GitComponent::UndoCheckOut(Window, int32_t count, const char** names, int32_t, void*) {
    return WithFiles(count, names, [this](const QStringList& relative) {
        SetWritable(relative, true);
        if (!GitRunner::Run(root_, QStringList{"checkout", "-q", "HEAD", "--"} + relative).succeeded)
            return false;
        QSet<QString> checkedOut = ReadCheckOuts();
        for (const QString& path : relative) checkedOut.remove(path);
        SetWritable(relative, false);
        return WriteCheckOuts(checkedOut);
    });
}

HResult GitComponent::Add(Window, int32_t count, const char** names, const char* comment,
                          const int32_t* fileOptions, void*) {
    return WithFiles(count, names, [&](const QStringList& relative) {
        // Notes which files were tracked before anything is staged; the clean-up below needs this
        // to tell new files from old. If a was tracked and b is new, just b is taken out of the
        // index again.
        const GitResult tracked = GitRunner::Run(root_, QStringList{"ls-files", "-z", "--"} + relative);
        if (!tracked.succeeded) return false;
        if (!GitRunner::Run(root_, QStringList{"add", "--"} + relative).succeeded) return false;
        if (!Commit(relative, comment, "Add to source control")) {
            // A failed add leaves the index as it was: the files it staged are taken out again.
            const QStringList before = GitRunner::SplitNulList(tracked.output);
            QStringList added;
            for (const QString& path : relative)
                if (!before.contains(path)) added.append(path);
            // The message is saved around the clean-up, so that the caller learns why the add
            // failed and not how the clean-up went.
            const QString failure = GitRunner::LastFailure();
            if (!added.isEmpty())
                GitRunner::Run(root_, QStringList{"rm", "-q", "--cached", "--ignore-unmatch", "--"} + added);
            GitRunner::SetLastFailure(failure);
            return false;
        }
        QSet<QString> checkedOut = ReadCheckOuts();
        for (int i = 0; i < relative.size(); ++i) {
            // The options can be read by index because WithFiles passes one relative path per name
            // in the caller's order. Without options, the files become read-only and are not
            // checked out.
            const bool keep = fileOptions && (fileOptions[i] & kKeepCheckedOut);
            if (keep)
                checkedOut.insert(relative[i]);
            else
                checkedOut.remove(relative[i]);
            SetWritable({relative[i]}, keep);
        }
        return WriteCheckOuts(checkedOut);
    });
}

// The --cached option takes the files out of the index and leaves them on disk. Their check-out
// entries go as well, since a file that isn't controlled can't be checked out.
HResult GitComponent::Remove(Window, int32_t count, const char** names, const char* comment, int32_t, void*) {
    return WithFiles(count, names, [&](const QStringList& relative) {
        // A commit naming the paths would take them from the work tree again, so the index is committed:
        // it must hold nothing else the user staged.
        if (!GitRunner::Run(root_, {"diff", "--cached", "--quiet"}).succeeded) return false;
        if (!GitRunner::Run(root_, QStringList{"rm", "-q", "--cached", "--"} + relative).succeeded)
            return false;
        if (!Commit({}, comment, "Remove from source control")) return false;
        QSet<QString> checkedOut = ReadCheckOuts();
        for (const QString& path : relative) checkedOut.remove(path);
        return WriteCheckOuts(checkedOut);
    });
}

// Returns the program followed by its arguments, with gitk preferred. The gui command is looked
// for in Git's own program folder, as it need not be on the search path. An empty list means that
// there is nothing to run.
QStringList GitComponent::ProviderProgram() {
    if (GitRunner::IsInstalled("gitk")) return {"gitk"};
    const GitResult execPath = GitRunner::Run(QDir::currentPath(), {"--exec-path"});
    if (execPath.succeeded &&
        QFileInfo(QFile::decodeName(execPath.output.trimmed()) + "/git-gui").isExecutable())
        return {"git", "gui"};
    return {};
}

HResult GitComponent::RunProvider(Window, int32_t, const char**) {
    QStringList program = ProviderProgram();
    if (program.isEmpty()) return MakeResult(kNonSpecificError);
    // Splits the list in place: {"git", "gui"} leaves "git" as the program and {"gui"} as its
    // arguments.
    const QString name = program.takeFirst();
    const QString folder = root_.isEmpty() ? QDir::currentPath() : root_;
    return MakeResult(QProcess::startDetached(name, program, folder) ? kOk : kNonSpecificError);
}

HResult GitComponent::GetCommandOptions(Window, int32_t, void**) {
    return MakeResult(kOk);
}

HResult GitComponent::PopulateList(int32_t, int32_t count, const char** names, PopulateCallback, void*,
                                   int32_t* statuses, int32_t) {
    return QueryInfo(count, names, statuses);
}

// Fills one status per name, in the caller's order. The statuses are cleared before the early
// returns, so with no project open the files read as not controlled and the call still succeeds.
HResult GitComponent::QueryInfo(int32_t count, const char** names, int32_t* statuses) {
    if (count < 0 || (count > 0 && (!names || !statuses))) return MakeResult(kNonSpecificError);
    for (int32_t i = 0; i < count; ++i) statuses[i] = 0;
    if (root_.isEmpty() || count == 0) return MakeResult(kOk);
    // Paths outside the work tree stay 0 (not controlled); the others are asked about together.
    QStringList relative(count);
    QStringList inside;
    for (int32_t i = 0; i < count; ++i) {
        QStringList one;
        // Each name is converted on its own, so one outside path doesn't spoil the rest. Its slot
        // in relative stays empty, which keeps the indexes in step with statuses.
        if (RelativePaths(1, names + i, one)) inside.append(relative[i] = one.first());
    }
    // An empty path list would make ls-files report the whole repository.
    if (inside.isEmpty()) return MakeResult(kOk);
    const GitResult tracked =
        GitRunner::Run(root_, QStringList{"ls-files", "-z", "--full-name", "--"} + inside);
    const GitResult deleted =
        GitRunner::Run(root_, QStringList{"ls-files", "-z", "--deleted", "--full-name", "--"} + inside);
    if (!tracked.succeeded || !deleted.succeeded) return MakeResult(kNonSpecificError);
    const QStringList trackedList = GitRunner::SplitNulList(tracked.output);
    const QStringList deletedList = GitRunner::SplitNulList(deleted.output);
    const QSet<QString> trackedSet(trackedList.begin(), trackedList.end());
    const QSet<QString> deletedSet(deletedList.begin(), deletedList.end());
    const QSet<QString> checkedOut = ReadCheckOuts();
    for (int32_t i = 0; i < count; ++i) {
        const QString& path = relative[i];
        // The record counts just for tracked files. A tracked file that is missing from disk and
        // checked out gets kControlled, kDeleted, kCheckedOut and kOutByUser together.
        if (path.isEmpty() || !trackedSet.contains(path)) continue;
        statuses[i] = kControlled;
        if (deletedSet.contains(path)) statuses[i] |= kDeleted;
        if (checkedOut.contains(path)) statuses[i] |= kCheckedOut | kOutByUser;
    }
    return MakeResult(kOk);
}

HResult GitComponent::GetProjectPath(Window, char* user, char* projectName, char* localPath, char* auxPath,
                                     int32_t, int32_t* isNew) {
    // The project of a folder is the repository that holds it; a new one is made there when it is opened.
    const QString folder = FolderOf(TextOf(localPath));
    if (!QFileInfo(folder).isDir()) return MakeResult(kInvalidFilePath);
    const QString root = RepositoryOf(folder);
    // For a new project the folder itself will become the work tree, so "." is the name
    // OpenProject will accept after creating it.
    const QString project = root.isEmpty() ? QStringLiteral(".") : ProjectNameOf(folder, root);
    if (isNew) *isNew = root.isEmpty() ? 1 : 0;
    // Asked in the folder rather than the root, because there may be no repository yet; Git then
    // uses the user's global settings.
    if (user && !*user) CopyText(user, kUserLength + 1, ConfiguredUser(folder));
    CopyText(projectName, kPathLength, project);
    CopyText(auxPath, kPathLength, project);
    return MakeResult(kOk);
}

HResult GitComponent::ProviderInfo(int32_t* capabilities, int32_t nameSize, char* name, int32_t, int32_t,
                                   int32_t* checkOutCommentLength, int32_t* commentLength) {
    // The run capability is worked out on each call from the programs installed, by the same
    // lookup RunProvider uses.
    if (capabilities) *capabilities = kCanRemove | (ProviderProgram().isEmpty() ? 0 : kCanRunProvider);
    CopyText(name, nameSize, kProviderName);
    if (checkOutCommentLength) *checkOutCommentLength = kCommentLength;
    if (commentLength) *commentLength = kCommentLength;
    return MakeResult(kOk);
}

HResult GitComponent::CurrentProviderName(int32_t size, char* name) {
    CopyText(name, size, kProviderName);
    return MakeResult(kOk);
}

// C linkage and default visibility keep the symbol plain and exported, so a host can find it by
// name. Class, context and interface must all match; the output is null on each failure after the
// first check. The caller gives the object up through Release.
extern "C" __attribute__((visibility("default"))) HResult SccCreateInstance(const char* classId,
                                                                            int32_t context,
                                                                            const char* interfaceId,
                                                                            void** out) {
    if (!out) return kNoInterface;
    *out = nullptr;
    if (!classId || strcmp(classId, kComponentClass) != 0 || context != kInProcessServer)
        return kClassNotRegistered;
    if (!interfaceId || strcmp(interfaceId, kComponentInterface) != 0) return kNoInterface;
    *out = static_cast<IComponent*>(new GitComponent);
    return 0;
}
