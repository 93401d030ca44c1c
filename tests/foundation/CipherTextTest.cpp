/*
 * Runs CCipherText through a table of single transformations, then through round trips, name
 * lookup and the letter shift beneath the alphabetic ciphers. Each table case loads raw bytes,
 * encrypts or decrypts them in place, and checks both the status and the bytes left behind. A
 * refused key or an unknown cipher number must leave the text as it was.
 */
#include "foundation/CipherText.h"

#include <gtest/gtest.h>

#include <string>

#include "TextServicesTestSupport.h"

namespace {

enum Direction { Encrypting, Decrypting };

// One call and its outcome. Where result is not CipherDone, expected repeats input, which proves
// that a refusal changes nothing.
struct CipherCase {
    int32_t cipher;
    Direction direction;
    // Null and empty both select the default shift of 3 for Caesar, but the one-time pad refuses
    // both.
    const char* key;  // null: no key
    std::string input;
    std::string expected;
    int32_t result;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CipherCase. A null key is replaced because streaming a null char pointer is undefined.
void PrintTo(const CipherCase& c, std::ostream* out) {
    *out << "cipher " << c.cipher << (c.direction == Encrypting ? " encrypt" : " decrypt") << " key "
         << (c.key ? c.key : "(none)") << " input \"" << c.input << "\"";
}

class CipherTest : public testing::TestWithParam<CipherCase> {};

TEST_P(CipherTest, TransformsTheTextInPlace) {
    const CipherCase& c = GetParam();
    CCipherText text;
    SetBytes(text, c.input);
    const int32_t result =
        c.direction == Encrypting ? text.Encrypt(c.cipher, c.key) : text.Decrypt(c.cipher, c.key);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(TextBytes(text), c.expected);
}

// Caesar keys are reduced modulo 26 at any size: -53 shifts by -1, and the twenty nines, too large
// for 64 bits, by 21, so a becomes v. In the pad, a key letter shifts by its place from a=1,
// ignoring case, and the key repeats. Characters that are not letters use up a key letter: with
// aZ, "a-aa" takes 1, 26, 1, 26 and gives "b-ba". Md5 ignores its key and digests in both
// directions. BitRoll rotates each byte left by three bits, 0x41 to 0x0A, and back when
// decrypting. The last two rows lie just outside the valid cipher numbers.
INSTANTIATE_TEST_SUITE_P(
    Ciphers, CipherTest,
    testing::Values(
        CipherCase{CipherCaesar, Encrypting, nullptr, "Hello, World", "Khoor, Zruog", CipherDone},
        CipherCase{CipherCaesar, Decrypting, nullptr, "Khoor, Zruog", "Hello, World", CipherDone},
        CipherCase{CipherCaesar, Encrypting, "", "xyz", "abc", CipherDone},
        CipherCase{CipherCaesar, Encrypting, "-1", "abc", "zab", CipherDone},
        CipherCase{CipherCaesar, Encrypting, "26", "abc", "abc", CipherDone},
        CipherCase{CipherCaesar, Encrypting, " +27 ", "xYz", "yZa", CipherDone},
        CipherCase{CipherCaesar, Encrypting, "-53", "abc", "zab", CipherDone},
        CipherCase{CipherCaesar, Encrypting, "99999999999999999999", "a", "v", CipherDone},
        CipherCase{CipherCaesar, Decrypting, "1", "a\xE1", "z\xE1", CipherDone},
        CipherCase{CipherCaesar, Encrypting, "1x", "abc", "abc", CipherBadKey},
        CipherCase{CipherCaesar, Encrypting, "-", "abc", "abc", CipherBadKey},
        CipherCase{CipherCaesar, Decrypting, "x", "abc", "abc", CipherBadKey},
        CipherCase{CipherRot13, Encrypting, nullptr, "Hello", "Uryyb", CipherDone},
        CipherCase{CipherRot13, Decrypting, nullptr, "Uryyb", "Hello", CipherDone},
        CipherCase{CipherRot13, Encrypting, "13", "Hello", "Hello", CipherBadKey},
        CipherCase{CipherRot13, Decrypting, "1", "Hello", "Hello", CipherBadKey},
        CipherCase{CipherOneTimePad, Encrypting, nullptr, "abc", "abc", CipherBadKey},
        CipherCase{CipherOneTimePad, Encrypting, "", "abc", "abc", CipherBadKey},
        CipherCase{CipherOneTimePad, Encrypting, "a1", "abc", "abc", CipherBadKey},
        CipherCase{CipherOneTimePad, Encrypting, "b", "abc, XYZ", "cde, ZAB", CipherDone},
        CipherCase{CipherOneTimePad, Decrypting, "b", "cde, ZAB", "abc, XYZ", CipherDone},
        CipherCase{CipherOneTimePad, Encrypting, "aZ", "a-aa", "b-ba", CipherDone},
        CipherCase{CipherOneTimePad, Decrypting, "Az", "b-ba", "a-aa", CipherDone},
        CipherCase{CipherMd5, Encrypting, nullptr, "", "d41d8cd98f00b204e9800998ecf8427e", CipherDone},
        CipherCase{CipherMd5, Encrypting, nullptr, "a", "0cc175b9c0f1b6a831c399e269772661", CipherDone},
        CipherCase{CipherMd5, Encrypting, nullptr, "abc", "900150983cd24fb0d6963f7d28e17f72", CipherDone},
        CipherCase{CipherMd5, Encrypting, "ignored", "message digest", "f96b697d7cb7938d525a2f31aaf161d0",
                   CipherDone},
        CipherCase{CipherMd5, Decrypting, nullptr, "abcdefghijklmnopqrstuvwxyz",
                   "c3fcd3d76192e4007dfb496cca67e13b", CipherDone},
        CipherCase{CipherMd5, Encrypting, nullptr,
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                   "d174ab98d277d9f5a5611c2c9f419d9f", CipherDone},
        CipherCase{CipherMd5, Encrypting, nullptr,
                   "1234567890123456789012345678901234567890"
                   "1234567890123456789012345678901234567890",
                   "57edf4a22be3c955ac49da2e2107b67a", CipherDone},
        CipherCase{CipherBitRoll, Encrypting, nullptr, "Aa\x80\xFF", "\x0A\x0B\x04\xFF", CipherDone},
        CipherCase{CipherBitRoll, Decrypting, nullptr, "\x0A\x0B\x04\xFF", "Aa\x80\xFF", CipherDone},
        CipherCase{CipherBitRoll, Encrypting, "key", "Aa", "Aa", CipherBadKey},
        CipherCase{kCipherCount, Encrypting, nullptr, "abc", "abc", CipherUnsupported},
        CipherCase{-1, Decrypting, nullptr, "abc", "abc", CipherUnsupported}));

// Every byte but NUL survives a round trip through each reversible cipher.
TEST(CipherText, ReversibleCiphersRestoreEveryByte) {
    std::string bytes;
    // The counter is an int because a char could not reach 256 to end the loop.
    for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
    // Md5 is absent because a digest cannot be turned back.
    const std::pair<int32_t, const char*> ciphers[] = {{CipherBitRoll, nullptr},
                                                       {CipherCaesar, nullptr},
                                                       {CipherCaesar, "7"},
                                                       {CipherOneTimePad, "SecretKey"},
                                                       {CipherRot13, nullptr}};
    for (const auto& [cipher, key] : ciphers) {
        CCipherText text;
        SetBytes(text, bytes);
        ASSERT_EQ(text.Encrypt(cipher, key), CipherDone) << cipher;
        // Without this check a cipher that did nothing would pass the round trip.
        EXPECT_NE(TextBytes(text), bytes) << cipher;
        ASSERT_EQ(text.Decrypt(cipher, key), CipherDone) << cipher;
        EXPECT_EQ(TextBytes(text), bytes) << cipher;
    }
}

// Encrypting twice shifts by 13 + 13 = 26, a full turn of the alphabet, so Rot13 needs no separate
// inverse.
TEST(CipherText, Rot13TwiceRestoresTheText) {
    CCipherText text;
    text = "Hello, World";
    text.Encrypt(CipherRot13, nullptr);
    text.Encrypt(CipherRot13, nullptr);
    EXPECT_EQ(TextBytes(text), "Hello, World");
}

// Names match in any case but only as a whole, so "Caesa" finds nothing. An unknown, empty or null
// name gives -1, which Encrypt and Decrypt in turn reject as unsupported.
TEST(CipherText, FindCipherStopsAtTheFirstLaterName) {
    const std::pair<const char*, int32_t> cases[] = {{"caesar", CipherCaesar},
                                                     {"rot13", CipherRot13},
                                                     {"BITROLL", CipherBitRoll},
                                                     {"md5", CipherMd5},
                                                     {"OneTimePad", CipherOneTimePad},
                                                     {"Blowfish", -1},
                                                     {"Zeta", -1},
                                                     {"Caesa", -1},
                                                     {"", -1},
                                                     {nullptr, -1}};
    for (const auto& [name, index] : cases)
        EXPECT_EQ(CCipherText::FindCipher(name), index) << (name ? name : "null");
}

// Only ASCII letters move, each within its own case: Y is 24, plus 3 is 27, which wraps to 1, B.
// Digits and bytes above 0x7F come back unchanged, which lets the ciphers pass punctuation
// through.
TEST(CipherText, ShiftLetterWrapsAndKeepsCase) {
    EXPECT_EQ(ShiftLetter('z', 1), 'a');
    EXPECT_EQ(ShiftLetter('Y', 3), 'B');
    EXPECT_EQ(ShiftLetter('m', 26), 'm');
    EXPECT_EQ(ShiftLetter('5', 3), '5');
    EXPECT_EQ(ShiftLetter('\xE9', 3), '\xE9');
}

}  // namespace
