/*
 * Compares strings regardless of ASCII case; the unbounded form is the bounded one with the
 * largest size_t as its limit.
 */
#include "foundation/Ascii.h"

int AsciiCompareNoCaseN(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Unsigned values place 0xE9 after 'z'.
        const auto ca = static_cast<unsigned char>(AsciiToLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiToLower(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == '\0') return 0;
    }
    return 0;
}

int AsciiCompareNoCase(const char* a, const char* b) {
    return AsciiCompareNoCaseN(a, b, static_cast<size_t>(-1));
}
