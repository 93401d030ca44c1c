#pragma once
// Fixed-size records stored by value in one byte buffer. Records are raw bytes copied in and out, never
// constructed or destroyed by the array; record i starts at byte i x record size. The element capacity
// grows in steps of 4 records (a first single record takes exactly one), and from 64 KiB of records on
// by at least half, over the byte buffer's own growth rule; growing never hands bytes of the buffer back.
// Operations report failure by -1 or null and leave the array unchanged.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/Data.h"

class CDynamicArray : public CData {
  public:
    explicit CDynamicArray(uint32_t recordSize);
    CDynamicArray(const CDynamicArray& other);
    CDynamicArray& operator=(const CDynamicArray& other);
    ~CDynamicArray() override = default;

    // Records in use: the byte length divided by the record size.
    uint32_t GetCount() const;
    uint32_t GetRecordSize() const { return recordSize_; }
    // Records for which room has been requested; the bytes underneath may allow more.
    uint32_t GetElementCapacity() const { return elementCapacity_; }
    uint32_t ByteOffset(uint32_t index) const { return index * recordSize_; }

    // Each copies one record of record size bytes from the pointer (a null pointer inserts zeros) and
    // returns the index used. An index beyond the end appends. The record may lie inside this array.
    int32_t Add(const void* record);
    int32_t Prepend(const void* record);
    int32_t InsertAt(uint32_t index, const void* record);

    // -1 when the index is out of range (at or beyond the count).
    int32_t RemoveAt(uint32_t index);
    int32_t GetAt(uint32_t index, void* destination) const;
    int32_t SetAt(uint32_t index, const void* record);
    // The record inside the storage, valid until the storage next changes; null when out of range.
    void* ElementAt(uint32_t index);
    const void* ElementAt(uint32_t index) const;

    // Releases the storage; returns the former count.
    uint32_t RemoveAll();

    using CData::Assign;
    // Copies the other's bytes; when the other is an array and all of it was copied, also its record
    // size and element capacity. A copy that cannot get room leaves this array unchanged.
    void Assign(const CData& other) override;

    // Room for n records (see the growth rule); false when none could be made.
    virtual bool SetElementCapacity(uint32_t n);

  protected:
    // The common case of Add without a call: a record of size bytes (the caller's compile-time record
    // size, so that neither the count nor the copy needs a division or a call) appended in room already
    // requested. False when room must be made first.
    bool AppendWithinRoom(const void* record, uint32_t size) {
        if (record == nullptr || size != recordSize_ || length_ % size != 0 ||
            length_ / size >= elementCapacity_ || capacity_ - length_ < size)
            return false;
        std::memmove(buffer_ + length_, record, size);
        length_ += size;
        return true;
    }

  private:
    uint32_t elementCapacity_ = 0;
    uint32_t recordSize_;
};

// A record array of one record type. Records are copied as raw bytes, so the type must be trivially
// copyable; a type that owns resources fails to compile here.
template <typename Record>
class CRecordArray : public CDynamicArray {
    static_assert(std::is_trivially_copyable_v<Record>, "records are copied as raw bytes");

  public:
    CRecordArray() : CDynamicArray(sizeof(Record)) {}

    int32_t Add(const Record& record) {
        const uint32_t count = GetLength() / sizeof(Record);
        return AppendWithinRoom(&record, sizeof(Record)) ? static_cast<int32_t>(count)
                                                         : CDynamicArray::Add(&record);
    }
    int32_t Prepend(const Record& record) { return CDynamicArray::Prepend(&record); }
    int32_t InsertAt(uint32_t index, const Record& record) { return CDynamicArray::InsertAt(index, &record); }
    int32_t GetAt(uint32_t index, Record& destination) const {
        return CDynamicArray::GetAt(index, &destination);
    }
    int32_t SetAt(uint32_t index, const Record& record) { return CDynamicArray::SetAt(index, &record); }
    Record* ElementAt(uint32_t index) { return static_cast<Record*>(CDynamicArray::ElementAt(index)); }
    const Record* ElementAt(uint32_t index) const {
        return static_cast<const Record*>(CDynamicArray::ElementAt(index));
    }
};
