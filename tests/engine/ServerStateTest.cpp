// Scopes, statuses, the configuration setter and files, the caches and parallel requests over one state.

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <latch>
#include <set>
#include <thread>

#include "EngineTestHost.h"
#include "ThreadWaits.h"
#include "datasources/executors/FileQueryGenerator.h"
#include "model/QueryDocument.h"
#include "model/specs/FileSpecification.h"

namespace {

using testing::ElementsAre;

// A file that cannot be opened reads as an empty string, so a check that some text is absent also
// passes when there is no file.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

using Scopes = EngineTest;
using SiteRoots = EngineTest;

// A File action whose path comes wholly from the request, run by the engine on its default configuration.
int16_t ReadRequestNamedFile(TestRequest& request, const char* argument) {
    // The path is a tag, so it gets its value from the request's search arguments only when the
    // generator works. The file's text ends up in the local variable x, which the caller reads to
    // see whether anything got through.
    TFileQuerySpecification spec;
    spec.mode = 'r';
    spec.fileName = ("<@ARG " + std::string(argument) + ">").c_str();
    spec.access = "%V";
    spec.AddArgument(CText("x"));
    TFileQueryGenerator generator(&request, &spec, nullptr);
    generator.Prepare();
    return generator.Execute();
}

TEST_F(SiteRoots, FileAndLibraryPathsFromTheRequestStayInTheSiteFolderUnlessConfigured) {
    // With nothing configured, both roots fall back to the site's folder.
    EXPECT_EQ(Value("fileRoot", "system"), folder.string());
    EXPECT_EQ(Value("dllRoot", "system"), folder.string());
    std::ofstream(folder / "in.txt") << "inside";
    request->AddSearchArgument("outside", "/etc/hostname");
    request->AddSearchArgument("climbing", "../../../../../../etc/hostname");
    request->AddSearchArgument("inside", "in.txt");
    // Both refusals give the same status, -101, and only the reported errors tell them apart: -302
    // for the absolute path, -301 for the one that climbs with "..".
    EXPECT_EQ(ReadRequestNamedFile(*request, "outside"), -101);
    EXPECT_EQ(ReadRequestNamedFile(*request, "climbing"), -101);
    EXPECT_EQ(ErrorNumbers(), (std::vector<int32_t>{-302, -301}));
    // Checked before the permitted read, because that one fills the same variable.
    EXPECT_EQ(Value("x", "local", request.get()), "");
    EXPECT_EQ(ReadRequestNamedFile(*request, "inside"), 0);
    EXPECT_EQ(Value("x", "local", request.get()), "inside");

    SetSystem("fileRoot", "/etc");
    EXPECT_EQ(Value("fileRoot", "system"), "/etc");
    // An empty value does not mean "no root": it brings the default back, so the site's folder is
    // the limit again.
    SetSystem("fileRoot", "");
    EXPECT_EQ(Value("fileRoot", "system"), folder.string());
}

TEST_F(Scopes, TheSearchOrderFindsLocalBeforeUserBeforeSystem) {
    // The scopes are filled from the last one searched to the first, so each new value must hide
    // the one before: %Y, then %m, then %d.
    SetSystem("dateFormat", "%Y");
    EXPECT_EQ(Value("dateFormat", "", request.get()), "%Y");
    EXPECT_EQ(state->AssignVariable(request.get(), CText("dateFormat"), CText("user"), CText("%m"), nullptr),
              0);
    EXPECT_EQ(Value("dateFormat", "", request.get()), "%m");
    EXPECT_EQ(state->AssignVariable(request.get(), CText("dateFormat"), CText("doc"), CText("%d"), nullptr),
              0);
    EXPECT_EQ(Value("dateFormat", "", request.get()), "%d");
    // A scope can be named by a prefix on the variable, by a short form such as "sys", or by the
    // key itself, as "u1" does for the user's value.
    EXPECT_EQ(Value("usr$dateFormat", "", request.get()), "%m");
    EXPECT_EQ(Value("dateFormat", "sys", request.get()), "%Y");
    EXPECT_EQ(Value("dateFormat", "u1", request.get()), "%m");
    CText out;
    EXPECT_EQ(state->GetVariableValue(request.get(), CText("absent"), CText(), out), -2);
}

TEST_F(Scopes, ADefaultScopeTakesUnscopedAssignments) {
    // The setting redirects writes that name no scope. The value is then found both in the shared
    // scope and by an unscoped read.
    SetSystem("DefaultScope", "shared");
    EXPECT_EQ(state->AssignVariable(request.get(), CText("v"), CText(), CText("1"), nullptr), 0);
    EXPECT_EQ(Value("v", "shared"), "1");
    EXPECT_EQ(Value("v", "", request.get()), "1");
}

TEST_F(Scopes, StatusesOfRefusedReadsAndWrites) {
    // Once a password is set, an ordinary system assignment is refused as well: "cache" gets -606
    // below, while the same assignment succeeds in SettingsTakeEffect, which sets no password.
    SetSystem("configPasswd", "secret");
    CText out;
    TestRequest& r = *request;
    EXPECT_EQ(state->GetVariableValue(&r, CText(), CText(), out), -10);
    EXPECT_EQ(state->GetVariableValue(&r, CText("configPasswd"), CText("system"), out), -607);
    // Found by the search of an unscoped name, the password is refused all the same and nothing is read.
    EXPECT_EQ(state->GetVariableValue(&r, CText("configPasswd"), CText(), out), -607);
    EXPECT_EQ(Str(out), "");
    EXPECT_EQ(state->AssignVariable(&r, CText("__JavaScriptContext"), CText(), CText("x"), nullptr), -10);
    EXPECT_EQ(state->AssignVariable(&r, CText("x"), CText("domain"), CText("x"), nullptr), 0);
    // The same domain assignment that just succeeded now fails, because the request has no domain
    // key to store it under. Its status is -9, but the error reported is -602.
    r.SetKeys(CText(), "loc", "cook");
    EXPECT_EQ(state->AssignVariable(&r, CText("x"), CText("domain"), CText("x"), nullptr), -9);
    EXPECT_EQ(state->AssignVariable(&r, CText("x"), CText("local"), CText("x"), nullptr), 0);
    // The line before made x a plain value, so addressing a cell of it fails.
    EXPECT_EQ(state->AssignVariable(&r, CText("x[2,2]"), CText("local"), CText("x"), nullptr), -605);
    // An empty name means the whole scope, which is refused for the system scope but allowed for
    // the user scope in the next test.
    EXPECT_EQ(state->PurgeVariables(&r, CText(), CText("system")), -608);
    EXPECT_EQ(state->AssignVariable(&r, CText("cache"), CText("system"), CText("false"), nullptr), -606);
    // The errors stand in the order of the calls. The successful assignments add none, so eight
    // refusals give eight numbers.
    EXPECT_EQ(ErrorNumbers(), (std::vector<int32_t>{-10, -607, -607, -10, -602, -605, -608, -606}));
}

TEST_F(Scopes, PurgingANameOrAWholeScope) {
    for (const char* name : {"a", "b"})
        state->AssignVariable(request.get(), CText(name), CText("user"), CText("1"), nullptr);
    // Two variables are needed to show the difference: a named purge takes a and leaves b, and an
    // empty name then takes what remains.
    EXPECT_EQ(state->PurgeVariables(request.get(), CText("a"), CText("user")), 0);
    EXPECT_EQ(Value("a", "user", request.get()), "");
    EXPECT_EQ(Value("b", "user", request.get()), "1");
    EXPECT_EQ(state->PurgeVariables(request.get(), CText(), CText("user")), 0);
    EXPECT_EQ(Value("b", "user", request.get()), "");
}

// A request keeps what it read; reading again must still see every write since, whoever made it, and follow
// the request's keys.
TEST_F(Scopes, AVariableReadAgainSeesEveryChangeSinceTheLastRead) {
    TestRequest& r = *request;
    const std::unique_ptr<TestRequest> other = NewRequest();  // the same visitor's next request
    const auto assign = [&](TRequestContext* by, const char* name, const char* scope, const char* value) {
        EXPECT_EQ(state->AssignVariable(by, CText(name), CText(scope), CText(value), nullptr), 0) << value;
    };
    const auto read = [&](const char* name) { return Value(name, "", &r); };
    assign(&r, "x", "user", "1");
    EXPECT_EQ(read("x"), "1");
    // The second read may be answered from what the request kept, so it must match the first.
    EXPECT_EQ(read("x"), "1");
    // The write comes through another request, so the reader can't learn of it from its own
    // assignments.
    assign(other.get(), "x", "user", "2");
    EXPECT_EQ(read("x"), "2");
    // A local value hides the user's, although the kept answer came from the user scope. Purging
    // it must uncover the other request's 2, not the 1 read first.
    assign(&r, "x", "local", "3");
    EXPECT_EQ(read("x"), "3");
    EXPECT_EQ(state->PurgeVariables(&r, CText("x"), CText("local")), 0);
    EXPECT_EQ(read("x"), "2");
    userStore.SetScalarValue(nullptr, "x", "u1", "4", 1);  // the host, outside any request
    EXPECT_EQ(read("x"), "4");
    // A miss counts as a read too: if "absent" were remembered as missing, the 5 assigned next
    // would not be seen.
    EXPECT_EQ(read("absent"), "");
    assign(other.get(), "absent", "user", "5");
    EXPECT_EQ(read("absent"), "5");
    assign(&r, "x", "local", "6");
    EXPECT_EQ(read("x"), "6");
    // The 6 was stored under the key "loc". Under "loc2" there is no local x, so the search goes
    // on to the user's 4.
    r.SetKeys("dom", "loc2", "cook");
    EXPECT_EQ(read("x"), "4");
    r.AddSearchArgument("who", "u2");
    // The user key now expands to u2, who has no x, so a value kept for u1 must not be shown.
    r.SetUserKeyTemplates(CText("<@ARG who>"), CText());
    EXPECT_EQ(read("x"), "");
    // The same rule within one page: the first read finds nothing, the assignment prints nothing,
    // and both later reads give 7.
    EXPECT_EQ(Expand("<@VAR x>|<@ASSIGN x 7 SCOPE=user><@VAR x>|<@VAR x>"), "|7|7");
}

// A store whose clock the test sets.
class ClockedHeapStore : public VariableHeapStore {
  public:
    using VariableHeapStore::VariableHeapStore;
    uint32_t clock = 0;

  protected:
    // The store takes its time from this method, so a test can let a user reference expire without
    // waiting.
    uint32_t Now() const override { return clock; }
};

// A request over stores with clocks the test sets (a user reference expires after 11 clock units), its user
// holding x = 1.
class ClockedReads : public testing::Test {
  protected:
    void SetUp() override {
        // The tag table and dictionary are global, so they are built for each test and cleared in
        // TearDown. Pages can't be expanded before this.
        FillMetaTagHandlerTable();
        BuildTagDictionary();
        request.SetKeys("dom", "loc", "cook");
        request.SetUserKeyTemplates(CText("u1"), CText());
        userStore.SetScalarValue(nullptr, "x", "u1", "1", 1);
    }
    void TearDown() override {
        FreeTagDictionary();
        MetaTagHandlerTable.fill(nullptr);
    }

    // Reads (the first works out the user key, the next ones are kept), then reads once the clocks moved on
    // and once more after a purge that would take a user reference unread since the start: each gives
    // expected.
    void ExpectAliveAcrossAPurge(const std::function<std::string()>& read, const std::string& expected) {
        // Repeating the read at clock 0 makes sure that later reads can be answered from what the
        // request kept, which is the path under test.
        for (int time = 0; time < 3; ++time) EXPECT_EQ(read(), expected);
        for (ClockedHeapStore* store : {&userStore, &localStore}) store->clock = 100;
        EXPECT_EQ(read(), expected);
        // The read at 100 must have stamped the reference. At 110 it is then 10 units old and
        // survives, while one last stamped at 0 would be 110 units old and be purged.
        userStore.clock = 110;
        userStore.PurgeExpiredUsers();
        EXPECT_EQ(read(), expected);
    }

    // The order of these members matters: the state is built on the stores and the configuration,
    // and the request on the state. They are destroyed in reverse, so nothing outlives what it
    // refers to.
    ClockedHeapStore userStore{10};
    ClockedHeapStore localStore{10};
    ConfigFile configuration{"/nonexistent/vessa-test.cfg", "Directory"};
    TestServerState state{userStore, localStore, configuration};
    TestRequest request{state};
};

// Every read of a variable keeps its user reference alive, a read the request answers itself included.
TEST_F(ClockedReads, AVariableReadAgainKeepsItsUserReferenceAlive) {
    ExpectAliveAcrossAPurge(
        [&] {
            CText value;
            state.GetVariableValue(&request, CText("x"), CText(), value);
            return Str(value);
        },
        "1");
}

// A condition decided again from the kept reads reads its variable again once the clock moved on.
TEST_F(ClockedReads, AConditionDecidedAgainKeepsItsVariablesUserReferenceAlive) {
    ExpectAliveAcrossAPurge(
        [&] {
            // Expansion replaces the page's text with its result, so each read needs a fresh page.
            CText page("<@IF \"<@VAR x> = 1\">one<@ELSE>other</@IF>");
            request.ExpandMetaTags(page, -1, 0, 0, 1, 0);
            return Str(page);
        },
        "one");
}

// Each assignment asks the debug mode whether to record itself. Its "debugMode" read again once the clock
// of the store holding it moved on keeps that user reference alive, and once the reference expires the
// next assignment goes unrecorded: in the user store, and in the local store at the cookie key (which the
// assignments, at the local key, never stamp).
TEST_F(ClockedReads, TheDebugModeOfAssignmentsFollowsItsVariablesUserReference) {
    struct Case {
        ClockedHeapStore* store;
        const char* key;
    };
    // The count runs on through both cases, so every assignment has a new name and an earlier
    // recording can't satisfy the check for a later one.
    int assignments = 0;
    for (const auto& [store, key] : {Case{&userStore, "u1"}, Case{&localStore, "cook"}}) {
        SCOPED_TRACE(key);
        store->SetScalarValue(nullptr, "debugMode", key, "ForceOn", 7);
        // The cookie key "cook" is the one the second case stores its variable under, while the
        // assignments go to the local key "loc".
        request.SetKeys("dom", "loc", "cook");
        const auto recorded = [&] {
            const std::string name = "a" + std::to_string(++assignments);
            CText page(("<@ASSIGN " + name + " 1 SCOPE=local>").c_str());
            request.ExpandMetaTags(page, -1, 0, 0, 1, 0);
            return request.GetAssignedVariables().contains("local$" + name);
        };
        // Asks the store directly, so a reference that was purged is told apart from a debug mode
        // the request merely remembers.
        const auto stored = [&] {
            std::unique_ptr<Variable> copy;
            store->GetVariable("debugMode", key, &copy);
            return copy != nullptr;
        };
        EXPECT_TRUE(recorded());
        // The clocks are moved by steps, not set, because the second case starts where the first
        // stopped: the user store at 210 and the local store at 100.
        for (ClockedHeapStore* each : {&userStore, &localStore}) each->clock += 100;
        EXPECT_TRUE(recorded());
        // Ten units after the last recorded assignment the reference is still within its life,
        // provided that assignment's read stamped it.
        store->clock += 10;
        store->PurgeExpiredUsers();
        EXPECT_TRUE(stored());
        EXPECT_TRUE(recorded());
        // This goes well past the 11 units, so the purge removes the variable. The first case thus
        // leaves no debug mode in the user store that could answer for the second.
        store->clock += 100;
        store->PurgeExpiredUsers();
        EXPECT_FALSE(recorded());
    }
}

using Configuration = EngineTest;

TEST_F(Configuration, TheSetterValidatesAndRewritesValues) {
    // The rows run in order on one state, so a refused value must leave the earlier one: "-3"
    // keeps the 0 set just before it, and an empty userKey keeps its default. Accepted values may
    // be rewritten: ",;" is cut to one character, "  EURO " is trimmed and cut to "EUR", and
    // 2000000 is stored as 331.
    const std::tuple<const char*, const char*, int16_t, const char*> cases[] = {
        {"decimalChar", ",;", 0, ","},
        {"currencyChar", "  EURO ", 0, "EUR"},
        {"variableTimeout", "abc", -604, ""},
        {"variableTimeout", "0", 0, "0"},
        {"variableTimeout", "-3", -604, "0"},
        {"dataSourceLife", "2000000", 0, "331"},
        {"cacheSize", "1.5", -604, ""},
        {"cacheSize", "4096", 0, "4096"},
        {"stripChars", "maybe", -604, ""},
        {"debugMode", "ForceOff", 0, "ForceOff"},
        {"loggingLevel", "LogLevel9", -604, ""},
        {"userKey", "", -604, "<@ARG uid>"},
        {"variableTimeoutTrigger", "1", -604, ""},
        {"listenerPort", "80", 0, "80"},
        {"validHosts", "x", -604, ""},
        {"dsConfigSomething", "x", 0, "x"},
    };
    for (const auto& [name, value, status, stored] : cases) {
        EXPECT_EQ(state->AssignVariable(request.get(), CText(name), CText("system"), CText(value), nullptr),
                  status)
            << name << "=" << value;
        EXPECT_EQ(Value(name, "system"), stored) << name;
    }
    // Eight rows are refused with -604 but only two errors are reported, so a caller must look at
    // the status to notice the others.
    EXPECT_EQ(ErrorNumbers(), (std::vector<int32_t>{-8, -8}));
}

TEST_F(Configuration, SettingsTakeEffect) {
    TestRequest& r = *request;
    // The level's name is accepted in lower case. Turning logging off is announced to the host
    // exactly once.
    EXPECT_EQ(state->AssignVariable(&r, CText("loggingLevel"), CText("sys"), CText("nologging"), nullptr), 0);
    EXPECT_EQ(state->loggingStops, 1);
    EXPECT_EQ(state->AssignVariable(&r, CText("loggingLevel"), CText("sys"), CText("LogLevel2"), nullptr), 0);
    EXPECT_EQ(state->GetLoggingLevel(), 2);
    state->AssignVariable(&r, CText("dateFormat"), CText("system"), CText("%d"), nullptr);
    EXPECT_THAT(state->changedFormats, ElementsAre("date %d"));
    // Although the scope is "system", this one changes the results of the request that assigns it.
    state->AssignVariable(&r, CText("results"), CText("system"), CText("done"), nullptr);
    EXPECT_EQ(Str(r.Results()), "done");
    // A template a request stores is its text: it is not expanded again.
    state->AssignVariable(&r, CText("userKey"), CText("system"), CText("<@ARG other>"), nullptr);
    r.AddSearchArgument("other", "u2");
    CText key;
    r.GetUserKey(key);
    EXPECT_EQ(Str(key), "<@ARG other>");
    // The timeout is kept in a global of the process, not in the server state.
    state->AssignVariable(&r, CText("queryTimeout"), CText("system"), CText("45"), nullptr);
    EXPECT_EQ(ProcessQueryTimeout.load(), 45u);
    state->AssignVariable(&r, CText("cache"), CText("system"), CText("false"), nullptr);
    EXPECT_FALSE(state->IsCacheEnabled());
    // Only the text after the last double tab is compared, which leaves out whatever the log puts
    // before the message.
    EXPECT_EQ(state->serverLog.back().substr(state->serverLog.back().rfind("\t\t") + 2),
              "[Warning] Caching is off, caches have been flushed.\n");
}

TEST_F(Configuration, EachAcceptedAssignmentRewritesTheOwnerOnlyFileUnlessLocked) {
    ASSERT_EQ(state->AssignVariable(request.get(), CText("mailServer"), CText("system"), CText("smtp.test"),
                                    nullptr),
              0);
    std::string written = ReadFile(configPath);
    // The file holds setting names in capitals, whatever the spelling of the assignment.
    EXPECT_NE(written.find("MAILSERVER=smtp.test"), std::string::npos) << written;
    struct stat status {};
    ASSERT_EQ(stat(configPath.c_str(), &status), 0);
    // Only the owner may read or write the file, which matters because settings such as
    // configPasswd are secrets.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The lock stops the saving, not the setting: mailPort is in force as 25 but does not reach
    // the file.
    state->SetConfigurationWriteLock(true);
    state->AssignVariable(request.get(), CText("mailPort"), CText("system"), CText("25"), nullptr);
    EXPECT_EQ(ReadFile(configPath).find("MAILPORT"), std::string::npos);
    EXPECT_EQ(Value("mailPort", "system"), "25");
}

TEST_F(Configuration, AFailedSaveIsReportedWithTheSystemsText) {
    std::filesystem::create_directories(configPath);  // a folder where the file should be
    state->AssignVariable(request.get(), CText("mailServer"), CText("system"), CText("x"), nullptr);
    // The setting itself may be fine, so the failed save shows up as an error on the request, with
    // a detail text that must not be empty.
    ASSERT_EQ(ErrorNumbers(), std::vector<int32_t>{-116});
    EXPECT_STRNE(request->GetErrors()[0].detail, "");
}

TEST_F(Configuration, ADataSourceArrayBecomesItsFileWithoutBadRows) {
    const std::string dsPath = (folder / "ds.ini").string();
    SetSystem("dsConfigFile", dsPath.c_str());
    std::unique_ptr<Variable> rows;
    localStore.GetOrCreateArray(&rows, "source", "loc", 4, 3);
    // Two rows must be dropped: "nodot" has no dot to part the type from the name, and "bogus" is
    // not a type that is accepted. The other two become the sources shop and hr.
    const char* cells[4][3] = {
        {"odbc.shop", "5", "false"}, {"nodot", "1", "1"}, {"bogus.x", "1", "1"}, {"ORACLE.hr", "2", "true"}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            localStore.SetArrayCell(rows.get(), row + 1, column + 1, cells[row][column],
                                    static_cast<uint32_t>(std::strlen(cells[row][column])));
    // An assignment takes text, so the array is passed by its reference, which the setter resolves
    // back to the rows.
    const CText reference = request->MakeObjectReference(*rows);
    ASSERT_EQ(state->AssignVariable(request.get(), CText("dsConfig"), CText("system"), reference, nullptr),
              0);
    // The list at the top names hr before shop, while the sections keep the order of the rows. The
    // type keeps the letter case it was given.
    EXPECT_EQ(ReadFile(dsPath),
              "[Data Sources]\nhr=\nshop=\n\n[shop]\nMAXCONNECTIONS=5\nSINGLETHREADED=false\nTYPE=odbc\n\n"
              "[hr]\nMAXCONNECTIONS=2\nSINGLETHREADED=true\nTYPE=ORACLE\n\n");
}

class Caches : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::copy_file(std::string(VESSA_FIXTURES_DIR) + "/appfile/minimal.vaf",
                                   folder / "app.vaf");
        std::ofstream(folder / "part.inc") << "included <@ARG uid>";
    }
    // Moves the time from where it stands by whole seconds, so a change is noticed however quickly
    // the test gets here.
    void Touch(const char* name, int seconds) {
        const auto path = folder / name;
        std::filesystem::last_write_time(
            path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
    }
};

TEST_F(Caches, ADocumentIsCachedUntilItsFileChangesAndARequestUsingTheOldOneKeepsIt) {
    TQueryDocument* first = state->GetApplicationDocument(CText("app.vaf"), request.get());
    ASSERT_NE(first, nullptr);
    // The name is decoded before the lookup: "%2e" is a dot, so this finds the same cached
    // document and adds a second use.
    TQueryDocument* again = state->GetApplicationDocument(CText("app%2evaf"), request.get());
    EXPECT_EQ(again, first);
    EXPECT_EQ(state->GetStatistics()[12], 2);
    // File names differ by letter case: another spelling is another file, here a missing one.
    EXPECT_EQ(state->GetApplicationDocument(CText("APP.vaf"), request.get()), nullptr);
    // Gives back one of the two uses. The other one still belongs to first, which therefore stays
    // valid after the reload.
    state->ReleaseApplicationDocument(again);
    Touch("app.vaf", 5);
    TQueryDocument* reloaded = state->GetApplicationDocument(CText("app.vaf"), request.get());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, first);
    EXPECT_FALSE(first->IsCached());
    EXPECT_EQ(first->GetCacheUseCount(), 1);   // still the old request's
    state->ReleaseApplicationDocument(first);  // deleted now; the sanitizers check it
    state->ReleaseApplicationDocument(reloaded);
    // The document is released but still cached, so its size can be read. The replaced one no
    // longer counts towards the total.
    EXPECT_EQ(state->GetCachedBytes(), reloaded->GetSizeEstimate());
}

TEST_F(Caches, SizeLimitsMemoryLowAndPathsWithNul) {
    TQueryDocument* document = state->GetApplicationDocument(CText("app.vaf"), request.get());
    ASSERT_NE(document, nullptr);
    const int32_t size = document->GetSizeEstimate();
    state->ReleaseApplicationDocument(document);
    // Without the flush the copy cached under the old limit could be served, and the new limit
    // would not be tried.
    state->FlushDocumentCache(nullptr);
    state->SetCacheSize(size);  // exactly as large as the limit: served, not cached
    document = state->GetApplicationDocument(CText("app.vaf"), request.get());
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->IsCached());
    state->ReleaseApplicationDocument(document);
    EXPECT_EQ(state->GetCachedBytes(), 0);

    // "%00" decodes to a NUL. If the path were cut there, it would name app.vaf, which exists, so
    // the whole name must be refused.
    EXPECT_EQ(state->GetApplicationDocument(CText("app.vaf%00.txt"), request.get()), nullptr);
    CText text;
    std::string withNul = (folder / "part.inc").string() + std::string(1, '\0') + "x";
    CText nulPath;
    // The length is given because a plain C string would end at the NUL and lose the part under
    // test.
    nulPath.Assign(withNul.data(), static_cast<uint32_t>(withNul.size()));
    EXPECT_EQ(state->GetIncludeFile(nulPath, text, request.get()), -2);

    // Short of memory, the state gives no document and reports -1.
    state->memoryLow = true;
    EXPECT_EQ(state->GetApplicationDocument(CText("app.vaf"), request.get()), nullptr);
    EXPECT_EQ(ErrorNumbers().back(), -1);
}

TEST_F(Caches, IncludeTextsAreCachedAndReloadedAfterAChange) {
    // Include paths are relative to the site's folder.
    const CText path("part.inc");
    CText text;
    ASSERT_EQ(state->GetIncludeFile(path, text, request.get()), 0);
    EXPECT_EQ(Str(text), "included <@ARG uid>");
    // The cache holds the text as it is in the file, with its tag unexpanded: 9 characters and the
    // 10 of the tag make 19.
    EXPECT_EQ(state->GetCachedBytes(), 19);
    std::ofstream((folder / "part.inc").string()) << "changed";
    Touch("part.inc", 5);
    ASSERT_EQ(state->GetIncludeFile(path, text, request.get()), 0);
    EXPECT_EQ(Str(text), "changed");
    // The old text's 19 bytes are taken off when the new one comes in, leaving the 7 of "changed".
    EXPECT_EQ(state->GetCachedBytes(), 7);
    EXPECT_EQ(state->GetIncludeFile(CText(), text, request.get()), -8);
    EXPECT_EQ(state->GetIncludeFile(CText("missing.inc"), text, request.get()), -2);

    request->ReportError(-1, nullptr);  // not enough memory: both caches go
    EXPECT_EQ(state->GetCachedBytes(), 0);
}

// A file rewritten within the same second as it was cached, or replaced by another file of the same size
// and time, is read again.
TEST_F(Caches, ARewriteInTheSameSecondOrAReplacementIsReadAgain) {
    const auto keepTime = [this](const char* name, const std::filesystem::file_time_type& time) {
        std::filesystem::last_write_time(folder / name, time);
    };
    // The smallest step of the file clock: a cache comparing whole seconds would see no change.
    const auto nanosecondLater = [](const std::filesystem::file_time_type& time) {
        return time + std::chrono::nanoseconds(1);
    };
    const CText include("part.inc");
    CText text;
    ASSERT_EQ(state->GetIncludeFile(include, text, request.get()), 0);
    auto time = std::filesystem::last_write_time(folder / "part.inc");
    std::ofstream(folder / "part.inc") << "changed <@ARG uid>";  // the same size
    // The new time is kept in the variable as well, because the replacement below must carry
    // exactly the same one.
    keepTime("part.inc", time = nanosecondLater(time));
    ASSERT_EQ(state->GetIncludeFile(include, text, request.get()), 0);
    EXPECT_EQ(Str(text), "changed <@ARG uid>");
    // This text and the one it replaces are both 18 bytes long and get the same time, so size and
    // modification time can't tell them apart. Only something else about the file, such as its
    // identity after the rename, shows that it is another one.
    std::ofstream(folder / "other.inc") << "replaced <@ARG ui>";
    keepTime("other.inc", time);
    std::filesystem::rename(folder / "other.inc", folder / "part.inc");
    ASSERT_EQ(state->GetIncludeFile(include, text, request.get()), 0);
    EXPECT_EQ(Str(text), "replaced <@ARG ui>");

    TQueryDocument* first = state->GetApplicationDocument(CText("app.vaf"), request.get());
    ASSERT_NE(first, nullptr);
    state->ReleaseApplicationDocument(first);
    // Only the time changes here, not the content, and that alone must bring a new document.
    keepTime("app.vaf", nanosecondLater(std::filesystem::last_write_time(folder / "app.vaf")));
    TQueryDocument* again = state->GetApplicationDocument(CText("app.vaf"), request.get());
    EXPECT_NE(again, first);
    state->ReleaseApplicationDocument(again);
}

// While a folder of the site is swapped, again and again, with a link to a folder outside it, an include
// through that folder shows the site's file or nothing, never the file outside.
TEST_F(Caches, AnIncludeCannotBeRacedOutOfTheSiteFolder) {
    // The folder lies beside the site's, not in it, so the test has to remove it itself at the
    // end.
    const std::filesystem::path outside = folder.string() + "-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "passwd") << "outside";
    std::filesystem::create_directories(folder / "d");
    std::ofstream(folder / "d" / "passwd") << "site";
    std::filesystem::create_directory_symlink(outside, folder / "link");
    CText text;
    // Shows that the include works before the race begins, so an empty text later comes from the
    // swapping and not from a wrong path.
    ASSERT_EQ(state->GetIncludeFile(CText("d/passwd"), text, request.get()), 0);
    ASSERT_EQ(Str(text), "site");
    constexpr int kSwaps = 2000;
    std::atomic<bool> swapping{true};
    BoundedThread swapper([&] {
        for (int i = 0; i < kSwaps; ++i)
            renameat2(AT_FDCWD, (folder / "d").c_str(), AT_FDCWD, (folder / "link").c_str(), RENAME_EXCHANGE);
        swapping = false;
    });
    std::set<std::string> shown;
    int reads = 0;
    for (; swapping; ++reads) {
        // An include that fails may leave the text alone, so without clearing it the last round's
        // text would be counted again.
        text.Clear();
        state->GetIncludeFile(CText("d/passwd"), text, request.get());
        shown.insert(Str(text));
    }
    // The thread must be done before the folder it swaps in is removed.
    swapper.join();
    std::filesystem::remove_all(outside);
    EXPECT_EQ(shown.count("outside"), 0u) << "after " << reads << " reads";
}

using ParallelRequests = Caches;

TEST_F(ParallelRequests, ThreadsExpandAndAssignAgainstOneServerState) {
    // One state is shared by four threads that assign, expand, log, and load and flush documents
    // at once. Besides the final pages, the test relies on crashes or a sanitizer to show a race.
    state->SetLoggingLevel(2);
    constexpr int kThreads = 4;
    // Holds the threads until all have made their request, so that their loops overlap.
    std::latch ready(kThreads);
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<std::string> pages(kThreads);
    std::vector<BoundedThread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            std::unique_ptr<TestRequest> own = NewRequest();
            // Each thread has its own local key, loc0 to loc3, so the n of one is not overwritten
            // by another although the user is the same.
            own->SetKeys("dom", ("loc" + std::to_string(t)).c_str(), "cook");
            ready.arrive_and_wait();
            for (int i = 0; i < 50; ++i) {
                CText page(("<@SET n <@ARG uid>-" + std::to_string(t) + " SCOPE=local><@VAR n>").c_str());
                own->ExpandMetaTags(page, -1, 0, 0, 1, 0);
                pages[t] = Str(page);
                TQueryDocument* document = state->GetApplicationDocument(CText("app.vaf"), own.get());
                state->ReleaseApplicationDocument(document);
                // In rounds 0, 10, 20, 30 and 40 the cache is emptied while other threads may be
                // holding the document, which has to stay valid until they release it.
                if (i % 10 == 0) state->FlushDocumentCache(own.get());
                own->WriteLog("[Warning] parallel");
            }
        });
    }
    for (BoundedThread& thread : threads) thread.join();
    // What remains is the page of the last round: thread 2 must end with "u1-2", its own value and
    // no other thread's.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(pages[t], "u1-" + std::to_string(t));
}

}  // namespace
