/*
 * Checks the rewriting of a text in place for URLs, HTML, JavaScript, SQL and similar targets, and
 * the decoding of URL escapes. Encoded and Decoded put the input bytes into a CText, run a
 * TEncodeDecode over a pointer to it, and read the same text back. Two parameterized suites feed
 * them tables of cases, and single tests cover the round trip, ReplaceChar, a null text and the
 * hex digit helper.
 */
#include "foundation/EncodeDecode.h"

#include <gtest/gtest.h>

#include <string>

#include "TextServicesTestSupport.h"
#include "foundation/Text.h"

namespace {

// The kind is a plain integer, so cases can also pass values that name no encoding. The strings
// are std::string because one input contains a zero byte.
struct CodingCase {
    int32_t kind;
    std::string input;
    std::string expected;
};

std::string Encoded(int32_t kind, const std::string& input) {
    CText text;
    SetBytes(text, input);
    // The coder works on the text behind the pointer, so the result is read from text itself.
    TEncodeDecode(&text).Encode(kind);
    return TextBytes(text);
}

std::string Decoded(int32_t kind, const std::string& input) {
    CText text;
    SetBytes(text, input);
    TEncodeDecode(&text).Decode(kind);
    return TextBytes(text);
}

class EncodeTest : public testing::TestWithParam<CodingCase> {};

TEST_P(EncodeTest, RewritesTheText) {
    EXPECT_EQ(Encoded(GetParam().kind, GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EncodeTest,
    testing::Values(
        CodingCase{EncodingUrl, "a b&c", "a%20b%26c"}, CodingCase{EncodingUrlAlternate, "a b&c", "a%20b%26c"},
        CodingCase{EncodingUrl, "-_.~+/", "%2D%5F%2E%7E%2B%2F"}, CodingCase{EncodingUrl, "AZaz09", "AZaz09"},
        CodingCase{EncodingUrl, "\xE9\x7F\x01", "%E9%7F%01"}, CodingCase{EncodingUrl, "%41", "%2541"},
        CodingCase{EncodingNumericReferences, "caf\xE9!", "caf&#233;!"},
        CodingCase{EncodingNumericReferences, "\x80\xFF", "&#128;&#255;"},
        CodingCase{EncodingNumericReferences, "<a>\x7F", "<a>\x7F"},
        CodingCase{EncodingHtml, "a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        CodingCase{EncodingHtml, "&lt;>", "&amp;lt;&gt;"}, CodingCase{EncodingHtml, "it's", "it's"},
        CodingCase{EncodingLineBreaks, "a\r\nb\rc\nd", "a<br>b<br>c<br>d"},
        CodingCase{EncodingLineBreaks, "\n\r", "<br><br>"},
        CodingCase{EncodingJavaScript, "a\\b\tc'd\"e", "a\\\\b\\tc\\x27d\\x22e"},
        CodingCase{EncodingJavaScript, "x\r\ny\rz\n", "x\\ny\\nz\\n"},
        CodingCase{EncodingJavaScript, "\\n", "\\\\n"},
        // Nothing of the value ends the literal or the script element around it, in a page either.
        CodingCase{EncodingJavaScript, "</script><b>", "\\x3C\\x2Fscript\\x3E\\x3Cb\\x3E"},
        CodingCase{EncodingJavaScript, "`${x}`", "\\x60\\x24\\x7Bx}\\x60"},
        // Nor a regex literal, a comment or an event attribute whose text the browser decodes first.
        CodingCase{EncodingJavaScript, "x/*[a]*/&#39;", "x\\x2F\\x2A\\x5Ba\\x5D\\x2A\\x2F\\x26#39;"},
        CodingCase{EncodingJavaScript,
                   "a\xE2\x80\xA8"
                   "b\xE2\x80\xA9"
                   "c\xE2\x80\xAA",
                   "a\\u2028b\\u2029c\xE2\x80\xAA"},
        CodingCase{EncodingJavaScript, std::string("\0\x01\x7F\x80/", 5), "\\x00\\x01\\x7F\x80\\x2F"},
        CodingCase{EncodingSql, "O'Brien", "O''Brien"}, CodingCase{EncodingSql, "''", "''''"},
        CodingCase{EncodingSql, "a\\'b", "a\\''b"},
        CodingCase{EncodingSqlBackslashes, "a\\'b", "a\\\\''b"},
        CodingCase{8, "a b'<\xE9", "a b'<\xE9"}, CodingCase{-1, "a b", "a b"},
        CodingCase{EncodingUrl, "", ""}, CodingCase{EncodingHtml, "", ""}));

class DecodeTest : public testing::TestWithParam<CodingCase> {};

TEST_P(DecodeTest, RewritesTheText) {
    EXPECT_EQ(Decoded(GetParam().kind, GetParam().input), GetParam().expected);
}

// Decoding makes a single pass, so %2541 ends as %41 and not as A. An incomplete or non-hex escape
// is kept as it stands, and in %%41 the first percent sign stays while the second starts an
// escape. A plus becomes a space. The numeric and HTML kinds leave %41 alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodeTest,
    testing::Values(CodingCase{EncodingUrl, "%41%4", "A%4"}, CodingCase{EncodingUrlAlternate, "%41%4", "A%4"},
                    CodingCase{EncodingUrl, "%2541", "%41"}, CodingCase{EncodingUrl, "a+b%20c", "a+b c"},
                    CodingCase{EncodingUrl, "%e9%C3%a9", "\xE9\xC3\xA9"},
                    CodingCase{EncodingUrl, "%zz%4g%41", "%zz%4gA"}, CodingCase{EncodingUrl, "100%", "100%"},
                    CodingCase{EncodingUrl, "%%41", "%A"}, CodingCase{EncodingUrl, "", ""},
                    CodingCase{EncodingNumericReferences, "%41", "%41"},
                    CodingCase{EncodingHtml, "%41", "%41"}));

TEST(EncodeDecode, UrlEncodingRoundTripsEveryByte) {
    std::string bytes;
    // Starts at 1, leaving out the zero byte. A literal plus survives the trip because it is
    // encoded as %2B, and the decoder would turn a bare one into a space.
    for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
    EXPECT_EQ(Decoded(EncodingUrl, Encoded(EncodingUrl, bytes)), bytes);
}

TEST(EncodeDecode, ReplaceCharDoesNotRescanReplacements) {
    CText text("a-b-");
    // The replacement contains the character searched for, so the search must continue behind the
    // inserted text or it would keep finding its own output.
    TEncodeDecode(&text).ReplaceChar('-', "--");
    EXPECT_EQ(TextBytes(text), "a--b--");
}

TEST(EncodeDecode, NullTextIsIgnored) {
    // There is no result to compare; the test passes if the calls return.
    TEncodeDecode coder(nullptr);
    coder.Encode(EncodingHtml);
    coder.Decode(EncodingUrl);
    coder.ReplaceChar('a', "b");
}

TEST(EncodeDecode, HexDigitValue) {
    // A character that is no hex digit gives 0, the same as '0', so the value alone does not tell
    // them apart. 0xC1 is 'A' with the top bit set and must not be taken for it.
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10},
                                          {'f', 15}, {'G', 0}, {'g', 0},  {' ', 0},  {'\xC1', 0}};
    for (const auto& [c, value] : cases) EXPECT_EQ(HexDigitValue(c), value) << c;
}

}  // namespace
