/*
 * Parses a text once into a ParsedText and caches such forms, so that later expansions of the same
 * text need no new scan. The constructor records facts for each tag: its handler and, where one
 * fits, a shortcut such as a plain read, a calculation, a comparison or parsed operands. These are
 * mostly offsets and indexes into the form's own data, so accessors first check that an iterator
 * reads this very form. ParsedTextCache finds forms by a sampled key, compares the full bytes, and
 * forgets the least recently used ones to stay within its byte limit.
 */
#include "engine/ParsedTextCache.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/format/TextView.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "engine/MetaTagHandlerTable.h"
#include "foundation/Text.h"

namespace {

// Counts the forms made for operands too; atomic because requests parse at the same time.
std::atomic<uint64_t> parseCount{0};

// The handler of the tag named name in the tag dictionary.
MetaTagHandler HandlerNamed(const CText& name) {
    if (name.IsEmpty()) return nullptr;
    const TagTrieEntry* entry = FindTagEntry(name.GetText());
    // The entry found counts when its stored name matches the whole of name; any other result is
    // treated as a name without a handler.
    if (entry == nullptr || entry->handler == nullptr ||
        !name.EqualBytes(Chars(entry->name), entry->name.GetCharacterCount()))
        return nullptr;
    return entry->handler;
}

// The column number word names, read as the @COL handler reads it; 0 for no word.
uint32_t ColumnNumber(std::string_view word) {
    if (word.empty()) return 0;
    CText number;
    number.Assign(word.data(), static_cast<uint32_t>(word.size()));
    return number.ToUnsignedLong();
}

}  // namespace

// Tells from the tag's name which test decides it. kNone is the answer for a name that is none of
// the six.
ConditionTest ConditionTestOf(const CTagIterator& tag) {
    // The names' lengths tell most of them apart before any bytes are compared.
    switch (tag.name.GetCharacterCount()) {
        case 3:
            return tag.NameIs("@IF") ? ConditionTest::kExpression : ConditionTest::kNone;
        case 7:
            return tag.NameIs("@ELSEIF") ? ConditionTest::kExpression : ConditionTest::kNone;
        case 8:
            return tag.NameIs("@IFEQUAL")   ? ConditionTest::kEqual
                   : tag.NameIs("@IFEMPTY") ? ConditionTest::kEmpty
                                            : ConditionTest::kNone;
        case 12:
            return tag.NameIs("@ELSEIFEQUAL")   ? ConditionTest::kEqual
                   : tag.NameIs("@ELSEIFEMPTY") ? ConditionTest::kEmpty
                                                : ConditionTest::kNone;
        default:
            return ConditionTest::kNone;
    }
}

// Works in two passes. The loop records each tag's facts and collects the operand texts;
// KeepOperands then turns these into comparisons, steps or kept operands. With operandForms false
// the second part is skipped, which ends the recursion: the form of an operand makes no forms of
// its own.
ParsedText::ParsedText(const char* text, uint32_t length, bool operandForms) : tags_(text, length) {
    ++parseCount;
    // One record for each tag, at the same index as in tags_.
    facts_.resize(tags_.TagCount());
    // The form's own copy of the text is scanned, which the scan never edits: the page is not copied again.
    CText& source = const_cast<CText&>(tags_.Text());
    CTagIterator tag(source);
    tag.ReadParsedForm(&tags_);
    std::vector<CText> operands;
    std::string operandTexts;
    std::vector<OperandRange> operandRanges;
    VariableIndexes variableIndexes;
    int32_t outsideFrom = 0;  // where the tags outside the tags before start
    // Tags are compared by handler below, so another name entered with the same handler is treated
    // alike.
    const MetaTagHandler columnReader = HandlerNamed(CText("@COL"));
    const MetaTagHandler variableReader = HandlerNamed(CText("@VAR"));
    const MetaTagHandler conditional = HandlerNamed(CText("@IF"));
    const MetaTagHandler calculator = HandlerNamed(CText("@CALC"));
    const MetaTagHandler assigner = HandlerNamed(CText("@ASSIGN"));
    const MetaTagHandler valueReaders[] = {variableReader, columnReader};
    const MetaTagHandler hiders[] = {HandlerNamed(CText("@COMMENT")), HandlerNamed(CText("@DEBUG"))};
    std::unique_ptr<ParsedCalculations> calculations;  // made at the first @CALC
    std::vector<std::pair<size_t, size_t>> nameRanges;
    // Index 0 belongs to the null handler, shared by the tags without one. New handlers get the
    // size of handlers_ as index, so that list has to start with the null entry.
    std::unordered_map<MetaTagHandler, uint16_t> handlerIndexes{{nullptr, 0}};
    for (size_t index = 0; index < facts_.size(); ++index) {
        // Seeking to the recorded position keeps the scanned tag and facts_[index] in step, even
        // after a tag that was skipped or whose body was read.
        tag.SetPosition(tags_.PositionOf(index));
        if (!tag.Next() || tag.wordCount == 0) continue;
        TagFacts& facts = facts_[index];
        const MetaTagHandler handler = HandlerNamed(tag.name);
        // The record holds a small index into handlers_ instead of a pointer, as a page may have
        // many tags and few handlers.
        const auto [known, added] = handlerIndexes.try_emplace(handler, handlers_.size());
        if (added) handlers_.push_back(handler);
        facts.handler = known->second;
        // The loop runs by rising index, as ParsedAssignments needs for its search.
        if (handler == assigner && assigner != nullptr) assignments_.Add(static_cast<uint32_t>(index), tag);
        std::string_view encoding;
        facts.hasEncoding = tag.FindAttribute("ENCODING", 0, encoding);
        facts.conditionalWithoutEncoding = handler == conditional && !facts.hasEncoding;
        // The handler does not say which of the tests is meant, so the name is asked once here and
        // the answer kept.
        if (facts.conditionalWithoutEncoding) facts.conditionTest = ::ConditionTestOf(tag);
        if (handler == columnReader) {
            facts.detail = ColumnNumber(PlainWordOf(tag));
            // Column 0 stands for no plain column, and such a tag goes to its handler.
            if (facts.detail != 0) facts.kind = Detail::kColumn;
        }
        // A tag at 10 with length 30 sets outsideFrom to 40: one at 20 is inside it, one at 40 is
        // outside. At least 1 is added so that a tag of no length still moves the mark past its
        // start.
        const bool outside = tag.GetPosition() >= outsideFrom;
        if (outside) outsideFrom = tag.GetPosition() + std::max(tag.tagLength, 1);
        // A tag inside another is expanded as part of that one's word: its read is left to its handler.
        if (handler == variableReader && outside)
            KeepPlainVariable(tag, Chars(source), facts, variableIndexes);
        // kind and detail are one place for one shortcut: whatever sets them later in this loop
        // replaces what was set before.
        KeepOutputWithoutHandler(tag, handler, hiders, facts);
        // Operands are kept just for a page's outer tags; those of an inner tag are parsed with
        // the operand that holds it.
        if (!operandForms || !outside) continue;
        if (handler == calculator && calculations == nullptr)
            calculations = std::make_unique<ParsedCalculations>();
        // A true result has added one calculation at the end, hence the index below.
        if (handler == calculator && ReadCalculation(tag, valueReaders, *calculations, nameRanges)) {
            facts.kind = Detail::kCalculation;
            facts.detail = static_cast<uint32_t>(calculations->calculations.size() - 1);
        }
        const bool isCondition = ReadOperands(tag, operands);
        // One operand that is too long leaves the whole tag without kept operands, so that slots
        // are not missing for some of them.
        if (operands.empty() || std::any_of(operands.begin(), operands.end(), [](const CText& operand) {
                return operand.GetCharacterCount() > kLongestOperand;
            }))
            continue;
        // Provisional for a condition: KeepOperand may change it to kComparison or kArithmetic.
        facts.kind = Detail::kOperands;
        facts.operandCount = static_cast<uint8_t>(operands.size());
        const auto tagFrom = static_cast<uint32_t>(tag.GetPosition());
        // Cut at the end of the text, so that the range taken from the page below stays inside it.
        const uint32_t tagLength =
            std::min(static_cast<uint32_t>(std::max(tag.tagLength, 0)), length - tagFrom);
        for (uint8_t slot = 0; slot < operands.size(); ++slot) {
            const CText& operand = operands[slot];
            // Offsets, not views: operandTexts still grows and may move its bytes.
            operandRanges.push_back({static_cast<uint32_t>(operandTexts.size()), operand.GetCharacterCount(),
                                     tagFrom, tagLength, static_cast<uint32_t>(index), slot, isCondition});
            // Each ends in a NUL, as the text of an expansion does: the parser reads up to one.
            operandTexts.append(Chars(operand), operand.GetCharacterCount() + 1);
        }
    }
    if (calculations != nullptr) calculations_ = FinishCalculations(std::move(calculations), nameRanges);
    handlers_.shrink_to_fit();
    assignments_.Finish(facts_.size());
    // Done after the loop, when operandTexts has its final place and views of it stay valid.
    KeepOperands(operandTexts, operandRanges, valueReaders, variableIndexes);
    plainVariables_.shrink_to_fit();
}

// Replaces each variable read by the index of its variable. Reads of a, b and a give the names
// "ab", two variables and the indexes 0, 1 and 0. A form without calculations gets a null pointer.
std::unique_ptr<const ParsedCalculations> ParsedText::FinishCalculations(
    std::unique_ptr<ParsedCalculations> calculations,
    const std::vector<std::pair<size_t, size_t>>& nameRanges) {
    if (calculations->calculations.empty()) return nullptr;
    // One variable per name, however many reads read it. The reads stand in the order of their ranges.
    std::string names;
    // The keys are views of calculations->names, so the map must not be asked again once that
    // string is replaced below.
    std::unordered_map<std::string_view, uint32_t> indexes;
    std::vector<std::pair<size_t, size_t>> variableRanges;
    const std::string_view readNames = calculations->names;
    size_t read = 0;
    for (const ParsedCalculations::Calculation& calculation : calculations->calculations) {
        for (size_t step = calculation.FirstRead(); step < calculation.FirstRead() + calculation.readCount;
             ++step) {
            // nameRanges has one entry for each read, in the order of the reads. A count of 0
            // marks a column, whose step already holds its number.
            const auto [start, count] = nameRanges[read++];
            if (count == 0) continue;
            const std::string_view name = readNames.substr(start, count);
            const auto [known, added] =
                indexes.try_emplace(name, static_cast<uint32_t>(variableRanges.size()));
            if (added) {
                variableRanges.emplace_back(names.size(), count);
                names += name;
            }
            // Reads lie in the same vector as the arithmetic steps, so the index is stored as the
            // bits of a step.
            calculations->steps[step] = std::bit_cast<TCalcEvaluator::ArithmeticStep>(known->second);
        }
    }
    calculations->names = std::move(names);
    calculations->names.shrink_to_fit();  // before the references to it are made
    for (const auto& [start, count] : variableRanges)
        calculations->variables.push_back(
            VariableReference::Of(std::string_view(calculations->names).substr(start, count), {}));
    calculations->calculations.shrink_to_fit();
    calculations->steps.shrink_to_fit();
    return calculations;
}

// Sorts each operand by the cheapest form that can answer it: one plain read found by the scanner,
// else a full ParsedText, shared by operands of equal bytes. KeepOperand then stores the result
// and tells, by the growth of forms_, whether the form is needed.
void ParsedText::KeepOperands(std::string_view operandTexts, const std::vector<OperandRange>& operandRanges,
                              const MetaTagHandler (&valueReaders)[2], VariableIndexes& variableIndexes) {
    if (operandRanges.empty()) return;
    // The operands' kept forms, one for all the operands of the same bytes. A form that is not kept (that of
    // a plain read or of a condition kept as steps) is let go at once: a page holds many such operands.
    std::unordered_map<std::string_view, std::shared_ptr<const ParsedText>> keptForms;
    // Keyed by address, so that equal operands given the same form also share one place in forms_.
    std::unordered_map<const ParsedText*, uint32_t> formIndexes;
    auto conditions = std::make_unique<ParsedCalculations>();
    std::vector<std::pair<size_t, size_t>> conditionNames;
    OperandScanner scanner;
    operands_.reserve(operandRanges.size());
    for (const OperandRange& range : operandRanges) {
        const std::string_view bytes = operandTexts.substr(range.start, range.count);
        OperandShape shape;
        // A tag cannot start without an "@", so an operand lacking one needs no scan at all.
        shape.hasTags = bytes.find('@') != std::string_view::npos;
        std::shared_ptr<const ParsedText> form;
        if (shape.hasTags && !scanner.ReadsOnePlainValue(bytes, valueReaders, shape.read)) {
            const auto known = keptForms.find(bytes);
            // Made without operand forms, so this goes no deeper.
            form = known != keptForms.end()
                       ? known->second
                       : std::make_shared<const ParsedText>(bytes.data(), range.count, false);
            // Can hold while the read is not plain, for example when the tag also has a SCOPE; the
            // form is then what the expansion uses.
            shape.readsOneValue = form->ReadsOneValue(valueReaders);
            if (shape.readsOneValue) shape.read = form->PlainReadOf(bytes, valueReaders);
        } else {
            shape.readsOneValue = shape.hasTags;
        }
        // A form that KeepOperand stored is remembered for the next operand of the same bytes. The
        // map's keys are views of operandTexts, which outlives it.
        const size_t formsBefore = forms_.size();
        KeepOperand(bytes, range.isCondition, tags_.Bytes().substr(range.tagFrom, range.tagLength), shape,
                    form, range.tagIndex, range.slot, variableIndexes, formIndexes, *conditions,
                    conditionNames, valueReaders);
        if (forms_.size() != formsBefore) keptForms.emplace(bytes, forms_.back());
    }
    // The facts hold indexes of calculations, and these do not change here.
    conditions_ = FinishCalculations(std::move(conditions), conditionNames);
    operandBytes_.shrink_to_fit();
    operands_.shrink_to_fit();
    comparisons_.shrink_to_fit();
    forms_.shrink_to_fit();
    // Counted once for all the operands that keep it.
    for (const std::shared_ptr<const ParsedText>& form : forms_) operandFormBytes_ += form->MemoryBytes();
}

// A quick test that spares most plain reads a ParsedText. "<@VAR a>" passes, while "<@VAR <@VAR
// a>>" has a second "@" and is left to the full parse.
bool ParsedText::OperandScanner::ReadsOnePlainValue(std::string_view bytes,
                                                    const MetaTagHandler (&valueReaders)[2],
                                                    PlainOperandRead& read) {
    // Its only "@" starts its one tag: no other tag, nested or not, can start in it.
    const size_t at = bytes.find('@');
    if (at == 0 || at == std::string_view::npos || bytes[at - 1] != '<' ||
        bytes.find('@', at + 1) != std::string_view::npos)
        return false;
    // The scanner's members are reused from one operand to the next; the result refers to bytes,
    // not to this copy.
    source_.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    scanner_.ScanText(source_);
    if (!scanner_.Next() || scanner_.wordCount == 0) return false;
    const MetaTagHandler handler = HandlerNamed(scanner_.name);
    std::string_view encoding;
    // An ENCODING changes what the read writes, so the value alone would not do.
    if ((handler != valueReaders[0] && handler != valueReaders[1]) ||
        scanner_.FindAttribute("ENCODING", 0, encoding))
        return false;
    read = ReadOfTag(scanner_, bytes, handler == valueReaders[0]);
    return read.IsPlain();
}

// Makes the record of a read from a scanned tag. The tag's source is a copy of bytes that may be
// gone soon, so the word is carried over to bytes by its offset.
PlainOperandRead ParsedText::ReadOfTag(const CTagIterator& tag, std::string_view bytes, bool readsVariable) {
    const std::string_view word = PlainWordOf(tag);
    const char* start = Chars(tag.GetSource());
    // A word that does not lie inside the source has no offset to carry over, so no plain read is
    // made.
    if (word.empty() || word.data() < start || word.data() + word.size() > start + bytes.size()) return {};
    PlainOperandRead read;
    read.text = bytes;
    if (readsVariable) {
        read.name = bytes.substr(static_cast<size_t>(word.data() - start), word.size());
        read.key = VariableReference::Of(read.name, {}).key;
    } else {
        read.column = ColumnNumber(word);
    }
    if (!read.IsPlain()) return {};
    read.tagFrom = static_cast<uint32_t>(tag.GetPosition());
    // Cut at the end of bytes, for a tag whose length reaches past it.
    read.tagTo =
        std::min(read.tagFrom + static_cast<uint32_t>(tag.tagLength), static_cast<uint32_t>(bytes.size()));
    return read;
}

// Stores one operand in the first way that fits: a condition as a comparison, then as arithmetic
// steps, and whatever is left as a KeptOperand with a literal, a plain read or a form.
void ParsedText::KeepOperand(std::string_view bytes, bool isCondition, std::string_view tagBytes,
                             OperandShape shape, const std::shared_ptr<const ParsedText>& form,
                             uint32_t tagIndex, size_t slot, VariableIndexes& variables,
                             std::unordered_map<const ParsedText*, uint32_t>& formIndexes,
                             ParsedCalculations& conditions,
                             std::vector<std::pair<size_t, size_t>>& conditionNames,
                             const MetaTagHandler (&valueReaders)[2]) {
    TagFacts& facts = facts_[tagIndex];
    PlainOperandRead& read = shape.read;
    // A variable's name is kept as a range of the page, which holds the tag the read stands in.
    ReadKind readKind = read.column != 0 ? ReadKind::kColumn : ReadKind::kNone;
    uint32_t readIndex = read.column;
    // The name is kept as an offset into the page. If its bytes are not found within the tag, the
    // read is dropped and the operand gets a form further down.
    if (!read.name.empty()) {
        const size_t at = PageOffsetOf(read.name, tagBytes);
        if (at == std::string_view::npos) {
            read = {};
        } else {
            readKind = ReadKind::kVariable;
            readIndex = VariableIndexOf(at, read.name.size(), variables);
        }
    }
    // A condition is the one operand of its tag, so both returns may replace the kind and detail
    // of the whole tag.
    if (isCondition) {
        const auto comparison = ReadComparisonOf(bytes, shape.hasTags, read);
        if (comparison && KeepComparison(*comparison, bytes, readKind, readIndex, tagBytes)) {
            facts.kind = Detail::kComparison;
            facts.detail = static_cast<uint32_t>(comparisons_.size() - 1);
            return;
        }
        if (KeepArithmeticCondition(bytes, valueReaders, conditions, conditionNames)) {
            facts.kind = Detail::kArithmetic;
            facts.detail = static_cast<uint32_t>(conditions.calculations.size() - 1);
            return;
        }
    }
    // The operands of a tag stand side by side: detail is the index of the first, and OperandOf
    // adds the slot.
    if (slot == 0) facts.detail = static_cast<uint32_t>(operands_.size());
    KeptOperand& kept = operands_.emplace_back();
    // Text that stands in the page as it is costs no bytes; text changed while it was read, by
    // marking or by taking off quotes, may not be found there and is then copied.
    size_t at = PageOffsetOf(bytes, tagBytes);
    kept.inPage = at != std::string_view::npos;
    if (!kept.inPage) {
        at = operandBytes_.size();
        operandBytes_ += bytes;
    }
    kept.textFrom = static_cast<uint32_t>(at);
    kept.textLength = static_cast<uint32_t>(bytes.size());
    kept.hasTags = shape.hasTags;
    kept.readsOneValue = shape.readsOneValue;
    // Both ends of the read's tag share 32 bits. tagFrom is not past tagTo, so testing tagTo
    // covers both; a read further on is dropped in favour of a form.
    if (read.tagTo > kFurthestReadTag) {
        read = {};
        readKind = ReadKind::kNone;
    }
    kept.readKind = readKind;
    // The two words have three uses: a read's index with its tag's ends, a literal's number, or a
    // form's index in the first. For a tag from 3 to 11 the second word is 3 + 11 * 65536 =
    // 720899.
    kept.indexOrNumber[0] = readIndex;
    kept.indexOrNumber[1] = read.tagFrom | read.tagTo << 16;
    // An operand without tags is the same for each request, so its number is read now. It takes
    // the place of both words, and no read is needed with it.
    if (!isCondition && !shape.hasTags) {
        const TCalcEvaluator::ReadValue value = TCalcEvaluator::ReadWithDefaults(bytes);
        kept.isLiteral = 1;
        kept.isNumber = value.isNumber;
        static_assert(sizeof(kept.indexOrNumber) == sizeof(value.number));
        std::memcpy(kept.indexOrNumber, &value.number, sizeof(value.number));
    } else if (shape.hasTags && !read.IsPlain()) {
        // An operand read without a form whose read the page does not hold gets its form now.
        std::shared_ptr<const ParsedText> keptForm =
            form != nullptr ? form
                            : std::make_shared<const ParsedText>(bytes.data(),
                                                                 static_cast<uint32_t>(bytes.size()), false);
        // The first word is free for the form's index, as no read was kept for this operand.
        const auto [known, added] =
            formIndexes.try_emplace(keptForm.get(), static_cast<uint32_t>(forms_.size()));
        if (added) forms_.push_back(std::move(keptForm));
        kept.hasForm = 1;
        kept.indexOrNumber[0] = known->second;
    }
}

// Stores the comparison with its texts as offsets into the page. False adds nothing to
// comparisons_, and the caller then tries the next way.
bool ParsedText::KeepComparison(TCalcEvaluator::ParsedComparison comparison, std::string_view condition,
                                ReadKind readKind, uint32_t readIndex, std::string_view tagBytes) {
    if (!KeepSide(condition, tagBytes, comparison.left) || !KeepSide(condition, tagBytes, comparison.right))
        return false;
    // The bit kColumnRead tells a column from a variable, so the index itself has to stay below
    // it.
    if (readIndex >= kColumnRead) return false;
    // At most one side is the read, since the condition holds one plain read at most. Column 3 is
    // kept as 3 with the flag bit set, which ComparisonOf takes off again.
    if (comparison.left.isRead || comparison.right.isRead)
        (comparison.left.isRead ? comparison.left : comparison.right).keptRead =
            readKind == ReadKind::kColumn ? readIndex | kColumnRead : readIndex;
    comparisons_.push_back(comparison);
    return true;
}

// Moves a side's start from an offset in the condition to one in the page. A side that is a read
// has no text to keep; one whose bytes do not stand in the tag cannot be kept.
bool ParsedText::KeepSide(std::string_view condition, std::string_view tagBytes,
                          TCalcEvaluator::ParsedComparison::Operand& side) const {
    if (side.isRead) return true;
    const size_t at = PageOffsetOf(condition.substr(side.textFrom, side.textLength), tagBytes);
    if (at == std::string_view::npos || at > UINT32_MAX) return false;
    side.textFrom = static_cast<uint32_t>(at);
    return true;
}

// tagBytes has to be a view of this form's own text, as the offset comes from the distance of the
// pointers: bytes found at 8 in a tag that starts at 100 give 108. With several matches the first
// one serves, as its bytes are the same.
size_t ParsedText::PageOffsetOf(std::string_view bytes, std::string_view tagBytes) const {
    const size_t found = tagBytes.find(bytes);
    if (found == std::string_view::npos) return found;
    return static_cast<size_t>(tagBytes.data() - tags_.Bytes().data()) + found;
}

// Gives reads of the same name one shared entry. The map's keys are views of the form's text, not
// of an operand's copy.
uint32_t ParsedText::VariableIndexOf(size_t offset, size_t length, VariableIndexes& indexes) {
    const std::string_view name = tags_.Bytes().substr(offset, length);
    const auto [known, added] = indexes.try_emplace(name, static_cast<uint32_t>(plainVariables_.size()));
    if (added)
        plainVariables_.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(length),
                                   VariableReference::Of(name, {}).key});
    return known->second;
}

// The reverse of what KeepOperand stored: turns a kind and an index back into a column or a name
// with its key. For kNone the read is left as it was passed.
void ParsedText::ReadOf(ReadKind kind, uint32_t read, uint32_t tagFrom, uint32_t tagTo,
                        PlainOperandRead& plain) const {
    if (kind == ReadKind::kNone) return;
    plain.tagFrom = tagFrom;
    plain.tagTo = tagTo;
    if (kind == ReadKind::kColumn) {
        plain.column = read;
    } else {
        const PlainVariable& variable = plainVariables_[read];
        plain.name = std::string_view(tags_.Bytes().data() + variable.offset, variable.length);
        plain.key = variable.key;
    }
}

bool ParsedText::ReadCalculation(const CTagIterator& tag, const MetaTagHandler (&valueReaders)[2],
                                 ParsedCalculations& calculations,
                                 std::vector<std::pair<size_t, size_t>>& nameRanges) {
    // Read as the @CALC handler reads them.
    CText precision, expression;
    // A precision that holds a tag is known only when the request expands it, so such a
    // calculation goes to the handler.
    if (tag.GetAttribute("PRECISION", 0, precision) && MayHoldTag(ViewOf(precision))) return false;
    tag.GetAttribute("EXPR", 1, expression);
    MarkCalcOperands(expression);
    // Remembered so that KeepCalculation knows where this expression's steps begin and can take
    // them back.
    const size_t firstStep = calculations.steps.size();
    // Views of expression, which therefore has to live until KeepCalculation has copied the names.
    std::vector<std::string_view> operands;
    return TCalcEvaluator::ReadArithmetic(ViewOf(expression), calculations.steps, operands) &&
           KeepCalculation(operands, firstStep, TCalcEvaluator::ReadPrecision(ViewOf(precision)),
                           valueReaders, calculations, nameRanges);
}

bool ParsedText::KeepArithmeticCondition(std::string_view condition, const MetaTagHandler (&valueReaders)[2],
                                         ParsedCalculations& conditions,
                                         std::vector<std::pair<size_t, size_t>>& nameRanges) {
    const size_t firstStep = conditions.steps.size();
    std::vector<std::string_view> operands;
    // A condition has no PRECISION word, so -1 is passed in its place.
    return TCalcEvaluator::ReadArithmeticComparison(condition, conditions.steps, operands) &&
           KeepCalculation(operands, firstStep, -1, valueReaders, conditions, nameRanges);
}

// Adds the calculation when each operand is one plain read. The reads follow the arithmetic in the
// same vector: with firstStep 10, five steps and two reads, 10 to 14 are the arithmetic and 15 and
// 16 the reads.
bool ParsedText::KeepCalculation(std::vector<std::string_view>& operands, size_t firstStep, int32_t precision,
                                 const MetaTagHandler (&valueReaders)[2], ParsedCalculations& calculations,
                                 std::vector<std::pair<size_t, size_t>>& nameRanges) {
    std::vector<TCalcEvaluator::ArithmeticStep>& steps = calculations.steps;
    // Each operand read must be one plain read, which gives its value without a handler. A variable's read
    // is made an index once all the names are there (FinishCalculations).
    std::vector<uint32_t> reads(operands.size());
    std::vector<std::string_view> names(operands.size());
    // The counts are stored in 16 and 8 bits below, so a longer expression is not kept.
    bool plain = steps.size() - firstStep <= UINT16_MAX && operands.size() <= ParsedCalculations::kMostReads;
    for (size_t read = 0; plain && read < operands.size(); ++read) {
        CText source;
        source.Assign(operands[read].data(), static_cast<uint32_t>(operands[read].size()));
        CTagIterator operand(source);
        // The tag has to be the whole operand: "<@VAR a>" has 8 bytes and a tag of length 8, while
        // "<@VAR a>x" has a byte too many.
        plain = operands[read].starts_with("<@") && operand.Next() && operand.GetPosition() == 0 &&
                static_cast<size_t>(operand.tagLength) == operands[read].size();
        const std::string_view word = plain ? PlainWordOf(operand) : std::string_view();
        const MetaTagHandler handler = plain ? HandlerNamed(operand.name) : nullptr;
        // The word lies in the local copy; it is turned into a range of the operand because that
        // copy ends with this round.
        const bool wordInOperand = word.data() >= Chars(source) &&
                                   word.data() + word.size() <= Chars(source) + operands[read].size();
        if (handler == valueReaders[0] && !word.empty() && wordInOperand)
            names[read] =
                operands[read].substr(static_cast<size_t>(word.data() - Chars(source)), word.size());
        else if (const uint32_t column = handler == valueReaders[1] ? ColumnNumber(word) : 0;
                 column < ParsedCalculations::kColumnRead)
            reads[read] = column | ParsedCalculations::kColumnRead;
        // A column number of 0 leaves exactly kColumnRead, which the strict comparison refuses. An
        // operand that gives neither a name nor a column ends the loop.
        plain = !names[read].empty() || reads[read] > ParsedCalculations::kColumnRead;
    }
    if (!plain) {
        // Takes back the steps that the reader added; names, ranges and calculations have not been
        // touched yet.
        steps.resize(firstStep);
        return false;
    }
    calculations.calculations.push_back({.firstStep = static_cast<uint32_t>(firstStep),
                                         .stepCount = static_cast<uint16_t>(steps.size() - firstStep),
                                         .readCount = static_cast<uint8_t>(reads.size()),
                                         .precision = static_cast<int8_t>(precision)});
    // A variable's read is its index once all the names are there (FinishCalculations).
    for (const uint32_t read : reads) steps.push_back(std::bit_cast<TCalcEvaluator::ArithmeticStep>(read));
    // A column adds an empty range too: FinishCalculations counts on one range for each read.
    for (const std::string_view name : names) {
        nameRanges.emplace_back(calculations.names.size(), name.size());
        calculations.names += name;
    }
    return true;
}

// read is a position in steps, not a count from the calculation's first read. The flag bit tells
// the two kinds apart: for a column the number is set and null returned, for a variable column is
// 0.
const VariableReference* ParsedCalculations::VariableOf(size_t read, uint32_t& column) const {
    const auto kept = std::bit_cast<uint32_t>(steps[read]);
    column = (kept & kColumnRead) != 0 ? kept & ~kColumnRead : 0;
    return column != 0 ? nullptr : &variables[kept];
}

// Counts capacities, not sizes, as it is the memory held that the cache limits.
size_t ParsedCalculations::MemoryBytes() const {
    return sizeof(*this) + calculations.capacity() * sizeof(Calculation) +
           steps.capacity() * sizeof(TCalcEvaluator::ArithmeticStep) +
           variables.capacity() * sizeof(VariableReference) + names.capacity();
}

// calculations is set in any case; the result is null for a tag of another form or one without a
// kept calculation.
const ParsedCalculations::Calculation* ParsedText::CalculationOf(
    const CTagIterator& tag, const ParsedCalculations*& calculations) const {
    calculations = calculations_.get();
    if (tag.ParsedForm() != &tags_) return nullptr;
    const TagFacts& facts = facts_[static_cast<size_t>(tag.ParsedTagIndex())];
    return facts.kind == Detail::kCalculation ? &calculations->calculations[facts.detail] : nullptr;
}

std::optional<TCalcEvaluator::ParsedComparison> ParsedText::ReadComparisonOf(std::string_view condition,
                                                                             bool hasTags,
                                                                             const PlainOperandRead& read) {
    // Any tag but one plain read needs the condition expanded first.
    if (hasTags && !read.IsPlain()) return std::nullopt;
    // npos for both ends tells the reader that the condition holds no read.
    const size_t readFrom = read.IsPlain() ? read.tagFrom : std::string_view::npos;
    const size_t readTo = read.IsPlain() ? read.tagTo : std::string_view::npos;
    TCalcEvaluator::ParsedComparison comparison;
    if (!TCalcEvaluator::ReadComparison(condition, readFrom, readTo, comparison)) return std::nullopt;
    // A read within a longer marked text ('x<@VAR a>') is no operand of its own.
    if (read.IsPlain() && !comparison.left.isRead && !comparison.right.isRead) return std::nullopt;
    return comparison;
}

// Needs bytes equal to the text of this form, and a form with one tag at least: the caller asks
// ReadsOneValue first. The result refers to bytes, so it does not depend on the local copy.
PlainOperandRead ParsedText::PlainReadOf(std::string_view bytes,
                                         const MetaTagHandler (&valueReaders)[2]) const {
    CText source;
    source.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    CTagIterator tag(source);
    tag.ReadParsedForm(&tags_);
    if (!tag.Next()) return {};
    return ReadOfTag(tag, bytes, HandlerIn(facts_.front()) == valueReaders[0]);
}

// Two words are the tag's name and one more: "<@VAR a>" gives "a", while "<@VAR NAME=a>" and
// "<@VAR a SCOPE=x>" give an empty view. A word that may hold a tag is refused, as its text is not
// yet the name.
std::string_view ParsedText::PlainWordOf(const CTagIterator& tag) {
    std::string_view word;
    // Only one word after the tag's name: any attribute (SCOPE, TYPE, FORMAT, NAME=) takes the full read.
    if (tag.wordCount != 2 || tag.wordHasEquals[1] || !tag.FindAttribute("", 1, word) || MayHoldTag(word))
        return {};
    return word;
}

// Records the tags whose output is known without their handler: fixed output, and blocks of the
// two hiders. A hidden block comes last and so wins over a fixed output.
void ParsedText::KeepOutputWithoutHandler(CTagIterator& tag, MetaTagHandler handler,
                                          const MetaTagHandler (&hiders)[2], TagFacts& facts) {
    // One word means the bare tag; with any attribute the output could differ from the fixed one.
    const int32_t fixed = handler != nullptr && tag.wordCount == 1 ? FixedOutputIndexOf(handler) : -1;
    if (fixed >= 0) {
        facts.kind = Detail::kFixedOutput;
        facts.detail = static_cast<uint32_t>(fixed);
    }
    CText block;
    if (handler == nullptr || std::find(std::begin(hiders), std::end(hiders), handler) == std::end(hiders) ||
        !tag.GetTagBody(block))
        return;
    facts.kind = Detail::kHiddenBlock;
    // Taken after GetTagBody has found the block, not before.
    facts.detail = static_cast<uint32_t>(tag.tagLength);
    // Sets @DEBUG, the second of the hiders, apart from @COMMENT.
    facts.debugBlock = handler == hiders[1];
}

void ParsedText::KeepPlainVariable(const CTagIterator& tag, const char* text, TagFacts& facts,
                                   VariableIndexes& indexes) {
    const std::string_view word = PlainWordOf(tag);
    // A word of "@@name" lies in the text too; only word 0 of that form is no range of it.
    if (word.empty() || word.data() < text || word.data() + word.size() > text + tags_.GetLength()) return;
    // Set only for a word that lies in the text, because the variable is kept as an offset there.
    facts.kind = Detail::kVariable;
    facts.detail = VariableIndexOf(static_cast<size_t>(word.data() - text), word.size(), indexes);
}

std::optional<VariableReference> ParsedText::PlainVariableOf(const CTagIterator& tag) const {
    // The tag's index has a meaning only for the form it was read from; another form's index would
    // pick an unrelated record.
    if (tag.ParsedForm() != &tags_) return std::nullopt;
    return VariableOf(facts_[static_cast<size_t>(tag.ParsedTagIndex())]);
}

// 0 stands both for a tag of another form and for one that is no plain column read.
uint32_t ParsedText::PlainColumnOf(const CTagIterator& tag) const {
    return tag.ParsedForm() == &tags_ ? ColumnOf(facts_[static_cast<size_t>(tag.ParsedTagIndex())]) : 0;
}

// True for a text whose single tag reads a variable or a column without an ENCODING. Text around
// the tag is not looked at here.
bool ParsedText::ReadsOneValue(const MetaTagHandler (&valueReaders)[2]) const {
    // A tag in its words has no record, but makes it no one read.
    if (facts_.size() != 1 || tags_.WordsHoldTags(0) || facts_[0].hasEncoding ||
        HandlerIn(facts_[0]) == nullptr)
        return false;
    return std::find(std::begin(valueReaders), std::end(valueReaders), HandlerIn(facts_[0])) !=
           std::end(valueReaders);
}

// Fills operands with the words that the tag's handler would evaluate, and returns true when the
// one operand is a condition to be calculated. Other tags leave the list empty.
bool ParsedText::ReadOperands(const CTagIterator& tag, std::vector<CText>& operands) {
    operands.clear();
    if (tag.NameIs("@IF") || tag.NameIs("@ELSEIF")) {
        MarkCondition(tag, operands.emplace_back());
        return true;
    }
    if (tag.NameIs("@IFEQUAL") || tag.NameIs("@ELSEIFEQUAL")) {
        ReadUnquotedWord(tag, 1, operands.emplace_back());
        ReadUnquotedWord(tag, 2, operands.emplace_back());
    } else if (tag.NameIs("@IFEMPTY") || tag.NameIs("@ELSEIFEMPTY")) {
        ReadUnquotedWord(tag, 1, operands.emplace_back());
    } else if (tag.NameIs("@ASSIGN") || tag.NameIs("@SET")) {
        // An assigned value with tags, read as the handler reads it.
        CText& value = operands.emplace_back();
        // A value without tags needs no parsing ahead, so the tag is left with no operand.
        if (!tag.GetAttribute("VALUE", 2, value) || !MayHoldTag(ViewOf(value))) operands.pop_back();
    }
    return false;
}

void ParsedText::MarkCondition(const CTagIterator& tag, CText& condition) {
    std::string_view word;
    // A tag with nothing after its name gives an empty condition.
    if (tag.wordCount > 1) tag.FindAttribute("", 1, word);
    condition.Assign(word.data(), static_cast<uint32_t>(word.size()));
    MarkCalcOperands(condition);
}

// A missing word gives an empty value, so @IFEQUAL with one word compares it with nothing. Quotes
// are taken off after the reading, so the text may differ from the page's.
void ParsedText::ReadUnquotedWord(const CTagIterator& tag, int32_t position, CText& value) {
    value.Clear();
    if (tag.wordCount > position) tag.GetAttribute("", position, value);
    value.StripQuotes();
}

MetaTagHandler ParsedText::HandlerOf(const CTagIterator& tag) const {
    if (tag.ParsedForm() == &tags_) return HandlerIn(facts_[static_cast<size_t>(tag.ParsedTagIndex())]);
    // A tag read from other text, such as one that came out of an expansion, is looked up by name.
    return HandlerNamed(tag.name);
}

std::string_view ParsedText::EncodingOf(const CTagIterator& tag) const {
    std::string_view encoding;
    // The record spares the search in the common case of no ENCODING; when there is one, its text
    // is still read from the tag.
    if (tag.ParsedForm() == &tags_ && !facts_[static_cast<size_t>(tag.ParsedTagIndex())].hasEncoding)
        return encoding;
    tag.FindAttribute("ENCODING", 0, encoding);
    return encoding;
}

// Rebuilds an Operand from its packed record. The result holds views and a pointer into this form,
// so the form has to outlive it.
bool ParsedText::OperandOf(size_t index, size_t slot, Operand& made) const {
    const TagFacts& facts = facts_[index];
    if (facts.kind != Detail::kOperands || slot >= facts.operandCount) return false;
    const KeptOperand& kept = operands_[facts.detail + slot];
    Operand* operand = &made;
    operand->text = std::string_view(
        (kept.inPage ? tags_.Bytes().data() : operandBytes_.data()) + kept.textFrom, kept.textLength);
    operand->hasTags = kept.hasTags;
    operand->readsOneValue = kept.readsOneValue;
    // Returns early because the two words hold a number here and must not be read as an index and
    // a tag's ends.
    if (kept.isLiteral) {
        TCalcEvaluator::ReadValue& value = operand->literal.emplace();
        value.isNumber = kept.isNumber;
        std::memcpy(&value.number, kept.indexOrNumber, sizeof(value.number));
        return true;
    }
    const uint32_t tag = kept.indexOrNumber[1];
    // Low half the start, high half the end, as KeepOperand packed them.
    ReadOf(kept.readKind, kept.indexOrNumber[0], tag & kFurthestReadTag, tag >> 16, operand->plainRead);
    operand->plainRead.text = operand->text;
    if (kept.hasForm) operand->form = &forms_[kept.indexOrNumber[0]];
    return true;
}

// Gives the comparison kept for a tag, or null. Of variable and column just the one that is read
// gets set, and neither when both sides are plain text, so the caller sets them to empty first.
const TCalcEvaluator::ParsedComparison* ParsedText::ComparisonOf(size_t index, VariableReference& variable,
                                                                 uint32_t& column) const {
    const TagFacts& facts = facts_[index];
    if (facts.kind != Detail::kComparison) return nullptr;
    const TCalcEvaluator::ParsedComparison& comparison = comparisons_[facts.detail];
    if (!comparison.left.isRead && !comparison.right.isRead) return &comparison;
    const uint32_t read = (comparison.left.isRead ? comparison.left : comparison.right).keptRead;
    if ((read & kColumnRead) != 0) {
        column = read & ~kColumnRead;
    } else {
        const PlainVariable& kept = plainVariables_[read];
        variable = {std::string_view(tags_.Bytes().data() + kept.offset, kept.length), {}, kept.key};
    }
    return &comparison;
}

// The cache charges a form by this sum. The operands' forms are in it through operandFormBytes_,
// added up once in KeepOperands, so no tree of forms is walked here.
size_t ParsedText::MemoryBytes() const {
    return sizeof(*this) + tags_.MemoryBytes() + facts_.capacity() * sizeof(TagFacts) +
           handlers_.capacity() * sizeof(MetaTagHandler) +
           plainVariables_.capacity() * sizeof(PlainVariable) + operandBytes_.capacity() +
           operands_.capacity() * sizeof(KeptOperand) +
           comparisons_.capacity() * sizeof(TCalcEvaluator::ParsedComparison) +
           forms_.capacity() * sizeof(std::shared_ptr<const ParsedText>) + operandFormBytes_ +
           (calculations_ != nullptr ? calculations_->MemoryBytes() : 0) +
           (conditions_ != nullptr ? conditions_->MemoryBytes() : 0) + assignments_.MemoryBytes();
}

uint64_t ParsedText::ParseCount() {
    return parseCount;
}

// Looks for a kept form and parses the text when there is none. The shared pointer lets the caller
// go on using a form that the cache forgets meanwhile.
std::shared_ptr<const ParsedText> ParsedTextCache::Find(const char* text, uint32_t length) {
    const std::string_view bytes(text, length);
    const size_t key = SampleKey(bytes);
    Found found = Candidate(bytes, key);
    // The candidate matches by key and length, which different texts can share; the comparison of
    // the bytes decides, and it runs outside the lock.
    if (found.parsed != nullptr && found.parsed->Tags().Bytes() == bytes) {
        Touch(found, key);
        return std::move(found.parsed);
    }
    // Parsed outside the lock: another request may parse the same text meanwhile, and either form serves.
    auto parsed = std::make_shared<const ParsedText>(text, length);
    // If another request kept the same text first, this form is not stored, but the caller still
    // gets it.
    Keep(parsed, key);
    return parsed;
}

// Hashes a fixed sample of a long text, so that the cost of a lookup's key does not grow with the
// page. Up to 512 bytes (2 * 128 + 32 * 8) the whole text is hashed.
size_t ParsedTextCache::SampleKey(std::string_view bytes) {
    constexpr size_t kEdgeBytes = 128;
    constexpr size_t kSpreadWords = 32;
    constexpr size_t kWordBytes = 8;
    char sample[2 * kEdgeBytes + kSpreadWords * kWordBytes];
    if (bytes.size() <= sizeof(sample)) return FullHash(bytes);
    std::memcpy(sample, bytes.data(), kEdgeBytes);
    std::memcpy(sample + kEdgeBytes, bytes.data() + bytes.size() - kEdgeBytes, kEdgeBytes);
    // Spreads 32 words over the text with the last one still inside: for 10000 bytes the stride is
    // 9992 / 31 = 322, and the last word ends at 31 * 322 + 8 = 9990.
    const size_t stride = (bytes.size() - kWordBytes) / (kSpreadWords - 1);
    for (size_t word = 0; word < kSpreadWords; ++word)
        std::memcpy(sample + 2 * kEdgeBytes + word * kWordBytes, bytes.data() + word * stride, kWordBytes);
    // The size tells apart texts whose samples are equal but whose lengths differ.
    return FullHash(std::string_view(sample, sizeof(sample))) ^ bytes.size();
}

// Walks from slot to the first match or the first free slot, which has length 0. It ends because
// Keep leaves at least half of the slots free. Called with the lock held.
size_t ParsedTextCache::Probe(size_t slot, size_t key, uint32_t length, size_t hash, bool ignoreHash) const {
    for (;; slot = NextSlot(slot)) {
        const Slot& at = slots_[slot];
        if (at.length == 0 || (at.key == key && at.length == length && (ignoreHash || at.hash == hash)))
            return slot;
    }
}

ParsedTextCache::Found ParsedTextCache::Candidate(std::string_view bytes, size_t key) const {
    const auto length = static_cast<uint32_t>(bytes.size());
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (slots_.empty()) return {};
        // Most lookups need no hash of the whole text: if just one slot has this key and length,
        // it is the only candidate, and Find compares its bytes.
        const size_t first = Probe(HomeOf(key), key, length, 0, true);
        if (slots_[first].length == 0) return {};
        // A second match would make the choice unclear, and then the full hash decides below.
        if (slots_[Probe(NextSlot(first), key, length, 0, true)].length == 0)
            return {slots_[first].entry->parsed, first, generation_};
    }
    // Hashed outside the lock, as a long text may be.
    const size_t hash = FullHash(bytes);
    // The lock was released for the hashing and slots may have moved, so the search starts again
    // from the home slot.
    const std::lock_guard<std::mutex> lock(mutex_);
    const size_t slot = Probe(HomeOf(key), key, length, hash, false);
    if (slots_[slot].length == 0) return {};
    return {slots_[slot].entry->parsed, slot, generation_};
}

// Moves the form to the front of the list, so that it is the last to be forgotten. The lock was
// released since Candidate, hence the check of the generation.
void ParsedTextCache::Touch(const Found& found, size_t key) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (found.generation == generation_) {
        // splice moves the node without copying it, and the iterators held in the slots stay
        // valid.
        recent_.splice(recent_.begin(), recent_, slots_[found.slot].entry);
        return;
    }
    // Slots moved meanwhile: the form is found again by its entry, if it is still kept.
    for (size_t slot = HomeOf(key); slots_[slot].length != 0; slot = NextSlot(slot)) {
        if (slots_[slot].entry->parsed != found.parsed) continue;
        recent_.splice(recent_.begin(), recent_, slots_[slot].entry);
        return;
    }
}

// Stores a form unless it has no tags, is larger than the whole limit or is already there. Room is
// made first, then the table grows if needed, and then the entry goes into the list and its slot.
void ParsedTextCache::Keep(std::shared_ptr<const ParsedText> parsed, size_t key) {
    // A text without tags (a value holding an "@") is found again as fast as it is parsed.
    if (parsed->Tags().TagCount() == 0) return;
    // Besides the form: its entry in the list, its slot (at most half the table is used), and the shared
    // pointer's count.
    constexpr size_t kEntryBytes = sizeof(Kept) + 2 * sizeof(void*) + 2 * sizeof(Slot) + 32;
    const size_t bytes = parsed->MemoryBytes() + kEntryBytes;
    // Without this test the loop below would empty the list and still not find room.
    if (bytes > byteLimit_) return;
    const uint32_t length = parsed->Tags().GetLength();
    // Hashed once here, outside the lock, for the lookups that find several texts of one key.
    const size_t hash = FullHash(parsed->Tags().Bytes());
    const std::lock_guard<std::mutex> lock(mutex_);
    // Another request may have kept the same text while this one was parsing; a second entry would
    // hold its memory twice.
    if (!slots_.empty() && slots_[Probe(HomeOf(key), key, length, hash, false)].length != 0) return;
    while (heldBytes_ + bytes > byteLimit_) Forget(std::prev(recent_.end()));
    // With 16 slots the ninth entry makes 18 > 16 and the table grows, so Probe meets a free slot
    // soon.
    if (2 * (recent_.size() + 1) > slots_.size()) Grow();
    recent_.push_front({bytes, key, std::move(parsed)});
    // A text with a tag has a length above 0, so a used slot cannot be taken for a free one.
    slots_[Probe(HomeOf(key), key, length, hash, false)] = {key, hash, length, recent_.begin()};
    heldBytes_ += bytes;
}

// The slot is found by its entry, as several slots may have the same key. It is emptied before the
// entry is erased, because the search compares iterators that must still be valid.
void ParsedTextCache::Forget(Recent::iterator kept) {
    size_t slot = HomeOf(kept->key);
    while (slots_[slot].entry != kept) slot = NextSlot(slot);
    EmptySlot(slot);
    heldBytes_ -= kept->bytes;
    recent_.erase(kept);
}

// Closes the gap by moving later slots back. A free slot left in the middle of a run would end
// Probe too early and hide the entries after it.
void ParsedTextCache::EmptySlot(size_t slot) {
    size_t hole = slot;
    for (size_t next = NextSlot(hole); slots_[next].length != 0; next = NextSlot(next)) {
        // A slot may fill the hole when the hole lies between its home and it.
        const size_t mask = slots_.size() - 1;
        // Distances are taken around the table's end. With the hole at 5, a slot at 6 whose home
        // is 6 stays (0 < 1), while one whose home is 4 moves into the hole (2 is not below 1).
        if (((next - HomeOf(slots_[next].key)) & mask) < ((next - hole) & mask)) continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = Slot{};
    // Tells Touch that a slot number found earlier may now belong to another entry.
    ++generation_;
}

void ParsedTextCache::Grow() {
    std::vector<Slot> old = std::move(slots_);
    // The first call makes 16 slots, each later one doubles them. The new size has to be set
    // before HomeOf is asked for the new places.
    slotBits_ = std::max(slotBits_ + 1, 4);
    slots_.assign(size_t{1} << slotBits_, Slot{});
    // The full hash kept in the slot allows the move without reading the texts again.
    for (const Slot& slot : old)
        if (slot.length != 0) slots_[Probe(HomeOf(slot.key), slot.key, slot.length, slot.hash, false)] = slot;
    ++generation_;
}

// Bytes charged for the kept forms, their list entries and slots included; read under the lock, as
// other requests change the sum.
size_t ParsedTextCache::HeldBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return heldBytes_;
}

size_t ParsedTextCache::KeptForms() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return recent_.size();
}
