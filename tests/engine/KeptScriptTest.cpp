// What a request's scripts keep between runs: a local context's compiled scripts and its host object, the
// request's handle of that context and its reading of the switch. A script run again from what was kept gives
// what a first run gives, and nothing kept lets one visitor's script reach another's request.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "EngineTestHost.h"
#include "engine/JavaScript.h"

namespace {

class KeptScripts : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // One script thread: every request's script runs where the one before it ran.
        SetSystem(kScriptThreadsSetting, "1");
    }

    // A new request of the visitor whose local key is key.
    void StartRequest(const char* key) {
        request = NewRequest();
        request->SetKeys("dom", key, "cook");
    }

    std::vector<std::string> ErrorDetails() const {
        std::vector<std::string> details;
        for (const TErrorRecord& record : request->GetErrors()) details.push_back(record.detail);
        return details;
    }
};

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// Each page runs one script several times in one request: the first run compiles it, the later ones run
// its kept form in the same global.
TEST_F(KeptScripts, AScriptRunAgainGivesWhatItsFirstRunGave) {
    struct Case {
        const char* name;
        std::string page;
        std::string output;
        std::vector<std::string> errorLines;  // the source line of each script error
    };
    const std::string count =
        "server.setVariable('n', +server.getVariable('n') + 1); server.getVariable('n')";
    const Case cases[] = {
        {"variables set and read across tags", Repeated("<@SCRIPT>" + count + "</@SCRIPT>", 3), "123", {}},
        {"a global kept across tags",
         Repeated("<@SCRIPT>var k = typeof k == 'number' ? k + 1 : 1; k</@SCRIPT>", 3),
         "123",
         {}},
        {"an error in every run",
         Repeated("<@SCRIPT>missing + 1</@SCRIPT>", 2),
         "",
         {"missing + 1", "missing + 1"}},
        {"a declaration the second run makes again",
         Repeated("<@SCRIPT>let once = 1; once</@SCRIPT>", 2),
         "1",
         {"let once = 1; once"}},
        {"a result that reads as a tag",
         Repeated("<@SCRIPT>'<' + '@VAR n>'</@SCRIPT>", 2),
         "<@VAR n><@VAR n>",
         {}},
        {"the natives whatever an earlier run did to the host object",
         Repeated("<@SCRIPT>server.getVariable = null; server = null; delete server; "
                  "server.setVariable('v', 'x'); server.getVariable('v')</@SCRIPT>",
                  2),
         "xx",
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StartRequest(test.name);
        EXPECT_EQ(Expand(test.page), test.output);
        EXPECT_EQ(ErrorDetails(), test.errorLines);
    }
}

// The switch is read again once the configuration changes, between requests and within one.
TEST_F(KeptScripts, TheSwitchTakesEffectAtTheFirstScriptAfterTheConfigurationChanges) {
    const std::string script = "<@SCRIPT>6 * 7</@SCRIPT>";
    StartRequest("visitor");
    EXPECT_EQ(Expand(script), "42");
    SetSystem("javaScriptSwitch", "off");
    EXPECT_EQ(Expand(script), "");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-401}));
    StartRequest("visitor");
    EXPECT_EQ(Expand(script + script), "");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-401, -401}));
    SetSystem("javaScriptSwitch", "on");
    StartRequest("visitor");
    EXPECT_EQ(Expand(script), "42");
    EXPECT_TRUE(request->GetErrors().empty());
}

// Two visitors' requests, one after the other on the one script thread, run the same script texts: the
// second reads none of the first's variables or globals, through the same kept scripts.
TEST_F(KeptScripts, TheNextVisitorsScriptSeesNoneOfTheFirstVisitorsRequest) {
    const std::string read = "<@SCRIPT>server.getVariable('secret', 'local') + '|' + typeof mine</@SCRIPT>";
    StartRequest("first");
    EXPECT_EQ(
        Expand("<@SCRIPT>server.setVariable('secret', 'first', 'local'); var mine = 1</@SCRIPT>" + read),
        "first|number");
    StartRequest("second");
    EXPECT_EQ(Expand(read + read), "|undefined|undefined");
    EXPECT_TRUE(request->GetErrors().empty());
}

}  // namespace
