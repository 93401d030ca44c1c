/*
 * Keeps an ordered array of keys with bounds-checked access, and builds form buttons with their
 * default texts from resources. SetCount drops the old keys, so it must come before any SetKey.
 */
#include "builders/KeyOrder.h"

#include "builders/resources/BuilderIds.h"

using namespace BuilderIds;

int32_t TKeyOrder::LoadKeys(const QList<uint32_t>& keys) {
    SetCount(static_cast<int32_t>(keys.size()));
    for (int32_t i = 0; i < count_; ++i) keys_[i] = static_cast<int32_t>(keys[i]);
    return count_;
}

void TKeyOrder::SetCount(int32_t n) {
    keys_.reset();
    count_ = n > 0 ? n : 0;
    // The array form of make_unique zeroes its elements, which is what makes new keys 0; a
    // negative count has become 0 and allocates nothing.
    if (count_ != 0) keys_ = std::make_unique<int32_t[]>(static_cast<size_t>(count_));
}

int32_t TKeyOrder::GetKey(int32_t index) const {
    return index >= 0 && index < count_ ? keys_[index] : -1;
}

void TKeyOrder::SetKey(int32_t index, int32_t key) {
    if (index >= 0 && index < count_) keys_[index] = key;
}

const char* THtmlButton::GetTypeName() const {
    switch (type) {
        case kReset:
            return "RESET";
        case kFind:
        case kSave:
        case kDelete:
            return "SUBMIT";
        default:
            return "UNKNOWN";
    }
}

std::unique_ptr<THtmlButton> MakeDefaultButton(int32_t type) {
    // The reset texts also serve any type not matched below, while the button keeps the type it
    // was given.
    ResourceId label = IDS_RESET_LABEL, caption = IDS_RESET_CAPTION;
    if (type == THtmlButton::kFind) {
        label = IDS_FIND_LABEL;
        caption = IDS_FIND_CAPTION;
    } else if (type == THtmlButton::kSave) {
        label = IDS_SAVE_LABEL;
        caption = IDS_SAVE_CAPTION;
    } else if (type == THtmlButton::kDelete) {
        label = IDS_DELETE_LABEL;
        caption = IDS_DELETE_CAPTION;
    }
    return std::make_unique<THtmlButton>(LoadResourceString(label), LoadResourceString(caption), type);
}
