#pragma once
// The parsed forms of the texts a server expands, kept by their bytes: a server expands the same action
// texts for every request, and what depends only on a text's bytes (its tags with their words and
// handlers, the blocks of its conditions, each condition with its operands marked) is worked out once.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "datasources/calc/CalcEvaluator.h"
#include "engine/ParsedAssignments.h"
#include "engine/VariableSlots.h"
#include "model/TagDictionary.h"
#include "model/TagIterator.h"

// An operand whose one tag is "<@VAR name>" or "<@COL number>", with no other word and no tag in that
// one: what it reads, and the operand's text before and after the tag.
struct PlainOperandRead {
    std::string_view text;  // the operand's
    std::string_view name;  // the variable read, without a scope
    uint64_t key = 0;       // the variable's
    uint32_t column = 0;    // else the column of the current row's cell read; neither: no plain read
    uint32_t tagFrom = 0, tagTo = 0;  // the tag within text
    bool IsPlain() const { return !name.empty() || column != 0; }
    VariableReference Variable() const { return {name, {}, key}; }
    std::string_view Before() const { return text.substr(0, tagFrom); }
    std::string_view After() const { return text.substr(tagTo); }
};

class ParsedText;

// The way the expansion answers a tag of a parsed text: its handler, or a shortcut the form holds (a fixed
// output, a hidden block, a plain read, a conditional block's branch), which leaves the tag to its handler
// where the request's state rules it out.
enum class TagRoute : uint8_t { kHandler, kFixedOutput, kHiddenBlock, kPlainRead, kConditional };

// The test a conditional tag makes of its values; an else-branch tag makes its opener's.
enum class ConditionTest : uint8_t { kNone, kExpression, kEqual, kEmpty };
// The test of the current tag of tag, told by its name.
ConditionTest ConditionTestOf(const CTagIterator& tag);

// The @CALC tags of a text whose expressions are arithmetic on numbers and plain reads, read once with the
// text: each calculation puts the reads' values in and runs the steps (TCalcEvaluator::ReadArithmetic).
// The conditions that compare two such expressions are kept the same way, apart (ReadArithmeticComparison).
struct ParsedCalculations {
    // A tag's calculation, found by its tag's facts: its steps and then its reads, a range of steps.
    struct Calculation {
        uint32_t firstStep = 0;
        uint16_t stepCount = 0;
        uint8_t readCount = 0;
        int8_t precision = -1;  // of a PRECISION without tags
        size_t FirstRead() const { return firstStep + stepCount; }
    };
    static_assert(sizeof(Calculation) == 8);
    // Most reads a calculation kept has.
    static constexpr size_t kMostReads = 16;

    // A read's value stands in an operand of its own, a "<@VAR name>" or "<@COL number>" tag: a read is the
    // column (kColumnRead set), or else the index in variables of the variable, kept in the bytes of a step.
    static constexpr uint32_t kColumnRead = uint32_t{1} << 31;

    std::vector<Calculation> calculations;
    std::vector<TCalcEvaluator::ArithmeticStep> steps;  // each calculation's, each followed by its reads
    std::vector<VariableReference> variables;           // one per name
    std::string names;                                  // the bytes the variables' names are ranges of

    // The steps of calculation.
    std::span<const TCalcEvaluator::ArithmeticStep> StepsOf(const Calculation& calculation) const {
        return std::span(steps).subspan(calculation.firstStep, calculation.stepCount);
    }
    // The variable the read at step read reads, or null with its column in column.
    const VariableReference* VariableOf(size_t read, uint32_t& column) const;
    size_t MemoryBytes() const;
};

// A text a conditional tag expands to decide, with its form: made from the records a page keeps for it.
struct ParsedOperand {
    std::string_view text;
    // The form of a text with tags, but for a plain read (below): a page holds one per condition, and that
    // one's form is needed only when its read is left to the tag's handler, so it is found by its bytes then.
    const std::shared_ptr<const ParsedText>* form = nullptr;
    // When that tag is a plain read, what it reads: the value is put between the text around the tag
    // without the tag being scanned and handled again.
    PlainOperandRead plainRead;
    // A value without tags (of an @IFEQUAL) as a comparison of values reads it under the default number
    // characters (none for any other operand).
    std::optional<TCalcEvaluator::ReadValue> literal;
    bool hasTags = false;
    // The form is one @VAR or @COL tag (the commonest operand) without an ENCODING, amid plain text: its
    // value is read straight into the operand, without an expansion level of its own.
    bool readsOneValue = false;
};

// A text's tags with what the expansion needs of each besides its words. Never changed once parsed.
class ParsedText {
  public:
    // With operandForms, the texts the conditional tags of the text expand to decide (their operands) are
    // parsed too, for the tags outside other tags; those operands do not overlap, so the work stays
    // linear. The operands' own forms have none.
    ParsedText(const char* text, uint32_t length, bool operandForms = true);

    using Operand = ParsedOperand;

    const ParsedTags& Tags() const { return tags_; }
    // The handler of the current tag of a scanner of the text (null for a name without one): the parsed
    // one, unless a handler's edit of the text left the scanner reading the text itself.
    MetaTagHandler HandlerOf(const CTagIterator& tag) const;
    // The column of the current tag of a scanner of the text when it is a "<@COL number>" tag with no other
    // word (as PlainOperandRead::column); 0 for any other tag.
    uint32_t PlainColumnOf(const CTagIterator& tag) const;
    // The variable the current tag of a scanner of the text reads when it is a "<@VAR name>" tag (or
    // "@@name") with no other word and no tag in the name; none for any other tag.
    std::optional<VariableReference> PlainVariableOf(const CTagIterator& tag) const;
    // Whether the current tag of a scanner of the text is a plain read: of the variable PlainVariableOf
    // gives (column 0), or else of the column PlainColumnOf gives (no variable).
    // (Inline: the expansion asks it of every plain read.)
    bool PlainReadOf(const CTagIterator& tag, std::optional<VariableReference>& variable,
                     uint32_t& column) const {
        if (tag.ParsedForm() != &tags_) return false;
        const TagFacts& facts = facts_[static_cast<size_t>(tag.ParsedTagIndex())];
        variable = VariableOf(facts);
        column = ColumnOf(facts);
        return variable.has_value() || column != 0;
    }
    // How the expansion answers the current tag of a scanner of the text, told by one look at its record: a
    // tag without one (in a condition's words, or in a text a handler edited) goes to its handler.
    TagRoute RouteOf(const CTagIterator& tag) const {
        if (tag.ParsedForm() != &tags_) return TagRoute::kHandler;
        return RouteIn(facts_[static_cast<size_t>(tag.ParsedTagIndex())]);
    }
    // Whether the current tag of a scanner of the text is a conditional tag (@IF, @IFEQUAL, @IFEMPTY)
    // without an ENCODING.
    bool IsConditionalWithoutEncoding(const CTagIterator& tag) const {
        return tag.ParsedForm() == &tags_ &&
               facts_[static_cast<size_t>(tag.ParsedTagIndex())].conditionalWithoutEncoding;
    }
    // The test of the current tag of a scanner of the text, a conditional tag without an ENCODING; kNone
    // for any other tag. (Inline: asked of every block decided in place, whose words it spares.)
    ConditionTest ConditionTestOf(const CTagIterator& tag) const {
        if (tag.ParsedForm() != &tags_) return ConditionTest::kNone;
        return facts_[static_cast<size_t>(tag.ParsedTagIndex())].conditionTest;
    }
    // The index (FixedOutputIndexOf) of the fixed output of the current tag of a scanner of the text, a tag
    // with no word but its name; -1 for any other tag.
    int32_t FixedOutputOf(const CTagIterator& tag) const {
        if (tag.ParsedForm() != &tags_) return -1;
        const TagFacts& facts = facts_[static_cast<size_t>(tag.ParsedTagIndex())];
        return facts.kind == Detail::kFixedOutput ? static_cast<int32_t>(facts.detail) : -1;
    }
    // The length of the current tag of a scanner of the text with the block up to its closer (and one line
    // end after that), as GetTagBody gives it over the whole text, when the tag is a @COMMENT or a @DEBUG
    // (debug set) with a closer; 0 for any other tag.
    int32_t HiddenBlockOf(const CTagIterator& tag, bool& debug) const {
        if (tag.ParsedForm() != &tags_) return 0;
        const TagFacts& facts = facts_[static_cast<size_t>(tag.ParsedTagIndex())];
        debug = facts.debugBlock != 0;
        return facts.kind == Detail::kHiddenBlock ? static_cast<int32_t>(facts.detail) : 0;
    }
    // The ENCODING attribute of the current tag of a scanner of the text; empty when it has none.
    std::string_view EncodingOf(const CTagIterator& tag) const;
    // Operand slot of the conditional tag index: an @IF's (or @ELSEIF's) condition with its operands
    // marked (slot 0), an @IFEQUAL's two values and an @IFEMPTY's one, each without one pair of quotes.
    // Made in operand (an operand is made at every decision); false, operand as it was, when the tag has no
    // such operand, its operands were not parsed, or its condition is kept as a comparison (below).
    bool OperandOf(size_t index, size_t slot, Operand& operand) const;
    // The condition of the @IF (or @ELSEIF) index when it is one comparison of plain operands, read once:
    // decided with its plain read's value (if any) in place, without its text built and read again. Its
    // operands' texts are ranges of the text's bytes (Tags().Bytes()); the read one's is its tag's range in
    // the condition's marked text (MarkCondition), which the form does not keep. variable or column (else
    // left as they are) take what that tag reads. Null for any other tag.
    const TCalcEvaluator::ParsedComparison* ComparisonOf(size_t index, VariableReference& variable,
                                                         uint32_t& column) const;
    // The calculation of the current tag of a scanner of the text, a @CALC read with the text, and the
    // calculations it is one of; null when it has none.
    const ParsedCalculations::Calculation* CalculationOf(const CTagIterator& tag,
                                                         const ParsedCalculations*& calculations) const;
    // The same for the condition of an @IF (or @ELSEIF) that compares two arithmetic expressions on
    // numbers and plain reads: its steps end with the comparison. Such a condition keeps no operand.
    const ParsedCalculations::Calculation* ArithmeticConditionOf(
        const CTagIterator& tag, const ParsedCalculations*& calculations) const {
        calculations = conditions_.get();
        if (tag.ParsedForm() != &tags_) return nullptr;
        const TagFacts& facts = facts_[static_cast<size_t>(tag.ParsedTagIndex())];
        return facts.kind == Detail::kArithmetic ? &calculations->calculations[facts.detail] : nullptr;
    }
    // The words of the current tag of a scanner of the text, an @ASSIGN or @SET; false for any other tag.
    bool AssignmentWordsOf(const CTagIterator& tag, AssignmentWords& words) const {
        return tag.ParsedForm() == &tags_ &&
               assignments_.Of(static_cast<uint32_t>(tag.ParsedTagIndex()), words);
    }
    size_t MemoryBytes() const;
    // How many texts the process has parsed so far: what shows that a kept form spared a parse.
    static uint64_t ParseCount();
    // The condition of the current tag of tag, an @IF or @ELSEIF, with its operands marked.
    static void MarkCondition(const CTagIterator& tag, CText& condition);
    // Word position of the current tag of tag with one more pair of quotes removed; empty when the tag
    // has no such word.
    static void ReadUnquotedWord(const CTagIterator& tag, int32_t position, CText& value);

  private:
    // Whether the form of an operand is one tag whose handler is among valueReaders, without an ENCODING.
    bool ReadsOneValue(const MetaTagHandler (&valueReaders)[2]) const;
    // The plain read of an operand's bytes whose form is one tag of one of valueReaders (@VAR, @COL).
    PlainOperandRead PlainReadOf(std::string_view bytes, const MetaTagHandler (&valueReaders)[2]) const;
    // The plain read of the current tag of tag, the one tag of an operand's bytes (a scanner's source holding
    // them), reading a variable (readsVariable) or else a column; none when its word is no plain one.
    static PlainOperandRead ReadOfTag(const CTagIterator& tag, std::string_view bytes, bool readsVariable);
    // The one word of the current tag of tag after its name, when it has just that one and it holds no
    // tag: what a plain read reads. Empty for any other tag.
    static std::string_view PlainWordOf(const CTagIterator& tag);
    // What a tag's detail is: a tag has one kind at most. Kept per tag of a large page, so packed.
    enum class Detail : uint8_t {
        kNone,
        kOperands,
        kComparison,
        kColumn,
        kVariable,
        kFixedOutput,
        kHiddenBlock,
        kArithmetic,
        kCalculation
    };
    struct TagFacts {
        // The first of its operands, its comparison, its arithmetic condition, the column of a "<@COL
        // number>" tag (as PlainOperandRead::column), the index in plainVariables_ of the variable a "<@VAR
        // name>" tag reads, the index of a fixed output, the length of a hidden block with its tag, or the
        // index of a @CALC's calculation.
        uint32_t detail = 0;
        uint16_t handler = 0;  // its index in handlers_
        Detail kind : 4 = Detail::kNone;
        uint8_t operandCount : 2 = 0;
        uint8_t hasEncoding : 1 = 0;
        uint8_t conditionalWithoutEncoding : 1 = 0;
        uint8_t debugBlock : 1 = 0;                              // a hidden block shown while debugging
        ConditionTest conditionTest : 2 = ConditionTest::kNone;  // of a conditional tag without an ENCODING
    };
    static_assert(sizeof(TagFacts) == 8);
    MetaTagHandler HandlerIn(const TagFacts& facts) const { return handlers_[facts.handler]; }
    static TagRoute RouteIn(const TagFacts& facts) {
        switch (facts.kind) {
            case Detail::kFixedOutput:
                return TagRoute::kFixedOutput;
            case Detail::kHiddenBlock:
                return TagRoute::kHiddenBlock;
            case Detail::kColumn:
            case Detail::kVariable:
                return TagRoute::kPlainRead;
            default:
                return facts.conditionalWithoutEncoding ? TagRoute::kConditional : TagRoute::kHandler;
        }
    }
    static uint32_t ColumnOf(const TagFacts& facts) {
        return facts.kind == Detail::kColumn ? facts.detail : 0;
    }
    std::optional<VariableReference> VariableOf(const TagFacts& facts) const {
        if (facts.kind != Detail::kVariable) return std::nullopt;
        const PlainVariable& variable = plainVariables_[facts.detail];
        return VariableReference{tags_.Bytes().substr(variable.offset, variable.length), {}, variable.key};
    }
    // A plain read's variable: its name as a range of tags_'s bytes, and its key. One per name.
    struct PlainVariable {
        uint32_t offset = 0, length = 0;
        uint64_t key = 0;
    };
    using VariableIndexes = std::unordered_map<std::string_view, uint32_t>;  // by name, while parsing
    // The index in plainVariables_ of the name at offset of tags_'s bytes, added when it is new.
    uint32_t VariableIndexOf(size_t offset, size_t length, VariableIndexes& indexes);
    // What an operand's plain read reads: a variable (read, its index in plainVariables_) or a column.
    enum class ReadKind : uint8_t { kNone, kVariable, kColumn };
    // Sets an operand's plain read (left as it is for none) from what a record keeps of it, its text left
    // for the caller.
    void ReadOf(ReadKind kind, uint32_t read, uint32_t tagFrom, uint32_t tagTo,
                PlainOperandRead& plain) const;
    // An operand's records, kept by a page for each operand of its conditional tags: its text as a range of
    // the page's bytes where they hold it (else of operandBytes_), its plain read, and its form or its
    // reading as a value without tags. Kept for most conditions of a page, so packed: an operand longer than
    // kLongestOperand keeps no records (its tag's operands are read from its text), and a plain read's tag
    // further in than kFurthestReadTag is read through the operand's form.
    static constexpr uint32_t kLongestOperand = (1u << 24) - 1;
    static constexpr uint32_t kFurthestReadTag = UINT16_MAX;
    struct KeptOperand {
        uint32_t textFrom = 0;
        uint32_t textLength : 24 = 0;
        uint32_t inPage : 1 = 0;
        uint32_t hasTags : 1 = 0;
        uint32_t readsOneValue : 1 = 0;
        uint32_t hasForm : 1 = 0;
        uint32_t isLiteral : 1 = 0;
        uint32_t isNumber : 1 = 0;  // of a value without tags
        ReadKind readKind : 2 = ReadKind::kNone;
        // A value without tags keeps here the bytes of the number it reads as; any other operand its plain
        // read's index (as ReadOf reads it) or else its form's in forms_, and then the plain read's tag
        // within the text (from, and to 16 bits up).
        uint32_t indexOrNumber[2] = {};
    };
    static_assert(sizeof(KeptOperand) == 16);
    // What the read of a kept comparison reads, kept in its read operand (keptRead): a column (kColumnRead
    // set) or the index of a variable in plainVariables_.
    static constexpr uint32_t kColumnRead = uint32_t{1} << 31;
    // An operand of a comparison read from condition, kept with its text a range of the page's bytes within
    // tagBytes (where the tag it was read from stands); false when the page does not hold that text.
    bool KeepSide(std::string_view condition, std::string_view tagBytes,
                  TCalcEvaluator::ParsedComparison::Operand& side) const;
    // Where bytes stand in the page's bytes within tagBytes (a range of them): npos when they do not.
    size_t PageOffsetOf(std::string_view bytes, std::string_view tagBytes) const;
    // The operands of the conditional tag at tag, by the test it makes, or the value with tags of the
    // @ASSIGN or @SET at tag; true when the one operand is a condition (of an @IF or @ELSEIF).
    static bool ReadOperands(const CTagIterator& tag, std::vector<CText>& operands);
    // The comparison of a condition's marked text (hasTags: it holds a tag, whose read is read).
    static std::optional<TCalcEvaluator::ParsedComparison> ReadComparisonOf(std::string_view condition,
                                                                            bool hasTags,
                                                                            const PlainOperandRead& read);
    // Keeps the fixed output of the current tag of tag, or the length of the block it hides.
    static void KeepOutputWithoutHandler(CTagIterator& tag, MetaTagHandler handler,
                                         const MetaTagHandler (&hiders)[2], TagFacts& facts);
    // Keeps the variable the current tag of tag reads, a tag of text (the source the form was parsed from),
    // when it is a plain read.
    void KeepPlainVariable(const CTagIterator& tag, const char* text, TagFacts& facts,
                           VariableIndexes& indexes);
    // An operand's text in the texts of the operands read with the tags, and its tag.
    struct OperandRange {
        uint32_t start, count;
        uint32_t tagFrom, tagLength;  // the tag's bytes in the page
        uint32_t tagIndex;
        uint8_t slot;
        bool isCondition;
    };
    // Keeps the operands, ranges of operandTexts, after the tags' facts.
    void KeepOperands(std::string_view operandTexts, const std::vector<OperandRange>& operandRanges,
                      const MetaTagHandler (&valueReaders)[2], VariableIndexes& variableIndexes);
    // What an operand's bytes hold of tags: whether they hold any, whether they are one read of a value
    // (ReadsOneValue), and the plain read, if any.
    struct OperandShape {
        bool hasTags = false;
        bool readsOneValue = false;
        PlainOperandRead read;
    };
    // Reads the operands whose one tag is a plain read without a form of their own: one scanner and one
    // copy of the bytes serve them all.
    class OperandScanner {
      public:
        // Whether bytes hold one tag, a plain read of one of valueReaders (@VAR, @COL) without an ENCODING,
        // and no other "@": read then takes it, as PlainReadOf would from the bytes' form.
        bool ReadsOnePlainValue(std::string_view bytes, const MetaTagHandler (&valueReaders)[2],
                                PlainOperandRead& read);

      private:
        CText source_;
        CTagIterator scanner_{source_};
    };
    // Keeps the operand bytes of a conditional tag whose bytes in the page are tagBytes, in slot slot of
    // the tag's facts, by its shape and with its form (null when it was read without one); a condition that
    // is one comparison of plain operands is kept as that, and else one that compares arithmetic
    // expressions as that (in conditions, its names' ranges in conditionNames).
    void KeepOperand(std::string_view bytes, bool isCondition, std::string_view tagBytes, OperandShape shape,
                     const std::shared_ptr<const ParsedText>& form, uint32_t tagIndex, size_t slot,
                     VariableIndexes& variables, std::unordered_map<const ParsedText*, uint32_t>& formIndexes,
                     ParsedCalculations& conditions, std::vector<std::pair<size_t, size_t>>& conditionNames,
                     const MetaTagHandler (&valueReaders)[2]);
    // Keeps the comparison of a condition's marked text; false when the page does not hold its operands'
    // texts.
    bool KeepComparison(TCalcEvaluator::ParsedComparison comparison, std::string_view condition,
                        ReadKind readKind, uint32_t readIndex, std::string_view tagBytes);

    // Adds the calculation of the @CALC tag tag's current tag to calculations when its expression is
    // arithmetic on numbers and plain reads (of valueReaders, @VAR and @COL) and its PRECISION holds no tag;
    // false, nothing added, otherwise. The reads' names are appended to calculations.names at the ranges
    // added to nameRanges (empty for a column), to be made references once all the names are there.
    static bool ReadCalculation(const CTagIterator& tag, const MetaTagHandler (&valueReaders)[2],
                                ParsedCalculations& calculations,
                                std::vector<std::pair<size_t, size_t>>& nameRanges);
    // Adds a calculation to calculations as ReadCalculation does, its steps read from firstStep on and its
    // marked operands' texts in operands: false, nothing added, when a read is no plain read.
    static bool KeepCalculation(std::vector<std::string_view>& operands, size_t firstStep, int32_t precision,
                                const MetaTagHandler (&valueReaders)[2], ParsedCalculations& calculations,
                                std::vector<std::pair<size_t, size_t>>& nameRanges);
    // Makes the reads' variable references once all the names of calculations are there.
    static std::unique_ptr<const ParsedCalculations> FinishCalculations(
        std::unique_ptr<ParsedCalculations> calculations,
        const std::vector<std::pair<size_t, size_t>>& nameRanges);
    // Keeps a marked condition as an arithmetic condition; false when it is none.
    static bool KeepArithmeticCondition(std::string_view condition, const MetaTagHandler (&valueReaders)[2],
                                        ParsedCalculations& conditions,
                                        std::vector<std::pair<size_t, size_t>>& nameRanges);

    ParsedTags tags_;
    std::vector<TagFacts> facts_;                    // by tag
    std::vector<MetaTagHandler> handlers_{nullptr};  // the distinct handlers of the tags, null first
    std::vector<PlainVariable> plainVariables_;
    std::string operandBytes_;  // the operands' texts the page's bytes do not hold
    std::vector<KeptOperand> operands_;
    std::vector<TCalcEvaluator::ParsedComparison> comparisons_;
    std::vector<std::shared_ptr<const ParsedText>> forms_;  // of operands_, one per bytes
    size_t operandFormBytes_ = 0;
    std::unique_ptr<const ParsedCalculations> calculations_;  // null for a text without them, by detail
    std::unique_ptr<const ParsedCalculations> conditions_;    // the arithmetic conditions, by detail
    ParsedAssignments assignments_;
};

// The parsed forms of the texts expanded last, found by the texts' bytes, holding at most a number of bytes
// of forms and their texts: the form used longest ago goes first. A text is looked up by a key of its length
// and a sample of its bytes, and a form is taken only when all its bytes equal the text's (comparing bytes
// costs far less than hashing them all). Only when several kept texts share a key is the whole text hashed,
// so that a text is compared with one kept text at most. Shared by the requests of a server; a form found
// stays valid for whoever holds it. A text is hashed and compared outside the lock, which guards only the
// list and the table: a large page holds no other request up.
class ParsedTextCache {
  public:
    // Room for the forms of a page of 16 MB and of the conditions in it: a form takes a few times its bytes.
    static constexpr size_t kDefaultByteLimit = size_t{256} << 20;

    explicit ParsedTextCache(size_t byteLimit = kDefaultByteLimit) : byteLimit_(byteLimit) {}
    ParsedTextCache(const ParsedTextCache&) = delete;
    ParsedTextCache& operator=(const ParsedTextCache&) = delete;

    // The parsed form of the length characters at text: the kept one, or one parsed now and kept when it
    // fits the limit.
    std::shared_ptr<const ParsedText> Find(const char* text, uint32_t length);
    // The bytes the kept forms hold, and how many there are.
    size_t HeldBytes() const;
    size_t KeptForms() const;

  private:
    struct Kept {
        size_t bytes = 0;
        size_t key = 0;  // SampleKey of the form's text
        std::shared_ptr<const ParsedText> parsed;
    };
    using Recent = std::list<Kept>;  // the last used first
    // A kept form's place in the table, with what a look-up compares, so that a look-up reads one run of
    // neighbouring slots and never the entries of the forms it passes over.
    struct Slot {
        size_t key = 0;
        size_t hash = 0;      // of all the form's text
        uint32_t length = 0;  // of the form's text; 0 for an empty slot (a kept form holds tags)
        Recent::iterator entry;
    };
    // A kept form a look-up found, and where: its slot stays where it is until the table's generation
    // changes.
    struct Found {
        std::shared_ptr<const ParsedText> parsed;
        size_t slot = 0;
        uint64_t generation = 0;
    };
    // A key of the text's length and some of its bytes: its start, its end and words spread over it.
    static size_t SampleKey(std::string_view bytes);
    static size_t FullHash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }
    // The kept form whose text may be bytes: the one of their key and length, or when several share them,
    // the one of their hash too; none when none is kept.
    Found Candidate(std::string_view bytes, size_t key) const;
    // The slot of the first form of key and length (and hash, unless ignoreHash) from slot on, or the
    // empty slot that ends their run.
    size_t Probe(size_t slot, size_t key, uint32_t length, size_t hash, bool ignoreHash) const;
    size_t HomeOf(size_t key) const { return (key * 0x9E3779B97F4A7C15u) >> (64 - slotBits_); }
    size_t NextSlot(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
    // Moves a form found by key to the front of the list, when it is still kept.
    void Touch(const Found& found, size_t key);
    // Keeps a form unless one of a text of the same bytes is kept (parsed by another request meanwhile:
    // either form serves).
    void Keep(std::shared_ptr<const ParsedText> parsed, size_t key);
    void Forget(Recent::iterator kept);
    // Empties a slot, moving the slots after it in its run back so that no run has a gap.
    void EmptySlot(size_t slot);
    // Doubles the table, keeping it at most half full.
    void Grow();

    const size_t byteLimit_;
    mutable std::mutex mutex_;
    Recent recent_;
    std::vector<Slot> slots_;
    int slotBits_ = 0;
    uint64_t generation_ = 0;  // moved on whenever a slot moves or empties
    size_t heldBytes_ = 0;
};
