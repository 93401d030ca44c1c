/*
 * Changes a text in place with one of the ciphers in a fixed table. Encrypt and Decrypt check the
 * index and pick a side of its row; ApplyCipher settles the key by that side's mode and then calls
 * the operation. Each operation that needs a key checks it before it touches a character, so a
 * refused key leaves the text as it was. The letter ciphers share ShiftLetter, and the digest
 * takes its functions from a library that is loaded once, on first use.
 */
#include "foundation/CipherText.h"

#include <cstring>

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include "foundation/Ascii.h"

namespace {

constexpr int kAlphabetSize = 26;

// The second macro level is needed because # does not expand its argument: the version is expanded
// on the way through VESSA_CRYPTO_LIBRARY, so a version of 3 gives "libcrypto.so.3".
#define VESSA_CRYPTO_TEXT(version) #version
#define VESSA_CRYPTO_LIBRARY(version) "libcrypto.so." VESSA_CRYPTO_TEXT(version)

// The digest functions of libcrypto, loaded when the first digest is asked for: few runs need one, and
// loading the library with the program slows every start. Null when the library cannot be loaded.
struct CryptoDigest {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
};

const CryptoDigest& LoadedCrypto() {
    // The static is initialised once, even when threads race for it, and a failed load is
    // remembered too. The library is not closed, since the stored pointers lead into it.
    static const CryptoDigest crypto = [] {
        CryptoDigest loaded;
        if (void* library = dlopen(VESSA_CRYPTO_LIBRARY(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL)) {
            loaded.digest = reinterpret_cast<decltype(&EVP_Digest)>(dlsym(library, "EVP_Digest"));
            loaded.md5 = reinterpret_cast<decltype(&EVP_md5)>(dlsym(library, "EVP_md5"));
        }
        return loaded;
    }();
    return crypto;
}

// Replaces every character of text by transform(character, position).
template <typename Transform>
void TransformCharacters(CText& text, Transform transform) {
    char* characters = text.GetText();
    const uint32_t count = text.GetCharacterCount();
    for (uint32_t i = 0; i < count; ++i) characters[i] = transform(characters[i], i);
}

// A Caesar key: a decimal integer with optional sign, surrounding white space allowed, reduced to
// a shift of 0-25. False when the key is absent or not such a number.
bool ParseCaesarShift(const char* key, int* shift) {
    if (key == nullptr) return false;
    while (IsAsciiSpace(*key)) ++key;
    // A negative key becomes the matching forward shift: "-3" gives 26 - 3 = 23. The outer modulo
    // there keeps "-26" at 0 instead of 26.
    const bool negative = *key == '-';
    if (*key == '-' || *key == '+') ++key;
    if (!IsAsciiDigit(*key)) return false;
    int remainder = 0;
    // Reducing after each digit keeps a key of any length from overflowing: "29" goes from 2 to
    // (20 + 9) % 26 = 3.
    for (; IsAsciiDigit(*key); ++key) remainder = (remainder * 10 + (*key - '0')) % kAlphabetSize;
    while (IsAsciiSpace(*key)) ++key;
    if (*key != '\0') return false;
    *shift = negative ? (kAlphabetSize - remainder) % kAlphabetSize : remainder;
    return true;
}

bool IsLettersOnly(const char* key) {
    // An empty key must fail here, because the callers take positions modulo the key length.
    if (key == nullptr || *key == '\0') return false;
    for (; *key != '\0'; ++key) {
        if (!IsAsciiAlpha(*key)) return false;
    }
    return true;
}

// For 1 to 7 bits. The cast drops what the shift pushed beyond the byte: 0x81 by 3 is 0x408 |
// 0x04, cut to 0x0C.
unsigned char RotateLeft(unsigned char byte, unsigned bits) {
    return static_cast<unsigned char>((byte << bits) | (byte >> (8 - bits)));
}

}  // namespace

// Alphabetical by name (ignoring case): FindCipher stops at the first name that sorts after its
// argument.
const CCipherText::CipherRow CCipherText::CipherTable[kCipherCount] = {
    {"BitRoll",
     {CipherKeyNotAllowed, nullptr, &CCipherText::BitRollEncrypt},
     {CipherKeyNotAllowed, nullptr, &CCipherText::BitRollDecrypt}},
    {"Caesar",
     {CipherKeyOptional, "3", &CCipherText::CaesarEncrypt},
     {CipherKeyOptional, "3", &CCipherText::CaesarDecrypt}},
    {"MD5",
     {CipherKeyOptional, nullptr, &CCipherText::Md5Digest},
     {CipherKeyOptional, nullptr, &CCipherText::Md5Digest}},
    {"OneTimePad",
     {CipherKeyRequired, nullptr, &CCipherText::OneTimePadEncrypt},
     {CipherKeyRequired, nullptr, &CCipherText::OneTimePadDecrypt}},
    {"Rot13",
     {CipherKeyNotAllowed, "13", &CCipherText::CaesarEncrypt},
     {CipherKeyNotAllowed, "13", &CCipherText::CaesarEncrypt}},
};

char ShiftLetter(char c, int n) {
    if (!IsAsciiAlpha(c)) return c;
    const char first = IsAsciiLower(c) ? 'a' : 'A';
    // The second modulo is for a negative n, where % may answer below zero: 'a' moved by -1 gives
    // -1 + 26 = 25, which is 'z'.
    const int offset = ((c - first + n) % kAlphabetSize + kAlphabetSize) % kAlphabetSize;
    return static_cast<char>(first + offset);
}

int32_t CCipherText::Encrypt(int32_t index, const char* key) {
    if (index < 0 || index >= kCipherCount) return CipherUnsupported;
    return ApplyCipher(CipherTable[index].encrypt, key);
}

int32_t CCipherText::Decrypt(int32_t index, const char* key) {
    if (index < 0 || index >= kCipherCount) return CipherUnsupported;
    return ApplyCipher(CipherTable[index].decrypt, key);
}

int32_t CCipherText::FindCipher(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t index = 0; index < kCipherCount; ++index) {
        const int order = AsciiCompareNoCase(name, CipherTable[index].name);
        if (order == 0) return index;
        // "Des" sorts after "Caesar" but before "MD5", so the search ends there.
        if (order < 0) return -1;
    }
    return -1;
}

// An empty key counts as no key in each mode. The operation may still receive null, when the side
// has no default key.
int32_t CCipherText::ApplyCipher(const CipherSide& side, const char* key) {
    const bool hasKey = key != nullptr && *key != '\0';
    switch (side.keyMode) {
        case CipherKeyOptional:
            if (!hasKey) key = side.defaultKey;
            break;
        case CipherKeyNotAllowed:
            if (hasKey) return CipherBadKey;
            key = side.defaultKey;
            break;
        case CipherKeyRequired:
            if (!hasKey) return CipherBadKey;
            break;
        default:
            return CipherUnsupported;
    }
    return side.operation != nullptr ? (this->*side.operation)(key) : CipherDone;
}

int32_t CCipherText::BitRollEncrypt(const char*) {
    TransformCharacters(*this, [](char c, uint32_t) {
        return static_cast<char>(RotateLeft(static_cast<unsigned char>(c), kBitRollRotation));
    });
    return CipherDone;
}

int32_t CCipherText::BitRollDecrypt(const char*) {
    TransformCharacters(*this, [](char c, uint32_t) {
        // Rotating on by the remaining 5 bits completes a full turn of 8: 0x0C goes back to 0x81.
        return static_cast<char>(RotateLeft(static_cast<unsigned char>(c), 8 - kBitRollRotation));
    });
    return CipherDone;
}

int32_t CCipherText::CaesarEncrypt(const char* key) {
    int shift = 0;
    if (!ParseCaesarShift(key, &shift)) return CipherBadKey;
    TransformCharacters(*this, [shift](char c, uint32_t) { return ShiftLetter(c, shift); });
    return CipherDone;
}

int32_t CCipherText::CaesarDecrypt(const char* key) {
    int shift = 0;
    if (!ParseCaesarShift(key, &shift)) return CipherBadKey;
    // With the default shift of 3 this moves 'd' on by 23, to offset 26 % 26 = 0, which is 'a'.
    TransformCharacters(*this, [shift](char c, uint32_t) { return ShiftLetter(c, kAlphabetSize - shift); });
    return CipherDone;
}

// Every character of the text, letter or not, uses up the next key letter; 'a' shifts by 1 and
// 'z' by 26 (no change).
int32_t CCipherText::OneTimePadEncrypt(const char* key) {
    if (!IsLettersOnly(key)) return CipherBadKey;
    const size_t keyLength = std::strlen(key);
    // The key repeats when the text is longer: "a-a" with key "ab" becomes "b-b", as the hyphen
    // uses up the 'b'.
    TransformCharacters(*this, [key, keyLength](char c, uint32_t i) {
        return ShiftLetter(c, AsciiToLower(key[i % keyLength]) - 'a' + 1);
    });
    return CipherDone;
}

int32_t CCipherText::OneTimePadDecrypt(const char* key) {
    if (!IsLettersOnly(key)) return CipherBadKey;
    const size_t keyLength = std::strlen(key);
    TransformCharacters(*this, [key, keyLength](char c, uint32_t i) {
        // The complement of the encrypting shift: 'a' gives 25, which with the 1 makes 26, and 'z'
        // gives 0.
        return ShiftLetter(c, 'z' - AsciiToLower(key[i % keyLength]));
    });
    return CipherDone;
}

// The text becomes the 32 lower-case hexadecimal digits of its MD5 digest; the key is ignored.
int32_t CCipherText::Md5Digest(const char*) {
    // An empty text is digested as zero bytes of a literal, so the result does not depend on the
    // pointer GetText gives for it.
    const char* characters = IsEmpty() ? "" : GetText();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const CryptoDigest& crypto = LoadedCrypto();
    // Failures return before Assign, which keeps the text unchanged.
    if (!crypto.digest || !crypto.md5 ||
        crypto.digest(characters, GetCharacterCount(), digest, &digestLength, crypto.md5(), nullptr) != 1)
        return CipherUnsupported;
    static constexpr char kHexDigits[] = "0123456789abcdef";
    char hex[2 * EVP_MAX_MD_SIZE];
    for (unsigned int i = 0; i < digestLength; ++i) {
        // The high half of the byte comes first: 0x4F is written as "4f".
        hex[2 * i] = kHexDigits[digest[i] >> 4];
        hex[2 * i + 1] = kHexDigits[digest[i] & 15];
    }
    // The digits have no terminating NUL, so their count is passed along.
    Assign(hex, 2 * digestLength);
    return CipherDone;
}
