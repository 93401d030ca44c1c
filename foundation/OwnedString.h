#pragma once
// One owned heap copy of a NUL-terminated string, or null. LowerCaseString keeps its copy lower-cased
// (ASCII letters only), so that names compare without regard to case.

#include <cstdint>

class OwnedString {
  public:
    OwnedString() = default;
    // A copy of the string; null stays null.
    explicit OwnedString(const char* text);
    OwnedString(const OwnedString& other);
    OwnedString(OwnedString&& other) noexcept;
    virtual ~OwnedString();

    // The argument is copied before the old copy is freed, so it may point into the held string.
    OwnedString& operator=(const char* text);
    OwnedString& operator=(const OwnedString& other);
    OwnedString& operator=(OwnedString&& other) noexcept;

    // The held string, or null.
    const char* GetText() const { return text_; }

    // Exact byte equality; null equals only null.
    bool operator==(const char* text) const;
    // strcmp order with null before every string.
    bool operator>=(const char* text) const;

  protected:
    // Takes ownership of a copy made with Duplicate.
    void Adopt(char* copy);
    // A heap copy of the string (null for null).
    static char* Duplicate(const char* text);

  private:
    char* text_ = nullptr;
};

class LowerCaseString : public OwnedString {
  public:
    LowerCaseString() = default;
    explicit LowerCaseString(const char* text);
    explicit LowerCaseString(const OwnedString& other);

    LowerCaseString& operator=(const char* text);

  private:
    static char* LowerCaseCopy(const char* text);
};
