#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "foundation/AttributeList.h"
#include "foundation/OwnedString.h"

// A named section of a configuration file and its attributes.
class Stanza {
  public:
    // Copies the name (null stays null) and the attributes.
    Stanza(const char* name, const AttributeList& attributes);
    Stanza(const Stanza& other) = default;
    Stanza& operator=(const Stanza&) = delete;
    virtual ~Stanza() = default;

    virtual int32_t HasAttribute(const char* name) const;
    // At most n characters of the value and a NUL into a buffer of n + 1 bytes; when the attribute is
    // absent the buffer becomes "" and the result is null.
    virtual char* GetValue(const char* name, char* buffer, size_t n) const;
    virtual const char* GetValue(const char* name) const;
    // A new stanza (the object it is called on is not used).
    virtual std::unique_ptr<Stanza> Create(const char* name, const AttributeList& attributes) const;

    // "[name]", one "name=value" line per attribute sorted by name, an empty line. 1, or 0 when a write
    // fails. The flag is not used.
    int32_t Write(std::FILE* file, int32_t flag) const;
    // Carriage return, line feed and backslash as "\r", "\n" and "\\" (a backslash before one of keptBefore
    // stays single); the number of characters written, 0 for a null or empty text, -1 when a write fails.
    static int32_t WriteEscaped(std::FILE* file, const char* text, const char* keptBefore = "");

    const char* GetName() const { return name_.GetText(); }
    AttributeList& GetAttributes() { return attributes_; }
    const AttributeList& GetAttributes() const { return attributes_; }

  private:
    AttributeList attributes_;
    OwnedString name_;
};
