#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <cstdint>
#include <vector>

class CActionItem;

// The actions placed in one tree, by name, so that finding one costs the same in a file of any size.
// Names are unique without regard to case, so the key ignores case; an exact look-up picks among the few
// actions that share it.
class CActionTreeNameIndex {
  public:
    // Adds the item under its present name; the item leaves before its name changes.
    void Add(CActionItem* item);
    void Remove(CActionItem* item);
    // Room for so many more names without the table growing on each.
    void MakeRoomFor(qsizetype moreNames) { itemsByName_.reserve(itemsByName_.size() + moreNames); }
    // Every item of the index, which is emptied.
    std::vector<CActionItem*> TakeAll();

    // The first placed item of exactly this name; null when none.
    CActionItem* Find(const QString& name) const;
    // Whether an item other than the excepted one has the name in any case.
    bool Contains(const QString& name, const CActionItem* excepted) const;
    // How many items the look-ups have compared so far: one or two per look-up whatever the tree's size.
    int64_t Probes() const { return probes_; }
    // The name folded to one case, character by character, as the look-ups compare it.
    using FoldedName = QVarLengthArray<char16_t, 64>;
    static FoldedName Fold(QStringView name);

  private:
    // A name hashed and compared without regard to case, with no folded copy kept.
    struct CaselessName {
        QString name;
        friend bool operator==(const CaselessName& a, const CaselessName& b) {
            return Fold(a.name) == Fold(b.name);
        }
        friend size_t qHash(const CaselessName& key, size_t seed) {
            const FoldedName folded = Fold(key.name);
            return qHash(QStringView(folded.data(), folded.size()), seed);
        }
    };
    // Names are seldom shared, so one item is kept in the table itself.
    using ItemsOfName = QVarLengthArray<CActionItem*, 1>;
    const ItemsOfName* Bucket(const QString& name) const;

    QHash<CaselessName, ItemsOfName> itemsByName_;
    mutable int64_t probes_ = 0;
};
