// @VAR, @ASSIGN and @SET, @CALC and @LITERAL: the request's run-time variables.

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/format/TextView.h"
#include "datasources/variables/CookieVariableAttributes.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/FormatAttribute.h"
#include "engine/ParsedAssignments.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

// Bare variable names are cut to this many characters.
constexpr uint32_t kMaxBareNameLength = 40;

// The attributes @VAR reads, found in one pass over its words; its NAME may also be its first word.
constexpr const char* kVarAttributeNames[] = {"NAME", "SCOPE", "TYPE", "FORMAT"};
enum VarAttribute { kName, kScope, kType, kFormat };

using VarAttributes = std::string_view[std::size(kVarAttributeNames)];

// The most common read, "<@VAR name>" with a name that holds no tag and no other word, from the reference
// its text's parsed form keeps.
void ReadPlainVariable(const VariableReference& variable, CTagIterator& tag, CText& output,
                       uint8_t* htmlEncode, int32_t bodyText, TEngineRequestContext& request) {
    request.GetEngineServerState().ReadVariable(request, variable, output);
    if (bodyText == 0 || !request.IsObjectReference(output)) return;
    CText name;
    name.Assign(variable.name.data(), static_cast<uint32_t>(variable.name.size()));
    request.RenderArrayReference(tag, name, CText(), output, htmlEncode);
}

bool VarTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
            uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    if (const std::optional<VariableReference> plain = request.PlainVariableOf(tag)) {
        ReadPlainVariable(*plain, tag, output, htmlEncode, *bodyText, request);
        return true;
    }
    VarAttributes found;
    FindNamedAttributes(tag, kVarAttributeNames, found);
    if (tag.wordCount > 1 && !tag.wordHasEquals[1]) tag.FindAttribute("", 1, found[kName]);
    TEngineRequestContext::TagValues values(request);
    CText& name = values.first;
    CText& scope = values.second;
    CText& type = values.third;
    // A name without a tag is taken as written: it holds no "<@", so it cannot be an object reference.
    const bool nameExpanded = MayHoldTag(found[kName]);
    if (nameExpanded)
        ReadFoundValue(found[kName], name, request);
    else
        name.Assign(found[kName].data(), static_cast<uint32_t>(found[kName].size()));
    // The depth's texts start empty: only the attributes the tag has are read into them.
    if (found[kScope].data() != nullptr) ReadFoundValue(found[kScope], scope, request);
    if (found[kType].data() != nullptr) ReadFoundValue(found[kType], type, request);
    if (nameExpanded && request.IsObjectReference(name)) request.ObjectReferenceToName(name);
    if (name.IsEmpty()) return true;
    // The loop's own flag: the rest of the text being expanded is body text too.
    if (!type.IsEmpty() && IsWord(type, "TEXT")) *bodyText = 1;
    request.GetEngineServerState().GetVariableValue(&request, name, scope, output);
    if (*bodyText != 0 && request.IsObjectReference(output))
        request.RenderArrayReference(tag, name, scope, output, htmlEncode);
    // The type was read above: its text takes the FORMAT value now.
    ApplyFoundFormat(found[kFormat], type, output, "VAR", request);
    return true;
}

// The end of the last meta tag of text ("@@" references included); 0 when it holds none. Tags nested in
// another tag's attributes are passed over with it, so a value made of one tag ends after that tag.
uint32_t EndOfLastTag(CText& text) {
    CTagIterator tags(text);
    uint32_t end = 0;
    while (tags.Next()) {
        end = static_cast<uint32_t>(tags.GetPosition() + tags.tagLength);
        tags.SetPosition(static_cast<int32_t>(end));
    }
    return end;
}

// Expands an assigned value in two steps, so that a subscript may follow a tag that yields an array:
// "<@VAR list>[2,1]" assigns that element of the array. The tags' output is encoded by textEncoding (0, or
// kHeaderValueEncoding for the HTTP header).
void ExpandAssignedValue(CText& value, uint8_t textEncoding, TEngineRequestContext& request) {
    // A value without a tag stays as it is.
    if (!MayHoldTag(ViewOf(value)) && !request.TakesGeneralPathsOnly()) return;
    const uint32_t end = EndOfLastTag(value);
    if (end == value.GetCharacterCount()) {
        request.ExpandMetaTags(value, -1, 0, textEncoding, 0, 0);
        return;
    }
    CText suffix(value);
    suffix.SubString(end, suffix.GetCharacterCount());
    value.SubString(0, end);
    request.ExpandMetaTags(value, -1, 0, textEncoding, 0, 0);
    request.ExpandMetaTags(suffix, -1, 0, textEncoding, 0, 0);
    if (!request.IsObjectReference(value)) {
        value += suffix;
        return;
    }
    TEngineServerState& state = request.GetEngineServerState();
    const CText temporary = request.MakeTemporaryName();
    state.AssignVariable(&request, temporary, CText("local"), value, nullptr);
    CText element;
    state.GetVariableValue(&request, temporary, CText("local"), element);
    request.ObjectReferenceToName(element);
    element += suffix;
    state.GetVariableValue(&request, element, CText(), value);
    if (textEncoding == kHeaderValueEncoding) request.KeepOnHeaderLine(value);
}

// Cuts a bare name longer than 40 characters, keeping its scope key and subscript.
void LimitNameLength(CText& name, TEngineRequestContext& request) {
    if (name.GetCharacterCount() <= kMaxBareNameLength) return;
    CText bare(name), key;
    TEngineServerState::SplitScopedName(bare, key);
    CText subscript;
    if (bare.GetCharacterCount() > kMaxBareNameLength) {
        const int32_t bracket = bare.Find("[", 1, true);
        if (bracket > 0 && Chars(bare)[bare.GetCharacterCount() - 1] == ']') {
            subscript = bare;
            subscript.SubString(static_cast<uint32_t>(bracket), subscript.GetCharacterCount());
            bare.SubString(0, static_cast<uint32_t>(bracket));
        }
    }
    if (bare.GetCharacterCount() <= kMaxBareNameLength) return;
    if (request.GetLogLevel() > 0)
        request.WriteLog(("[Warning] Variable name will be truncated: " + OnOneLogLine(name)).c_str());
    bare.SubString(0, kMaxBareNameLength);
    name = key;
    if (!name.IsEmpty()) name += "$";
    name += bare;
    name += subscript;
}

std::unique_ptr<CookieVariableAttributes> ReadCookieAttributes(const CTagIterator& tag,
                                                               TEngineRequestContext& request) {
    CText expires, domain, secure, path;
    ReadExpanded(tag, "EXPIRES", 0, expires, request);
    ReadExpanded(tag, "DOMAIN", 0, domain, request);
    ReadExpanded(tag, "SECURE", 0, secure, request);
    ReadExpanded(tag, "PATH", 0, path, request);
    auto attributes = std::make_unique<CookieVariableAttributes>();
    attributes->SetExpires(Chars(expires));
    attributes->SetDomain(Chars(domain));
    attributes->SetPath(Chars(path));
    // Only the lower-case word sets the flag.
    attributes->SetSecure(TextString(secure) == "true");
    return attributes;
}

bool AssignTag(uint8_t rowPrepass, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    AssignmentWords words;
    if (!request.KeptAssignmentWords(tag, words)) words = FindAssignmentWords(tag);
    std::string_view found[kAssignmentWordCount];
    for (size_t k = 0; k < words.size(); ++k)
        if (words[k] != 0 && words[k] < tag.wordCount) found[k] = tag.ValueOfWord(words[k]);
    TEngineRequestContext::TagValues values(request);
    CText& name = values.first;
    CText& scope = values.second;
    // The encoding is read first (the depth's texts start empty), and its text then takes the value.
    if (found[kAssignEncoding].data() != nullptr)
        ReadFoundValue(found[kAssignEncoding], values.third, request);
    const bool valueAsWritten = IsWord(values.third, "true");
    CText& value = values.third;
    ReadFoundValue(found[kAssignName], name, request);
    ReadFoundValue(found[kAssignScope], scope, request);
    std::unique_ptr<CookieVariableAttributes> cookie;
    if (IsWord(scope, "cookie")) cookie = ReadCookieAttributes(tag, request);
    // An assignment on a line of its own leaves no empty line.
    tag.SkipLineEndAfterTag();
    if (name.IsEmpty()) return true;
    // The header's lines are the page's own: a value in them that holds a line break is left out.
    const uint8_t textEncoding = !valueAsWritten && NamesHttpHeader(name) ? kHeaderValueEncoding : 0;
    // The value as written is taken only when the kept read does not serve.
    if (valueAsWritten || textEncoding != 0 ||
        !request.ReadKeptAssignedValue(tag, found[kAssignValue], value)) {
        value.Assign(found[kAssignValue].data(), static_cast<uint32_t>(found[kAssignValue].size()));
        if (!valueAsWritten) ExpandAssignedValue(value, textEncoding, request);
    }
    if (request.IsObjectReference(name)) {
        request.ObjectReferenceToName(name);
        TEngineServerState::SplitScopedName(name, scope);
    }
    LimitNameLength(name, request);
    if (!IsWord(scope, "cookie")) cookie.reset();
    const int16_t status =
        request.GetEngineServerState().AssignVariable(&request, name, scope, value, cookie.get());
    RecordAssignment(request, status, scope, name, value, request.IsObjectReference(value));
    return true;
}

bool CalcTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    if (request.CalculateParsedExpression(tag, output)) {
        ApplyTagFormat(tag, output, "CALC", request);
        return true;
    }
    CText expression, precision;
    tag.GetAttribute("EXPR", 1, expression);
    ExpandCalcExpression(request, expression);
    ReadExpanded(tag, "PRECISION", 0, precision, request);
    if (expression.IsEmpty()) return true;
    CText decimal, currency, thousands;
    request.GetDecimalChar(decimal);
    request.GetCurrencyChar(currency);
    request.GetThousandsChar(thousands);
    TCalcEvaluator evaluator(&request, precision, decimal, currency, thousands);
    const bool evaluated = evaluator.Evaluate(expression) == 0;
    output = expression;
    if (evaluated) ApplyTagFormat(tag, output, "CALC", request);
    return true;
}

bool LiteralTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext&) {
    if (rowPrepass != 0) return false;
    tag.GetAttribute("VALUE", 1, output);
    return true;
}

}  // namespace

void AddVariableTagHandlers() {
    SetTagHandler("@VAR", EngineHandler<VarTag>);
    SetTagHandler("@ASSIGN", EngineHandler<AssignTag>);
    SetTagHandler("@SET", EngineHandler<AssignTag>);
    SetTagHandler("@CALC", EngineHandler<CalcTag>);
    SetTagHandler("@LITERAL", EngineHandler<LiteralTag>);
}
