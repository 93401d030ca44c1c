#include "actions/ActionTreeNameIndex.h"

#include "actions/ActionItem.h"

#include <algorithm>

void CActionTreeNameIndex::Add(CActionItem* item) {
    itemsByFoldedName_[item->GetName().toCaseFolded()].push_back(item);
}

void CActionTreeNameIndex::Remove(CActionItem* item) {
    const auto found = itemsByFoldedName_.find(item->GetName().toCaseFolded());
    if (found == itemsByFoldedName_.end()) return;
    std::vector<CActionItem*>& items = found.value();
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    if (items.empty()) itemsByFoldedName_.erase(found);
}

std::vector<CActionItem*> CActionTreeNameIndex::TakeAll() {
    std::vector<CActionItem*> all;
    for (const std::vector<CActionItem*>& items : std::as_const(itemsByFoldedName_))
        all.insert(all.end(), items.begin(), items.end());
    itemsByFoldedName_.clear();
    return all;
}

const std::vector<CActionItem*>* CActionTreeNameIndex::Bucket(const QString& name) const {
    const auto found = itemsByFoldedName_.constFind(name.toCaseFolded());
    return found == itemsByFoldedName_.cend() ? nullptr : &found.value();
}

CActionItem* CActionTreeNameIndex::Find(const QString& name) const {
    const std::vector<CActionItem*>* items = Bucket(name);
    if (items == nullptr) return nullptr;
    for (CActionItem* item : *items) {
        ++probes_;
        if (item->GetName() == name) return item;
    }
    return nullptr;
}

bool CActionTreeNameIndex::Contains(const QString& name, const CActionItem* excepted) const {
    const std::vector<CActionItem*>* items = Bucket(name);
    if (items == nullptr) return false;
    return std::any_of(items->begin(), items->end(), [this, excepted](const CActionItem* item) {
        ++probes_;
        return item != excepted;
    });
}
