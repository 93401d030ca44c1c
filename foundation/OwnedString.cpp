/*
 * Keeps a string alive by owning a private new[] copy. Duplicate makes the copies and Adopt swaps
 * one in for the old, so the assignments, whether they copy or move, end in the same release of
 * the previous string. LowerCaseString reuses both and folds the fresh copy before it is adopted.
 */
#include "foundation/OwnedString.h"

#include <cstring>
#include <utility>

#include "foundation/Text.h"

OwnedString::OwnedString(const char* text) : text_(Duplicate(text)) {}

OwnedString::OwnedString(const OwnedString& other) : text_(Duplicate(other.text_)) {}

OwnedString::OwnedString(OwnedString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}

OwnedString::~OwnedString() {
    delete[] text_;
}

OwnedString& OwnedString::operator=(const char* text) {
    // The pointer test makes assigning the held string to itself a no-op, and covers null to null.
    // Duplicate runs before Adopt, so if new throws, the old string is still held.
    if (text != text_) Adopt(Duplicate(text));
    return *this;
}

OwnedString& OwnedString::operator=(const OwnedString& other) {
    return *this = other.text_;
}

OwnedString& OwnedString::operator=(OwnedString&& other) noexcept {
    if (this != &other) Adopt(std::exchange(other.text_, nullptr));
    return *this;
}

bool OwnedString::operator==(const char* text) const {
    if (text == text_) return true;
    if (text == nullptr || text_ == nullptr) return false;
    return std::strcmp(text_, text) == 0;
}

bool OwnedString::operator>=(const char* text) const {
    if (text == text_ || text == nullptr) return true;
    if (text_ == nullptr) return false;
    return std::strcmp(text_, text) >= 0;
}

void OwnedString::Adopt(char* copy) {
    delete[] text_;
    text_ = copy;
}

char* OwnedString::Duplicate(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

LowerCaseString::LowerCaseString(const char* text) {
    Adopt(LowerCaseCopy(text));
}

LowerCaseString::LowerCaseString(const OwnedString& other) {
    Adopt(LowerCaseCopy(other.GetText()));
}

LowerCaseString& LowerCaseString::operator=(const char* text) {
    if (text != GetText()) Adopt(LowerCaseCopy(text));
    return *this;
}

char* LowerCaseString::LowerCaseCopy(const char* text) {
    char* copy = Duplicate(text);
    if (copy == nullptr) return nullptr;
    // The cast to unsigned char keeps a byte such as 0xE9 from indexing the table with a negative
    // number where char is signed.
    for (char* byte = copy; *byte != '\0'; ++byte) {
        *byte = static_cast<char>(LowerCaseTable[static_cast<unsigned char>(*byte)]);
    }
    return copy;
}
