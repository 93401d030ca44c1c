// @REGEX matches a POSIX regular expression once and returns the match and its groups with their
// positions; @TOKENIZE splits a text at delimiter characters. Both answer a new array. Patterns behave as
// in the "C" locale whatever locale the server runs under.

#include <regex.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/ComputeTagSupport.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "foundation/CLocale.h"
#include "foundation/PatternCost.h"
#include "model/TagIterator.h"

namespace {

bool RefuseBackReference(CText& output, TEngineRequestContext& request) {
    request.ReportError(engine_status::kInvalidValue, "REGEX: EXPR refers back to a group");
    return Answer(output, "C");
}

bool RefuseCostlyPattern(CText& output, TEngineRequestContext& request) {
    request.ReportError(engine_status::kInvalidValue, "REGEX: EXPR repeats or nests beyond the bounds");
    return Answer(output, "C");
}

// The matcher may try the pattern from every start in the subject, so a match that fails late costs the
// square of the subject's length: each step of the request's work stands for this many of those, about a
// tag's expansion time, so that a page of long matches ends at the work bound about as soon as a page of
// tags does (bench/engine/README.md).
constexpr uint64_t kSquaredSubjectBytesPerStep = 256;
// The matcher's states grow with the compiled pattern: every this many of its items (beyond the first ones)
// count the match once more.
constexpr uint64_t kCompiledItemsPerCharge = 256;

uint64_t MatchWorkSteps(uint32_t subjectBytes, uint64_t compiledItems) {
    const uint64_t charges = 1 + compiledItems / kCompiledItemsPerCharge;
    return 1 + uint64_t{subjectBytes} * subjectBytes / kSquaredSubjectBytesPerStep * charges;
}

// The compiler's time grows with the square of the compiled pattern's items, and faster with the copies
// repetitions add (each optional copy nests the rest): a step, about a tag's expansion time, per this many
// squared items and cubed added ones (bench/engine/README.md).
constexpr uint64_t kSquaredItemsPerStep = 64;
constexpr uint64_t kCubedAddedItemsPerStep = 512;

uint64_t CompileWorkSteps(const PatternCost& cost) {
    const uint64_t added = cost.addedItems;
    return 1 + cost.compiledItems * cost.compiledItems / kSquaredItemsPerStep +
           added * added * added / kCubedAddedItemsPerStep;
}

// The pattern's answer for a subject beyond the request's bound, with the error that says so.
bool RefuseLongSubject(CText& output, TEngineRequestContext& request) {
    const std::string detail =
        "REGEX: STR is longer than " + std::to_string(request.GetLimits().regexSubjectBytes) + " bytes";
    request.ReportError(engine_status::kInvalidValue, detail.c_str());
    return Answer(output, "C");
}

// A compiled pattern, freed when it goes.
class CompiledPattern {
  public:
    CompiledPattern(const char* pattern, int flags) : compiled_(regcomp(&regex_, pattern, flags) == 0) {}
    ~CompiledPattern() {
        if (compiled_) regfree(&regex_);
    }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;
    bool IsCompiled() const { return compiled_; }
    size_t GroupCount() const { return regex_.re_nsub; }
    // Matches the whole text, a NUL in it included: a value that only begins with a match is no match.
    bool Match(const CText& text, std::vector<regmatch_t>& positions) const {
        positions[0] = {0, static_cast<regoff_t>(text.GetCharacterCount())};
        return regexec(&regex_, Chars(text), positions.size(), positions.data(), REG_STARTEND) == 0;
    }

  private:
    regex_t regex_{};
    bool compiled_;
};

// "REGEX: no " and the missing attributes, or empty when all three are given.
std::string MissingAttributes(bool hasExpression, bool hasString, bool hasType) {
    std::string missing;
    for (const auto& [present, word] : {std::pair{hasExpression, "expression"},
                                        std::pair{hasString, "string"}, std::pair{hasType, "type"}}) {
        if (present) continue;
        missing += missing.empty() ? "REGEX: no " : ", ";
        missing += word;
    }
    return missing.empty() ? missing : missing + ".";
}

bool RegexTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
              uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText expression, text, type;
    const bool hasExpression = ReadExpanded(tag, "EXPR", 2, expression, request);
    const bool hasString = tag.GetAttribute("STR", 1, text);
    if (hasString) ExpandBodyText(request, text);
    const bool hasType = ReadExpanded(tag, "TYPE", 0, type, request);
    const std::string missing = MissingAttributes(hasExpression, hasString, hasType);
    if (!missing.empty()) return Answer(output, missing.c_str());
    const PatternSyntax syntax = IsWord(type, "B") ? PatternSyntax::kBasic : PatternSyntax::kExtended;
    const PatternCost cost =
        WeighPattern(std::string_view(Chars(expression), expression.GetCharacterCount()), syntax);
    if (cost.verdict == PatternCost::Verdict::kBackReference) return RefuseBackReference(output, request);
    if (cost.verdict != PatternCost::Verdict::kWithinBounds) return RefuseCostlyPattern(output, request);
    if (text.GetCharacterCount() > request.GetLimits().regexSubjectBytes)
        return RefuseLongSubject(output, request);
    // Compiling and matching are charged before either runs: past the work bound the page ends here, and
    // the tag gives nothing.
    const uint64_t steps =
        CompileWorkSteps(cost) + MatchWorkSteps(text.GetCharacterCount(), cost.compiledItems);
    if (!request.CountWork(0, steps)) {
        output.Clear();
        return true;
    }
    CLocaleScope locale;
    const CompiledPattern pattern(Chars(expression), syntax == PatternSyntax::kExtended ? REG_EXTENDED : 0);
    if (!pattern.IsCompiled()) return Answer(output, "C");
    const size_t groups = pattern.GroupCount();
    std::vector<regmatch_t> positions(groups + 1, regmatch_t{});
    if (!pattern.Match(text, positions)) return Answer(output, "M");
    ResultArray result(request, *bodyText != 0);
    if (!result.Create(static_cast<uint32_t>(groups + 1), 3)) return false;
    for (size_t group = 0; group <= groups; ++group) {
        // Groups 1..S come first, the whole match last.
        const regmatch_t& match = positions[(group + 1) % (groups + 1)];
        const int32_t row = static_cast<int32_t>(group) + 1;
        const bool matched = match.rm_so >= 0;
        const regoff_t start = matched ? match.rm_so : 0, length = matched ? match.rm_eo - match.rm_so : 0;
        const std::string position = std::to_string(matched ? start + 1 : 0), size = std::to_string(length);
        if (!result.SetCell(row, 1, Chars(text) + start, static_cast<uint32_t>(length)) ||
            !result.SetCell(row, 2, position.data(), static_cast<uint32_t>(position.size())) ||
            !result.SetCell(row, 3, size.data(), static_cast<uint32_t>(size.size())))
            return false;
    }
    result.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

// The tokens between runs of delimiter characters; no empty tokens.
std::vector<std::string> SplitTokens(const CText& text, const CText& delimiters) {
    const std::string_view value(Chars(text), text.GetCharacterCount());
    const std::string_view set(Chars(delimiters), delimiters.GetCharacterCount());
    std::vector<std::string> tokens;
    size_t start = value.find_first_not_of(set);
    while (start != std::string_view::npos) {
        const size_t end = set.empty() ? std::string_view::npos : value.find_first_of(set, start);
        tokens.emplace_back(value.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? end : value.find_first_not_of(set, end);
    }
    return tokens;
}

bool TokenizeTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
                 uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    CText value, delimiters;
    if (tag.GetAttribute("VALUE", 1, value)) ExpandBodyText(request, value);
    if (value.IsEmpty()) return true;
    ReadExpanded(tag, "CHARS", 2, delimiters, request);
    const std::vector<std::string> tokens = SplitTokens(value, delimiters);
    ResultArray result(request, *bodyText != 0);
    if (!result.Create(1, tokens.empty() ? 1 : static_cast<uint32_t>(tokens.size()))) return false;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (!result.SetCell(1, static_cast<int32_t>(i) + 1, tokens[i].data(),
                            static_cast<uint32_t>(tokens[i].size())))
            return false;
    result.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

}  // namespace

void AddRegexTagHandlers() {
    SetTagHandler("@REGEX", EngineHandler<RegexTag>);
    SetTagHandler("@TOKENIZE", EngineHandler<TokenizeTag>);
}
