// A request answers variable reads it made before from what it kept of them: values and conditions expanded
// again must still follow every change since, count their work as the first time and keep user references
// alive.

#include <string>

#include "EngineTestHost.h"

namespace {

using KeptWork = EngineTest;

// Values and conditions over x: an expanded value, @IF, @IFEQUAL and @IFEMPTY.
constexpr char kPage[] =
    "[<@IF \"<@VAR x> > 1\">big<@ELSE>small</@IF>,<@IFEQUAL \"<@VAR x>\" 2>two<@ELSE>not two</@IFEQUAL>,"
    "<@IFEMPTY \"<@VAR x>\">none</@IF>,<@VAR y ENCODING=METAHTML>]";

std::string PageFor(const std::string& x) {
    const bool big = !x.empty() && std::stod(x) > 1;
    return "[" + std::string(big ? "big" : "small") + "," + (x == "2" ? "two" : "not two") + "," +
           (x.empty() ? "none" : "") + "," + x + "]";
}

TEST_F(KeptWork, ConditionsAndValuesExpandedAgainSeeEveryChangeSinceTheLastTime) {
    TestRequest& r = *request;
    const std::unique_ptr<TestRequest> other = NewRequest();  // the same visitor's next request
    const auto assign = [&](TRequestContext* by, const char* name, const char* scope, const char* value) {
        EXPECT_EQ(state->AssignVariable(by, CText(name), CText(scope), CText(value), nullptr), 0) << value;
    };
    assign(&r, "y", "user", "<@VAR x>");
    // Each page twice: the second is answered from what the first kept.
    const auto expect = [&](const std::string& x) {
        for (int time = 0; time < 2; ++time)
            EXPECT_EQ(Expand(kPage), PageFor(x)) << "x=" << x << " #" << time;
    };
    assign(&r, "x", "user", "1");
    expect("1");
    assign(other.get(), "x", "user", "2");
    expect("2");
    assign(&r, "x", "local", "3");
    expect("3");
    EXPECT_EQ(state->PurgeVariables(&r, CText("x"), CText("local")), 0);
    expect("2");
    userStore.SetScalarValue(nullptr, "x", "u1", "1", 1);  // the host, outside any request
    expect("1");
    r.SetKeys("dom", "loc2", "cook");
    expect("1");
    r.AddSearchArgument("who", "u2");
    r.SetUserKeyTemplates(CText("<@ARG who>"), CText());
    expect("");
    assign(&r, "y", "user", "<@VAR x>");
    EXPECT_EQ(Expand(std::string(kPage) + "<@ASSIGN x 2 SCOPE=user>" + kPage), PageFor("") + PageFor("2"));
    EXPECT_TRUE(ErrorNumbers().empty());
}

TEST_F(KeptWork, ADecisionFollowsTheNumberCharacters) {
    EXPECT_EQ(state->AssignVariable(request.get(), CText("n"), CText("user"), CText("1,5"), nullptr), 0);
    const std::string page = "<@IF \"<@VAR n> < 2\">less<@ELSE>more</@IF>";
    request->SetNumberFormats(CText(","), CText("."), CText("$"));
    EXPECT_EQ(Expand(page + page), "lessless");
    request->SetNumberFormats(CText("."), CText(","), CText("$"));
    EXPECT_EQ(Expand(page + page), "moremore");
}

TEST_F(KeptWork, AConditionTheCalculatorDecidesReportsItsErrorEveryTime) {
    EXPECT_EQ(state->AssignVariable(request.get(), CText("x"), CText("user"), CText("1"), nullptr), 0);
    const std::string condition = "<@IF \"<@VAR x> / 0 > 1\">a<@ELSE>b</@IF>";
    for (size_t time = 1; time <= 3; ++time) {
        EXPECT_EQ(Expand(condition), "b");
        EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>(time, -18));
    }
}

// A page stops at the same tag whether its conditions were decided before or not.
TEST_F(KeptWork, WorkTakenAgainCountsAsTheFirstTime) {
    std::string repeated, distinct;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "a" + std::to_string(i);
        EXPECT_EQ(
            state->AssignVariable(request.get(), CText(name.c_str()), CText("user"), CText("2"), nullptr), 0);
        repeated += "<@IF \"<@VAR a0> > 1\"><@VAR a0><@ELSE>-</@IF>.";
        distinct += "<@IF \"<@VAR " + name + "> > 1\"><@VAR a0><@ELSE>-</@IF>.";
    }
    for (const bool byBytes : {false, true}) {
        RequestLimits limits;
        (byBytes ? limits.outputBytes : limits.workSteps) = 75;
        std::string outputs[2];
        for (int page = 0; page < 2; ++page) {
            request = NewRequest();
            request->SetLimits(limits);
            outputs[page] = Expand(page == 0 ? repeated : distinct);
            EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-20})) << byBytes;
        }
        EXPECT_EQ(outputs[0], outputs[1]) << byBytes;
        EXPECT_LT(outputs[0].size(), 80u) << byBytes;
    }
}

}  // namespace
