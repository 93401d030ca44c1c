// The reader of SQL text: where literals, quoted names and comments begin and end.

#include "datasources/SqlTextReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pieces of a text, each as its kind's letter (P plain, L literal, N quoted name, C comment), a "~"
// when it is not closed, ":" and its bytes; pieces joined by "|".
std::string Pieces(const std::string& text, bool backslashEscapes = false) {
    const SqlTextReader reader(text.data(), static_cast<uint32_t>(text.size()), backslashEscapes);
    std::string shown;
    // Each piece starts where the last one ended, so the joined output covers the whole text with
    // no gap or overlap.
    for (uint32_t at = 0; at < reader.Count();) {
        const SqlPiece piece = reader.PieceAt(at);
        EXPECT_GT(piece.end, at) << text;
        // EXPECT_GT records a failure but does not stop the function; without this break a piece
        // that does not advance would loop forever.
        if (piece.end <= at) break;
        if (!shown.empty()) shown += "|";
        // The enum value indexes the letters, so the kinds must keep the order plain, literal,
        // quoted name, comment, numbered from 0.
        shown += "PLNC"[static_cast<int>(piece.kind)];
        shown += piece.terminated ? ":" : "~:";
        shown += text.substr(at, piece.end - at);
        at = piece.end;
    }
    return shown;
}

TEST(SqlTextReaderTest, TellsLiteralsNamesAndCommentsFromPlainText) {
    struct Case {
        std::string text;
        std::string pieces;
    };
    // A doubled quote stays inside its literal or name. A line comment stops before the CR or LF,
    // which opens the next plain piece. In the last case the backslash is an ordinary byte, so '\'
    // is closed and the final quote opens a literal that never ends.
    const Case cases[] = {
        {"SELECT a-b/c FROM t", "P:SELECT a-b/c FROM t"},
        {"x = 'it''s' AND y", "P:x = |L:'it''s'|P: AND y"},
        {"''''", "L:''''"},
        {"\"it's\" = 1", "N:\"it's\"|P: = 1"},
        {"\"a\"\"b\".c", "N:\"a\"\"b\"|P:.c"},
        {"a -- it's\nb 'c'", "P:a |C:-- it's|P:\nb |L:'c'"},
        {"a -- it's\rb 'c'", "P:a |C:-- it's|P:\rb |L:'c'"},
        {"a -- it's\r\nb 'c'", "P:a |C:-- it's|P:\r\nb |L:'c'"},
        {"a -- 'x", "P:a |C:-- 'x"},
        {"a /* it's\r\n\"x */ 'b'", "P:a |C:/* it's\r\n\"x */|P: |L:'b'"},
        {"a /**/b", "P:a |C:/**/|P:b"},
        {"'-- no comment' /* '' */", "L:'-- no comment'|P: |C:/* '' */"},
        {"a 'open", "P:a |L~:'open"},
        {"a 'open''", "P:a |L~:'open''"},
        {"a \"open", "P:a |N~:\"open"},
        {"a /* open */", "P:a |C:/* open */"},
        {"a /* open *", "P:a |C~:/* open *"},
        {"a '\\' b '", "P:a |L:'\\'|P: b |L~:'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pieces(c.text), c.pieces) << c.text;
}

TEST(SqlTextReaderTest, BackslashEscapesOnlyInLiteralsWhereTheConnectionReadsThem) {
    struct Case {
        std::string text;
        std::string pieces;
    };
    // The first text is the last case above, now one literal because \' no longer closes it. In
    // '\\' the first backslash escapes the second, so the quote after them closes.
    const Case cases[] = {
        {"a '\\' b '", "P:a |L:'\\' b '"},
        {"'\\\\' b", "L:'\\\\'|P: b"},
        {"\"\\\" x", "N:\"\\\"|P: x"},
        {"'x\\", "L~:'x\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pieces(c.text, true), c.pieces) << c.text;
}

TEST(SqlTextReaderTest, LiteralContentHasItsQuotesUndoubled) {
    // Six quotes are two delimiters around two doubled quotes, which gives two quotes of content.
    for (const auto& [literal, content] : {std::pair<std::string, std::string>{"'it''s'", "it's"},
                                           {"''", ""},
                                           {"''''''", "''"},
                                           {"'a\rb'", "a\rb"}}) {
        const SqlTextReader reader(literal.data(), static_cast<uint32_t>(literal.size()));
        const CText read = reader.LiteralContent(reader.PieceAt(0));
        // A null text counts as empty, so '' compares equal to "" either way.
        EXPECT_EQ(std::string(read.GetText() ? read.GetText() : "", read.GetCharacterCount()), content)
            << literal;
    }
}

}  // namespace
