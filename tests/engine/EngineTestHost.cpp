#include "EngineTestHost.h"

#include <cstdlib>
#include <ctime>

#include "model/TagIterator.h"

namespace {

// Dates in pages and log lines are local times: the tests read them in UTC.
const bool kUtc = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

CText Attribute(CTagIterator& tag, const char* name, int32_t position, TRequestContext& context) {
    CText value;
    tag.GetAttribute(name, position, value);
    context.ExpandMetaTags(value, -1, 0, 0, 0, 0);
    return value;
}

// <@HTML text>: the expanded attribute as HTML the loop must not encode again.
bool HtmlHandler(uint8_t, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*, uint8_t*,
                 TRequestContext& context) {
    output = Attribute(tag, "VALUE", 1, context);
    *htmlEncode = 0;
    return true;
}

// <@EXIT number [message]>: reports the error; <@EXIT> alone sets the exit flag.
bool ReportHandler(uint8_t rowPrepass, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*, TRequestContext& context) {
    if (rowPrepass != 0) return false;
    const CText number = Attribute(tag, "NUMBER", 1, context);
    if (number.IsEmpty()) {
        EngineContext(&context)->exitFlag = 1;
        tag.TruncateAfterTag();
        return true;
    }
    CText message;
    const bool hasMessage = tag.GetAttribute("MESSAGE", 2, message);
    context.ReportError(static_cast<int32_t>(std::strtol(number.GetText(), nullptr, 10)),
                        hasMessage ? message.GetText() : nullptr);
    return true;
}

// <@COMMENT>...</@COMMENT>: consumes its body.
bool CommentHandler(uint8_t, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*, TRequestContext&) {
    CText body;
    return tag.GetTagBody(body);
}

// <@DEBUG>: outputs whether the loop called it with bodyText set.
bool BodyTextHandler(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t* bodyText, uint8_t*,
                     TRequestContext&) {
    output = *bodyText != 0 ? "body" : "attribute";
    return true;
}

void Register(const char* name, MetaTagHandler handler) {
    for (int32_t tag = 0; tag < kTagNameCount; ++tag)
        if (std::string(BuiltInTagNames[tag]) == name) MetaTagHandlerTable[tag] = handler;
}

}  // namespace

// Probes for tags whose handlers the engine does not have yet.
void EngineTest::RegisterHandlers() {
    Register("@HTML", HtmlHandler);
    Register("@EXIT", ReportHandler);
    Register("@COMMENT", CommentHandler);
    Register("@DEBUG", BodyTextHandler);
}
