#include "engine/VariableReadMemo.h"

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

void VariableReadMemo::Forget() {
    for (Read& read : reads_) read.used = false;
}

bool VariableReadMemo::Find(const Stamp& stamp, std::string_view name, std::string_view scope, CText& value,
                            bool& found) {
    if (!StillValid(stamp)) return false;
    for (Read& read : reads_) {
        if (!read.used || read.name != name || read.scope != scope) continue;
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
    StillValid(stamp);
    Read& read = reads_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % reads_.size();
    read.name = ViewOf(name);
    read.scope = ViewOf(scope);
    read.value = ViewOf(value);
    read.foundIn = foundIn;
    read.clockBefore = clockBefore;
    read.used = true;
}
