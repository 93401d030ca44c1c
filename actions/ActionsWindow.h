#pragma once

#include "actions/ActionTreeCtrl.h"
#include "actions/BranchTarget.h"
#include "platform/Resources.h"
#include "platform/View.h"
#include "platform/WindowMessages.h"
#include "shell/services/ActionTreeServices.h"

#include <QList>
#include <memory>
#include <optional>
#include <vector>

class CActionItem;
class CActionsReadingPage;
class CActionWindow;
class CActionMatch;
class CPropertyDlgPage;
class CWinQueryDocument;
class TQueryDocument;

// The view of an open application file: the action tree over the file's action items, which it owns. It
// builds the items from clones of the document's specifications, writes them back as a new specification
// tree before the document saves, and answers the editable and modified questions of the windows below.
class CActionsWindow : public View, public IMessageHandler, public IActionsWindow {
  public:
    explicit CActionsWindow(QWidget* parent = nullptr);
    ~CActionsWindow() override;

    // The file in memory the window and its tree show; not owned.
    void SetQueryDocument(TQueryDocument* document);
    TQueryDocument* GetQueryDocument() const { return queryDocument_; }
    CActionTreeCtrl& Tree() { return tree_; }
    ActionItemList& GetActionItemList() { return items_; }

    // Builds the items and the tree; the root is labelled with the title.
    void LoadTree(const QString& title);
    // Gives the document a new specification tree built from the items; false, with the document's tree
    // kept, when the items cannot be arranged into one.
    bool WriteTreeToDocument();
    // Builds the items and the tree again from the model the document holds now, which a load replaces.
    void ReloadTree();
    void OpenAction(CActionItem* item);
    void OpenSelectedAction();
    void SelectActionItem(CActionItem* item);
    // Selects the destination of the single selected Branch action, opening the file it lies in when that
    // is another one; nothing happens when the file or the action cannot be found.
    void GoToDestination();
    bool CanGoToDestination() const;
    // Selects the first item named exactly so; false when there is none.
    bool SelectItemNamed(const QString& name);
    // Opens the application file as the user's opening commands do, its file read off the UI thread, and
    // selects the action named so once its tree shows; the file's window, or null when it did not open.
    static CActionsWindow* OpenAtAction(const QString& path, const QString& name);
    // The tree's context menu; a single selected Branch action adds Go To Destination, naming it.
    std::vector<MenuItem> ContextMenuItems();
    void SetModified(bool modified) override;
    // Offers to reload the document when its file was changed by another program; true when it reloaded. A
    // rewrite at the same size is offered once its digest, taken off the UI thread, is in.
    bool CheckForOutsideChange();

    // Built from the application-file document it is the view of. While the document reads its file the
    // window shows how far it has come; once the file is there it builds its tree a slice at a time.
    void OnInitialUpdate() override;
    void OnUpdate(View* sender, intptr_t hint) override;
    // Until the tree shows the whole file; the window's commands wait meanwhile.
    bool IsAwaitingFile() const { return readingPage_ != nullptr; }
    CActionsReadingPage* ReadingPage() const { return readingPage_; }
    void OnActivateView(bool activate, View* activated, View* deactivated) override;

    bool UpdateDocumentFromTree() override { return WriteTreeToDocument(); }
    std::optional<WrittenActions> ActionsForWriting() override;
    void RebuildTree() override { ReloadTree(); }
    void RefreshCurrentAttributes() override;
    void RefreshItems() override;
    // When the Properties bar is visible, it shows the pages of the tree's selection.
    void RefreshPropertiesBar() override;
    QList<IActionItem*> GetActionItems() const override;
    void SetRootTitle(const QString& title) override { tree_.SetRootText(title); }
    void MarkAncestorsChanged(IActionItem* item) override;
    void OnFrameActivated() override;
    IActionItem* ItemFromSpecification(TQuerySpecification* specification) override;
    void MakeUniqueName(QString& name) override { tree_.MakeUniqueName(name); }
    void SetFileComment(const QString& comment) override;
    void SetDocumentDebugFlag(bool on) override;
    // The item list in tree order, then every open window's title; the document's title changed.
    void RefreshAllTitles();

    // Properties of the selection and of find matches (ActionsWindowProperties.cpp).
    // Shows the action's pages whatever the bar's state, for a find in them.
    void ShowActionProperties(CActionItem* item);
    // Hides the bar a find showed.
    void HideFoundProperties();
    void ShowFoundInProperties(const CActionMatch& match);
    // Replaces the match shown in the Properties bar (a name in the tree) by the replacement; wholeText is
    // the property's whole new text. True only when the property then holds exactly that; a refusal tells
    // the user why.
    bool ReplaceInProperties(const CActionMatch& match, const QString& replacement, const QString& wholeText);

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Building the items and their nodes from the document's tree, whole or a slice at a time.
    struct TreeLoad;
    TreeLoad StartLoad() const;
    // Builds up to count more actions; false once every action is built.
    bool LoadSlice(TreeLoad& load, int count);
    void FinishLoad(TreeLoad& load);
    void AdoptReadCopies(TreeLoad& load);
    void LoadWholeTree();
    void ShowReading(CWinQueryDocument& document);
    void ContinueLoadInSlices();
    void EndReading();
    // The document learns its window; focus and the current document follow when the window is the active
    // one.
    void ShowDocument(CWinQueryDocument& document, bool active);
    bool IsActiveFrame() const;
    void RegisterCommands();
    // Replace's parts: the selected action renamed to the whole new name, and a property's stored text.
    bool RenameSelectedTo(const QString& name);
    QString StoredProperty(int32_t property) const;
    // The document's comment on the root, and a copy of its root container in the root's item, so that
    // the counter ends at the file's highest container number and saving an unchanged file changes nothing.
    void ShowFileComment();
    void AdoptRootContainer();
    // The single selected database action goes to the SQL Query window, opened first when needed.
    void QuerySelectedAction();
    void OpenFindDialog(bool replace);
    void DeleteItems();
    // Shows and activates the editor's frame, restored when hidden or minimised.
    static void ActivateEditor(CActionWindow& editor);
    // Opens the action's editor from its type's template; null for types that open none.
    CActionWindow* OpenEditor(CActionItem& item, CWinQueryDocument* document);
    // Properties command: the pages of one action, else those of the file, into or out of the bar.
    void ToggleProperties();
    bool CanShowProperties() const;
    void OnTreeSelectionChanged();
    QList<CPropertyDlgPage*> ActionPages(CActionItem* item);
    QList<CPropertyDlgPage*> FilePages();
    // The pages of the selection: none for several actions, the file's for the root.
    QList<CPropertyDlgPage*> SelectionPages(QString& caption);
    CWinQueryDocument* GetQueryDocumentWindow() const;
    bool CanModify(bool quiet);
    QString DocumentPath() const;
    std::optional<BranchTarget> SelectedBranchTarget() const;

    TQueryDocument* queryDocument_ = nullptr;
    ActionItemList items_;
    // The file's title, without its modified mark, that the titles of the items' windows were last made from.
    std::optional<QString> titlesMadeFrom_;
    // While the file is read and the tree built, in the tree's place.
    CActionsReadingPage* readingPage_ = nullptr;
    std::unique_ptr<TreeLoad> sliceLoad_;
    // The action to select once the tree shows the whole file.
    QString selectWhenRead_;
    CActionTreeCtrl tree_;
    // Where the last context menu was asked for, in screen coordinates: the insert commands insert there.
    QPoint contextPoint_;
    // The Properties bar shows an action's pages for a find.
    bool foundTextShown_ = false;
    // The pages this window lends the Properties bar.
    struct OwnedPages;
    std::unique_ptr<OwnedPages> pages_;
};
