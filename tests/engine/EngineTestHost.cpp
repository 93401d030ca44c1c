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

TEngineRequestContext& Engine(TRequestContext& context) {
    return *EngineContext(&context);
}

// <@VAR name [SCOPE=s]>: the variable's value; an array renders in body text.
bool VarHandler(uint8_t, CText& output, CTagIterator& tag, uint8_t*, int32_t* bodyText, uint8_t*,
                TRequestContext& context) {
    const CText name = Attribute(tag, "NAME", 1, context);
    const CText scope = Attribute(tag, "SCOPE", 0, context);
    context.GetServerState()->GetVariableValue(&context, name, scope, output);
    if (*bodyText != 0 && Engine(context).IsObjectReference(output)) {
        const CText reference(output);
        output.Clear();
        Engine(context).RenderArrayReference(tag, reference, CText(), output);
    }
    return true;
}

bool ArgHandler(uint8_t, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*, TRequestContext& context) {
    Engine(context).GetArgument(Attribute(tag, "NAME", 1, context), output);
    return true;
}

bool PostArgHandler(uint8_t, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                    TRequestContext& context) {
    Engine(context).GetPostArgument(Attribute(tag, "NAME", 1, context), output);
    return true;
}

// <@LITERAL text>: the attribute as written, not expanded.
bool LiteralHandler(uint8_t, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*, TRequestContext&) {
    tag.GetAttribute("VALUE", 1, output);
    return true;
}

// <@HTML text>: the expanded attribute as HTML the loop must not encode again.
bool HtmlHandler(uint8_t, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*, uint8_t*,
                 TRequestContext& context) {
    output = Attribute(tag, "VALUE", 1, context);
    *htmlEncode = 0;
    return true;
}

// <@SET NAME=n VALUE=v [SCOPE=s]>: assigns; the status is the output.
bool SetHandler(uint8_t, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*, TRequestContext& context) {
    const int16_t status = context.GetServerState()->AssignVariable(
        &context, Attribute(tag, "NAME", 1, context), Attribute(tag, "SCOPE", 0, context),
        Attribute(tag, "VALUE", 2, context), nullptr);
    if (status != 0) output.AssignLong(status);
    return true;
}

// <@EXIT number [message]>: reports the error.
bool ReportHandler(uint8_t, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*, TRequestContext& context) {
    const CText number = Attribute(tag, "NUMBER", 1, context);
    CText message;
    const bool hasMessage = tag.GetAttribute("MESSAGE", 2, message);
    context.ReportError(static_cast<int32_t>(std::strtol(number.IsEmpty() ? "0" : number.GetText(), nullptr, 10)),
                        hasMessage ? message.GetText() : nullptr);
    return true;
}

// <@COMMENT>...</@COMMENT>: consumes its body.
bool CommentHandler(uint8_t, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*, TRequestContext&) {
    CText body;
    return tag.GetTagBody(body);
}

// <@BS>: outputs whether the loop called it with bodyText set.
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

void EngineTest::RegisterHandlers() {
    Register("@VAR", VarHandler);
    Register("@ARG", ArgHandler);
    Register("@POSTARG", PostArgHandler);
    Register("@LITERAL", LiteralHandler);
    Register("@HTML", HtmlHandler);
    Register("@SET", SetHandler);
    Register("@EXIT", ReportHandler);
    Register("@COMMENT", CommentHandler);
    Register("@BS", BodyTextHandler);
}
