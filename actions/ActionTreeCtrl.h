#pragma once

#include "controls/DragTreeCtrl.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CActionItem;
class TQueryDocument;
class TQuerySpecification;

using ActionItemList = QList<CActionItem*>;

// The actions of one application file as a tree of four columns (action, attributes, data source,
// comments). The root node stands for the file; every other node shows one action item of the actions
// window's list, which the tree orders but does not own.
class CActionTreeCtrl : public CDragTreeCtrl {
  public:
    enum Column { kActionColumn, kAttributesColumn, kDataSourceColumn, kCommentsColumn, kColumnCount };
    // Item data roles of a node: its action item and its image index.
    static constexpr int kItemRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit CActionTreeCtrl(QWidget* parent = nullptr);
    ~CActionTreeCtrl() override;

    void InitTree(const QString& fileName);
    QTreeWidgetItem* RootNode() const { return rootNode_; }
    CActionItem* RootItem() const { return rootItem_.get(); }
    static CActionItem* ItemOf(const QTreeWidgetItem* node);

    // The document new specifications are linked to; null for none.
    void SetQueryDocument(TQueryDocument* document) { queryDocument_ = document; }
    void SetActionItems(ActionItemList* items) { actionItems_ = items; }
    void SetFileComment(const QString& comment) { fileComment_ = comment; }
    const QString& GetFileComment() const { return fileComment_; }

    // An item for a clone of a specification read from the file, taking the clone; see the parent rules.
    std::unique_ptr<CActionItem> ItemFromLoadedSpecification(TQuerySpecification* specification);
    // An item for a specification made elsewhere, with new containers; null when the file is read-only.
    std::unique_ptr<CActionItem> ItemFromSpecification(TQuerySpecification* specification);
    void PlaceItemsByParentName();
    void DeleteAllNodes();
    void RebuildItemList();
    int32_t CountSpecifications() const;
    // Clones of every specification in document order, with names and parent names of their places.
    std::vector<TQuerySpecification*> CollectSpecifications();

    QTreeWidgetItem* InsertActionItem(CActionItem* item, QTreeWidgetItem* parent,
                                      QTreeWidgetItem* insertAfter = nullptr);
    std::unique_ptr<CActionItem> NewActionItem(int32_t type, const QString& name);
    TQuerySpecification* CreateSpecificationForType(int32_t type) const;
    void MakeUniqueName(QString& name) const;
    bool ItemExistsByName(const QString& name, const CActionItem* excepted) const;
    QTreeWidgetItem* FindNodeByName(const QString& name) const;
    static bool IsContainerType(int32_t type);
    void MarkAncestorsChanged(QTreeWidgetItem* node);
    CActionItem* GetSelectedActionItem() const;
    bool CanOpenSelected() const;
    // Exactly one database action (Search, Insert, Update, Delete, Direct DBMS) is selected.
    bool CanQuerySelected() const;
    void SetRootText(const QString& text);
    void ExpandWithAncestors(QTreeWidgetItem* node);
    void RefreshAttributes(CActionItem* item);
    // Shows the comment of the node's action (the file's for the root) and reports the change.
    void RefreshComment(QTreeWidgetItem* node);
    // The tip of a Branch action's node: where it continues; empty for other nodes.
    QString BranchTipText(const QTreeWidgetItem* node) const;

    int32_t ContainerCounter() const { return containerCounter_; }
    void RaiseContainerCounter(int32_t number);

  protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString DocumentPath() const;
    // With Ctrl held the node's whole subtree follows it.
    void OnNodeExpanded(QTreeWidgetItem* node, bool expanded);
    void AddNewContainers(CActionItem* item);
    void ShowItemColumns(QTreeWidgetItem* node, const CActionItem* item) const;
    void CollectNode(QTreeWidgetItem* node, const QString& inheritedParent,
                     std::vector<TQuerySpecification*>& out);
    QString SecondContainerNameOfPreviousSibling(QTreeWidgetItem* node) const;
    bool IsEditable(WPARAM silent);

    QTreeWidgetItem* rootNode_ = nullptr;
    ActionItemList* actionItems_ = nullptr;
    TQueryDocument* queryDocument_ = nullptr;
    int32_t containerCounter_ = 0;
    QString fileComment_;
    std::unique_ptr<CActionItem> rootItem_;
    // The keys held during the mouse or key event being handled.
    Qt::KeyboardModifiers inputKeys_;
};
