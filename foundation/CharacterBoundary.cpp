/*
 * Finds how many bytes of a text fit a limit without splitting a UTF-8 character. The whole text
 * is validated first, and text that is not UTF-8 is cut exactly at the limit. The CText forms rely
 * on the pointer form for the length.
 */
#include "foundation/CharacterBoundary.h"

#include "foundation/Text.h"

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

bool IsValidUtf8(const char* bytes, size_t size) {
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    for (size_t at = 0; at < size;) {
        const unsigned char lead = byte(at);
        size_t extra;
        uint32_t minimum;
        uint32_t code;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at at + extra, so that index must lie inside the text.
        if (at + extra >= size) return false;
        for (size_t i = 1; i <= extra; ++i) {
            if (!IsContinuationByte(bytes[at + i])) return false;
            code = (code << 6) | (byte(at + i) & 0x3F);
        }
        // Refuses overlong forms, such as C0 80 for 0, and surrogates: ED A0 80 decodes to 0xD800.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += extra + 1;
    }
    return true;
}

size_t CharacterBoundaryLength(const char* bytes, size_t size, size_t limit) {
    if (size <= limit) return size;
    if (!IsValidUtf8(bytes, size)) return limit;
    // bytes[end] is the first byte cut off. For 61 C3 A9 and limit 2 it is A9, so end steps back
    // to 1 and the whole character goes.
    size_t end = limit;
    while (end > 0 && IsContinuationByte(bytes[end])) --end;
    return end;
}

uint32_t CharacterBoundaryLength(const CText& text, uint32_t limit) {
    if (text.IsEmpty()) return 0;
    return static_cast<uint32_t>(CharacterBoundaryLength(text.GetText(), text.GetCharacterCount(), limit));
}

CText CutAtCharacterBoundary(const CText& text, uint32_t limit) {
    CText cut;
    const uint32_t length = CharacterBoundaryLength(text, limit);
    // The length can be 0 for a text that is not empty, when its first character alone exceeds the
    // limit.
    if (length > 0) cut.Assign(text.GetText(), length);
    return cut;
}
