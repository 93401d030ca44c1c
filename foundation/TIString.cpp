/*
 * Implements a string that works on its own heap buffer or on a buffer lent by a caller; owns_
 * decides which, and so whether Append may grow the buffer and Release may free it. Text comes in
 * through Set, Assign, Append, Format or ReadFrom, and length_ counts its characters without the
 * NUL. Assign and FormatList clear the text and then use Append, so its rules for room hold for
 * them too.
 */
#include "foundation/TIString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Longest result Format keeps; anything longer leaves the text empty.
constexpr int kMaxFormattedLength = 16384;
constexpr uint32_t kReadChunk = 65536;

}  // namespace

TIString::TIString(const char* text, uint32_t size, bool copy) : owns_(false) {
    Set(text, size, copy);
}

TIString::~TIString() {
    Release();
}

// Without copy the caller's buffer is written into by later appends, so it must be writable; it is never
// freed by this string.
void TIString::Set(const char* text, uint32_t size, bool copy) {
    const uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
    if (length == 0) {
        Release();
        if (copy && size > 0) Allocate(size);
        return;
    }
    if (copy) {
        // Copied before the old buffer goes, so a text taken from this string survives.
        const uint32_t capacity = std::max(size, length + 1);
        char* fresh = new char[capacity];
        std::memcpy(fresh, text, length + 1);
        Release();
        text_ = fresh;
        capacity_ = capacity;
        owns_ = true;
    } else {
        Release();
        text_ = const_cast<char*>(text);
        // size must be the true size of the caller's buffer, since Append takes it as the limit
        // for writing.
        capacity_ = std::max(size, length + 1);
        owns_ = false;
    }
    length_ = length;
}

void TIString::Allocate(uint32_t size) {
    Release();
    if (size == 0) return;
    text_ = new char[size];
    text_[0] = '\0';
    capacity_ = size;
    owns_ = true;
}

void TIString::Release() {
    if (owns_) delete[] text_;
    text_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

char* TIString::Clear() {
    if (text_) {
        text_[0] = '\0';
        length_ = 0;
    }
    return text_;
}

// Clear puts a NUL at the start first, so text must not be this string's own text.
void TIString::Assign(const char* text) {
    Clear();
    Append(text);
}

void TIString::Append(const char* text, uint32_t count) {
    if (!text || !*text) return;
    const size_t added = count ? count : std::strlen(text);
    const size_t needed = length_ + added + 1;
    if (needed > UINT32_MAX) return;
    if (needed < capacity_) {
        std::memcpy(text_ + length_, text, added);
    } else if (owns_) {
        // The old buffer is freed only after both copies, because text may point into it.
        char* fresh = new char[needed];
        if (text_) std::memcpy(fresh, text_, length_);
        std::memcpy(fresh + length_, text, added);
        delete[] text_;
        text_ = fresh;
        capacity_ = static_cast<uint32_t>(needed);
    } else {
        if (text_) std::memset(text_, '#', length_);
        return;
    }
    length_ += static_cast<uint32_t>(added);
    text_[length_] = '\0';
}

void TIString::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatList(format, arguments);
    va_end(arguments);
}

// Formats twice: the first pass measures, the second writes. Each pass uses up a va_list, hence
// the copy. The text is cleared first, so no argument may point into it.
void TIString::FormatList(const char* format, va_list arguments) {
    Clear();
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0 || length > kMaxFormattedLength) return;
    std::vector<char> result(length + 1);
    std::vsnprintf(result.data(), result.size(), format, arguments);
    Append(result.data(), static_cast<uint32_t>(length));
}

bool TIString::Equals(const char* text) const {
    if (!text_ || !text) return !text_ && !text;
    return std::strcmp(text_, text) == 0;
}

void TIString::WriteTo(TByteStream& stream) const {
    if (!stream.IsUsable()) return;
    // Least significant byte first on any machine: length 300 goes out as 2C 01 00 00.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(length_), static_cast<unsigned char>(length_ >> 8),
        static_cast<unsigned char>(length_ >> 16), static_cast<unsigned char>(length_ >> 24)};
    stream.Write(bytes, sizeof bytes);
    if (length_) stream.Write(text_, length_);
}

// The stored length is checked against what the stream really holds before the text is kept, so a damaged
// length cannot make it allocate more than the stream's own bytes.
uint32_t TIString::ReadFrom(TByteStream& stream) {
    Release();
    unsigned char bytes[4];
    if (!stream.IsUsable() || stream.Read(bytes, sizeof bytes) != sizeof bytes) return 0;
    // The top byte is widened before the shift, as a value of 128 or more would run into the sign
    // bit of int.
    const uint32_t length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    // UINT32_MAX is refused because length + 1 below would wrap to 0.
    if (length == 0 || length == UINT32_MAX) return 0;
    std::vector<char> data;
    while (data.size() < length) {
        // Takes 65536 bytes at most per turn: a length of 70000 asks for 65536 and then 4464. A
        // short read only adds another turn.
        const uint32_t wanted = std::min<uint32_t>(kReadChunk, length - static_cast<uint32_t>(data.size()));
        const size_t start = data.size();
        data.resize(start + wanted);
        const uint32_t got = stream.Read(data.data() + start, wanted);
        data.resize(start + got);
        if (got == 0) return 0;
    }
    Allocate(length + 1);
    std::memcpy(text_, data.data(), length);
    text_[length] = '\0';
    length_ = length;
    return length;
}
