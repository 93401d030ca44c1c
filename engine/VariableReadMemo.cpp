/*
 * Remembers recent variable reads in a small ring and answers a repeated read from it. Find and
 * Keep both go through StillValid, which empties the ring when the stamp differs, so the entries
 * in use share one stamp. Keep takes the next slot in turn without looking for an earlier entry of
 * the same name and scope.
 */
#include "engine/VariableReadMemo.h"

#include <cstring>

#include "datasources/format/TextView.h"
#include "model/runtime/VariableServices.h"

VariableReadMemo::Stamp VariableReadMemo::StoresStamp(const VariableStore& userStore,
                                                      const VariableStore& localStore) {
    return {userStore.GetChangeCount(), localStore.GetChangeCount()};
}

bool VariableReadMemo::StillValid(const Stamp& stamp) {
    if (stamp.IsCounted() && stamp.userChanges == stamp_.userChanges &&
        stamp.localChanges == stamp_.localChanges)
        return true;
    Forget();
    stamp_ = stamp;
    return false;
}

uint64_t VariableReadMemo::NameKey(std::string_view name) {
    uint64_t key = name.size();
    if (name.size() < 4) {
        for (const char c : name) key = key * 131 + static_cast<uint8_t>(c);
        return key;
    }
    // The two four-byte reads overlap in names under eight bytes: "abcde" gives "abcd" and "bcde".
    // Names alike in length and at both ends share a key, so Find still compares the full name.
    uint32_t first = 0, last = 0;
    std::memcpy(&first, name.data(), sizeof first);
    std::memcpy(&last, name.data() + name.size() - sizeof last, sizeof last);
    return key ^ (uint64_t{first} << 8) ^ (uint64_t{last} << 32);
}

void VariableReadMemo::Forget() {
    for (Read& read : reads_) read.used = false;
}

bool VariableReadMemo::Find(const Stamp& stamp, std::string_view name, std::string_view scope, CText& value,
                            bool& found) {
    if (!StillValid(stamp)) return false;
    const uint64_t key = NameKey(name);
    for (Read& read : reads_) {
        if (!read.used || read.nameKey != key || read.name != name || read.scope != scope) continue;
        // An entry that found nothing has no store and so no clock to check; it lasts until the
        // stamp changes, its slot is reused or Forget is called.
        if (read.foundIn != nullptr && read.foundIn->GetClockUnit() != read.clockBefore) {
            read.used = false;
            return false;
        }
        value.Assign(read.value.data(), static_cast<uint32_t>(read.value.size()));
        found = read.foundIn != nullptr;
        return true;
    }
    return false;
}

void VariableReadMemo::Keep(const Stamp& stamp, const CText& name, const CText& scope, const CText& value,
                            const VariableStore* foundIn, uint32_t clockBefore) {
    if (!stamp.IsCounted() || value.GetCharacterCount() > kLongestKept ||
        name.GetCharacterCount() > kLongestKept || scope.GetCharacterCount() > kLongestKept)
        return;
    // Called for its effect: entries of an older stamp must go before this one joins the ring.
    StillValid(stamp);
    Read& read = reads_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % reads_.size();
    read.name = ViewOf(name);
    read.nameKey = NameKey(read.name);
    read.scope = ViewOf(scope);
    read.value = ViewOf(value);
    read.foundIn = foundIn;
    read.clockBefore = clockBefore;
    read.used = true;
}
