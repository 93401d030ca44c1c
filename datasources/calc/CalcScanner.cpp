// The scanner of TCalcEvaluator and the operations that use it without evaluating an expression.

#include <algorithm>
#include <array>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcFunctions.h"
#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/calc/CalcText.h"
#include "datasources/format/DecimalText.h"
#include "datasources/format/TextView.h"
#include "foundation/Ascii.h"
#include "foundation/Text.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/VariableServices.h"

namespace {

// Cells are read as numbers from at most this many leading characters.
constexpr size_t CellNumberLength = 20;

// Bytes from 128 up count as letters, so words in non-ASCII characters hold together. The cast is
// needed where char is signed and such bytes are negative.
bool IsWordByte(char c) {
    return IsAsciiAlphaNumeric(c) || c == '_' || static_cast<unsigned char>(c) >= 128;
}

// Whole numbers of up to this many digits are exact as doubles.
constexpr size_t kExactDigits = 15;

// Whether text is plain digits, with their value: read in the one pass that checks them.
bool ReadPlainDigits(std::string_view text, uint64_t& whole) {
    // The length limit also keeps whole from overflowing. When a later character is no digit,
    // whole is left with the digits before it, so callers must look at the result first.
    if (text.empty() || text.size() > kExactDigits) return false;
    whole = 0;
    for (const char digit : text) {
        if (!IsAsciiDigit(digit)) return false;
        whole = whole * 10 + static_cast<uint64_t>(digit - '0');
    }
    return true;
}

}  // namespace

// The read-back operands are keyed by their offset in text_, so they must go when the text
// changes. error_ is not reset here.
void TCalcEvaluator::StartScan(std::string text) {
    text_ = std::move(text);
    position_ = 0;
    statementStart_ = 0;
    readBackOperands_.clear();
    pushedBack_ = false;
    current_ = Scanned();
}

// Goes back to an earlier place in the same text, and a failure recorded since then is forgotten.
// Read-back operands can stay, because the offsets they are keyed by still hold.
void TCalcEvaluator::Restore(const ScannerState& state) {
    position_ = state.position;
    pushedBack_ = state.pushedBack;
    current_ = state.current;
    error_ = state.error;
}

// A pushed-back token is current_ handed out once more, so there is room for just one.
TCalcEvaluator::Scanned TCalcEvaluator::Next() {
    if (pushedBack_) {
        pushedBack_ = false;
        return current_;
    }
    while (position_ < text_.size() && IsAsciiSpace(text_[position_])) ++position_;
    size_t start = position_;
    current_ = ScanToken();
    // Set here for each token scanned, whichever way ScanToken returned; it is the first character
    // after the white space.
    current_.start = start;
    return current_;
}

// Records the failure and returns an Error token, so scan methods can report and leave in one
// statement.
TCalcEvaluator::Scanned TCalcEvaluator::ScanError(int32_t error) {
    Fail(error);
    Scanned scanned;
    scanned.token = Error;
    return scanned;
}

// The view points into text_ or into a stored read-back operand, so it must not be used after the
// next StartScan.
std::string_view TCalcEvaluator::TextOf(const Scanned& scanned) const {
    if (scanned.token == String && !readBackOperands_.empty()) {
        const auto readBack = readBackOperands_.find(scanned.textStart);
        if (readBack != readBackOperands_.end()) return readBack->second;
    }
    return std::string_view(text_).substr(scanned.textStart, scanned.textLength);
}

// Looks at the raw text and not at TextOf, because reading back turns an escaped star into a plain
// one and the difference would be lost.
bool TCalcEvaluator::StarIsText(const Scanned& scanned) const {
    return scanned.token == String &&
           EndsWithEscapedStar(std::string_view(text_).substr(scanned.textStart, scanned.textLength));
}

// Tries the kinds of token in a fixed order. Symbols come before numbers, so "-5" is a Minus and
// then a Number, although ParseNumberText could take the sign itself. Single letters come before
// words.
TCalcEvaluator::Scanned TCalcEvaluator::ScanToken() {
    size_t start = position_;
    // Only the end of the text ends it: a NUL byte inside is a character no token starts with.
    if (start >= text_.size()) return Scanned();
    char c = At(start);
    if (c == CalcOperandMarker) return ScanMarkedOperand();
    // Tested before the symbols, which would take the '<' as Less. Without a closing '>' that is
    // what happens.
    if (text_.compare(start, 3, "<@_") == 0) {
        size_t close = text_.find('>', start);
        if (close != std::string::npos) {
            position_ = close + 1;
            return ScanArrayReference(start, close);
        }
    }

    Scanned symbol;
    size_t length = 0;
    if (ReadSymbol(std::string_view(text_).substr(start), symbol.token, length)) {
        position_ = start + length;
        return symbol;
    }
    // The doubled forms were taken as symbols above, so a '&' or '|' that gets here stands alone.
    if (c == '&' || c == '|') return ScanError(10);

    NumberText number = ParseNumberText(text_, start);
    if (number.hasDigits) {
        // ParseNumberText also takes the spaces after a number; the token's text leaves them out,
        // while the position moves past them.
        std::string_view written = std::string_view(text_).substr(start, number.end - start);
        while (!written.empty() && IsAsciiSpace(written.back())) written.remove_suffix(1);
        position_ = number.end;
        return {Number, number.value, start, written.size()};
    }
    // A letter not followed by another letter is a variable, numbered from A = 0, so 'c' gives 2.
    // "x2" is therefore the variable X and then the number 2.
    if (IsAsciiAlpha(c) && !IsAsciiAlpha(At(start + 1))) {
        position_ = start + 1;
        return {VariableName, static_cast<double>(AsciiToUpper(c) - 'A'), start, 1};
    }
    return ScanWord();
}

bool TCalcEvaluator::ReadSymbol(std::string_view rest, Token& token, size_t& length) {
    struct Symbol {
        std::string_view text;
        Token token;
    };
    // Two-character symbols before their one-character prefixes.
    static constexpr Symbol symbols[] = {
        {"&&", And},
        {"||", Or},
        {":=", Assign},
        {">=", GreaterEqual},
        {"<=", LessEqual},
        {"!=", NotEqual},
        {"{", OpenBrace},
        {"}", CloseBrace},
        {":", Colon},
        {"/", Divide},
        {"=", Equal},
        {">", Greater},
        {"<", Less},
        {"-", Minus},
        {"%", Remainder},
        {"*", Multiply},
        {"!", Not},
        {")", CloseParenthesis},
        {"(", OpenParenthesis},
        {"+", Plus},
        {"^", Power},
        {"?", Question},
        {";", Semicolon},
    };
    // The characters a symbol begins with: any other is passed over without trying the symbols.
    static constexpr std::array<bool, 256> begins = [] {
        // Built from the symbols at compile time, so a new symbol needs an entry only in the list
        // above.
        std::array<bool, 256> first{};
        for (const Symbol& symbol : symbols) first[static_cast<unsigned char>(symbol.text[0])] = true;
        return first;
    }();
    if (rest.empty() || !begins[static_cast<unsigned char>(rest[0])]) return false;
    for (const Symbol& symbol : symbols) {
        // The first match wins, which is why ":=" has to precede ":"; in the other order it would
        // come out as a Colon and an Equal.
        if (rest[0] == symbol.text[0] && rest.starts_with(symbol.text)) {
            token = symbol.token;
            length = symbol.text.size();
            return true;
        }
    }
    return false;
}

TCalcEvaluator::Scanned TCalcEvaluator::ScanWord() {
    size_t start = position_;
    size_t end = start;
    while (IsAsciiAlphaNumeric(At(end))) ++end;
    const CalcFunction* function = FindCalcFunction(std::string_view(text_).substr(start, end - start));
    // len and num are functions only with a '(' directly after them; otherwise they are read as
    // ordinary text.
    if (function && (function->functionClass != CalcFunction::Text || At(end) == '(')) {
        position_ = end;
        Scanned scanned;
        scanned.textStart = start;
        scanned.textLength = end - start;
        switch (function->functionClass) {
            case CalcFunction::Mathematical:
            case CalcFunction::List:
                scanned.token = Function;
                scanned.function = function;
                return scanned;
            case CalcFunction::WordOperator:
                // The table's number is cast straight to a token, so renumbering Token means
                // changing the word operators in the table as well.
                scanned.token = static_cast<Token>(function->value);
                return scanned;
            case CalcFunction::Constant:
                scanned.token = Number;
                scanned.value = function->value;
                return scanned;
            case CalcFunction::Text:
                return function->name == "len" ? ScanLength(start) : ScanRadixNumber(start);
        }
    }
    // A character that starts no token at all, such as a NUL, ends up here.
    if (!IsWordByte(At(start))) return ScanError(1);
    while (IsWordByte(At(end))) ++end;
    // A '*' directly after a word belongs to its text: "ab*" is one String of three characters,
    // while "ab * 2" has a Multiply. After a single letter it stays a Multiply, since ScanToken
    // has taken the letter already.
    if (At(end) == '*') ++end;
    position_ = end;
    return {String, 0, start, end - start};
}

// len(text) or len(<marked text>): the number of characters.
TCalcEvaluator::Scanned TCalcEvaluator::ScanLength(size_t start) {
    // ScanWord has seen the '(' right after the name, so the search succeeds.
    size_t open = text_.find('(', start) + 1;
    size_t length = 0;
    size_t close;
    if (At(open) == CalcOperandMarker) {
        size_t marker = text_.find(CalcOperandMarker, open + 1);
        if (marker == std::string::npos) return ScanError(20);
        // Counted after reading back, so an escape pair counts as one. The count is in bytes: a
        // character of two bytes adds 2.
        length = ReadMarkedBytes(std::string_view(text_).substr(open + 1, marker - open - 1)).size();
        close = marker + 1;
        while (IsAsciiSpace(At(close))) ++close;
        if (At(close) != ')') return ScanError(8);
    } else {
        close = text_.find(')', open);
        if (close == std::string::npos) return ScanError(8);
        // Without markers everything up to the first ')' counts, spaces included.
        length = close - open;
    }
    position_ = close + 1;
    return {Number, static_cast<double>(length), start, position_ - start};
}

// num(0x1F), num(017), num(101): a hexadecimal, octal or binary number.
TCalcEvaluator::Scanned TCalcEvaluator::ScanRadixNumber(size_t start) {
    size_t at = text_.find('(', start) + 1;
    if (At(at) == CalcOperandMarker) ++at;
    // The prefix picks the radix: 0x1F gives 31, 017 gives 15, and 101, having no prefix, gives 5.
    int radix = 2;
    if (At(at) == '0' && (At(at + 1) == 'x' || At(at + 1) == 'X')) {
        radix = 16;
        at += 2;
    } else if (At(at) == '0') {
        radix = 8;
        ++at;
    }
    double value = 0;
    // Stops at the first digit too large for the radix. In num(12) the '2' is left over, and the
    // test below turns it into error 12.
    for (int digit; (digit = AsciiHexDigitValue(At(at))) >= 0 && digit < radix; ++at)
        value = value * radix + digit;
    if (IsAsciiAlphaNumeric(At(at))) return ScanError(12);
    if (At(at) == CalcOperandMarker) ++at;
    if (At(at) != ')') return ScanError(8);
    position_ = at + 1;
    return {Number, value, start, position_ - start};
}

TCalcEvaluator::Scanned TCalcEvaluator::ScanMarkedOperand() {
    size_t open = position_;
    size_t inner = open + 1;
    size_t close = text_.find(CalcOperandMarker, inner);
    if (close == std::string::npos) return ScanError(20);
    // A marked array reference must fill its operand: anything between its '>' and the closing
    // marker is error 11.
    if (text_.compare(inner, 3, "<@_") == 0) {
        size_t end = text_.find('>', inner);
        if (end == std::string::npos || end + 1 != close) return ScanError(11);
        position_ = close + 1;
        return ScanArrayReference(inner, end);
    }
    position_ = close + 1;
    std::string_view operand = std::string_view(text_).substr(inner, close - inner);
    // An operand that is a number as a whole counts as one, so a quoted "12" is a Number; "12 kg"
    // or an empty operand is a String.
    if (ParsesCompletely(operand)) {
        return {Number, ParseNumberText(operand, 0).value, inner, operand.size()};
    }
    if (HoldsMarkedEscapes(operand)) {
        // Keyed by the token's textStart, which is what TextOf looks up. An operand scanned again
        // after a Restore finds its entry and is not read back twice.
        auto [readBack, added] = readBackOperands_.try_emplace(inner);
        if (added) readBack->second = ReadMarkedBytes(operand);
    }
    return {String, 0, inner, close - inner};
}

// "<@_" up to its ">": the array variable the request context resolves it to becomes the current array
// operand; the token's value is its row count.
TCalcEvaluator::Scanned TCalcEvaluator::ScanArrayReference(size_t start, size_t end) {
    // The cast gives null when the context offers no references, which ends in the same error 13
    // as a reference that is no array.
    auto references = dynamic_cast<IVariableReferences*>(context_);
    std::unique_ptr<Variable> variable;
    if (references) {
        CText reference;
        reference.Assign(text_.data() + start, static_cast<uint32_t>(end + 1 - start));
        variable = references->ResolveObjectReference(reference);
    }
    auto array = dynamic_cast<Array*>(variable.get());
    if (array == nullptr) return ScanError(13);
    // Ownership passes to arrayOperand_ only once the cast has succeeded; any other variable is
    // still destroyed by the unique_ptr. The array of an earlier reference is replaced.
    variable.release();
    arrayOperand_.reset(array);
    return {ArrayReference, static_cast<double>(array->GetRows()), start, end + 1 - start};
}

TCalcEvaluator::NumberText TCalcEvaluator::ParseNumberText(std::string_view text, size_t start) const {
    if (uint64_t whole = 0; start <= text.size() && ReadsAsPlainDigits(text.substr(start), whole))
        return {static_cast<double>(whole), text.size(), true};
    NumberText number;
    // Without digits the result keeps this end and hasDigits false, so the caller sees that
    // nothing was taken.
    number.end = start;
    auto skipSpaces = [&text](size_t& i) {
        while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    };
    auto at = [&text](size_t i) { return i < text.size() ? text[i] : '\0'; };
    size_t i = start;
    skipSpaces(i);
    // Currency may stand before the sign or after the number; the one at the end is only looked
    // for when there was none in front.
    bool currencyFirst = !currency_.empty() && text.substr(i).starts_with(currency_);
    if (currencyFirst) {
        i += currency_.size();
        skipSpaces(i);
    }
    const bool negative = at(i) == '-';
    if (at(i) == '-' || at(i) == '+') ++i;
    const size_t integerStart = i;
    size_t count = 0;
    // A whole number of up to 15 digits is exact as a double: its value is read as it goes. Any other is
    // read from its digits, gathered only then.
    uint64_t whole = 0;
    bool isWhole = true;
    // Where the thousands character was taken when it is the last character taken so far.
    size_t thousandsAt = std::string_view::npos;
    while (true) {
        if (IsAsciiDigit(at(i))) {
            // With very many digits this wraps around, which does no harm: whole is used only for
            // up to kExactDigits digits.
            whole = whole * 10 + static_cast<uint64_t>(text[i++] - '0');
            ++count;
            thousandsAt = std::string_view::npos;
        } else if (thousands_ != '\0' && at(i) == thousands_) {
            // Spaces after a thousands character are passed over too, so with ',' as that
            // character "1, 234" reads as 1234.
            thousandsAt = i++;
            skipSpaces(i);
        } else {
            break;
        }
    }
    const size_t decimalAt = at(i) == decimal_ ? i : std::string_view::npos;
    if (decimalAt != std::string_view::npos) {
        thousandsAt = std::string_view::npos;
        isWhole = false;
        // Digits of the fraction count as well, so ".5" is a number, while a decimal character
        // alone is not.
        for (++i; IsAsciiDigit(at(i)); ++i) ++count;
    }
    const size_t mantissaEnd = i;
    if (count == 0) return number;
    // The exponent's sign and digits, when it has digits.
    std::string_view exponent;
    if (at(i) == 'e' || at(i) == 'E') {
        ++i;
        const size_t exponentStart = i;
        if (at(i) == '-' || at(i) == '+') ++i;
        size_t exponentDigits = 0;
        for (; IsAsciiDigit(at(i)); ++i) ++exponentDigits;
        if (exponentDigits > 0) {
            exponent = text.substr(exponentStart, i - exponentStart);
            isWhole = false;
        }
        thousandsAt = std::string_view::npos;
    }
    // A comma that no digit follows is given back with the spaces after it: "12, x" ends at offset
    // 2, and the comma is left for the caller.
    if (thousandsAt != std::string_view::npos && thousands_ == ',') i = thousandsAt;
    skipSpaces(i);
    if (!currencyFirst && !currency_.empty() && text.substr(i).starts_with(currency_)) i += currency_.size();
    if (isWhole && count <= kExactDigits) {
        number.value = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
    } else {
        // Rewrites the number in the plain form handed to ParseDecimal: with '.' for thousands and
        // ',' for decimals, "1.234,5" becomes "1234.5".
        std::string digits = negative ? "-" : "";
        const size_t integerEnd = decimalAt != std::string_view::npos ? decimalAt : mantissaEnd;
        for (size_t k = integerStart; k < integerEnd; ++k)
            if (IsAsciiDigit(text[k])) digits += text[k];
        if (decimalAt != std::string_view::npos) {
            digits += '.';
            for (size_t k = decimalAt + 1; k < mantissaEnd; ++k) digits += text[k];
        }
        if (!exponent.empty()) (digits += 'e').append(exponent);
        ParseDecimal(digits, number.value);
    }
    number.end = i;
    number.hasDigits = true;
    return number;
}

// A text of digits alone (most cells and literals compared) is read without the general scan, which gives
// it the same value and end unless a number character is a NUL or the currency starts with a digit.
bool TCalcEvaluator::ReadsAsPlainDigits(std::string_view text, uint64_t& whole) const {
    return decimal_ != '\0' && (currency_.empty() || !IsAsciiDigit(currency_[0])) &&
           ReadPlainDigits(text, whole);
}

// Spaces around the number are accepted, because ParseNumberText takes them as part of it.
bool TCalcEvaluator::ParsesCompletely(std::string_view text) const {
    NumberText number = ParseNumberText(text, 0);
    return number.hasDigits && number.end == text.size();
}

bool TCalcEvaluator::CellNumber(const Array& array, uint32_t row, uint32_t column, double& value) const {
    // Only the leading characters are looked at, so a longer cell counts as a number when its
    // first 20 characters read as one.
    const char* data = array.GetCellData(row, column);
    std::string_view cell(data ? data : "",
                          std::min<size_t>(array.GetCellLength(row, column), CellNumberLength));
    NumberText number = ParseNumberText(cell, 0);
    // Written even when the result is false, so the value means something only after true.
    value = number.value;
    return number.hasDigits && number.end == cell.size();
}

int32_t TCalcEvaluator::CompareValues(const CText& first, const CText& second) {
    return CompareValues(ViewOf(first), ViewOf(second));
}

// Compares without kept readings, and no '*' acts as a wildcard.
int32_t TCalcEvaluator::CompareValues(std::string_view first, std::string_view second) {
    return CompareValues(first, nullptr, false, second, nullptr, false);
}

TCalcEvaluator::ReadValue TCalcEvaluator::ReadWhole(std::string_view text) const {
    const NumberText number = ParseNumberText(text, 0);
    return {number.hasDigits && number.end == text.size(), number.value};
}

// Reads with the default number characters. CompareValues can take the result in place of reading
// the same text again.
TCalcEvaluator::ReadValue TCalcEvaluator::ReadWithDefaults(std::string_view text) {
    return WithDefaults().ReadWhole(text);
}

// Both values must be numbers to be compared as numbers: "10" is above "9", but against "9a" it is
// compared as text. An empty value is equal to another empty one and below everything else.
int32_t TCalcEvaluator::CompareValues(std::string_view first, const ReadValue* firstRead, bool firstWildcard,
                                      std::string_view second, const ReadValue* secondRead,
                                      bool secondWildcard) {
    const auto compareText = [&] { return CompareText(first, second, firstWildcard, secondWildcard); };
    if (first.empty() || second.empty()) return first.empty() ? (second.empty() ? 0 : -1) : 1;
    // Each value is read once: as a number when the whole of it is one. A value read with the form is looked
    // at first: when it is no number, the other needs no reading.
    const bool defaults = UsesDefaultNumberCharacters();
    // A kept reading was made with the default number characters, so it is ignored when this
    // evaluator uses others, under which the same text may give another number or none.
    const ReadValue* keptFirst = defaults ? firstRead : nullptr;
    const ReadValue* keptSecond = defaults ? secondRead : nullptr;
    if ((keptFirst != nullptr && !keptFirst->isNumber) || (keptSecond != nullptr && !keptSecond->isNumber))
        return compareText();
    const ReadValue a = keptFirst != nullptr ? *keptFirst : ReadWhole(first);
    if (!a.isNumber) return compareText();
    const ReadValue b = keptSecond != nullptr ? *keptSecond : ReadWhole(second);
    if (!b.isNumber) return compareText();
    return a.number > b.number ? 1 : a.number < b.number ? -1 : 0;
}

// Replaces the text being scanned, so it must not be called in the middle of an evaluation.
int32_t TCalcEvaluator::IsPlainNumber(const CText& text) {
    StartScan(std::string(ViewOf(text)));
    // Put back at the end, so a text that fails to scan gives 0 and leaves no error behind.
    int32_t savedError = error_;
    Scanned scanned = Next();
    // The scanner returns a sign as a token of its own, so one is allowed here. After the number
    // the text must end: "-5" passes, "1+2" does not.
    if (scanned.token == Plus || scanned.token == Minus) scanned = Next();
    bool plain = scanned.token == Number && Next().token == End;
    error_ = savedError;
    return plain ? 1 : 0;
}
