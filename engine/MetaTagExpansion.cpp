// The expansion loop: each tag of a text goes to its handler through the tag dictionary, and the output
// replaces the tag after its ENCODING is applied.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/format/TextView.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "engine/LoopBlock.h"
#include "engine/MetaTagHandlerTable.h"
#include "engine/ParsedTextCache.h"
#include "foundation/EncodeDecode.h"
#include "model/TagDictionary.h"
#include "model/TagIterator.h"

namespace {

// The output of a tag that gives nothing, as a range of bytes that are there.
constexpr std::string_view kNothing("", 0);

// The end position of an expansion of the whole text.
constexpr uint32_t kWholeText = UINT32_MAX;

void Encode(CText& output, int32_t kind) {
    TEncodeDecode(&output).Encode(kind);
}

// Whether a text would read as a tag, a closer or a variable reference if it were scanned again, alone or
// with the text beside it: one that starts with '@' or ends where an '@' after it would start one.
bool ReadsAsMarkup(const CText& text) {
    const std::string_view bytes(Chars(text), text.GetCharacterCount());
    if (bytes.empty()) return false;
    if (bytes.front() == '@' || bytes.back() == '<' || bytes.back() == '/' || bytes.back() == '@')
        return true;
    for (size_t at = bytes.find('@'); at != std::string_view::npos; at = bytes.find('@', at + 1))
        if (at > 0 && (bytes[at - 1] == '<' || bytes[at - 1] == '/' || bytes[at - 1] == '@')) return true;
    return false;
}

// Every object reference holds "<@" and is at least kShortestReference long: a value without one is none.
bool MayBeObjectReference(std::string_view value) {
    return value.size() >= TEngineRequestContext::kShortestReference &&
           value.find("<@") != std::string_view::npos;
}

}  // namespace

bool TEngineRequestContext::ExpansionMayStart(CText& text) {
    if (text.IsEmpty()) return false;
    if (!ExpansionMayGoDeeper()) {
        text.Clear();
        return false;
    }
    // Every tag start holds an "@": a text without one is left as it is, without setting up a scan.
    return std::memchr(Chars(text), '@', text.GetCharacterCount()) != nullptr;
}

bool TEngineRequestContext::ExpansionMayGoDeeper() {
    // A stop ends the expansions under way. The texts the request expands after them (its HTTP header, an
    // error page) get one more allowance; a second stop is final.
    if (workStopped_ && expansionDepth_ == 0 && !secondAllowance_) {
        secondAllowance_ = true;
        workStopped_ = false;
        workSteps_ = 0;
        outputBytes_ = 0;
        includedBytes_ = 0;
    }
    if (workStopped_) return false;
    if (expansionDepth_ >= kMaxExpansionDepth) {
        if (!depthReported_) {
            depthReported_ = true;
            ReportError(engine_status::kNestingTooDeep, nullptr);
        }
        return false;
    }
    return true;
}

void TEngineRequestContext::ExpandMetaTags(CText& text, int32_t endPosition, uint8_t rowPrepass,
                                           uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode) {
    if (htmlEncode == kScriptSourceEncoding && !expandingScriptSource_) {
        ExpandScriptSource(text, endPosition, rowPrepass, bodyText, sqlEncode);
        return;
    }
    if (!ExpansionMayStart(text)) return;
    ++expansionDepth_;
    ExpandTags(text, serverState_.ParsedTexts().Find(Chars(text), text.GetCharacterCount()),
               static_cast<uint32_t>(endPosition), rowPrepass, htmlEncode, bodyText, sqlEncode);
    --expansionDepth_;
}

// The header names are read from the script's own text before any value is put in it.
void TEngineRequestContext::ExpandScriptSource(CText& script, int32_t endPosition, uint8_t rowPrepass,
                                               int32_t bodyText, uint8_t sqlEncode) {
    ScriptHeaderNames headerNames(ViewOf(script));
    expandingScriptSource_ = true;
    ExpandMetaTags(script, endPosition, rowPrepass, kScriptSourceEncoding, bodyText, sqlEncode);
    expandingScriptSource_ = false;
    expandedScript_ = ExpandedScript{TextString(script), std::move(headerNames)};
}

void TEngineRequestContext::ExpandPage(CText& page) {
    const bool outerPage = expandingPage_;
    // A page expanded from inside another expansion is a value of that one, not the response.
    expandingPage_ = innermostExpansion_ == nullptr;
    ExpandMetaTags(page, -1, 0, 0, 1, 0);
    expandingPage_ = outerPage;
}

std::shared_ptr<const ParsedText> TEngineRequestContext::ParsedFormOfText(const CText& text) {
    if (std::memchr(Chars(text), '@', text.GetCharacterCount()) == nullptr) return nullptr;
    return serverState_.ParsedTexts().Find(Chars(text), text.GetCharacterCount());
}

void TEngineRequestContext::ExpandParsedText(CText& text, const std::shared_ptr<const ParsedText>& parsed,
                                             uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode,
                                             CText* out) {
    if (!ExpansionMayStart(text) || parsed == nullptr) {
        if (out != nullptr) *out += text;
        return;
    }
    ++expansionDepth_;
    ExpandTags(text, parsed, kWholeText, 0, htmlEncode, bodyText, sqlEncode, out);
    --expansionDepth_;
}

void TEngineRequestContext::ExpandParsedPass(const CText& body,
                                             const std::shared_ptr<const ParsedText>& parsed,
                                             uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode,
                                             CText& out) {
    if (body.IsEmpty() || !ExpansionMayGoDeeper()) return;
    if (parsed == nullptr) {
        out += body;
        return;
    }
    // The general path expands a copy of the body, which its tags may cut.
    if (generalPathsOnly_) {
        CText pass(body);
        ExpandParsedText(pass, parsed, htmlEncode, bodyText, sqlEncode, &out);
        return;
    }
    // The body is read, never edited: a truncation after one of its tags ends the pass's range, as it
    // would have cut a copy of the body.
    const Branch wholeBody{0, static_cast<int32_t>(body.GetCharacterCount())};
    ++expansionDepth_;
    ExpandTags(const_cast<CText&>(body), parsed, kWholeText, 0, htmlEncode, bodyText, sqlEncode, &out,
               &wholeBody);
    --expansionDepth_;
}

bool TEngineRequestContext::ReadOneValueOperand(std::string_view text, const ParsedText& form, CText& value,
                                                int32_t bodyText, uint8_t htmlEncode) {
    // The conditions under which ExpansionMayStart lets an operand's expansion start and leaves it alone.
    if (workStopped_ || expansionDepth_ == 0 || expansionDepth_ >= kMaxExpansionDepth) return false;
    ++expansionDepth_;
    ExpansionBuffers& buffers = BuffersOfDepth();
    CText& source = buffers.expanded;
    source.Assign(text.data(), static_cast<uint32_t>(text.size()));
    if (buffers.tags)
        buffers.tags->ScanText(source);
    else
        buffers.tags.emplace(source);
    CTagIterator& tag = *buffers.tags;
    tag.ReadParsedForm(&form.Tags());
    CText& output = buffers.output;
    output.Clear();
    uint8_t sqlEncode = 0;
    const uint64_t referencesBefore = ReferencesMade();
    const bool replaced =
        tag.Next() && form.HandlerOf(tag)(0, output, tag, &htmlEncode, &bodyText, &sqlEncode, *this);
    if (!replaced) {
        value = source;
    } else {
        if (!output.IsEmpty())
            ApplyEncoding(std::string_view(), output, 0, htmlEncode, bodyText, sqlEncode,
                          IsReferenceMadeSince(referencesBefore, output));
        const bool goOn = CountWork(output.GetCharacterCount());
        const auto start = static_cast<uint32_t>(tag.GetPosition());
        const uint32_t end =
            goOn ? std::min(start + static_cast<uint32_t>(tag.tagLength), source.GetCharacterCount())
                 : source.GetCharacterCount();
        value.Assign(Chars(source), start);
        AppendBytes(value, std::string_view(Chars(output), output.GetCharacterCount()));
        AppendBytes(value, std::string_view(Chars(source) + end, source.GetCharacterCount() - end));
    }
    ExpansionBuffers::Release(output);
    ExpansionBuffers::Release(source);
    --expansionDepth_;
    return true;
}

bool TEngineRequestContext::ReadPlainOperand(const PlainOperandRead& read, CText& value, int32_t bodyText,
                                             uint8_t htmlEncode) {
    std::string_view tagValue;
    if (!ReadPlainValue(read, bodyText, tagValue)) return false;
    CText copy;
    const bool goOn = CountValueReadInPlace(tagValue, copy);
    PutPlainValueInPlace(read, tagValue, goOn, htmlEncode, value);
    return true;
}

bool TEngineRequestContext::ReadKeptAssignedValue(const CTagIterator& tag, std::string_view written,
                                                  CText& value) {
    // A value without a tag keeps no operand.
    if (generalPathsOnly_ || written.find('@') == std::string_view::npos) return false;
    ParsedOperand kept;
    const ParsedOperand* operand = ParsedOperandOf(tag, ParsedFormOf(tag), 0, kept);
    // The form's value is read as the handler reads it; a text after the tag may subscript an array.
    return operand != nullptr && operand->text == written && operand->readsOneValue &&
           operand->plainRead.IsPlain() && operand->plainRead.After().empty() &&
           ReadPlainOperand(operand->plainRead, value, 0, 0);
}

bool TEngineRequestContext::KeptAssignmentWords(const CTagIterator& tag, AssignmentWords& words) const {
    if (generalPathsOnly_) return false;
    const ParsedText* form = ParsedFormOf(tag);
    return form != nullptr && form->AssignmentWordsOf(tag, words);
}

bool TEngineRequestContext::CountValueCopied(std::string_view& value, CText& copy,
                                             const TCalcEvaluator::ReadValue** reading) {
    copy.Assign(value.data(), static_cast<uint32_t>(value.size()));
    value = ViewOf(copy);
    if (reading != nullptr) *reading = nullptr;
    return CountWork(value.size());
}

bool TEngineRequestContext::ReadPlainValue(const PlainOperandRead& read, int32_t bodyText,
                                           std::string_view& value,
                                           const TCalcEvaluator::ReadValue** reading) {
    if (read.column != 0) return ReadPlainValue(nullptr, read.column, bodyText, value);
    const VariableReference variable = read.Variable();
    return ReadPlainValue(&variable, 0, bodyText, value, reading);
}

bool TEngineRequestContext::ReadPlainValue(const VariableReference* variable, uint32_t column,
                                           int32_t bodyText, std::string_view& value,
                                           const TCalcEvaluator::ReadValue** reading) {
    if (workStopped_ || expansionDepth_ == 0 || expansionDepth_ >= kMaxExpansionDepth) return false;
    // Within a row loop the cell is the tag's whole output; elsewhere the handler works it out.
    if (variable == nullptr) return LoopRowCell(*this, column, value);
    // An object reference in body text is rendered by the full read.
    const VariableSlots::Slot* kept = serverState_.FindKeptRead(*this, *variable);
    if (kept == nullptr || (bodyText != 0 && MayBeObjectReference(kept->Value()))) return false;
    value = kept->Value();
    if (reading != nullptr) *reading = &kept->NumberReading();
    return true;
}

// Part of the expansion loop, for each plain read.
[[gnu::always_inline]] inline bool TEngineRequestContext::ReadPlainTag(const ParsedText& parsed,
                                                                       const CTagIterator& tags,
                                                                       uint8_t rowPrepass, uint8_t htmlEncode,
                                                                       int32_t bodyText, uint8_t sqlEncode,
                                                                       std::string_view& value) {
    // The handlers of plain reads give nothing to the row prepass, and only an object reference changes
    // the encoding they ask for. Script source and header values take encodings of their own.
    if (rowPrepass != 0 || sqlEncode != 0 || htmlEncode == kScriptSourceEncoding ||
        htmlEncode == kHeaderValueEncoding)
        return false;
    std::optional<VariableReference> variable;
    uint32_t column = 0;
    if (!parsed.PlainReadOf(tags, variable, column) ||
        !ReadPlainValue(variable ? &*variable : nullptr, column, bodyText, value))
        return false;
    // Encoded for HTML text or escaped for a CALC expression, a value without the characters the encoding
    // replaces stays as it is.
    if (htmlEncode == kCalcExpressionEncoding) return !CalcValueNeedsEscapes(value);
    return htmlEncode == 0 || !HtmlEncodingChanges(value);
}

void TEngineRequestContext::PutPlainValueInPlace(const PlainOperandRead& read, std::string_view tagValue,
                                                 bool goOn, uint8_t htmlEncode, CText& value) {
    // Once the work stops, nothing after the tag is output.
    const std::string_view before = read.Before(), after = read.After();
    if (htmlEncode == kCalcExpressionEncoding) {
        value.Assign(before.data(), static_cast<uint32_t>(before.size()));
        AppendCalcValue(value, tagValue);
    } else if (before.empty()) {
        value.Assign(tagValue.data(), static_cast<uint32_t>(tagValue.size()));
    } else {
        value.Assign(before.data(), static_cast<uint32_t>(before.size()));
        value.AppendGrowing(tagValue.data(), static_cast<uint32_t>(tagValue.size()));
    }
    if (goOn && !after.empty()) value.AppendGrowing(after.data(), static_cast<uint32_t>(after.size()));
}

void TEngineRequestContext::AddBuffersThrough(size_t depth) {
    while (expansionBuffers_.size() <= depth)
        expansionBuffers_.push_back(std::make_unique<ExpansionBuffers>());
}

TEngineRequestContext::TagValues::TagValues(TEngineRequestContext& request)
    : TagValues(request.BuffersOfDepth()) {}

TEngineRequestContext::TagValues::TagValues(ExpansionBuffers& buffers)
    : first(buffers.values[0]), second(buffers.values[1]), third(buffers.values[2]) {}

TEngineRequestContext::TagValues::~TagValues() {
    for (CText* value : {&first, &second, &third}) ExpansionBuffers::Release(*value);
}

// One text being expanded: its expansion is built aside, so each tag's output is appended once instead of
// being spliced into the text (which would move the rest of the text for every tag).
struct TEngineRequestContext::ExpansionLevel {
    ExpansionLevel(ExpansionLevel*& innermost, ExpansionBuffers& buffers, const CText& text,
                   std::shared_ptr<const ParsedText> parsedText)
        : innermost_(innermost),
          outer_(innermost),
          source(text),
          parsed(std::move(parsedText)),
          output(buffers.output),
          expanded(buffers.expanded) {
        innermost_ = this;
    }
    ~ExpansionLevel() {
        innermost_ = outer_;
        ExpansionBuffers::Release(output);
        ExpansionBuffers::Release(expanded);
    }
    ExpansionLevel(const ExpansionLevel&) = delete;
    ExpansionLevel& operator=(const ExpansionLevel&) = delete;

    // Before the first replaced tag: the expansion of a short source (a tag's value, a branch) is about as
    // long as the source, so one block of its length takes it. A long one grows as it goes, so that a large
    // page takes no fresh memory at once.
    void StartExpansion(uint32_t length) {
        if (length <= ExpansionBuffers::kKeptBytes && expanded.GetCapacity() < length)
            expanded.SetCapacity(length);
    }

    // Moves the source text from the end of the last replaced tag up to end into the expansion.
    void CopySourceUpTo(uint32_t end) {
        if (end <= copied) return;
        expanded.AppendGrowing(Chars(source) + copied, end - copied);
        copied = end;
    }

    // Appends a tag's output. An output longer than the expansion so far takes its place instead, with
    // the expansion moved in front of it: a large output (a long loop's) is never held twice.
    void AppendOutput(CText& output) {
        if (output.GetCharacterCount() > expanded.GetCharacterCount() && expanded.TradeBlocks(output)) {
            if (!output.IsEmpty()) expanded.Replace(0, 0, Chars(output), output.GetCharacterCount());
        } else {
            expanded.AppendGrowing(Chars(output), output.GetCharacterCount());
        }
        ExpansionBuffers::Release(output);
    }

    // Hands the expansion to result: its block when result is empty, else its bytes appended.
    void MoveExpansionTo(CText& result) {
        if (result.IsEmpty() && result.TradeBlocks(expanded)) return;
        result.AppendGrowing(Chars(expanded), expanded.GetCharacterCount());
    }

    ExpansionLevel*& innermost_;
    ExpansionLevel* const outer_;
    const CText& source;
    // The parsed form of the source's bytes, held while the source expands.
    const std::shared_ptr<const ParsedText> parsed;
    CText& output;
    CText& expanded;
    uint32_t copied = 0;  // source characters already in expanded (text or replaced tags)
    bool replaced = false;
};

// Part of the loop below, called for every tag.
[[gnu::always_inline]] inline bool TEngineRequestContext::TagOutput(const ParsedText& parsed,
                                                                    CTagIterator& tags, uint8_t rowPrepass,
                                                                    uint8_t htmlEncode, int32_t& bodyText,
                                                                    uint8_t sqlEncode, CText& output,
                                                                    std::string_view& value, bool& inPlace) {
    inPlace = true;
    // One look at the tag's record tells which of the ways below can answer it.
    const TagRoute route = parsed.RouteOf(tags);
    switch (route) {
        case TagRoute::kFixedOutput:
            // Any encoding, and the prepass (which some of these tags leave to the rows), is the handler's.
            if (rowPrepass != 0 || htmlEncode != 0 || sqlEncode != 0) break;
            value = FixedOutputText(parsed.FixedOutputOf(tags));
            return true;
        case TagRoute::kHiddenBlock:
            if (TakeHiddenBlock(parsed, tags, value)) return true;
            break;
        case TagRoute::kPlainRead:
            if (ReadPlainTag(parsed, tags, rowPrepass, htmlEncode, bodyText, sqlEncode, value)) return true;
            break;
        case TagRoute::kHandler:
        case TagRoute::kConditional:
            break;
    }
    // Mostly left empty by the tag before: a call spared.
    if (!output.IsEmpty()) output.Clear();
    if (route == TagRoute::kConditional) {
        bool unclosed = false;
        if (TakeBranchInPlace(parsed, tags, rowPrepass, htmlEncode, sqlEncode, output, value, unclosed)) {
            inPlace = value.data() != Chars(output);
            return true;
        }
        if (unclosed) return false;
    }
    tags.TakeWords();
    inPlace = false;
    if (!HandleTag(parsed, tags, rowPrepass, htmlEncode, bodyText, sqlEncode, output)) return false;
    value = ViewOf(output);
    return true;
}

void TEngineRequestContext::ExpandTags(CText& text, const std::shared_ptr<const ParsedText>& parsed,
                                       uint32_t endPosition, uint8_t rowPrepass, uint8_t htmlEncode,
                                       int32_t bodyText, uint8_t sqlEncode, CText* out,
                                       const Branch* branch) {
    ExpansionBuffers& buffers = BuffersOfDepth();
    ExpansionLevel level(innermostExpansion_, buffers, text, parsed);
    CText& output = level.output;
    if (buffers.tags)
        buffers.tags->ScanText(text);
    else
        buffers.tags.emplace(text);
    CTagIterator& tags = *buffers.tags;
    // Without the form, every shortcut that reads it (plain reads, decided operands, branches in place)
    // gives way to the handlers.
    if (!generalPathsOnly_) tags.ReadParsedForm(&level.parsed->Tags());
    if (branch != nullptr) {
        tags.LimitTo(branch->from, branch->to);
        level.copied = static_cast<uint32_t>(branch->from);
    }
    // The end of what is expanded: a branch's range ends before its text does.
    const auto textEnd = [&text, &tags, branch] {
        const uint32_t length = text.GetCharacterCount();
        return branch != nullptr ? std::min(static_cast<uint32_t>(tags.RangeEnd()), length) : length;
    };
    // A tag answered from the parsed form alone (a plain read) never takes its words from it.
    while (tags.NextLeavingWords() && static_cast<uint32_t>(tags.GetPosition()) < endPosition) {
        std::string_view value;
        bool inPlace = false;
        if (!TagOutput(*level.parsed, tags, rowPrepass, htmlEncode, bodyText, sqlEncode, output, value,
                       inPlace))
            continue;
        // Counting that asks the host or reports an error may read variables or edit texts, which ends the
        // range of a value read in place: the output holds a copy then.
        const bool counted = inPlace && CountWorkQuietly(value.size());
        if (inPlace && !counted) {
            tags.TakeWords();
            output.Assign(value.data(), static_cast<uint32_t>(value.size()));
            value = ViewOf(output);
        }
        const bool goOn = counted || CountWork(value.size());
        const uint32_t start = static_cast<uint32_t>(tags.GetPosition());
        // The handler may have cut the text after its tag, never before it; once the work stops, nothing
        // after this tag is output.
        const uint32_t length = textEnd();
        const uint32_t end = goOn ? std::min(start + static_cast<uint32_t>(tags.tagLength), length) : length;
        if (!level.replaced) level.StartExpansion(length - level.copied);
        level.CopySourceUpTo(start);
        if (counted)
            level.expanded.AppendGrowing(value.data(), static_cast<uint32_t>(value.size()));
        else
            level.AppendOutput(output);
        level.copied = end;
        level.replaced = true;
        if (!goOn) break;
        tags.SetPosition(static_cast<int32_t>(end));
    }
    if (!level.replaced) {
        if (out != nullptr && branch != nullptr)
            AppendBytes(*out, std::string_view(Chars(text) + level.copied, textEnd() - level.copied));
        else if (out != nullptr)
            *out += text;
        return;
    }
    level.CopySourceUpTo(textEnd());
    if (out == nullptr) text.Clear();
    level.MoveExpansionTo(out != nullptr ? *out : text);
}

std::string_view TEngineRequestContext::FixedOutputText(int32_t index) {
    const FixedTagOutput& kept = FixedOutputAt(index);
    return kept.serverText != nullptr ? ServerText(kept.serverText) : kept.text;
}

bool TEngineRequestContext::TakeHiddenBlock(const ParsedText& parsed, CTagIterator& tags,
                                            std::string_view& value) {
    bool debug = false;
    const int32_t length = parsed.HiddenBlockOf(tags, debug);
    // A block whose closer lies past the range (a branch's) is left to the handler, which finds none there.
    if (length == 0 || length > tags.TextEnd() - tags.GetPosition() ||
        (debug && (IsDebugOn() || IsLogToResults())))
        return false;
    tags.tagLength = length;
    value = kNothing;
    return true;
}

std::string_view TEngineRequestContext::ServerText(void (*read)(TEngineServerState&, CText&)) {
    for (const auto& [reader, text] : serverTexts_)
        if (reader == read) return ViewOf(text);
    CText& text = serverTexts_.emplace_back(read, CText()).second;
    read(serverState_, text);
    return ViewOf(text);
}

bool TEngineRequestContext::HandleTag(const ParsedText& parsed, CTagIterator& tags, uint8_t rowPrepass,
                                      uint8_t htmlEncode, int32_t& bodyText, uint8_t sqlEncode,
                                      CText& output) {
    const MetaTagHandler handler = parsed.HandlerOf(tags);
    if (handler == nullptr) return false;
    const uint64_t referencesBefore = ReferencesMade();
    if (!handler(rowPrepass, output, tags, &htmlEncode, &bodyText, &sqlEncode, *this)) return false;
    if (output.IsEmpty()) return true;
    // The value stays a range of the source: nothing below changes the source before it is used.
    ApplyEncoding(parsed.EncodingOf(tags), output, rowPrepass, htmlEncode, bodyText, sqlEncode,
                  htmlEncode == kCalcExpressionEncoding && IsReferenceMadeSince(referencesBefore, output));
    // The row prepass's text is scanned again with each row's tags: an output that would read as markup
    // there is left to the row's own pass, whose output nothing scans again.
    return rowPrepass == 0 || !ReadsAsMarkup(output);
}

bool TEngineRequestContext::CountWorkAskingHost(uint64_t outputBytes, uint64_t steps) {
    if (workStopped_) return false;
    workSteps_ += steps;
    outputBytes_ += outputBytes;
    if (workSteps_ > limits_.workSteps || outputBytes_ > limits_.outputBytes) return StopAtWorkLimit();
    // Tags that expand into more tags do any amount of work without a loop: the host is asked in between.
    stepsSinceStopQuestion_ += steps;
    if (stepsSinceStopQuestion_ >= kStepsPerStopQuestion && HostSaysStop()) return StopOnRequest();
    return true;
}

bool TEngineRequestContext::StopAtWorkLimit() {
    if (workSteps_ > limits_.workSteps)
        return StopWork(engine_status::kNestingTooDeep,
                        "more than " + std::to_string(limits_.workSteps) + " tags and loop passes");
    return StopWork(engine_status::kNestingTooDeep,
                    "more than " + std::to_string(limits_.outputBytes) + " bytes of output");
}

bool TEngineRequestContext::HostSaysStop() {
    stepsSinceStopQuestion_ = 0;
    return MustStop();
}

bool TEngineRequestContext::StopOnRequest() {
    return StopWork(engine_status::kLoopTimeout, "the request was stopped");
}

bool TEngineRequestContext::CountLoopPass() {
    if (!workStopped_ && HostSaysStop()) return StopOnRequest();
    return CountWork(0);
}

bool TEngineRequestContext::CountArrayCells(uint64_t cells) {
    // Making and filling a cell costs a fraction of expanding a tag.
    constexpr uint64_t kCellsPerWorkStep = 8;
    if (cells > limits_.requestArrayCells - std::min(arrayCells_, limits_.requestArrayCells)) {
        const std::string detail = std::to_string(cells) + " cells, more than the " +
                                   std::to_string(limits_.requestArrayCells) + " of all arrays of a request";
        ReportError(engine_status::kArrayDimensions, detail.c_str());
        return false;
    }
    arrayCells_ += cells;
    return CountWork(0, 1 + cells / kCellsPerWorkStep);
}

bool TEngineRequestContext::IsStopped() {
    if (!requestStopped_ && HostSaysStop()) StopOnRequest();
    return requestStopped_;
}

bool TEngineRequestContext::StopWork(int16_t error, const std::string& detail) {
    workStopped_ = true;
    requestStopped_ = true;
    exitFlag = 1;
    ReportError(error, detail.c_str());
    return false;
}

uint32_t TEngineRequestContext::PlainColumnOf(const CTagIterator& tag) const {
    const ParsedText* parsed = ParsedFormOf(tag);
    return parsed != nullptr ? parsed->PlainColumnOf(tag) : 0;
}

std::optional<VariableReference> TEngineRequestContext::PlainVariableOf(const CTagIterator& tag) const {
    const ParsedText* parsed = ParsedFormOf(tag);
    return parsed != nullptr ? parsed->PlainVariableOf(tag) : std::nullopt;
}

const ParsedText* TEngineRequestContext::ParsedFormOf(const CTagIterator& tag) const {
    const std::shared_ptr<const ParsedText>* held = HeldFormOf(tag);
    return held != nullptr ? held->get() : nullptr;
}

const std::shared_ptr<const ParsedText>* TEngineRequestContext::HeldFormOf(const CTagIterator& tag) const {
    if (tag.ParsedTagIndex() < 0) return nullptr;
    for (const ExpansionLevel* level = innermostExpansion_; level != nullptr; level = level->outer_)
        if (&level->parsed->Tags() == tag.ParsedForm()) return &level->parsed;
    return nullptr;
}

bool TEngineRequestContext::TakeExpandedTextBeforeTag(const CTagIterator& tag, CText& out) {
    ExpansionLevel* level = innermostExpansion_;
    if (!expandingPage_ || level == nullptr || level->outer_ != nullptr) return false;
    level->CopySourceUpTo(static_cast<uint32_t>(tag.GetPosition()));
    level->MoveExpansionTo(out);
    level->expanded.Clear();
    return true;
}

void TEngineRequestContext::ApplyEncoding(std::string_view encoding, CText& output, uint8_t rowPrepass,
                                          uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode,
                                          bool madeReference) {
    // A tag without an ENCODING in a text that asks for none keeps its output as it is.
    if (encoding.empty() && htmlEncode == 0 && sqlEncode == 0) return;
    // The value is a word as a C string reads it, up to a NUL.
    encoding = encoding.substr(0, encoding.find('\0'));
    const uint8_t sqlKind = sqlEncode == kSqlEscapingBackslashes ? EncodingSqlBackslashes : EncodingSql;
    if (htmlEncode == kOutputEncoded) {
        // The handler encoded the parts of its output that are data, with the tag's ENCODING; in SQL text
        // every quote is doubled still.
        if (sqlEncode != 0) Encode(output, sqlKind);
        return;
    }
    // Script source, header values and CALC expressions take no HTML encoding: their own encoding comes
    // last, below.
    const bool scriptSource = htmlEncode == kScriptSourceEncoding;
    const bool headerValue = htmlEncode == kHeaderValueEncoding;
    const bool calcExpression = htmlEncode == kCalcExpressionEncoding;
    if (IsWord(encoding, "URL")) {
        CText encodeResults;
        ReadConfiguration("encodeResults", encodeResults);
        Encode(output, IsWord(encodeResults, "true") ? EncodingUrlAlternate : EncodingUrl);
    } else if (IsWord(encoding, "METAHTML")) {
        // The value's own text is markup; the output of its tags is encoded for the text around it. In a
        // CALC expression all of it is one value, escaped below.
        ExpandMetaTags(output, -1, rowPrepass, calcExpression ? 0 : htmlEncode, bodyText, 0);
    } else if (IsWord(encoding, "HTML")) {
        EncodeHtml(output);
    } else if (IsWord(encoding, "MULTILINEHTML")) {
        Encode(output, EncodingLineBreaks);
    } else if (IsWord(encoding, "NONE")) {
        output.ReplaceAll("<@", "~|", true);
        output.ReplaceAll("@@", "~~", true);
        outputProtected_ = true;
    } else if (IsWord(encoding, "MULTILINE")) {
        EncodeHtml(output);
        Encode(output, EncodingLineBreaks);
    } else if (IsWord(encoding, "JAVASCRIPT")) {
        if (!scriptSource) Encode(output, EncodingJavaScript);
    } else if (htmlEncode != 0 && !OutputIsValueIn(htmlEncode) && sqlEncode == 0 &&
               !IsWord(encoding, "SQL")) {
        EncodeHtml(output);
    }
    // In SQL text every quote of a tag's output is doubled, whatever else the tag asks for; a METAHTML
    // value's own text too, so its inner tags expand without doubling.
    if (sqlEncode != 0 || IsWord(encoding, "SQL")) Encode(output, sqlKind);
    // Whatever the tag asked for, in script source its output ends as a string's text, so no encoding
    // before (SQL's doubled quotes included) can end the literal it stands in.
    if (scriptSource) Encode(output, EncodingJavaScript);
    if (headerValue) KeepOnHeaderLine(output);
    // In a CALC expression, likewise, no byte of it can end the operand it stands in or read as the
    // expression's own syntax; only an array reference the handler made is read as its array.
    if (calcExpression && !madeReference) EscapeCalcValue(output);
}

void TEngineRequestContext::KeepOnHeaderLine(CText& value) {
    if (ViewOf(value).find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos) return;
    value.Clear();
    if (GetLogLevel() > 0) WriteLog("[Warning] A value holding a line break was left out of the HTTP header");
}

bool TEngineRequestContext::AdmitsScriptHeader(std::string_view header) {
    if (runningScriptHeaderNames_ != nullptr && runningScriptHeaderNames_->Admits(header)) return true;
    ReportError(engine_status::kInvalidValue, "httpHeader: a line the script's own text does not start");
    return false;
}
