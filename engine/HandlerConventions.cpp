#include "engine/HandlerConventions.h"

#include "engine/EngineRequestContext.h"
#include "engine/EngineText.h"
#include "engine/FormatAttribute.h"
#include "foundation/EncodeDecode.h"
#include "model/TagIterator.h"

void EncodeHtml(CText& text) {
    TEncodeDecode(&text).Encode(EncodingHtml);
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
    if (!key.IsEmpty()) key += "$";
    key += name;
    request->RecordAssignment(key, isArray ? CText("[Array]") : value);
}

void ExpandAttributeValue(TRequestContext& context, CText& text) {
    context.ExpandMetaTags(text, -1, 0, 0, 0, 0);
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

bool HasNamedAttributes(const CTagIterator& tag) {
    for (int32_t i = 1; i < tag.wordCount; ++i)
        if (tag.wordHasEquals[i]) return true;
    return false;
}

CText ExpandedOr(const CTagIterator& tag, const char* name, const char* defaultValue,
                 TRequestContext& context) {
    CText value;
    if (!ReadExpanded(tag, name, 0, value, context)) value = defaultValue;
    return value;
}

void ApplyTagFormat(const CTagIterator& tag, CText& output, const char* tagName, TRequestContext& context) {
    CText format;
    if (!HasNamedAttributes(tag) || !ReadExpanded(tag, "FORMAT", 0, format, context)) return;
    ApplyFormatAttribute(&context, output, Chars(format), nullptr, tagName);
}
