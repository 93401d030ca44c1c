// @SEARCHARG, @POSTARG, @ARG and @CGIPARAM: what the browser sent.

#include <string>

#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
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
    const CText temporary = request.MakeTemporaryName();
    const std::vector<CText> values = request.GetArgumentValues(kind, name);
    VariableStore& store = request.GetEngineServerState().LocalStore();
    std::unique_ptr<Variable> array;
    store.mutex.Lock();
    store.GetOrCreateArray(&array, Chars(temporary), Chars(request.GetLocalKey()),
                           static_cast<uint32_t>(values.size()), 1);
    store.mutex.Unlock();
    if (array == nullptr) return false;
    for (size_t i = 0; i < values.size(); ++i) {
        const int32_t row = static_cast<int32_t>(i) + 1;
        store.mutex.Lock();
        const int32_t answer =
            store.SetArrayCell(array.get(), row, 1, Chars(values[i]), values[i].GetCharacterCount());
        store.mutex.Unlock();
        if (answer == 3) {
            const std::string message = "row = " + std::to_string(row) + " col = 1";
            request.ReportError(engine_status::kSubscriptOutOfRange, message.c_str());
            return false;
        }
    }
    output = request.MakeObjectReference(*array);
    if (*bodyText != 0) {
        CText rendered;
        request.RenderArrayReference(tag, temporary, request.GetLocalKey(), rendered);
        output = rendered;
        *htmlEncode = 0;
    }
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
constexpr ArgumentFamily kPostArgument{ArgumentKind::Post, &TEngineRequestContext::GetPostArgument, "POSTARG"};
constexpr ArgumentFamily kArgument{ArgumentKind::Combined, &TEngineRequestContext::GetArgument, "ARG"};

// Expanded in the row prepass too: a request value does not change from row to row.
bool CgiParamTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                 TEngineRequestContext& request) {
    CText name, cookie;
    if (tag.GetAttribute("NAME", 1, name)) request.ExpandMetaTags(name, -1, rowPrepass, 0, 0, 0);
    if (tag.GetAttribute("COOKIE", 0, cookie)) request.ExpandMetaTags(cookie, -1, rowPrepass, 0, 0, 0);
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
