// @SEARCHARG, @POSTARG, @ARG and @CGIPARAM: what the browser sent.

#include <vector>

#include "engine/ComputeTagSupport.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

struct ArgumentFamily {
    ArgumentKind kind;
    void (TEngineRequestContext::*lookup)(const CText& name, CText& out);
    const char* tagName;
};

// A one-column array of every value of the argument, in the local scope under a temporary name; its
// object reference in output, rendered as text in body text. False when the store refuses a cell.
bool OutputArgumentArray(const CText& name, ArgumentKind kind, CText& output, CTagIterator& tag,
                         uint8_t* htmlEncode, const int32_t* bodyText, TEngineRequestContext& request) {
    const std::vector<CText> values = request.GetArgumentValues(kind, name);
    ResultArray array(request, *bodyText != 0);
    if (!array.Create(static_cast<uint32_t>(values.size()), 1)) return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!array.SetCell(static_cast<int32_t>(i) + 1, 1, values[i])) return false;
    array.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

template <const ArgumentFamily& family>
bool ArgumentTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
                 uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText name, type;
    ReadExpanded(tag, "NAME", 1, name, request);
    ReadExpanded(tag, "TYPE", 0, type, request);
    if (name.IsEmpty()) return true;
    if (IsWord(type, "ARRAY"))
        return OutputArgumentArray(name, family.kind, output, tag, htmlEncode, bodyText, request);
    (request.*family.lookup)(name, output);
    ApplyTagFormat(tag, output, family.tagName, request);
    return true;
}

constexpr ArgumentFamily kSearchArgument{ArgumentKind::Search, &TEngineRequestContext::GetSearchArgument,
                                         "SEARCHARG"};
constexpr ArgumentFamily kPostArgument{ArgumentKind::Post, &TEngineRequestContext::GetPostArgument,
                                       "POSTARG"};
constexpr ArgumentFamily kArgument{ArgumentKind::Combined, &TEngineRequestContext::GetArgument, "ARG"};

// Left to each row's own pass like the other request values: what the row prepass writes is scanned again
// with the row's tags, and a request value is never scanned as page text.
bool CgiParamTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                 TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText name, cookie;
    if (tag.GetAttribute("NAME", 1, name)) request.ExpandMetaTags(name, -1, 0, 0, 0, 0);
    if (tag.GetAttribute("COOKIE", 0, cookie)) request.ExpandMetaTags(cookie, -1, 0, 0, 0, 0);
    if (!name.IsEmpty()) request.GetRequestValue(name, cookie, output);
    return true;
}

}  // namespace

void AddArgumentTagHandlers() {
    SetTagHandler("@SEARCHARG", EngineHandler<ArgumentTag<kSearchArgument>>);
    SetTagHandler("@POSTARG", EngineHandler<ArgumentTag<kPostArgument>>);
    SetTagHandler("@ARG", EngineHandler<ArgumentTag<kArgument>>);
    SetTagHandler("@CGIPARAM", EngineHandler<CgiParamTag>);
}
