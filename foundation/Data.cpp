/*
 * Keeps a resizable run of bytes as a block, its capacity and the length in use. Assign and
 * Replace obtain room through SetCapacity, which picks a size and leaves the block work to
 * Allocate and Reallocate. When memory runs out they return with the old contents in place and
 * report nothing, so a caller who must know has to check the result. Both also accept a source
 * inside the buffer's own block.
 */
#include "foundation/Data.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kSmallStep = 16;
constexpr uint32_t kLargeStep = 4096;
constexpr uint32_t kShrinkSlack = 32;

const char kEmptyString[] = "";

// The capacity chosen for a request of n bytes by a buffer that holds capacity bytes.
uint32_t GrownCapacity(uint32_t capacity, uint32_t n) {
    // A first block and a shrinking one get exactly the size asked for; only growth is rounded up.
    if (capacity == 0 || n <= capacity) return n;
    const uint64_t step = capacity <= kLargeStep ? kSmallStep : kLargeStep;
    // The result is always above n: with a capacity of 100, a request for 105 gives 96 + 16 = 112.
    // The sums use 64 bits so that they cannot wrap before the final cap.
    uint64_t grown = (n & ~(step - 1)) + step;
    if (capacity >= CData::kProportionalGrowthFrom) {
        const uint64_t halfAgain = capacity + uint64_t{capacity} / 2;
        grown = std::max(grown, (halfAgain + step - 1) & ~(step - 1));
    }
    return static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX));
}

}  // namespace

CData::CData() = default;

CData::CData(uint32_t initialCapacity) {
    SetCapacity(initialCapacity);
}

CData::CData(const CData& other) {
    CData::Assign(other);
}

CData::~CData() {
    CData::Free();
}

CData& CData::operator=(const CData& other) {
    Assign(other);
    return *this;
}

bool CData::SetCapacity(uint32_t n) {
    // A block less than 32 bytes too large is kept: at a capacity of 100, a request for 69 changes
    // nothing, while 68 shrinks it.
    if (n <= capacity_ && capacity_ - n < kShrinkSlack) return true;
    const uint32_t m = GrownCapacity(capacity_, n);
    char* block;
    if (buffer_ == nullptr) {
        block = static_cast<char*>(Allocate(m));
        if (block != nullptr) block[0] = '\0';
    } else {
        block = static_cast<char*>(Reallocate(buffer_, capacity_, m));
    }
    // Null is a failure only when bytes were asked for, since shrinking to 0 frees the block. On
    // failure the members still describe the old block.
    if (block == nullptr && m > 0) return false;
    buffer_ = block;
    capacity_ = m;
    length_ = std::min(length_, m);
    return true;
}

void CData::Free() {
    // Must come first, because Clear writes into the block.
    Clear();
    buffer_ = static_cast<char*>(FreeBuffer(buffer_, capacity_));
    capacity_ = 0;
}

void CData::Clear() {
    length_ = 0;
    if (buffer_ != nullptr) buffer_[0] = '\0';
}

bool CData::EqualBytes(const void* p, uint32_t n) const {
    if (length_ != n) return false;
    return n == 0 || (p != nullptr && std::memcmp(buffer_, p, n) == 0);
}

bool CData::Equal(const CData& other) const {
    return EqualBytes(other.buffer_, other.length_);
}

void CData::Assign(const void* p, uint32_t n) {
    if (IsInsideBlock(p)) {
        // A range of our own bytes: move it to the start, no room needed.
        n = std::min(n, capacity_ - static_cast<uint32_t>(static_cast<const char*>(p) - buffer_));
    } else if (!SetCapacity(n)) {
        return;
    }
    n = std::min(n, capacity_);
    // After a request for 0 bytes there may be no block at all.
    if (buffer_ == nullptr) return;
    // The source may overlap the start of the block, hence memmove. A null p copies nothing and
    // just sets the length over the bytes already there.
    if (p != nullptr && p != buffer_) std::memmove(buffer_, p, n);
    length_ = n;
}

void CData::Assign(const CData& other) {
    if (&other == this) return;
    if (!SetCapacity(other.length_) || capacity_ < other.length_) return;
    if (buffer_ == nullptr) return;
    if (other.buffer_ != nullptr && other.length_ > 0) std::memcpy(buffer_, other.buffer_, other.length_);
    length_ = other.length_;
}

uint32_t CData::CopyRangeOut(void* dst, uint32_t dstSize, uint32_t start, uint32_t count) const {
    if (dst == nullptr || start > length_) return 0;
    // With length 10, start 7, count 5 and room for 8, the 3 bytes left after start are copied.
    const uint32_t copied = std::min(dstSize, std::min(count, length_ - start));
    if (copied > 0) std::memcpy(dst, buffer_ + start, copied);
    return copied;
}

uint32_t CData::CopyOut(void* dst, uint32_t dstSize) const {
    return CData::CopyRangeOut(dst, dstSize, 0, length_);
}

void CData::CopyRangeTo(CData& target, uint32_t start, uint32_t count) const {
    start = std::min(start, length_);
    // The target may be this very object; Assign then moves the range to the front of the block.
    target.Assign(PointerAt(start), std::min(count, length_ - start));
}

void CData::CopyTo(CData& target) const {
    target.Assign(*this);
}

void CData::ReplaceWithNumber(uint32_t start, uint32_t count, int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the NUL.
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%" PRId32, value);
    Replace(start, count, digits, static_cast<uint32_t>(n));
}

void CData::Replace(uint32_t start, uint32_t count, const void* p, uint32_t n) {
    if (length_ == 0) {
        Assign(p, n);
        return;
    }
    if (IsInsideBlock(p)) {
        // The block may move or its tail shift under the source: splice from a copy.
        n = std::min(n, capacity_ - static_cast<uint32_t>(static_cast<const char*>(p) - buffer_));
        // At least one byte is requested, so that null can only mean failure.
        void* copy = Allocate(n > 0 ? n : 1);
        if (copy == nullptr) return;
        std::memcpy(copy, p, n);
        // The copy lies outside the block, so this call does not come back to this branch.
        Replace(start, count, copy, n);
        FreeBuffer(copy, n);
        return;
    }
    start = std::min(start, length_);
    count = std::min(count, length_ - start);
    if (n > count) {
        const uint64_t growth = n - count;
        if (length_ + growth > UINT32_MAX || capacity_ + growth > UINT32_MAX) return;
        if (length_ + growth > capacity_ && !SetCapacity(static_cast<uint32_t>(capacity_ + growth))) return;
    }
    // The tail has to move before the new bytes overwrite it: replacing "cd" in "abcdef" by "XYZ"
    // first moves "ef" from 4 to 5, then gives "abXYZef".
    if (n != count) std::memmove(buffer_ + start + n, buffer_ + start + count, length_ - start - count);
    if (p != nullptr && n > 0) std::memcpy(buffer_ + start, p, n);
    length_ = length_ + n - count;
}

void CData::Replace(uint32_t start, uint32_t count, const CData& other) {
    Replace(start, count, other.buffer_, other.length_);
}

const char* CData::PointerAt(uint32_t position) const {
    // A position equal to the length is allowed and points just past the contents.
    if (buffer_ == nullptr || position > length_) return kEmptyString;
    return buffer_ + position;
}

void* CData::Allocate(uint32_t size) {
    return std::malloc(size);
}

void* CData::Reallocate(void* block, uint32_t /*oldSize*/, uint32_t newSize) {
    // What realloc does with size 0 varies between C libraries, so this case is freed explicitly.
    // When realloc fails, the old block stays valid, which SetCapacity relies on.
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

void* CData::FreeBuffer(void* block, uint32_t /*size*/) {
    std::free(block);
    return nullptr;
}
