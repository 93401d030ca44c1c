/*
 * Stores the tables of a statement in a vector and searches it from the front, so the earliest
 * match wins.
 */
#include "datasources/generators/TableAliasArray.h"

void CTableAliasArray::Add(const CText& bareName, const CText& fullName, const CText& alias) {
    // Braces follow the member order, alias before fullName, which differs from the parameter
    // order.
    entries_.push_back({bareName, alias, fullName});
}

const TTableAlias* CTableAliasArray::Find(const CText& name) const {
    for (const TTableAlias& entry : entries_) {
        if (entry.bareName == name || entry.fullName == name) return &entry;
    }
    return nullptr;
}
