/*
 * Shows a document's actions as a tree whose nodes carry pointers to their action items, and turns
 * that tree back into a flat list of specifications. Loaded items are matched to parents by name
 * and wait until FinishPlacing puts them into the view, so that call has to follow
 * PlaceLoadedItems. For writing, a walk records where each item's copies stand in the list. Later
 * saves patch the entries of items that may have been edited, as long as no change of the tree's
 * shape has cleared writtenShapeKept_.
 */
#include "actions/ActionTreeCtrl.h"

#include "actions/ActionImages.h"
#include "actions/ActionItem.h"
#include "actions/ActionTreeDelegate.h"
#include "actions/ActionTreeDropTarget.h"
#include "actions/ActionTreeLabelEditing.h"
#include "actions/ActionTreeUndo.h"
#include "actions/ActionTypes.h"
#include "actions/ActionWindow.h"
#include "actions/BranchTarget.h"
#include "actions/resources/ActionIds.h"
#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "platform/Document.h"
#include "platform/ModelText.h"
#include "platform/View.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionTreeServices.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {

using namespace ActionIds;

// Widths for the normal font. InitTree scales the data source and comments columns for the large
// font and leaves the other two as they are.
constexpr int kActionColumnWidth = 202;
constexpr int kAttributesColumnWidth = 66;
constexpr int kDataSourceColumnWidth = 86;
constexpr int kCommentsColumnWidth = 101;
constexpr int kRootImage = 0;
constexpr int kRootSelectedImage = 1;

// Types that open nothing.
bool OpensNothing(int32_t type) {
    return type == action_type::kGroup || type == action_type::kBreak || type == action_type::kReturn;
}

// The node that holds a specification in the document's tree: its parent's parent name, or for an Else
// If and an Else the parent of the If they continue.
QString LoadedParentName(const ActionTreeNode* node) {
    if (node == nullptr || node->IsRoot()) return QString();
    const uint32_t kind = node->specification->GetTypeCode();
    if (kind != FourCC("elif") && kind != FourCC("else")) {
        return TextToString(node->parent->specification->ParentName());
    }
    // Climbs over the chain of Else Ifs to the If that began it. For an Else under Else If B,
    // itself under If A, reached starts at B, steps to A and stops. The holder of A then names the
    // parent, which makes the Else a sibling of A in this tree although the document nests it
    // deeper.
    const ActionTreeNode* reached = node->parent->parent;
    while (!reached->IsRoot() && reached->specification->GetTypeCode() == FourCC("elif")) {
        reached = reached->parent->parent;
    }
    if (reached->specification->GetTypeCode() == FourCC("if  ")) {
        return reached->IsRoot() ? QString() : TextToString(reached->parent->specification->ParentName());
    }
    // The chain did not end at an If, so the node it ended at is taken as the parent itself.
    return TextToString(reached->specification->Name());
}

// The name without its trailing digits, keeping at least one character.
QString StripTrailingDigits(const QString& name) {
    // The comparison with 0x80 is needed because isDigit also accepts the digits of other scripts,
    // which stay in the name. "Search12" gives "Search", and "123" gives "1" because the first
    // character is kept.
    qsizetype length = name.size();
    while (length > 1 && name[length - 1].isDigit() && name[length - 1].unicode() < 0x80) --length;
    return name.left(length);
}

void SetNodeExpanded(QTreeWidgetItem* node, bool expanded) {
    if (CActionItem* item = CActionTreeCtrl::ItemOf(node)) item->SetExpanded(expanded);
}

}  // namespace

// The three helpers receive a reference to a tree that is still being constructed.
CActionTreeCtrl::CActionTreeCtrl(QWidget* parent)
    : CDragTreeCtrl(parent),
      undo_(std::make_unique<CActionTreeUndo>(*this)),
      dropTarget_(std::make_unique<CActionTreeDropTarget>(*this)),
      labelEditing_(std::make_unique<CActionTreeLabelEditing>(*this)) {
    setItemDelegate(new CActionTreeDelegate(this));
    setIconSize(kNodeImageSize);
    // A double click opens the action; only the expand button and the keyboard open and close nodes.
    setExpandsOnDoubleClick(false);
    // These signals come for every change of expansion, by the user or by code, so the stored
    // state follows setExpanded calls as well.
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { OnNodeExpanded(node, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* node) { OnNodeExpanded(node, false); });
    // Every change of the tree's shape reaches the model: the next save walks the tree again.
    const auto shapeChanged = [this] { writtenShapeKept_ = false; };
    connect(model(), &QAbstractItemModel::rowsInserted, this, shapeChanged);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, shapeChanged);
    connect(model(), &QAbstractItemModel::rowsMoved, this, shapeChanged);
    connect(model(), &QAbstractItemModel::layoutChanged, this, shapeChanged);
    connect(model(), &QAbstractItemModel::modelReset, this, shapeChanged);
    InstallCommandHooks();
}

// Records a node's new state and, when Ctrl was held during the input that caused it, gives the
// whole subtree the same state. Changes made by code outside an input handler find inputKeys_
// empty and stay with the one node.
void CActionTreeCtrl::OnNodeExpanded(QTreeWidgetItem* node, bool expanded) {
    // Expanding all (the * key) reaches actions without children too: they have no state to keep.
    if (node->childCount() == 0) return;
    // The expanded state is kept in the specification, so the file remembers it.
    SetNodeExpanded(node, expanded);
    if (!(inputKeys_ & Qt::ControlModifier)) return;
    inputKeys_ = Qt::NoModifier;  // the descendants follow without spreading again
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ExpandSubtree(node, expanded);
    QApplication::restoreOverrideCursor();
}

// The base class may expand or collapse a node inside this call, and the signal for it carries no
// modifiers. They are therefore kept in inputKeys_ for just as long as the call lasts; left set, a
// later expansion from code would spread as if Ctrl were held.
void CActionTreeCtrl::mousePressEvent(QMouseEvent* event) {
    inputKeys_ = event->modifiers();
    CDragTreeCtrl::mousePressEvent(event);
    inputKeys_ = Qt::NoModifier;
}

// The widget style decides whether a node toggles on press or on release, so both handlers record
// the modifiers.
void CActionTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    inputKeys_ = event->modifiers();
    CDragTreeCtrl::mouseReleaseEvent(event);
    inputKeys_ = Qt::NoModifier;
}

void CActionTreeCtrl::keyPressEvent(QKeyEvent* event) {
    inputKeys_ = event->modifiers();
    CDragTreeCtrl::keyPressEvent(event);
    inputKeys_ = Qt::NoModifier;
}

CActionTreeCtrl::~CActionTreeCtrl() {
    // The model outlives this part of the tree and resets as the view goes.
    disconnect(model(), nullptr, this, nullptr);
    // Items outlive the tree in their window's list: they must not reach back into it.
    for (CActionItem* item : nameIndex_.TakeAll()) item->SetTreeNode(nullptr, nullptr);
}

// The pointer is stored as an integer in the data of the action column. A node without that data
// yields 0 and thus a null item. The node does not own the item, so deleting a node leaves its
// item alive.
CActionItem* CActionTreeCtrl::ItemOf(const QTreeWidgetItem* node) {
    if (node == nullptr) return nullptr;
    return reinterpret_cast<CActionItem*>(node->data(kActionColumn, kItemRole).value<quintptr>());
}

// Sets up the columns and the root node. The root shows fileComment_ as it is at this moment; a
// later change needs RefreshComment on the root.
void CActionTreeCtrl::InitTree(const QString& fileName) {
    setColumnCount(kColumnCount);
    setHeaderLabels({LoadResourceString(IDS_COLUMN_ACTION), LoadResourceString(IDS_COLUMN_ATTRIBUTES),
                     LoadResourceString(IDS_COLUMN_DATA_SOURCE), LoadResourceString(IDS_COLUMN_COMMENTS)});
    const bool large = IsLargeFontMode();
    // Widths are scaled in eighths with integer division: in large font mode 86 becomes 860 / 8 =
    // 107 and 101 becomes 1010 / 8 = 126, while scale 8 leaves both unchanged.
    const int scale = large ? 10 : 8;
    setColumnWidth(kActionColumn, kActionColumnWidth);
    setColumnWidth(kAttributesColumn, kAttributesColumnWidth);
    setColumnWidth(kDataSourceColumn, kDataSourceColumnWidth * scale / 8);
    int commentsWidth = kCommentsColumnWidth * scale / 8;
    // A maximum above zero means there is something to scroll, so the last column gives up the
    // width the scroll bar takes.
    if (verticalScrollBar()->maximum() > 0) commentsWidth -= verticalScrollBar()->width();
    setColumnWidth(kCommentsColumn, commentsWidth);

    rootNode_ = new QTreeWidgetItem(this, QStringList{fileName});
    SetNodeImages(rootNode_, kRootImage, kRootSelectedImage);
    // NewActionItem replaces spaces in the item's name with underscores, while the node's text
    // keeps the file name as given. rootItem_ owns this item, and the node only points to it.
    rootItem_ = NewActionItem(kRootActionType, fileName);
    rootNode_->setData(kActionColumn, kItemRole,
                       QVariant::fromValue(reinterpret_cast<quintptr>(rootItem_.get())));
    rootNode_->setText(kCommentsColumn, fileComment_);
    viewport()->update();
}

// Wraps a specification read from a document. A null specification still yields an item, an empty
// one, so the result is never null. No new containers are added here, unlike in
// ItemFromSpecification.
std::unique_ptr<CActionItem> CActionTreeCtrl::ItemFromLoadedSpecification(
    TQuerySpecification* specification) {
    if (specification == nullptr) return std::make_unique<CActionItem>();
    auto item = std::make_unique<CActionItem>(ActionTypeFromKind(specification->GetTypeCode()), QString());
    if (!specification->Name().IsEmpty()) item->Rename(TextToString(specification->Name()));
    // Must be read before the next statement, which cuts the link to the document's node that the
    // parent name is found through.
    const QString parentName = LoadedParentName(specification->GetTreeNode());
    specification->SetTreeNode(nullptr);  // the document's node is not the item's
    item->SetSpecification(specification);
    if (!parentName.isEmpty()) item->SetParentName(parentName);
    return item;
}

// Makes an item with fresh, newly numbered containers from a specification. It returns null when
// there is no specification or the parents report that the document cannot be edited, so callers
// have to check the result.
std::unique_ptr<CActionItem> CActionTreeCtrl::ItemFromSpecification(TQuerySpecification* specification) {
    if (specification == nullptr || !IsEditable(0)) return nullptr;
    auto item = std::make_unique<CActionItem>(ActionTypeFromKind(specification->GetTypeCode()),
                                              TextToString(specification->Name()));
    item->SetSpecification(specification);
    AddNewContainers(item.get());
    return item;
}

void CActionTreeCtrl::PlaceItemsByParentName() {
    if (actionItems_ == nullptr) return;
    PlaceLoadedItems(*actionItems_);
    FinishPlacing();
}

// Only builds nodes and leaves those for shown parents in placing_. It can run for several batches
// before FinishPlacing, and does nothing until InitTree has made the root.
void CActionTreeCtrl::PlaceLoadedItems(const ActionItemList& items) {
    if (rootNode_ != nullptr) MakeNodes(items, rootNode_, placing_);
}

// Hands the waiting nodes to the view and then restores the expanded state held in the
// specifications. Nodes go in first because only a node in the view can be expanded.
void CActionTreeCtrl::FinishPlacing() {
    if (actionItems_ == nullptr || rootNode_ == nullptr) return;
    for (auto it = placing_.begin(); it != placing_.end(); ++it) it.key()->addChildren(it.value());
    placing_.clear();
    // The view lays its rows out once, when it next needs them, rather than at every expanded node.
    scheduleDelayedItemsLayout();
    // The root opens before the loop because the actions directly below it are expanded only if
    // their parent already is.
    if (!actionItems_->isEmpty() && !rootNode_->isExpanded()) rootNode_->setExpanded(true);
    for (CActionItem* item : *actionItems_) {
        const TQuerySpecification* specification = item->Specification();
        QTreeWidgetItem* node = item->GetTreeNode();
        if (specification == nullptr || specification->GetExpandedFlag() == 0 || node == nullptr) continue;
        // Works from the top down: an action flagged as expanded stays closed when its parent is
        // closed, or when its parent comes later in the list and has not been opened yet.
        if (node->parent() == nullptr || node->parent()->isExpanded()) node->setExpanded(true);
    }
    scrollToItem(rootNode_, QAbstractItemView::PositionAtTop);
}

void CActionTreeCtrl::PlaceUnderParentNames(const ActionItemList& items, QTreeWidgetItem* fallback) {
    // A node reaches the view with its whole subtree: nodes under a shown parent wait and go in together,
    // so the view hears of one insertion per shown parent instead of one per action.
    WaitingNodes waitingByShownParent;
    MakeNodes(items, fallback, waitingByShownParent);
    for (auto it = waitingByShownParent.begin(); it != waitingByShownParent.end(); ++it)
        it.key()->addChildren(it.value());
}

// Builds one node per item and attaches it to the node named as its parent. The list must name
// parents before their children: a parent without a node yet is not found, and the child then goes
// under the fallback. With A under the root and B under A, A waits for the root while B joins A
// directly, so both enter the view in one insertion.
void CActionTreeCtrl::MakeNodes(const ActionItemList& items, QTreeWidgetItem* fallback,
                                WaitingNodes& waiting) {
    nameIndex_.MakeRoomFor(items.size());
    for (CActionItem* item : items) {
        QTreeWidgetItem* parent = FindNodeByName(item->GetParentName());
        if (parent == nullptr) parent = fallback;
        QTreeWidgetItem* node = NewNode(item, parent);
        // Only a node that is already in a tree has a tree widget. Adding to it would notify the
        // view at once, which is why those children wait.
        if (parent->treeWidget() != nullptr) {
            waiting[parent].append(node);
        } else {
            parent->addChild(node);
        }
    }
}

// Removes every node below the root but keeps the root and the items. An open label edit is
// cancelled first, since its node is about to go, and the items drop their node pointers before
// those nodes are deleted.
void CActionTreeCtrl::DeleteAllNodes() {
    if (rootNode_ == nullptr) return;
    labelEditing_->Cancel();
    if (actionItems_ != nullptr) {
        for (CActionItem* item : *actionItems_) item->SetTreeNode(nullptr, nullptr);
    }
    // Nodes still waiting for FinishPlacing are not yet children of a shown node, so removing the
    // root's children would miss them.
    for (const QList<QTreeWidgetItem*>& waiting : std::as_const(placing_)) qDeleteAll(waiting);
    placing_.clear();
    qDeleteAll(rootNode_->takeChildren());
}

// Rewrites the item list in tree order and refreshes the parent and previous sibling names from
// the nodes' positions. Nothing is touched, not even cleared, when the document cannot be edited.
void CActionTreeCtrl::RebuildItemList() {
    if (actionItems_ == nullptr || rootNode_ == nullptr || !IsEditable(1)) return;
    actionItems_->clear();
    std::vector<QTreeWidgetItem*> pending{rootNode_};
    // Pre-order: each visited node files its children, which are then visited before its next sibling.
    while (!pending.empty()) {
        QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        CActionItem* visited = ItemOf(node);
        const CText childParentName = visited->GetChildParentName();
        // Starts empty for each parent, so a first child records no previous sibling.
        QString previousSibling;
        for (int i = 0; i < node->childCount(); ++i) {
            CActionItem* child = ItemOf(node->child(i));
            child->SetParentName(visited->GetName());
            child->SetSpecificationParentName(childParentName);
            child->SetPreviousSiblingName(previousSibling);
            previousSibling = child->GetName();
        }
        // Pushed from last to first because the stack returns the newest entry: for children A and
        // B, B goes in before A, and A is visited with its whole subtree before B.
        for (int i = node->childCount() - 1; i >= 0; --i) pending.push_back(node->child(i));
        if (node != rootNode_) actionItems_->append(visited);
    }
}

// Counts one for each specification and one for each container. An If with two containers holding
// a single action without containers gives 1 + 3 + 1 = 5. CollectSpecifications uses the number to
// reserve room.
int32_t CActionTreeCtrl::CountSpecifications() const {
    int32_t count = 1;  // the root's container
    if (rootNode_ == nullptr) return count;
    for (QTreeWidgetItemIterator it(rootNode_); *it != nullptr; ++it) {
        if (*it == rootNode_) continue;
        const CActionItem* item = ItemOf(*it);
        count += (item->Specification() != nullptr ? 1 : 0) + item->GetContainerCount();
    }
    return count;
}

// The entries are clones rather than the items' own specifications. An entry is null where cloning
// gave nothing.
std::vector<TQuerySpecification*> CActionTreeCtrl::CollectSpecifications() {
    std::vector<TQuerySpecification*> specifications;
    specifications.reserve(static_cast<size_t>(CountSpecifications()));
    if (rootNode_ != nullptr) CollectNode(rootNode_, CText(), specifications);
    return specifications;
}

// Emits the action, its first container, its children and then the remaining containers. An If A
// with containers C1 and C2 and a child S gives A, C1, S, C2, so C2 is listed before a following
// Else that names it as parent.
void CActionTreeCtrl::CollectNode(QTreeWidgetItem* node, const CText& inheritedParent,
                                  std::vector<TQuerySpecification*>& out) {
    // Read through the const accessors and named on the copies: collecting marks nothing edited, so the
    // next save still copies only what was.
    const CActionItem* item = ItemOf(node);
    const TQuerySpecification* specification = item->Specification();
    const CText storedName = item->StoredName();
    if (specification != nullptr) {
        const int32_t type = item->GetType();
        // An Else If or Else is a sibling in this tree but is written into the second container of
        // the action it continues. Without such a container it falls back to the inherited parent.
        const CText* continued =
            type == action_type::kElseIf || type == action_type::kElse
                ? SecondContainerNameOfPreviousSibling(
                      node->parent(), node->parent() ? node->parent()->indexOfChild(node) : 0)
                : nullptr;
        TQuerySpecification* copy = CloneUnlinked(*specification);
        if (copy != nullptr) {
            copy->SetName(storedName);
            copy->SetParentName(continued != nullptr ? *continued : inheritedParent);
        }
        out.push_back(copy);
    }
    const auto containerCopy = [&](int32_t index) {
        TQuerySpecification* copy = CloneUnlinked(*item->Container(index));
        // Where the node has no specification, there is no action to name and the container copy
        // keeps the parent name it came with.
        if (copy != nullptr && specification != nullptr) copy->SetParentName(storedName);
        return copy;
    };
    // An action without containers passes its own parent on, so children below it are written into
    // the nearest container above.
    CText childrenParent = inheritedParent;
    if (item->GetContainerCount() > 0) {
        childrenParent = item->Container(0)->Name();
        out.push_back(containerCopy(0));
    }
    for (int i = 0; i < node->childCount(); ++i) CollectNode(node->child(i), childrenParent, out);
    for (int32_t i = 1; i < item->GetContainerCount(); ++i) out.push_back(containerCopy(i));
}

std::optional<WrittenActions> CActionTreeCtrl::CollectWrittenActions() {
    if (rootNode_ == nullptr) return std::nullopt;
    // The patch is tried only while the shape is unchanged. If it gives up halfway, the entries it
    // already replaced do no harm, because the walk clears the list and starts over.
    if (!writtenShapeKept_ || !PatchWritten()) WalkWritten();
    // Below the root every action names the container it goes into; one that names none has no place.
    return !written_.empty() && writtenUnplaced_ == 0 ? std::optional(written_) : std::nullopt;
}

// PatchWritten and StoreOpenWindows start from this set. An edited item that is not in it keeps
// its old entry in the written list until the next full walk, unless a change in a neighbour pulls
// it in.
void CActionTreeCtrl::NoteMayBeEdited(const CActionItem& item, bool may) {
    if (may)
        mayBeEdited_.insert(&item);
    else
        mayBeEdited_.remove(&item);
}

void CActionTreeCtrl::StoreOpenWindows() {
    // Storing may hand out specifications, which adds to the set.
    std::vector<QTreeWidgetItem*> nodes;
    for (const CActionItem* item : std::as_const(mayBeEdited_))
        if (item->GetEditorWindow() != nullptr || item->GetHtmlWindow() != nullptr)
            nodes.push_back(item->GetTreeNode());
    for (QTreeWidgetItem* node : nodes) ItemOf(node)->StoreOpenWindows();
}

namespace {

// The counter is shared by all trees and starts at 1, so two walks never have the same number and
// a place recorded by an older walk or another tree does not match the current one.
uint64_t NextWalk() {
    static uint64_t walks = 0;
    return ++walks;
}

// Whether the copies take the same entries of the written list.
bool SameEntries(const CActionItem::WrittenCopies& a, const CActionItem::WrittenCopies& b) {
    const auto present = [](const WrittenAction& copy) { return copy != nullptr; };
    return present(a.action) == present(b.action) && a.containers.size() == b.containers.size() &&
           std::equal(a.containers.begin(), a.containers.end(), b.containers.begin(),
                      [&](const auto& x, const auto& y) { return present(x) == present(y); });
}

// Calls write(index, copy) for each copy that has an entry in the list at the place.
template <class Write>
void ForEachEntry(const CActionItem::WrittenCopies& copies, const CActionItem::WrittenPlace& place,
                  Write write) {
    // The item's entries lie in two runs with its children between them. With first at 5, the
    // action is at 5, the first container at 6, a single child at 7, and rest is 8 for the second
    // container. An absent copy takes no slot, so the ones after it in the same run move up.
    size_t at = place.first;
    if (copies.action != nullptr) write(at++, copies.action);
    if (!copies.containers.empty() && copies.containers.front() != nullptr)
        write(at, copies.containers.front());
    at = place.rest;
    for (size_t i = 1; i < copies.containers.size(); ++i)
        if (copies.containers[i] != nullptr) write(at++, copies.containers[i]);
}

bool IsContinuation(const CActionItem& item) {
    return item.Specification() != nullptr &&
           (item.GetType() == action_type::kElseIf || item.GetType() == action_type::kElse);
}

const CText kNoContainer;

}  // namespace

// Builds the written list from nothing and gives each visited item a new place. The reserved size,
// two entries per action plus one, is only an estimate, and the list may grow past it.
void CActionTreeCtrl::WalkWritten() {
    written_.clear();
    if (actionItems_ != nullptr) written_.reserve(static_cast<size_t>(actionItems_->size()) * 2 + 1);
    CollectWritten(rootNode_, 0, {kNoContainer, 0}, NextWalk());
    // The first entry belongs to the root and may lack a parent, so counting starts behind it. The
    // check for an empty list keeps begin() + 1 valid.
    writtenUnplaced_ =
        written_.empty()
            ? 0
            : static_cast<size_t>(std::count_if(written_.begin() + 1, written_.end(), [](const auto& action) {
                  return action->ParentName().IsEmpty();
              }));
    writtenShapeKept_ = true;
}

// The order and the parent names of CollectNode, from each item's written copies.
void CActionTreeCtrl::CollectWritten(QTreeWidgetItem* node, int index, const WrittenParent& inherited,
                                     uint64_t walk) {
    CActionItem* item = ItemOf(node);
    const WrittenParent parent = ParentWrittenInto(node, index, inherited);
    const CActionItem::WrittenCopies& copies = item->CopiesForWriting(parent.name, parent.serial);
    CActionItem::WrittenPlace& place = item->writtenPlace;
    // Recorded before anything is pushed, so the current size is the index of this item's first
    // entry. The position of the remaining containers is still unknown and is filled in after the
    // children.
    place = {written_.size(), 0, index, walk};
    if (copies.action != nullptr) written_.push_back(copies.action);
    // The serial goes along with the name, so a child's copies are requested with both the name
    // and the write serial of the action they go into.
    const WrittenParent childrenParent =
        item->GetContainerCount() > 0 ? WrittenParent{item->Container(0)->Name(), copies.serial} : inherited;
    if (!copies.containers.empty() && copies.containers.front() != nullptr)
        written_.push_back(copies.containers.front());
    for (int i = 0; i < node->childCount(); ++i) CollectWritten(node->child(i), i, childrenParent, walk);
    // The place is a reference into the item, so this completes the record made above, now that
    // the whole subtree has taken its entries.
    place.rest = written_.size();
    for (size_t i = 1; i < copies.containers.size(); ++i)
        if (copies.containers[i] != nullptr) written_.push_back(copies.containers[i]);
}

// Both the walk and the patch take the parent from here, which keeps their results the same. A
// non-null name implies an index of at least 1, so reading the child at index - 1 is valid.
CActionTreeCtrl::WrittenParent CActionTreeCtrl::ParentWrittenInto(const QTreeWidgetItem* node, int index,
                                                                  const WrittenParent& inherited) const {
    if (!IsContinuation(*ItemOf(node))) return inherited;
    const CText* continued = SecondContainerNameOfPreviousSibling(node->parent(), index);
    // A continued action goes into the second container of its previous sibling, whose copies came first.
    return continued != nullptr
               ? WrittenParent{*continued, ItemOf(node->parent()->child(index - 1))->WrittenSerial()}
               : inherited;
}

// Finds for a single node what the walk passes down from above: the first container of the nearest
// ancestor that has one. Ancestors without containers are skipped, as in the walk.
CActionTreeCtrl::WrittenParent CActionTreeCtrl::InheritedParent(const QTreeWidgetItem* node) const {
    for (const QTreeWidgetItem* above = node->parent(); above != nullptr; above = above->parent()) {
        const CActionItem* item = ItemOf(above);
        if (item->GetContainerCount() > 0) return {item->Container(0)->Name(), item->WrittenSerial()};
    }
    return {kNoContainer, 0};
}

// Renews the entries of possibly edited items without visiting the whole tree. Returning false
// means the list can no longer be fixed in place and needs a full walk.
bool CActionTreeCtrl::PatchWritten() {
    // The root is no placed item: it is copied at every save, as the walk copies it.
    std::vector<QTreeWidgetItem*> pending{rootNode_};
    for (const CActionItem* item : std::as_const(mayBeEdited_)) pending.push_back(item->GetTreeNode());
    // The root is reached by every walk, so its number tells which walk the current list came
    // from.
    const uint64_t walk = ItemOf(rootNode_)->writtenPlace.walk;
    while (!pending.empty()) {
        QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        // A node the last walk did not reach has no entries to patch.
        if (ItemOf(node)->writtenPlace.walk != walk || !RecopyInPlace(node, pending)) return false;
    }
    return true;
}

// Copies one item again and puts the results into its old slots. Nodes whose parent name or serial
// may have changed with it are added to pending, and a node with an unchanged serial adds none,
// which is what ends the spread.
bool CActionTreeCtrl::RecopyInPlace(QTreeWidgetItem* node, std::vector<QTreeWidgetItem*>& pending) {
    CActionItem* item = ItemOf(node);
    // Taken by value because the next request for copies may replace the ones the item keeps, and
    // the old ones are needed for the comparisons below.
    const CActionItem::WrittenCopies before = item->LastWrittenCopies();
    const CActionItem::WrittenPlace& place = item->writtenPlace;
    const WrittenParent parent = ParentWrittenInto(node, place.siblingIndex, InheritedParent(node));
    const CActionItem::WrittenCopies& copies = item->CopiesForWriting(parent.name, parent.serial);
    if (copies.serial == before.serial) return true;
    // A copy that appeared or vanished would shift every later entry, and the positions stored in
    // other items would be wrong.
    if (!SameEntries(before, copies)) return false;
    ForEachEntry(copies, place, [this](size_t at, const WrittenAction& copy) {
        // Keeps writtenUnplaced_ equal to what a full walk would count, again leaving out entry 0.
        // An entry without a parent before and after gives -1 + 1, so the count stays; one that
        // gains a parent lowers it by 1. The old entry has to be read before it is overwritten.
        if (at > 0 && written_[at]->ParentName().IsEmpty()) --writtenUnplaced_;
        if (at > 0 && copy->ParentName().IsEmpty()) ++writtenUnplaced_;
        written_[at] = copy;
    });
    // The children go into the first container; an Else If or Else after it may continue the second.
    const bool firstRenamed = !before.containers.empty() && (before.containers.front() == nullptr ||
                                                             !before.containers.front()->Name().EqualCase(
                                                                 item->Container(0)->Name(), true));
    if (firstRenamed)
        for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
    QTreeWidgetItem* parentNode = node->parent();
    // The stored sibling index still holds here, since any insertion, removal or move would have
    // led to a full walk. Unlike the children, a continuing sibling is added without checking
    // whether the container's name changed, because this item's serial did.
    const int next = place.siblingIndex + 1;
    if (parentNode != nullptr && next < parentNode->childCount() &&
        IsContinuation(*ItemOf(parentNode->child(next))))
        pending.push_back(parentNode->child(next));
    return true;
}

// Takes the index of the continuing node, not of its predecessor. With If, Else If and Else at 0,
// 1 and 2, the Else gets the second container of the Else If; with a Group directly before it, the
// result is null. The pointer refers to the container's own name and must not outlive the
// container.
const CText* CActionTreeCtrl::SecondContainerNameOfPreviousSibling(const QTreeWidgetItem* parent,
                                                                   int index) const {
    if (parent == nullptr || index <= 0) return nullptr;
    const CActionItem* previous = ItemOf(parent->child(index - 1));
    if ((previous->GetType() != action_type::kIf && previous->GetType() != action_type::kElseIf) ||
        previous->GetContainerCount() < 2) {
        return nullptr;
    }
    const CText& name = previous->Container(1)->Name();
    return name.IsEmpty() ? nullptr : &name;
}

// Without insertAfter the node goes to the end and the item's previous sibling name is left alone.
// Otherwise insertAfter must be a child of parent, since its index decides the position.
QTreeWidgetItem* CActionTreeCtrl::InsertActionItem(CActionItem* item, QTreeWidgetItem* parent,
                                                   QTreeWidgetItem* insertAfter) {
    QTreeWidgetItem* node = NewNode(item, parent);
    int position = parent->childCount();
    if (insertAfter != nullptr) {
        item->SetPreviousSiblingName(insertAfter->text(kActionColumn));
        position = parent->indexOfChild(insertAfter) + 1;
    }
    parent->insertChild(position, node);
    return node;
}

// Links item and node in both directions but does not attach the node, so the caller has to add it
// to the parent. The parent's name comes from its displayed text, which for the root is the text
// set by SetRootText.
QTreeWidgetItem* CActionTreeCtrl::NewNode(CActionItem* item, const QTreeWidgetItem* parent) {
    item->Rename(item->GetName());
    item->SetParentName(parent->text(kActionColumn));
    auto* node = new QTreeWidgetItem(ColumnTexts(item));
    const int image = ActionImage(item->GetType(), item->Specification());
    SetNodeImages(node, image, image);
    node->setData(kActionColumn, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    item->SetTreeNode(node, this);
    return node;
}

QStringList CActionTreeCtrl::ColumnTexts(const CActionItem* item) {
    const uint16_t attributes = item->GetAttributeBits();
    QStringList texts{item->GetName(), attributes != 0 ? QString::number(attributes) : QString(),
                      item->GetDataSourceName(), item->GetComment()};
    // A column without text is left unset: most rows have no comment and many no data source.
    while (texts.size() > 1 && texts.back().isEmpty()) texts.removeLast();
    return texts;
}

// Makes an item that is in neither the tree nor the item list yet. The name may come back changed
// by MakeUniqueName, so callers should read it from the item. An empty name yields null.
std::unique_ptr<CActionItem> CActionTreeCtrl::NewActionItem(int32_t type, const QString& name) {
    if (name.isEmpty()) return nullptr;
    QString unique = name;
    MakeUniqueName(unique);
    auto item = std::make_unique<CActionItem>(type, unique);
    item->SetSpecification(CreateSpecificationForType(type));
    AddNewContainers(item.get());
    return item;
}

// Must run once per new item, after its type is set. If and Else If get two containers, the first
// for their children and the second for an Else If or Else that continues them, and are therefore
// tested before the general container types.
void CActionTreeCtrl::AddNewContainers(CActionItem* item) {
    const int32_t type = item->GetType();
    int containers = 0;
    if (type == action_type::kIf || type == action_type::kElseIf) {
        containers = 2;
    } else if (IsContainerType(type) || type == kRootActionType) {
        containers = 1;
    }
    for (int i = 0; i < containers; ++i) item->AddContainer(new TContainerSpecification());
    item->NameContainers(containerCounter_);
}

TQuerySpecification* CActionTreeCtrl::CreateSpecificationForType(int32_t type) const {
    TQuerySpecification* specification = NewSpecificationForType(type);
    if (specification != nullptr) specification->SetDocument(queryDocument_);
    return specification;
}

// Shortens a name from its end until its encoded form fits the limit in bytes. With a limit of 5
// in UTF-8, "caféé" takes 7 bytes, loses one character and fits as "café". A surrogate pair is
// removed as a whole, so no half character remains. Text that cannot be encoded gives an empty
// string.
QString CActionTreeCtrl::CutToStoredName(const QString& name, TextEncoding encoding, qsizetype limit) {
    QString cut = name;
    QByteArray stored;
    while (!cut.isEmpty() && EncodeModelText(cut, encoding, &stored) && stored.size() > limit) {
        cut.chop(cut.size() > 1 && cut.back().isLowSurrogate() ? 2 : 1);
    }
    return EncodeModelText(cut, encoding, &stored) ? cut : QString();
}

// Replaces spaces and, if the name is taken, tries the base with 1, 2 and so on. When "Search2" is
// taken, "Search1" is tried first, so gaps are filled before higher numbers are used.
void CActionTreeCtrl::MakeUniqueName(QString& name) const {
    name.replace(' ', '_');
    if (!ItemExistsByName(name, nullptr)) return;
    const QString base = StripTrailingDigits(name);
    for (int number = 1;; ++number) {
        const QString digits = QString::number(number);
        // Measured in UTF-8, which never takes fewer bytes than windows-1252.
        const QString kept =
            CutToStoredName(base, TextEncoding::Utf8, qsizetype(kMaxActionNameLength) - digits.size());
        if (kept.isEmpty()) {
            name = base;
            return;
        }
        const QString candidate = kept + digits;
        if (!ItemExistsByName(candidate, nullptr)) {
            name = candidate;
            return;
        }
    }
}

bool CActionTreeCtrl::ItemExistsByName(const QString& name, const CActionItem* excepted) const {
    return nameIndex_.Contains(name, excepted);
}

QTreeWidgetItem* CActionTreeCtrl::FindNodeByName(const QString& name) const {
    const CActionItem* item = name.isEmpty() ? nullptr : nameIndex_.Find(name);
    return item != nullptr ? item->GetTreeNode() : nullptr;
}

// Relies on the order of the action type constants: a type whose value lies between kGroup and
// kForLoop counts as a container, so a new constant there gets one as well.
bool CActionTreeCtrl::IsContainerType(int32_t type) {
    return (type >= action_type::kGroup && type <= action_type::kForLoop) ||
           type == action_type::kSearchBuilder || type == action_type::kNewRecordBuilder;
}

// Marks everything above the node up to the root, but not the node itself.
void CActionTreeCtrl::MarkAncestorsChanged(QTreeWidgetItem* node) {
    if (node == nullptr) return;
    for (QTreeWidgetItem* ancestor = node->parent(); ancestor != nullptr; ancestor = ancestor->parent()) {
        if (CActionItem* item = ItemOf(ancestor)) item->changed = 1;
    }
}

// Returns null for an empty or multiple selection. The root counts as a selection here, unlike in
// CanOpenSelected.
CActionItem* CActionTreeCtrl::GetSelectedActionItem() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.size() == 1 ? ItemOf(selected.front()) : nullptr;
}

bool CActionTreeCtrl::CanOpenSelected() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.size() == 1 && selected.front() != rootNode_ &&
           !OpensNothing(ItemOf(selected.front())->GetType());
}

// Another test by range: it holds only while the types that can be queried lie between kSearch and
// kDirectDbms.
bool CActionTreeCtrl::CanQuerySelected() const {
    const CActionItem* item = GetSelectedActionItem();
    return item != nullptr && item->GetType() >= action_type::kSearch &&
           item->GetType() <= action_type::kDirectDbms;
}

void CActionTreeCtrl::SetRootText(const QString& text) {
    if (rootNode_ != nullptr) rootNode_->setText(kActionColumn, text);
}

// Opens from the root downwards, so each node's parents are already open when its turn comes.
// Nodes that are open are skipped and send no signal.
void CActionTreeCtrl::ExpandWithAncestors(QTreeWidgetItem* node) {
    std::vector<QTreeWidgetItem*> chain;
    for (QTreeWidgetItem* each = node; each != nullptr; each = each->parent()) chain.push_back(each);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!(*it)->isExpanded()) (*it)->setExpanded(true);
    }
}

// An item may be outside any tree or in another one, so it must belong to this control and have a
// node before its row is touched.
void CActionTreeCtrl::RefreshAttributes(CActionItem* item) {
    if (item == nullptr || item->GetTreeControl() != this || item->GetTreeNode() == nullptr || !IsEditable(1))
        return;
    item->GetTreeNode()->setText(kAttributesColumn, QString::number(item->GetAttributeBits()));
}

// The root shows the file's comment instead of one from its item. A refresh also reports the
// document as modified and marks the ancestors, so it should be called only after a real change.
void CActionTreeCtrl::RefreshComment(QTreeWidgetItem* node) {
    if (node == nullptr || !IsEditable(1)) return;
    const CActionItem* item = node == rootNode_ ? nullptr : ItemOf(node);
    node->setText(kCommentsColumn, item != nullptr ? item->GetComment() : fileComment_);
    NotifyModified();
    MarkAncestorsChanged(node);
}

// Only ever raises the counter, so numbers can be reported in any order: 3, 7 and 5 leave it at 7.
void CActionTreeCtrl::RaiseContainerCounter(int32_t number) {
    if (number > containerCounter_) containerCounter_ = number;
}

// The answer comes from the parent windows through a message, and a result of zero means the
// document cannot be edited.
bool CActionTreeCtrl::IsEditable(WPARAM silent) {
    return SendToParents(this, WM_QUERY_EDITABLE, silent, 0) != 0;
}

// Works only while the tree sits directly in a View that has a document; otherwise the path is
// empty.
QString CActionTreeCtrl::DocumentPath() const {
    const auto* view = dynamic_cast<const View*>(parentWidget());
    return view != nullptr && view->GetDocument() != nullptr ? view->GetDocument()->PathName() : QString();
}

// Asking for the tip can change the action: the contents of an open Branch editor are saved into
// it first, so that the target read afterwards is the one the user sees.
QString CActionTreeCtrl::BranchTipText(const QTreeWidgetItem* node) {
    CActionItem* item = node != nullptr ? ItemOf(node) : nullptr;
    if (item == nullptr) return QString();
    // An open Branch editor may hold a destination the action does not have yet.
    if (CActionWindow* editor = item->GetEditorWindow(); editor && item->GetType() == action_type::kBranch)
        editor->SaveAction();
    const std::optional<BranchTarget> target = BranchTargetOf(*item, DocumentPath());
    return target ? BranchTargetTip(*target) : QString();
}

bool CActionTreeCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The event's position is relative to the viewport, as itemAt expects, while showText
        // needs the global one. Empty space gives a null node and so an empty tip, and the event
        // then goes on to the base class.
        const QString tip = BranchTipText(itemAt(help->pos()));
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, viewport());
            return true;
        }
    }
    return CDragTreeCtrl::viewportEvent(event);
}
