// @IF, @IFEQUAL and @IFEMPTY, @FOR and @INCLUDE: tags that replace more text than their own.

#include <string>

#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/LoopBlock.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

bool IfTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*,
           uint8_t* sqlEncode, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    if (!request.EvaluateConditional(tag, output, 0, *htmlEncode, *sqlEncode)) return false;
    // The branch was expanded with the caller's encodings already.
    *htmlEncode = 0;
    *sqlEncode = 0;
    if (request.exitFlag != 0 || request.breakFlag != 0 || request.continueFlag != 0)
        tag.TruncateAfterTag();
    else
        tag.SkipLineEndAfterTag();
    return true;
}

bool ForTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
            uint8_t* sqlEncode, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText body;
    if (!tag.GetTagBody(body)) return false;
    const CText start = ExpandedOr(tag, "START", "1", request);
    const CText stop = ExpandedOr(tag, "STOP", "0", request);
    const CText step = ExpandedOr(tag, "STEP", "1", request);
    const CText push = ExpandedOr(tag, "PUSH", "0", request);

    LoopRecordScope loop(request, nullptr);
    // Tags that do not depend on the counter are expanded once for every pass, encoded now for the text the
    // loop stands in as the passes' tags are: their output becomes the passes' own text, encoded no more.
    request.ExpandMetaTags(body, -1, 1, *htmlEncode, 0, *sqlEncode);
    PagePusher pusher(push.ToUnsignedLong());
    output.Clear();
    {
        InLoopScope inLoop(request);
        LoopPasses passes(request, body);
        const CountedWalk walk(start, stop, step);
        for (int64_t counter = walk.start; walk.Holds(counter);) {
            loop.Record().row = counter;
            // Each pass's tags are encoded for the text the loop stands in, as a conditional's branch is.
            passes.Expand(*htmlEncode, *bodyText, *sqlEncode, output);
            pusher.AfterPass(tag, output, request);
            if (LoopEndsAfterPass(tag, request)) break;
            request.Yield(0);
            if (!walk.Advance(counter)) break;
        }
    }
    *htmlEncode = 0;
    *sqlEncode = 0;
    return true;
}

bool IncludeTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*,
                uint8_t* sqlEncode, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText file;
    ReadExpanded(tag, "FILE", 1, file, request);
    if (!file.IsEmpty()) {
        const int16_t status = request.IncludeFile(file, output);
        if (status == engine_status::kNotFound) {
            output.Clear();
            if (request.GetLogLevel() > 0)
                request.WriteLog(("[Warning] Missing include file: " + OnOneLogLine(file)).c_str());
        } else if (status != engine_status::kOk) {
            output.Clear();
            request.ReportError(status, (TextString(tag.name) + " " + OnOneLogLine(file)).c_str());
        } else {
            CText literal;
            ReadExpanded(tag, "LITERAL", 0, literal, request);
            request.InsertIncludedText(output, IsWord(literal, "true"), *htmlEncode, *sqlEncode);
        }
    }
    // The included text was encoded as it expanded, or is inserted as it stands.
    *htmlEncode = 0;
    *sqlEncode = 0;
    return true;
}

}  // namespace

void AddBlockTagHandlers() {
    SetTagHandler("@IF", EngineHandler<IfTag>);
    SetTagHandler("@IFEQUAL", EngineHandler<IfTag>);
    SetTagHandler("@IFEMPTY", EngineHandler<IfTag>);
    SetTagHandler("@FOR", EngineHandler<ForTag>);
    SetTagHandler("@INCLUDE", EngineHandler<IncludeTag>);
}
