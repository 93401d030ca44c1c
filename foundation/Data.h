#pragma once

#include <cstdint>

// A growable byte buffer owning one block from the C allocator. It knows how many bytes are
// allocated (capacity) and how many are in use (length), and offers one general splice (Replace)
// on which every edit of its subclasses rests. Every operation that needs room either gets it or
// leaves the object unchanged; nothing throws.
//
// The edits are virtual so that subclasses can change the storage (texts with an inline array
// never allocate) or the meaning of a length (texts count their terminating NUL). Reading the block
// is not: scanners read it on every step, and every subclass keeps its bytes in buffer_.
class CData {
  public:
    // From this size on, fixed steps would copy a growing buffer once per step (quadratic
    // appends): growth then adds at least half the current size.
    static constexpr uint32_t kProportionalGrowthFrom = 64 * 1024;

    CData();
    // Empty buffer whose first allocation is exactly initialCapacity bytes, made at once.
    explicit CData(uint32_t initialCapacity);
    CData(const CData& other);
    virtual ~CData();

    // Calls the virtual Assign(const CData&), so subclasses also copy their own bookkeeping.
    CData& operator=(const CData& other);

    // The block; null when there is none.
    char* GetData() { return buffer_; }
    const char* GetData() const { return buffer_; }

    // True when at least n bytes are available afterwards. Grows in 16-byte steps up to 4096
    // bytes, in 4096-byte steps beyond, and from 64 KiB on by at least half the capacity (rounded
    // to the 4096-byte step); shrinks only for a reduction of 32 bytes or more.
    virtual bool SetCapacity(uint32_t n);
    // Clears, then frees the block.
    virtual void Free();
    // Length 0 and a 0 byte at the start of the block; the block stays.
    virtual void Clear();
    virtual bool EqualBytes(const void* p, uint32_t n) const;
    virtual bool Equal(const CData& other) const;
    // Copies n bytes from p (p may lie inside this block). A null p makes room for n bytes and
    // sets the length without copying.
    virtual void Assign(const void* p, uint32_t n);
    // A copy of other's bytes and length, all or nothing.
    virtual void Assign(const CData& other);
    // Copy bytes out to dst (no terminator written); return the number of bytes copied.
    virtual uint32_t CopyRangeOut(void* dst, uint32_t dstSize, uint32_t start, uint32_t count) const;
    virtual uint32_t CopyOut(void* dst, uint32_t dstSize) const;
    // The target's own Assign with the bytes of the range / of this whole buffer.
    virtual void CopyRangeTo(CData& target, uint32_t start, uint32_t count) const;
    virtual void CopyTo(CData& target) const;
    // Replace with the decimal characters of value / with one byte.
    virtual void ReplaceWithNumber(uint32_t start, uint32_t count, int32_t value);
    // Inline because buffers are often built one byte at a time: a byte appended within the
    // capacity needs no splice.
    virtual void ReplaceWithChar(uint32_t start, uint32_t count, char c) {
        if (start == length_ && count == 0 && length_ != 0 && length_ < capacity_) {
            buffer_[length_++] = c;
            return;
        }
        Replace(start, count, &c, 1);
    }
    // The splice: count bytes at start are replaced by n bytes from p. A null p leaves the n
    // bytes undefined (makes room, or with n = 0 deletes). On an empty buffer it is Assign(p, n).
    virtual void Replace(uint32_t start, uint32_t count, const void* p, uint32_t n);
    virtual void Replace(uint32_t start, uint32_t count, const CData& other);

    // The byte at position (position <= length); otherwise a shared empty string, never null.
    const char* PointerAt(uint32_t position) const;

    uint32_t GetLength() const { return length_; }
    uint32_t GetCapacity() const { return capacity_; }

    // Heap primitives of the family. FreeBuffer ignores null and returns null; Reallocate with a
    // new size of 0 frees the block and returns null.
    static void* Allocate(uint32_t size);
    static void* Reallocate(void* block, uint32_t oldSize, uint32_t newSize);
    static void* FreeBuffer(void* block, uint32_t size);

  protected:
    // True when p points into this buffer's block. (Inline: every assignment asks it.)
    bool IsInsideBlock(const void* p) const {
        const auto address = reinterpret_cast<uintptr_t>(p);
        const auto start = reinterpret_cast<uintptr_t>(buffer_);
        return buffer_ != nullptr && address >= start && address - start < capacity_;
    }

    uint32_t capacity_ = 0;   // bytes allocated; 0 when there is no block
    char* buffer_ = nullptr;  // the block (or a subclass's inline storage)
    uint32_t length_ = 0;     // bytes in use
};
