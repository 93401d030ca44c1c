#pragma once

#include <cstdint>
#include <vector>

#include "model/FourCC.h"

class CText;
class TDiskFile;

// A NUL-terminated text in a fixed field of size bytes: read up to the first NUL or the field's end;
// written whole when it fits the field (a text of size bytes then has no NUL, as it was read), otherwise cut
// to at most size - 1 bytes at a character boundary of its encoding; zero bytes after them.
void ReadTextField(const void* field, uint32_t size, CText& text);
void WriteTextField(void* field, uint32_t size, const CText& text);
// Whether a text field of size bytes holds text whole, as the reader takes it back: no longer than the field
// and without a NUL of its own.
bool FitsTextField(const CText& text, uint32_t size);
// Replaces the text of a field whose bytes after the NUL are kept as they were read: the new text and its NUL
// take the old text's place and every byte after the old text's NUL stays, so writing back the text read
// changes nothing. A text longer than the field or holding a NUL is refused (false) and the field stays as it
// was.
bool ReplaceTextField(void* field, uint32_t size, const CText& text);

// Versions of the head records.
inline constexpr int32_t kPreviousVersionFormat = 0x01000001;  // query document of the previous version
inline constexpr int32_t kCurrentFormat = 0x01000002;          // the version written
inline constexpr int32_t kLongAssignmentFormat = 0x01000003;   // accepted; long 'assn' records

inline constexpr uint32_t kHeadRecordSize = 48;
inline constexpr uint32_t kHeadNameSize = 32;
inline constexpr uint32_t kMaxActionNameLength = kHeadNameSize - 1;  // what the editor lets one type
inline constexpr uint32_t kSectionEntrySize = 12;

// Document types.
inline constexpr uint32_t kEditableDocument = FourCC("docu");
inline constexpr uint32_t kRunOnlyDocument = FourCC("rdoc");

// The 48-byte record at the start of the file (the document) and after each action's section map.
struct HeadRecord {
    int32_t version = 0;
    uint32_t type = 0;
    uint32_t mapOffset = 0;
    uint32_t mapCount = 0;
    char name[kHeadNameSize] = {};

    // The name field as a text, bounded by its 32 bytes.
    void GetName(CText& text) const;
    // The name as a text field of 32 bytes (WriteTextField).
    void SetName(const CText& text);

    void FromBytes(const uint8_t (&bytes)[kHeadRecordSize]);
    void ToBytes(uint8_t (&bytes)[kHeadRecordSize]) const;

    int16_t Read(TDiskFile& file, uint32_t offset);
    int16_t Write(TDiskFile& file, uint32_t offset) const;
};

struct SectionEntry {
    uint32_t tag;
    uint32_t offset;
    uint32_t length;
};

// The section map a writer builds: one entry per item written, in writing order.
class CSectionMap {
  public:
    void Add(uint32_t tag, uint32_t offset, uint32_t length) { entries_.push_back({tag, offset, length}); }
    void Clear() { entries_.clear(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
    const std::vector<SectionEntry>& GetEntries() const { return entries_; }
    // Size of the map in the file.
    uint32_t GetSize() const { return 4 + kSectionEntrySize * GetCount(); }

    // Writes the map (count, then each entry, big-endian) at offset.
    int16_t Write(TDiskFile& file, uint32_t offset) const;
    // The map's bytes as Write writes them, appended to bytes.
    void AppendTo(std::vector<uint8_t>& bytes) const;

  private:
    std::vector<SectionEntry> entries_;
};

// Item writers: each writes at position, adds its map entry and advances position. A text is written
// with its NUL, and only when it has at least one character; a cipher text is a text enciphered with the
// keyless default cipher.
int16_t WriteTextItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map, const CText& text);
int16_t WriteCipherItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map,
                        const CText& text);
int16_t WriteLongItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map, int32_t value);
int16_t WriteBytesItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map,
                       const std::vector<uint8_t>& bytes);

// Why a read could not take a whole file. The editor refuses every fault: a save would write back less
// than the file held.
enum class ReadFault : uint8_t {
    kNone,
    kEmpty,             // the file holds no byte
    kTooShort,          // the file ends inside its head record
    kMapOutsideFile,    // a section map reaches past the end of the file
    kMapCountMismatch,  // a section map stores another count than its head gives
    kItemOutsideFile,   // an item or action head reaches past the end of the file
    kItemUnreadable,    // an item's contents do not fit its own counts and sizes
    kParentNotFound,    // an action names a parent that is not above it
    kNewerAction,       // an action of a newer format ends the reading of the file
};

// Checks the section map at offset that its head says holds count entries: the map lies inside the file,
// stores that count, and locates items that lie inside the file. kNone when all holds.
ReadFault CheckSectionMap(TDiskFile& file, uint32_t offset, uint32_t count);

// The text up to its first NUL: what a login read from a file (which keeps every byte it held) means to
// whoever uses it.
void CutAtFirstNul(const CText& text, CText& result);

// Reads a cipher text item into text: deciphered, every byte kept (a NUL too, so that a save writes back
// what was read). On failure text is unchanged.
int16_t ReadCipherItem(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length, CText& text);

// Keeps the first failure among a series of writes, so that a save reports it.
class CWriteStatus {
  public:
    void Note(int16_t status) {
        if (status_ == 0) status_ = status;
    }
    int16_t Get() const { return status_; }

  private:
    int16_t status_ = 0;
};
