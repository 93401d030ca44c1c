// The decision of a conditional block (@IF, @IFEQUAL, @IFEMPTY with their @ELSE and @ELSEIF branches)
// and the reading of include files.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/executors/ExecutorText.h"
#include "datasources/format/TextView.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/ParsedTextCache.h"
#include "model/DataFile.h"
#include "model/TagIterator.h"

namespace {

// The start of the branch from position from to position to: after one CR and then one LF there.
int32_t BranchStart(const char* text, int32_t from, int32_t to) {
    if (from < to && text[from] == '\r') ++from;
    if (from < to && text[from] == '\n') ++from;
    return std::min(from, to);
}

// An @IF (or @ELSEIF) with TRUE and FALSE words is complete in itself.
bool IsInlineIf(const CTagIterator& tag) {
    return tag.wordCount > 2 && ConditionTestOf(tag) == ConditionTest::kExpression;
}

// Whether a chained branch is decided as a branch of the chain: an inline condition or a tag with an
// ENCODING of its own is left to the expansion of the rest of the chain, which handles those.
bool OpensPlainBlock(const CTagIterator& branch) {
    CText unused;
    return !IsInlineIf(branch) && !branch.GetAttribute("ENCODING", 0, unused);
}

// @ELSEIF, @ELSEIFEMPTY or @ELSEIFEQUAL at text, an else-branch tag (at least "<@ELSE>"): its seventh
// character tells it from an @ELSE before the whole name is compared.
bool IsChainedBranch(const char* text) {
    return (text[6] == 'I' || text[6] == 'i') && AsciiCompareNoCaseN(text, "<@ELSEIF", 8) == 0;
}

// The bounds of the block the current tag opens: the parsed form's, when FindParsedOpener found them.
bool FindBlock(CTagIterator& tags, const ParsedTags::Block* opener, ConditionalBlockBounds& bounds) {
    if (opener == nullptr) return tags.FindBlockOfCurrentTag(bounds);
    bounds = opener->bounds;
    return opener->found;
}

// The rest of a chain from its else-branch tag at from to the closer at to, made a block of its own.
void AssignChainRest(CText& rest, const char* text, int32_t from, int32_t to) {
    rest.Assign(text + from, static_cast<uint32_t>(to - from));
    rest.ReplaceNth("@ELSEIF", "@IF", 1, false);
    rest += "</@IF>";
}

// Whether an operand is a text without tags or, unless withoutTags, one @VAR or @COL read.
bool ReadsAtMostAValue(const ParsedOperand* operand, bool withoutTags) {
    return operand != nullptr && (!operand->hasTags || (!withoutTags && operand->readsOneValue));
}

// The reading of a value without tags kept with the form, when value is the form's text of it.
const TCalcEvaluator::ReadValue* KeptReading(const ParsedOperand* operand, std::string_view value) {
    if (operand == nullptr || operand->hasTags || value.data() != operand->text.data() ||
        value.size() != operand->text.size())
        return nullptr;
    return operand->literal ? &*operand->literal : nullptr;
}

// Whether word slot + 1 of opener, as written, ends with a '*'.
bool WordEndsWithStar(CTagIterator& opener, size_t slot) {
    opener.TakeWords();
    CText written;
    ParsedText::ReadUnquotedWord(opener, static_cast<int32_t>(slot) + 1, written);
    return ViewOf(written).ends_with('*');
}

// Whether an @IFEQUAL operand's trailing '*' is the page's wildcard: its written text ends with it. A '*'
// that a tag's value ends with is a star.
bool EndsWithWrittenStar(CTagIterator& opener, const ParsedOperand* operand, size_t slot) {
    return operand != nullptr ? operand->text.ends_with('*') : WordEndsWithStar(opener, slot);
}

// Widens the current tag of tags, whose text's bytes are text, over a line end after it, as the handler
// does. Most blocks have none after them: the scanner is asked only when a CR or LF follows.
void SkipLineEndAfterBlock(CTagIterator& tags, std::string_view text) {
    const auto after = static_cast<size_t>(tags.GetPosition() + tags.tagLength);
    if (after < std::min(static_cast<size_t>(tags.RangeEnd()), text.size()) &&
        (text[after] == '\r' || text[after] == '\n'))
        tags.SkipLineEndAfterTag();
}

}  // namespace

bool TEngineRequestContext::DecideCondition(CTagIterator& opener, const ParsedText* form,
                                            ConditionTest test) {
    bool holds = false;
    // A comparison the form keeps is decided without value buffers.
    if (test == ConditionTest::kNone ||
        (test == ConditionTest::kExpression &&
         (DecideParsedComparison(opener, form, holds) || DecideParsedArithmetic(opener, form, holds))))
        return holds;
    // Any other decision reads at most two values: the depth's first two value buffers, left empty for the
    // next.
    ExpansionBuffers& buffers = BuffersOfDepth();
    CText& value = buffers.values[0];
    if (test == ConditionTest::kEqual) {
        holds = DecideEquality(opener, form, value, buffers.values[1]);
    } else {
        ParsedOperand kept;
        const ParsedOperand* operand = ParsedOperandOf(opener, form, 0, kept);
        if (test == ConditionTest::kExpression) {
            ExpandOperand(opener, operand, 0, true, value, 0);
            holds = DecideExpandedCondition(value);
        } else {
            const TCalcEvaluator::ReadValue* reading = nullptr;
            holds = ReadOperand(opener, operand, 0, value, 0, &reading).empty();
        }
    }
    ExpansionBuffers::Release(value);
    ExpansionBuffers::Release(buffers.values[1]);
    return holds;
}

bool TEngineRequestContext::DecideEquality(CTagIterator& opener, const ParsedText* form, CText& value,
                                           CText& second) {
    ParsedOperand firstKept, secondKept;
    const ParsedOperand* firstOperand = ParsedOperandOf(opener, form, 0, firstKept);
    const ParsedOperand* secondOperand = ParsedOperandOf(opener, form, 1, secondKept);
    // Operands that read values at most assign nothing, so the number characters can be read before
    // them, and kept reads compared where they are kept: no variable is read after them.
    const bool readsValues =
        ReadsAtMostAValue(firstOperand, false) && ReadsAtMostAValue(secondOperand, false);
    TCalcEvaluator* evaluator = readsValues ? &ComparisonEvaluator() : nullptr;
    const TCalcEvaluator::ReadValue* firstReading = nullptr;
    std::string_view first =
        ReadOperand(opener, firstOperand, 0, value, 0, readsValues ? &firstReading : nullptr);
    // A kept read lasts until the next read keeps another, and the second value's expansion may change
    // the array a cell of the first is read from, unless it reads no more than one value.
    const bool secondTakenAsWritten = ReadsAtMostAValue(secondOperand, true) && OperandStaysAsRead();
    const bool copied = firstReading != nullptr ? !secondTakenAsWritten
                                                : !ReadsAtMostAValue(firstOperand, true) &&
                                                      !ReadsAtMostAValue(secondOperand, false);
    if (first.data() != Chars(value) && copied) {
        value.Assign(first.data(), static_cast<uint32_t>(first.size()));
        first = ViewOf(value);
        firstReading = nullptr;
    }
    const TCalcEvaluator::ReadValue* otherReading = nullptr;
    const std::string_view other =
        ReadOperand(opener, secondOperand, 1, second, 1, readsValues ? &otherReading : nullptr);
    if (evaluator == nullptr) evaluator = &ComparisonEvaluator();
    return evaluator->CompareValues(
               first, firstReading != nullptr ? firstReading : KeptReading(firstOperand, first),
               EndsWithWrittenStar(opener, firstOperand, 0), other,
               otherReading != nullptr ? otherReading : KeptReading(secondOperand, other),
               EndsWithWrittenStar(opener, secondOperand, 1)) == 0;
}

const ParsedText* TEngineRequestContext::FormOfTag(const CTagIterator& tag, const ParsedText* form) const {
    return form != nullptr && tag.ParsedForm() == &form->Tags() ? form : ParsedFormOf(tag);
}

const ParsedOperand* TEngineRequestContext::ParsedOperandOf(const CTagIterator& opener,
                                                            const ParsedText* form, size_t slot,
                                                            ParsedOperand& operand) {
    return form != nullptr && form->OperandOf(static_cast<size_t>(opener.ParsedTagIndex()), slot, operand)
               ? &operand
               : nullptr;
}

std::shared_ptr<const ParsedText> TEngineRequestContext::FormOfOperand(const ParsedOperand& operand,
                                                                       const CText& copy) {
    if (operand.form != nullptr) return *operand.form;
    if (!operand.hasTags) return nullptr;
    return serverState_.ParsedTexts().Find(Chars(copy), copy.GetCharacterCount());
}

bool TEngineRequestContext::OperandStaysAsRead() const {
    // The conditions under which an operand's expansion starts and leaves its text as it is.
    return !workStopped_ && expansionDepth_ != 0 && expansionDepth_ < kMaxExpansionDepth;
}

std::string_view TEngineRequestContext::ReadOperand(CTagIterator& opener, const ParsedOperand* operand,
                                                    size_t slot, CText& value, int32_t bodyText,
                                                    const TCalcEvaluator::ReadValue** reading) {
    if (reading != nullptr) *reading = nullptr;
    if (operand != nullptr && OperandStaysAsRead()) {
        // A text without tags is its value as the form holds it; a plain read without text around it is
        // the value read, counted as the tag's output.
        if (!operand->hasTags) return operand->text;
        const PlainOperandRead& read = operand->plainRead;
        std::string_view tagValue;
        const TCalcEvaluator::ReadValue* kept = nullptr;
        if (read.Before().empty() && read.After().empty() && read.IsPlain() &&
            ReadPlainValue(read, bodyText, tagValue, &kept)) {
            CountValueReadInPlace(tagValue, value, &kept);
            if (reading != nullptr) *reading = kept;
            if (tagValue.data() == Chars(value) || read.column != 0 || reading != nullptr) return tagValue;
            // A kept read lasts only until the next read keeps another: a caller that reads on gets a copy.
            value.Assign(tagValue.data(), static_cast<uint32_t>(tagValue.size()));
            return ViewOf(value);
        }
    }
    ExpandOperand(opener, operand, slot, false, value, bodyText);
    return ViewOf(value);
}

bool TEngineRequestContext::DecideParsedComparison(CTagIterator& opener, const ParsedText* parsed,
                                                   bool& holds) {
    VariableReference variable;
    uint32_t column = 0;
    const TCalcEvaluator::ParsedComparison* comparison =
        parsed != nullptr
            ? parsed->ComparisonOf(static_cast<size_t>(opener.ParsedTagIndex()), variable, column)
            : nullptr;
    if (comparison == nullptr || !OperandStaysAsRead()) return false;
    const bool reads = column != 0 || !variable.name.empty();
    // Read before the value: a kept read lasts until the next read keeps another.
    const TCalcEvaluator& evaluator = ComparisonEvaluator();
    std::string_view value;
    const TCalcEvaluator::ReadValue* reading = nullptr;
    bool goOn = true;
    std::optional<CText> copy;  // made only when counting may end the value's range
    if (reads) {
        if (!ReadPlainValue(column != 0 ? nullptr : &variable, column, 0, value, &reading)) return false;
        // Counted as the tag's output; once the work stops the condition is what the expansion left.
        goOn = CountWorkQuietly(value.size()) || CountValueCopied(value, copy.emplace(), &reading);
    }
    if (goOn && evaluator.DecidesComparison(*comparison, parsed->Tags().Bytes(), value, holds, reading))
        return true;
    // Left to the full evaluation: the condition's marked text, which the form does not keep, with the value
    // in place of its read, in the depth's first value buffer.
    CText& text = BuffersOfDepth().values[0];
    CText marked;
    opener.TakeWords();
    ParsedText::MarkCondition(opener, marked);
    if (reads) {
        const TCalcEvaluator::ParsedComparison::Operand& tag =
            comparison->left.isRead ? comparison->left : comparison->right;
        PlainOperandRead read;
        read.text = ViewOf(marked);
        read.tagFrom = tag.textFrom;
        read.tagTo = tag.textFrom + tag.textLength;
        PutPlainValueInPlace(read, value, goOn, kCalcExpressionEncoding, text);
    } else {
        text = marked;
    }
    holds = DecideExpandedCondition(text);
    ExpansionBuffers::Release(text);
    return true;
}

bool TEngineRequestContext::ReadCalculationValues(const ParsedCalculations& calculations, size_t firstRead,
                                                  size_t readCount, const TCalcEvaluator& evaluator,
                                                  double* values, uint64_t& valueBytes) {
    // A value is read as its own bytes: only one that is a number as a whole is put in.
    for (size_t read = 0; read < readCount; ++read) {
        uint32_t column = 0;
        const VariableReference* variable = calculations.VariableOf(firstRead + read, column);
        std::string_view value;
        if (!ReadPlainValue(variable, column, 0, value) || !evaluator.ReadsAsNumber(value, values[read]))
            return false;
        valueBytes += value.size();
    }
    return true;
}

bool TEngineRequestContext::CalculateParsedExpression(const CTagIterator& tag, CText& result) {
    const ParsedText* parsed = generalPathsOnly_ ? nullptr : ParsedFormOf(tag);
    const ParsedCalculations* calculations = nullptr;
    const ParsedCalculations::Calculation* calculation =
        parsed != nullptr ? parsed->CalculationOf(tag, calculations) : nullptr;
    if (calculation == nullptr) return false;
    const TCalcEvaluator& evaluator = ComparisonEvaluator();
    double values[ParsedCalculations::kMostReads];
    uint64_t valueBytes = 0;
    std::string calculated;
    // Counted once calculated: a calculation left to the full evaluation is counted there.
    if (!ReadCalculationValues(*calculations, calculation->FirstRead(), calculation->readCount, evaluator,
                               values, valueBytes) ||
        !evaluator.CalculateArithmetic(calculations->StepsOf(*calculation),
                                       std::span<const double>(values, calculation->readCount),
                                       calculation->precision, calculated) ||
        (calculation->readCount != 0 && !CountWorkQuietly(valueBytes, calculation->readCount)))
        return false;
    result.Assign(calculated.data(), static_cast<uint32_t>(calculated.size()));
    return true;
}

bool TEngineRequestContext::DecideParsedArithmetic(const CTagIterator& opener, const ParsedText* form,
                                                   bool& holds) {
    const ParsedCalculations* conditions = nullptr;
    const ParsedCalculations::Calculation* condition =
        form != nullptr ? form->ArithmeticConditionOf(opener, conditions) : nullptr;
    if (condition == nullptr || !OperandStaysAsRead()) return false;
    const TCalcEvaluator& evaluator = ComparisonEvaluator();
    double values[ParsedCalculations::kMostReads];
    uint64_t valueBytes = 0;
    return ReadCalculationValues(*conditions, condition->FirstRead(), condition->readCount, evaluator, values,
                                 valueBytes) &&
           evaluator.DecideArithmetic(conditions->StepsOf(*condition),
                                      std::span<const double>(values, condition->readCount), holds) &&
           (condition->readCount == 0 || CountWorkQuietly(valueBytes, condition->readCount));
}

void TEngineRequestContext::ExpandOperand(CTagIterator& opener, const ParsedOperand* operand, size_t slot,
                                          bool isCondition, CText& value, int32_t bodyText) {
    const uint8_t htmlEncode = isCondition ? kCalcExpressionEncoding : 0;
    if (operand != nullptr) {
        if (operand->readsOneValue && operand->plainRead.IsPlain() &&
            ReadPlainOperand(operand->plainRead, value, bodyText, htmlEncode))
            return;
        value.Assign(operand->text.data(), static_cast<uint32_t>(operand->text.size()));
        const std::shared_ptr<const ParsedText> form = FormOfOperand(*operand, value);
        if (operand->readsOneValue && ReadOneValueOperand(operand->text, *form, value, bodyText, htmlEncode))
            return;
        ExpandParsedText(value, form, htmlEncode, bodyText, 0, nullptr);
        return;
    }
    // The opener is read from its text (a text a handler cut, a tag inside another tag, or a condition its
    // form keeps as a comparison alone).
    opener.TakeWords();
    if (isCondition)
        ParsedText::MarkCondition(opener, value);
    else
        ParsedText::ReadUnquotedWord(opener, static_cast<int32_t>(slot) + 1, value);
    ExpandMetaTags(value, -1, 0, htmlEncode, bodyText, 0);
}

bool TEngineRequestContext::DecideExpandedCondition(const CText& value) {
    // The number characters are read after the expansion, which may have assigned them.
    bool holds = false;
    if (generalPathsOnly_)
        ReadNumberFormats();
    else if (ComparisonEvaluator().DecidesAsComparison(ViewOf(value), holds))
        return holds;
    // A general calculation may read variables and report errors.
    return TCalcEvaluator(this, decimalChar_, currencyChar_, thousandsChar_).IsTrue(value);
}

bool TEngineRequestContext::EvaluateConditional(CTagIterator& tags, CText& result, uint8_t rowPrepass,
                                                uint8_t htmlEncode, uint8_t sqlEncode) {
    if (IsInlineIf(tags)) {
        const bool holds = DecideCondition(tags, ParsedFormOf(tags), ConditionTestOf(tags));
        result.Clear();
        tags.GetAttribute(holds ? "TRUE" : "FALSE", 0, result);
        result.StripQuotes();
    } else {
        const ParsedTags::Block* opener = tags.FindParsedOpener();
        Branch branch;
        if (!ChooseBranch(tags, opener, ParsedFormOf(tags), ConditionTestOf(tags), result, branch))
            return false;
        if (branch.from >= 0) {
            ExpandBranch(tags, opener, branch, result, rowPrepass, htmlEncode, sqlEncode);
            return true;
        }
    }
    // Either form's text is expanded as the text the tag stands in expands its own tags, so that a value
    // of the request is encoded for that text (HTML, SQL) wherever the page author wrote it.
    ExpandMetaTags(result, -1, rowPrepass, htmlEncode, 1, sqlEncode);
    return true;
}

bool TEngineRequestContext::TakeBranchInPlace(const ParsedText& parsed, CTagIterator& tags,
                                              uint8_t rowPrepass, uint8_t htmlEncode, uint8_t sqlEncode,
                                              CText& output, std::string_view& value, bool& unclosed) {
    // As EvaluateConditional takes a block, leaving a branch without tags as it is when an expansion may
    // start; an inline @IF is left to the handler.
    if (rowPrepass != 0 || !parsed.IsConditionalWithoutEncoding(tags) || workStopped_ ||
        expansionDepth_ >= kMaxExpansionDepth)
        return false;
    // An opener of a block the form keeps (never an inline @IF) is decided with its test from the form: a
    // decision that reads its words takes them then.
    const ParsedTags::Block* opener = tags.FindParsedOpener();
    if (opener == nullptr) {
        tags.TakeWords();
        if (IsInlineIf(tags)) return false;
    }
    // Tags in an @ELSEIF's condition count as tags of the branches: the branch chosen is looked at then.
    const bool branchesWithoutTags = CTagIterator::TagsOfBranches(opener) == CTagIterator::BranchTags::kNone;
    Branch branch;
    // The block was found with the form, so this fails only as the handler would, before any decision: the
    // tag stays as it stands.
    if (!ChooseBranch(tags, opener, &parsed,
                      opener != nullptr ? parsed.ConditionTestOf(tags) : ConditionTestOf(tags), output,
                      branch)) {
        unclosed = true;
        return false;
    }
    // The form's bytes are the text's: the block's tags were read from them.
    const std::string_view text = parsed.Tags().Bytes();
    if (branch.from < 0) {
        ExpandMetaTags(output, -1, 0, htmlEncode, 1, sqlEncode);
        value = ViewOf(output);
    } else if (!branchesWithoutTags && std::memchr(text.data() + branch.from, '@',
                                                   static_cast<size_t>(branch.to - branch.from)) != nullptr) {
        // A branch that may hold a tag is expanded as the tag's handler expands it.
        ExpandBranch(tags, opener, branch, output, rowPrepass, htmlEncode, sqlEncode);
        value = ViewOf(output);
    } else if (workStopped_) {
        // Stopped while deciding: the branch's expansion gives nothing.
        value = std::string_view();
    } else {
        value = text.substr(static_cast<size_t>(branch.from), static_cast<size_t>(branch.to - branch.from));
    }
    if (exitFlag == 0 && breakFlag == 0 && continueFlag == 0) {
        SkipLineEndAfterBlock(tags, text);
        return true;
    }
    // The truncation edits the text the branch is a range of.
    if (value.data() != Chars(output)) output.Assign(value.data(), static_cast<uint32_t>(value.size()));
    value = ViewOf(output);
    tags.TruncateAfterTag();
    return true;
}

void TEngineRequestContext::ExpandBranch(const CTagIterator& tags, const ParsedTags::Block* opener,
                                         const Branch& branch, CText& result, uint8_t rowPrepass,
                                         uint8_t htmlEncode, uint8_t sqlEncode) {
    const char* text = Chars(tags.GetSource());
    result.Assign(text + branch.from, static_cast<uint32_t>(branch.to - branch.from));
    const CTagIterator::BranchTags branchTags = CTagIterator::TagsOfBranches(opener);
    // A branch without tags is its own expansion, when an expansion may start at all.
    if (branchTags == CTagIterator::BranchTags::kNone && !workStopped_ &&
        expansionDepth_ < kMaxExpansionDepth)
        return;
    const std::shared_ptr<const ParsedText>* parsed =
        branchTags == CTagIterator::BranchTags::kHeld ? HeldFormOf(tags) : nullptr;
    if (parsed == nullptr) {
        ExpandMetaTags(result, -1, rowPrepass, htmlEncode, 1, sqlEncode);
        return;
    }
    // As the branch's own text would start its expansion: the same checks, the same text left when none.
    if (!ExpansionMayStart(result)) return;
    result.Clear();
    ++expansionDepth_;
    // The branch is read, never edited: a truncation after one of its tags ends the branch's range.
    ExpandTags(const_cast<CText&>(tags.GetSource()), *parsed, UINT32_MAX, rowPrepass, htmlEncode, 1,
               sqlEncode, &result, &branch);
    --expansionDepth_;
}

bool TEngineRequestContext::ChooseBranch(CTagIterator& tags, const ParsedTags::Block* opener,
                                         const ParsedText* form, ConditionTest test, CText& branch,
                                         Branch& range) {
    ConditionalBlockBounds bounds;
    if (!FindBlock(tags, opener, bounds)) return false;
    const char* text = Chars(tags.GetSource());
    const int32_t closer = bounds.endPosition;
    int32_t branchStart = tags.GetPosition() + tags.tagLength;
    // The tag that ends the branch: an else-branch tag, or the closer.
    int32_t next = bounds.elseLength > 0 ? bounds.elsePosition : closer;
    int32_t nextLength = bounds.elseLength;
    bool holds = DecideCondition(tags, FormOfTag(tags, form), test);
    tags.tagLength = closer + bounds.endLength - tags.GetPosition();
    // The branches of an @ELSEIF chain are decided one after the other, each found by a scan from the one
    // before: a chain of any length is one level of nesting and one pass over its text. Its scanner is made
    // only for a chain, so that a block without one sets up no scanner; the opener's scanner keeps it for the
    // next chain.
    CTagIterator* chain = nullptr;
    while (!holds && next < closer && IsChainedBranch(text + next)) {
        if (chain != nullptr)
            chain->SetPosition(next);
        else
            chain = &tags.ScannerAhead(next);
        if (!chain->Next() || !OpensPlainBlock(*chain)) {
            // A branch with an inline condition or an ENCODING of its own: the rest of the chain becomes a
            // block of its own, decided when the branch expands.
            AssignChainRest(branch, text, next, closer);
            range.from = -1;
            return true;
        }
        holds = DecideCondition(*chain, FormOfTag(*chain, form), ConditionTestOf(*chain));
        branchStart = next + chain->tagLength;
        const bool another = chain->NextBranchOfBlock() && chain->GetPosition() < closer;
        next = another ? chain->GetPosition() : closer;
        nextLength = another ? chain->tagLength : 0;
    }
    if (holds)
        range = {BranchStart(text, branchStart, next), next};
    else if (next < closer)
        range = {BranchStart(text, next + nextLength, closer),
                 closer};  // an @ELSE: its text runs to the closer
    else
        range = {closer, closer};
    return true;
}

int16_t TEngineRequestContext::IncludeFile(const CText& path, CText& out) {
    CText file(path);
    if (includeStripText.GetCharacterCount() >= 2 && file.Find(Chars(includeStripText), 0, true) >= 0)
        file.ReplaceNth(Chars(includeStripText), "", 1, true);
    if (!HasFileReader()) {
        BeforeIncludeRead();
        return serverState_.GetIncludeFile(file, out, this);
    }
    file.StripQuotes();
    NormalizeFilePath(file);
    // A NUL (a "%00" in the request) would name a different file than the path shows.
    if (std::memchr(Chars(file), '\0', file.GetCharacterCount()) != nullptr) return engine_status::kNotFound;
    // The host's reader serves the site's own paths: none climbs out of them.
    if (CountParentComponents(TextString(file)) > 0) return engine_status::kInvalidValue;
    uint8_t* image = nullptr;
    int32_t length = 0;
    if (!ReadFileData(file, image, length)) return engine_status::kNotFound;
    out.Assign(image, static_cast<uint32_t>(length > 0 ? length : 0));
    std::free(image);
    return engine_status::kOk;
}

void TEngineRequestContext::InsertIncludedText(CText& text, bool literal, uint8_t htmlEncode,
                                               uint8_t sqlEncode) {
    includedBytes_ += text.GetCharacterCount();
    // A page that includes itself (twice, say) would double its work at every level: the nesting of
    // includes stops the request, as the other bounds do, long before the expansion depth would.
    std::string passed;
    if (includedBytes_ > limits_.includedBytes)
        passed = "more than " + std::to_string(limits_.includedBytes) + " bytes of @INCLUDE files";
    else if (!literal && includeDepth_ >= limits_.includeDepth)
        passed = "@INCLUDE files nested more than " + std::to_string(limits_.includeDepth) + " deep";
    if (!passed.empty()) {
        text.Clear();
        StopWork(engine_status::kNestingTooDeep, passed);
        return;
    }
    if (literal) return;
    ++includeDepth_;
    ExpandMetaTags(text, -1, 0, htmlEncode, 1, sqlEncode);
    --includeDepth_;
}
