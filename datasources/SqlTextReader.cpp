/*
 * Cuts SQL text into pieces that lie end to end, so a caller walks a statement by asking PieceAt
 * for position 0 and then for each piece's end until Count(). The first bytes at a position decide
 * the kind, and QuotedEnd finds where a quoted piece closes. The reader keeps a pointer to the
 * bytes, not a copy, so they must outlive it.
 */
#include "datasources/SqlTextReader.h"

SqlTextReader::SqlTextReader(const char* bytes, uint32_t count, bool backslashEscapes)
    : bytes_(bytes), count_(bytes != nullptr ? count : 0), backslashEscapes_(backslashEscapes) {}

SqlTextReader::SqlTextReader(const CText& text, bool backslashEscapes)
    : SqlTextReader(text.GetText(), text.GetCharacterCount(), backslashEscapes) {}

bool SqlTextReader::At(uint32_t position, const char* pair) const {
    return position + 1 < count_ && bytes_[position] == pair[0] && bytes_[position + 1] == pair[1];
}

// A doubled quote belongs to the content: in 'a''b' the quotes at 2 and 3 are passed over together
// and the one at 5 closes, giving end 6. terminated is written only when no closing quote is
// found, so it must come in true.
uint32_t SqlTextReader::QuotedEnd(uint32_t position, char quote, bool& terminated) const {
    const bool escapes = backslashEscapes_ && quote == '\'';
    for (uint32_t at = position + 1; at < count_; ++at) {
        if (escapes && bytes_[at] == '\\') {
            ++at;
        } else if (bytes_[at] == quote) {
            if (at + 1 >= count_ || bytes_[at + 1] != quote) return at + 1;
            ++at;
        }
    }
    terminated = false;
    return count_;
}

SqlPiece SqlTextReader::PieceAt(uint32_t position) const {
    SqlPiece piece;
    piece.start = position;
    const char c = position < count_ ? bytes_[position] : '\0';
    if (c == '\'' || c == '"') {
        piece.kind = c == '\'' ? SqlPiece::Kind::Literal : SqlPiece::Kind::QuotedName;
        piece.end = QuotedEnd(position, c, piece.terminated);
    } else if (At(position, "--")) {
        piece.kind = SqlPiece::Kind::Comment;
        uint32_t at = position + 2;
        while (at < count_ && bytes_[at] != '\n' && bytes_[at] != '\r') ++at;
        piece.end = at;
    } else if (At(position, "/*")) {
        piece.kind = SqlPiece::Kind::Comment;
        uint32_t at = position + 2;
        while (at < count_ && !At(at, "*/")) ++at;
        piece.terminated = at < count_;
        piece.end = piece.terminated ? at + 2 : count_;
    } else {
        uint32_t at = position;
        while (at < count_ && bytes_[at] != '\'' && bytes_[at] != '"' && !At(at, "--") && !At(at, "/*")) ++at;
        piece.end = at;
    }
    return piece;
}

CText SqlTextReader::LiteralContent(const SqlPiece& literal) const {
    CText content;
    // The bound leaves out the closing quote: 'a''b' with end 6 yields a'b.
    for (uint32_t at = literal.start + 1; at + 1 < literal.end; ++at) {
        content.AppendChar(bytes_[at]);
        if (bytes_[at] == '\'') ++at;
    }
    return content;
}
