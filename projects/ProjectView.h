#pragma once

#include "controls/CheckTreeCtrl.h"
#include "platform/BackgroundWork.h"
#include "projects/ProjectFileFormat.h"
#include "projects/ProjectItem.h"
#include "shell/FilePropertyPages.h"
#include "shell/FileWrites.h"
#include "shell/PropertyPage.h"
#include "shell/services/ProjectServices.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CHitsEditor;
class CText;
class CPropertyDlgPage;

// The kinds of file a project holds, by extension.
enum class ProjectKind { ApplicationFile = 0, TextFile, HtmlFile, ProjectFile, Image, Program, Other };
// The text after the last "." of the path; empty without one.
QString GetFileExtension(const QString& path);
ProjectKind GetFileKind(const QString& path);

// The Project pane: the open project's file (its folders exist only there) shown as a tree under one root,
// kept in step with the file at every change. It opens its files in the editors or with the desktop,
// shows their properties, and tells the editors and the Find dialogs which files the project holds.
class CProjectView : public CCheckTreeCtrl,
                     public IWorkspaceTree,
                     public IProjectView,
                     public IProjectFiles,
                     public IMessageHandler {
  public:
    // The bytes a folder's label was read from, kept on its tree item.
    static constexpr int kStoredLabelRole = Qt::UserRole + 1;
    static constexpr int kMaxFolderName = 31;
    // Images of the tree, in the order of the image list.
    enum Image {
        kProjectImage = 0,
        kClosedFolderImage,
        kOpenFolderImage,
        kApplicationFileImage,
        kUnusedImage,
        kDefaultFileImage
    };

    explicit CProjectView(QWidget* parent = nullptr);
    ~CProjectView() override;

    // ---- The project file (ProjectFile.cpp, its format in ProjectFileFormat.cpp) ----
    // The whole file as it is written.
    QByteArray ProjectBytes() const;
    // What the file holds, taken from the tree: the bytes are made from it where the file is written.
    ProjectFileContents ProjectContents() const;
    // Read in the background, the file is read off the UI thread and the project opens once it is read
    // (IsReadingProject() meanwhile), replacing the one open; read whole, a regular file is read at once,
    // and any other refused. False for a file that is not there or refused at once; a file that turns out
    // to be no project is reported.
    bool OpenProjectFile(const QString& path, std::function<void()> opened = {},
                         OpenRead read = OpenRead::kWhole) override;
    // Writes a change off the UI thread; a failure is told once the write is through.
    bool SaveProjectFile() override;
    bool NewProject(std::function<void()> created) override;
    bool OnOpenProject(std::function<void()> opened) override;
    void CloseProject(bool closeFiles, std::function<void()> closed) override;
    bool CanDropChanges() override;
    // Reads the project file again off the UI thread; the project shown stays until it is read.
    bool ReloadProject() override;
    bool IsReadingProject() const { return projectRead_.IsRunning(); }
    std::optional<bool> UnaskedChangeOnDiskAsKnown(std::function<void()> known) override;
    void KeepDespiteChangeOnDisk(const CFileContent::Stamp& asked) override;
    void RefreshFileAttributes() override;
    bool IsDigestingFile() const;
    // The project holds a change of the user's that is not written yet.
    bool IsModified() const override { return modified_; }
    bool IsClosing() const override { return closing_; }
    // Tells the user that the project file could not be written, naming it.
    void ReportSaveFailure();
    bool RememberFileStatus() override;
    // The pane's files (the project file, the application files its pages changed) are written one at a
    // time off the UI thread, by a writer that outlives the pane: a closed project's last change still
    // reaches its file, and a failure the user.
    bool IsWriting() const override;
    void AfterWrites(std::function<void()> next) override;

    // ---- The tree ----
    QTreeWidgetItem* Root() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }
    CProjectItem* ItemOf(QTreeWidgetItem* item) const;
    bool IsFolder(QTreeWidgetItem* item) const { return item && item != Root() && !ItemOf(item); }
    // The labels from the root's down to the item's, joined with "\".
    QString GetItemPath(QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindItemByPath(QTreeWidgetItem* start, const QString& path) const;
    QTreeWidgetItem* InsertFolderItem(QTreeWidgetItem* parent, const QString& label, bool atEnd);
    // Files come after the folders, in label order; atEnd appends the file after every child.
    QTreeWidgetItem* InsertFileItem(QTreeWidgetItem* parent, CProjectItem* item, bool atEnd = false);
    int GetFileImageIndex(const QString& path) const;
    const QIcon& ImageAt(int index) const { return images_.at(size_t(index)); }
    const QString& ProjectTitle() const { return projectTitle_; }
    uint32_t FormatVersion() const { return formatVersion_; }
    const CPropertyList& Properties() const { return properties_; }
    const std::vector<std::unique_ptr<CProjectItem>>& Items() const { return items_; }
    bool IsReadOnlyProject() const { return damaged_; }
    int32_t NewProjectCounter() const { return newProjectNumber_; }

    // ---- Editing (ProjectEditing.cpp) ----
    bool CanModifyProject(bool quiet);
    void OnNewFolder() override;
    void MakeUniqueFolderName(QString& path) const;
    bool FolderPathExists(QTreeWidgetItem* parent, const QString& path, QTreeWidgetItem* excluded) const;
    void OnAddFiles() override;
    // Adds the paths under the target (the root when null); the number added, whose paths go to addedPaths.
    // The paths the project cannot store are named in one notice afterwards: none when the pane closed
    // while it was open.
    std::optional<int> AddFiles(const QStringList& paths, QTreeWidgetItem* target,
                                QStringList* addedPaths = nullptr);
    bool AddFileToProject(const QString& path, IActionsWindow* window, QWidget* textView,
                          bool automatic) override;
    bool OnDropFiles(const QStringList& paths, const QPoint& screenPoint) override;
    // Adds the folder and its files under the item's folder; whether it was added, told as AddFiles tells.
    std::optional<bool> AddFolderFromDisk(const QString& directory, QTreeWidgetItem* under);
    int OnDeleteSelection();
    void RemoveItem(QTreeWidgetItem* item);
    // Moves the selected items into the target folder or root, as a drop of a drag does.
    void MoveSelectedItems(QTreeWidgetItem* target);
    QTreeWidgetItem* MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent);
    void BeginRename();
    // Takes the typed label when it is acceptable; the folder's item afterwards (rebuilt under its new
    // label), null when no rename was open.
    QTreeWidgetItem* EndRename();
    // Ends an open rename; the item, or the rebuilt one when it was the renamed folder.
    QTreeWidgetItem* EndRenameKeeping(QTreeWidgetItem* item);
    void CancelRename();
    CHitsEditor* RenameEditor() const { return renameEditor_; }
    bool IsRenaming() const;
    void FillContextMenu(QMenu& menu);

    // ---- Opening (ProjectOpening.cpp) ----
    void OpenSelectedItems();
    void OpenItem(QTreeWidgetItem* item);
    static bool UseBuiltInEditor();
    // The desktop's default program for the file's type (the type itself when the desktop names none), or
    // this program for the text files it edits; answered on the UI thread, at once or once the desktop has
    // said, never after the pane has gone.
    void AskAssociatedProgram(const QString& path, std::function<void(const QString&)> answer);
    static bool IsOwnProgram(const QString& program);
    void AttachActionsWindow(const QString& path, IActionsWindow* window,
                             CWinQueryDocument* document) override;
    void AttachTextEditView(const QString& path, QWidget* view) override;
    std::vector<ProjectFileItem> GetApplicationFileItems() override;
    std::vector<ProjectFileItem> GetSearchableFileItems() override;
    ProjectFileSlice SearchableFileItemsFrom(size_t position, size_t count) override;
    bool HasSearchableFiles() override;
    std::optional<ProjectFileItem> FindSearchableFileItem(const std::string& path) override;
    QString ProjectFilePath() const override { return projectPath_; }
    void SetAddingOpenFiles(bool adding) override { addingOpenFiles_ = adding; }
    bool TakeOpenRefusal(const QString& path) override;

    // ---- Properties (ProjectProperties.cpp) ----
    void FillPropertyPages(QList<CPropertyDlgPage*>& pages);
    void ShowPropertyPages();
    void RefreshPropertyPages();
    TQueryDocument* GetItemDocument(CProjectItem* item) const;
    // The application file of an item no window shows is read off the UI thread for its pages, which the
    // Properties bar shows once it is read; a read for another item, or the project closing, ends it.
    void StartLoadingItemDocument(CProjectItem* item);
    bool IsLoadingItemDocument() const { return itemLoad_.IsRunning(); }
    // Writes a loaded document the pages changed back into its file; false, with the user told, when it
    // could not.
    bool SaveItemDocument(CProjectItem* item);
    void WriteBackSelectedDocument() override;
    void TransferDocumentProperties(CProjectItem* item);
    CPropertyFilePage1* ApplicationFilePage() const { return filePage1_.get(); }

    // ---- Source control (ProjectSourceControl.cpp) ----
    int GetSelectedFilePaths(QStringList& list) const;
    int GetUnselectedFilePaths(QStringList& list, bool skipBelowSelected) const;
    bool IsProjectFile(const QString& path) const;
    bool IsRootFirstSelected() const;
    // Binds the open project to a provider project: 1 bound, 0 failed, -1 cancelled.
    int ConnectToSourceControl(QString& provider, QString& user, QString& projectName, QString& auxPath,
                               QString& working);
    int RemoveSourceControlProperties(bool save);
    // Takes back the binding of the last ConnectToSourceControl when its file did not take it: the project
    // goes back to the properties it had, unwritten only when it was, and its marks follow.
    void DropUnwrittenBinding();
    // Whether a write took the binding of the last ConnectToSourceControl (true without one).
    bool BindingWritten() const;
    void RefreshItemStatus(const QString& path);
    void RefreshAllItemStatus();
    void OnCheckToggled(QTreeWidgetItem* item);
    // Offers files just added to the project to source control; the add's result, else 0.
    int OfferAddToSourceControl(const QStringList& paths);
    void FillSourceControlMenu(QMenu& menu, QAction* before);
    // A command of the tree's menu, run by the main frame on the selection (the root when no file is
    // selected).
    void RunSourceControlMenuCommand(int index);

    // ---- What the shell asks ----
    const QString& ProjectPath() const override { return projectPath_; }
    QWidget* Widget() override { return this; }
    void ShowSelectionProperties() override { RefreshPropertyPages(); }
    void BuildContextMenu(QMenu& menu) override { FillContextMenu(menu); }
    QRect LastSelectedItemRect() const override;
    bool IsItemAt(const QPoint& point) const override { return itemAt(point) != nullptr; }
    void ClearSelection() override { CDragTreeCtrl::ClearSelection(); }
    int32_t NextProjectNumber() const override { return newProjectNumber_; }
    void SetNextProjectNumber(int32_t number) override { newProjectNumber_ = number; }
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    void MoveDrop(const QPoint& point) override;
    void OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnRButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct SourceMenuFlags {
        bool add = false;
        bool checkOut = false;
        bool checkIn = false;
        bool undo = false;
        QString name;
    };
    void GetItemSourceState(const QString& path, SourceMenuFlags& flags) const;
    void AppendFilesBelow(QTreeWidgetItem* item, QStringList& list) const;
    QTreeWidgetItem* FindTreeItemOf(const CProjectItem* item) const;
    void RegisterSourceControlCommands();
    void SetSourceControlMarks();
    // The marks of files checked out by another user: the marks with a lock drawn over them.
    void AddOtherUserStateImages();
    // Reconnects a bound project after it was opened.
    void ReconnectSourceControl();
    void OfferNewProjectToSourceControl();
    // The properties and the unwritten state before the last ConnectToSourceControl.
    struct BindingBefore {
        std::vector<CProjectProperty> properties;
        bool modified = false;
        uint64_t changes = 0;
    };
    std::optional<BindingBefore> bindingBefore_;
    // A controlled project file not checked out: asks to check it out; true when it is now writable.
    bool OffersProjectCheckOut() const;
    bool CheckOutProjectFile();
    // The open provider project holds the project file and it is not checked out to the user: it is
    // changed only after a check-out, and never written over.
    bool IsHeldBySourceControl() const;

    struct FileStatus {
        int64_t size = 0;
        QDateTime modified;
        bool readOnly = false;
    };
    static bool ReadFileStatus(const QString& path, FileStatus& status);
    // Takes the file's status with its bytes as read or written.
    bool RememberFileStatus(const CFileContent& content);
    // Starts writing the project over its file at path unless that changed on disk and the user declines;
    // false for a failure to report at once. When only a digest off the UI thread can tell, the write
    // follows it: of the project as it is then, or of these contents once the project has closed.
    bool WriteOverFile(const QString& path, ProjectFileContents contents);
    // Writes off the UI thread behind the pane's writes under way; a failure is told once it is through,
    // and a change made meanwhile keeps the project modified.
    void StartProjectWrite(const QString& path, ProjectFileContents contents);
    bool IsOpenProject(const QString& path) const;
    static CFileWrites& FileWrites();
    // A change of the user's to write.
    void MarkModified();

    void RegisterCommands();
    void CreateImages();
    void AddFileIcon(const QString& path);
    QString IconKey(const QString& path) const;
    void CreateRootItem();
    void SetProjectFromPath(const QString& path);
    struct ProjectRead;
    static void ReadProject(const QString& path, ProjectRead& read, const CStopFlag* stop);
    // Reads the file off the UI thread; a reload closes the project shown once it is read.
    void StartReadingProject(const QString& path, bool reload, std::function<void()> opened = {});
    // Whether read holds a project file; reports why not.
    bool ReadsAsProject(const ProjectRead& read);
    // Opens the project read in place of the one open, once that has closed; false, with the user told, for a
    // file that is no project (the open project then stays). Opened runs once the project is open.
    bool OpenProjectRead(const QString& path, std::shared_ptr<const ProjectRead> read,
                         std::function<void()> opened);
    // Shows the project read; its messages leave the event loop running, and the pane may go meanwhile.
    void InstallProject(const QString& path, const ProjectRead& read);
    // Closes the project without writing it.
    void DropProject(bool closeFiles);
    // Runs next once the pane's writes are through, one that waits for a digest of the file included.
    void AfterProjectWrites(std::function<void()> next);
    // Adds the folders and files read under the parent, in file order.
    void AddProjectNodes(const std::vector<ProjectNode>& nodes, QTreeWidgetItem* parent);
    // The folders and files under the item as the file holds them.
    std::vector<ProjectNode> ProjectNodesUnder(QTreeWidgetItem* item) const;
    // Read from the project file, the item goes after the others (inFileOrder); added, in its sorted place.
    void AddFileItem(std::unique_ptr<CProjectItem> item, QTreeWidgetItem* parent, bool inFileOrder = false);
    static bool WriteProjectText(const QString& path, const QByteArray& bytes);
    // Writes a new project's file behind the pane's writes under way; the project opens once it is in place,
    // unless another was opened meanwhile. A failure is told and opens nothing.
    void StartNewProjectWrite(const QString& path, std::function<void()> created);
    void TakeNewProject(const QString& path, const CFileContent& written);
    // Writes a change the user made at once; when that fails the user is told, naming the file, and the
    // project stays modified.
    bool StoreChange();
    bool CloseOpenFiles();
    void DestroyItems();
    // The first item of the path, as the project lists its files; looked up without going through them.
    CProjectItem* FindItemByFilePath(const QString& path) const;
    void ForgetItemPath(CProjectItem* item);
    bool HasItemWithPath(const QString& path) const;
    QTreeWidgetItem* TargetOfSelection() const;
    QTreeWidgetItem* FolderOrRootAt(const QPoint& screenPoint) const;
    void ExpandOrRepaint(QTreeWidgetItem* target);
    void MoveToPosition(QTreeWidgetItem* parent, QTreeWidgetItem* child, int index);
    bool RefuseUnstorablePath(const QString& path);
    // What adding files from disk refused, told once every other file is in.
    struct RefusedFiles {
        QStringList unstorablePaths;
        bool badFolderLabel = false;
    };
    int AddFileItems(const QStringList& paths, QTreeWidgetItem* target, QStringList* addedPaths,
                     RefusedFiles& refused);
    bool AddFolderItems(const QString& directory, QTreeWidgetItem* under, RefusedFiles& refused);
    // Whether the pane is still open once the refusals were told.
    bool TellRefusedFiles(const RefusedFiles& refused);
    void OpenItemInEditor(CProjectItem* item, bool asText);
    void OpenWithAssociatedProgram(const QString& path);
    // Hands the file or folder to the desktop's program; a failure is told in a notice of the pane.
    void OpenWithDesktopProgram(const QString& path);
    // The item of the path while the project asked about is still open; null otherwise.
    CProjectItem* ItemStillAskedFor(const QString& project, const QString& path) const;
    void AskToRemoveMissing(QTreeWidgetItem* treeItem, ResourceId questionId);
    void SetFolderImage(QTreeWidgetItem* item);
    bool IsSelectedOrBelowSelected(QTreeWidgetItem* item) const;
    bool SingleFolderSelected() const;
    std::vector<ProjectFileItem> FileItemsOfKinds(std::initializer_list<ProjectKind> kinds) const;
    ProjectFileItem FileItemOf(const CProjectItem& item, ProjectKind kind) const;
    QString PropertiesCaption(QTreeWidgetItem* item) const;
    // The program the Other File page names for the file; empty until the desktop has said.
    QString ProgramForPage(const QString& path);
    void ClearBarOfPages();
    bool RenameAccepted(const QString& label);
    void ArmRename();

    QString projectPath_;
    QString projectTitle_;
    uint32_t formatVersion_ = kProjectFormatVersion;
    CPropertyList properties_;
    std::vector<std::unique_ptr<CProjectItem>> items_;
    // The items of each path in the order of items_ (a project file may list a path twice).
    QHash<QString, QList<CProjectItem*>> itemsByPath_;
    int32_t newProjectNumber_ = 1;
    FileStatus status_;
    CFileChangeWatch watch_;
    // The read-only bit as the guard's one message sees it: cleared once the message was shown.
    bool readOnlyNotice_ = false;
    // A project read only up to a damaged entry: shown, never written.
    bool damaged_ = false;
    bool modified_ = false;
    bool closing_ = false;
    // A save over a file changed on disk waits until the change is known.
    bool writeAwaitsDigest_ = false;
    // The changes the last successful write held.
    uint64_t writtenChanges_ = 0;
    // Counts the changes, so that a write can tell whether one came while it ran.
    uint64_t changes_ = 0;
    // How the file ends its lines, and whether a NUL closes it: a change keeps the form it was read in.
    QByteArray lineEnd_ = "\r\n";
    bool endsWithNul_ = true;

    // While reading: the folders read as expanded.
    std::vector<QTreeWidgetItem*> foldersToExpand_;
    QStringList iconKeys_;
    std::vector<QIcon> images_;

    CHitsEditor* renameEditor_ = nullptr;
    QTreeWidgetItem* renameItem_ = nullptr;
    bool renameArmed_ = false;
    bool pressedOnCaret_ = false;
    QBasicTimer renameTimer_;

    struct ItemRead;
    static std::unique_ptr<TQueryDocument> ReadItemDocument(const CText& path, const CStopFlag& stop);
    struct ItemWrite;
    void TakeBackTree(CProjectItem& item, std::unique_ptr<TQueryDocument> written);
    // The application-file pages that show the item's file edit the document.
    void PointPagesAt(const CProjectItem& item, TQueryDocument* document);
    void FinishLoadingItemDocument(ItemRead& read);
    CBackgroundWork itemLoad_;
    QString loadingPath_;
    CBackgroundWork projectRead_;

    bool openingFromProject_ = false;
    bool openFailed_ = false;
    // The application files the pane opened whose documents still read them: a refusal comes later.
    QStringList readingFromProject_;
    bool addingOpenFiles_ = false;

    OwnedPropertyPage<CPropertyFilePage1> filePage1_;
    OwnedPropertyPage<CPropertyFilePage2> filePage2_;
    OwnedPropertyPage<CPropertyFilePage3> filePage3_;
    OwnedPropertyPage<CPropertyNonVafFilePage> otherFilePage_;
    // The file whose program the Other File page asked for last, and the answer once it came.
    struct PageProgram {
        QString path;
        QString program;
        bool known = false;
    } pageProgram_;
    OwnedPropertyPage<CPropertyFolderItemPage> folderPage_;
    OwnedPropertyPage<CPropertyRootItemPage> rootPage_;
};
