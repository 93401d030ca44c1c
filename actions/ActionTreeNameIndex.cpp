/*
 * Keeps actions in hash buckets that ignore case: the key's hash and equality both go through
 * Fold, so "Save" and "SAVE" land together. Add and Remove use the name an item has at that
 * moment, so a name changed in between would send Remove to another bucket. Find and Contains
 * share Bucket and count the items they compare. The table holds plain pointers and deletes no
 * item.
 */
#include "actions/ActionTreeNameIndex.h"

#include "actions/ActionItem.h"

#include <algorithm>

void CActionTreeNameIndex::Add(CActionItem* item) {
    itemsByName_[{item->GetName()}].push_back(item);
}

void CActionTreeNameIndex::Remove(CActionItem* item) {
    const auto found = itemsByName_.find({item->GetName()});
    if (found == itemsByName_.end()) return;
    ItemsOfName& items = found.value();
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    // No empty bucket stays behind, so a name found in the table has at least one item.
    if (items.empty()) itemsByName_.erase(found);
}

std::vector<CActionItem*> CActionTreeNameIndex::TakeAll() {
    std::vector<CActionItem*> all;
    for (const ItemsOfName& items : std::as_const(itemsByName_))
        all.insert(all.end(), items.begin(), items.end());
    itemsByName_.clear();
    return all;
}

CActionTreeNameIndex::FoldedName CActionTreeNameIndex::Fold(QStringView name) {
    FoldedName folded;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t character = name[i].unicode();
        // A valid pair is folded as one character; a lone surrogate goes through as it is.
        if (QChar::isHighSurrogate(character) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(name[i].unicode(), name[i + 1].unicode());
            ++i;
        }
        if (character < 0x80) {
            // ASCII skips the Unicode look-up: 'Q' (81) becomes 81 + 32 = 113, 'q'.
            folded.append(
                char16_t(character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character));
        } else if (const char32_t each = QChar::toCaseFolded(character); QChar::requiresSurrogates(each)) {
            folded.append(QChar::highSurrogate(each));
            folded.append(QChar::lowSurrogate(each));
        } else {
            folded.append(char16_t(each));
        }
    }
    return folded;
}

const CActionTreeNameIndex::ItemsOfName* CActionTreeNameIndex::Bucket(const QString& name) const {
    const auto found = itemsByName_.constFind({name});
    return found == itemsByName_.cend() ? nullptr : &found.value();
}

CActionItem* CActionTreeNameIndex::Find(const QString& name) const {
    const ItemsOfName* items = Bucket(name);
    if (items == nullptr) return nullptr;
    for (CActionItem* item : *items) {
        ++probes_;
        if (item->GetName() == name) return item;
    }
    return nullptr;
}

bool CActionTreeNameIndex::Contains(const QString& name, const CActionItem* excepted) const {
    const ItemsOfName* items = Bucket(name);
    if (items == nullptr) return false;
    // Sharing the bucket is already the match; the exception lets an item change only its own
    // name's case.
    return std::any_of(items->begin(), items->end(), [this, excepted](const CActionItem* item) {
        ++probes_;
        return item != excepted;
    });
}
