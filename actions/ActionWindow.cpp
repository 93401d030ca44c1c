/*
 * Links one action's editor window to the tree, the owning document, the data source browser and
 * the main window. LoadAction ties the window to its item, after which commands and window
 * messages arrive through OnCmdMsg and OnWindowMessage and changes are passed on to the owner
 * document. Edits stay in the controls until SaveAction, which therefore runs before the file is
 * saved, before the action is sent to the SQL window and on closing. A second group of methods
 * keeps the frame large enough for its content when fonts or property sheets change. The window
 * can close while an answer is pending, so callbacks hold it through a QPointer.
 */
#include "actions/ActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "controls/QueryPartRecords.h"
#include "model/QuerySpecification.h"
#include "platform/Application.h"
#include "platform/CommandActions.h"
#include "platform/FocusedControl.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "platform/ModelText.h"
#include "platform/PopupMenu.h"
#include "platform/PropertySheet.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/ActionPropertyPages.h"
#include "shell/ActionWindowDoc.h"
#include "shell/ChildFrames.h"
#include "shell/PropertiesBar.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/FindServices.h"
#include "shell/services/MainWindowServices.h"

#include <QApplication>
#include <QResizeEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <algorithm>
#include <memory>

namespace {

// Commands that belong to the grid, list box or edit holding the focus.
constexpr CommandId kFocusedControlCommands[] = {AppIds::ID_EDIT_INSERT, ActionIds::ID_INSERT_META_TAG,
                                                 ActionIds::ID_INSERT_CUSTOM_COLUMN,
                                                 ActionIds::ID_INSERT_CRITERIA_SEPARATOR};

// The popup of the actions menu that editor windows show.
const QString kActionPopup = QStringLiteral("Action");

// The size with each set value of the request, scaled to the font.
QSize ApplySize(QSize size, QSize request) {
    // Width and height are independent: a dimension left at kUnset keeps the value passed in,
    // unscaled.
    if (request.width() != CActionWindow::kUnset) size.setWidth(ScaledToFont(request.width(), Qt::Horizontal));
    if (request.height() != CActionWindow::kUnset)
        size.setHeight(ScaledToFont(request.height(), Qt::Vertical));
    return size;
}

// Grown with a large font, a frame still opens inside the workspace.
QSize InsideWorkspace(const QWidget* frame, QSize size) {
    const QWidget* workspace = frame->parentWidget();
    // boundedTo limits each dimension on its own: 900 x 700 in a workspace of 800 x 1000 becomes
    // 800 x 700. A frame without a parent is not limited.
    return workspace ? size.boundedTo(workspace->size()) : size;
}

// Relies on the types from Search to Direct DBMS being consecutive, 1 to 5. This is narrower than
// using a data source: Begin_Transaction and the two builders use one but are not included.
bool IsDatabaseActionType(int32_t type) {
    return type >= action_type::kSearch && type <= action_type::kDirectDbms;
}

// An edit losing the focus to Tab keeps no selection and shows its caret.
void DropSelection(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->deselect();
        return;
    }
    auto clear = [](auto* edit) {
        // textCursor returns a copy, so the cleared selection takes effect only once the cursor is
        // set again.
        QTextCursor cursor = edit->textCursor();
        cursor.clearSelection();
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
    };
    // QPlainTextEdit and QTextEdit are unrelated classes with the same cursor calls, hence the
    // generic lambda; at most one of the two casts succeeds.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) clear(plain);
    if (auto* rich = qobject_cast<QTextEdit*>(control)) clear(rich);
}

}  // namespace

CActionWindow::CActionWindow(ResourceId formId, QWidget* parent)
    : View(parent), formId_(formId), actionPages_(std::make_unique<CActionPropertyPageSet>()) {
    OnCommand(ActionIds::ID_SQL_QUERY_ACTION, [this] { OnSqlQuery(); });
    CommandTarget::OnUpdate(ActionIds::ID_SQL_QUERY_ACTION, [this](CommandUI& ui) {
        IApplicationServices* application = GetApplicationServices();
        // Without a tree the command's state is not set here at all.
        if (tree_) ui.Enable(CanSendToSqlQuery() && application && application->CanOpenSqlQueryWindow());
    });
    OnCommand(AppIds::ID_DATASOURCE_SET, [this] { OnSetDataSource(); });
    CommandTarget::OnUpdate(AppIds::ID_DATASOURCE_SET, [this](CommandUI& ui) {
        ui.Enable(GetDataSourceBrowser() && item_ && item_->UsesDataSource());
    });
    OnCommand(AppIds::ID_EDIT_FIND, [this] { OpenFindDialog(false); });
    OnCommand(AppIds::ID_EDIT_REPLACE, [this] { OpenFindDialog(true); });
    for (CommandId id : {AppIds::ID_EDIT_FIND, AppIds::ID_EDIT_REPLACE})
        CommandTarget::OnUpdate(id, [](CommandUI& ui) { ui.Enable(GetFindDialogs() != nullptr); });
    OnCommand(ActionIds::ID_ACTION_PROPERTIES, [this] { ShowProperties(); });
    CommandTarget::OnUpdate(ActionIds::ID_ACTION_PROPERTIES, [](CommandUI& ui) {
        IMainWindowServices* frame = GetMainWindowServices();
        ui.SetCheck(frame && frame->IsPropertiesBarVisible() ? 1 : 0);
    });
}

CActionWindow::~CActionWindow() = default;

QList<IActionItem*> CActionWindow::GetActionItems() const {
    QList<IActionItem*> items;
    // Without a list the result is empty; otherwise it keeps the list's order. The pointers still
    // belong to the list.
    if (itemList_ != nullptr)
        for (CActionItem* item : *itemList_) items << item;
    return items;
}

// Binds the window to an action and asks for its data source to be opened. The data argument must
// be the address of an ActionItemList, or 0, as it is cast back unchecked. The list is not copied,
// so it has to outlive its use here.
void CActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    item_ = dynamic_cast<CActionItem*>(item);
    itemList_ = reinterpret_cast<ActionItemList*>(data);
    type_ = item_ ? item_->GetType() : 0;
    if (Document* document = GetDocument())
        connect(document, &QObject::destroyed, this, &CActionWindow::OnClosing, Qt::UniqueConnection);
    TQuerySpecification* specification = item_ ? item_->GetSpecification() : nullptr;
    IApplicationServices* application = GetApplicationServices();
    // item_ can be used here because a null item has already given a null specification.
    if (!specification || !item_->UsesDataSource() || !application) return;
    // The editor has read the tables the browser had; tables that arrive later are read again.
    auto returned = std::make_shared<bool>(false);
    application->OpenDataSourceOfSpec(
        specification, [window = QPointer<CActionWindow>(this), item = item_, returned](bool open) {
            // An answer given during the call finds the flag still false and is ignored, as the
            // tables were just read. A later one refreshes only if the window still exists, is not
            // closed and still shows the same action.
            if (open && *returned && window && !window->closed_ && window->item_ == item)
                window->RefreshTables();
        });
    *returned = true;
}

void CActionWindow::OnInitialUpdate() {
    SayWhenTypingIsCut(this);
    View::OnInitialUpdate();
}

void CActionWindow::SetCommandSet(int32_t actionType) {
    if (CActionWindowDoc* document = GetActionDocument()) document->SetCommandSet(actionType);
}

void CActionWindow::SetWindowTitle(const QString& caption) {
    if (IApplicationServices* application = GetApplicationServices())
        application->ShowDataSourceInStatusBar(caption);
    // Without a caption the action has no data source. One that has none, or uses the file's default,
    // is left alone: clearing it would lose the default and mark the file modified by merely looking.
    if (caption.isEmpty() && item_ && !item_->LacksDataSource()) item_->ApplyDataSource(nullptr);
}

QString CActionWindow::GetWindowTitle() const {
    TQuerySpecification* specification = item_ ? item_->GetSpecification() : nullptr;
    // The descriptor is made for this call and freed on return.
    const std::unique_ptr<CDSPref> descriptor = specification ? MakeDSPrefFromSpec(*specification) : nullptr;
    if (!descriptor) return QString();
    // The host name stands in for a source without a name. An empty result means there is no item,
    // specification or descriptor, or that both names are empty; SetWindowTitle treats it as no
    // data source.
    return descriptor->GetName().isEmpty() ? descriptor->GetHostName() : descriptor->GetName();
}

// An editor's fromStart context is the first text the window shows, whatever has the focus, so that a walk
// from there (Replace All) reaches every text of the window.
bool CActionWindow::GetFindContext(CActionMatch& /*match*/, bool /*fromStart*/) {
    return false;
}

void CActionWindow::ShowFoundText(const CActionMatch& /*match*/) {}

bool CActionWindow::ReplaceFoundText(const CActionMatch& /*match*/, const QString& /*wholeText*/,
                                     const QString& /*replacement*/) {
    return false;
}

void CActionWindow::InitializeTitle() {
    SetWindowTitle(GetWindowTitle());
    // Calls the base class directly, so the OnInitialUpdate of this class, with its
    // SayWhenTypingIsCut, does not run from here.
    View::OnInitialUpdate();
}

CActionWindowDoc* CActionWindow::GetActionDocument() const {
    // Null when there is no document or it is of another class; the callers test for that.
    return dynamic_cast<CActionWindowDoc*>(GetDocument());
}

void CActionWindow::SetOwnerDocument(CWinQueryDocument* document) {
    if (CActionWindowDoc* own = GetActionDocument()) own->SetOwnerDocument(document);
}

CWinQueryDocument* CActionWindow::GetOwnerDocument() const {
    CActionWindowDoc* own = GetActionDocument();
    return own ? own->GetOwnerDocument() : nullptr;
}

void CActionWindow::NotifyActionChanged() {
    // The ancestors can be marked only with both an item and a tree, but the owner document counts
    // as modified either way.
    if (item_ && tree_) tree_->MarkAncestorsChanged(item_->GetTreeNode());
    if (CWinQueryDocument* owner = GetOwnerDocument()) owner->SetModified(true);
}

bool CActionWindow::CanModify(bool quiet) const {
    CWinQueryDocument* owner = GetOwnerDocument();
    // The window itself asks: closed while asked, it is told no.
    return owner && owner->CanModify(quiet, true, const_cast<CActionWindow*>(this));
}

void CActionWindow::RefreshEditable(bool mayInvolveUser) {
    // The flag is inverted on the way: wParam 0 allows questions to the user and 1 means quiet,
    // which is how OnWindowMessage reads it.
    const LRESULT answer = SendToParents(this, WM_QUERY_EDITABLE, mayInvolveUser ? 0 : 1, 0);
    // Only an answer of exactly 1 makes the window editable. The controls are then updated whether
    // or not the state changed.
    editable_ = answer == 1 ? 1 : 0;
    EnableControls();
}

void CActionWindow::RefreshTitle() {
    Document* own = GetDocument();
    if (!item_ || !own) return;
    CWinQueryDocument* owner = GetOwnerDocument();
    QString title = owner ? owner->Title() : QString();
    // Drops the owner's mark for unsaved changes: "shop *" with an action named Find gives "shop :
    // Find". Without an owner title the action's name stands alone.
    if (const qsizetype mark = title.indexOf(QStringLiteral(" *")); mark >= 0) title.truncate(mark);
    own->SetTitle(title.isEmpty() ? item_->GetName() : title + QStringLiteral(" : ") + item_->GetName());
}

void CActionWindow::CloseFrame() {
    if (MdiChildFrame* frame = ParentFrame()) frame->close();
}

// Applies the limits first, since a later resize is held within them, and then either the initial
// size or the size the frame already has.
void CActionWindow::SetFrameTrackSizes(QSize minimum, QSize maximum, QSize initial) {
    MdiChildFrame* frame = ParentFrame();
    if (!frame) return;
    frame->SetMinTrackSize(ApplySize(frame->minimumSize(), minimum));
    frame->SetMaxTrackSize(ApplySize(frame->maximumSize(), maximum));
    auto* actionFrame = dynamic_cast<CMDIChildActionWnd*>(frame);
    if (!actionFrame || actionFrame->UsesDefaultSize()) {
        frame->resize(InsideWorkspace(frame, ApplySize(frame->size(), initial)));
        FitFrameToContent();
        return;
    }
    // Placed where the action's editor was last: the size stays, but the layout runs again.
    const QSize size = frame->size();
    // Qt sends no resize event for an unchanged size, so the frame is made one pixel wider and
    // then set back to force the layout.
    frame->resize(size.width() + 1, size.height());
    frame->resize(size);
}

// The least size at which the visible property sheets still fit. Each sheet's surroundings are
// measured from the present geometry: a window of 400 x 300 with a sheet of 380 x 250 has margins
// of 20 x 50, so a sheet that needs 420 x 260 asks for 440 x 310.
QSize CActionWindow::minimumSizeHint() const {
    // A widget without a layout reports an invalid hint of -1 x -1; this lifts it to zero.
    QSize least = QWidget::minimumSizeHint().expandedTo({0, 0});
    for (const PropertySheet* child : findChildren<PropertySheet*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden()) continue;
        const QRect place = child->geometry();
        const QSize margins(width() - place.width(), height() - place.height());
        least = least.expandedTo(child->minimumSizeHint() + margins);
    }
    return least;
}

void CActionWindow::FitFrameToContent() {
    MdiChildFrame* frame = ParentFrame();
    if (!frame) return;
    // Tells the layouts that the size hint may have changed, before the frame's own hint is read
    // below.
    updateGeometry();
    const QSize least = InsideWorkspace(frame, frame->minimumSize().expandedTo(frame->minimumSizeHint()));
    frame->setMinimumSize(least);
    // Only ever grows the frame, so a size the user enlarged is kept.
    frame->resize(frame->size().expandedTo(least));
    // Grown past the workspace's edge, the frame moves back inside it.
    if (const QWidget* workspace = frame->parentWidget()) {
        // With a workspace 1000 wide and a frame 800 wide the room is 200, so a frame at x 350
        // moves to 200. A frame larger than the workspace gives a negative room; raising it to 0
        // keeps the clamp bounds in order and puts the frame at 0.
        const QSize room = workspace->size() - frame->size();
        frame->move(std::clamp(frame->x(), 0, std::max(room.width(), 0)),
                    std::clamp(frame->y(), 0, std::max(room.height(), 0)));
    }
    // The window takes its new size now, before the page that asked is shown.
    if (QLayout* layout = frame->layout()) layout->activate();
}

bool CActionWindow::event(QEvent* event) {
    // The base class handles the event first, so the steps below see its effects; they do not
    // change the returned result.
    const bool handled = View::event(event);
    switch (event->type()) {
        case QEvent::ChildPolished:
            // A sheet's pages are made when first shown; the sheet says when it needs more room.
            if (QObject* child = static_cast<QChildEvent*>(event)->child();
                dynamic_cast<PropertySheet*>(child) != nullptr)
                child->installEventFilter(this);
            break;
        case QEvent::LayoutRequest: FitFrameToContent(); break;
        case QEvent::FontChange:
            // After every control has taken the new font: a control's size for its text is measured then.
            if (!relayoutDue_) {
                // Several font changes in a row lead to one relayout; RelayoutForFont lowers the
                // flag again.
                relayoutDue_ = true;
                // Queued with this window as its context, the call is dropped if the window is
                // destroyed before it runs.
                QMetaObject::invokeMethod(
                    this, [this] { RelayoutForFont(); }, Qt::QueuedConnection);
            }
            break;
        default: break;
    }
    return handled;
}

bool CActionWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the event is passed on to the base class and still reaches the sheet.
    if (event->type() == QEvent::LayoutRequest && dynamic_cast<PropertySheet*>(watched) != nullptr)
        FitFrameToContent();
    return View::eventFilter(watched, event);
}

void CActionWindow::RelayoutForFont() {
    // Lowered first, so that a font change during the relayout queues another one.
    relayoutDue_ = false;
    for (QWidget* control : findChildren<QWidget*>()) {
        const QWidget* holder = control->parentWidget();
        // Separate windows keep their size, and a control inside a layout is sized by that layout.
        // Controls nested deeper, whose parent is neither this window nor a page, match neither
        // branch below and are left alone too.
        if (control->isWindow() || holder->layout() != nullptr) continue;
        // The window's own controls were sized to their texts: they take their texts' size in the new font,
        // smaller too; a page's controls may have been given a size, which grows where the font needs it.
        if (holder == this && control->sizeHint().isValid())
            control->resize(control->sizeHint());
        else if (holder == this || dynamic_cast<const PropertyPage*>(holder))
            control->resize(KeptSize(control));
    }
    // The pages and the window place their controls when they are resized.
    QList<QWidget*> placers{this};
    // Pages are put in front, so the window itself places its controls last.
    for (PropertyPage* page : findChildren<PropertyPage*>()) placers.prepend(page);
    for (QWidget* placer : placers) {
        // The sizes have not changed, so Qt would send nothing; the event is made by hand with
        // equal old and new sizes. sendEvent returns after delivery, so a local object is enough.
        QResizeEvent resize(placer->size(), placer->size());
        QCoreApplication::sendEvent(placer, &resize);
    }
    FitFrameToContent();
}

std::vector<MenuItem> CActionWindow::ActionContextMenu() {
    // The popup is found by its text in the menu resource; if the resource or that popup is
    // absent, the menu is empty.
    if (const std::vector<MenuItem>* menu = Resources::Instance().Menu(ActionIds::IDR_ACTIONS_MENU))
        for (const MenuItem& popup : *menu)
            if (popup.IsPopup() && popup.text == kActionPopup) return popup.children;
    return {};
}

void CActionWindow::ShowContextMenu(QPoint globalPoint, const std::vector<MenuItem>* menu) {
    // Kept even if no menu can be shown.
    contextPoint_ = globalPoint;
    Application* application = Application::Instance();
    MdiFrameWindow* mainFrame = application ? application->MainFrame() : nullptr;
    if (!mainFrame) return;
    CommandActions* commands = &mainFrame->Commands();
    ShowPopupMenu(
        ParentFrame() ? static_cast<QWidget*>(ParentFrame()) : this, globalPoint,
        [commands, items = menu ? *menu : ActionContextMenu()](QMenu& popup) {
            commands->FillPopupMenu(&popup, items);
        },
        [commands](CommandId command) { RunCommand(commands->Root(), command); });
}

void CActionWindow::AddPropertyPages(QList<CPropertyDlgPage*>& pages) {
    pages << actionPages_->PagesFor(item_, IsEditable());
}

void CActionWindow::ShowProperties() {
    // The control with the focus is asked first; an answer of 1 ends the command here, without the
    // action's pages.
    if (SendWindowMessage(QApplication::focusWidget(), WM_QUERY_OWN_PROPERTIES) == 1) return;
    IMainWindowServices* frame = GetMainWindowServices();
    if (!frame) return;
    QList<CPropertyDlgPage*> pages;
    AddPropertyPages(pages);
    frame->ShowPropertiesPages(pages, LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
}

void CActionWindow::RefreshPropertiesBar() {
    IMainWindowServices* frame = GetMainWindowServices();
    // Unlike ShowProperties this never opens the bar: a hidden one is left as it is.
    if (!frame || !frame->IsPropertiesBarVisible()) return;
    QList<CPropertyDlgPage*> pages;
    AddPropertyPages(pages);
    frame->SetPropertiesPages(pages, LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
}

namespace {
// Carries over what does not depend on the specification's class, including its links to the
// document and the tree node. A common property added to the class has to be added here too, or it
// is lost when an action's specification is replaced.
void CopyCommonPart(const TQuerySpecification& from, TQuerySpecification& to) {
    to.SetName(from.Name());
    to.SetParentName(from.ParentName());
    CText text;
    // One text object carries each property in turn, so each Get must be followed by its Set
    // before the next Get.
    from.GetResultsHtml(text);
    to.SetResultsHtml(text);
    from.GetNoResultsHtml(text);
    to.SetNoResultsHtml(text);
    from.GetErrorHtml(text);
    to.SetErrorHtml(text);
    from.GetComment(text);
    to.SetComment(text);
    CGlobalAssignmentArray assignments;
    from.GetAssignments(assignments);
    to.SetAssignments(assignments);
    to.SetPushFlag(from.GetPushFlag());
    to.SetExpandedFlag(from.GetExpandedFlag());
    to.SetDocument(from.GetDocument());
    to.SetTreeNode(from.GetTreeNode());
}
}  // namespace

void CActionWindow::ReplaceItemSpecification(TQuerySpecification* replacement) {
    // Both the item and its present specification must exist, as they are used unchecked. The copy
    // has to come before SetSpecification, after which the old object can no longer be read;
    // pointers to it kept elsewhere must be renewed.
    CopyCommonPart(*item_->GetSpecification(), *replacement);
    // The item held the only reference to the replaced specification, so it goes with it.
    item_->SetSpecification(replacement);
    // The Properties bar's pages must not keep showing the replaced specification.
    RefreshPropertiesBar();
}

bool CActionWindow::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& answer) {
    switch (message) {
        case WM_DOC_MODIFIED:
            NotifyActionChanged();
            return true;
        case WM_QUERY_EDITABLE:
            // A nonzero wParam asks quietly. A true return means the message was handled, while
            // the verdict itself travels in answer.
            answer = CanModify(wParam != 0) ? 1 : 0;
            return true;
        default:
            return false;
    }
}

bool CActionWindow::RunSaveCommand(CommandId id) {
    // The controls' contents go into the action first, or the file would be written without the
    // latest edits.
    SaveAction();
    CWinQueryDocument* owner = GetOwnerDocument();
    // True even without an owner, so the command ends here and does not go on to the window's own
    // document.
    if (!owner) return true;
    if (id == FrameworkIds::ID_FILE_SAVE)
        owner->DoFileSave();
    else
        owner->DoSave(QString(), true);
    return true;
}

bool CActionWindow::RouteToFocusedControl(CommandId id, CommandPass pass, CommandUI* ui) {
    // False lets OnCmdMsg continue with the normal route.
    if (std::find(std::begin(kFocusedControlCommands), std::end(kFocusedControlCommands), id) ==
        std::end(kFocusedControlCommands))
        return false;
    // The focused control, or the control holding it (a grid's cell editor); the window itself is no
    // control: routing to it would come straight back here.
    CommandTarget* control = nullptr;
    bool taken = false;
    for (QWidget* focus = QApplication::focusWidget();
         !taken && focus && focus != this && isAncestorOf(focus); focus = focus->parentWidget()) {
        // Walks up from the focused widget and stops below this window. The probe only asks
        // whether a target handles the command; once one does, control keeps pointing to it for
        // the passes below.
        control = FocusedControl::CommandTargetOf(focus);
        taken = control && control->OnCmdMsg(id, CommandPass::Probe, nullptr);
    }
    // Nothing else in the window inserts: without a control that takes it the command stays here,
    // disabled.
    switch (pass) {
        case CommandPass::Probe:
            return taken;
        case CommandPass::Run:
            if (taken) control->OnCmdMsg(id, pass, ui);
            return true;
        case CommandPass::Update:
            // A control that takes the command but does not answer the update pass leaves it
            // enabled, as taken is true; with no control it is disabled.
            if (!taken || !control->OnCmdMsg(id, pass, ui)) ui->Enable(taken);
            return true;
    }
    return false;
}

bool CActionWindow::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    // The application file saves, with what the editor shows; the window's own document holds no file.
    const bool save = id == FrameworkIds::ID_FILE_SAVE || id == FrameworkIds::ID_FILE_SAVE_AS;
    if (save && pass == CommandPass::Run) return RunSaveCommand(id);
    if (save && pass == CommandPass::Probe) return true;
    // The update pass of the save commands comes this way too: they are not among the focused
    // control's commands, so the base class sets their state.
    return RouteToFocusedControl(id, pass, ui) || View::OnCmdMsg(id, pass, ui);
}

void CActionWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    View::OnActivateView(activate, activated, deactivated);
    IApplicationServices* application = GetApplicationServices();
    if (!activate || !application) return;
    QString caption;
    TQuerySpecification* specification = item_ ? item_->GetSpecification() : nullptr;
    if (specification && item_->UsesDataSource()) {
        application->SelectDataSourceOfSpec(specification);
        caption = GetWindowTitle();
    }
    // Goes to the status bar directly, not through SetWindowTitle, which can change the action's
    // data source: activating a window must not do that. The caption stays empty for an action
    // without a data source, so the name of the previous window's source does not linger.
    application->ShowDataSourceInStatusBar(caption);
    CWinQueryDocument* owner = GetOwnerDocument();
    if (owner) owner->SetCurrentItem(item_);
    // The owner may be null here, in which case the current document is set to null.
    application->SetCurrentDocument(owner);
}

void CActionWindow::OnSqlQuery() {
    IApplicationServices* application = GetApplicationServices();
    if (!application) return;
    if (!application->HasSqlQueryDocument()) application->OpenSqlQueryWindow();
    // Saving first makes the SQL window receive what the editor shows, not the last stored state.
    SaveAction();
    application->SendActionToSqlQuery(item_);
}

void CActionWindow::OnSetDataSource() {
    if (!item_) return;
    item_->PickDataSource(false, [window = QPointer<CActionWindow>(this)](bool picked) {
        // The answer may come after the window is gone, hence the QPointer; a cancelled choice
        // leaves the title alone.
        if (picked && window) window->SetWindowTitle(window->GetWindowTitle());
    });
}

void CActionWindow::OpenFindDialog(bool replace) {
    IApplicationServices* application = GetApplicationServices();
    if (!application) return;
    const FindScope scope{nullptr, this, GetOwnerDocument()};
    if (replace)
        application->OpenReplaceDialog(scope);
    else
        application->OpenFindDialog(scope);
}

// The command sends this window's own action, whatever the tree has selected.
bool CActionWindow::CanSendToSqlQuery() const {
    return item_ && IsDatabaseActionType(item_->GetType());
}

void CActionWindow::OnClosing() {
    // Reached from the document's destroyed signal and possibly again, so the flag lets the steps
    // below run once. It also stops a late data source answer from refreshing the tables.
    if (closed_) return;
    closed_ = true;
    // The hidden bar may still hold this window's pages.
    if (IMainWindowServices* frame = GetMainWindowServices(); frame && !frame->IsPropertiesBarVisible())
        frame->RemoveAllPropertyPages();
    if (item_) {
        // Remembered in the item, which outlives the window, so the next editor of this action can
        // open in the same place.
        if (MdiChildFrame* frame = ParentFrame()) item_->editorFrameRect = frame->geometry();
        // Cleared only if the item still points to this window; another editor may have taken its
        // place.
        if (item_->GetEditorWindow() == this) item_->SetEditorWindow(nullptr);
    }
    SaveAction();
}

void CActionWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) ShowContextMenu(event->globalPosition().toPoint());
    View::mouseReleaseEvent(event);
}

bool CActionWindow::focusNextPrevChild(bool next) {
    // Done before the focus moves, as afterwards focusWidget would name the next control. A focus
    // outside this window is not touched.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) DropSelection(focus);
    return View::focusNextPrevChild(next);
}

// ---- column rows ----

void CActionWindow::GetFirstTableName(const QList<CColumnBaseInfo*>& rows, QString& name) {
    // Cleared first, so an empty name tells the caller that no row belongs to a table. The test
    // looks at the plain table name, while the result is the qualified one.
    name.clear();
    for (const CColumnBaseInfo* row : rows) {
        if (row != nullptr && !row->GetTableName().isEmpty()) {
            name = row->GetQualifiedName();
            return;
        }
    }
}

bool CActionWindow::CatalogLacksTable(const QString& name) {
    const CTableInfo* table = FindCurrentTable(name);
    // Only the first column is checked: a table with no columns, or whose first column names no
    // table, counts as missing, just like one that is not found.
    return table == nullptr || table->Columns().empty() || table->Columns().front()->GetTableName().isEmpty();
}

int32_t CActionWindow::GetColumnRowKind(const CColumnBaseInfo* row) {
    // The leading :: reaches the free function; without it the name would find this method and
    // call itself forever.
    return ::GetColumnRowKind(row);
}

void CActionWindow::ResolveColumnRows(TSearchSpecification* specification,
                                      const QList<CColumnBaseInfo*>& rows) {
    ::ResolveColumnRows(specification, rows);
}
