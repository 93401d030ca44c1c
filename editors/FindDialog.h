#pragma once

// The Find dialog: finds a text, plainly or as a regular expression, in the current window, through every
// text of an application file (its document properties, then its actions in tree order, each match shown
// in the window that edits it), or through every HTML, text and application file of the open project.
// Successive Find Next clicks walk on from the previous match; the end of a search is announced.

#include "editors/FindSearchEngine.h"
#include "editors/ProjectScan.h"
#include "model/SearchEngine.h"
#include "platform/BackgroundWork.h"
#include "platform/Resources.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CActionItem;
class CActionWindow;
class CActionsWindow;
class CTextEditView;
class CTextEditWindow;
class CVessaDocument;
class CWinQueryDocument;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace find_control {
inline constexpr int kFindNext = 1552;
inline constexpr int kFindText = 1553;
inline constexpr int kMatchCase = 1554;
inline constexpr int kRegularExpression = 1555;
inline constexpr int kWindowRadio = 1556;
inline constexpr int kFileRadio = 1557;
inline constexpr int kProjectRadio = 1558;
inline constexpr int kStartAtTop = 1559;
inline constexpr int kReplaceText = 1560;
inline constexpr int kReplace = 1561;
inline constexpr int kReplaceAll = 1562;
}  // namespace find_control

class CFindDialog : public QDialog {
  public:
    enum Scope : int32_t { kNoScope = 0, kCurrentWindow = 1, kFile = 2, kProject = 3 };

    explicit CFindDialog(QWidget* parent = nullptr);
    ~CFindDialog() override;

    // The context to search: an action editor window, a text window, an application file (or another
    // document, which only Replace asks before changing it); each may be null.
    void SetSearchScope(CActionWindow* actionWindow, QWidget* textWindow, CVessaDocument* document);
    // Places the dialog, takes the main frame's texts and chooses the scope; then runs it modally.
    virtual void OnInitDialog();
    int Run();

    void OnFindNext();
    // The radios and the start-at-top box.
    void OnScopeChosen(int32_t scope);
    void OnStartAtTop();
    void OnFindTextChanged();

    // The check boxes' choices, which each kind of dialog keeps from one use to the next.
    struct Options {
        bool matchCase = false;
        bool regularExpression = false;
        bool startAtTop = false;
    };
    // What the boxes show.
    Options GetOptions() const;
    // Takes effect when the dialog opens.
    void SetOptions(const Options& options);

    int32_t GetScope() const { return scope_; }
    bool IsFound() const { return found_; }
    // While work runs off the UI thread (Find in project looking through files no window shows, Replace All
    // in a text), the project's files are listed a slice at a time, the search waits for the file it opened
    // to be read, or Replace All goes on in steps, Find Next is Stop.
    bool IsBusy() const {
        return work_.IsRunning() || listingSlice_.isActive() || awaitingFile_ || replaceAllRunning_;
    }
    QWidget* LastShownWindow() const { return lastShownWindow_; }
    // A text window's text longer than this is searched off the UI thread: tests make it 0 to see every
    // search run there.
    void SetInlineSearchBytes(qsizetype bytes) { inlineSearchBytes_ = bytes; }
    // Find in project and Replace All over it list this many of the project's files at a time between
    // events: tests make it small to see a project listed over many slices.
    void SetFilesListedPerSlice(size_t count) { filesListedPerSlice_ = count; }
    // Runs off the UI thread before the work searches or replaces a text: tests hold the work there.
    void SetWorkHook(std::function<void(const CStopFlag&)> hook) { workHook_ = std::move(hook); }

  protected:
    CFindDialog(ResourceId dialogId, QWidget* parent);
    // Moves the values between the members and the controls.
    virtual void UpdateData(bool save);
    // After Find Next found a match.
    virtual void OnFound() {}
    void done(int result) override;

    // One step of the scope's search, without the end message; true when a match was found.
    bool SearchStep();
    void ShowEndMessage();
    void ResetSearch();
    // Reads the controls into the engine's pattern.
    void TakePattern();
    // Tells why the engine cannot search for the pattern taken, when it cannot: true then.
    bool RefusesPattern();
    // Takes the document's actions window for the window and file scopes.
    void TakeActionsWindow();
    CActionsWindow* ActionsWindowOf(CWinQueryDocument* document) const;
    // The application file being searched: the actions window's.
    CWinQueryDocument* FileDocument() const;
    static bool ProjectHasFiles();

    // The scopes' searches (FindDialogSearch.cpp).
    bool FindInWindow();
    bool FindInActionWindow();
    bool FindInTextWindow();
    bool FindInActionNames();
    bool FindInFile();
    bool FindInDocumentProperties();
    bool FindInProject();
    struct ProjectListing;
    // Goes through the listed files from the search's place; false when none shows a match (yet).
    bool FindInListedFiles(const ProjectListing& listing);
    bool SearchProjectFile(const ProjectFileItem& item);
    // Closes the window of the file searched through, unless modified, for the next file.
    void LeaveProjectFile();
    // Lists the project's files, a slice now and the others between events, then goes on with the search.
    void StartProjectListing();
    // Lists the project's files into listing_, a slice now and the others between events, and runs then
    // once all are listed, unless Stop or the dialog's end comes first; true (then not run) when one slice
    // held them all.
    bool ListProjectFiles(std::function<void()> then);
    void BeginListing(const QString& projectPath);
    // True once nothing more is to be listed.
    bool ListProjectSlice();
    // Whether the last scan looked for this find text through the listed files from where it began.
    bool ScanCovers(const ProjectListing& listing) const;
    // Whether that scan found that the file at the search's place holds a match; none when no scan covers
    // the files or the place.
    std::optional<bool> ScannedHoldsMatch(bool scanCoversFiles) const;
    void StartProjectScan(const ProjectListing& listing);
    void EndProjectScan(int32_t found);
    void ForgetProjectScan();
    // Lets the lists of the project's files go; a large one is freed off the UI thread.
    void ReleaseProjectLists();
    // Whether the window's file is still read off the UI thread.
    static bool IsStillReading(QWidget* window);
    // Runs then once the window's file is read: shown false when the window closed first (the file could
    // not be read, or its read was stopped).
    void AwaitProjectFile(QWidget* window, std::function<void(bool shown)> then);
    void CheckAwaitedFile();
    void GoOnAfterFileRead(bool shown);
    // Find Next pressed as Stop.
    virtual void StopProjectWork() { ForgetProjectScan(); }
    // Goes on with the search once work off the UI thread has ended.
    virtual void ResumeSearch() { OnFindNext(); }
    // Find Next stands for Stop while work runs.
    virtual void ShowBusy(bool busy);
    // Searches the editor's text from the top, from the selection's end or on from the last match; a long
    // text off the UI thread, answering false while that runs.
    bool FindInEditor(CTextEditWindow& editor, bool fromTop);
    // Hands the search to a worker, which has the engine to itself until it ends.
    void StartEditorSearch(CTextEditWindow& editor, QByteArray bytes, int32_t start);
    // The editor whose match the engine holds, while its text is as the engine holds it.
    void WatchMatchIn(CTextEditWindow& editor);
    // The editor that shows the current match, selected as it was found; null when there is none.
    CTextEditWindow* EditorShowingMatch() const;
    // Selects the engine's match in the editor.
    void SelectInEditor(CTextEditWindow& editor);
    // The action's text properties from the first one (new search) or on from the match.
    bool FindInAction(CActionItem& item);
    bool ShowMatchInFile(CActionItem& item);
    QWidget* WindowForMatch(CActionItem& item);
    void CloseLastShownWindow(QWidget* next);
    // Closes the frame of a project file's window unless its document is modified.
    static void CloseUnlessModified(QWidget* window);
    // The engine's match as positions of the editor holding the engine's text.
    void EditorRange(int& start, int& end) const;

    QPointer<CWinQueryDocument> document_;
    QPointer<CVessaDocument> otherDocument_;
    QPointer<CActionWindow> actionWindow_;
    QPointer<QWidget> textWindow_;
    CActionItem* currentItem_ = nullptr;
    QPointer<CActionsWindow> actionsWindow_;
    QPointer<CTextEditView> projectTextView_;
    QPointer<QWidget> lastShownWindow_;
    int32_t scope_ = kNoScope;
    int32_t actionIndex_ = -1;
    int32_t projectItemIndex_ = -1;
    bool newSearch_ = true;
    CActionMatch match_;
    // Shared with a search off the UI thread, which may outlive the dialog.
    std::shared_ptr<CFindSearchEngine> engine_ = std::make_shared<CFindSearchEngine>();
    // A worker searches with engine_: the dialog takes a fresh one when it forgets that search.
    bool engineLent_ = false;
    // A worker's search result, for the search step that goes on with it.
    struct EditorSearch {
        QPointer<CTextEditWindow> editor;
        int32_t status = CSearchEngine::kNotFound;
        CActionMatch match;
    };
    std::optional<EditorSearch> editorSearch_;
    // While a worker searches: a change of its editor's text, caret or life outdates the search.
    std::vector<QMetaObject::Connection> searchWatch_;
    // A change of the text of the editor showing the match outdates the engine's copy of it.
    QMetaObject::Connection matchWatch_;
    QPointer<CTextEditWindow> matchEditor_;
    bool matchOutdated_ = false;
    qsizetype inlineSearchBytes_ = 1 << 20;
    std::function<void(const CStopFlag&)> workHook_;
    // The work off the UI thread: a scan of the project's files or a Replace All in a text.
    CBackgroundWork work_;
    // The project's files as listed for the search's next step, a slice at a time between events: each step
    // through them lists them again, as they may have changed since the last step.
    struct ProjectListing {
        std::shared_ptr<ProjectScanList> files;
        // The index and window of each file a window shows, in order.
        std::vector<std::pair<int32_t, QPointer<QWidget>>> views;
        // Where the next slice begins, in the project that was open when the listing began.
        size_t position = 0;
        QString projectPath;
        bool complete = false;
        // Whether the files from the last scan's start on are still those it scanned.
        bool matchesScan = true;

        // The file at the index, with the window that shows it.
        ProjectFileItem Item(int32_t index) const;
        // The index of the first file after index that a window shows; their count when none does.
        int32_t NextShown(int32_t index) const;
    };
    ProjectListing listing_;
    QTimer listingSlice_;
    std::function<void()> afterListing_;
    // Few enough that listing a slice of a large project keeps the UI thread responsive.
    size_t filesListedPerSlice_ = 1000;
    // The file whose window the search goes through, from one step to the next.
    ProjectFileItem projectFile_;
    // The files as the last scan took them, from scanFrom_ on; the first of them to hold a match is at
    // scanMatch_ (their count when none does, -1 while the scan runs).
    std::shared_ptr<const ProjectScanList> scanned_;
    ProjectScanPattern scannedPattern_;
    int32_t scanFrom_ = -1;
    int32_t scanMatch_ = -1;
    // The window opened to show a match while its file is read, looked at every so often.
    QTimer fileWait_;
    QPointer<QWidget> awaitedWindow_;
    std::function<void(bool shown)> afterFileRead_;
    bool awaitingFile_ = false;
    // While Replace All goes on in steps: a text off the UI thread, a file's actions a few at a time, the
    // project's files one at a time.
    bool replaceAllRunning_ = false;
    bool found_ = false;
    bool replacingAll_ = false;
    int32_t matchCase_ = 0;
    int32_t startAtTop_ = 0;
    int32_t regularExpression_ = 0;
    QString findText_;

    QLineEdit* findEdit_ = nullptr;
    QCheckBox* matchCaseBox_ = nullptr;
    QCheckBox* regularExpressionBox_ = nullptr;
    QRadioButton* windowRadio_ = nullptr;
    QRadioButton* fileRadio_ = nullptr;
    QRadioButton* projectRadio_ = nullptr;
    QCheckBox* startAtTopBox_ = nullptr;
    QPushButton* findNextButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;

  private:
    void CreateControls(bool replace);
    void RestorePosition();
    void StorePosition() const;
    // The application file's name for the "Fil&e" radio; empty without one.
    QString FileName() const;
};
