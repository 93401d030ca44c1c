#include "foundation/Pattern.h"

#include <re2/re2.h>

#include <algorithm>

#include "foundation/PatternTranslation.h"

namespace {

// What one compiled pattern may take: its program and the matcher's cache of states. A pattern whose
// program would not fit is refused; a match whose states do not fit goes on without the cache, still in
// time linear in the text.
constexpr int64_t kPatternMemoryBytes = 64ll << 20;
constexpr size_t kFewGroups = 10;

std::string ReasonFor(CPattern::Refusal refusal, const std::string& problem) {
    switch (refusal) {
        case CPattern::Refusal::kBackReference:
            return "The pattern refers back to a group (\\1 to \\9): back-references are not supported.";
        case CPattern::Refusal::kTooLarge:
            return "The pattern repeats or nests beyond the bounds a pattern may take.";
        case CPattern::Refusal::kInvalid:
            return "The pattern is not a valid regular expression: " + problem + ".";
        case CPattern::Refusal::kNone:
            break;
    }
    return {};
}

}  // namespace

CPattern::CPattern(std::string_view pattern, const PatternOptions& options) {
    const TranslatedPattern translated = TranslatePattern(pattern, options);
    refusal_ = translated.refusal;
    if (refusal_ == Refusal::kNone) {
        RE2::Options settings;
        settings.set_encoding(options.utf8 ? RE2::Options::EncodingUTF8 : RE2::Options::EncodingLatin1);
        settings.set_longest_match(true);
        settings.set_max_mem(kPatternMemoryBytes);
        settings.set_log_errors(false);
        // Over bytes the translation folds the ASCII letters itself: the matcher would fold Latin-1 ones too.
        settings.set_case_sensitive(!(options.ignoreCase && options.utf8));
        compiled_ = std::make_unique<RE2>(translated.expression, settings);
        if (compiled_->ok()) {
            groupCount_ = size_t(compiled_->NumberOfCapturingGroups());
            compiledSize_ = size_t(compiled_->ProgramSize());
            return;
        }
        const RE2::ErrorCode code = compiled_->error_code();
        refusal_ = code == RE2::ErrorPatternTooLarge || code == RE2::ErrorRepeatSize ? Refusal::kTooLarge
                                                                                     : Refusal::kInvalid;
        compiled_.reset();
    }
    reason_ =
        ReasonFor(refusal_, translated.problem.empty() ? "the matcher cannot read it" : translated.problem);
}

CPattern::~CPattern() = default;

bool CPattern::Match(std::string_view text, size_t from, size_t to, std::vector<PatternGroup>& groups) const {
    const size_t wanted = std::min(groups.empty() ? groupCount_ + 1 : groups.size(), groupCount_ + 1);
    groups.assign(wanted, PatternGroup{});
    if (!compiled_ || from > to || to > text.size()) return false;
    // An empty text still has a place for an empty match to stand.
    const char* const base = text.data() != nullptr ? text.data() : "";
    // A search asks for a few groups many times over: they are kept on the stack unless there are more.
    re2::StringPiece few[kFewGroups];
    std::vector<re2::StringPiece> many(wanted > kFewGroups ? wanted : 0);
    re2::StringPiece* const found = wanted > kFewGroups ? many.data() : few;
    if (!compiled_->Match(re2::StringPiece(base, text.size()), from, to, RE2::UNANCHORED, found, int(wanted)))
        return false;
    for (size_t group = 0; group < wanted; ++group) {
        if (found[group].data() == nullptr) continue;
        const auto start = int32_t(found[group].data() - base);
        groups[group] = {start, start + int32_t(found[group].size())};
    }
    return true;
}
