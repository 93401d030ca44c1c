#pragma once

#include <cstdarg>
#include <cstdint>

// The byte stream a streamable object writes itself to and reads itself from.
class TByteStream {
  public:
    virtual ~TByteStream() = default;
    virtual bool IsUsable() const = 0;
    // Reads up to count bytes; answers how many were read (fewer at the end of the stream).
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual bool Write(const void* data, uint32_t count) = 0;
};

class TStreamable {
  public:
    virtual ~TStreamable() = default;
    virtual void WriteTo(TByteStream& stream) const = 0;
    virtual uint32_t ReadFrom(TByteStream& stream) = 0;
    virtual const char* ClassName() const = 0;
};

// A string that either owns its buffer or writes into a caller's buffer. A caller's buffer never grows:
// an append that does not fit turns the text into '#' characters so the overflow shows in the output.
class TIString : public TStreamable {
  public:
    TIString() = default;
    TIString(const char* text, uint32_t size, bool copy);
    ~TIString() override;
    TIString(const TIString&) = delete;
    TIString& operator=(const TIString&) = delete;

    void WriteTo(TByteStream& stream) const override;
    uint32_t ReadFrom(TByteStream& stream) override;
    const char* ClassName() const override { return "TIString"; }

    void Set(const char* text, uint32_t size, bool copy);
    void Allocate(uint32_t size);
    void Release();
    char* Clear();
    void Assign(const char* text);
    void Append(const char* text, uint32_t count = 0);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatList(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    bool Equals(const char* text) const;

    const char* Text() const { return text_; }
    uint32_t Length() const { return length_; }
    uint32_t Capacity() const { return capacity_; }
    bool Owns() const { return owns_; }

  private:
    uint32_t capacity_ = 0;
    bool owns_ = true;
    uint32_t length_ = 0;
    char* text_ = nullptr;
};
