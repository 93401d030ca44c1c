/*
 * Keeps the state of one action, its names, attribute bits, specification and containers, in step
 * with the tree it is placed in, its open windows and the detached copies used for writing. The
 * flag mayBeEdited_ ties this together: changing a specification or handing one out for writing
 * sets it, and CopiesForWriting clones again when it is set. New code that changes a specification
 * must set it too, or older copies would be handed out again. Parent names are the exception,
 * because CopiesForWriting checks and sets them itself.
 */
#include "actions/ActionItem.h"

#include "actions/ActionTreeCtrl.h"
#include "actions/ActionTypes.h"
#include "actions/resources/ActionIds.h"
#include "foundation/Text.h"
#include "model/QuerySpecification.h"
#include "model/specs/SourceSpecification.h"
#include "platform/ModelText.h"

#include <QWidget>

namespace {

// Longest name a specification takes, in characters.
constexpr qsizetype kMaxSpecificationName = 255;

}  // namespace

// The caller owns the copy. Its document and tree node are cleared, so it does not point back into
// the tree it came from and can be kept apart from it.
TQuerySpecification* CloneUnlinked(const TQuerySpecification& specification) {
    TQuerySpecification* copy = specification.Clone(nullptr);
    if (copy == nullptr) return nullptr;
    copy->SetDocument(nullptr);
    copy->SetTreeNode(nullptr);
    return copy;
}

CActionItem::CActionItem() = default;

CActionItem::CActionItem(int32_t type, const QString& name) : type_(type), name_(name) {}

CActionItem::~CActionItem() {
    // Takes the item out of the tree's name index and edited set, which would otherwise keep the
    // address of a freed object. The tree must therefore still exist when a placed item is
    // destroyed.
    SetTreeNode(nullptr, nullptr);
}

// Leaves the old tree while tree_ still points to it, then joins the new one. The edited flag
// survives the move and is reported to the new tree. Null for both just takes the item out.
void CActionItem::SetTreeNode(QTreeWidgetItem* node, CActionTreeCtrl* tree) {
    if (IsPlaced()) {
        tree_->NameIndex().Remove(this);
        tree_->NoteMayBeEdited(*this, false);
    }
    treeNode_ = node;
    tree_ = tree;
    if (IsPlaced()) {
        tree_->NameIndex().Add(this);
        tree_->NoteMayBeEdited(*this, mayBeEdited_);
    }
}

// Const, because const getters such as GetContainer mark the item as well.
void CActionItem::SetMayBeEdited(bool may) const {
    // A placed item that may be edited is in its tree's set already.
    if (may == mayBeEdited_) return;
    mayBeEdited_ = may;
    if (IsPlaced()) tree_->NoteMayBeEdited(*this, may);
}

void CActionItem::SetType(int32_t type) {
    // The kind decides which container the action goes into.
    if (type != type_) MayBeEdited();
    type_ = type;
}

// An open window may write into the specification at any time, so attaching one marks the item.
// Detaching it does not clear the mark, since what the window wrote still has to be copied.
void CActionItem::SetEditorWindow(CActionWindow* window) {
    editorWindow_ = window;
    if (window != nullptr) MayBeEdited();
}

void CActionItem::SetHtmlWindow(QWidget* window) {
    htmlWindow_ = window;
    if (window != nullptr) MayBeEdited();
}

std::unique_ptr<CActionItem> CActionItem::Clone() const {
    auto copy = std::make_unique<CActionItem>(type_, name_);
    copy->parentName_ = parentName_;
    copy->previousSiblingName_ = previousSiblingName_;
    copy->previousParentName_ = previousParentName_;
    copy->previousPreviousSiblingName_ = previousPreviousSiblingName_;
    copy->attributeBits_ = attributeBits_;
    copy->editorFrameRect = editorFrameRect;
    copy->htmlFrameRect = htmlFrameRect;
    copy->changed = changed;
    copy->newAction = newAction;
    copy->expanded_ = expanded_;
    // Set directly, since SetSpecification would run UpdateAttributes and could add to the bits
    // just copied.
    if (specification_) copy->specification_.reset(CloneUnlinked(*specification_));
    for (const auto& container : containers_) copy->AddContainer(CloneUnlinked(*container));
    return copy;
}

// Returns false with nothing changed when the stored encoding cannot hold the name, which is why
// the conversion comes first. The item keeps the full name, while the specification takes the
// first 255 characters.
bool CActionItem::Rename(const QString& name) {
    if (specification_) {
        CText stored = specification_->Name();
        if (!CStringToText(name.left(kMaxSpecificationName), stored)) return false;
        // A change only beyond character 255 leaves the stored name equal, and then the copies for
        // writing remain good.
        if (!stored.EqualCase(specification_->Name(), true)) MayBeEdited();
        specification_->SetName(stored);
    }
    // Taken out before name_ changes and put back afterwards, so that the index sees the old name
    // on Remove and the new one on Add.
    if (IsPlaced()) tree_->NameIndex().Remove(this);
    previousName_ = name_;
    name_ = name;
    if (IsPlaced()) tree_->NameIndex().Add(this);
    RefreshWindowTitles();
    return true;
}

CText CActionItem::StoredName() const {
    CText stored;
    if (specification_) stored = specification_->Name();
    // A name the stored encoding cannot hold never got past Rename; a new name is UTF-8.
    const QString name = name_.left(kMaxSpecificationName);
    StoreStringInText(name, stored);
    return stored;
}

void CActionItem::RefreshWindowTitles() {
    if (editorWindow_) editorWindow_->RefreshTitle();
    if (IHtmlWindow* html = HtmlWindowInterface()) html->RefreshTitle();
}

void CActionItem::SetParentName(const QString& name) {
    // Without this return, setting the same name twice would lose the previous one: after A and
    // then B, a second B would leave B as both.
    if (name == parentName_) return;
    previousParentName_ = parentName_;
    parentName_ = name;
}

void CActionItem::SetPreviousSiblingName(const QString& name) {
    if (name == previousSiblingName_) return;
    previousPreviousSiblingName_ = previousSiblingName_;
    previousSiblingName_ = name;
}

// Does not mark the item, because CopiesForWriting compares the parent's name on its own.
void CActionItem::SetSpecificationParentName(const CText& name) {
    if (specification_) specification_->SetParentName(name);
}

void CActionItem::SetContainersParentName() {
    const CText name = StoredName();
    for (const auto& container : containers_) container->SetParentName(name);
}

// Children belong to the first container if there is one, otherwise to the action itself. The
// containers in turn name the action as their parent.
CText CActionItem::GetChildParentName() const {
    return containers_.empty() ? StoredName() : containers_.front()->Name();
}

// The counter belongs to the caller and runs on from one action to the next: at 4, two containers
// get the numbers 5 and 6 and the counter is left at 6.
void CActionItem::NameContainers(int32_t& containerCounter) {
    const QString prefix = LoadResourceString(ActionIds::IDS_CONTAINER_PREFIX);
    if (!containers_.empty()) MayBeEdited();
    for (const auto& container : containers_) {
        CText name;
        CStringToText(QString("%1_%2").arg(prefix).arg(++containerCounter), name, TextEncoding::Utf8);
        container->SetName(name);
    }
}

// Takes ownership. The item is marked even when the pointer is the one it already holds, as its
// contents may have been rewritten.
void CActionItem::SetSpecification(TQuerySpecification* specification) {
    MayBeEdited();
    // Handing back the one it holds (after rewriting it in place) must not free it.
    if (specification != specification_.get()) specification_.reset(specification);
    UpdateAttributes();
}

// Only sets bits and clears none, so bits from before the call stay.
void CActionItem::UpdateAttributes() {
    if (!specification_) return;
    CText text;
    specification_->GetResultsHtml(text);
    if (!text.IsEmpty() && type_ != 13) attributeBits_ |= action_attribute::kResultsHtml;
    specification_->GetNoResultsHtml(text);
    if (!text.IsEmpty()) attributeBits_ |= action_attribute::kNoResultsHtml;
    specification_->GetErrorHtml(text);
    if (!text.IsEmpty()) attributeBits_ |= action_attribute::kErrorHtml;
    if (specification_->GetPushFlag() != 0) attributeBits_ |= action_attribute::kPush;
}

TQuerySpecification* CActionItem::GetContainer(int32_t index) const {
    if (index < 0 || index >= GetContainerCount()) return nullptr;
    // The caller can write through the pointer it gets, so the item counts as edited from here on.
    // Container reads without this effect.
    MayBeEdited();
    return containers_[static_cast<size_t>(index)].get();
}

const TQuerySpecification* CActionItem::Container(int32_t index) const {
    return index >= 0 && index < GetContainerCount() ? containers_[static_cast<size_t>(index)].get()
                                                     : nullptr;
}

void CActionItem::AddContainer(TQuerySpecification* container) {
    // Takes ownership otherwise. The action's own specification is refused, because two owners
    // would free it twice.
    if (container == nullptr || container == specification_.get()) return;
    MayBeEdited();
    containers_.emplace_back(container);
}

void CActionItem::RemoveLastContainer() {
    MayBeEdited();
    if (!containers_.empty()) containers_.pop_back();
}

namespace {

// Counts from 1, which leaves 0 free to mean that no copies of the parent are known.
uint64_t NextCopiesSerial() {
    static uint64_t made = 0;
    return ++made;
}

}  // namespace

// Returns the kept copies, renewed only if the item may be edited, the parent differs or the
// container count changed. The serial is a shortcut for the parent test: if the parent's copies
// still have serial 7, names are not compared; if they were remade as 8, only a different parent
// name forces a new copy here. A parentSerial of 0 forces new copies for an item with a
// specification. The reference shows the new contents after a later call.
const CActionItem::WrittenCopies& CActionItem::CopiesForWriting(const CText& parentName,
                                                                uint64_t parentSerial) {
    // A container added since shows in the count; every other change of a container went through
    // GetContainer.
    const bool sameParent = !specification_ || (written_.action && parentSerial != 0 &&
                                                (written_.parentSerial == parentSerial ||
                                                 written_.action->ParentName().EqualCase(parentName, true)));
    if (mayBeEdited_ || !sameParent || written_.containers.size() != containers_.size()) {
        written_.action = nullptr;
        if (specification_) {
            // The names go into the live specification and containers before the cloning, because
            // the copies take them from there.
            specification_->SetName(StoredName());
            specification_->SetParentName(parentName);
            SetContainersParentName();
            written_.action.reset(CloneUnlinked(*specification_));
        }
        written_.containers.clear();
        for (const auto& container : containers_) written_.containers.emplace_back(CloneUnlinked(*container));
        written_.serial = NextCopiesSerial();
    }
    // Noted even when the copies were kept, so that the next call can match by serial alone.
    written_.parentSerial = parentSerial;
    // An open window writes into the specification it was given whenever it stores itself.
    SetMayBeEdited(editorWindow_ != nullptr || htmlWindow_ != nullptr);
    return written_;
}

// Takes over ready-made copies, which spares the first cloning. They are dropped, and the edited
// flag left alone, unless specification, container count and names all agree with the item.
void CActionItem::AdoptReadCopies(WrittenAction action, std::vector<WrittenAction> containers) {
    const CText name = StoredName();
    if ((action != nullptr) != (specification_ != nullptr) || containers.size() != containers_.size() ||
        (action != nullptr && !action->Name().EqualCase(name, true)))
        return;
    // The containers name the action as their parent, as a save names them.
    if (action != nullptr)
        for (const WrittenAction& container : containers)
            if (container == nullptr || !container->ParentName().EqualCase(name, true)) return;
    // No real serial is 0, so the next CopiesForWriting compares the parent's name instead of its
    // serial.
    written_ = {std::move(action), std::move(containers), NextCopiesSerial(), 0};
    SetMayBeEdited(false);
}

bool CActionItem::GetTypeName(QString& name) const {
    name.clear();
    const ActionTypeInfo* info = FindActionType(type_);
    return info != nullptr && Resources::Instance().LoadString(static_cast<ResourceId>(info->nameId), &name);
}

void CActionItem::RefreshComment() {
    if (tree_ != nullptr) tree_->RefreshComment(treeNode_);
}

QString CActionItem::GetComment() const {
    if (!specification_) return QString();
    CText comment;
    specification_->GetComment(comment);
    return TextToString(comment);
}

void CActionItem::SetExpanded(bool expanded) {
    expanded_ = expanded ? 1 : 0;
    // Stops here if the specification has the flag already, so that the item is not marked and
    // copied again for nothing.
    if (!specification_ || specification_->GetExpandedFlag() == expanded_) return;
    MayBeEdited();
    specification_->SetExpandedFlag(static_cast<uint8_t>(expanded_));
}

bool CActionItem::UsesDataSource() const {
    const ActionTypeInfo* info = FindActionType(type_);
    return info != nullptr && info->usesDataSource;
}

// Showing an action never resolves its record: one that follows the file's default data source must
// keep following it.
const DataSourceRecord* CActionItem::StoredDataSource() const {
    // The cast gives null for an item without a specification as well as for one of another class.
    const auto* source = dynamic_cast<const TSourceSpecification*>(specification_.get());
    return source != nullptr && UsesDataSource() ? &source->GetStoredDataSourceRecord() : nullptr;
}

uint32_t CActionItem::GetDataSourceKind() const {
    const DataSourceRecord* record = StoredDataSource();
    return record != nullptr ? record->kind : 0;
}

QString CActionItem::GetDataSourceName() const {
    const DataSourceRecord* record = StoredDataSource();
    // An action that follows the default data source gives an empty name, just as one without a
    // record does.
    if (record == nullptr || record->kind == 0 || record->kind == kDefaultDataSourceKind) return QString();
    return TextToString(record->dataSourceName);
}

void CActionItem::ApplyOptionsToHtmlWindow() {
    if (IHtmlWindow* html = HtmlWindowInterface()) html->ApplyOptions();
}

IHtmlWindow* CActionItem::HtmlWindowInterface() const {
    // Null when no window is attached or the attached one does not implement the interface, so
    // callers need just one test.
    return dynamic_cast<IHtmlWindow*>(htmlWindow_.data());
}

int32_t CActionItem::StoreOpenWindows() {
    int32_t answer = editorWindow_ ? editorWindow_->SaveAction() : 0;
    if (IHtmlWindow* html = HtmlWindowInterface()) answer = html->StoreAllPages();
    return answer;
}

void CActionItem::ReloadOpenWindows() {
    if (editorWindow_) editorWindow_->RefreshFromAction();
    if (IHtmlWindow* html = HtmlWindowInterface()) html->LoadAllPages();
}

void CActionItem::CloseOpenWindows() {
    if (editorWindow_) editorWindow_->CloseFrame();
    if (htmlWindow_) htmlWindow_->close();
    // Clears the pointers but not the edited flag, so that what the windows stored is still picked
    // up by the next CopiesForWriting.
    editorWindow_ = nullptr;
    htmlWindow_ = nullptr;
}

bool CActionItem::RefreshHtmlWindow(int32_t pageId) {
    IHtmlWindow* html = HtmlWindowInterface();
    if (html == nullptr) return false;
    html->ShowPage(pageId);
    return true;
}
