#pragma once

// The Replace dialog: the Find dialog with a replacement text, replacing the current match (then finding
// the next) or every match of the scope at once. The check for files changed by other programs stays off
// while it rewrites texts.

#include "editors/FindDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class View;
struct ProjectFileItem;

// Replaces every match of the editor's whole text in one pass, taken by the editor as one undo step;
// mayChange is asked once a match is found. Answers how many matches the editor took: 0 when nothing was
// found or the change was refused.
int32_t ReplaceAllInEditorText(CFindSearchEngine& engine, CTextMatch& match, CTextEditWindow& editor,
                               const std::function<bool()>& mayChange);

class CReplaceDialog : public CFindDialog {
  public:
    explicit CReplaceDialog(QWidget* parent = nullptr);
    ~CReplaceDialog() override;

    void OnInitDialog() override;
    void OnReplace();
    void OnReplaceAll();
    void OnReplaceTextChanged();

  protected:
    void UpdateData(bool save) override;
    void OnFound() override;
    void StopProjectWork() override;
    void done(int result) override;

  private:
    // Replaces the engine's match in the window that shows it; false when nothing was replaced.
    bool ReplaceCurrentMatch();
    bool ReplaceCurrent(QWidget* window);
    // Replaces the selection of the editor as one undo step; false when the editor refused.
    bool ReplaceInEditor(CTextEditWindow& editor, const QString& replacement);
    // The replacement of Replace All in each scope; true when anything was replaced.
    bool ReplaceAllInWindow();
    bool ReplaceAllInFile(CActionsWindow& window);
    bool ReplaceDocumentProperties(CActionsWindow& window, bool& refused);
    bool ReplaceInActionName(CActionsWindow& window, CActionItem& item, bool& refused);
    bool ReplaceInActionTexts(CActionsWindow& window, CActionItem& item, bool& refused);
    // Replace All in the project: the files no window shows are looked through off the UI thread; then the
    // files that hold a match, and those windows show, are replaced one at a time, each opened (and read off
    // the UI thread) when no window shows it. Stop ends it between two files.
    void StartReplaceAllInProject();
    // Looks through the files off the UI thread, then goes on replacing with those that hold a match.
    void ScanForReplaceAll(std::vector<ProjectFileItem> files);
    void ReplaceInNextProjectFile();
    void ReplaceInProjectFile(const ProjectFileItem& item, View* view);
    // The count of what was replaced, told once Replace All ends.
    void FinishReplaceAll(bool replaced);
    bool ReplaceAllInText(CTextEditView& view);
    // Replaces every match of the editor's text in one pass and one undo step; the document, when given,
    // is asked first.
    bool ReplaceAllInEditor(CTextEditWindow& editor, CVessaDocument* document = nullptr);
    // The document a Replace changes: the actions window's, else the project text view's.
    CVessaDocument* DocumentToChange() const;

    QString replaceText_;
    std::unique_ptr<class OutsideChangeCheckOff> quiet_;
    // The project Replace All was asked for, the files it goes through, the next one's index, and whether it
    // replaced anything.
    QString replacedProject_;
    std::vector<ProjectFileItem> projectFiles_;
    size_t nextProjectFile_ = 0;
    // Every file Replace All has looked through, so that those added meanwhile are told apart.
    std::unordered_set<std::string> coveredProjectFiles_;
    // The files removed from the project before their turn came.
    int32_t skippedProjectFiles_ = 0;
    bool replacedInProject_ = false;
    // The replacements of the running Replace All that a text took: a refused write counts none.
    int32_t replacedCount_ = 0;
    // The matches of the running Replace All that stayed because their text refused the replacement.
    int32_t keptCount_ = 0;
    QLineEdit* replaceEdit_ = nullptr;
    QPushButton* replaceButton_ = nullptr;
    QPushButton* replaceAllButton_ = nullptr;
};
