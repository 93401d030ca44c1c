#pragma once
// Reads SQL text as a server does: it tells quoted literals, quoted names and comments from the plain
// text between them, so that whatever rewrites or splits a statement touches only the plain text.
//
// A literal is '…' with a doubled quote inside it (and, where the connection reads them, a backslash
// escaping the next byte); a quoted name is "…" with a doubled quote inside it; a comment runs from "--"
// to the end of its line (LF, CR or CR LF; the line end itself is plain text) or from "/*" to the next
// "*/". A literal, name or block comment that is not closed runs to the end of the text.

#include <cstdint>

#include "foundation/Text.h"

struct SqlPiece {
    enum class Kind { Plain, Literal, QuotedName, Comment };
    Kind kind = Kind::Plain;
    uint32_t start = 0;
    uint32_t end = 0;  // one past the piece's last byte
    bool terminated = true;
};

class SqlTextReader {
  public:
    SqlTextReader(const char* bytes, uint32_t count, bool backslashEscapes = false);
    explicit SqlTextReader(const CText& text, bool backslashEscapes = false);

    uint32_t Count() const { return count_; }
    // The piece that begins at position (below Count()). Plain text runs up to the next literal, quoted
    // name or comment.
    SqlPiece PieceAt(uint32_t position) const;
    // A closed literal's content with its doubled quotes made single, as a connection that reads no
    // backslash escapes reads it.
    CText LiteralContent(const SqlPiece& literal) const;

  private:
    bool At(uint32_t position, const char* pair) const;
    // The end of the quoted piece opening at position with quote.
    uint32_t QuotedEnd(uint32_t position, char quote, bool& terminated) const;

    const char* bytes_;
    uint32_t count_;
    bool backslashEscapes_;
};
