#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>

// The binary form in which the catalog objects and the data-source descriptor store themselves: integers
// little-endian, texts with a length prefix (1 byte below 255, else 0xFF and 16 bits below 0xFFFF, else
// 0xFF, 0xFFFF and 32 bits) followed by their bytes, counts of 16 bits (0xFFFF and 32 bits from 0xFFFF on)
// and objects tagged with their class (name and schema the first time, a class index afterwards).
//
// A loading archive trusts nothing it reads: every length and count is checked against the bytes that are
// left, and the first damaged or missing value makes it fail; from then on every read fails.
class CArchive {
  public:
    // The document schema from which the descriptor's database and DBMS items are present.
    static constexpr uint16_t kDescriptorLoginsSchema = 14;

    // A storing archive that collects its bytes.
    CArchive() = default;
    // A loading archive over the bytes.
    explicit CArchive(const QByteArray& bytes) : bytes_(bytes), loading_(true) {}

    bool IsLoading() const { return loading_; }
    bool IsStoring() const { return !loading_; }
    const QByteArray& Bytes() const { return bytes_; }
    // False once a read failed.
    bool IsGood() const { return good_; }
    // Bytes not read yet.
    qsizetype Remaining() const { return bytes_.size() - position_; }

    void WriteUInt8(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    // Stored texts are UTF-8.
    void WriteString(const QString& text);
    void WriteCount(uint32_t count);
    // The tag before an object of the class: the class's name and schema the first time, its index later.
    void WriteObjectTag(const char* className, uint16_t schema);

    bool ReadUInt8(uint8_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadInt32(int32_t& value);
    // Shown as the model shows stored bytes (UTF-8, or windows-1252 when not valid UTF-8).
    bool ReadString(QString& text);
    // A count of elements each at least minimumSize bytes long; refused when they cannot all be there.
    bool ReadCount(uint32_t& count, qsizetype minimumSize);
    // True for the tag of a new object of the class with the schema; a null, a reference to an object read
    // before or another class is refused.
    bool ReadObjectTag(const char* className, uint16_t schema);

    // The schema of the document being read; it decides which descriptor items are present.
    uint16_t documentSchema = kDescriptorLoginsSchema;

  private:
    bool Take(void* out, qsizetype size);
    bool Fail();

    QByteArray bytes_;
    qsizetype position_ = 0;
    bool loading_ = false;
    bool good_ = true;
    // Classes and objects share one index sequence from 1 (0 is the null object).
    uint32_t nextIndex_ = 1;
    QHash<QByteArray, uint32_t> storedClasses_;
    QHash<uint32_t, QByteArray> loadedClasses_;
};
