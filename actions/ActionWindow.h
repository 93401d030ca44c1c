#pragma once

#include "platform/Resources.h"
#include "platform/View.h"
#include "platform/WindowMessages.h"
#include "shell/services/ActionWindowInterface.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CActionItem;
class CColumnBaseInfo;
class TQuerySpecification;
class TSearchSpecification;
class CActionMatch;
class CActionTreeCtrl;
class CActionWindowDoc;
class CActionPropertyPageSet;
class CPropertyDlgPage;
class CWinQueryDocument;

using ActionItemList = QList<CActionItem*>;

// The base of every action editor window: a form in its own MDI child frame whose document binds it to
// one action item and to the application file that owns the action. It holds the contract between the
// actions window and the editors: loading the action's specification into the controls, storing them
// back, the editable state, the find and replace hooks, the data-source caption, the Properties bar, the
// context menu and the routing of the insert commands to the focused control.
//
// Editors write the specification only in SaveAction; every change of a control calls NotifyActionChanged.
// When its document closes (the frame closing) the window writes its frame rectangle into the item, lets
// the item forget it and stores its controls.
class CActionWindow : public View, public IMessageHandler, public IActionWindow {
  public:
    // Sizes of SetFrameTrackSizes: -1 leaves a width or height as it is.
    static constexpr int kUnset = -1;

    explicit CActionWindow(ResourceId formId, QWidget* parent = nullptr);
    ~CActionWindow() override;

    ResourceId GetFormId() const { return formId_; }

    // The editor contract. Subclasses call the base LoadAction first, then fill their controls from
    // GetActionItem()'s specification (nothing more without one). The data is the item list.
    void LoadAction(IActionItem* item, intptr_t data) override;
    // Writes the controls into the specification; must be safe at any time, even during destruction.
    int32_t SaveAction() override { return 0; }
    void SetCommandSet(int32_t actionType) final;
    // Subclasses call it once their controls exist: every line edit then says when its limit cuts a text.
    void OnInitialUpdate() override;
    // Shows the caption in the status bar's data-source pane.
    virtual void SetWindowTitle(const QString& caption);
    // The action's data-source name, or its host when it has no name; empty without one.
    virtual QString GetWindowTitle() const;
    // Places the match on the control a find runs over; true when the window takes part in the find.
    virtual bool GetFindContext(CActionMatch& match, bool fromStart);
    virtual void ShowFoundText(const CActionMatch& match);
    // Whether a field the window shows holds the found text whole. The window's own find passes over the
    // others: it could neither show nor replace such a match, and a save from the fields would not keep a
    // replacement made in the stored text beneath them.
    virtual bool ShowsFoundText(const CActionMatch& /*match*/) const { return true; }
    // Replaces the shown match (wholeText: the property's whole new text) in the control that shows it;
    // true only when the control now holds exactly that. A refusal tells the user why and changes nothing.
    virtual bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                  const QString& replacement);
    // Reloads the controls from the specification after something else changed it.
    virtual void RefreshFromAction() {}
    // The data source's tables arrived after the action was loaded: what the controls show from them is
    // read again, unless the user changed it meanwhile. Changes nothing stored.
    virtual void RefreshTables() {}
    // Enables or disables every editing control by IsEditable().
    virtual void EnableControls() {}
    void InitializeTitle();

    CActionItem* GetActionItem() const { return item_; }
    ActionItemList* GetItemList() const { return itemList_; }
    int32_t GetActionType() const { return type_; }
    // The item list as the data of LoadAction.
    static intptr_t ItemListData(ActionItemList* list) { return reinterpret_cast<intptr_t>(list); }

    void SetActionTree(CActionTreeCtrl* tree) { tree_ = tree; }
    CActionTreeCtrl* GetActionTree() const { return tree_; }
    void SetOwnerDocument(CWinQueryDocument* document);
    CWinQueryDocument* GetOwnerDocument() const;

    // After each change of a control: the item's ancestors are marked changed and the owner modified.
    void NotifyActionChanged();
    // Asks the window chain whether the action may be edited (quietly unless the flag is set) and enables
    // the controls by the answer.
    void RefreshEditable(bool mayInvolveUser);
    bool IsEditable() const { return editable_ != 0; }
    // The window's title: the owner's title without its modified mark, " : ", the action's name.
    void RefreshTitle();
    void CloseFrame();
    // Minimum and maximum track sizes of the frame, and its size when it was not placed where the
    // action's editor was last; given for normal fonts.
    void SetFrameTrackSizes(QSize minimum, QSize maximum, QSize initial);
    // Remembers the point and pops up the menu, by default the "Action" popup of the actions menu.
    void ShowContextMenu(QPoint globalPoint, const std::vector<MenuItem>* menu = nullptr);
    QPoint GetContextPoint() const { return contextPoint_; }
    // The menu ShowContextMenu shows without one of its own.
    static std::vector<MenuItem> ActionContextMenu();

    // The General page, and for an action with a data source the Data Source and Deployment Logon pages,
    // each showing the action with the window's editable flag.
    void AddPropertyPages(QList<CPropertyDlgPage*>& pages);

    // Column rows of the database editors.
    // The owner-qualified table of the first row that names one; empty when none does.
    static void GetFirstTableName(const QList<CColumnBaseInfo*>& rows, QString& name);
    // True unless the current data source has the table and its first column names its table.
    static bool CatalogLacksTable(const QString& name);
    static int32_t GetColumnRowKind(const CColumnBaseInfo* row);
    // Completes the table, owner and type of rows just read from the specification's records.
    static void ResolveColumnRows(TSearchSpecification* specification, const QList<CColumnBaseInfo*>& rows);

    void UpdateEditableState(bool refresh) override { RefreshEditable(refresh); }
    void ShowProperties() override;
    void RefreshPropertiesBar() override;
    // The action's specification becomes the replacement (of another type), which takes over what every
    // action holds: name, parent, the three HTML texts, comment, assignments and flags.
    void ReplaceItemSpecification(TQuerySpecification* replacement);
    QList<IActionItem*> GetActionItems() const override;

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;

    // The least size that shows whole each property sheet the window holds, with the margins the window
    // keeps around it.
    QSize minimumSizeHint() const override;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // A child that needs more room (a page made on first showing) grows the frame; a new font lays the
    // controls out again.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Grows the frame's minimum and size to what the window's content needs, inside the workspace.
    void FitFrameToContent();
    // After a font change: each control placed by hand takes the size its text needs, and the window and
    // its pages place them again.
    void RelayoutForFont();
    bool relayoutDue_ = false;  // a relayout for a font change is posted and not run yet
    CActionWindowDoc* GetActionDocument() const;
    bool CanModify(bool quiet) const;
    // The window's part of closing, run once while the editor's controls still exist.
    void OnClosing();
    bool RunSaveCommand(CommandId id);
    bool RouteToFocusedControl(CommandId id, CommandPass pass, CommandUI* ui);
    void OnSqlQuery();
    void OnSetDataSource();
    void OpenFindDialog(bool replace);
    bool CanSendToSqlQuery() const;

    ResourceId formId_;
    int32_t type_ = 0;
    CActionItem* item_ = nullptr;
    ActionItemList* itemList_ = nullptr;
    CActionTreeCtrl* tree_ = nullptr;
    QPoint contextPoint_;
    int32_t editable_ = 1;
    bool closed_ = false;
    std::unique_ptr<CActionPropertyPageSet> actionPages_;
};
