#pragma once

// The Replace dialog: the Find dialog with a replacement text, replacing the current match (then finding
// the next) or every match of the scope at once. The check for files changed by other programs stays off
// while it rewrites texts.

#include "editors/FindDialog.h"
#include "editors/ProjectScan.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class View;

// The editor's whole text as its file holds it; false when it cannot be had.
bool EditorTextBytes(CTextEditWindow& editor, CText& text);

// Replaces every match of the text in one pass, on any thread, with an engine no other thread uses;
// stopped (the check answers true between two matches), the text stays whole and nothing counts. Answers
// the new text and how many matches it replaced: 0 when nothing was found or it was stopped. When it
// replaced anything, the text itself moves (without a copy) into the answer as the text before.
struct ReplacedText {
    CText text;
    CText before;  // the text as it was, for the editor's undo
    int32_t count = 0;

    ReplacedText() = default;
    // A move trades the texts' blocks: the texts are large.
    ReplacedText(ReplacedText&& other) noexcept { *this = std::move(other); }
    ReplacedText& operator=(ReplacedText&& other) noexcept {
        text.TradeBlocks(other.text);
        before.TradeBlocks(other.before);
        count = other.count;
        return *this;
    }
};
ReplacedText ReplaceAllInText(CFindSearchEngine& engine, CText& text, TextEncoding encoding,
                              std::function<bool()> stopped = {});

// Hands the replaced text to the editor as one undo step, once mayChange allows it; answers how many
// matches the editor took, 0 when the change was refused.
int32_t TakeReplacedText(CTextEditWindow& editor, ReplacedText& replaced,
                         const std::function<bool()>& mayChange);

// The three above, one after the other on the calling thread.
int32_t ReplaceAllInEditorText(CFindSearchEngine& engine, CTextEditWindow& editor,
                               const std::function<bool()>& mayChange);

class CReplaceDialog : public CFindDialog {
  public:
    explicit CReplaceDialog(QWidget* parent = nullptr);
    ~CReplaceDialog() override;

    void OnInitDialog() override;
    void OnReplace();
    void OnReplaceAll();
    void OnReplaceTextChanged();
    // How many actions of a file Replace All goes through between two turns of the event loop (fewer when
    // they take long): tests make it small to see a run between two steps.
    void SetActionsPerStep(int32_t count) { actionsPerStep_ = count; }

  protected:
    void UpdateData(bool save) override;
    void OnFound() override;
    void StopProjectWork() override;
    void ResumeSearch() override;
    void ShowBusy(bool busy) override;
    void done(int result) override;

  private:
    // Replaces the engine's match in the window that shows it; false when nothing was replaced.
    bool ReplaceCurrentMatch();
    // After a Replace: the next match, or the end message with Start at top checked.
    void FindAfterReplace();
    // The text editor a Replace changes, if it changes one.
    CTextEditWindow* ReplacedEditor() const;
    bool ReplaceCurrent(QWidget* window);
    // Replaces the selection of the editor as one undo step; false when the editor refused.
    bool ReplaceInEditor(CTextEditWindow& editor, const QString& replacement);
    // Replace All in each scope. Each runs on in steps and ends by calling then with whether it replaced
    // anything, unless Stop or the dialog's end came first.
    using Then = std::function<void(bool replaced)>;
    void ReplaceAllInWindow(Then then);
    bool ReplaceAllInActionWindow();
    // The file's texts: its own, then its actions a few at a time, each action wholly replaced or untouched.
    void ReplaceAllInFile(CActionsWindow& window, Then then);
    void ReplaceInNextActions();
    bool ReplaceDocumentProperties(CActionsWindow& window, bool& refused);
    bool ReplaceInActionName(CActionsWindow& window, CActionItem& item, bool& refused);
    bool ReplaceInActionTexts(CActionsWindow& window, CActionItem& item, bool& refused);
    // Replace All in the project: the project's files are listed a slice at a time between events, and
    // those no window shows looked through off the UI thread; then the files that hold a match, and those
    // windows show, are replaced one at a time, each opened (and read off the UI thread) when no window
    // shows it.
    void StartReplaceAllInProject();
    // Lists the project's files, then goes on with those not gone through yet.
    void ListForReplaceAll();
    // Looks through the listed files not gone through yet off the UI thread, then goes on replacing with
    // those that hold a match; ends once no such files are left.
    void ScanForReplaceAll();
    void ReplaceInNextProjectFile();
    void ReplaceInProjectFile(const ProjectFileItem& item, View* view);
    // Replaces every match of the editor's text off the UI thread, taken by the editor in one undo step
    // unless the editor closed or changed meanwhile; the document, when given, is asked first.
    void ReplaceAllInEditor(CTextEditWindow& editor, CVessaDocument* document, Then then);
    // Stop, the dialog's end or the run's end: what was replaced is told, unless the dialog ended.
    void EndReplaceAll(bool stopped);
    // The count of what was replaced, told once Replace All ends.
    void TellReplaced(bool stopped);
    // The document a Replace changes: the actions window's, else the project text view's.
    CVessaDocument* DocumentToChange() const;
    // Lets Replace All's lists of the project's files go, off the UI thread.
    void ReleaseReplaceLists();

    QString replaceText_;
    std::unique_ptr<class OutsideChangeCheckOff> quiet_;
    // The file whose actions Replace All goes through, the next action's index, whether it replaced
    // anything and what comes after it.
    struct FileRun {
        QPointer<CActionsWindow> window;
        size_t nextAction = 0;
        bool replaced = false;
        Then then;
    };
    FileRun fileRun_;
    int32_t actionsPerStep_ = 64;
    // The search after a Replace runs off the UI thread: its end goes on as FindAfterReplace.
    bool findingAfterReplace_ = false;
    // Set while the editor whose text is replaced off the UI thread changes.
    QMetaObject::Connection editorWatch_;
    // The project Replace All was asked for, the files as last listed, the indices of those it goes
    // through and the next one's place among them.
    QString replacedProject_;
    std::shared_ptr<const ProjectScanList> listedProjectFiles_;
    std::vector<int32_t> projectFiles_;
    size_t nextProjectFile_ = 0;
    // Every file Replace All has looked through, so that those added meanwhile are told apart; filled and
    // read off the UI thread.
    std::shared_ptr<std::unordered_set<std::string>> coveredProjectFiles_;
    // The files removed from the project before their turn came.
    int32_t skippedProjectFiles_ = 0;
    // The replacements of the running Replace All that a text took (a refused write counts none), and the
    // items that took them: texts of an editor or of the file, actions.
    int32_t replacedCount_ = 0;
    int32_t replacedItems_ = 0;
    // The matches of the running Replace All that stayed because their text refused the replacement.
    int32_t keptCount_ = 0;
    QLineEdit* replaceEdit_ = nullptr;
    QPushButton* replaceButton_ = nullptr;
    QPushButton* replaceAllButton_ = nullptr;
};
