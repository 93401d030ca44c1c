/*
 * Converts between the bytes of a document file and its head records, section maps and items. A
 * writer calls the item functions one after the other with the same position and map; each writes
 * at position, records the range and moves position past it, and the finished map can then be
 * written itself. In the other direction, CheckSectionMap tests a map's ranges against the file's
 * length, and the read functions turn stored bytes back into texts and records.
 */
#include "model/ApplicationFileFormat.h"

#include <algorithm>
#include <cstring>

#include "foundation/CharacterBoundary.h"
#include "foundation/CipherText.h"
#include "foundation/Text.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/SectionIterator.h"

void ReadTextField(const void* field, uint32_t size, CText& text) {
    const void* nul = std::memchr(field, '\0', size);
    text.Assign(field, nul != nullptr ? static_cast<uint32_t>(static_cast<const char*>(nul) -
                                                              static_cast<const char*>(field))
                                      : size);
}

void WriteTextField(void* field, uint32_t size, const CText& text) {
    // Clearing the whole field first supplies both the NUL and the zero bytes after the text, so
    // the copy below needs to add neither.
    std::memset(field, 0, size);
    // A text that fills the field reads back whole without its NUL, so it is written whole.
    const uint32_t characters = text.GetCharacterCount();
    // In a field of 32 bytes, a text of 32 is copied whole, while one of 40 is cut to at most 31
    // bytes, which leaves the last byte zero.
    const uint32_t length = characters <= size ? characters : CharacterBoundaryLength(text, size - 1);
    if (length > 0) std::memcpy(field, text.GetText(), length);
}

bool FitsTextField(const CText& text, uint32_t size) {
    const uint32_t length = text.GetCharacterCount();
    return length <= size && (length == 0 || std::memchr(text.GetText(), '\0', length) == nullptr);
}

bool ReplaceTextField(void* field, uint32_t size, const CText& text) {
    if (!FitsTextField(text, size)) return false;
    const uint32_t length = text.GetCharacterCount();
    auto* bytes = static_cast<char*>(field);
    // The old text must be measured before the copy below, which can overwrite its NUL.
    const void* nul = std::memchr(bytes, '\0', size);
    const uint32_t oldLength =
        nul != nullptr ? static_cast<uint32_t>(static_cast<const char*>(nul) - bytes) : size;
    if (length > 0) std::memcpy(bytes, text.GetText(), length);
    // Only the rest of the old text is cleared: when "xy" replaces "abcdef", bytes 2 to 5 become
    // zero and the bytes from the old NUL on stay as they were.
    if (oldLength > length) std::memset(bytes + length, 0, oldLength - length);
    // This matters when the new text is longer than the old one, because its end then falls on the
    // old NUL or beyond it. A text that fills the field has no room for a NUL.
    if (length < size) bytes[length] = '\0';
    return true;
}

void HeadRecord::GetName(CText& text) const {
    ReadTextField(name, sizeof name, text);
}

void HeadRecord::SetName(const CText& text) {
    WriteTextField(name, sizeof name, text);
}

void HeadRecord::FromBytes(const uint8_t (&bytes)[kHeadRecordSize]) {
    // Four 32-bit values take bytes 0 to 15 and the name takes 16 to 47. The name is copied raw,
    // so bytes after its first NUL survive a read followed by a write.
    version = static_cast<int32_t>(ReadBigEndian32(bytes));
    type = ReadBigEndian32(bytes + 4);
    mapOffset = ReadBigEndian32(bytes + 8);
    mapCount = ReadBigEndian32(bytes + 12);
    std::memcpy(name, bytes + 16, sizeof name);
}

void HeadRecord::ToBytes(uint8_t (&bytes)[kHeadRecordSize]) const {
    WriteBigEndian32(bytes, static_cast<uint32_t>(version));
    WriteBigEndian32(bytes + 4, type);
    WriteBigEndian32(bytes + 8, mapOffset);
    WriteBigEndian32(bytes + 12, mapCount);
    std::memcpy(bytes + 16, name, sizeof name);
}

int16_t HeadRecord::Read(TDiskFile& file, uint32_t offset) {
    uint8_t bytes[kHeadRecordSize];
    const int16_t status = file.ReadRaw(FourCC("head"), offset, sizeof bytes, bytes);
    // The record is filled only after a successful read, so a failure leaves its fields as they
    // were.
    if (status == model_status::kOk) FromBytes(bytes);
    return status;
}

int16_t HeadRecord::Write(TDiskFile& file, uint32_t offset) const {
    uint8_t bytes[kHeadRecordSize];
    ToBytes(bytes);
    return file.WriteRaw(FourCC("head"), offset, sizeof bytes, bytes);
}

int16_t CSectionMap::Write(TDiskFile& file, uint32_t offset) const {
    std::vector<uint8_t> bytes;
    AppendTo(bytes);
    return file.WriteRaw(FourCC("smap"), offset, GetSize(), bytes.data());
}

void CSectionMap::AppendTo(std::vector<uint8_t>& bytes) const {
    const size_t start = bytes.size();
    // The size is set once, then filled in place. With two entries the map takes 4 + 2 * 12 = 28
    // bytes, and the second entry begins 16 bytes after start.
    bytes.resize(start + GetSize());
    WriteBigEndian32(bytes.data() + start, GetCount());
    uint8_t* entry = bytes.data() + start + 4;
    for (const SectionEntry& e : entries_) {
        WriteBigEndian32(entry, e.tag);
        WriteBigEndian32(entry + 4, e.offset);
        WriteBigEndian32(entry + 8, e.length);
        entry += kSectionEntrySize;
    }
}

int16_t WriteTextItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map,
                      const CText& text) {
    // An empty text leaves no trace: no bytes, no map entry and an unchanged position.
    if (text.IsEmpty()) return model_status::kOk;
    uint32_t written = 0;
    const int16_t status = file.WriteText(tag, position, written, text, true);
    // The entry and the new position use the length reported by the file call, not the text's
    // character count, because the text is written with its NUL.
    map.Add(tag, position, written);
    position += written;
    return status;
}

int16_t WriteCipherItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map,
                        const CText& text) {
    if (text.IsEmpty()) return model_status::kOk;
    CCipherText cipher;
    cipher = text;
    cipher.Encrypt(CipherBitRoll, nullptr);
    return WriteTextItem(file, tag, position, map, cipher);
}

int16_t WriteLongItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map, int32_t value) {
    uint32_t written = 0;
    const int16_t status = file.WriteLong(tag, position, written, value);
    map.Add(tag, position, written);
    position += written;
    return status;
}

int16_t WriteBytesItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map,
                       const std::vector<uint8_t>& bytes) {
    // Unlike an empty text, an empty byte vector still gets a map entry, with length 0.
    const auto length = static_cast<uint32_t>(bytes.size());
    const int16_t status = file.WriteRaw(tag, position, length, bytes.data());
    map.Add(tag, position, length);
    position += length;
    return status;
}

namespace {

bool LiesInsideFile(uint64_t fileLength, uint64_t offset, uint64_t length) {
    // Comparing length with what remains after offset avoids a sum that could overflow, and
    // testing offset first keeps the subtraction from going below zero. In a file of 100 bytes,
    // offset 90 with length 10 passes and length 11 fails.
    return offset <= fileLength && length <= fileLength - offset;
}

}  // namespace

ReadFault CheckSectionMap(TDiskFile& file, uint32_t offset, uint32_t count) {
    const uint64_t fileLength = file.GetLength();
    // The product is formed in 64 bits: in 32 bits, a count of 0x40000000 times 12 would wrap to 0
    // and a huge map would seem to fit.
    if (!LiesInsideFile(fileLength, offset, 4 + uint64_t{kSectionEntrySize} * count)) {
        return ReadFault::kMapOutsideFile;
    }
    CQuerySectionIterator map(file, offset, count);
    if (map.GetStoredCount() != static_cast<int32_t>(count)) return ReadFault::kMapCountMismatch;
    while (const SectionEntry* entry = map.Next()) {
        if (!LiesInsideFile(fileLength, entry->offset, entry->length)) return ReadFault::kItemOutsideFile;
    }
    return ReadFault::kNone;
}

void CutAtFirstNul(const CText& text, CText& result) {
    const char* characters = text.PointerAt(0);
    // The scan is bounded by the character count, so a text without a NUL is kept whole.
    result.Assign(characters, static_cast<uint32_t>(strnlen(characters, text.GetCharacterCount())));
}

int16_t ReadCipherItem(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length, CText& text) {
    CCipherText cipher;
    const int16_t status = file.ReadText(tag, offset, length, cipher);
    if (status != model_status::kOk) return status;
    cipher.Decrypt(CipherBitRoll, nullptr);
    text.Assign(cipher.PointerAt(0), cipher.GetCharacterCount());
    return status;
}
