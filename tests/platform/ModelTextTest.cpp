/*
 * Checks how a text's stored bytes become the string a widget shows, and how an edited string goes
 * back into bytes. The bytes alone decide the encoding: valid UTF-8 is read as UTF-8, anything
 * else as windows-1252. That choice then governs how a new string is stored and how byte offsets
 * map to widget positions. Line ends are handled apart from the encoding, since widgets hold a
 * bare LF where the text may hold CR LF, CR or LF.
 */
#include "foundation/Text.h"
#include "platform/ModelText.h"
#include "platform/QtTestEnvironment.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

TEST(ModelText, Utf8IsShownAsUtf8AndAnythingElseAsWindows1252) {
    // Both spellings of "café" give the same shown string, so only the encoding column tells them
    // apart. The bytes 81, 8d, 8f, 90 and 9d have no windows-1252 character and are shown as the
    // control characters of the same number, which lets them be stored back.
    struct Case {
        QByteArray bytes;
        QString shown;
        TextEncoding encoding;
    } cases[] = {
        {"plain", "plain", TextEncoding::Utf8},
        {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9"), TextEncoding::Utf8},
        {"caf\xe9", QString::fromUtf8("caf\xc3\xa9"), TextEncoding::Windows1252},
        {"\x80\x81\x8d\x8f\x90\x9d\x9f", QString::fromUtf16(u"\u20ac\u0081\u008d\u008f\u0090\u009d\u0178"),
         TextEncoding::Windows1252},
        {"\xc0\xaf", QString::fromUtf16(u"\u00c0\u00af"), TextEncoding::Windows1252},  // overlong form
        {"\xed\xa0\x80", QString::fromUtf16(u"\u00ed\u00a0\u20ac"), TextEncoding::Windows1252},  // surrogate
        {"\xe2\x82", QString::fromUtf16(u"\u00e2\u201a"), TextEncoding::Windows1252},            // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodingOf(c.bytes.constData(), c.bytes.size()), c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(DecodeModelText(c.bytes), c.shown) << c.bytes.toHex().constData();
    }
}

TEST(ModelText, EveryByteSurvivesShowingAndStoringBack) {
    QByteArray all;
    // Byte 0 is left out because the text is built from a C string, which would end there.
    for (int byte = 1; byte < 256; ++byte) all.append(char(byte));
    CText text(all.constData());
    QString shown;
    TextToCString(text, shown);
    // The lone bytes from 0x80 up are not valid UTF-8, so the whole text is windows-1252 and each
    // byte gives one UTF-16 unit.
    EXPECT_EQ(shown.size(), 255);
    // The copy brings the windows-1252 encoding along; an empty text would take the string as
    // UTF-8 and the bytes would differ.
    CText stored = text;
    ASSERT_TRUE(CStringToText(shown, stored));
    EXPECT_EQ(QByteArray(stored.GetText(), int(stored.GetCharacterCount())), all);
}

TEST(ModelText, StoringKeepsTheTextsEncodingAndRefusesWhatItCannotHold) {
    CText legacy("na\xefve");
    ASSERT_TRUE(CStringToText(QString::fromUtf8("\xc3\xa9t\xc3\xa9"), legacy));
    EXPECT_STREQ(legacy.GetText(), "\xe9t\xe9");
    EXPECT_FALSE(CStringToText(QString::fromUtf8("\xe2\x98\x83"), legacy)) << "no windows-1252 byte";
    EXPECT_STREQ(legacy.GetText(), "\xe9t\xe9") << "a refused text leaves the old one";

    CText fresh;
    ASSERT_TRUE(CStringToText(QString::fromUtf8("\xe2\x98\x83"), fresh));
    EXPECT_STREQ(fresh.GetText(), "\xe2\x98\x83") << "new texts are UTF-8";

    // The old value proves that an empty text clears the string rather than leaving it untouched.
    QString out = "stale";
    TextToCString(CText(), out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(ModelText, StoringFallsBackToUtf8RatherThanLosingTheString) {
    CText legacy("caf\xe9");
    // The euro sign is byte 80 in windows-1252, so the encoding holds. The ő stored next has no
    // byte there, so the whole text is rewritten and é changes from e9 to c3 a9.
    StoreStringInText(QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"), legacy);
    EXPECT_STREQ(legacy.GetText(), "caf\xe9 \x80") << "kept in windows-1252 while it can hold the text";
    StoreStringInText(QString::fromUtf8("caf\xc3\xa9 \xc5\x91"), legacy);
    EXPECT_STREQ(legacy.GetText(), "caf\xc3\xa9 \xc5\x91");
}

// Each offset where find searched a stored text (its bytes as stored) against the position its widget shows
// it at, both ways: Qt widget fields (UTF-16 units, each line end one), the text editor (the component's
// UTF-8 bytes) and the HTML window (every line end shown as CR LF); characters of one to four UTF-8 bytes,
// windows-1252 bytes, and CR LF, lone CR and lone LF line ends.
TEST(ModelText, SearchedOffsetsAndWidgetPositionsMapBothWays) {
    using Units = TextPlaces::Units;
    using LineEnds = TextPlaces::LineEnds;
    // Positions count UTF-8 bytes even when the text is stored as windows-1252: in "a\xe9\x80" the
    // é takes two and the euro sign three, so offsets 1, 2 and 3 become 1, 3 and 6.
    const auto editor = [](TextEncoding encoding) {
        return TextPlaces{encoding, Units::kUtf8, LineEnds::kAsStored};
    };
    // A lone CR or LF counts as two here: in "a\rb" the b is at offset 2 but position 3.
    const auto htmlWindow = [](TextEncoding encoding) {
        return TextPlaces{encoding, Units::kUtf8, LineEnds::kCrLf};
    };
    const auto utf8 = TextEncoding::Utf8;
    const auto windows1252 = TextEncoding::Windows1252;
    struct Case {
        const char* bytes;
        std::optional<TextPlaces> places;                          // none: a Qt widget field
        // Offsets inside a character or a CR LF pair are left out, as only boundaries can map both
        // ways. A four-byte character takes two UTF-16 units, hence {6, 3} followed by {10, 5}.
        std::vector<std::pair<int32_t, int>> offsetsAndPositions;  // the last one is the end
    } cases[] = {
        {"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z", {}, {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {10, 5}, {11, 6}}},
        {"a\xe9\x80z", {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"\xc3\xa9\r\nx\ry", {}, {{0, 0}, {2, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}}},
        {"\xe9\r\nx", {}, {{1, 1}, {3, 2}, {4, 3}}},
        {"a\nb\r\n\nc\r", {}, {{1, 1}, {2, 2}, {3, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}}},
        {"a\xc3\xa9\r\nx\ry\n", editor(utf8), {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {8, 8}, {9, 9}}},
        {"a\xe9\x80\r\nb\rc", editor(windows1252), {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {5, 8}, {6, 9}, {8, 11}}},
        {"a\rb", htmlWindow(utf8), {{0, 0}, {1, 1}, {2, 3}, {3, 4}}},
        {"a\r\nb\nc", htmlWindow(utf8), {{1, 1}, {3, 3}, {4, 4}, {5, 6}, {6, 7}}},
        {"\xe9\rx", htmlWindow(windows1252), {{0, 0}, {1, 2}, {2, 4}, {3, 5}}},
    };
    for (const Case& c : cases) {
        const CText text(c.bytes);
        const TextPlaces places = c.places.value_or(FieldPlacesOf(text));
        for (auto [offset, position] : c.offsetsAndPositions) {
            EXPECT_EQ(WidgetPositionOfSearched(StoredBytes(text), offset, places), position)
                << c.bytes << " at byte " << offset;
            EXPECT_EQ(SearchedOffsetOf(StoredBytes(text), position, places), offset)
                << c.bytes << " at character " << position;
        }
        const auto [endOffset, endPosition] = c.offsetsAndPositions.back();
        // 99 lies beyond the end of each case, and both directions stop at the end instead of
        // running past it.
        EXPECT_EQ(WidgetPositionOfSearched(StoredBytes(text), 99, places), endPosition) << "past the end";
        EXPECT_EQ(SearchedOffsetOf(StoredBytes(text), 99, places), endOffset);
    }
}

TEST(ModelText, LineEndsAtTheWidget) {
    EXPECT_EQ(CrLfToWidget("a\r\nb\rc\nd"), "a\nb\nc\nd");
    // The CR LF already in the string must not gain a second CR.
    EXPECT_EQ(WidgetToCrLf("a\nb\r\nc"), "a\r\nb\r\nc");
}

// A stored text's line end is its first one; the widget's lines come back with it.
TEST(ModelText, StoredLineEndsComeBackFromTheWidget) {
    const struct {
        const char* stored;
        const char* lineEnd;
    } cases[] = {
        {"a\r\nb\nc", "\r\n"}, {"a\nb\r\nc", "\n"}, {"a\rb\nc", "\r"}, {"ab", "fallback"}, {"", "fallback"}};
    for (const auto& c : cases) {
        // The fallback is taken only when the text holds no line end at all, as with "ab" and the
        // empty text.
        const QString lineEnd = StoredLineEnd(CText(c.stored), "fallback");
        EXPECT_EQ(lineEnd, c.lineEnd) << c.stored;
        EXPECT_EQ(WidgetToLineEnd("x\ny\n", lineEnd), "x" + lineEnd + "y" + lineEnd) << c.stored;
    }
    EXPECT_EQ(WidgetToLineEnd("a\r\nb\rc\nd", "\r"), "a\rb\rc\rd") << "any line end the text holds";
}

}  // namespace
