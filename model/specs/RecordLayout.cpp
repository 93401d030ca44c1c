/*
 * Compares fixed-size records and converts lists of them to and from their stored form, steered by
 * a RecordLayout and not by the record's type. Encoding works on a scratch copy, puts the integers
 * into file order and cuts the record to its stored size. Decoding derives the stride from the
 * item's length, passes older records through the caller's upgrade function, terminates the texts
 * and then swaps the integers into machine order. Layout offsets are not checked, so they must lie
 * within the record.
 */
#include "model/specs/RecordLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/Text.h"
#include "model/ApplicationFileFormat.h"
#include "model/FourCC.h"

namespace {

// 0x11223344 becomes 0x44332211, and a second call restores it, so one function serves both
// reading and writing.
uint32_t ReverseBytes(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// Reverses the 32-bit integers at the offsets when the machine's order differs from the wanted one.
void SwapIntegers(std::span<const uint32_t> offsets, void* record, std::endian fileOrder) {
    if (std::endian::native == fileOrder) return;
    auto* bytes = static_cast<uint8_t*>(record);
    for (uint32_t offset : offsets) {
        uint32_t value;
        // Copying through value avoids reading an integer at an address that may not be aligned
        // for one.
        std::memcpy(&value, bytes + offset, sizeof value);
        value = ReverseBytes(value);
        std::memcpy(bytes + offset, &value, sizeof value);
    }
}

// A field without a NUL yields its full width, which TerminateTexts takes as the sign that it is
// unterminated.
uint32_t TextLength(const uint8_t* field, uint32_t width) {
    const void* nul = std::memchr(field, '\0', width);
    return nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - field) : width;
}

void ZeroAfterNul(const RecordLayout& layout, uint8_t* record) {
    for (const TextField& field : layout.texts) {
        uint8_t* text = record + field.offset;
        const uint32_t length = TextLength(text, field.width);
        std::memset(text + length, 0, field.width - length);
    }
}

bool SameBytesAt(std::span<const uint32_t> offsets, uint32_t width, const uint8_t* a, const uint8_t* b) {
    return std::all_of(offsets.begin(), offsets.end(),
                       [&](uint32_t offset) { return std::memcmp(a + offset, b + offset, width) == 0; });
}

}  // namespace

void SwapRecordIntegers(const RecordLayout& layout, void* record) {
    SwapIntegers(layout.bigEndian, record, std::endian::big);
    SwapIntegers(layout.littleEndian, record, std::endian::little);
}

void TerminateTexts(const RecordLayout& layout, void* record) {
    auto* bytes = static_cast<uint8_t*>(record);
    for (const TextField& field : layout.texts) {
        // Only a completely full field changes: 128 characters in a 128-byte field become 127 and
        // a NUL.
        if (TextLength(bytes + field.offset, field.width) == field.width)
            bytes[field.offset + field.width - 1] = 0;
    }
}

bool RecordsEqual(const RecordLayout& layout, const void* a, const void* b) {
    const auto* left = static_cast<const uint8_t*>(a);
    const auto* right = static_cast<const uint8_t*>(b);
    for (const TextField& field : layout.texts) {
        const uint32_t length = TextLength(left + field.offset, field.width);
        // Comparing lengths first keeps "ab" from matching "abc" and holds memcmp within both
        // texts.
        if (length != TextLength(right + field.offset, field.width)) return false;
        if (std::memcmp(left + field.offset, right + field.offset, length) != 0) return false;
    }
    return SameBytesAt(layout.bigEndian, 4, left, right) &&
           SameBytesAt(layout.littleEndian, 4, left, right) && SameBytesAt(layout.flagBytes, 1, left, right);
}

bool RecordListsEqual(const RecordLayout& layout, const CDynamicArray& a, const CDynamicArray& b) {
    if (a.GetCount() != b.GetCount()) return false;
    for (uint32_t i = 0; i < a.GetCount(); ++i) {
        if (!RecordsEqual(layout, a.ElementAt(i), b.ElementAt(i))) return false;
    }
    return true;
}

// EncodeRecordList needs a buffer of at least this size: two 388-byte records take 4 + 776 = 780
// bytes.
uint32_t RecordListItemSize(const RecordLayout& layout, const CDynamicArray& records) {
    return 4 + layout.storedSize * records.GetCount();
}

void EncodeRecordList(const RecordLayout& layout, const CDynamicArray& records, uint8_t* item) {
    WriteBigEndian32(item, records.GetCount());
    // The scratch record lets the caller's records keep their integers in machine order.
    std::vector<uint8_t> record(layout.size);
    uint8_t* stored = item + 4;
    for (uint32_t i = 0; i < records.GetCount(); ++i, stored += layout.storedSize) {
        std::memcpy(record.data(), records.ElementAt(i), layout.size);
        if (layout.zeroAfterNul) ZeroAfterNul(layout, record.data());
        SwapRecordIntegers(layout, record.data());
        std::memcpy(stored, record.data(), layout.storedSize);
    }
}

bool DecodeRecordList(const RecordLayout& layout, const uint8_t* item, uint32_t length,
                      CDynamicArray& records, const RecordUpgrade& upgrade) {
    if (length < 4) return false;
    const auto count = static_cast<int32_t>(ReadBigEndian32(item));
    // The count is signed, so zero or a value with the top bit set ends here as an empty list, not
    // as an error.
    if (count < 1) return true;
    // An item of 780 bytes with a count of 2 gives 388. A count larger than the number of bytes
    // left gives 0 and is refused below.
    const uint32_t stride = (length - 4) / static_cast<uint32_t>(count);
    // Only a previous version's records may have another size; any other stride is damage.
    if (stride == 0 || (!upgrade && stride != layout.storedSize)) return false;
    const uint32_t copied = std::min(stride, layout.storedSize);
    std::vector<uint8_t> record(layout.size);
    const bool older = upgrade && stride != layout.storedSize;
    // At least as long as the current record and zero beyond the stride, so upgrade can read past
    // the end of a short old record.
    std::vector<uint8_t> oldRecord(older ? std::max(stride, layout.size) : 0);
    const uint8_t* stored = item + 4;
    for (int32_t i = 0; i < count; ++i, stored += stride) {
        std::fill(record.begin(), record.end(), 0);
        if (older) {
            std::memcpy(oldRecord.data(), stored, stride);
            upgrade(stride, oldRecord.data(), record.data());
            // A converted record holds only what its stored form keeps (a field cut by the stored size
            // loses its low-order bytes), so that saving and reading it again gives the same record.
            std::fill(record.begin() + layout.storedSize, record.end(), 0);
        } else {
            std::memcpy(record.data(), stored, copied);
        }
        TerminateTexts(layout, record.data());
        if (layout.zeroAfterNul) ZeroAfterNul(layout, record.data());
        // Both branches leave the integers in file order, so an upgrade function must not swap
        // them itself.
        SwapRecordIntegers(layout, record.data());
        // Records added before a failure stay in the list.
        if (records.Add(record.data()) < 0) return false;
    }
    return true;
}

// Texts go through CText because their old width may differ from the new 128 bytes; raw bytes keep
// their width. Fields that no move names are left as they were.
void MoveFields(std::span<const FieldMove> moves, const void* oldRecord, void* newRecord) {
    const auto* from = static_cast<const uint8_t*>(oldRecord);
    auto* to = static_cast<uint8_t*>(newRecord);
    for (const FieldMove& move : moves) {
        if (move.text) {
            CText text;
            ReadTextField(from + move.from, move.width, text);
            WriteTextField(to + move.to, 128, text);
        } else {
            std::memcpy(to + move.to, from + move.from, move.width);
        }
    }
}
