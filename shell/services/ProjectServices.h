#pragma once

#include "platform/OpenRead.h"
#include "shell/FileDigest.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The kinds of file a project holds, as its tree numbers them.
enum class ProjectFileKind { ApplicationFile = 0, TextFile = 1, HtmlFile = 2 };

// One file of the open project as the editors see it.
struct ProjectFileItem {
    std::string path;  // full path, as the project file holds it
    ProjectFileKind kind = ProjectFileKind::ApplicationFile;
    QPointer<QWidget> view;  // the window the project records for the file; null when none is open
};

// A slice of the project's searchable files, for a caller that lists a large project a slice at a time
// between events. Next is where the following slice begins; ended, no files follow.
struct ProjectFileSlice {
    std::vector<ProjectFileItem> items;
    size_t next = 0;
    bool ended = true;
};

// At most count of the items from position on.
inline ProjectFileSlice SliceOf(const std::vector<ProjectFileItem>& items, size_t position, size_t count) {
    ProjectFileSlice slice;
    slice.next = std::min(items.size(), position + count);
    const auto from = items.begin() + std::ptrdiff_t(std::min(position, slice.next));
    slice.items.assign(from, items.begin() + std::ptrdiff_t(slice.next));
    slice.ended = slice.next == items.size();
    return slice;
}

// What the editors and the Find and Replace dialogs need of the open project. The project pane
// implements it; the program hands the implementation over at start-up.
class IProjectFiles {
  public:
    virtual ~IProjectFiles() = default;

    // The project's application files, in the order of the project's items.
    virtual std::vector<ProjectFileItem> GetApplicationFileItems() = 0;
    // Its application, text and HTML files, in the same order.
    virtual std::vector<ProjectFileItem> GetSearchableFileItems() = 0;
    // The searchable files among at most count of the project's items from position on (0: the first), in
    // the same order; this form slices the full list.
    virtual ProjectFileSlice SearchableFileItemsFrom(size_t position, size_t count) {
        return SliceOf(GetSearchableFileItems(), position, count);
    }
    // Whether it holds any of them: asked whenever a command's state is refreshed, so the pane answers
    // without listing every file.
    virtual bool HasSearchableFiles() { return !GetSearchableFileItems().empty(); }
    // The searchable file at path as the project holds it now; none when it holds no such file. The pane
    // answers without listing every file; this form is for a list of its own.
    virtual std::optional<ProjectFileItem> FindSearchableFileItem(const std::string& path) {
        for (ProjectFileItem& item : GetSearchableFileItems())
            if (item.path == path) return std::move(item);
        return std::nullopt;
    }
    // The file of the project these files belong to; empty when none is open. Work that goes through the
    // files over a while looks at it to tell that another project has been opened meanwhile.
    virtual QString ProjectFilePath() const { return {}; }
};

// Null (the default) while no project pane exists; an empty project answers empty lists.
void SetProjectFiles(IProjectFiles* files);
IProjectFiles* GetProjectFiles();

class CWinQueryDocument;
class IActionsWindow;
class QPoint;

// What the main frame and the documents need of the Project pane: the project commands, the hooks that
// keep its items in step with the open windows, and the project step of the outside-change check. The
// pane's Workspace tree implements it.
class IProjectView {
  public:
    virtual ~IProjectView() = default;

    // Asks for a file name and creates an empty project, its file written off the UI thread; created runs
    // once the project is open. False when cancelled.
    virtual bool NewProject(std::function<void()> created) = 0;
    // Asks for a project file and opens it, read in the background; opened runs once the project is open.
    virtual bool OnOpenProject(std::function<void()> opened) = 0;
    // Opens the project file; false when it is refused at once. Opened runs once the project is open: at
    // once, or once a file read off the UI thread has turned out to be a project.
    virtual bool OpenProjectFile(const QString& path, std::function<void()> opened = {},
                                 OpenRead read = OpenRead::kWhole) = 0;
    // Closes the project once its last change is written. When that write fails the user is told and asked
    // whether to close anyway, losing the changes: kept (the default), the project stays open and closed
    // never runs. A call while a close waits for its write is ignored: that close decides.
    virtual void CloseProject(bool closeFiles, std::function<void()> closed) = 0;
    // A close waits for the project's last write; the commands that would close it again are disabled.
    virtual bool IsClosing() const = 0;
    // Whether the project may go as it stands: it holds no change its file lacks, or the user, told that the
    // changes will be lost, lets them go.
    virtual bool CanDropChanges() = 0;
    // The project holds a change of the user's that its file lacks.
    virtual bool IsModified() const = 0;
    virtual void OnNewFolder() = 0;
    virtual void OnAddFiles() = 0;
    // Adds a file of an open window; unless automatic the user is asked first.
    virtual bool AddFileToProject(const QString& path, IActionsWindow* window, QWidget* textView,
                                  bool automatic) = 0;
    // False for a failure to report; a save the user declined over a file changed on disk writes nothing
    // and leaves the project modified.
    virtual bool SaveProjectFile() = 0;
    // Files dropped at a screen point; false when the pane does not take them.
    virtual bool OnDropFiles(const QStringList& paths, const QPoint& screenPoint) = 0;

    // The window (null: none) that now shows the file at the path.
    virtual void AttachActionsWindow(const QString& path, IActionsWindow* window,
                                     CWinQueryDocument* document) = 0;
    virtual void AttachTextEditView(const QString& path, QWidget* view) = 0;
    // While the main frame adds every open file to a new project, their saves add nothing themselves.
    virtual void SetAddingOpenFiles(bool adding) = 0;
    // While the pane opens one of its files, or the file it opened is still read, the application-file
    // document leaves a refusal of the file at path to the pane (which offers to remove the file) instead
    // of reporting it.
    virtual bool TakeOpenRefusal(const QString& path) = 0;

    virtual const QString& ProjectPath() const = 0;
    // The project file's bytes changed on disk since they were last read or written, and the user has not
    // been asked about this change yet; nullopt while only a digest off the UI thread can tell, and known
    // runs once it is in (CFileChangeWatch::UnaskedChangeAsKnown).
    virtual std::optional<bool> UnaskedChangeOnDiskAsKnown(std::function<void()> known) = 0;
    // The user was asked about the file at that stamp: the change is not offered again, but a save over it
    // still asks first.
    virtual void KeepDespiteChangeOnDisk(const CFileContent::Stamp& asked) = 0;
    // Takes the file's attributes again.
    virtual void RefreshFileAttributes() = 0;
    virtual bool ReloadProject() = 0;
    virtual bool RememberFileStatus() = 0;
    virtual void WriteBackSelectedDocument() = 0;
    // Whether a write of the project's files runs or waits off the UI thread; next runs once none does.
    virtual bool IsWriting() const = 0;
    virtual void AfterWrites(std::function<void()> next) = 0;
};
