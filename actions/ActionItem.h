#pragma once

#include "actions/ActionWindow.h"
#include "model/QueryDocument.h"
#include "shell/services/ActionTreeServices.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CActionTreeCtrl;
class CDSPref;
class CText;
class QTreeWidgetItem;
class TQuerySpecification;
struct DataSourceRecord;

// Attribute bits of an action, shown in the tree's Attributes column.
namespace action_attribute {
inline constexpr uint16_t kResultsHtml = 1;
inline constexpr uint16_t kNoResultsHtml = 2;
inline constexpr uint16_t kErrorHtml = 4;
inline constexpr uint16_t kPush = kPushAttributeBit;
}  // namespace action_attribute

// One action of an open application file as the editor holds it: its type and name, its own copy of the
// specification (never the document's) with the container specifications between it and its children,
// its place in the tree by names, and the windows open on it (not owned).
class CActionItem : public IActionItem {
  public:
    CActionItem();
    CActionItem(int32_t type, const QString& name);
    ~CActionItem() override;
    CActionItem(const CActionItem&) = delete;
    CActionItem& operator=(const CActionItem&) = delete;

    // A copy without windows or tree; its specification and containers are independent clones.
    std::unique_ptr<CActionItem> Clone() const;

    int32_t GetType() const { return type_; }
    int32_t GetActionType() const override { return type_; }
    // For an editor that changes the action's kind along with its specification.
    void SetType(int32_t type);
    QString GetName() const override { return name_; }
    const QString& GetPreviousName() const { return previousName_; }
    // False, with nothing changed, when the stored name's encoding cannot hold a character of the name.
    bool Rename(const QString& name);
    // The name as the file stores it: in the encoding of the specification's name (new names in UTF-8).
    CText StoredName() const;
    void RefreshWindowTitles();

    const QString& GetParentName() const { return parentName_; }
    const QString& GetPreviousParentName() const { return previousParentName_; }
    void SetParentName(const QString& name);
    const QString& GetPreviousSiblingName() const { return previousSiblingName_; }
    const QString& GetPreviousPreviousSiblingName() const { return previousPreviousSiblingName_; }
    void SetPreviousSiblingName(const QString& name);
    void SetSpecificationParentName(const CText& name);
    void SetContainersParentName();
    // The name the children's specifications give as their parent: the first container's, else the item's.
    CText GetChildParentName() const;
    // Names every container "ContainerSpecif_N" from the tree's counter, raised before each use.
    void NameContainers(int32_t& containerCounter);

    // The specification to change: a save copies the action again after this, for the caller may change it.
    // A caller that keeps the pointer beyond its turn of the event loop must be one of the item's windows.
    TQuerySpecification* GetSpecification() const override {
        MayBeEdited();
        return specification_.get();
    }
    // The specification to read, which leaves the copy the last save wrote standing.
    const TQuerySpecification* Specification() const { return specification_.get(); }
    // The specification for a search that only reads it (its search engine is set and cleared): not taken
    // for an edit.
    TQuerySpecification* SearchedSpecification() const { return specification_.get(); }
    void SetSpecification(TQuerySpecification* specification) override;
    void UpdateAttributes();
    uint16_t GetAttributeBits() const override { return attributeBits_; }
    void SetAttributeBits(uint16_t bits) override { attributeBits_ = bits; }

    int32_t GetContainerCount() const { return static_cast<int32_t>(containers_.size()); }
    // A container to change, or to read (Container).
    TQuerySpecification* GetContainer(int32_t index) const;
    const TQuerySpecification* Container(int32_t index) const;
    void AddContainer(TQuerySpecification* container);
    void RemoveLastContainer();

    bool GetTypeName(QString& name) const override;
    QString GetComment() const;
    bool IsExpanded() const { return expanded_ != 0; }
    void SetExpanded(bool expanded);
    bool UsesDataSource() const override;
    // The kind code of the action's data source; 0 without one.
    uint32_t GetDataSourceKind() const;
    // The action's own data source; empty when it uses the file's default or none.
    QString GetDataSourceName() const;

    // Data source of the action (ActionItemDataSource.cpp). Each changes nothing while the file may not
    // be modified or the action has no data source.
    // Writes the descriptor (an empty one when null or not open in the browser) into the specification.
    void ApplyDataSource(const CDSPref* descriptor) override;
    // Lets the user choose the data source, stored once the browser has opened it; picked learns whether
    // the action has one afterwards, unless the action is gone by then or the user has chosen again since
    // (the latest choice wins, whichever open ends last). With onlyWhenUnset an action that already has
    // one keeps it without asking.
    void PickDataSource(bool onlyWhenUnset, std::function<void(bool picked)> picked) override;
    // The data source the user chooses in the browser's dialog, starting from the action's, ready to open;
    // null when the action takes none or the user cancels.
    std::unique_ptr<CDSPref> ChooseDataSource();
    // Numbers a new choice of data source for the action; an open that ends applies its data source only
    // while it is for the latest choice.
    uint32_t TakeDataSourceChoice() { return ++dataSourceChoices_; }
    bool IsLatestDataSourceChoice(uint32_t choice) const { return choice == dataSourceChoices_; }
    // No specification, no data source of its own kind, or an unset one.
    bool LacksDataSource() const override;
    // Qualifies the table names of a Search, Insert, Update or Delete action from the browser's current
    // catalog and records their columns; nothing for a null descriptor.
    void QualifyTablesFromCatalog(const CDSPref* descriptor) override;

    // The windows open on the action; the item only refers to them. The HTML window is its MDI frame.
    CActionWindow* GetEditorWindow() const { return editorWindow_; }
    void SetEditorWindow(CActionWindow* window);
    QWidget* GetHtmlWindow() const { return htmlWindow_; }
    void SetHtmlWindow(QWidget* window);
    // The open windows write their controls into the specification; the HTML window's answer when one
    // is open, else the editor's, else 0.
    int32_t StoreOpenWindows();
    void ReloadOpenWindows();
    // Closes the open windows (the editor storing itself as it closes) and forgets them.
    void CloseOpenWindows();
    // Makes the open HTML window show the page; false without one, so that the caller opens one.
    bool RefreshHtmlWindow(int32_t pageId) override;
    void ApplyOptionsToHtmlWindow() override;
    QRect GetEditorWindowRect() const override { return editorFrameRect; }
    void RefreshComment() override;
    QRect editorFrameRect;
    QRect htmlFrameRect;

    // What a save writes of the item: the action and then its containers in order, none for a missing
    // specification.
    struct WrittenCopies {
        WrittenAction action;
        std::vector<WrittenAction> containers;
        // Numbers these copies among all items' copies ever made: a container's name is the same while the
        // copies of its item are.
        uint64_t serial = 0;
        // The copies the parent's container was in when the action was last found to name it.
        uint64_t parentSerial = 0;
    };
    // The copies of the action named as the child of parentName, and of its containers, for a save. The
    // copies of the last save serve again while the item has not been edited since and names the same
    // parent; else the specification takes its stored name and parent and is copied again.
    // parentSerial numbers the copies of the item whose container parentName names: while it is the one
    // the action was last found under, the names are not compared again.
    const WrittenCopies& CopiesForWriting(const CText& parentName, uint64_t parentSerial);
    // The specifications the file was read into as the item's copies, the action's (null for none) and its
    // containers' in order, when they are what a save would copy of the item as it was loaded from them.
    void AdoptReadCopies(WrittenAction action, std::vector<WrittenAction> containers);
    uint64_t WrittenSerial() const { return written_.serial; }
    const WrittenCopies& LastWrittenCopies() const { return written_; }
    // Where the tree's written list holds the copies, as its last walk over the tree found them: the action
    // and then the first container from first, the other containers from rest (after the children's), each
    // only when it is not null; the node's index among its siblings; and the walk, which no other shares.
    struct WrittenPlace {
        size_t first = 0;
        size_t rest = 0;
        int siblingIndex = 0;
        uint64_t walk = 0;
    };
    WrittenPlace writtenPlace;

    // Null once the item is gone: for answers that come later.
    QPointer<QObject> Lifetime() { return &lifetime_; }

    QTreeWidgetItem* GetTreeNode() const { return treeNode_; }
    CActionTreeCtrl* GetTreeControl() const { return tree_; }
    // A placed item is found by name in its tree until it leaves the tree or the tree goes.
    void SetTreeNode(QTreeWidgetItem* node, CActionTreeCtrl* tree);

    int32_t changed = 0;
    int32_t newAction = 0;
    int32_t insertedMark = 0;
    // Where the item stood before its last move by dragging or grouping; empty when Undo has nothing to
    // move back.
    QString moveUndoParentName;
    QString moveUndoPreviousSiblingName;

  private:
    // The specification or a container may be changed from now on: the next save copies the item again.
    void MayBeEdited() const { SetMayBeEdited(true); }
    // Also tells the tree, which keeps the placed items a save copies again.
    void SetMayBeEdited(bool may) const;
    // Whether the tree's name index holds the item: while it has a node in a tree.
    bool IsPlaced() const { return tree_ != nullptr && treeNode_ != nullptr; }
    const DataSourceRecord* StoredDataSource() const;
    // Asks the tree's window chain, silently, whether the file may be modified; true outside a tree.
    bool IsEditable() const;
    // Shows the new data source in the tree and tells the browser and the document.
    void ShowDataSourceChange(const CDSPref& descriptor);
    int32_t type_ = 8;
    QString name_;
    QString previousName_;
    // The HTML window as the item talks to it; null when none is open.
    IHtmlWindow* HtmlWindowInterface() const;

    QPointer<CActionWindow> editorWindow_;
    // Goes with the item: what is answered later holds a QPointer to it and drops the answer once it is gone.
    QObject lifetime_;
    // Counts the data sources the user chose; an open that ends is applied only for the latest choice.
    uint32_t dataSourceChoices_ = 0;
    QPointer<QWidget> htmlWindow_;
    uint16_t attributeBits_ = 0;
    std::unique_ptr<TQuerySpecification> specification_;
    std::vector<std::unique_ptr<TQuerySpecification>> containers_;
    WrittenCopies written_;
    // Whether the specification or a container may differ from its written copy: set whenever one is handed
    // out to be changed, and kept while a window that writes into them is open.
    mutable bool mayBeEdited_ = true;
    QTreeWidgetItem* treeNode_ = nullptr;
    QString previousParentName_;
    QString previousPreviousSiblingName_;
    QString parentName_;
    QString previousSiblingName_;
    CActionTreeCtrl* tree_ = nullptr;
    int32_t expanded_ = 0;
};

// A clone of the specification, unlinked from any document and tree; null when cloning fails.
TQuerySpecification* CloneUnlinked(const TQuerySpecification& specification);
