/*
 * Drives the window that shows an application file's actions as a tree, opens their editors,
 * routes commands to them and gives the edited actions back for writing. A load clones the
 * document's specifications into items through StartLoad, LoadSlice and FinishLoad, in one go or
 * in slices of the event loop behind a progress page; at its end the items take over what was read
 * and the document's own tree goes. items_ owns the items, while editors, tree nodes and the
 * document refer to them, so ReloadTree makes those let go before it deletes the items.
 */
#include "actions/ActionsWindow.h"
#include "actions/ActionsWindowPages.h"

#include "actions/ActionItem.h"
#include "actions/ActionTypes.h"
#include "actions/ActionWindow.h"
#include "actions/ActionsReadingPage.h"
#include "actions/resources/ActionIds.h"
#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "platform/Application.h"
#include "platform/CommandActions.h"
#include "platform/MdiFrameWindow.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"
#include "platform/PopupMenu.h"
#include "shell/DocTemplates.h"
#include "shell/VessaDocument.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/FindServices.h"

#include "platform/MdiChildFrame.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/services/MainWindowServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHash>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr QSize kFrameSize{375, 365};
// Actions built per step of the event loop while a window builds its tree: each step stays well short of
// what the user would notice.
constexpr int kLoadSlice = 500;
constexpr QSize kLargeFrameSize{468, 456};

// The number a container's name ends with ("ContainerSpecif_12" gives 12); 0 when there is none.
int32_t ContainerNumber(const CText& name) {
    QString text;
    TextToCString(name, text);
    const QString prefix = LoadResourceString(ActionIds::IDS_CONTAINER_PREFIX);
    // One character more than the prefix is skipped, the separator before the number. A rest that
    // is empty or not a number converts to 0.
    return text.mid(prefix.size() + 1).toInt();
}

}  // namespace

CActionsWindow::CActionsWindow(QWidget* parent) : View(parent), pages_(std::make_unique<OwnedPages>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&tree_);
    // tree_ is a member as well as a Qt child. Members are destroyed before the QWidget base
    // deletes its children, and by then the tree has taken itself off the parent, so it is not
    // deleted twice.
    tree_.setParent(this);
    tree_.SetActionItems(&items_);
    connect(&tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // A selection that changes while the focus is elsewhere is not followed here;
        // contextMenuEvent calls the handler itself, whatever has the focus.
        if (tree_.hasFocus()) OnTreeSelectionChanged();
    });
    RegisterCommands();
}

void CActionsWindow::RegisterCommands() {
    const auto enableWhen = [this](CommandId id, std::function<bool()> enabled) {
        // The condition is kept and asked at each update, so it sees the selection of that moment
        // and not the one at registration.
        CommandTarget::OnUpdate(id, [enabled](CommandUI& ui) { ui.Enable(enabled()); });
    };
    OnCommand(ActionIds::ID_OPEN_ACTION, [this] { OpenSelectedAction(); });
    enableWhen(ActionIds::ID_OPEN_ACTION, [this] { return tree_.CanOpenSelected(); });
    OnCommand(ActionIds::ID_GO_TO_DESTINATION, [this] { GoToDestination(); });
    enableWhen(ActionIds::ID_GO_TO_DESTINATION, [this] { return CanGoToDestination(); });
    OnCommand(ActionIds::ID_SQL_QUERY_ACTION, [this] { QuerySelectedAction(); });
    enableWhen(ActionIds::ID_SQL_QUERY_ACTION, [this] {
        IApplicationServices* application = GetApplicationServices();
        return tree_.CanQuerySelected() && application != nullptr && application->CanOpenSqlQueryWindow();
    });
    // The tree's own editing commands.
    for (CommandId id : {AppIds::ID_EDIT_CLEAR, AppIds::ID_EDIT_COPY, AppIds::ID_EDIT_CUT,
                         AppIds::ID_EDIT_PASTE, AppIds::ID_EDIT_UNDO, AppIds::ID_EDIT_SELECT_ALL}) {
        // Both lambdas keep a copy of id: the loop variable is gone by the time a command runs.
        OnCommand(id, [this, id] { tree_.OnEditCommand(id); });
        enableWhen(id, [this, id] { return tree_.CanDoEditCommand(id); });
    }
    OnCommand(ActionIds::ID_RENAME_ACTION, [this] {
        // The file is asked when the command runs, not when it is enabled, so the command can look
        // available and still do nothing.
        if (CanModify(false)) tree_.BeginRename();
    });
    enableWhen(ActionIds::ID_RENAME_ACTION,
               [this] { return tree_.CanRenameSelected() && !tree_.IsRenaming(); });
    OnCommand(ActionIds::ID_GROUP_ACTIONS, [this] { tree_.Group(); });
    enableWhen(ActionIds::ID_GROUP_ACTIONS,
               [this] { return !tree_.selectedItems().isEmpty() && !tree_.RootNode()->isSelected(); });
    OnCommand(ActionIds::ID_UNGROUP_ACTIONS, [this] { tree_.Ungroup(); });
    enableWhen(ActionIds::ID_UNGROUP_ACTIONS, [this] { return tree_.CanUngroup(); });
    OnCommand(AppIds::ID_DATASOURCE_SET, [this] {
        // The answer may come after the window has closed, hence the guarded pointer. The file
        // counts as changed when the tree reports that a source was set.
        tree_.SetDataSourceOnSelection([window = QPointer(this)](bool set) {
            if (set && window) window->SetModified(true);
        });
    });
    enableWhen(AppIds::ID_DATASOURCE_SET,
               [this] { return GetDataSourceBrowser() != nullptr && tree_.CanSetDataSource(); });
    OnCommandRange(
        ActionIds::ID_INSERT_AT_POINT_FIRST, ActionIds::ID_INSERT_AT_POINT_LAST,
        [this](CommandId id) { tree_.InsertAtPoint(id, tree_.viewport()->mapFromGlobal(contextPoint_)); });
    // With the focus outside the tree the request goes to the focused widget, which may have
    // properties of its own to show.
    OnCommand(ActionIds::ID_ACTION_PROPERTIES, [this] {
        if (tree_.hasFocus())
            ToggleProperties();
        else
            SendWindowMessage(QApplication::focusWidget(), WM_QUERY_OWN_PROPERTIES);
    });
    CommandTarget::OnUpdate(ActionIds::ID_ACTION_PROPERTIES, [this](CommandUI& ui) {
        IMainWindowServices* frame = GetMainWindowServices();
        ui.SetCheck(frame != nullptr && frame->IsPropertiesBarVisible() ? 1 : 0);
        ui.Enable(CanShowProperties());
    });

    OnCommand(AppIds::ID_EDIT_FIND, [this] { OpenFindDialog(false); });
    enableWhen(AppIds::ID_EDIT_FIND, [] { return GetFindDialogs() != nullptr; });
    OnCommand(AppIds::ID_EDIT_REPLACE, [this] { OpenFindDialog(true); });
    enableWhen(AppIds::ID_EDIT_REPLACE, [] { return GetFindDialogs() != nullptr; });

    // The HTML pages and the push flag of the current action, through the document.
    for (const auto& command : CWinQueryDocument::AttributeCommands()) {
        OnCommand(command.id, [this, run = command.run] {
            CWinQueryDocument* document = GetQueryDocumentWindow();
            if (document == nullptr) return;
            (document->*run)();
            // The command may change what a node shows of its action; a repaint is enough, as the
            // nodes stay the same.
            tree_.viewport()->update();
        });
        CommandTarget::OnUpdate(command.id, [this, command](CommandUI& ui) {
            CWinQueryDocument* document = GetQueryDocumentWindow();
            ui.Enable(document != nullptr && document->IsCommandEnabled(command.flag) &&
                      CWinQueryDocument::HasWindowFor(command.flag));
            // The push command alone carries a check mark; the other commands end here. Without a
            // document, a current item or a specification it shows unchecked.
            if (command.id != AppIds::ID_PUSH) return;
            IActionItem* current = document != nullptr ? document->GetCurrentItem() : nullptr;
            TQuerySpecification* specification = current != nullptr ? current->GetSpecification() : nullptr;
            ui.SetCheck(specification != nullptr && specification->GetPushFlag() ? 1 : 0);
        });
    }
}

void CActionsWindow::QuerySelectedAction() {
    CActionItem* item = tree_.GetSelectedActionItem();
    IApplicationServices* application = GetApplicationServices();
    if (item == nullptr || application == nullptr) return;
    // The query window must be there before the action is sent, as its document is what receives
    // the SQL.
    if (!application->HasSqlQueryDocument()) application->OpenSqlQueryWindow();
    // The SQL is that of what an open editor holds; storing an unedited editor changes nothing.
    item->StoreOpenWindows();
    application->SendActionToSqlQuery(item);
}

void CActionsWindow::OpenFindDialog(bool replace) {
    // A label still being edited is taken first, so that the find meets the new name.
    tree_.EndRename(1);
    IApplicationServices* application = GetApplicationServices();
    if (application == nullptr) return;
    const FindScope scope{nullptr, nullptr, dynamic_cast<CVessaDocument*>(GetDocument())};
    if (replace)
        application->OpenReplaceDialog(scope);
    else
        application->OpenFindDialog(scope);
}

CActionsWindow::~CActionsWindow() {
    // The document was given a pointer to this window by ShowDocument, which must not outlive the
    // window.
    if (CWinQueryDocument* document = GetQueryDocumentWindow()) {
        document->SetActionsWindow(nullptr);
    }
    tree_.DeleteAllNodes();
    DeleteItems();
}

void CActionsWindow::DeleteItems() {
    qDeleteAll(items_);
    items_.clear();
}

void CActionsWindow::SetQueryDocument(TQueryDocument* document) {
    queryDocument_ = document;
    // The tree and the file's pages hold pointers of their own to the model. They change together
    // with queryDocument_, or a page would go on showing the replaced model.
    tree_.SetQueryDocument(document);
    // The file's pages keep the model they were last shown with.
    for (CPropertyFilePageBase* page : pages_->FilePages())
        if (page != nullptr) page->SetDocument(document);
}

void CActionsWindow::LoadTree(const QString& title) {
    ShowFileComment();
    tree_.InitTree(title);
    LoadWholeTree();
}

// The document's actions in tree order, each becoming an item; a container goes to the first action of
// its parent name.
struct CActionsWindow::TreeLoad {
    ActionTreeNode* root = nullptr;
    ActionTreeNode* next = nullptr;
    // The number of entries of items_ already handed to the tree; the next slice places those
    // after it.
    qsizetype placed = 0;
    // Counts nodes and not items: containers and nodes without a specification are in it too, so
    // that it reaches total at the end.
    qsizetype built = 0;
    qsizetype total = 0;
    QHash<QString, CActionItem*> itemsByName;
    // The nodes read for each item, its action's and then its containers': their specifications become the
    // item's written copies once the whole tree is built.
    std::vector<std::pair<CActionItem*, std::vector<ActionTreeNode*>>> readNodes;
    // Holds positions in readNodes rather than pointers, as the vector moves its entries when it
    // grows.
    QHash<const CActionItem*, size_t> readIndex;
};

CActionsWindow::TreeLoad CActionsWindow::StartLoad() const {
    TreeLoad load;
    load.root = queryDocument_ != nullptr ? queryDocument_->GetRootNode() : nullptr;
    load.next = load.root;
    // The same walk as LoadSlice makes, so the progress ends at the whole. A tree that has a root
    // counts at least 1.
    for (ActionTreeNode* node = load.root; node != nullptr; node = NextSpecificationInTree(node, load.root))
        ++load.total;
    return load;
}

bool CActionsWindow::LoadSlice(TreeLoad& load, int count) {
    for (int done = 0; load.next != nullptr && done < count; ++done, ++load.built) {
        // The successor is stored before the node is worked on, so every way out of the loop body
        // leaves the load ready to go on.
        ActionTreeNode* node = std::exchange(load.next, NextSpecificationInTree(load.next, load.root));
        TQuerySpecification* clone =
            node->specification != nullptr ? node->specification->Clone(nullptr) : nullptr;
        // Such a node gives no item but still counts as built, since the loop's step runs after
        // continue.
        if (clone == nullptr) continue;
        if (!clone->IsContainer()) {
            CActionItem* item = tree_.ItemFromLoadedSpecification(clone).release();
            items_.append(item);
            load.readIndex.insert(item, load.readNodes.size());
            load.readNodes.push_back({item, {node}});
            // The first action of a name wins. A later one of the same name becomes an item too,
            // but the containers naming it go to the first.
            if (!load.itemsByName.contains(item->GetName())) load.itemsByName.insert(item->GetName(), item);
            continue;
        }
        // Raised before the owner is looked up, so the number of a container that is dropped below
        // counts as well.
        tree_.RaiseContainerCounter(ContainerNumber(clone->Name()));
        QString parentName;
        TextToCString(clone->ParentName(), parentName);
        // Knows the actions read so far, so in tree order an action has to come before its
        // containers.
        CActionItem* owner = parentName.isEmpty() ? nullptr : load.itemsByName.value(parentName);
        // The item's copy must not refer to the document's tree, which goes when the load is
        // finished.
        clone->SetTreeNode(nullptr);
        clone->SetDocument(nullptr);
        if (owner != nullptr) {
            owner->AddContainer(clone);
            // Each item in itemsByName was entered in readIndex first, so the lookup finds its
            // entry. The action's node stays in front and the containers' nodes follow, the order
            // AdoptReadCopies takes them in.
            load.readNodes[load.readIndex.value(owner)].second.push_back(node);
        } else {
            delete clone;  // the root's container, or one whose action is missing
        }
    }
    // Only the items new since the last slice are placed. If a first slice of 500 nodes gave 420
    // actions, it places items 0 to 419 and the next slice starts at 420. This needs items_ to be
    // empty when a load starts.
    tree_.PlaceLoadedItems(items_.mid(load.placed));
    load.placed = items_.size();
    return load.next != nullptr;
}

void CActionsWindow::FinishLoad(TreeLoad& load) {
    // Must come before AdoptReadCopies, which takes the specification out of the root node and
    // then removes the document's tree: after it there would be no root container left to clone.
    AdoptRootContainer();
    tree_.FinishPlacing();
    AdoptReadCopies(load);
}

// What the file was read into is what a save writes of the actions not edited since: the document's tree
// hands its specifications to the items and goes.
void CActionsWindow::AdoptReadCopies(TreeLoad& load) {
    if (load.root == nullptr || load.root->specification == nullptr) return;
    const auto take = [](ActionTreeNode* node) {
        // The node is left without its specification, so the item's written copy no longer hangs
        // on a tree that is about to go. The links back to node and model are cut for the same
        // reason.
        TQuerySpecification* read = std::exchange(node->specification, nullptr);
        read->SetTreeNode(nullptr);
        read->SetDocument(nullptr);
        return WrittenAction(read);
    };
    for (auto& [item, nodes] : load.readNodes) {
        // take needs a node that has a specification; LoadSlice recorded a node only after cloning
        // its specification, so each one here has it.
        WrittenAction action = take(nodes.front());
        std::vector<WrittenAction> containers;
        for (size_t i = 1; i < nodes.size(); ++i) containers.push_back(take(nodes[i]));
        item->AdoptReadCopies(std::move(action), std::move(containers));
    }
    // The root item stands for no action: it gets a null one, and the root's specification as its
    // single container.
    tree_.RootItem()->AdoptReadCopies(nullptr, {take(load.root)});
    // From here on the document has no tree until WriteTreeToDocument builds one from the items,
    // and load.root must not be used again.
    queryDocument_->SetRootNode(nullptr);
}

void CActionsWindow::LoadWholeTree() {
    TreeLoad load = StartLoad();
    // With this count the slice ends when the nodes run out, so a single call reads them all.
    LoadSlice(load, std::numeric_limits<int>::max());
    FinishLoad(load);
}

void CActionsWindow::ShowFileComment() {
    QString comment;
    // Without a model the comment becomes empty, so nothing of an earlier file stays in the tree.
    if (queryDocument_ != nullptr) {
        CText text;
        queryDocument_->GetComment(text);
        TextToCString(text, comment);
    }
    tree_.SetFileComment(comment);
    if (QTreeWidgetItem* root = tree_.RootNode()) root->setText(CActionTreeCtrl::kCommentsColumn, comment);
}

void CActionsWindow::AdoptRootContainer() {
    ActionTreeNode* root = queryDocument_ != nullptr ? queryDocument_->GetRootNode() : nullptr;
    if (root == nullptr || root->specification == nullptr) return;
    // The clone takes the place of the root item's last container instead of joining it. If
    // cloning gives nothing, the root item keeps what it has.
    if (TQuerySpecification* container = CloneUnlinked(*root->specification)) {
        tree_.RootItem()->RemoveLastContainer();
        tree_.RootItem()->AddContainer(container);
    }
}

bool CActionsWindow::WriteTreeToDocument() {
    if (queryDocument_ == nullptr) return false;
    // The order matters: the editors store their controls, the list is brought into line with the
    // tree, and then the specifications are cloned. Cloning earlier would miss what is typed in an
    // open editor.
    for (CActionItem* item : items_) item->StoreOpenWindows();
    tree_.RebuildItemList();
    std::vector<TQuerySpecification*> clones = tree_.CollectSpecifications();
    ActionTreeNode* newRoot = BuildActionTree(clones.data(), static_cast<int32_t>(clones.size()));
    // When no tree could be built, the clones still belong to this method and are deleted here.
    // The document keeps its earlier tree, as that is replaced only after the new one is complete.
    if (newRoot == nullptr) {
        qDeleteAll(clones);
        return false;
    }
    for (ActionTreeNode* node = newRoot; node != nullptr; node = NextSpecificationInTree(node, newRoot)) {
        // The clones become part of the model again, so each gets the links to its model and node
        // that loading cut from the items' copies.
        node->specification->SetDocument(queryDocument_);
        node->specification->SetTreeNode(node);
    }
    queryDocument_->SetRootNode(newRoot);
    return true;
}

std::optional<WrittenActions> CActionsWindow::ActionsForWriting() {
    // Open editors store their controls first, so the collected actions hold what the user sees.
    // The document's own tree is neither used nor rebuilt.
    tree_.StoreOpenWindows();
    return tree_.CollectWrittenActions();
}

void CActionsWindow::ReloadTree() {
    // The document may hold a new model after reading its file again; tree and pages have to point
    // to it before anything is loaded.
    if (CWinQueryDocument* document = GetQueryDocumentWindow())
        SetQueryDocument(document->GetQueryDocument());
    // The windows open on the old items and the document's current item refer to them: they let go
    // before the items go.
    for (CActionItem* item : items_) item->CloseOpenWindows();
    if (CWinQueryDocument* document = GetQueryDocumentWindow()) document->SetCurrentItem(nullptr);
    // A build in slices would go on over the model the reload replaced: the new one is built whole.
    sliceLoad_.reset();
    tree_.DeleteAllNodes();
    DeleteItems();
    ShowFileComment();
    LoadWholeTree();
    // A reload can come while the window still waits for its first load. The slices that would
    // have ended the waiting were dropped above, so it is ended here.
    if (IsAwaitingFile()) EndReading();
    // The file's pages in the Properties bar show the new model too.
    RefreshPropertiesBar();
}

void CActionsWindow::OpenAction(CActionItem* item) {
    if (item == nullptr) return;
    CWinQueryDocument* document = GetQueryDocumentWindow();
    // Set before any editor is sought: Results actions open none and go through the document,
    // which works on its current item.
    if (document != nullptr) document->SetCurrentItem(item);
    CActionWindow* editor = item->GetEditorWindow();
    if (editor != nullptr) {
        ActivateEditor(*editor);
        // RefreshFromAction below fills a Branch editor from the specification again. Storing its
        // controls first keeps input that was not saved yet.
        if (item->GetType() == action_type::kBranch) editor->SaveAction();
    } else {
        editor = OpenEditor(*item, document);
        if (editor == nullptr) return;
    }
    // Tree and owner come before title and editable state, because the title is made from the
    // owner's. They are set again for an editor that was already open.
    editor->SetActionTree(&tree_);
    editor->SetOwnerDocument(document);
    editor->RefreshTitle();
    editor->RefreshEditable(false);
    // A Branch editor shows its destination only once it knows its file and tree; it may ask for the file,
    // and the file may close meanwhile.
    if (item->GetType() == action_type::kBranch) {
        const QPointer<CActionWindow> open(editor);
        editor->RefreshFromAction();
        // With the file closed, item may be gone as well, so neither it nor the editor is touched
        // any more.
        if (open == nullptr) return;
    }
    // Relies on the numeric order of the types: everything from Search to Begin Transaction is
    // meant, and a type added between them is included.
    if (item->GetType() >= action_type::kSearch && item->GetType() <= action_type::kBeginTransaction)
        editor->InitializeTitle();
}

void CActionsWindow::ActivateEditor(CActionWindow& editor) {
    MdiChildFrame* frame = editor.ParentFrame();
    if (frame == nullptr) return;
    // A hidden or minimized frame is brought back to normal size; one that is maximized stays so.
    // A hidden frame has to be shown before it can be activated.
    if (frame->isHidden() || frame->isMinimized()) frame->showNormal();
    if (MdiFrameWindow* main = MainMdiFrame()) main->MDIActivate(frame);
}

// Results actions show their page in the HTML window; types without a template open nothing.
CActionWindow* CActionsWindow::OpenEditor(CActionItem& item, CWinQueryDocument* document) {
    // An item without a specification gets one of its type at first opening, or the editor would
    // have nothing to load its controls from.
    if (item.GetSpecification() == nullptr)
        item.SetSpecification(tree_.CreateSpecificationForType(item.GetType()));
    const ActionTypeInfo* info = FindActionType(item.GetType());
    if (info == nullptr || info->templateId == 0) return nullptr;
    if (info->templateId == kResultsHtmlTemplate) {
        if (!CWinQueryDocument::HasWindowFor(CWinQueryDocument::kResultsHtml)) {
            QString typeName;
            item.GetTypeName(typeName);
            ReportCannotOpenYet(item.GetName(), typeName + QStringLiteral(" Action"));
        } else if (document != nullptr) {
            document->OnResultsHtml();
        }
        // No editor window exists for such an action even when its page was shown, and OpenAction
        // stops on the null.
        return nullptr;
    }
    IApplicationServices* application = GetApplicationServices();
    if (application == nullptr) return nullptr;
    // The new frame starts where the item's editor was last, which it reads from the current document.
    application->SetCurrentDocument(document);
    // The editor gets the address of items_ itself, not a copy, so it sees later changes of the
    // list. A reload therefore clears the list in place.
    auto* editor = dynamic_cast<CActionWindow*>(
        application->OpenActionWindow(info->templateId, &item, CActionWindow::ItemListData(&items_)));
    // Recorded so that opening the action again brings this window forward instead of making a
    // second one.
    if (editor != nullptr) item.SetEditorWindow(editor);
    return editor;
}

void CActionsWindow::OpenSelectedAction() {
    tree_.EndRename(1);
    OpenAction(tree_.GetSelectedActionItem());
}

void CActionsWindow::SelectActionItem(CActionItem* item) {
    // The list is searched by pointer before the item is read, so a pointer to an item deleted by
    // a reload is turned away without being followed. An item without a node has nothing to
    // select.
    if (item == nullptr || !items_.contains(item) || item->GetTreeNode() == nullptr) return;
    QTreeWidgetItem* node = item->GetTreeNode();
    if (node->parent() != nullptr) tree_.ExpandWithAncestors(node->parent());
    tree_.SelectOnly(node);
    tree_.scrollToItem(node);
}

QString CActionsWindow::DocumentPath() const {
    return GetDocument() != nullptr ? GetDocument()->PathName() : QString();
}

std::optional<BranchTarget> CActionsWindow::SelectedBranchTarget() const {
    const CActionItem* item = tree_.GetSelectedActionItem();
    if (item == nullptr) return std::nullopt;
    return BranchTargetOf(*item, DocumentPath());
}

bool CActionsWindow::CanGoToDestination() const {
    const std::optional<BranchTarget> target = SelectedBranchTarget();
    // A branch that names no action yet keeps its menu entry, which ContextMenuItems adds for any
    // target, but the command is disabled.
    return target && !target->action.isEmpty();
}

void CActionsWindow::GoToDestination() {
    const std::optional<BranchTarget> target = SelectedBranchTarget();
    if (!target) return;
    // No file means the action is in this window's own file; otherwise the other file is opened
    // and the action selected in its window.
    if (target->file.isEmpty()) {
        SelectItemNamed(target->action);
        return;
    }
    OpenAtAction(target->file, target->action);
}

CActionsWindow* CActionsWindow::OpenAtAction(const QString& path, const QString& name) {
    Application* application = Application::Instance();
    if (application == nullptr) return nullptr;
    // The file is read in the background, so its window may have no items yet. The name then waits
    // in selectWhenRead_ until EndReading selects it; a file that was already open is searched at
    // once.
    Document* opened = application->OpenDocumentFile(path, OpenRead::kInBackground);
    if (opened == nullptr) return nullptr;
    for (View* view : opened->Views()) {
        if (auto* window = dynamic_cast<CActionsWindow*>(view)) {
            if (window->IsAwaitingFile())
                window->selectWhenRead_ = name;
            else
                window->SelectItemNamed(name);
            return window;
        }
    }
    return nullptr;
}

std::vector<MenuItem> CActionsWindow::ContextMenuItems() {
    const std::vector<MenuItem>* menu = Resources::Instance().Menu(ActionIds::IDR_ACTIONS_MENU);
    if (menu == nullptr || menu->empty()) return {};
    // A copy, as the entries inserted below depend on the selection and must not get into the
    // shared menu resource.
    std::vector<MenuItem> items = menu->front().children;
    const std::optional<BranchTarget> target = SelectedBranchTarget();
    if (!target) return items;
    QString text = LoadResourceString(ActionIds::IDS_GO_TO_DESTINATION);
    const QString label = BranchTargetLabel(*target);
    if (!label.isEmpty()) text += '(' + label + ')';
    // The two entries go after the first one: a menu of A and B becomes A, the default entry, the
    // command, B. In an empty menu the position is 0.
    const auto position = items.begin() + std::min<size_t>(1, items.size());
    items.insert(position, {MenuItem{}, MenuItem{ActionIds::ID_GO_TO_DESTINATION, text, {}}});
    return items;
}

void CActionsWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (IsAwaitingFile()) return;
    QPoint point = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // A menu opened by key has no pointer position to use. It opens at the centre of the last
        // selected label, or near the window's corner when nothing is selected or the label has no
        // rectangle.
        point = mapToGlobal(QPoint(5, 5));
        const QList<QTreeWidgetItem*> selected = tree_.SelectedItemsInOrder();
        const QRect label = selected.isEmpty() ? QRect() : tree_.LabelRect(selected.back());
        if (!label.isEmpty()) point = tree_.viewport()->mapToGlobal(label.center());
    } else {
        // The press itself opens nothing, or a right-button drag could not start: the tree asks for the
        // menu when the button is released without a drag.
        if (event->reason() == QContextMenuEvent::Mouse || tree_.menuRequest == 0) return;
        // Reset at once, so one release of the button opens one menu.
        tree_.menuRequest = 0;
    }
    // Kept in screen coordinates for the insert commands, which run after the menu is closed and
    // place the new action at this point.
    contextPoint_ = point;
    // Brought up to date before the menu is filled, since a selection made without the focus in
    // the tree was not followed.
    OnTreeSelectionChanged();
    Application* application = Application::Instance();
    MdiFrameWindow* frame = application != nullptr ? application->MainFrame() : nullptr;
    if (frame == nullptr) return;
    CommandActions* commands = &frame->Commands();
    ShowPopupMenu(
        this, point,
        [commands, items = ContextMenuItems()](QMenu& menu) { commands->FillPopupMenu(&menu, items); },
        [commands](CommandId command) { RunCommand(commands->Root(), command); });
}

bool CActionsWindow::SelectItemNamed(const QString& name) {
    for (CActionItem* item : items_) {
        // Of several actions with one name the first that has a node is selected. When none fits,
        // the selection stays as it was.
        if (item->GetName() != name || item->GetTreeNode() == nullptr) continue;
        tree_.SelectOnly(item->GetTreeNode());
        tree_.scrollToItem(item->GetTreeNode());
        return true;
    }
    return false;
}

void CActionsWindow::SetModified(bool modified) {
    // The application file's own path shows the mark in the title and marks the changed actions' ancestors.
    if (auto* document = dynamic_cast<CWinQueryDocument*>(GetDocument())) {
        document->SetModified(modified);
    } else if (Document* other = GetDocument()) {
        other->SetModifiedFlag(modified);
    }
}

// One question per change on disk, whichever check asks it first; a reload under way reads the file as it
// is now.
bool CActionsWindow::CheckForOutsideChange() {
    auto* document = dynamic_cast<CVessaDocument*>(GetDocument());
    if (document == nullptr || (queryDocument_ != nullptr && queryDocument_->IsRunOnly())) return false;
    if (const CWinQueryDocument* file = GetQueryDocumentWindow(); file != nullptr && file->IsReading())
        return false;
    // A file rewritten at the same size is digested off the UI thread; the check comes again once it is.
    const std::optional<bool> unasked =
        document->UnaskedChangeOnDiskAsKnown([window = QPointer<CActionsWindow>(this)] {
            // The digest can end after the window is gone, so the repeated check goes through a
            // guarded pointer.
            if (window != nullptr) window->CheckForOutsideChange();
        });
    // An empty answer means that the change is not known yet. It counts as no change for now, and
    // the callback asks again.
    if (!unasked.value_or(false)) return false;
    // The question runs while other events are handled, and the window may close meanwhile; after
    // it, members are touched only through this check. reloaded is a local, so it can be returned
    // either way.
    const QPointer<CActionsWindow> open(this);
    const bool reloaded =
        document->OfferReload(LoadResourceString(ActionIds::IDS_ASK_RELOAD).arg(document->PathName()));
    // Kept, the tree differs from the file: a close offers to save it, and the save asks before it writes
    // over the change.
    if (open != nullptr && !reloaded && document->KeepsChangeOnDisk()) SetModified(true);
    return reloaded;
}

void CActionsWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    IApplicationServices* application = GetApplicationServices();
    // Until the file is there the window is not yet the file's: the file's status and the current document
    // follow once it is.
    if (activate && IsAwaitingFile()) {
        View::OnActivateView(activate, activated, deactivated);
        return;
    }
    if (activate) {
        const QPointer<CActionsWindow> open(this);
        // The check comes before the window claims the current document, because its question or
        // reload can close the window.
        CheckForOutsideChange();
        if (open == nullptr) return;
        if (application != nullptr) {
            application->SetCurrentDocument(dynamic_cast<CVessaDocument*>(GetDocument()));
            // Replaces the caption an editor may have left in the data-source pane.
            application->ShowDataSourceInStatusBar(QString());
        }
    } else {
        if (application != nullptr) application->SetCurrentDocument(nullptr);
        // Leaving the window takes a label still being edited, so no rename stays open behind
        // another window.
        tree_.EndRename(1);
    }
    View::OnActivateView(activate, activated, deactivated);
}

bool CActionsWindow::CanModify(bool quiet) {
    auto* document = dynamic_cast<CVessaDocument*>(GetDocument());
    // A window without such a document allows no change.
    return document != nullptr && document->CanModify(quiet, false, this);
}

bool CActionsWindow::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    const CWinQueryDocument* document = GetQueryDocumentWindow();
    // Holds for the first reading as well as for a reload. Commands that RefuseOwnCommand does not
    // claim go on their way, so those of the main frame still work.
    if ((IsAwaitingFile() || (document != nullptr && document->IsReading())) && RefuseOwnCommand(id, ui))
        return true;
    // A label being edited is taken before the file is saved, closed or another one opened.
    const bool fileCommand = id == AppIds::ID_FILE_SAVE_RUN_ONLY ||
                             (id >= FrameworkIds::ID_FILE_OPEN && id <= FrameworkIds::ID_FILE_SAVE_AS);
    // Done only when the command runs: the pass that asks for a command's state comes while the
    // user types, and would end the edit.
    if (pass == CommandPass::Run && fileCommand) tree_.EndRename(1);
    // Ctrl+Q brings the SQL of the selected database action along; without one it goes on to the main
    // frame, which opens the window or brings it forward and keeps the command's enabling and check.
    if (pass == CommandPass::Run && id == AppIds::ID_SQL_QUERY && tree_.CanQuerySelected()) {
        QuerySelectedAction();
        return true;
    }
    return View::OnCmdMsg(id, pass, ui);
}

bool CActionsWindow::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& answer) {
    switch (message) {
        case WM_QUERY_EDITABLE:
            // A nonzero wParam asks quietly. The result goes back in answer, while the return
            // value says just that the message was handled.
            answer = CanModify(wParam != 0) ? 1 : 0;
            return true;
        case WM_DOC_MODIFIED:
            SetModified(true);
            return true;
        case WM_OPEN_SELECTED_ACTION:
            OpenSelectedAction();
            return true;
        default:
            return false;
    }
}

void CActionsWindow::closeEvent(QCloseEvent* event) {
    // The editors close before the window does, while the items they store their controls into
    // still exist.
    for (CActionItem* item : items_) item->CloseOpenWindows();
    View::closeEvent(event);
}

QList<IActionItem*> CActionsWindow::GetActionItems() const {
    // The list is a new one, but its pointers are those of items_, which still owns them. They
    // hold until the next reload.
    return QList<IActionItem*>(items_.begin(), items_.end());
}

CWinQueryDocument* CActionsWindow::GetQueryDocumentWindow() const {
    // Null for a document of another class too, and when the window has none, as while closing;
    // callers check for it.
    return dynamic_cast<CWinQueryDocument*>(GetDocument());
}

void CActionsWindow::OnInitialUpdate() {
    CWinQueryDocument* document = GetQueryDocumentWindow();
    if (document == nullptr) return;
    if (MdiChildFrame* frame = ParentFrame()) {
        const bool large = IsLargeFontMode();
        frame->resize(large ? kLargeFrameSize : kFrameSize);
    }
    // Two ways to the same end: a file still being read shows the progress page now and is loaded
    // when OnUpdate reports it read, while a file already there is loaded whole at once.
    if (document->IsReading()) {
        ShowReading(*document);
        return;
    }
    SetQueryDocument(document->GetQueryDocument());
    LoadTree(document->Title());
    ShowDocument(*document, true);
}

void CActionsWindow::ShowReading(CWinQueryDocument& document) {
    readingPage_ = CActionsReadingPage::ClosingDocumentOnStop(document, this);
    layout()->addWidget(readingPage_);
    tree_.hide();
    // The window outlives its document for a moment when the document closes.
    readingPage_->FollowStep(LoadResourceString(ActionIds::IDS_READING_FILE).arg(document.Title()), [this] {
        const CWinQueryDocument* open = GetQueryDocumentWindow();
        return open != nullptr ? open->ReadPermille() : 0;
    });
}

void CActionsWindow::OnUpdate(View* sender, intptr_t hint) {
    CWinQueryDocument* document = GetQueryDocumentWindow();
    if (hint == CWinQueryDocument::kReloadingHint && document != nullptr) {
        // An edit made while the file is read again would be lost with the tree it went into.
        if (document->IsReading()) tree_.StopRenaming();
        // Follows the reading state and not the hint alone, so the hint that disables the tree
        // enables it again once the reading is over.
        tree_.setEnabled(!document->IsReading());
        return;
    }
    // The report that the file is read starts one load: a window that is not waiting, or is
    // already building, leaves the hint to the base class.
    if (hint != CWinQueryDocument::kFileReadHint || !IsAwaitingFile() || sliceLoad_ || document == nullptr) {
        View::OnUpdate(sender, hint);
        return;
    }
    SetQueryDocument(document->GetQueryDocument());
    ShowFileComment();
    tree_.InitTree(document->Title());
    sliceLoad_ = std::make_unique<TreeLoad>(StartLoad());
    ContinueLoadInSlices();
}

void CActionsWindow::ContinueLoadInSlices() {
    // The document's model goes with the document: a window whose document closed builds no more.
    const Document* document = GetDocument();
    if (document == nullptr) sliceLoad_.reset();
    // Also ends a call left in the event queue after ReloadTree dropped the load.
    if (!sliceLoad_) return;
    if (LoadSlice(*sliceLoad_, kLoadSlice)) {
        const QString step = LoadResourceString(ActionIds::IDS_BUILDING_TREE).arg(document->Title());
        // Division by zero cannot happen: nodes are left here, so total is at least 1. With 1800
        // nodes the first slice gives 500 * 1000 / 1800 = 277 thousandths, and the fourth, of 300
        // nodes, ends the load.
        readingPage_->ShowStep(step, static_cast<int>(sliceLoad_->built * 1000 / sliceLoad_->total));
        // A timer of 0 lets waiting input and painting run between two slices, which keeps Stop
        // usable. With the window as its context the call is dropped when the window is destroyed.
        QTimer::singleShot(0, this, [this] { ContinueLoadInSlices(); });
        return;
    }
    FinishLoad(*sliceLoad_);
    sliceLoad_.reset();
    EndReading();
}

void CActionsWindow::EndReading() {
    delete std::exchange(readingPage_, nullptr);
    tree_.show();
    // The user may have gone to another window while the file was read; the focus and the current
    // document are then left there.
    if (CWinQueryDocument* document = GetQueryDocumentWindow()) ShowDocument(*document, IsActiveFrame());
    // The stored name is cleared as it is used, so a later reload does not select it again.
    if (!selectWhenRead_.isEmpty()) SelectItemNamed(std::exchange(selectWhenRead_, QString()));
}

void CActionsWindow::ShowDocument(CWinQueryDocument& document, bool active) {
    document.SetActionsWindow(this);
    document.MakeBranchPathsAbsolute();
    // Everything above is done for each window; the current document and the focus are taken only
    // by the active one.
    if (!active) return;
    if (IApplicationServices* application = GetApplicationServices())
        application->SetCurrentDocument(&document);
    tree_.setFocus();
}

bool CActionsWindow::IsActiveFrame() const {
    MdiFrameWindow* main = MainMdiFrame();
    // The test of the parent frame is needed: without a frame and without an active subwindow,
    // both sides of the comparison would be null and equal.
    return main != nullptr && ParentFrame() != nullptr && main->MdiArea()->activeSubWindow() == ParentFrame();
}

void CActionsWindow::SetFileComment(const QString& comment) {
    if (queryDocument_ != nullptr) {
        CText text;
        queryDocument_->GetComment(text);
        if (CStringToText(comment, text)) queryDocument_->SetComment(text);
    }
    // The tree takes the comment even when there is no model to store it in.
    tree_.SetFileComment(comment);
    tree_.RefreshComment(tree_.RootNode());
}

void CActionsWindow::SetDocumentDebugFlag(bool on) {
    if (CWinQueryDocument* document = GetQueryDocumentWindow()) document->SetDebug(on);
}

void CActionsWindow::RefreshAllTitles() {
    // The titles are refreshed by way of items_, so the list is brought into line with the tree
    // first.
    tree_.RebuildItemList();
    for (CActionItem* item : items_) item->RefreshWindowTitles();
}

void CActionsWindow::RefreshItems() {
    // The windows' titles leave out the file's modified mark: a title that changed only in the mark, as at
    // every save and every first edit after one, changes none of them.
    QString title = GetDocument() != nullptr ? GetDocument()->Title() : QString();
    // "Orders *" becomes "Orders", so the next call after a save finds the title equal to the
    // stored one and does no more than repaint.
    if (const qsizetype mark = title.indexOf(QStringLiteral(" *")); mark >= 0) title.truncate(mark);
    if (title != titlesMadeFrom_) {
        titlesMadeFrom_ = title;
        RefreshAllTitles();
    }
    tree_.viewport()->update();
}

void CActionsWindow::RefreshCurrentAttributes() {
    if (CWinQueryDocument* document = GetQueryDocumentWindow()) {
        // An item of another class, or no current item, reaches the tree as null.
        tree_.RefreshAttributes(dynamic_cast<CActionItem*>(document->GetCurrentItem()));
    }
}

void CActionsWindow::MarkAncestorsChanged(IActionItem* item) {
    if (auto* actionItem = dynamic_cast<CActionItem*>(item))
        tree_.MarkAncestorsChanged(actionItem->GetTreeNode());
}

void CActionsWindow::OnFrameActivated() {
    // Opening an editor makes its action the current one; coming back to this window returns that
    // to the tree's selection, or to none.
    if (CWinQueryDocument* document = GetQueryDocumentWindow())
        document->SetCurrentItem(tree_.GetSelectedActionItem());
}

IActionItem* CActionsWindow::ItemFromSpecification(TQuerySpecification* specification) {
    // The caller owns the new item: it is not entered in items_ here.
    return tree_.ItemFromSpecification(specification).release();
}
