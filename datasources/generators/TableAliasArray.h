#pragma once
// The tables of one statement with the aliases made for them, in the order the tables were first met.

#include <cstdint>
#include <vector>

#include "foundation/Text.h"

struct TTableAlias {
    CText bareName;  // the name after its last "."
    CText alias;
    CText fullName;  // as listed, owner prefix included
};

class CTableAliasArray {
  public:
    void Add(const CText& bareName, const CText& fullName, const CText& alias);
    // The first entry whose bare or full name equals name, ASCII case ignored; null when none.
    const TTableAlias* Find(const CText& name) const;
    void RemoveAll() { entries_.clear(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
    const TTableAlias& GetAt(uint32_t index) const { return entries_[index]; }

  private:
    std::vector<TTableAlias> entries_;
};
