#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

class CDynamicArray;

// Join records are stored without their last two bytes.
inline constexpr uint32_t kStoredJoinRecordSize = 646;

// A NUL-terminated text field of a record.
struct TextField {
    uint32_t offset;
    uint32_t width;
};

// Where the texts and integers of one kind of fixed-size record lie. Records are kept in memory with their
// integers in the machine's order; on file each 32-bit integer is big-endian or little-endian as listed.
struct RecordLayout {
    uint32_t size = 0;
    // Bytes of each record stored on file: join records leave out their last two bytes.
    uint32_t storedSize = 0;
    // Texts are stored zero-filled after their NUL (column records); other records are stored as they lie.
    bool zeroAfterNul = false;
    std::span<const TextField> texts = {};
    std::span<const uint32_t> bigEndian = {};
    std::span<const uint32_t> littleEndian = {};
    // Single-byte fields that take part in comparisons.
    std::span<const uint32_t> flagBytes = {};
};

// The layout of a record that holds only texts.
template <class Record>
constexpr RecordLayout TextRecordLayout(std::span<const TextField> texts) {
    return RecordLayout{.size = sizeof(Record), .storedSize = sizeof(Record), .texts = texts};
}

// A text field given by its record type and member (a char array).
#define VESSA_TEXT_FIELD(Record, member) (TextField{offsetof(Record, member), sizeof(Record::member)})

// Turns the record's integers between the machine's order and their order on file (the same operation
// both ways).
void SwapRecordIntegers(const RecordLayout& layout, void* record);

// Gives every text field without a NUL one at the end of its width.
void TerminateTexts(const RecordLayout& layout, void* record);

// Texts exactly equal up to their NUL, integers and flag bytes equal; padding is not compared.
bool RecordsEqual(const RecordLayout& layout, const void* a, const void* b);
bool RecordListsEqual(const RecordLayout& layout, const CDynamicArray& a, const CDynamicArray& b);

// The item of a record list: a big-endian count, then every record in its stored form.
void EncodeRecordList(const RecordLayout& layout, const CDynamicArray& records, uint8_t* item);
uint32_t RecordListItemSize(const RecordLayout& layout, const CDynamicArray& records);

// Turns a record of an older layout (oldSize bytes as stored, zero bytes after them up to the current
// record size) into the current layout; integers keep their byte order on file.
using RecordUpgrade = std::function<void(uint32_t oldSize, const uint8_t* oldRecord, uint8_t* newRecord)>;

// Appends the records of an item of length bytes (count and records) to records. Records lie at a stride
// of (length - 4) / count; a stride other than the stored record's size is a record of an older layout,
// converted by upgrade when one is given; otherwise a shorter stride is zero-filled and a longer one cut.
// Nothing is read when the count does not fit the item. False for such an item.
bool DecodeRecordList(const RecordLayout& layout, const uint8_t* item, uint32_t length,
                      CDynamicArray& records, const RecordUpgrade& upgrade = {});

// One field of a record of an older layout and where it goes in the current one: a text (copied up to its
// NUL into a 128-byte field) or raw bytes (integers keep their byte order).
struct FieldMove {
    uint32_t from;
    uint32_t to;
    uint32_t width;
    bool text;
};

void MoveFields(std::span<const FieldMove> moves, const void* oldRecord, void* newRecord);
