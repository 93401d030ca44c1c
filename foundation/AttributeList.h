#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Lists.h"
#include "foundation/OwnedString.h"

// A name and a value of a configuration stanza. The name may be null; a value given as null is kept as "".
class Attribute {
  public:
    Attribute() = default;
    Attribute(const char* name, const char* value);
    virtual ~Attribute() = default;
    Attribute(const Attribute&) = default;
    Attribute& operator=(const Attribute&) = default;

    const char* GetName() const { return name_.GetText(); }
    const char* GetValue() const { return value_.GetText(); }
    // Exact comparison; false when either side is null.
    bool NameEquals(const char* name) const;
    void SetValue(const char* text);
    // At most n characters of the value and a NUL into a buffer of n + 1 bytes; "" without a value.
    char* CopyValue(char* buffer, size_t n) const;
    // By name in unsigned byte order, a null name first.
    bool operator<(const Attribute& other) const;

  private:
    OwnedString name_;
    OwnedString value_;
};

// Attributes in insertion order; names compare exactly (case matters).
class AttributeList {
  public:
    AttributeList() = default;
    virtual ~AttributeList() = default;
    AttributeList(const AttributeList&) = default;
    AttributeList& operator=(const AttributeList&) = default;

    // 0 when an attribute of that name exists; otherwise appends it and answers 1.
    int32_t AddIfAbsent(const char* name, const char* value);
    int32_t AddIfAbsent(const Attribute& attribute);
    // Replaces the value of the first attribute of that name, or appends one.
    void Set(const char* name, const char* value);
    const char* GetValue(const char* name) const;
    Attribute* Find(const char* name);
    const Attribute* Find(const char* name) const;
    int32_t Contains(const char* name) const;
    // Every attribute of the other list overwrites or joins this one's; the others stay. Answers 1.
    int32_t MergeFrom(const AttributeList& other);
    // EndOfListError at or beyond the count.
    Attribute& GetAt(uint32_t position);
    const Attribute& GetAt(uint32_t position) const;
    uint32_t GetCount() const;
    const Lists<Attribute>& GetList() const { return attributes_; }

  private:
    Lists<Attribute> attributes_;
};
