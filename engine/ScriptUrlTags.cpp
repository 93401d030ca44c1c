// @URL inserts the page another web server returns; @SCRIPT runs JavaScript inside the request.

#include "engine/EngineText.h"
#include "engine/FeatureSwitch.h"
#include "engine/TagHandlers.h"
#include "engine/UnquotedAttribute.h"
#include "model/TagIterator.h"

namespace {

constexpr int32_t kUnsupportedLanguage = -22;

bool ScriptTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText script, scope, block, language, timeout;
    tag.GetAttribute("EXPR", 0, script);
    tag.GetAttribute("SCOPE", 0, scope);
    tag.GetAttribute("BLOCK", 0, block);
    tag.GetAttribute("LANGUAGE", 0, language);
    tag.GetAttribute("TIMEOUT", 0, timeout);
    if (script.IsEmpty() && !tag.GetTagBody(script)) {
        output.Clear();
        return false;
    }
    // TIMEOUT is expanded for its effects only: a script's run time is bounded by the host's stop request
    // and the request's script limit.
    for (CText* value : {&scope, &block, &language, &timeout}) ExpandAttributeValue(request, *value);
    output.Clear();
    if (IsWord(language, "PERL")) {
        if (!FeatureSwitchedOff(request, "perlSwitch", "Perl is not available"))
            request.ReportError(kUnsupportedLanguage, Chars(language));
        return true;
    }
    if (!language.IsEmpty() && !IsWord(language, "JAVASCRIPT")) {
        request.ReportError(kUnsupportedLanguage, Chars(language));
        return true;
    }
    // A value written into the script is the text of a string, never code.
    request.ExpandMetaTags(script, -1, 0, kScriptSourceEncoding, 0, 0);
    if (request.exitFlag != 0) tag.TruncateAfterTag();
    request.breakFlag = 0;
    request.continueFlag = 0;
    if (request.ScriptsSwitchedOff()) return true;
    request.RunScript(script, scope, IsWord(block, "true"));
    output = script;
    return true;
}

bool UrlTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*, uint8_t*,
            TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // The fetched page is HTML of its own; in script source, in a header and in a CALC expression it is a
    // value like any other.
    const bool asValue = OutputIsValueIn(*htmlEncode);
    if (!asValue) *htmlEncode = 0;
    CText base, agent, from, location;
    ReadUnquotedExpanded(tag, "BASE", 0, base, request);
    ReadUnquotedExpanded(tag, "USERAGENT", 0, agent, request);
    ReadUnquotedExpanded(tag, "FROM", 0, from, request);
    output.Clear();
    if (!ReadUnquotedExpanded(tag, "LOCATION", 1, location, request) || location.IsEmpty()) return true;
    // An error text was encoded as the message it is.
    if (!request.FetchUrl(output, location, base, agent, from) && !asValue) *htmlEncode = kOutputEncoded;
    return true;
}

}  // namespace

void AddScriptUrlTagHandlers() {
    SetTagHandler("@SCRIPT", EngineHandler<ScriptTag>);
    SetTagHandler("@URL", EngineHandler<UrlTag>);
}
