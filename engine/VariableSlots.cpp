/*
 * Fills and maintains a hash table of variable reads that is emptied by raising a generation
 * number. Keep and KeepShape get their slot from SlotToKeep, which reuses the reference's slot or
 * takes a free one. FollowWrite carries the table across one write of the request's own: it
 * advances the stored stamp, then refreshes or marks stale the slots that the write may concern.
 */
#include "engine/VariableSlots.h"

#include <cstring>
#include <functional>
#include <optional>

#include "datasources/variables/VariableName.h"

VariableReference VariableReference::Of(std::string_view name, std::string_view scope) {
    const std::hash<std::string_view> hash;
    // The multiplier keeps an equal name and scope from cancelling to zero.
    return {name, scope, hash(name) ^ (scope.empty() ? 0 : hash(scope) * 0x9E3779B97F4A7C15ull)};
}

const TCalcEvaluator::ReadValue& VariableSlots::Slot::NumberReading() const {
    if (!numberRead_) {
        number_ = TCalcEvaluator::ReadWithDefaults(value_);
        numberRead_ = true;
    }
    return number_;
}

void VariableSlots::StartOver(const Stamp& stamp) {
    Forget();
    stamp_ = stamp;
}

void VariableSlots::Forget() {
    // Slots of an older generation count as free, so one increment frees them all without touching
    // their contents.
    ++generation_;
    taken_ = 0;
}

VariableSlots::Slot* VariableSlots::SlotToKeep(const Stamp& stamp, const VariableReference& reference,
                                              size_t valueSize) {
    if (!stamp.IsCounted() || valueSize > kLongestKept || reference.name.size() > kLongestKept ||
        reference.scope.size() > kLongestKept)
        return nullptr;
    StillValid(stamp);
    if (slots_.empty()) slots_.resize(kSlotCount);
    Slot* slot = &SlotFor(reference);
    if (slot->generation_ != generation_) {
        // With 48 of the 64 slots taken, a new read empties the table first. The slot found before
        // ended a probe past entries that are now free, so the search is made again.
        if (taken_ == kMostTaken) {
            Forget();
            slot = &SlotFor(reference);
        }
        takenSlots_[taken_] = static_cast<uint8_t>(slot - slots_.data());
        takenNameKeys_[taken_++] = NameKeyOf(reference.name);
        slot->generation_ = generation_;
        slot->key_ = reference.key;
        slot->name_ = reference.name;
        slot->scope_ = reference.scope;
    }
    return slot;
}

uint64_t VariableSlots::NameKeyOf(std::string_view name) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // The scan goes on past MaximumNameLength, though only the bytes before it are hashed, so
        // that a scope or subscript in the tail still gives 0.
        if (c == '$' || c == '[' || c == '\0') return 0;
        if (i < MaximumNameLength)
            hash = (hash ^ LowerCaseTable[static_cast<unsigned char>(c)]) * 0x100000001b3ull;
    }
    return hash | 1;
}

void VariableSlots::Fill(Slot& slot, std::string_view value, bool found, const VariableStore& stamped,
                         uint32_t clockBefore) {
    slot.value_ = value;
    slot.stale_ = false;
    // Otherwise NumberReading would return the number of the value just replaced.
    slot.numberRead_ = false;
    slot.found_ = found;
    slot.shape_ = {found ? 1 : 0, 0, 0};
    slot.stamped_ = &stamped;
    slot.clockBefore_ = clockBefore;
}

void VariableSlots::FollowWrite(const Write& write) {
    uint64_t& count = write.userStore ? stamp_.userChanges : stamp_.localChanges;
    // Any other change, or slots kept under another stamp: the next Find starts over.
    if (!stamp_.IsCounted() || count != write.countBefore || write.countAfter != write.countBefore + 1)
        return;
    const uint64_t written = NameKeyOf(write.name);
    // The default scope steers every unscoped search that finds nothing.
    static const uint64_t defaultScope = NameKeyOf("DefaultScope");
    if (written == 0 || written == defaultScope) return;
    // Moving the stamp along is what keeps the slots. A write from 7 to 8 leaves the stamp at 8;
    // one from 7 to 9 has returned above, and the next Find under the new counts empties the
    // table.
    count = write.countAfter;
    const bool refresh = write.unscopedValue != nullptr && write.unscopedValue->size() <= kLongestKept;
    std::optional<NameKey> writtenKey;
    for (size_t i = 0; i < taken_; ++i) {
        const uint64_t nameKey = takenNameKeys_[i];
        // A slot whose key is 0 may name any variable, so it is not skipped and ends up stale
        // below.
        if (nameKey != 0 && nameKey != written) continue;
        Slot& slot = slots_[takenSlots_[i]];
        // The name as written is its own key's: only another spelling is compared by the key.
        if (nameKey != 0 && slot.name_ != write.name) {
            if (!writtenKey) writtenKey.emplace(write.name.data());
            if (!NameKey::Matches(slot.name_.c_str(), writtenKey->View())) continue;
        }
        if (refresh && nameKey != 0 && slot.scope_.empty())
            Fill(slot, *write.unscopedValue, true, *write.stamped, write.clockBefore);
        else
            slot.stale_ = true;
    }
}

void VariableSlots::Keep(const Stamp& stamp, const VariableReference& reference, std::string_view value,
                         bool found, const VariableStore& stamped, uint32_t clockBefore) {
    Slot* slot = SlotToKeep(stamp, reference, value.size());
    if (slot != nullptr) Fill(*slot, value, found, stamped, clockBefore);
}

void VariableSlots::KeepShape(const Stamp& stamp, const VariableReference& reference, const VariableShape& shape,
                              const VariableStore& stamped, uint32_t clockBefore) {
    Slot* slot = SlotToKeep(stamp, reference, 0);
    if (slot == nullptr) return;
    // The slot may still hold the text of an earlier scalar read.
    slot->value_.clear();
    slot->stale_ = false;
    slot->numberRead_ = false;
    slot->found_ = true;
    slot->shape_ = shape;
    slot->stamped_ = &stamped;
    slot->clockBefore_ = clockBefore;
}
