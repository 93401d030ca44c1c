#pragma once

#include <cstdint>

#include "foundation/Text.h"

// Texts whose storage never grows. Every text operation works on them unchanged; one whose
// result would not fit leaves the text as it was (nothing is cut), because their SetCapacity
// answers false for any request beyond the storage.

// A text keeping its characters in an array inside the object: no heap use at all. Copies and
// moves copy the characters into the target's own array.
template <uint32_t Capacity>
class CInlineText : public CText {
  public:
    CInlineText() { UseInlineStorage(); }
    // A copy; empty when the source does not fit.
    CInlineText(const CData& other) : CInlineText() { CData::Assign(other); }
    CInlineText(const char* s) : CInlineText() { CText::operator=(s); }
    explicit CInlineText(char c) : CInlineText() { SetChar(c); }
    CInlineText(const CInlineText& other) : CInlineText() { CData::Assign(other); }
    CInlineText(CInlineText&& other) : CInlineText() { CData::Assign(other); }
    // The storage is not a heap block: detach it so that nothing is freed.
    ~CInlineText() override {
        buffer_ = nullptr;
        capacity_ = 0;
        length_ = 0;
    }

    using CText::operator=;
    CInlineText& operator=(const CInlineText& other) {
        CData::Assign(other);
        return *this;
    }
    CInlineText& operator=(CInlineText&& other) {
        CData::Assign(other);
        return *this;
    }

    bool SetCapacity(uint32_t n) override { return n <= capacity_; }
    void Free() override { Clear(); }

  private:
    void UseInlineStorage() {
        buffer_ = storage_;
        capacity_ = Capacity;
        storage_[0] = '\0';
    }

    char storage_[Capacity];
};

// At most 255 characters.
class CText255 : public CInlineText<256> {
  public:
    using CInlineText::CInlineText;
    using CInlineText::operator=;
};

// At most 63 characters.
class CText63 : public CInlineText<64> {
  public:
    using CInlineText::CInlineText;
    using CInlineText::operator=;
};

// At most 31 characters.
class CText31 : public CInlineText<32> {
  public:
    using CInlineText::CInlineText;
    using CInlineText::operator=;
};

// A text with one heap block of maxCharacters + 1 bytes allocated at construction, never
// reallocated.
class CTextFixed : public CText {
  public:
    explicit CTextFixed(uint32_t maxCharacters);
    CTextFixed(const CTextFixed& other);

    using CText::operator=;
    CTextFixed& operator=(const CTextFixed& other);

    bool SetCapacity(uint32_t n) override { return n <= capacity_; }
    void Free() override { Clear(); }
};

// A record whose first member is a text field of a data-source record.
struct TextFieldRecord {
    CText255 text;

    TextFieldRecord& operator=(const char* s) {
        text = s;
        return *this;
    }
};
