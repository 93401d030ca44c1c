#include "engine/VariableReadMemo.h"

#include <string_view>

#include "engine/EngineText.h"
#include "model/runtime/VariableServices.h"

namespace {

std::string_view View(const CText& text) {
    return {Chars(text), text.GetCharacterCount()};
}

}  // namespace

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

bool VariableReadMemo::Find(const Stamp& stamp, const CText& name, const CText& scope, CText& value,
                            bool& found) {
    if (!StillValid(stamp)) return false;
    const std::string_view wantedName = View(name), wantedScope = View(scope);
    for (Read& read : reads_) {
        if (!read.used || read.name != wantedName || read.scope != wantedScope) continue;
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
    read.name = View(name);
    read.scope = View(scope);
    read.value = View(value);
    read.foundIn = foundIn;
    read.clockBefore = clockBefore;
    read.used = true;
}
