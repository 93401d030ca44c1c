// @REGEX matches a POSIX regular expression once and returns the match and its groups with their
// positions; @TOKENIZE splits a text at delimiter characters. Both answer a new array. Patterns behave as
// in the "C" locale whatever locale the server runs under, and are matched in time linear in the subject
// (foundation/Pattern.h).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ComputeTagSupport.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "foundation/Pattern.h"
#include "model/TagIterator.h"

namespace {

// The compiler's time grows with about the square of the pattern's length where optional items follow one
// another (a 32 KiB one takes seconds): a step of the request's work, about a tag's expansion time, per
// this many squared bytes (bench/engine/README.md).
constexpr uint64_t kSquaredPatternBytesPerStep = 512;
// A match reads each subject byte once through the compiled pattern; where the matcher's cache of states
// cannot hold them, it follows every item of the compiled pattern and copies each group for every byte:
// a step per this many of those units at most.
constexpr uint64_t kMatchUnitsPerStep = 128;

uint64_t CompileWorkSteps(size_t patternBytes) {
    return 1 + uint64_t{patternBytes} * patternBytes / kSquaredPatternBytesPerStep;
}

uint64_t MatchWorkSteps(size_t subjectBytes, const CPattern& pattern) {
    const unsigned __int128 units =
        (unsigned __int128){subjectBytes} * pattern.CompiledSize() * (1 + pattern.GroupCount());
    return 1 + uint64_t(std::min<unsigned __int128>(units / kMatchUnitsPerStep, UINT64_MAX - 1));
}

// The pattern compiled from expression: the request's last one when that was compiled from the same text and
// syntax, else a new one, which the request keeps in its place.
std::shared_ptr<const CPattern> CompiledPattern(std::string_view expression, const PatternOptions& options,
                                                TEngineRequestContext& request) {
    TEngineRequestContext::KeptPattern& kept = request.LastPattern();
    const auto syntax = static_cast<int32_t>(options.syntax);
    if (kept.pattern != nullptr && kept.syntax == syntax && kept.expression == expression &&
        !request.TakesGeneralPathsOnly())
        return kept.pattern;
    kept.pattern.reset();
    auto pattern = std::make_shared<const CPattern>(expression, options);
    kept = {std::string(expression), syntax, pattern};
    return pattern;
}

// "C" with an error record that says why the pattern was refused.
bool RefusePattern(CText& output, TEngineRequestContext& request, const CPattern& pattern) {
    const std::string detail = "REGEX: " + pattern.Reason();
    request.ReportError(engine_status::kInvalidValue, detail.c_str());
    return Answer(output, "C");
}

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

// The array of rows x columns cells, given row by row, shown in place in body text and else made.
bool ShowOrOutput(TEngineRequestContext& request, CTagIterator& tag, uint32_t rows, uint32_t columns,
                  const std::vector<std::string>& cells, CText& output, uint8_t* htmlEncode,
                  const int32_t* bodyText) {
    const auto cell = [&](uint32_t row, uint32_t column) -> std::string_view {
        return cells[(row - 1) * columns + column - 1];
    };
    if (ShownInPlace(bodyText, request))
        return ShowCellsInPlace(request, tag, rows, columns, cell, output, htmlEncode);
    ResultArray result(request, *bodyText != 0);
    if (!result.Create(rows, columns)) return false;
    for (uint32_t row = 1; row <= rows; ++row)
        for (uint32_t column = 1; column <= columns; ++column) {
            const std::string_view text = cell(row, column);
            if (!result.SetCell(static_cast<int32_t>(row), static_cast<int32_t>(column), text.data(),
                                static_cast<uint32_t>(text.size())))
                return false;
        }
    result.Output(output, tag, htmlEncode, *bodyText);
    return true;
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
    const std::string_view expressionBytes(Chars(expression), expression.GetCharacterCount());
    // Compiling and matching are charged before either runs: past the work bound the page ends here, and
    // the tag gives nothing.
    if (!request.CountWork(0, CompileWorkSteps(expressionBytes.size()))) {
        output.Clear();
        return true;
    }
    PatternOptions options;
    options.syntax = IsWord(type, "B") ? PatternSyntax::kBasic : PatternSyntax::kExtended;
    const std::shared_ptr<const CPattern> compiled = CompiledPattern(expressionBytes, options, request);
    const CPattern& pattern = *compiled;
    // A pattern that does not compile answers "C" alone; one refused for what it asks of the matcher says
    // why.
    if (pattern.GetRefusal() == CPattern::Refusal::kInvalid) return Answer(output, "C");
    if (!pattern.IsUsable()) return RefusePattern(output, request, pattern);
    const std::string_view subject(Chars(text), text.GetCharacterCount());
    if (!request.CountWork(0, MatchWorkSteps(subject.size(), pattern))) {
        output.Clear();
        return true;
    }
    const size_t groups = pattern.GroupCount();
    std::vector<PatternGroup> positions;
    // The whole text is the subject, a NUL in it included.
    if (!pattern.Match(subject, 0, subject.size(), positions)) return Answer(output, "M");
    // A row a group: its text, its position from 1 (0 when it took no part) and its length. Groups 1..S come
    // first, the whole match last.
    std::vector<std::string> cells;
    cells.reserve(3 * (groups + 1));
    for (size_t group = 0; group <= groups; ++group) {
        const PatternGroup& match = positions[(group + 1) % (groups + 1)];
        const bool matched = match.start >= 0;
        const int32_t start = matched ? match.start : 0, length = matched ? match.end - match.start : 0;
        cells.emplace_back(subject.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
        cells.push_back(std::to_string(matched ? start + 1 : 0));
        cells.push_back(std::to_string(length));
    }
    return ShowOrOutput(request, tag, static_cast<uint32_t>(groups + 1), 3, cells, output, htmlEncode,
                        bodyText);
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
    std::vector<std::string> tokens = SplitTokens(value, delimiters);
    // Text of delimiters alone makes one empty cell.
    if (tokens.empty()) tokens.emplace_back();
    return ShowOrOutput(request, tag, 1, static_cast<uint32_t>(tokens.size()), tokens, output, htmlEncode,
                        bodyText);
}

}  // namespace

void AddRegexTagHandlers() {
    SetTagHandler("@REGEX", EngineHandler<RegexTag>);
    SetTagHandler("@TOKENIZE", EngineHandler<TokenizeTag>);
}
