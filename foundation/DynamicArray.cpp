#include "foundation/DynamicArray.h"

#include <algorithm>
#include <cstring>
#include <vector>

CDynamicArray::CDynamicArray(uint32_t recordSize) : recordSize_(recordSize) {}

CDynamicArray::CDynamicArray(const CDynamicArray& other) : CData(), recordSize_(other.recordSize_) {
    Assign(other);
}

CDynamicArray& CDynamicArray::operator=(const CDynamicArray& other) {
    CData::operator=(other);
    return *this;
}

uint32_t CDynamicArray::GetCount() const {
    return recordSize_ == 0 ? 0 : GetLength() / recordSize_;
}

int32_t CDynamicArray::Add(const void* record) {
    return InsertAt(GetCount(), record);
}

int32_t CDynamicArray::Prepend(const void* record) {
    return InsertAt(0, record);
}

int32_t CDynamicArray::InsertAt(uint32_t index, const void* record) {
    if (recordSize_ == 0) return -1;
    // Growing may move the block, so a record taken from this array is copied out first; a null record
    // becomes zeros rather than whatever the storage held.
    std::vector<char> copy;
    if (record == nullptr || IsInsideBlock(record)) {
        copy.assign(recordSize_, 0);
        if (record != nullptr) std::memcpy(copy.data(), record, recordSize_);
        record = copy.data();
    }
    const uint32_t count = GetCount();
    if (count + 1 > elementCapacity_ && !SetElementCapacity(count + 1)) return -1;
    if (index > count) index = count;
    const uint32_t lengthBefore = GetLength();
    Replace(ByteOffset(index), 0, record, recordSize_);
    if (GetLength() != lengthBefore + recordSize_) return -1;
    return static_cast<int32_t>(index);
}

int32_t CDynamicArray::RemoveAt(uint32_t index) {
    if (index >= GetCount()) return -1;
    Replace(ByteOffset(index), recordSize_, nullptr, 0);
    return static_cast<int32_t>(index);
}

int32_t CDynamicArray::GetAt(uint32_t index, void* destination) const {
    if (index >= GetCount() || destination == nullptr) return -1;
    std::memcpy(destination, GetData() + ByteOffset(index), recordSize_);
    return static_cast<int32_t>(index);
}

int32_t CDynamicArray::SetAt(uint32_t index, const void* record) {
    if (index >= GetCount() || record == nullptr) return -1;
    std::memmove(GetData() + ByteOffset(index), record, recordSize_);
    return static_cast<int32_t>(index);
}

void* CDynamicArray::ElementAt(uint32_t index) {
    return index < GetCount() ? GetData() + ByteOffset(index) : nullptr;
}

const void* CDynamicArray::ElementAt(uint32_t index) const {
    return index < GetCount() ? GetData() + ByteOffset(index) : nullptr;
}

uint32_t CDynamicArray::RemoveAll() {
    const uint32_t count = GetCount();
    Free();
    elementCapacity_ = 0;
    return count;
}

void CDynamicArray::Assign(const CData& other) {
    if (&other == this) return;
    CData::Assign(other);
    if (GetLength() != other.GetLength()) return;
    if (const auto* array = dynamic_cast<const CDynamicArray*>(&other)) {
        recordSize_ = array->recordSize_;
        elementCapacity_ = array->elementCapacity_;
    }
}

bool CDynamicArray::SetElementCapacity(uint32_t n) {
    if (n <= elementCapacity_ && elementCapacity_ - n < 4) return true;
    uint64_t m = elementCapacity_ == 0 && n == 1 ? 1 : (n & ~uint64_t{3}) + 4;
    if (n > elementCapacity_ && uint64_t{elementCapacity_} * recordSize_ >= kProportionalGrowthFrom) {
        // Half again, but never so much that the bytes no longer fit where the 4-record step would.
        const uint64_t halfAgain = elementCapacity_ + uint64_t{elementCapacity_} / 2;
        m = std::max(m, std::min<uint64_t>(halfAgain, UINT32_MAX / recordSize_));
    }
    if (m == elementCapacity_) return false;
    const uint64_t bytes = m * recordSize_;
    if (bytes > UINT32_MAX) return false;
    // Growing within bytes the buffer already holds must not hand them back: the byte buffer's own
    // steps run ahead of the 4-record steps, and trimming to the exact size would shrink and regrow.
    const bool roomAlready = m > elementCapacity_ && bytes <= GetCapacity();
    if (!roomAlready && !SetCapacity(static_cast<uint32_t>(bytes))) return false;
    elementCapacity_ = static_cast<uint32_t>(m);
    return true;
}
