#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

class CActionItem;

// The actions placed in one tree, by name, so that finding one costs the same in a file of any size.
// Names are unique without regard to case, so the key is the case-folded name; an exact look-up picks
// among the few actions that share it.
class CActionTreeNameIndex {
  public:
    // Adds the item under its present name; the item leaves before its name changes.
    void Add(CActionItem* item);
    void Remove(CActionItem* item);
    // Every item of the index, which is emptied.
    std::vector<CActionItem*> TakeAll();

    // The first placed item of exactly this name; null when none.
    CActionItem* Find(const QString& name) const;
    // Whether an item other than the excepted one has the name in any case.
    bool Contains(const QString& name, const CActionItem* excepted) const;
    // How many items the look-ups have compared so far: one or two per look-up whatever the tree's size.
    int64_t Probes() const { return probes_; }

  private:
    const std::vector<CActionItem*>* Bucket(const QString& name) const;

    QHash<QString, std::vector<CActionItem*>> itemsByFoldedName_;
    mutable int64_t probes_ = 0;
};
