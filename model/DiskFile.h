#pragma once

#include <cstdint>

class CData;
class CText;
class CTextArray;

// A file of tagged items at absolute offsets. The typed item operations (texts, text arrays, big-endian
// 32-bit integers, byte blocks) rest on three primitives, Seek, ReadBytes and WriteBytes, which subclasses
// supply. The tag names the item being read or written; no file object uses it. Results are 0 for success,
// -1 (or a primitive's failure) otherwise.
class TDiskFile {
  public:
    TDiskFile() = default;
    TDiskFile(const TDiskFile&) = delete;
    TDiskFile& operator=(const TDiskFile&) = delete;

    // The run-only transform of the bytes written and its inverse; nothing in the base class.
    virtual void Scramble(uint32_t length, uint8_t* bytes);
    virtual void Unscramble(uint32_t length, uint8_t* bytes);

    virtual ~TDiskFile();

    virtual int16_t Open(const CText& path, int32_t mode);
    virtual int16_t Flush();
    virtual int16_t Close();
    virtual int16_t Remove(const CText& path);
    virtual int32_t GetFileTime(const CText& path);
    // Bytes in the file: item lengths and counts read from it are checked against this before anything is
    // allocated.
    virtual uint32_t GetLength();
    virtual int16_t Seek(uint32_t tag, uint32_t offset);
    virtual int16_t ReadBytes(uint32_t count, void* bytes);
    virtual int16_t WriteBytes(uint32_t count, const void* bytes);

    // An item of length bytes read into text, one trailing NUL dropped.
    virtual int16_t ReadText(uint32_t tag, uint32_t offset, uint32_t length, CText& text);
    // A count, then that many NUL-terminated texts, appended to array.
    virtual int16_t ReadTextArray(uint32_t tag, uint32_t offset, uint32_t length, CTextArray& array);
    virtual int16_t ReadLong(uint32_t tag, uint32_t offset, uint32_t length, int32_t& value);
    // The whole item; on success buffer holds exactly its length bytes.
    virtual int16_t ReadData(uint32_t tag, uint32_t offset, uint32_t length, CData& buffer);
    virtual int16_t ReadRaw(uint32_t tag, uint32_t offset, uint32_t length, void* bytes);
    virtual int16_t WriteText(uint32_t tag, uint32_t offset, uint32_t& written, const CText& text,
                              bool withNul);
    virtual int16_t WriteTextArray(uint32_t tag, uint32_t offset, uint32_t& written, const CTextArray& array);
    virtual int16_t WriteLong(uint32_t tag, uint32_t offset, uint32_t& written, int32_t value);
    virtual int16_t WriteData(uint32_t tag, uint32_t offset, uint32_t& written, const CData& buffer);
    virtual int16_t WriteRaw(uint32_t tag, uint32_t offset, uint32_t length, const void* bytes);

    void SetScrambled(bool scrambled) { scrambled_ = scrambled; }
    bool IsScrambled() const { return scrambled_; }

  protected:
    // True when length bytes from offset lie inside the file.
    bool IsInsideFile(uint32_t offset, uint32_t length);

  private:
    bool scrambled_ = false;
};
