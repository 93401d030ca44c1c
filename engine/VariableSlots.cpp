#include "engine/VariableSlots.h"

#include <cstring>
#include <functional>

VariableReference VariableReference::Of(std::string_view name, std::string_view scope) {
    const std::hash<std::string_view> hash;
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
        if (taken_ == kMostTaken) {
            Forget();
            slot = &SlotFor(reference);
        }
        ++taken_;
        slot->generation_ = generation_;
        slot->key_ = reference.key;
        slot->name_ = reference.name;
        slot->scope_ = reference.scope;
    }
    return slot;
}

void VariableSlots::Keep(const Stamp& stamp, const VariableReference& reference, std::string_view value,
                         bool found, const VariableStore& stamped, uint32_t clockBefore) {
    Slot* slot = SlotToKeep(stamp, reference, value.size());
    if (slot == nullptr) return;
    slot->value_ = value;
    slot->numberRead_ = false;
    slot->found_ = found;
    slot->shape_ = {found ? 1 : 0, 0, 0};
    slot->stamped_ = &stamped;
    slot->clockBefore_ = clockBefore;
}

void VariableSlots::KeepShape(const Stamp& stamp, const VariableReference& reference, const VariableShape& shape,
                              const VariableStore& stamped, uint32_t clockBefore) {
    Slot* slot = SlotToKeep(stamp, reference, 0);
    if (slot == nullptr) return;
    slot->value_.clear();
    slot->numberRead_ = false;
    slot->found_ = true;
    slot->shape_ = shape;
    slot->stamped_ = &stamped;
    slot->clockBefore_ = clockBefore;
}
