#pragma once

#include <cstdint>

#include "foundation/Text.h"

// Results of every cipher operation. On a result other than CipherDone the text is unchanged.
enum CipherResult : int32_t {
    CipherDone = 0,
    CipherUnsupported = 1,  // no such cipher, or the operation is not possible
    CipherBadKey = 2,       // key missing, not allowed or malformed
};

// How a cipher direction treats the caller's key.
enum CipherKeyMode : int32_t {
    CipherKeyUnsupported = 0,  // the direction cannot be used
    CipherKeyOptional = 1,     // an absent or empty key is replaced by the default key
    CipherKeyNotAllowed = 2,   // a non-empty key is refused; the default key is used
    CipherKeyRequired = 3,     // an absent or empty key is refused
};

// Cipher indexes, in the (case-insensitive alphabetical) order of the cipher table.
enum CipherIndex : int32_t {
    CipherBitRoll = 0,  // keyless; scrambles the logins stored in application files
    CipherCaesar = 1,
    CipherMd5 = 2,
    CipherOneTimePad = 3,
    CipherRot13 = 4,
};
inline constexpr int32_t kCipherCount = 5;

// BitRoll turns every byte this many bits to the left (and back to the right to decrypt). Texts
// scrambled with another count cannot be read back, so it never changes.
inline constexpr unsigned kBitRollRotation = 3;

// A text that encrypts, decrypts or digests its own characters in place with one of the named
// ciphers.
class CCipherText : public CText {
  public:
    CCipherText() = default;
    ~CCipherText() override = default;
    using CText::operator=;

    // Apply the encrypting or decrypting side of cipher index with key (null for none); a
    // CipherResult.
    int32_t Encrypt(int32_t index, const char* key);
    int32_t Decrypt(int32_t index, const char* key);

    // The index of the cipher named name, ignoring ASCII case; -1 for null or an unknown name.
    static int32_t FindCipher(const char* name);

  private:
    using Operation = int32_t (CCipherText::*)(const char* key);
    struct CipherSide {
        CipherKeyMode keyMode;
        const char* defaultKey;
        Operation operation;
    };
    struct CipherRow {
        const char* name;
        CipherSide encrypt;
        CipherSide decrypt;
    };
    static const CipherRow CipherTable[kCipherCount];

    int32_t ApplyCipher(const CipherSide& side, const char* key);

    int32_t BitRollEncrypt(const char* key);
    int32_t BitRollDecrypt(const char* key);
    int32_t CaesarEncrypt(const char* key);
    int32_t CaesarDecrypt(const char* key);
    int32_t Md5Digest(const char* key);
    int32_t OneTimePadEncrypt(const char* key);
    int32_t OneTimePadDecrypt(const char* key);
};

// An ASCII letter moved n places further in the alphabet, wrapping and keeping its case; every
// other character unchanged.
char ShiftLetter(char c, int n);
