// A request answers variable reads it made before from what it kept of them: values and conditions expanded
// again must still follow every change since, count their work as the first time and keep user references
// alive.

#include <functional>
#include <memory>
#include <string>

#include "EngineTestHost.h"
#include "model/runtime/VariableServices.h"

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

// The value of "a" in store under key, as the store holds it.
std::string StoredA(VariableStore& store, const char* key) {
    std::unique_ptr<Variable> variable;
    store.GetVariable("a", key, &variable);
    const auto* scalar = dynamic_cast<const Scalar*>(variable.get());
    return scalar != nullptr ? std::string(scalar->GetData(), scalar->GetLength()) : "";
}

// A request resolves an assignment's scope word by its keys, and a word that comes to no key by its default
// scope: once either changes, the same word assigns where it resolves to now.
TEST_F(KeptWork, AScopeWordAssignsWhereItResolvesToAfterTheKeysOrTheDefaultScopeChange) {
    TestRequest& r = *request;
    struct Step {
        std::function<void()> change;
        const char* scope;
        const char* value;
        VariableStore& store;
        const char* key;
    };
    const Step steps[] = {
        {[] {}, "local", "1", localStore, "loc"},
        {[] {}, "loc", "2", localStore, "loc"},
        {[] {}, "user", "3", userStore, "u1"},
        {[&] { r.SetKeys("dom", "loc2", "cook"); }, "local", "4", localStore, "loc2"},
        // The former local key is a scope of the user store now.
        {[] {}, "loc", "5", userStore, "loc"},
        {[&] { Expand("<@ASSIGN userKey v2 SCOPE=system>"); }, "user", "6", userStore, "v2"},
        {[&] {
             r.AddSearchArgument("who", "u3");
             r.SetUserKeyTemplates(CText("<@ARG who>"), CText());
         },
         "user", "7", userStore, "u3"},
        // Without a user key the user scope is the default scope's.
        {[&] {
             r.SetUserKeyTemplates(CText(), CText());
             Expand("<@ASSIGN DefaultScope k1 SCOPE=local>");
         },
         "user", "8", userStore, "k1"},
        {[&] { Expand("<@ASSIGN DefaultScope k2 SCOPE=local>"); }, "user", "9", userStore, "k2"},
    };
    for (const Step& step : steps) {
        step.change();
        // Twice: the second assignment takes what the first resolved.
        const std::string tag = std::string("<@ASSIGN a ") + step.value + " SCOPE=" + step.scope + ">";
        EXPECT_EQ(Expand(tag + tag), "") << step.value;
        EXPECT_EQ(StoredA(step.store, step.key), step.value) << step.scope << " " << step.key;
    }
    EXPECT_EQ(StoredA(localStore, "loc"), "2");
    EXPECT_EQ(StoredA(userStore, "u1"), "3");
    EXPECT_TRUE(ErrorNumbers().empty());
}

}  // namespace
