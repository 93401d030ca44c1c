#pragma once
// The CALC expression language of @CALC and of the If, Else If and While conditions: numbers, strings,
// the single-letter variables a to z, arithmetic, comparisons, logical operators, a conditional,
// mathematical and list functions, text tests and loops over array variables.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/runtime/CalcEvaluatorInterface.h"
#include "model/runtime/ValueComparer.h"

class Array;
class CText;
struct CalcFunction;
class TRequestContext;

class TCalcEvaluator : public ICalcEvaluator, public IValueComparer {
  public:
    // The decimal and thousands characters are the first characters of their texts (defaults '.' and
    // none); the currency text (default empty) may be any text. context may be null.
    TCalcEvaluator(TRequestContext* context, const CText& decimal, const CText& currency,
                   const CText& thousands);
    // precision: the number of decimals of results, 0 to 15; anything else (or empty) writes results
    // with 15 significant digits.
    TCalcEvaluator(TRequestContext* context, const CText& precision, const CText& decimal,
                   const CText& currency, const CText& thousands);
    ~TCalcEvaluator() override;

    // Evaluates the text and replaces it by the result; the error index (0 on success). On an error the
    // text becomes "0" and the error's message goes to the context's error list with number -18.
    int32_t Evaluate(CText& expression) override;
    // Whether the expression holds as a condition: it evaluates without an error to a result other than
    // "0". An error is reported as Evaluate reports it. A single comparison is decided directly.
    bool IsTrue(const CText& expression);
    // IsTrue for an expression that is one comparison of two plain operands (numbers or marked values),
    // which depends on nothing but its characters and the number characters; false, holds unchanged, for
    // any other expression.
    bool DecidesAsComparison(std::string_view expression, bool& holds) const;

    // One comparison of two plain operands, read once from a condition's text: a number, a marked text, or
    // the marked operand whose value is read anew for each decision. Kept with a page's parsed form for each
    // of its conditions, so its operands' texts are ranges of the text read (or of any text that holds the
    // same bytes there) and the flags share one word.
    struct ParsedComparison {
        // An operand's text is at most kLongestText long.
        static constexpr uint32_t kLongestText = (1u << 23) - 1;
        struct Operand {
            union {
                double value = 0;
                // The read operand has no value of its own: its keeper keeps here what it reads.
                uint32_t keptRead;
            };
            uint32_t textFrom = 0;  // for the read operand: where its marked text stands
            uint32_t textLength : 23 = 0;
            uint32_t isRead : 1 = 0;
            uint32_t isNumber : 1 = 0;
            uint32_t starIsText : 1 = 0;  // a value's own bytes: its trailing '*' is no wildcard
            uint32_t op : 6 = 0;          // the comparison's operator, in the left operand
        };
        Operand left, right;
        int32_t Op() const { return static_cast<int32_t>(left.op); }
    };
    static_assert(sizeof(ParsedComparison) == 32);
    // Reads expression as DecidesAsComparison would under the default number characters, the marked
    // operand whose text spans [readFrom, readTo) of it being the read one; false for any other expression
    // (or one longer than the ranges hold).
    static bool ReadComparison(std::string_view expression, size_t readFrom, size_t readTo,
                               ParsedComparison& comparison);
    // How a comparison reads a value as a number (CompareValues, a comparison's read operand): a text that
    // stays the same (a literal of a kept form, a kept read) is read once under the default number
    // characters (ReadWithDefaults).
    struct ReadValue {
        bool isNumber = false;
        double number = 0;
    };
    static ReadValue ReadWithDefaults(std::string_view text);
    // DecidesAsComparison of the expression the comparison was read from, whose ranges are of text, with the
    // value read (its own bytes, not escaped) as its read operand, readReading its ReadWithDefaults when at
    // hand (null: read now); false, holds unchanged, under other number characters.
    bool DecidesComparison(const ParsedComparison& comparison, std::string_view text, std::string_view read,
                           bool& holds, const ReadValue* readReading = nullptr) const;

    // One step of an arithmetic expression read once (ReadArithmetic), in the order a stack machine runs
    // them: a number or a read value pushed, or an operator applied to the values on top. Kept for every
    // calculation of a page, so packed: a number is held in its step when it is an integer of
    // kSmallNumberBits (the commonest), else in the two steps after a kWideNumber step, as the bytes of a
    // double. An operator whose right operand is such a small integer holds it as its own (kAddNumber on).
    struct ArithmeticStep {
        enum Kind : uint8_t {
            kNumber,
            kWideNumber,
            kRead,
            kAdd,
            kSubtract,
            kMultiply,
            kDivide,
            kRemainder,
            kPower,
            kNegate,
            // Comparisons of the two values on top, pushing 1 when it holds and else 0.
            kEqual,
            kNotEqual,
            kLess,
            kLessEqual,
            kGreater,
            kGreaterEqual,
            // The operators from kAdd to kPower and from kEqual on, applied to the value on top and the
            // step's own number.
            kAddNumber,
            kSubtractNumber,
            kMultiplyNumber,
            kDivideNumber,
            kRemainderNumber,
            kPowerNumber,
            kEqualNumber,
            kNotEqualNumber,
            kLessNumber,
            kLessEqualNumber,
            kGreaterNumber,
            kGreaterEqualNumber
        };
        static constexpr uint32_t kSmallNumberBits = 27;
        Kind kind : 5 = kNumber;
        // Of kRead: the index of its marked operand in the reads; of kNumber and the operators with a
        // number: the number, in two's complement.
        uint32_t operand : kSmallNumberBits = 0;
    };
    static_assert(sizeof(ArithmeticStep) == 4);
    // At most this many values stand on the stack of a kept arithmetic expression.
    static constexpr size_t kArithmeticStackDepth = 32;
    // Reads a marked expression of numbers, marked operands, + - * / % ^, signs and brackets as Evaluate
    // reads it under the default number characters: its steps are appended to steps and the texts of its
    // marked operands that are no numbers (whose values are put in for each calculation) to reads. False,
    // nothing appended, for any other expression (variables, functions, comparisons, strings, array
    // references, statements), which Evaluate takes as before.
    static bool ReadArithmetic(std::string_view expression, std::vector<ArithmeticStep>& steps,
                               std::vector<std::string_view>& reads);
    // Reads a condition that is one comparison of two such expressions ("|x| * 2 > 7") as IsTrue reads it
    // under the default number characters: the steps of both sides and then the comparison. False, nothing
    // appended, for any other condition.
    static bool ReadArithmeticComparison(std::string_view condition, std::vector<ArithmeticStep>& steps,
                                         std::vector<std::string_view>& reads);
    // A value written into a marked operand as Evaluate reads it: true, with its number, when the whole of it
    // is one under the default number characters; false for any other value or number characters.
    bool ReadsAsNumber(std::string_view value, double& number) const;
    // Evaluate of the expression the steps were read from with the numbers of its reads in place, written
    // with precision (as the constructor reads it); false, nothing reported, on an error (which Evaluate
    // reports) or under other number characters.
    bool CalculateArithmetic(std::span<const ArithmeticStep> steps, std::span<const double> reads,
                             int32_t precision, std::string& result) const;
    // IsTrue of the condition the steps were read from (ReadArithmeticComparison) with the numbers of its
    // reads in place; false, holds unchanged and nothing reported, on an error (which IsTrue reports) or
    // under other number characters.
    bool DecideArithmetic(std::span<const ArithmeticStep> steps, std::span<const double> reads,
                          bool& holds) const;
    // The precision a PRECISION text gives: 0 to 15, else -1.
    static int32_t ReadPrecision(std::string_view text);

    // -1, 0 or 1: numerically when both texts read completely as numbers, otherwise as texts (ASCII case
    // ignored, a '*' a byte like any other). An empty text sorts first.
    int32_t CompareValues(const CText& first, const CText& second);
    int32_t CompareValues(std::string_view first, std::string_view second) override;
    // CompareValues where a value may come read by ReadWithDefaults (null: read now); under other number
    // characters both are read now. A trailing '*' of a value whose wildcard is false is a star.
    int32_t CompareValues(std::string_view first, const ReadValue* firstRead, bool firstWildcard,
                          std::string_view second, const ReadValue* secondRead, bool secondWildcard);
    // 1 when the text is one number (a constant true or false, a len(...) or num(...) form included),
    // optionally after one '+' or '-', and nothing else.
    int32_t IsPlainNumber(const CText& text);

  private:
    enum Token : int32_t {
        And = 0,
        ArrayReference = 1,
        Assign = 2,
        BeginsWith = 3,
        CloseBrace = 4,
        OpenBrace = 5,
        Colon = 6,
        Divide = 7,
        End = 8,
        EndsWith = 9,
        Equal = 10,
        Error = 11,
        Function = 12,
        Greater = 13,
        GreaterEqual = 14,
        Contains = 15,
        Less = 17,
        LessEqual = 18,
        Foreach = 19,
        Minus = 20,
        Remainder = 21,
        Multiply = 22,
        VariableName = 23,
        Not = 24,
        NotEqual = 25,
        Number = 26,
        Or = 27,
        CloseParenthesis = 28,
        OpenParenthesis = 29,
        Plus = 30,
        Power = 31,
        Question = 32,
        Semicolon = 33,
        String = 34,
    };

    struct Scanned {
        Token token = End;
        double value = 0;      // a number's value, a variable's index, an array's row count
        size_t textStart = 0;  // the token's text: a number as written, a string's bytes
        size_t textLength = 0;
        const CalcFunction* function = nullptr;
        size_t start = 0;  // where the token begins
    };

    // Where the scanner stands, to look ahead and come back.
    struct ScannerState {
        size_t position;
        bool pushedBack;
        Scanned current;
        int32_t error;
    };

    struct NumberText {
        double value = 0;
        size_t end = 0;  // just after the number; the start when no digit was read
        bool hasDigits = false;
    };

    void Configure(const CText& decimal, const CText& currency, const CText& thousands);
    // Evaluates the expression into value; false after reporting an error.
    bool Calculate(std::string_view expression, double& value);

    // Scanner.
    void StartScan(std::string text);
    Scanned Next();
    void PushBack() { pushedBack_ = true; }
    ScannerState Save() const { return {position_, pushedBack_, current_, error_}; }
    void Restore(const ScannerState& state);
    char At(size_t position) const { return position < text_.size() ? text_[position] : '\0'; }
    Scanned ScanToken();
    // The symbol (an operator or a bracket) that rest begins with, and its length; false when none does.
    static bool ReadSymbol(std::string_view rest, Token& token, size_t& length);
    Scanned ScanMarkedOperand();
    Scanned ScanArrayReference(size_t start, size_t end);
    Scanned ScanWord();
    Scanned ScanLength(size_t start);
    Scanned ScanRadixNumber(size_t start);
    Scanned ScanError(int32_t error);
    std::string_view TextOf(const Scanned& scanned) const;
    // Whether a string's trailing '*' is a value's own byte (escaped), which is no wildcard.
    bool StarIsText(const Scanned& scanned) const;
    NumberText ParseNumberText(std::string_view text, size_t start) const;
    // Whether text is digits alone, read without the general scan, with their value.
    bool ReadsAsPlainDigits(std::string_view text, uint64_t& whole) const;
    bool ParsesCompletely(std::string_view text) const;
    // The number of text when the whole of it is one (CompareValues' reading).
    ReadValue ReadWhole(std::string_view text) const;
    // An evaluator of the default number characters, without a context: what reads a text once for all.
    static const TCalcEvaluator& WithDefaults();
    bool UsesDefaultNumberCharacters() const {
        return decimal_ == '.' && thousands_ == '\0' && currency_.empty();
    }
    // The number in the first 20 characters of a cell (0 when there is none); false when those do not
    // read completely as a number.
    bool CellNumber(const Array& array, uint32_t row, uint32_t column, double& value) const;

    // One level of recursion for as long as it lives; past the limit it fails the evaluation.
    class Nesting {
      public:
        explicit Nesting(TCalcEvaluator& evaluator);
        ~Nesting();
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        TCalcEvaluator& evaluator_;
    };

    // Evaluation, lowest precedence first.
    double StatementList();
    double Statement();
    double Logical();
    double Comparison();
    bool TextComparison(double& value);
    // One operand of a simple comparison: a number, or a marked operand that is no array reference.
    struct SimpleOperand {
        double value = 0;
        std::string_view text = {};
        bool isRead = false;
        bool isNumber = false;
        bool starIsText = false;
    };
    bool SimpleComparison(std::string_view text, double& value) const;
    // The comparison of text, whose marked operand spanning [readFrom, readTo) is the read one; false when
    // text is no simple comparison.
    bool ReadSimpleComparison(std::string_view text, size_t readFrom, size_t readTo,
                              ParsedComparison& comparison) const;
    // The comparison's result, its ranges of text, with read as its read operand's text.
    double CompareOperands(const ParsedComparison& comparison, std::string_view text, std::string_view read,
                           const ReadValue* readReading = nullptr) const;
    // A kept operand of a comparison whose ranges are of text, the read one read from read (as readReading
    // gives it, when given).
    SimpleOperand OperandOf(const ParsedComparison::Operand& kept, std::string_view text,
                            std::string_view read, const ReadValue* readReading) const;
    // Whether a result holds as a condition: its written form is not "0".
    bool ResultHolds(double value) const;
    bool ReadSimpleOperand(std::string_view text, size_t& position, size_t readFrom, size_t readTo,
                           SimpleOperand& operand) const;
    // A marked operand's text read as a plain operand: a number when the whole of it is one, else a text
    // without placeholders or escapes (which the scanner would turn back) that is no array reference.
    bool ReadMarkedOperand(std::string_view written, SimpleOperand& operand) const;
    // A value's own bytes read as a plain operand: a number when the whole of it is one, else a text (no
    // array reference, its trailing '*' a star).
    void ReadValueOperand(std::string_view value, SimpleOperand& operand) const;
    double Additive();
    double Multiplicative();
    // value op right for a multiplicative operator: the error index (0 when there is none).
    static int32_t ApplyMultiplicative(Token op, double& value, double right);
    double Unary();
    double FunctionCall(const CalcFunction& function);
    double ListFunction(const CalcFunction& function);
    double Loop();
    double LoopBody(size_t bodyStart);
    bool SkipBody();
    double ArrayContains(const Scanned& wanted);
    bool Fail(int32_t error);

    static bool IsComparisonOperator(Token token);
    // Whether the comparison holds between two numbers, or between a text comparison's result and 0.
    template <typename T>
    static bool Holds(Token token, T left, T right);

    class ArithmeticReader;
    // Runs the steps of an arithmetic expression read once; false on an error or under other number
    // characters.
    bool RunArithmetic(std::span<const ArithmeticStep> steps, std::span<const double> reads,
                       double& value) const;
    std::string FormatResult(double value) const;
    static std::string FormatNumber(double value, int32_t precision, char decimal);
    std::string ErrorMessage() const;

    TRequestContext* context_;
    int32_t precision_ = -1;
    char decimal_ = '.';
    char thousands_ = '\0';
    std::string currency_;
    std::array<double, 26> variables_{};
    std::unique_ptr<Array> arrayOperand_;

    std::string text_;
    // The bytes of the marked operands of text_ that hold placeholders or escapes, by where their text
    // starts: read back once, however often a scan reaches them, and read by TextOf in place of the text.
    // Kept aside so that the tokens, copied in every level of the descent, stay as small as they were.
    std::unordered_map<size_t, std::string> readBackOperands_;
    size_t position_ = 0;
    size_t statementStart_ = 0;
    Scanned current_;
    bool pushedBack_ = false;
    int32_t error_ = 0;
    int32_t depth_ = 0;
};
