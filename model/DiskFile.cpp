/*
 * Builds each typed read and write as a seek followed by transfers of bytes, and passes the status
 * of the step that fails back to the caller. Reads of variable length go through ReadData, which
 * checks the range against the file's length before it asks for storage; texts and text arrays are
 * then decoded from that block in memory. The typed writes report in written how many bytes the
 * item takes, so that a caller can move its position on. The primitives defined here succeed
 * without moving a byte, so real transfers depend on the overrides.
 */
#include "model/DiskFile.h"

#include <cstring>

#include "foundation/Text.h"
#include "foundation/TextArray.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"

using namespace model_status;

void TDiskFile::Scramble(uint32_t, uint8_t*) {}
void TDiskFile::Unscramble(uint32_t, uint8_t*) {}
TDiskFile::~TDiskFile() = default;
int16_t TDiskFile::Open(const CText&, int32_t) {
    return kOk;
}
int16_t TDiskFile::Flush() {
    return kOk;
}
int16_t TDiskFile::Close() {
    return kOk;
}
int16_t TDiskFile::Remove(const CText&) {
    return kOk;
}
int32_t TDiskFile::GetFileTime(const CText&) {
    return 0;
}
uint32_t TDiskFile::GetLength() {
    return 0;
}
int16_t TDiskFile::Seek(uint32_t, uint32_t) {
    return kOk;
}
int16_t TDiskFile::ReadBytes(uint32_t, void*) {
    return kOk;
}
int16_t TDiskFile::WriteBytes(uint32_t, const void*) {
    return kOk;
}

bool TDiskFile::IsInsideFile(uint32_t offset, uint32_t length) {
    const uint32_t fileLength = GetLength();
    // Subtracting after the first test keeps the sum from wrapping. In a file of 100 bytes, offset
    // 90 with length 4294967280 would add up to 74 in 32 bits and seem to fit; compared with the
    // 10 bytes left, it does not. An offset equal to the file's length is inside for length 0.
    return offset <= fileLength && length <= fileLength - offset;
}

int16_t TDiskFile::ReadRaw(uint32_t tag, uint32_t offset, uint32_t length, void* bytes) {
    const int16_t status = Seek(tag, offset);
    // ReadBytes reads from where Seek left the position, so after a failed seek nothing is read.
    return status != kOk ? status : ReadBytes(length, bytes);
}

int16_t TDiskFile::WriteRaw(uint32_t tag, uint32_t offset, uint32_t length, const void* bytes) {
    const int16_t status = Seek(tag, offset);
    return status != kOk ? status : WriteBytes(length, bytes);
}

int16_t TDiskFile::ReadData(uint32_t tag, uint32_t offset, uint32_t length, CData& buffer) {
    if (!IsInsideFile(offset, length)) return kFailed;
    // An item of length 0 succeeds without asking for storage or touching the file's position.
    if (length == 0) {
        buffer.Clear();
        return kOk;
    }
    if (!buffer.SetCapacity(length)) return kFailed;
    const int16_t status = ReadRaw(tag, offset, length, buffer.GetData());
    // The bytes are already in the buffer's storage; assigning them to itself makes the buffer's
    // length the item's length. The qualified name calls CData's own Assign, whatever class the
    // buffer has.
    if (status == kOk) buffer.CData::Assign(buffer.GetData(), length);
    return status;
}

int16_t TDiskFile::ReadLong(uint32_t tag, uint32_t offset, uint32_t, int32_t& value) {
    unsigned char bytes[4];
    const int16_t status = ReadRaw(tag, offset, sizeof bytes, bytes);
    // Four bytes are read whatever length the caller names, and value keeps what it held when the
    // read fails.
    if (status == kOk) value = static_cast<int32_t>(ReadBigEndian32(bytes));
    return status;
}

int16_t TDiskFile::ReadText(uint32_t tag, uint32_t offset, uint32_t length, CText& text) {
    text.Clear();
    CData item;
    const int16_t status = ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    uint32_t characters = item.GetLength();
    // The four bytes "abc" and NUL give three characters, while "abc" without a NUL keeps its
    // three. Testing for an empty item first keeps characters - 1 from wrapping.
    if (characters > 0 && item.GetData()[characters - 1] == '\0') --characters;
    text.Assign(item.GetData(), characters);
    return kOk;
}

int16_t TDiskFile::ReadTextArray(uint32_t tag, uint32_t offset, uint32_t length, CTextArray& array) {
    CData item;
    const int16_t status = ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    // The count takes the first four bytes, so a shorter item cannot hold one.
    if (item.GetLength() < 4) return kFailed;
    const char* place = item.GetData() + 4;
    const char* end = item.GetData() + item.GetLength();
    const int32_t count = static_cast<int32_t>(ReadBigEndian32(item.GetData()));
    // Each text needs at least its NUL, and must end inside the item.
    for (int32_t i = 0; i < count; ++i) {
        // A count of 2 followed by 'a', NUL, NUL gives "a" and an empty text. A count of 3 fails
        // on the third round, where place equals end and the search covers no bytes. Texts added
        // before a failure stay in array.
        const void* nul = std::memchr(place, '\0', static_cast<size_t>(end - place));
        if (nul == nullptr) return kFailed;
        auto* text = new CText();
        text->Assign(place, static_cast<uint32_t>(static_cast<const char*>(nul) - place));
        // Until Add accepts the text it belongs to this loop, which therefore deletes it on a
        // refusal.
        if (array.Add(text) < 0) {
            delete text;
            return kFailed;
        }
        place = static_cast<const char*>(nul) + 1;
    }
    return kOk;
}

int16_t TDiskFile::WriteLong(uint32_t tag, uint32_t offset, uint32_t& written, int32_t value) {
    unsigned char bytes[4];
    WriteBigEndian32(bytes, static_cast<uint32_t>(value));
    // Set before the write, so it says 4 even when the write fails; the status tells whether the
    // bytes went out.
    written = sizeof bytes;
    return WriteRaw(tag, offset, sizeof bytes, bytes);
}

int16_t TDiskFile::WriteData(uint32_t tag, uint32_t offset, uint32_t& written, const CData& buffer) {
    written = buffer.GetLength();
    if (buffer.GetData() == nullptr) return kFailed;
    return WriteRaw(tag, offset, written, buffer.GetData());
}

int16_t TDiskFile::WriteText(uint32_t tag, uint32_t offset, uint32_t& written, const CText& text,
                             bool withNul) {
    written = text.GetCharacterCount() + (withNul ? 1 : 0);
    // A text without storage cannot be written; the writers write only texts with characters.
    if (text.GetText() == nullptr) return kFailed;
    // With withNul, the NUL comes from the text's own storage: "abc" is written as four bytes.
    return WriteRaw(tag, offset, written, text.GetText());
}

int16_t TDiskFile::WriteTextArray(uint32_t tag, uint32_t offset, uint32_t& written, const CTextArray& array) {
    int16_t status = Seek(tag, offset);
    if (status != kOk) return status;
    unsigned char count[4];
    WriteBigEndian32(count, array.GetCount());
    written = sizeof count;
    // After the one seek, each WriteBytes continues where the one before it ended.
    status = WriteBytes(sizeof count, count);
    for (uint32_t i = 0; status == kOk && i < array.GetCount(); ++i) {
        const CText* text = array.GetAt(i);
        const uint32_t characters = text != nullptr ? text->GetCharacterCount() : 0;
        // A null or empty entry is written as a single NUL, so the texts in the item still agree
        // with its count.
        status = WriteBytes(characters + 1, characters > 0 ? text->GetText() : "");
        written += characters + 1;
    }
    return status;
}
