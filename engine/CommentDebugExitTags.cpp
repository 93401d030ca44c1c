// @COMMENT hides its block, @DEBUG shows its block only while debugging, @EXIT ends the page at its own
// position, @DOCS writes the documentation page of an application file, and @HTML and @ERRORS stand in
// with fixed notices.

#include "engine/FeatureSwitch.h"
#include "engine/QueryDocs.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

bool CommentTag(uint8_t, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext&) {
    output.Clear();
    CText block;
    return tag.GetTagBody(block);
}

bool DebugTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*,
              uint8_t* sqlEncode, TEngineRequestContext& request) {
    if (!tag.GetTagBody(output)) {
        output.Clear();
        return false;
    }
    // The request keeps its debug mode; logToResults is read from the configuration, so it is asked last.
    if (request.IsDebugOn() || request.IsLogToResults())
        request.ExpandMetaTags(output, -1, rowPrepass, *htmlEncode, 1, *sqlEncode);
    else
        output.Clear();
    // The body's tags were encoded as they expanded; its own text stays as written.
    *htmlEncode = 0;
    *sqlEncode = 0;
    return true;
}

// Enclosing blocks (@ROWS, @COLS, @FOR, @SCRIPT) see the exit flag and stop as well.
bool ExitTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    tag.TruncateAfterTag();
    request.exitFlag = 1;
    return true;
}

bool DocsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    if (FeatureSwitchedOff(request, "docsSwitch", "<@DOCS> is not available")) return true;
    CText file;
    if (tag.GetAttribute("FILE", 1, file)) request.ExpandMetaTags(file, -1, rowPrepass, 0, 0, 0);
    TQueryDocs docs;
    if (docs.Load(file, &request) == 0) docs.WriteDocumentation(output);
    return true;
}

template <const char* notice>
bool NoticeTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*, TEngineRequestContext&) {
    output = notice;
    return true;
}

constexpr char kHtmlNotice[] = "@HTML: status unknown.";
constexpr char kErrorsNotice[] = "@ERRORS: currently handled elsewhere.";

}  // namespace

void AddCommentDebugExitTagHandlers() {
    SetTagHandler("@COMMENT", EngineHandler<CommentTag>);
    SetTagHandler("@DEBUG", EngineHandler<DebugTag>);
    SetTagHandler("@EXIT", EngineHandler<ExitTag>);
    SetTagHandler("@DOCS", EngineHandler<DocsTag>);
    SetFixedOutputTagHandler("@HTML", EngineHandler<NoticeTag<kHtmlNotice>>, {kHtmlNotice});
    SetFixedOutputTagHandler("@ERRORS", EngineHandler<NoticeTag<kErrorsNotice>>, {kErrorsNotice});
}
