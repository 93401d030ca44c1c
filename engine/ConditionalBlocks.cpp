// The decision of a conditional block (@IF, @IFEQUAL, @IFEMPTY with their @ELSE and @ELSEIF branches)
// and the reading of include files.

#include <array>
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
#include "model/DataFile.h"
#include "model/TagIterator.h"

namespace {

// The text from position from to position to, without one CR and then one LF at its start.
void AssignBranch(CText& branch, const char* text, int32_t from, int32_t to) {
    if (from < to && text[from] == '\r') ++from;
    if (from < to && text[from] == '\n') ++from;
    if (from < to)
        branch.Assign(text + from, static_cast<uint32_t>(to - from));
    else
        branch.Clear();
}

bool IsInlineIf(const CTagIterator& tag) {
    return tag.NameIs("@IF") && tag.wordCount > 2;
}

// Whether a chained branch (its @ELSEIF made an opener) is decided as a block of the chain: an inline @IF
// or an opener with an ENCODING of its own is left to the expansion of the branch, which handles those.
bool OpensPlainBlock(const CTagIterator& opener) {
    CText unused;
    return !IsInlineIf(opener) && !opener.GetAttribute("ENCODING", 0, unused);
}

// The rest of an @ELSEIF chain after a false condition, made a block of its own with its own scanner.
struct ChainRest {
    explicit ChainRest(const CText& rest) : text(rest), scanner(text) {}
    CText text;
    CTagIterator scanner;
};

// Attribute position of tag with one more pair of quotes removed; empty when the tag has no such word.
void ReadUnquotedValue(const CTagIterator& tag, int32_t position, CText& value) {
    value.Clear();
    if (tag.wordCount > position) tag.GetAttribute("", position, value);
    value.StripQuotes();
}

}  // namespace

bool TEngineRequestContext::DecideCondition(const CTagIterator& opener) {
    // A condition decided from the kept reads alone is decided alike while they and the number characters
    // stay the same (an @IF in a paragraph written many times, or in a loop over something else).
    ExpansionBuffers& buffers = BuffersOfDepth();
    const std::string_view openerBytes(Chars(opener.GetSource()) + opener.GetPosition(),
                                       static_cast<size_t>(opener.tagLength));
    const KeptDecisions::NumberFormats formats{ViewOf(decimalChar_), ViewOf(currencyChar_),
                                               ViewOf(thousandsChar_)};
    std::optional<VariableReadMemo::Moment> moment;
    if (KeptDecisions::MayKeep(openerBytes) && UserKeyKnown()) {
        moment = serverState_.KeptReadsMoment(*this);
        if (const KeptDecisions::Entry* kept = buffers.decisions.Find(openerBytes, *moment, formats);
            kept != nullptr && CountKeptWork(kept->work))
            return kept->held;
    }
    const std::array<std::string, 3> formatsBefore{std::string(formats[0]), std::string(formats[1]),
                                                   std::string(formats[2])};
    const uint64_t beyondBefore = workBeyondKeptReads_;
    const KeptWork workBefore{workSteps_, outputBytes_};
    bool holds = false;
    {
        TagValues values(*this);
        holds = DecideCondition(opener, values.first, values.second);
    }
    // The first decision of a request reads the number characters: it is kept from the next one on.
    const bool formatsKept = ViewOf(decimalChar_) == formatsBefore[0] &&
                             ViewOf(currencyChar_) == formatsBefore[1] &&
                             ViewOf(thousandsChar_) == formatsBefore[2];
    if (moment && workBeyondKeptReads_ == beyondBefore && formatsKept &&
        serverState_.KeptReadsMoment(*this) == *moment)
        buffers.decisions.Keep(openerBytes, *moment,
                               {ViewOf(decimalChar_), ViewOf(currencyChar_), ViewOf(thousandsChar_)},
                               {workSteps_ - workBefore.tags, outputBytes_ - workBefore.outputBytes}, holds);
    return holds;
}

bool TEngineRequestContext::DecideCondition(const CTagIterator& opener, CText& value, CText& second) {
    value.Clear();
    if (opener.NameIs("@IF")) {
        ReadMarkedCondition(opener, value);
        ExpandMetaTags(value, -1, 0, 0, 0, 0);
        return DecideExpandedCondition(value);
    }
    if (opener.NameIs("@IFEQUAL")) {
        ReadUnquotedValue(opener, 1, value);
        ExpandMetaTags(value, -1, 0, 0, 0, 0);
        ReadUnquotedValue(opener, 2, second);
        ExpandMetaTags(second, -1, 0, 0, 1, 0);
        ReadNumberFormats();
        return TCalcEvaluator(this, decimalChar_, currencyChar_, thousandsChar_)
                   .CompareValues(value, second) == 0;
    }
    if (opener.NameIs("@IFEMPTY")) {
        ReadUnquotedValue(opener, 1, value);
        ExpandMetaTags(value, -1, 0, 0, 0, 0);
        return value.IsEmpty();
    }
    return false;
}

void TEngineRequestContext::ReadMarkedCondition(const CTagIterator& opener, CText& value) {
    std::string_view condition;
    if (opener.wordCount > 1) opener.FindAttribute("", 1, condition);
    // A condition is often read again as it was last time (in a loop, or written twice): its marked form
    // depends on nothing but its characters.
    ExpansionBuffers& buffers = BuffersOfDepth();
    if (condition != buffers.condition) {
        value.Assign(condition.data(), static_cast<uint32_t>(condition.size()));
        MarkCalcOperands(value);
        buffers.condition = condition;
        buffers.markedCondition = ViewOf(value);
    }
    value.Assign(buffers.markedCondition.data(), static_cast<uint32_t>(buffers.markedCondition.size()));
}

bool TEngineRequestContext::DecideExpandedCondition(const CText& value) {
    // The number characters are read after the expansion, which may have assigned them.
    ReadNumberFormats();
    // A single comparison depends on nothing but its characters and the number characters, so the last
    // one decided at the depth answers for the same again (in a loop, a condition that is not the row's).
    ExpansionBuffers& buffers = BuffersOfDepth();
    const CText* formats[] = {&decimalChar_, &currencyChar_, &thousandsChar_};
    bool same = buffers.comparisonKnown && ViewOf(value) == buffers.comparison;
    for (size_t i = 0; i < std::size(formats) && same; ++i)
        same = ViewOf(*formats[i]) == buffers.comparisonFormats[i];
    if (same) return buffers.comparisonHeld;
    TCalcEvaluator evaluator(this, decimalChar_, currencyChar_, thousandsChar_);
    bool holds = false;
    if (!evaluator.DecidesAsComparison(ViewOf(value), holds)) {
        // A general calculation may read variables and report errors.
        ++workBeyondKeptReads_;
        return evaluator.IsTrue(value);
    }
    buffers.comparisonKnown = true;
    buffers.comparison = ViewOf(value);
    for (size_t i = 0; i < std::size(formats); ++i) buffers.comparisonFormats[i] = ViewOf(*formats[i]);
    buffers.comparisonHeld = holds;
    return holds;
}

bool TEngineRequestContext::EvaluateConditional(CTagIterator& tags, CText& result, uint8_t rowPrepass,
                                                uint8_t htmlEncode, uint8_t sqlEncode) {
    if (IsInlineIf(tags)) {
        const bool holds = DecideCondition(tags);
        result.Clear();
        tags.GetAttribute(holds ? "TRUE" : "FALSE", 0, result);
        result.StripQuotes();
        ExpandMetaTags(result, -1, 0, 0, 1, 0);
        return true;
    }
    ConditionalBlockBounds bounds;
    if (!tags.FindBlockOfCurrentTag(bounds)) return false;
    const int32_t blockLength = bounds.endPosition + bounds.endLength - tags.GetPosition();
    // The branches of an @ELSEIF chain are decided one after the other here, so a long chain is one level of
    // nesting: the rest of the chain after a false condition becomes a block of its own.
    std::unique_ptr<ChainRest> link;
    const CTagIterator* opener = &tags;
    for (;;) {
        const bool holds = DecideCondition(*opener);
        if (link && !link->scanner.FindBlockOfCurrentTag(bounds)) return false;
        const char* text = Chars(opener->GetSource());
        const auto [elsePosition, elseLength, endPosition, endLength] = bounds;
        if (holds) {
            AssignBranch(result, text, opener->GetPosition() + opener->tagLength,
                         elseLength > 0 ? elsePosition : endPosition);
        } else if (elseLength > 0 && AsciiCompareNoCaseN(text + elsePosition, "<@ELSEIF", 8) == 0) {
            CText rest;
            rest.Assign(text + elsePosition, static_cast<uint32_t>(endPosition - elsePosition));
            rest.ReplaceNth("@ELSEIF", "@IF", 1, false);
            rest += "</@IF>";
            link = std::make_unique<ChainRest>(rest);
            if (link->scanner.Next() && OpensPlainBlock(link->scanner)) {
                opener = &link->scanner;
                continue;
            }
            result = link->text;
        } else if (elseLength > 0) {
            AssignBranch(result, text, elsePosition + elseLength, endPosition);
        } else {
            result.Clear();
        }
        if (!result.IsEmpty()) ExpandMetaTags(result, -1, rowPrepass, htmlEncode, 1, sqlEncode);
        tags.tagLength = blockLength;
        return true;
    }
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
