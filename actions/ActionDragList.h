#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <vector>

class CActionItem;

// Copies of actions on their way from a copy or a drag to a paste or a drop, in tree pre-order. A drop
// hands the list over by address; the clipboard holds it as bytes, so what a copy put there stays as it
// was whatever happens to the actions afterwards.
class CActionDragList : public QObject {
  public:
    explicit CActionDragList(QObject* parent = nullptr);
    ~CActionDragList() override;

    // Screen point of the drop, set when the list is handed over.
    QPoint dropPoint;
    // 1: the receiver opens the editor of each action it inserts.
    int32_t openFlag = 0;

    void Clear();
    void AddClone(const CActionItem& item);
    void Add(std::unique_ptr<CActionItem> item);
    // Null outside 0 to count - 1.
    CActionItem* GetAt(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }

    // The items with their specifications as a self-contained snapshot.
    QByteArray ToBytes() const;
    // Replaces the items with those of a snapshot; false, with no items, when the bytes are not one.
    bool FromBytes(const QByteArray& bytes);

  private:
    std::vector<std::unique_ptr<CActionItem>> items_;
};

// The action clipboard is the system clipboard under the program's actions format.
void PutActionsOnClipboard(const CActionDragList& list);
// The actions on the clipboard; an empty list when it holds none.
std::unique_ptr<CActionDragList> ActionsFromClipboard();
bool ClipboardHoldsActions();
