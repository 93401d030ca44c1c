// @URL inserts the page another web server returns; @SCRIPT runs JavaScript inside the request.

#include "engine/TagHandlers.h"
#include "engine/UnquotedAttribute.h"
#include "model/TagIterator.h"

namespace {

bool UrlTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*, uint8_t*,
            TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // The fetched page is HTML of its own.
    *htmlEncode = 0;
    CText base, agent, from, location;
    ReadUnquotedExpanded(tag, "BASE", 0, base, request);
    ReadUnquotedExpanded(tag, "USERAGENT", 0, agent, request);
    ReadUnquotedExpanded(tag, "FROM", 0, from, request);
    output.Clear();
    if (!ReadUnquotedExpanded(tag, "LOCATION", 1, location, request) || location.IsEmpty()) return true;
    request.FetchUrl(output, location, base, agent, from);
    return true;
}

}  // namespace

void AddScriptUrlTagHandlers() {
    SetTagHandler("@URL", EngineHandler<UrlTag>);
}
