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

// <@EXPIRE text>: the expanded attribute as HTML the loop must not encode again.
bool HtmlHandler(uint8_t, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*, uint8_t*,
                 TRequestContext& context) {
    output = Attribute(tag, "VALUE", 1, context);
    *htmlEncode = 0;
    return true;
}

// <@JAVA number [message]>: reports the error.
bool ReportHandler(uint8_t rowPrepass, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*, TRequestContext& context) {
    if (rowPrepass != 0) return false;
    const CText number = Attribute(tag, "NUMBER", 1, context);
    CText message;
    const bool hasMessage = tag.GetAttribute("MESSAGE", 2, message);
    context.ReportError(static_cast<int32_t>(std::strtol(number.GetText(), nullptr, 10)),
                        hasMessage ? message.GetText() : nullptr);
    return true;
}

// <@COOKIENAMES>: outputs whether the loop called it with bodyText set.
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

// Probes on names of features the engine does not offer, so they never stand in for a real handler.
void EngineTest::RegisterHandlers() {
    Register("@EXPIRE", HtmlHandler);
    Register("@JAVA", ReportHandler);
    Register("@COOKIENAMES", BodyTextHandler);
}
