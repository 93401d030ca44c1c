/*
 * Gathers the steps tag handlers share: finding attributes among a tag's words, expanding the tags
 * inside their values, and formatting or encoding the result. An attribute value is first located
 * as a view into the tag, then copied into a text and expanded if it may hold a tag, and a FORMAT
 * value read this way is passed on to ApplyFormatAttribute. Other helpers translate scope keys to
 * names for the assignment log and check names and values before use. Those that need the engine's
 * own request context do nothing special when the context is of another kind.
 */
#include "engine/HandlerConventions.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>

#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/format/TextView.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/FormatAttribute.h"
#include "foundation/Ascii.h"
#include "foundation/EncodeDecode.h"
#include "model/TagIterator.h"

bool OutputIsValueIn(uint8_t htmlEncode) {
    return htmlEncode == kScriptSourceEncoding || htmlEncode == kHeaderValueEncoding ||
           htmlEncode == kCalcExpressionEncoding;
}

bool HtmlEncodingChanges(std::string_view text) {
    // Asked of every value a plain read puts in HTML text: one look per byte.
    static constexpr std::array<bool, 256> kReplaced = [] {
        // Built at compile time. This set has to match what EncodeHtml replaces, since a text
        // without any of these characters skips the encoding altogether.
        std::array<bool, 256> replaced{};
        for (const unsigned char c : std::string_view("&<>\"'")) replaced[c] = true;
        return replaced;
    }();
    // The cast matters where char is signed: a byte above 127 would otherwise become a negative
    // index.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return kReplaced[static_cast<unsigned char>(c)]; });
}

void EncodeHtml(CText& text) {
    // A text without the characters the encoding replaces (a number, a plain word) is left as it is
    // without a pass for each of them.
    if (!HtmlEncodingChanges(ViewOf(text))) return;
    TEncodeDecode(&text).Encode(EncodingHtml);
    // Must follow the main encoding: done first, the "&" of "&#39;" would itself be encoded and
    // the page would show "&#39;" instead of an apostrophe. For the same reason, encoding a text
    // twice changes it twice.
    text.ReplaceAll("'", "&#39;", true);
}

CText ScopeKeyToScopeName(const CText& scope, TRequestContext& context) {
    TEngineRequestContext* request = EngineContext(&context);
    if (request == nullptr) return scope;
    if (scope == request->UserKey()) return CText("user");
    if (scope == request->GetLocalKey()) return CText("local");
    if (scope == request->GetCookieKey()) return CText("cookie");
    if (scope == request->GetDomainKey()) return CText("domain");
    return scope;
}

void RecordAssignment(TRequestContext& context, int16_t status, const CText& scope, const CText& name,
                      const CText& value, bool isArray) {
    TEngineRequestContext* request = EngineContext(&context);
    if (request == nullptr || status != 0 || request->GetLogLevel() <= 2) return;
    CText key = ScopeKeyToScopeName(scope, context);
    // An empty scope adds no "$", so the listing shows "x" rather than "$x"; with the user's key
    // as scope it shows "user$x".
    if (!key.IsEmpty()) key += "$";
    key += name;
    request->RecordAssignment(key, isArray ? CText("[Array]") : value);
}

void ExpandAttributeValue(TRequestContext& context, CText& text) {
    context.ExpandMetaTags(text, -1, 0, 0, 0, 0);
}

void ExpandCalcExpression(TRequestContext& context, CText& expression) {
    // Marking comes before expansion so that the operands are those of the expression as written,
    // not ones that a tag's output brings in.
    MarkCalcOperands(expression);
    context.ExpandMetaTags(expression, -1, 0, kCalcExpressionEncoding, 0, 0);
}

void ExpandBodyText(TRequestContext& context, CText& text) {
    context.ExpandMetaTags(text, -1, 0, 0, 1, 0);
}

bool ReadExpanded(const CTagIterator& tag, const char* name, int32_t position, CText& value,
                  TRequestContext& context) {
    value.Clear();
    if (!tag.GetAttribute(name, position, value)) return false;
    ExpandAttributeValue(context, value);
    return true;
}

void FindNamedPositions(const CTagIterator& tag, std::span<const char* const> names, int32_t* positions) {
    // Word 0 is the tag's own name and the search starts at 1, which leaves 0 free to mean that
    // the tag lacks the name.
    for (size_t k = 0; k < names.size(); ++k) positions[k] = 0;
    for (int32_t i = 1; i < tag.wordCount; ++i) {
        if (!tag.wordHasEquals[i]) continue;
        // The wordHasEquals test above ensures that there is an equals sign to find, so the
        // subtraction below has a valid pointer.
        const char* equals = static_cast<const char*>(std::memchr(tag.wordStart[i], '=', tag.wordLength[i]));
        const std::string_view wordName(tag.wordStart[i], static_cast<size_t>(equals - tag.wordStart[i]));
        // A word such as "=x" has no name, and the first-letter comparison below needs at least
        // one character.
        if (wordName.empty()) continue;
        for (size_t k = 0; k < names.size(); ++k) {
            // A name of another first letter is passed without measuring it.
            if (positions[k] != 0 || AsciiToLower(*names[k]) != AsciiToLower(wordName[0]) ||
                !IsWord(wordName, names[k]))
                continue;
            // A filled position is not overwritten, so the first word wins: for the names FORMAT
            // and NAME, the words NAME=a FORMAT=b NAME=c give positions 2 and 1, and c is ignored.
            positions[k] = i;
            break;
        }
    }
}

void FindNamedAttributes(const CTagIterator& tag, std::span<const char* const> names,
                         std::string_view* values) {
    // Fixed storage on the stack: callers must keep to kMostNamedAttributes names.
    int32_t positions[kMostNamedAttributes];
    assert(names.size() <= kMostNamedAttributes);
    FindNamedPositions(tag, names, positions);
    for (size_t k = 0; k < names.size(); ++k) {
        // Cleared first, so a name without a position keeps a view without data, which
        // ApplyFoundFormat takes as absent.
        values[k] = {};
        if (positions[k] != 0) tag.FindAttribute("", positions[k], values[k]);
    }
}

bool MayHoldTag(std::string_view value) {
    // The empty test comes first because a view without data would hand memchr a null pointer.
    return !value.empty() && std::memchr(value.data(), '@', value.size()) != nullptr;
}

bool ReadFoundValue(std::string_view found, CText& value, TRequestContext& context) {
    value.Assign(found.data(), static_cast<uint32_t>(found.size()));
    // False is not a failure: value already holds the text as written.
    if (!MayHoldTag(found)) return false;
    ExpandAttributeValue(context, value);
    return true;
}

bool HasNamedAttributes(const CTagIterator& tag) {
    for (int32_t i = 1; i < tag.wordCount; ++i)
        if (tag.wordHasEquals[i]) return true;
    return false;
}

CText ExpandedOr(const CTagIterator& tag, const char* name, const char* defaultValue,
                 TRequestContext& context) {
    CText value;
    // The default is used as given, without expansion, and just when the attribute is absent; one
    // that expands to nothing stays empty.
    if (!ReadExpanded(tag, name, 0, value, context)) value = defaultValue;
    return value;
}

void ApplyTagFormat(const CTagIterator& tag, CText& output, const char* tagName, TRequestContext& context) {
    if (!HasNamedAttributes(tag)) return;
    std::string_view format;
    tag.FindAttribute("FORMAT", 0, format);
    CText buffer;
    ApplyFoundFormat(format, buffer, output, tagName, context);
}

void ApplyFoundFormat(std::string_view format, CText& buffer, CText& output, const char* tagName,
                      TRequestContext& context) {
    // Tests the pointer, not the length, since a missing attribute is marked by a view without
    // data.
    if (format.data() == nullptr) return;
    ReadFoundValue(format, buffer, context);
    ApplyFormatAttribute(&context, output, Chars(buffer), nullptr, tagName);
}

bool NamesHttpHeader(const CText& name) {
    // The name after its scope is part of the name: a shorter name is answered without a copy.
    constexpr std::string_view kHeaderName = "httpHeader";
    if (name.GetCharacterCount() < kHeaderName.size()) return false;
    // Works on a copy, because SplitScopedName takes the name apart in place and the caller's name
    // must stay whole.
    CText bare(name), key;
    TEngineServerState::SplitScopedName(bare, key);
    return IsWord(bare, kHeaderName.data());
}

bool RefusesNul(TRequestContext& context, const char* tagName, std::string_view value) {
    // The search runs over the view's full length. A reader of C strings would stop at the NUL and
    // take "12", NUL, "9" for 12.
    if (value.find('\0') == std::string_view::npos) return false;
    context.ReportError(engine_status::kInvalidValue,
                        (std::string(tagName) + ": a value holds a NUL byte").c_str());
    return true;
}
