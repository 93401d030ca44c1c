/*
 * Stores numbers, texts, counts and object tags as a run of bytes and reads them back. Writing
 * appends to the buffer; reading goes through a position that advances only past bytes that are
 * there, and the first failure makes the later reads fail too. Each read method mirrors its write
 * method, and both sides count classes and objects with the same index, so objects must be read in
 * the order they were written.
 */
#include "browser/common/Archive.h"

#include "platform/ModelText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kLongTextMark = 0xFF;
constexpr uint16_t kLongerTextMark = 0xFFFF;
constexpr uint16_t kLongCountMark = 0xFFFF;
constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
// The top bit of a 16-bit tag says that the other 15 bits are a class index: 0x8001 means class 1.
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;

}  // namespace

void CArchive::WriteUInt8(uint8_t value) {
    bytes_.append(static_cast<char>(value));
}

// Low byte first: 0x1234 is stored as 34 12.
void CArchive::WriteUInt16(uint16_t value) {
    WriteUInt8(static_cast<uint8_t>(value));
    WriteUInt8(static_cast<uint8_t>(value >> 8));
}

void CArchive::WriteUInt32(uint32_t value) {
    WriteUInt16(static_cast<uint16_t>(value));
    WriteUInt16(static_cast<uint16_t>(value >> 16));
}

// The length counts UTF-8 bytes, not characters, and each mark announces a wider field. 254 is
// stored as FE, 255 as FF FF 00, and 70000 as FF FF FF 70 11 01 00.
void CArchive::WriteString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const auto length = static_cast<uint32_t>(bytes.size());
    if (length < kLongTextMark) {
        WriteUInt8(static_cast<uint8_t>(length));
    } else {
        WriteUInt8(kLongTextMark);
        if (length < kLongerTextMark) {
            WriteUInt16(static_cast<uint16_t>(length));
        } else {
            WriteUInt16(kLongerTextMark);
            WriteUInt32(length);
        }
    }
    bytes_.append(bytes);
}

void CArchive::WriteCount(uint32_t count) {
    if (count < kLongCountMark) {
        WriteUInt16(static_cast<uint16_t>(count));
    } else {
        WriteUInt16(kLongCountMark);
        WriteUInt32(count);
    }
}

// A new class takes one index and its object the next. If the first object's class gets index n,
// the object is n+1, a second object of that class n+2, and another new class n+3.
void CArchive::WriteObjectTag(const char* className, uint16_t schema) {
    const QByteArray name(className);
    const auto known = storedClasses_.constFind(name);
    if (known == storedClasses_.constEnd()) {
        WriteUInt16(kNewClassTag);
        WriteUInt16(schema);
        WriteUInt16(static_cast<uint16_t>(name.size()));
        bytes_.append(name);
        storedClasses_.insert(name, nextIndex_++);
    } else if (*known < kBigObjectTag) {
        WriteUInt16(static_cast<uint16_t>(kClassTag | *known));
    } else {
        WriteUInt16(kBigObjectTag);
        WriteUInt32(kBigClassTag | *known);
    }
    ++nextIndex_;  // the object's own index
}

// Nothing here sets good_ back, and Take tests it first, so a caller may check once after several
// reads.
bool CArchive::Fail() {
    good_ = false;
    return false;
}

bool CArchive::Take(void* out, qsizetype size) {
    if (!good_ || !loading_ || Remaining() < size) return Fail();
    std::memcpy(out, bytes_.constData() + position_, static_cast<size_t>(size));
    position_ += size;
    return true;
}

bool CArchive::ReadUInt8(uint8_t& value) {
    return Take(&value, 1);
}

bool CArchive::ReadUInt16(uint16_t& value) {
    uint8_t bytes[2];
    if (!Take(bytes, 2)) return false;
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

bool CArchive::ReadUInt32(uint32_t& value) {
    uint16_t low = 0, high = 0;
    if (!ReadUInt16(low) || !ReadUInt16(high)) return false;
    value = low | static_cast<uint32_t>(high) << 16;
    return true;
}

bool CArchive::ReadInt32(int32_t& value) {
    uint32_t bits = 0;
    if (!ReadUInt32(bits)) return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool CArchive::ReadString(QString& text) {
    uint8_t shortLength = 0;
    if (!ReadUInt8(shortLength)) return false;
    uint32_t length = shortLength;
    if (shortLength == kLongTextMark) {
        uint16_t middleLength = 0;
        if (!ReadUInt16(middleLength)) return false;
        length = middleLength;
        if (middleLength == kLongerTextMark && !ReadUInt32(length)) return false;
    }
    // The length comes from the data, so it is checked before the bytes are touched; text stays
    // unchanged on failure.
    if (Remaining() < static_cast<qsizetype>(length)) return Fail();
    text = DecodeModelText(bytes_.constData() + position_, static_cast<qsizetype>(length));
    position_ += static_cast<qsizetype>(length);
    return true;
}

bool CArchive::ReadCount(uint32_t& count, qsizetype minimumSize) {
    uint16_t shortCount = 0;
    if (!ReadUInt16(shortCount)) return false;
    count = shortCount;
    if (shortCount == kLongCountMark && !ReadUInt32(count)) return false;
    // Refuses a count whose elements cannot fit in what is left: with 100 bytes and a minimum of
    // 8, 12 passes and 13 fails. The max keeps a minimum of 0 from dividing by zero.
    if (static_cast<qsizetype>(count) > Remaining() / std::max<qsizetype>(minimumSize, 1)) return Fail();
    return true;
}

bool CArchive::ReadObjectTag(const char* className, uint16_t schema) {
    uint16_t tag = 0;
    if (!ReadUInt16(tag)) return false;
    if (tag == kNewClassTag) {
        uint16_t storedSchema = 0, nameLength = 0;
        if (!ReadUInt16(storedSchema) || !ReadUInt16(nameLength) || Remaining() < nameLength) return Fail();
        const QByteArray name = bytes_.mid(position_, nameLength);
        position_ += nameLength;
        if (name != className || storedSchema != schema) return Fail();
        loadedClasses_.insert(nextIndex_++, name);
    } else {
        // Widens the short tag to the 32-bit form, 0x8001 to 0x80000001, so that both forms share
        // the checks below.
        uint32_t objectTag = (static_cast<uint32_t>(tag & kClassTag) << 16) | (tag & kBigObjectTag);
        if (tag == kBigObjectTag && !ReadUInt32(objectTag)) return false;
        // Null and references to objects read before are no new objects: a list owns each element once.
        if (tag == kNullTag || (objectTag & kBigClassTag) == 0) return Fail();
        const auto known = loadedClasses_.constFind(objectTag & ~kBigClassTag);
        if (known == loadedClasses_.constEnd() || *known != className) return Fail();
    }
    // Has to match the count in WriteObjectTag, or later class indexes would miss their entries.
    ++nextIndex_;
    return true;
}
