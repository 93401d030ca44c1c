// Evaluation of CALC expressions by recursive descent, lowest precedence first. Both operands of every
// operator (the logical ones and both branches of the conditional included) are always evaluated; the
// first error stops the evaluation.

#include "datasources/calc/CalcEvaluator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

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

// Reported to the request context for every failed evaluation.
constexpr int32_t EvaluationErrorNumber = -18;

// "%-.*s" stands for the failing statement.
constexpr const char* ErrorMessages[] = {
    "No error",
    "Illegal symbol in statement [%-.*s]",
    "Unexpected symbol in statement [%-.*s]",
    "Function argument(s) expected in statement [%-.*s]",
    "Nonexistent function in statement [%-.*s]",
    "Comparison operator expected in statement [%-.*s]",
    "String expected in statement [%-.*s]",
    "Statement end missing inside [%-.*s]",
    "Closing bracket missing in statement [%-.*s]",
    "String not allowed in statement [%-.*s]",
    "Malformed operator near [%-.*s]",
    "Unexpected end of EXPR attribute near [%-.*s]",
    "Invalid digit in bin/oct/hex string in statement [%-.*s]",
    "Array reference expected in statement [%-.*s]",
    "Array reference not allowed in statement [%-.*s]",
    "Brackets don't match in statement [%-.*s]",
    "Missing argument in 'contains' clause near [%-.*s]",
    "Opening brace expected in 'foreach' clause near [%-.*s]",
    "Closing brace expected in 'foreach' clause near [%-.*s]",
    "Invalid number of arguments in statement [%-.*s]",
    "Missing quote in statement [%-.*s]",
    "Right operand missing in statement [%-.*s]",
    "Division by zero",
    "Function argument is out of range",
    "Negative number in fractional power",
    "Expression nested too deeply in statement [%-.*s]",
};

// Operands, assignments and loops nest by recursion, and texts come from files and requests: the depth is
// bounded so that the deepest text accepted still fits the stack of a worker thread (TWin32Thread), even
// in the checked build. An operand inside n parentheses lies at depth n + 1.
constexpr int32_t MaxNestingDepth = 128;
// An index into ErrorMessages, as is each number given to Fail: inserting or moving a message
// there would change what the existing numbers report.
constexpr int32_t NestedTooDeeply = 25;

// Whole numbers below this one are written with at most 15 digits.
constexpr double kExactWhole = 1e15;

// The loop's variables x, i and j.
constexpr int VariableX = 'X' - 'A';
constexpr int VariableI = 'I' - 'A';
constexpr int VariableJ = 'J' - 'A';

// Truncates toward zero and stops at the limits of the type: -2.7 gives -2 and 1e10 gives
// 2147483647. NaN and out-of-range values are dealt with before the cast, which is undefined for
// them.
int32_t ToInt32(double value) {
    if (std::isnan(value)) return 0;
    double limited = std::clamp(std::trunc(value), double{std::numeric_limits<int32_t>::min()},
                                double{std::numeric_limits<int32_t>::max()});
    return static_cast<int32_t>(limited);
}

}  // namespace

// context may be null, as WithDefaults passes it; a failed evaluation is then returned to the
// caller without being reported.
TCalcEvaluator::TCalcEvaluator(TRequestContext* context, const CText& decimal, const CText& currency,
                               const CText& thousands)
    : context_(context) {
    Configure(decimal, currency, thousands);
}

TCalcEvaluator::TCalcEvaluator(TRequestContext* context, const CText& precision, const CText& decimal,
                               const CText& currency, const CText& thousands)
    : context_(context) {
    Configure(decimal, currency, thousands);
    precision_ = ReadPrecision(ViewOf(precision));
}

// Gives a precision from 0 to 15, or -1 for none. "12abc" gives 12 and "abc", having no digits,
// gives 0, while blank text, "16" and "-3" give -1.
int32_t TCalcEvaluator::ReadPrecision(std::string_view text) {
    // Read as atoi does: blanks, a sign and the digits that follow.
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos) return -1;
    bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    long long value = 0;
    // The cap keeps a long run of digits from overflowing: "99999" stays at 1000 from its fourth
    // digit on, which is still far enough outside the range to be refused below.
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000LL);
    if (negative) value = -value;
    return value >= 0 && value <= 15 ? static_cast<int32_t>(value) : -1;
}

TCalcEvaluator::~TCalcEvaluator() = default;

// An empty decimal or thousands text leaves the character already set, and of a longer one only
// the first byte counts. The currency text is taken whole, an empty one included.
void TCalcEvaluator::Configure(const CText& decimal, const CText& currency, const CText& thousands) {
    if (!decimal.IsEmpty()) decimal_ = decimal.GetText()[0];
    if (!thousands.IsEmpty()) thousands_ = thousands.GetText()[0];
    currency_ = ViewOf(currency);
}

// Replaces the expression by its result in place and returns 0. On failure the text becomes "0"
// and the return value is the index of the error, so a caller that looks only at the text cannot
// tell a failure from a true zero.
int32_t TCalcEvaluator::Evaluate(CText& expression) {
    double value = 0;
    if (!Calculate(ViewOf(expression), value)) {
        expression = "0";
        return error_;
    }
    std::string result = FormatResult(value);
    expression.Assign(result.data(), static_cast<uint32_t>(result.size()));
    return 0;
}

// Tries the short way for a single comparison first and runs the whole grammar only when that does
// not apply. An expression that fails to evaluate counts as false.
bool TCalcEvaluator::IsTrue(const CText& expression) {
    bool holds = false;
    if (DecidesAsComparison(ViewOf(expression), holds)) return holds;
    double value = 0;
    return Calculate(ViewOf(expression), value) && ResultHolds(value);
}

// A condition is judged by how its result would be written, so the precision takes part in the
// decision.
bool TCalcEvaluator::ResultHolds(double value) const {
    // Without a precision only a positive zero is written "0" (a negative one is "-0").
    if (precision_ < 0) return !(value == 0 && !std::signbit(value));
    // At precision 0 a value of 0.4 is written "0" and does not hold, while 0.6 is written "1" and
    // does.
    return FormatResult(value) != "0";
}

// The return value says whether the text could be decided here; only then is holds written. On
// false the caller has to use Calculate.
bool TCalcEvaluator::DecidesAsComparison(std::string_view expression, bool& holds) const {
    double value = 0;
    if (!SimpleComparison(expression, value)) return false;
    holds = ResultHolds(value);
    return true;
}

bool TCalcEvaluator::Calculate(std::string_view expression, double& value) {
    // Assignments and loops write to this same table, so it is filled afresh for each evaluation:
    // nothing one expression stored, not even over a constant, reaches the next. Letters without a
    // constant start at 0.
    variables_.fill(0);
    variables_['E' - 'A'] = std::numbers::e;
    variables_['G' - 'A'] = (3 - std::sqrt(5.0)) / 2;
    variables_['L' - 'A'] = std::numbers::log10e;
    variables_['P' - 'A'] = std::numbers::pi;
    variables_['Q' - 'A'] = std::numbers::sqrt2;
    error_ = 0;
    depth_ = 0;
    // The scanner gets its own copy of the text, so Evaluate can overwrite the expression
    // afterwards and ErrorMessage can still quote from it.
    StartScan(std::string(expression));
    value = StatementList();
    if (error_ == 0) return true;
    if (context_) context_->ReportError(EvaluationErrorNumber, ErrorMessage().c_str());
    return false;
}

// Keeps the first error, since later ones tend to follow from it. The false it returns lets a
// caller fail in one statement: it becomes 0 in the functions that return a double, and
// TextComparison turns it round with !Fail to say that the comparison applied.
bool TCalcEvaluator::Fail(int32_t error) {
    if (error_ == 0) error_ = error;
    return false;
}

// The result is that of the last statement: "1; 2" gives 2. A semicolon at the end adds nothing,
// so "1;" gives 1, and empty text gives 0.
double TCalcEvaluator::StatementList() {
    double value = 0;
    while (true) {
        Scanned first = Next();
        if (first.token == End) return value;
        // Marks where ErrorMessage starts quoting. It is set before the error check so that a
        // statement whose very first symbol is illegal is the one named.
        statementStart_ = first.start;
        if (error_) return 0;
        PushBack();
        value = Statement();
        if (error_) return 0;
        Scanned after = Next();
        if (after.token == End) return value;
        // Two statements with no semicolon between them, as in "1 2", end up here.
        if (after.token != Semicolon) return Fail(7);
    }
}

// Counts one level for as long as the object lives. Going too deep only records the error, so the
// code that creates one has to check error_ before it recurses.
TCalcEvaluator::Nesting::Nesting(TCalcEvaluator& evaluator) : evaluator_(evaluator) {
    if (++evaluator_.depth_ > MaxNestingDepth) evaluator_.Fail(NestedTooDeeply);
}

// Being in the destructor, the count goes down on every way out, early returns on an error
// included.
TCalcEvaluator::Nesting::~Nesting() {
    --evaluator_.depth_;
}

// Tells a loop and an assignment from a plain expression by the first two tokens. The right side
// of an assignment is a statement again, so assignments can be chained and each passes its value
// on to the one before it.
double TCalcEvaluator::Statement() {
    ScannerState before = Save();
    Scanned first = Next();
    if (first.token == ArrayReference && Next().token == Foreach) {
        Nesting nesting(*this);
        // The array just scanned waits in arrayOperand_, where Loop picks it up.
        return error_ ? 0 : Loop();
    }
    if (first.token == VariableName && Next().token == Assign) {
        Nesting nesting(*this);
        double value = error_ ? 0 : Statement();
        // A failed right side leaves the variable as it was. The token's value is the letter's
        // place in the table, 0 for A.
        if (error_ == 0) variables_[static_cast<int>(first.value)] = value;
        return value;
    }
    // Up to two tokens have been read to find out what this is. PushBack gives back one, so the
    // whole scanner state is put back instead.
    Restore(before);
    return Logical();
}

// And and Or have the same rank and are taken from left to right: 1 Or 0 And 0 is (1 Or 0) And 0,
// which gives 0. The right operand has to be evaluated even when the left one decides, because
// evaluating it is also what moves the scanner past it.
double TCalcEvaluator::Logical() {
    double value = Comparison();
    while (error_ == 0) {
        Scanned op = Next();
        if (op.token != And && op.token != Or) {
            PushBack();
            break;
        }
        double right = Comparison();
        value = op.token == And ? (value != 0 && right != 0) : (value != 0 || right != 0);
    }
    return error_ ? 0 : value;
}

bool TCalcEvaluator::IsComparisonOperator(Token token) {
    return token == Equal || token == NotEqual || token == Less || token == LessEqual || token == Greater ||
           token == GreaterEqual;
}

template <typename T>
bool TCalcEvaluator::Holds(Token token, T left, T right) {
    // Used for two numbers and also for the result of CompareText against 0, where Less means that
    // the left text sorts first. With a NaN operand only NotEqual holds.
    switch (token) {
        case Equal:
            return left == right;
        case NotEqual:
            return left != right;
        case Less:
            return left < right;
        case LessEqual:
            return left <= right;
        case Greater:
            return left > right;
        case GreaterEqual:
            return left >= right;
        default:
            return false;
    }
}

// Texts are tried first, because Additive accepts no strings. After that, comparisons and
// conditionals run from left to right at one rank: 5 > 3 > 1 compares the 1 from 5 > 3 with 1 and
// gives 0, and 5 > 3 ? 10 : 20 gives 10.
double TCalcEvaluator::Comparison() {
    double value = 0;
    if (TextComparison(value)) return error_ ? 0 : value;
    value = Additive();
    while (error_ == 0) {
        Scanned op = Next();
        if (IsComparisonOperator(op.token)) {
            double right = Additive();
            value = Holds(op.token, value, right);
        } else if (op.token == Question) {
            double whenTrue = Additive();
            // The branches are sums, so a comparison inside one needs brackets; without them its
            // operator is applied to the outcome of the whole conditional.
            if (error_ == 0 && Next().token != Colon) return Fail(10);
            double whenFalse = Additive();
            value = value != 0 ? whenTrue : whenFalse;
        } else {
            PushBack();
            break;
        }
    }
    return error_ ? 0 : value;
}

// The comparisons of texts, tried at the start of every comparison: true when one applied (its value, or
// its error, is set); otherwise the scanner is back where it was.
bool TCalcEvaluator::TextComparison(double& value) {
    // Later branches read up to four tokens before they know whether they apply, so the state is
    // saved for the way back.
    ScannerState before = Save();
    Scanned left = Next();
    Scanned op = error_ ? Scanned() : Next();
    // An error found while looking ahead counts as applied, so that Comparison stops at once and
    // does not read the same text again.
    if (error_) return true;
    // Number tokens count as texts too, because BeginsWith, EndsWith and Contains work on the
    // written form of a number.
    bool leftIsText = left.token == Number || left.token == String;
    if (left.token == ArrayReference && op.token == Contains) {
        Scanned wanted = Next();
        if (error_) return true;
        if (wanted.token != Number && wanted.token != String) return !Fail(16);
        value = ArrayContains(wanted);
        return true;
    }
    if (op.token == BeginsWith || op.token == EndsWith) {
        // An array can be searched with Contains but has no beginning or end to compare.
        if (left.token == ArrayReference) return !Fail(14);
        if (leftIsText) {
            Scanned right = Next();
            if (error_) return true;
            if (right.token == ArrayReference) return !Fail(14);
            if (right.token != Number && right.token != String) return !Fail(6);
            value = op.token == BeginsWith ? TextBeginsWith(TextOf(left), TextOf(right))
                                           : TextEndsWith(TextOf(left), TextOf(right));
            return true;
        }
    }
    if (leftIsText && (IsComparisonOperator(op.token) || op.token == Contains)) {
        Scanned right = Next();
        if (error_) return true;
        bool rightIsText = right.token == Number || right.token == String;
        // One string is enough to make the comparison one of texts. Two numbers are compared as
        // texts only for Contains.
        if (rightIsText && (left.token == String || right.token == String || op.token == Contains)) {
            if (op.token == Contains) {
                const std::string_view text = TextOf(left), wanted = TextOf(right);
                // Empty text is contained in every text, the empty one included, which the
                // position test alone would miss for an empty left side.
                value = wanted.empty() || FindText(text, wanted) < text.size();
            } else {
                // A '*' can act as a wildcard on either side unless the operand it came from marks
                // it as plain text.
                value =
                    Holds(op.token,
                          CompareText(TextOf(left), TextOf(right), !StarIsText(left), !StarIsText(right)), 0);
            }
            return true;
        }
        if (left.token == String) return !Fail(6);
        // Two numbers are settled here only when the text ends after them, as in 5 > 3. In 5 > 3 +
        // 1 the right operand is a sum, so the scanner goes back and Comparison reads it through
        // Additive.
        if (right.token == Number) {
            Scanned end = Next();
            if (error_) return true;
            if (end.token == End) {
                value = Holds(op.token, left.value, right.value);
                return true;
            }
        }
    } else if (left.token == String) {
        // A text with an opening bracket after it is reported as a nonexistent function, any other
        // lone text as lacking its comparison operator.
        return !Fail(op.token == OpenParenthesis ? 4 : 5);
    }
    Restore(before);
    return false;
}

// The commonest condition, one comparison of two operands that are numbers or marked operands ("5 > 3",
// marked "Ann" = marked "Ann"), read without the scanner and the descent through the grammar. It gives the
// value TextComparison gives the same text; any other text (false) goes the general way.
bool TCalcEvaluator::SimpleComparison(std::string_view text, double& value) const {
    ParsedComparison comparison;
    // The two npos positions match no operand, so none is taken for the read one and the empty
    // text passed to CompareOperands below is not used.
    if (!ReadSimpleComparison(text, std::string_view::npos, std::string_view::npos, comparison)) return false;
    value = CompareOperands(comparison, text, {});
    return true;
}

// Reads a comparison once so that DecidesComparison can decide it repeatedly. The operand spanning
// readFrom to readTo between its markers is left open, and each decision supplies its value.
bool TCalcEvaluator::ReadComparison(std::string_view expression, size_t readFrom, size_t readTo,
                                    ParsedComparison& comparison) {
    return WithDefaults().ReadSimpleComparison(expression, readFrom, readTo, comparison);
}

// One evaluator with the default number characters, built on first use and shared. It has no
// context and is handed out const, so it serves for reading numbers and symbols and not for
// running an evaluation.
const TCalcEvaluator& TCalcEvaluator::WithDefaults() {
    static const TCalcEvaluator defaults(nullptr, CText(), CText(), CText());
    return defaults;
}

// text must be the text ReadComparison was given, since the operands are kept as offsets into it.
// read stands in for the open operand; readReading, when not null, is its number already parsed
// and saves parsing it again. A false return leaves holds untouched.
bool TCalcEvaluator::DecidesComparison(const ParsedComparison& comparison, std::string_view text,
                                       std::string_view read, bool& holds,
                                       const ReadValue* readReading) const {
    // The operands' numbers were read with the default number characters.
    if (!UsesDefaultNumberCharacters()) return false;
    holds = ResultHolds(CompareOperands(comparison, text, read, readReading));
    return true;
}

bool TCalcEvaluator::ReadSimpleComparison(std::string_view text, size_t readFrom, size_t readTo,
                                          ParsedComparison& comparison) const {
    const auto skipSpaces = [text](size_t& i) {
        while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    };
    // Each operand's text is kept as a range of text.
    const auto keep = [text, readFrom, readTo](const SimpleOperand& read, ParsedComparison::Operand& kept) {
        // The open operand has no text of its own yet, so its range comes from the arguments;
        // subtracting pointers would work only for the others, whose text is a view into the
        // expression.
        const size_t from = read.isRead ? readFrom : static_cast<size_t>(read.text.data() - text.data());
        const size_t length = read.isRead ? readTo - readFrom : read.text.size();
        // Ranges too large for the compact operand are refused, which sends such a comparison the
        // general way.
        if (from > UINT32_MAX || length > ParsedComparison::kLongestText) return false;
        kept = {.value = read.value,
                .textFrom = static_cast<uint32_t>(from),
                .textLength = static_cast<uint32_t>(length),
                .isRead = read.isRead,
                .isNumber = read.isNumber,
                .starIsText = read.starIsText};
        return true;
    };
    size_t position = 0;
    SimpleOperand left, right;
    if (!ReadSimpleOperand(text, position, readFrom, readTo, left)) return false;
    skipSpaces(position);
    Token op = End;
    size_t length = 0;
    if (position >= text.size() || text[position] == CalcOperandMarker ||
        !ReadSymbol(text.substr(position), op, length) || !IsComparisonOperator(op))
        return false;
    position += length;
    if (!ReadSimpleOperand(text, position, readFrom, readTo, right)) return false;
    skipSpaces(position);
    // The text must end after the second operand, so 5 > 3 + 1 is refused here. After a refusal
    // comparison may be partly written and must not be used.
    if (position != text.size() || !keep(left, comparison.left) || !keep(right, comparison.right))
        return false;
    // The operator is stored with the left operand and has to be set after keep, which overwrites
    // that operand as a whole.
    comparison.left.op = static_cast<uint32_t>(op);
    return true;
}

// The value comes from one of three places: the caller's parsed reading, the read text parsed now,
// or what was kept when the comparison was read. A '*' in a read value is plain text in both of
// the first two.
TCalcEvaluator::SimpleOperand TCalcEvaluator::OperandOf(const ParsedComparison::Operand& kept,
                                                        std::string_view text, std::string_view read,
                                                        const ReadValue* readReading) const {
    SimpleOperand operand;
    if (kept.isRead && readReading != nullptr)
        operand = {.value = readReading->number,
                   .text = read,
                   .isNumber = readReading->isNumber,
                   .starIsText = true};
    else if (kept.isRead)
        ReadValueOperand(read, operand);
    else
        operand = {.value = kept.value,
                   .text = std::string_view(text.data() + kept.textFrom, kept.textLength),
                   .isNumber = kept.isNumber != 0,
                   .starIsText = kept.starIsText != 0};
    return operand;
}

// Numbers decide only when both sides are numbers, so a marked 10 > 9 holds by value. If either
// side is not a number, the written texts of both are compared, which is why numbers keep their
// text as well.
double TCalcEvaluator::CompareOperands(const ParsedComparison& comparison, std::string_view text,
                                       std::string_view read, const ReadValue* readReading) const {
    const SimpleOperand left = OperandOf(comparison.left, text, read, readReading);
    const SimpleOperand right = OperandOf(comparison.right, text, read, readReading);
    const auto op = static_cast<Token>(comparison.Op());
    return left.isNumber && right.isNumber
               ? Holds(op, left.value, right.value)
               : Holds(op, CompareText(left.text, right.text, !left.starIsText, !right.starIsText), 0);
}

// From position, after blanks: a number as the scanner reads one where no symbol begins, or a marked
// operand (the read one when its text spans [readFrom, readTo)).
bool TCalcEvaluator::ReadSimpleOperand(std::string_view text, size_t& position, size_t readFrom,
                                       size_t readTo, SimpleOperand& operand) const {
    while (position < text.size() && IsAsciiSpace(text[position])) ++position;
    if (position >= text.size()) return false;
    if (text[position] == CalcOperandMarker) {
        const size_t inner = position + 1;
        const size_t close = text.find(CalcOperandMarker, inner);
        // A marker that is not closed is left to the general way, which has the means to report an
        // error.
        if (close == std::string_view::npos) return false;
        position = close + 1;
        // Only the operand whose inside is exactly this range is the open one. Its present content
        // is not looked at, because another value will take its place.
        if (inner == readFrom && close == readTo) {
            operand = {.isRead = true};
            return true;
        }
        return ReadMarkedOperand(text.substr(inner, close - inner), operand);
    }
    Token symbol = End;
    size_t length = 0;
    // A sign is a symbol too, so -5 > 3 is not read here and goes through the grammar.
    if (ReadSymbol(text.substr(position), symbol, length)) return false;
    const NumberText number = ParseNumberText(text, position);
    if (!number.hasDigits) return false;
    // The parsed number may take in blanks after it. They are cut off so that a comparison with a
    // text sees the digits alone.
    std::string_view written = text.substr(position, number.end - position);
    while (!written.empty() && IsAsciiSpace(written.back())) written.remove_suffix(1);
    operand = {.value = number.value, .text = written, .isNumber = true};
    position = number.end;
    return true;
}

// Without escapes, the operand's "<@_" is an array reference an expansion wrote, its '*' the page's own.
bool TCalcEvaluator::ReadMarkedOperand(std::string_view written, SimpleOperand& operand) const {
    if (HoldsMarkedEscapes(written) || written.starts_with("<@_")) return false;
    ReadValueOperand(written, operand);
    // Has to follow ReadValueOperand, which marks the '*' as plain text; here it may be a
    // wildcard.
    operand.starIsText = false;
    return true;
}

// A value's own bytes are text whatever they spell: no array reference, no wildcard.
void TCalcEvaluator::ReadValueOperand(std::string_view value, SimpleOperand& operand) const {
    // Only a value that is a number to its last byte counts as one: "12" does, "12 apples" stays
    // text.
    const NumberText number = ParseNumberText(value, 0);
    if (number.hasDigits && number.end == value.size())
        operand = {.value = number.value, .text = value, .isNumber = true, .starIsText = true};
    else
        operand = {.text = value, .starIsText = true};
}

// Reads an arithmetic expression by the grammar of Evaluate restricted to numbers, marked operands, signs,
// brackets and the additive and multiplicative operators, token by token as the scanner reads them.
class TCalcEvaluator::ArithmeticReader {
  public:
    // Writes the steps in the order a stack needs them, operands before their operator. With a
    // marked value v, 1 + v * 3 becomes: push 1, push read 0, multiply by 3, add. The entries in
    // reads are views into text, which therefore has to outlive them.
    ArithmeticReader(std::string_view text, std::vector<ArithmeticStep>& steps,
                     std::vector<std::string_view>& reads)
        : text_(text), steps_(steps), reads_(reads) {}

    // Anything left after the sum makes the read fail, so an expression is turned into steps as a
    // whole or not at all.
    bool Read() { return Sum() && Take().kind == Kind::kEnd; }
    // One comparison of two sums, its operator applied last.
    bool ReadComparison() {
        if (!Sum()) return false;
        const Piece op = Take();
        // kNumber stands for "no comparison operator" here and is refused below, as is a second
        // comparison after the first.
        const ArithmeticStep::Kind kind = op.kind != Kind::kSymbol    ? ArithmeticStep::kNumber
                                          : op.symbol == Equal        ? ArithmeticStep::kEqual
                                          : op.symbol == NotEqual     ? ArithmeticStep::kNotEqual
                                          : op.symbol == Less         ? ArithmeticStep::kLess
                                          : op.symbol == LessEqual    ? ArithmeticStep::kLessEqual
                                          : op.symbol == Greater      ? ArithmeticStep::kGreater
                                          : op.symbol == GreaterEqual ? ArithmeticStep::kGreaterEqual
                                                                      : ArithmeticStep::kNumber;
        return kind != ArithmeticStep::kNumber && Sum() && EmitOperator(kind) && Take().kind == Kind::kEnd;
    }

  private:
    // kOther is a token this reader does not handle. No rule below accepts it, so the read fails
    // there.
    enum class Kind { kSymbol, kNumber, kMarked, kEnd, kOther };
    struct Piece {
        Kind kind = Kind::kOther;
        Token symbol = End;
        double number = 0;
        std::string_view marked;
    };

    // The next token, as ScanToken and ScanMarkedOperand read it.
    Piece Take() {
        // Numbers are read with the default characters whoever asks, which is why RunArithmetic
        // refuses to run for an evaluator that has others.
        const TCalcEvaluator& defaults = WithDefaults();
        while (position_ < text_.size() && IsAsciiSpace(text_[position_])) ++position_;
        const std::string_view rest = text_.substr(position_);
        Piece read;
        size_t length = 0;
        if (rest.empty()) {
            read.kind = Kind::kEnd;
        } else if (rest[0] == CalcOperandMarker) {
            const size_t close = rest.find(CalcOperandMarker, 1);
            if (close == std::string_view::npos) return read;
            const std::string_view inner = rest.substr(1, close - 1);
            if (inner.starts_with("<@_")) return read;
            position_ += close + 1;
            // A marked operand that spells a number becomes a constant in the steps. Any other is
            // recorded as a read whose number the caller supplies for each run.
            if (defaults.ParsesCompletely(inner)) {
                read.kind = Kind::kNumber;
                read.number = defaults.ParseNumberText(inner, 0).value;
            } else {
                read.kind = Kind::kMarked;
                read.marked = inner;
            }
        } else if (rest.starts_with("<@_")) {
            return read;
        } else if (ReadSymbol(rest, read.symbol, length)) {
            read.kind = Kind::kSymbol;
            position_ += length;
        } else if (const NumberText number = defaults.ParseNumberText(text_, position_); number.hasDigits) {
            read.kind = Kind::kNumber;
            read.number = number.value;
            position_ = number.end;
        }
        return read;
    }

    // Looks one token ahead: when it is another symbol the position goes back, so the callers can
    // ask for one operator after the other at the same place.
    bool TakesSymbol(Token symbol, Token& taken) {
        const size_t before = position_;
        const Piece read = Take();
        if (read.kind == Kind::kSymbol && read.symbol == symbol) {
            taken = read.symbol;
            return true;
        }
        position_ = before;
        return false;
    }

    // pushed is the change in stack height: 1 for a value, 0 for a negation, -1 for an operator of
    // two values. The greatest height is checked while reading because RunArithmetic uses a fixed
    // stack and does not check it again.
    bool Emit(ArithmeticStep step, int32_t pushed) {
        steps_.push_back(step);
        smallNumberLast_ = false;
        stackDepth_ += pushed;
        maxStackDepth_ = std::max(maxStackDepth_, stackDepth_);
        return maxStackDepth_ <= static_cast<int32_t>(kArithmeticStackDepth);
    }

    // An operator of two values; when its right operand is the small number just pushed, the operator takes
    // that number into its own step.
    bool EmitOperator(ArithmeticStep::Kind kind) {
        // In x + 5 the step that pushes 5 is dropped and the operator carries the 5 itself. The
        // height still comes out right, since the dropped step had already counted 1 and the
        // operator takes 1 off.
        if (!smallNumberLast_) return Emit({kind}, -1);
        const uint32_t number = steps_.back().operand;
        steps_.pop_back();
        // Relies on the kinds that carry a number standing in the same order as the plain ones,
        // from kAdd and from kEqual on. RunArithmetic converts back by the same distances.
        const auto withNumber = static_cast<ArithmeticStep::Kind>(
            kind < ArithmeticStep::kEqual ? kind - ArithmeticStep::kAdd + ArithmeticStep::kAddNumber
                                          : kind - ArithmeticStep::kEqual + ArithmeticStep::kEqualNumber);
        return Emit({withNumber, number}, -1);
    }

    // A number in its step when it is a small integer (not -0), else in the two steps after a kWideNumber.
    bool EmitNumber(double number) {
        // One bit of the field is the sign, so with n bits the numbers from -2^(n-1) to 2^(n-1) -
        // 1 fit. Negative zero is kept out because an integer would lose its sign, and that sign
        // shows in the result.
        constexpr double kSmallLimit = static_cast<double>(1u << (ArithmeticStep::kSmallNumberBits - 1));
        if (number == std::trunc(number) && number >= -kSmallLimit && number < kSmallLimit &&
            !(number == 0 && std::signbit(number))) {
            const auto bits = static_cast<uint32_t>(static_cast<int32_t>(number));
            const bool pushed =
                Emit({ArithmeticStep::kNumber, bits & ((1u << ArithmeticStep::kSmallNumberBits) - 1)}, 1);
            smallNumberLast_ = true;
            return pushed;
        }
        // The two steps after kWideNumber are the raw bytes of the double and not operations, so
        // whatever walks the steps has to pass over them. Only the last goes through Emit, so that
        // the value counts once on the stack.
        const auto bytes = std::bit_cast<std::array<ArithmeticStep, 2>>(number);
        steps_.push_back({ArithmeticStep::kWideNumber});
        steps_.push_back(bytes[0]);
        return Emit(bytes[1], 1);
    }

    // Each operator is written right after its right operand, which makes equal ranks group to the
    // left: 8 - 3 - 2 runs as push 8, subtract 3, subtract 2 and gives 3.
    bool Sum() {
        if (!Product()) return false;
        for (Token op = End; TakesSymbol(Plus, op) || TakesSymbol(Minus, op);)
            if (!Product() || !EmitOperator(op == Plus ? ArithmeticStep::kAdd : ArithmeticStep::kSubtract))
                return false;
        return true;
    }

    // Power has the same rank as the other three, as in Multiplicative: 2 times 3 to the power 2
    // is 6 to the power 2, which gives 36. The two functions have to agree on this.
    bool Product() {
        if (!Unary()) return false;
        for (Token op = End; TakesSymbol(Multiply, op) || TakesSymbol(Divide, op) ||
                             TakesSymbol(Remainder, op) || TakesSymbol(Power, op);) {
            const ArithmeticStep::Kind kind = op == Multiply    ? ArithmeticStep::kMultiply
                                              : op == Divide    ? ArithmeticStep::kDivide
                                              : op == Remainder ? ArithmeticStep::kRemainder
                                                                : ArithmeticStep::kPower;
            if (!Unary() || !EmitOperator(kind)) return false;
        }
        return true;
    }

    // Each operand nests one level deeper, as Evaluate counts it: past its limit Evaluate reports the error.
    bool Unary() {
        // This way out leaves depth_ raised, which does no harm because a failure ends the whole
        // read.
        if (++depth_ > MaxNestingDepth) return false;
        const Piece read = Take();
        const Token symbol = read.kind == Kind::kSymbol ? read.symbol : End;
        Token closing = End;
        bool taken = false;
        if (symbol == Minus) {
            // The sign binds tighter than any operator of two values, so minus 2 to the power 2 is
            // 4. Since the negation is the last step now, an operator after it cannot wrongly take
            // in the bare number.
            taken = Unary() && Emit({ArithmeticStep::kNegate}, 0);
        } else if (symbol == Plus) {
            taken = Unary();
        } else if (symbol == OpenParenthesis) {
            // Only a sum may stand in brackets here. Evaluate also accepts comparisons,
            // assignments and loops there, so such text is refused.
            taken = Sum() && TakesSymbol(CloseParenthesis, closing);
        } else if (read.kind == Kind::kNumber) {
            taken = EmitNumber(read.number);
        } else if (read.kind == Kind::kMarked && reads_.size() < (1u << ArithmeticStep::kSmallNumberBits)) {
            // The step holds the place of the operand in reads, counted before it is added. The
            // same marked text used twice gets two places.
            taken = Emit({ArithmeticStep::kRead, static_cast<uint32_t>(reads_.size())}, 1);
            reads_.push_back(read.marked);
        }
        --depth_;
        return taken;
    }

    std::string_view text_;
    size_t position_ = 0;
    std::vector<ArithmeticStep>& steps_;
    std::vector<std::string_view>& reads_;
    int32_t depth_ = 0;
    int32_t stackDepth_ = 0;
    int32_t maxStackDepth_ = 0;
    bool smallNumberLast_ = false;  // the last step pushes a number held in it
};

bool TCalcEvaluator::ReadArithmetic(std::string_view expression, std::vector<ArithmeticStep>& steps,
                                    std::vector<std::string_view>& reads) {
    // The lists may already hold the steps and reads of other expressions. New ones go on the end,
    // and a failure cuts off just those.
    const size_t stepsBefore = steps.size(), readsBefore = reads.size();
    if (ArithmeticReader(expression, steps, reads).Read()) return true;
    steps.resize(stepsBefore);
    reads.resize(readsBefore);
    return false;
}

bool TCalcEvaluator::ReadArithmeticComparison(std::string_view condition, std::vector<ArithmeticStep>& steps,
                                              std::vector<std::string_view>& reads) {
    // The steps read here leave 1 or 0 on the stack, since the comparison is the last one written.
    const size_t stepsBefore = steps.size(), readsBefore = reads.size();
    if (ArithmeticReader(condition, steps, reads).ReadComparison()) return true;
    steps.resize(stepsBefore);
    reads.resize(readsBefore);
    return false;
}

// Only a true return makes number meaningful: after text that is no number it may hold the value
// of its leading part, and with other number characters it is not written.
bool TCalcEvaluator::ReadsAsNumber(std::string_view value, double& number) const {
    if (!UsesDefaultNumberCharacters()) return false;
    const NumberText read = ParseNumberText(value, 0);
    number = read.value;
    return read.hasDigits && read.end == value.size();
}

// steps must come from ReadArithmetic or ReadArithmeticComparison, and reads must hold a number at
// each place they name; neither is checked. False means that the steps cannot run here or that an
// operation failed. Nothing is reported, and result is then untouched.
bool TCalcEvaluator::RunArithmetic(std::span<const ArithmeticStep> steps, std::span<const double> reads,
                                   double& result) const {
    if (!UsesDefaultNumberCharacters()) return false;
    // Sign-extended from the step's width.
    const auto numberOf = [](ArithmeticStep step) {
        return static_cast<double>(
            static_cast<int32_t>(step.operand << (32 - ArithmeticStep::kSmallNumberBits)) >>
            (32 - ArithmeticStep::kSmallNumberBits));
    };
    // Left unset on purpose: a slot is written by a push before an operator reads it.
    std::array<double, kArithmeticStackDepth> stack;
    size_t top = 0;  // values on the stack
    for (size_t at = 0; at < steps.size(); ++at) {
        ArithmeticStep step = steps[at];
        switch (step.kind) {
            case ArithmeticStep::kNumber:
                stack[top++] = numberOf(step);
                continue;
            case ArithmeticStep::kWideNumber:
                // Puts the double together again from the two steps that follow; the index then
                // moves past them so that their bytes are not run as operations.
                stack[top++] = std::bit_cast<double>(std::array{steps[at + 1], steps[at + 2]});
                at += 2;
                continue;
            case ArithmeticStep::kRead:
                stack[top++] = reads[step.operand];
                continue;
            case ArithmeticStep::kNegate:
                // Turns 0 into -0, as Unary does, and the sign shows when the result is written.
                stack[top - 1] = -stack[top - 1];
                continue;
            default:
                break;
        }
        double right = 0;
        // Brings an operator with its own number back to the plain kind, so the code below handles
        // both forms. The test needs all the kinds with numbers to come after the plain ones.
        if (step.kind >= ArithmeticStep::kAddNumber) {
            right = numberOf(step);
            step.kind = static_cast<ArithmeticStep::Kind>(
                step.kind < ArithmeticStep::kEqualNumber
                    ? step.kind - ArithmeticStep::kAddNumber + ArithmeticStep::kAdd
                    : step.kind - ArithmeticStep::kEqualNumber + ArithmeticStep::kEqual);
        } else {
            right = stack[--top];
        }
        // The left operand's slot takes the result, so an operator leaves the stack one value
        // lower, or level when it brought its own number.
        double& value = stack[top - 1];
        switch (step.kind) {
            case ArithmeticStep::kAdd:
                value = value + right;
                continue;
            case ArithmeticStep::kSubtract:
                value = value - right;
                continue;
            case ArithmeticStep::kEqual:
            case ArithmeticStep::kNotEqual:
            case ArithmeticStep::kLess:
            case ArithmeticStep::kLessEqual:
            case ArithmeticStep::kGreater:
            case ArithmeticStep::kGreaterEqual: {
                // Has to list the tokens in the order of the kinds from kEqual on, since the
                // distance from kEqual is the index.
                constexpr Token kComparisons[] = {Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual};
                value = Holds(kComparisons[step.kind - ArithmeticStep::kEqual], value, right);
                continue;
            }
            default:
                break;
        }
        if (ApplyMultiplicative(step.kind == ArithmeticStep::kMultiply    ? Multiply
                                : step.kind == ArithmeticStep::kDivide    ? Divide
                                : step.kind == ArithmeticStep::kRemainder ? Remainder
                                                                          : Power,
                                value, right) != 0)
            return false;
    }
    // Steps that were read completely leave one value, at the bottom of the stack.
    result = stack[0];
    return true;
}

// Writes the result with the precision given here and not with the evaluator's own, which
// DecideArithmetic uses through ResultHolds.
bool TCalcEvaluator::CalculateArithmetic(std::span<const ArithmeticStep> steps, std::span<const double> reads,
                                         int32_t precision, std::string& result) const {
    double value = 0;
    if (!RunArithmetic(steps, reads, value)) return false;
    result = FormatNumber(value, precision, decimal_);
    return true;
}

bool TCalcEvaluator::DecideArithmetic(std::span<const ArithmeticStep> steps, std::span<const double> reads,
                                      bool& holds) const {
    double value = 0;
    if (!RunArithmetic(steps, reads, value)) return false;
    holds = ResultHolds(value);
    return true;
}

// A wanted number is compared by value with the cells that are numbers throughout, so with '.' as
// the decimal character a cell 5.0 matches 5. A wanted text is compared as text, and a '*' counts
// as a wildcard only in it, not in the cells. Rows and columns count from 1.
double TCalcEvaluator::ArrayContains(const Scanned& wanted) {
    const Array& array = *arrayOperand_;
    for (uint32_t i = 1; i <= array.GetRows(); ++i) {
        for (uint32_t j = 1; j <= array.GetColumns(); ++j) {
            const char* data = array.GetCellData(i, j);
            std::string_view cell(data ? data : "", array.GetCellLength(i, j));
            if (wanted.token == Number
                    ? ParsesCompletely(cell) && ParseNumberText(cell, 0).value == wanted.value
                    : CompareText(cell, TextOf(wanted), false, !StarIsText(wanted)) == 0) {
                return 1;
            }
        }
    }
    return 0;
}

// Reads one token too many to see that the sum has ended and pushes it back, so that Comparison or
// a closing bracket finds it. The other levels of the grammar do the same.
double TCalcEvaluator::Additive() {
    double value = Multiplicative();
    while (error_ == 0) {
        Scanned op = Next();
        if (op.token != Plus && op.token != Minus) {
            PushBack();
            break;
        }
        double right = Multiplicative();
        value = op.token == Plus ? value + right : value - right;
    }
    return error_ ? 0 : value;
}

double TCalcEvaluator::Multiplicative() {
    // An unexpected symbol where an operand belongs shows as a missing right operand.
    auto operand = [this] {
        double value = Unary();
        // Written directly because Fail would keep the 2 that is already there.
        if (error_ == 2) error_ = 21;
        return value;
    };
    double value = operand();
    while (error_ == 0) {
        Scanned op = Next();
        if (op.token != Multiply && op.token != Divide && op.token != Remainder && op.token != Power) {
            PushBack();
            break;
        }
        double right = operand();
        // Stops before the operation, since the 0 a failed operand returns is not a real value.
        if (error_) break;
        if (const int32_t error = ApplyMultiplicative(op.token, value, right)) return Fail(error);
    }
    return error_ ? 0 : value;
}

// Shared by the grammar and RunArithmetic so that both calculate and fail alike. Returns 0 or an
// index into ErrorMessages, and on an error leaves value as it was.
int32_t TCalcEvaluator::ApplyMultiplicative(Token op, double& value, double right) {
    if (op == Multiply) {
        value *= right;
    } else if (op == Divide) {
        if (right == 0) return 22;
        value /= right;
    } else if (op == Remainder) {
        // The remainder works on whole numbers: 7.9 and 3.2 are cut to 7 and 3 and give 1. A
        // divisor of 0.5 becomes 0 and is reported as a division by zero. The result takes the
        // sign of the dividend, so -7 and 3 give -1.
        int32_t divisor = ToInt32(right);
        if (divisor == 0) return 22;
        int32_t dividend = ToInt32(value);
        // The lowest int32_t divided by -1 overflows, and that covers the remainder too. The
        // remainder by -1 is 0 for any dividend, so the division is skipped.
        value = divisor == -1 ? 0 : dividend % divisor;
    } else {
        // A negative base has a real power only for a whole exponent: -2 to the power 3 gives -8,
        // while -8 to the power 0.5 would be NaN and is refused.
        if (value < 0 && right != std::trunc(right)) return 24;
        value = std::pow(value, right);
    }
    return 0;
}

// Reads one operand with its signs. Each sign, Not and bracket recurses, so each counts toward the
// depth limit, and the check right after counting stops the descent.
double TCalcEvaluator::Unary() {
    Nesting nesting(*this);
    if (error_) return 0;
    Scanned scanned = Next();
    if (error_) return 0;
    switch (scanned.token) {
        case Minus:
            return -Unary();
        case Plus:
            return Unary();
        case Not: {
            double operand = Unary();
            return error_ ? 0 : operand == 0;
        }
        case OpenParenthesis: {
            // Brackets hold a full statement, so an assignment, a comparison or a loop can serve
            // as an operand.
            double value = Statement();
            if (error_ == 0 && Next().token != CloseParenthesis) return Fail(8);
            return error_ ? 0 : value;
        }
        case Number:
        case ArrayReference:
            return scanned.value;
        case VariableName:
            return variables_[static_cast<int>(scanned.value)];
        case Function:
            return FunctionCall(*scanned.function);
        case String:
            return Fail(9);
        case CloseParenthesis:
            return Fail(15);
        case End:
            return Fail(21);
        default:
            return Fail(2);
    }
}

double TCalcEvaluator::FunctionCall(const CalcFunction& function) {
    // A function name without an opening bracket is no error: it counts as 0 and the token after
    // it is left for the caller.
    if (Next().token != OpenParenthesis) {
        PushBack();
        return 0;
    }
    if (function.functionClass == CalcFunction::List) return ListFunction(function);
    double argument = Additive();
    if (error_) return 0;
    // Written as a negated test so that NaN, which is neither above nor below a bound, fails too.
    if (!(argument >= function.lowest && argument <= function.highest)) return Fail(23);
    // A second argument also ends up here, since a function of this class takes one.
    if (Next().token != CloseParenthesis) return Fail(19);
    return function.apply(argument);
}

// Collects the numbers first and applies the function to them at the end, so arrays and single
// values can be mixed in one call.
double TCalcEvaluator::ListFunction(const CalcFunction& function) {
    std::vector<double> values;
    while (true) {
        Scanned scanned = Next();
        if (error_) return 0;
        if (scanned.token == CloseParenthesis) break;
        if (scanned.token == End) return Fail(8);
        // An array is an item by itself and adds each cell that CellNumber accepts; the others are
        // passed over and do not count as 0.
        if (scanned.token == ArrayReference) {
            const Array& array = *arrayOperand_;
            for (uint32_t i = 1; i <= array.GetRows(); ++i) {
                for (uint32_t j = 1; j <= array.GetColumns(); ++j) {
                    double value = 0;
                    if (CellNumber(array, i, j, value)) values.push_back(value);
                }
            }
            continue;
        }
        PushBack();
        double value = Additive();
        if (error_) return 0;
        values.push_back(value);
    }
    // Also reached when the only arguments are arrays without a usable number.
    if (values.empty()) return Fail(3);
    return ApplyListFunction(function, values);
}

// array foreach { statements }: the body runs for every data cell that has bytes, with x the cell's
// number, i its row and j its column; x, i and j get their values back afterwards.
double TCalcEvaluator::Loop() {
    // Takes the array out of arrayOperand_, because the body may scan arrays of its own and would
    // replace the one being walked.
    std::unique_ptr<Array> array = std::move(arrayOperand_);
    if (Next().token != OpenBrace) return Fail(17);
    // The body is kept as a position and scanned again for each cell. After the last pass the
    // scanner stands behind the closing brace, where the expression goes on.
    size_t bodyStart = position_;
    // Saving them lets loops nest: an inner loop gives the outer one its x, i and j back.
    double saved[] = {variables_[VariableX], variables_[VariableI], variables_[VariableJ]};
    double value = 0;
    bool ran = false;
    for (uint32_t i = 1; i <= array->GetRows() && error_ == 0; ++i) {
        for (uint32_t j = 1; j <= array->GetColumns() && error_ == 0; ++j) {
            if (array->GetCellLength(i, j) == 0) continue;
            CellNumber(*array, i, j, variables_[VariableX]);
            variables_[VariableI] = i;
            variables_[VariableJ] = j;
            value = LoopBody(bodyStart);
            ran = true;
        }
    }
    // Without a single pass the scanner is still at the start of the body and has to be moved to
    // its end.
    if (!ran) SkipBody();
    variables_[VariableX] = saved[0];
    variables_[VariableI] = saved[1];
    variables_[VariableJ] = saved[2];
    return error_ ? 0 : value;
}

double TCalcEvaluator::LoopBody(size_t bodyStart) {
    position_ = bodyStart;
    // A token pushed back belongs to the place the scanner has just left and must not be read as
    // the first of the body.
    pushedBack_ = false;
    double value = 0;
    while (error_ == 0) {
        Scanned scanned = Next();
        if (error_ || scanned.token == CloseBrace) break;
        if (scanned.token == End) return Fail(18);
        // Semicolons are passed over wherever a statement could begin, so a doubled one or one
        // before the brace does no harm. The value is that of the last statement, or 0 for an
        // empty body.
        if (scanned.token == Semicolon) continue;
        PushBack();
        value = Statement();
    }
    return value;
}

// Passes over a body that runs for no cell, to the brace that closes it.
bool TCalcEvaluator::SkipBody() {
    // Starts at 1 because Loop has read the opening brace. Inner braces are counted so that a
    // nested loop's closing brace does not end the skip, and nothing is calculated on the way.
    for (int depth = 1; error_ == 0;) {
        Scanned scanned = Next();
        if (scanned.token == OpenBrace) ++depth;
        if (scanned.token == CloseBrace && --depth == 0) return true;
        if (scanned.token == End) return Fail(18);
    }
    return false;
}

std::string TCalcEvaluator::FormatResult(double value) const {
    return FormatNumber(value, precision_, decimal_);
}

// Without a precision, whole numbers are written as their digits and the rest with up to 15
// significant digits. Zero takes the second way, which keeps the sign of -0.
std::string TCalcEvaluator::FormatNumber(double value, int32_t precision, char decimal) {
    std::string text;
    if (precision < 0 && value != 0 && value == std::trunc(value) && std::fabs(value) < kExactWhole) {
        // A whole number below 10^15 has at most 15 digits: its general form is its digits.
        text = std::to_string(static_cast<int64_t>(value));
    } else if (precision < 0 || !std::isfinite(value)) {
        // Infinity and NaN come here even with a precision, since they have no digits to pad or to
        // put a point between.
        text = FormatGeneral(value, 15);
    } else {
        // "%0*.0f" of the value scaled and rounded half away from zero, with the point put before the
        // last precision digits: 2.5 gives 2.50, -0.05 gives -.05.
        double scaled = value != 0 ? std::round(value * std::pow(10.0, precision)) : value;
        bool negative = std::signbit(scaled);
        text = FormatFixed(std::fabs(scaled), 0);
        // The sign takes one place of the width. At precision 2, 0.05 becomes 5, padded to 005 and
        // written 0.05, while -0.05 is padded to 05 and written -.05.
        size_t width = static_cast<size_t>(precision) + 1 - (negative ? 1 : 0);
        if (text.size() < width) text.insert(0, width - text.size(), '0');
        if (negative) text.insert(0, 1, '-');
        if (precision > 0) text.insert(text.size() - precision, 1, '.');
    }
    if (decimal != '.') std::replace(text.begin(), text.end(), '.', decimal);
    return text;
}

std::string TCalcEvaluator::ErrorMessage() const {
    std::string message = ErrorMessages[error_];
    // Quotes the failing statement alone, up to the next semicolon. When there is none, find gives
    // npos and the minimum takes the end of the text.
    size_t end = std::min(text_.find(';', statementStart_), text_.size());
    // The messages on division by zero, argument range and fractional power have no placeholder
    // and stand as they are.
    size_t placeholder = message.find("%-.*s");
    if (placeholder != std::string::npos) {
        message.replace(placeholder, 5, text_.substr(statementStart_, end - statementStart_));
    }
    // The page's quotes stand where the markers are; a value shows as its own bytes.
    std::replace(message.begin(), message.end(), CalcOperandMarker, '"');
    // Comes after the markers are replaced, so that a byte this decoding brings out is not turned
    // into a quote.
    return ReadMarkedBytes(message);
}
