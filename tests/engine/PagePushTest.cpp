// A loop with PUSH sends the page so far to the browser: only the page the request returns does. Every
// other text an action expands (an SQL statement, a mail, a script, a header, a condition) keeps the
// block's output in place and reaches its use whole.

#include <string>
#include <vector>

#include "EngineTestHost.h"
#include "engine/HandlerConventions.h"

namespace {

constexpr char kPushingText[] = "a <@FOR START=1 STOP=4 PUSH=1><@CURROW></@FOR> b";

class PagePush : public EngineTest {
  protected:
    std::string Sent() const {
        std::string sent;
        for (const std::string& part : request->client) sent += part;
        return sent;
    }
};

TEST_F(PagePush, OnlyThePageSendsItsPartsEveryOtherTextKeepsTheBlocksOutput) {
    const struct {
        const char* use;
        uint8_t htmlEncode;
        int32_t bodyText;
        uint8_t sqlEncode;
    } texts[] = {
        {"a search's SQL criterion", 0, 1, 1},
        {"a statement for a DBMS escaping backslashes", 0, 1, kSqlEscapingBackslashes},
        {"a mail's recipient or body", 0, 1, 0},
        {"a script's source", kScriptSourceEncoding, 1, 0},
        {"a header value", kHeaderValueEncoding, 1, 0},
        {"an If action's condition", kCalcExpressionEncoding, 0, 0},
        {"a tag's value", 0, 0, 0},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.use);
        request = NewRequest();
        CText expanded(kPushingText);
        request->ExpandMetaTags(expanded, -1, 0, text.htmlEncode, text.bodyText, text.sqlEncode);
        EXPECT_EQ(Str(expanded), "a 1234 b");
        EXPECT_TRUE(request->client.empty());
    }

    request = NewRequest();
    SetSystem("httpHeader", "H:");
    EXPECT_EQ(ExpandPage(kPushingText), " b");
    EXPECT_EQ(Sent(), "H:a 1234");
}

TEST_F(PagePush, AHeaderWithAPushingLoopGoesOutWholeOnce) {
    const char* const header = "H<@FOR START=1 STOP=3 PUSH=1><@CURROW></@FOR>:";
    // Sent by the host after the page, and sent by the page's first part.
    request = NewRequest();
    SetSystem("httpHeader", header);
    request->SendHttpHeader();
    EXPECT_EQ(request->client, std::vector<std::string>{"H123:"});

    request = NewRequest();
    SetSystem("httpHeader", header);
    EXPECT_EQ(ExpandPage("p<@FOR START=1 STOP=2 PUSH=1><@CURROW></@FOR>q"), "q");
    EXPECT_EQ(request->client, (std::vector<std::string>{"H123:", "p1", "2"}));
}

}  // namespace
