/*
 * Fences the operands of an expression with marker bytes and escapes the values that are later put
 * between them. OperandMarker passes through the text once, one state step at a time, and builds a
 * marked copy that MarkCalcOperands writes back. On the value side AppendCalcValue writes escapes
 * and ReadMarkedBytes turns them back, so both must agree on the set of bytes. Marking has to come
 * before values are put in, since quotes and tags inside a value would otherwise be taken for the
 * expression's own.
 */
#include "datasources/calc/CalcOperandMarker.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "datasources/format/TextView.h"
#include "foundation/Ascii.h"
#include "foundation/Text.h"

namespace {

// Relies on the marker, the placeholders and the escape byte being consecutive, 1 to 5. Bytes from
// 128 up fall outside the range whether char is signed or not.
bool NeedsEscape(char c) {
    return c >= CalcOperandMarker && c <= CalcValueEscape;
}

// A byte a value's escape may stand for: the expression's own bytes, a '<' that may start an array reference
// and a '*' that may end a text as its wildcard.
bool IsEscapedByte(char c) {
    // Reading back does not look at the context that caused the escape, so '<' and '*' are
    // accepted wherever they stand. A byte newly escaped by ValueByteNeedsEscape must be added
    // here too, or its pair stays undecoded.
    return NeedsEscape(c) || c == '<' || c == '*';
}

// Whether the byte at of a value is escaped: besides the expression's own bytes, a '<' before an '@' or at
// the value's end (where another value's "@_" may follow it) and a '*' that is the value's last byte, which
// the evaluator would otherwise read as an array reference and a wildcard.
bool ValueByteNeedsEscape(std::string_view value, size_t at) {
    const char c = value[at];
    const bool last = at + 1 == value.size();
    return NeedsEscape(c) || (c == '<' && (last || value[at + 1] == '@')) || (c == '*' && last);
}

class OperandMarker {
  public:
    // Keeps only a view, so the text must stay unchanged until Run is done.
    explicit OperandMarker(std::string_view text) : text_(text) { marked_.reserve(text.size() * 2); }

    const std::string& Run() {
        for (position_ = 0; position_ < text_.size();) Step();
        // A variable has no closing character of its own, so one that reaches the end of the text
        // gets its marker here.
        if (state_ == State::Variable) marked_ += CalcOperandMarker;
        // A lone operand loses its pair: the quoted string "1+2" comes out as 1+2. Two joined tags
        // count as two operands and keep their markers.
        if (operands_ == 1 && marked_.size() >= 2 && marked_.front() == CalcOperandMarker &&
            marked_.back() == CalcOperandMarker) {
            marked_ = marked_.substr(1, marked_.size() - 2);
        }
        return marked_;
    }

  private:
    enum class State { Normal, Tag, Variable, Index, String };

    static bool IsQuote(char c) { return c == '"' || c == '\''; }
    bool At(std::string_view prefix) const { return text_.substr(position_).starts_with(prefix); }

    void Step() {
        switch (state_) {
            case State::Normal:
                return Normal();
            case State::Tag:
                return Tag();
            case State::Variable:
                return Variable();
            case State::Index:
                return Index();
            case State::String:
                return String();
        }
    }

    void Copy(size_t count = 1) {
        marked_.append(text_.substr(position_, count));
        position_ += count;
    }

    // Copies the character at the position and the characters after it that mean nothing in the state
    // (those for which plain is true) at once.
    template <typename Plain>
    void CopyRun(Plain plain) {
        // The character at the position is taken without asking plain, which guarantees progress:
        // a lone '<' or '@' in the normal state gets here and would otherwise keep Run in its
        // loop.
        size_t end = position_ + 1;
        while (end < text_.size() && plain(text_[end])) ++end;
        Copy(end - position_);
    }

    // Reads the opening quote but does not pass it. The caller drops it for a string operand and
    // copies it inside a tag or an index; returnTo tells String and Quote which of the two they
    // are in.
    void BeginString(State returnTo) {
        quoteDepth_ = 1;
        lastQuote_ = text_[position_];
        toggle_ = 0;
        returnState_ = returnTo;
        state_ = State::String;
    }

    // A tag or variable operand starts: directly after another operand it joins it (the marker written
    // after that one is taken back), otherwise it opens with a marker.
    void OpenJoinedOperand() {
        // For <@A><@B> the output ends in <@A> and a marker; taking that marker back leaves one
        // pair around both tags, with operands_ at 2.
        if (justClosed_) {
            marked_.pop_back();
        } else {
            marked_ += CalcOperandMarker;
        }
        ++operands_;
        justClosed_ = false;
    }

    // The marker must be the last byte written while justClosed_ is set, because OpenJoinedOperand
    // removes the last byte blindly. Other output in the normal state therefore clears the flag.
    void CloseOperand() {
        marked_ += CalcOperandMarker;
        justClosed_ = true;
        state_ = State::Normal;
    }

    void Normal() {
        char c = text_[position_];
        if (IsQuote(c)) {
            marked_ += CalcOperandMarker;
            BeginString(State::Normal);
            ++position_;
            ++operands_;
            justClosed_ = false;
        } else if (At("<@") || At("</@")) {
            OpenJoinedOperand();
            Copy(At("<@") ? 2 : 3);
            tagDepth_ = 1;
            state_ = State::Tag;
        } else if (At("@@")) {
            OpenJoinedOperand();
            Copy(2);
            state_ = State::Variable;
        } else {
            CopyRun([](char c) { return !IsQuote(c) && c != '<' && c != '@'; });
            justClosed_ = false;
        }
    }

    void Tag() {
        char c = text_[position_];
        if (IsQuote(c)) {
            BeginString(State::Tag);
            Copy();
        } else if (c == '<') {
            Copy();
            ++tagDepth_;
        } else if (c == '>') {
            Copy();
            // Closes at the '>' of the outermost tag: in <@A <@B>> the depth goes 1, 2, 1, 0.
            if (tagDepth_-- == 1) CloseOperand();
        } else {
            CopyRun([](char c) { return !IsQuote(c) && c != '<' && c != '>'; });
        }
    }

    void Variable() {
        char c = text_[position_];
        if (IsAsciiAlphaNumeric(c) || c == '_' || c == '$') {
            Copy();
        } else if (c == '[') {
            Copy();
            bracketDepth_ = 1;
            state_ = State::Index;
        } else if (IsQuote(c)) {
            marked_ += CalcOperandMarker;
            marked_ += CalcOperandMarker;
            BeginString(State::Normal);
            ++position_;
        } else {
            CloseOperand();  // the character is read again in the normal state
        }
    }

    void Index() {
        char c = text_[position_];
        if (IsQuote(c)) {
            BeginString(State::Index);
            Copy();
        } else if (c == '[') {
            Copy();
            ++bracketDepth_;
        } else if (c == ']') {
            Copy();
            if (bracketDepth_-- == 1) CloseOperand();
        } else {
            CopyRun([](char c) { return !IsQuote(c) && c != '[' && c != ']'; });
        }
    }

    void String() {
        char c = text_[position_];
        // A backslash escapes at the outermost quote level; within nested quotes it is copied as
        // it stands. One that ends the text is dropped.
        if (quoteDepth_ == 1 && c == '\\') {
            if (++position_ < text_.size()) {
                char escaped = text_[position_++];
                AppendStringByte(escaped == '"'    ? CalcEscapedQuote
                                 : escaped == '\'' ? CalcEscapedApostrophe
                                 : escaped == '\\' ? CalcEscapedBackslash
                                                   : escaped);
            }
        } else if (IsQuote(c)) {
            Quote(c);
        } else if (c == CalcValueEscape) {
            AppendStringByte(c);
            ++position_;
        } else {
            CopyRun([](char c) { return !IsQuote(c) && c != '\\' && c != CalcValueEscape; });
        }
    }

    // A byte of a string's text: in a string operand the page's own escape byte stays that byte.
    void AppendStringByte(char c) {
        if (c == CalcValueEscape && returnState_ == State::Normal) {
            marked_ += CalcValueEscape;
            // 5 + 64 is 69, so the byte is written as the escape byte followed by 'E'.
            c = static_cast<char>(c + CalcValueEscapeOffset);
        }
        marked_ += c;
    }

    // Quotes of the other kind nest inside a string; the matching quote closes one level.
    void Quote(char q) {
        // toggle_ is 0 after a quote that opened a level and 1 after one that closed a level.
        // After an opening quote the same kind closes and the other kind opens; after a closing
        // quote it is the reverse. In "a 'b' c" the first ' opens level 2, the second closes it
        // and sets toggle_ to 1, and the final " then differs from lastQuote_ and closes level 1.
        int same = q == lastQuote_ ? 1 : 0;
        if (toggle_ == same) {
            Copy();
            toggle_ ^= same;
            ++quoteDepth_;
            lastQuote_ = q;
        } else if (quoteDepth_ == 1) {
            if (returnState_ == State::Normal) {
                // justClosed_ stays false here, so a tag right after a string opens its own pair
                // of markers instead of joining it.
                marked_ += CalcOperandMarker;
                ++position_;
            } else {
                Copy();
            }
            toggle_ = 0;
            lastQuote_ = 0;
            quoteDepth_ = 0;
            state_ = returnState_;
        } else {
            Copy();
            toggle_ ^= same;
            --quoteDepth_;
            lastQuote_ = q;
        }
    }

    std::string_view text_;
    std::string marked_;
    size_t position_ = 0;
    State state_ = State::Normal;
    State returnState_ = State::Normal;
    int operands_ = 0;
    int tagDepth_ = 0;
    int bracketDepth_ = 0;
    int quoteDepth_ = 0;
    char lastQuote_ = 0;
    int toggle_ = 0;
    bool justClosed_ = false;
};

}  // namespace

void MarkCalcOperands(CText& text) {
    if (text.GetCharacterCount() < 1) return;
    OperandMarker marker(ViewOf(text));
    const std::string& marked = marker.Run();
    text.Assign(marked.data(), static_cast<uint32_t>(marked.size()));
}

bool CalcValueNeedsEscapes(std::string_view value) {
    for (size_t at = 0; at < value.size(); ++at)
        if (ValueByteNeedsEscape(value, at)) return true;
    return false;
}

void EscapeCalcValue(CText& value) {
    const std::string_view bytes = ViewOf(value);
    // An unaffected value is left untouched. The bytes view the value itself, so the escaped text
    // is built apart and assigned last.
    if (!CalcValueNeedsEscapes(bytes)) return;
    CText escaped;
    AppendCalcValue(escaped, bytes);
    value = escaped;
}

// Copies the stretches between escaped bytes whole; from is the first byte not yet written. The
// value a<@b* becomes a, escape, '|' (60 + 64 = 124), @b, escape, 'j' (42 + 64 = 106).
void AppendCalcValue(CText& text, std::string_view value) {
    size_t from = 0;
    for (size_t at = 0; at < value.size(); ++at) {
        if (!ValueByteNeedsEscape(value, at)) continue;
        text.AppendGrowing(value.data() + from, static_cast<uint32_t>(at - from));
        const char escape[] = {CalcValueEscape, static_cast<char>(value[at] + CalcValueEscapeOffset)};
        text.AppendGrowing(escape, 2);
        from = at + 1;
    }
    text.AppendGrowing(value.data() + from, static_cast<uint32_t>(value.size() - from));
}

bool EndsWithEscapedStar(std::string_view marked) {
    // The array has no terminating NUL, so its length must be given.
    return marked.ends_with(std::string_view{kEscapedStar, 2});
}

bool HoldsMarkedEscapes(std::string_view marked) {
    // Markers do not count, since ReadMarkedBytes leaves them as they are.
    return std::any_of(marked.begin(), marked.end(),
                       [](char c) { return c != CalcOperandMarker && NeedsEscape(c); });
}

std::string ReadMarkedBytes(std::string_view marked) {
    std::string bytes;
    bytes.reserve(marked.size());
    for (size_t i = 0; i < marked.size(); ++i) {
        const char c = marked[i];
        // The byte after an escape decides: 'j' gives 106 - 64 = 42, a '*'. An escape at the end,
        // or before a byte that gives nothing IsEscapedByte accepts, is kept as an ordinary byte.
        const char escaped =
            i + 1 < marked.size() ? static_cast<char>(marked[i + 1] - CalcValueEscapeOffset) : 0;
        if (c == CalcValueEscape && IsEscapedByte(escaped)) {
            bytes += escaped;
            ++i;
        } else {
            bytes += c == CalcEscapedApostrophe  ? '\''
                     : c == CalcEscapedQuote     ? '"'
                     : c == CalcEscapedBackslash ? '\\'
                                                 : c;
        }
    }
    return bytes;
}
