// The computing tags where a case file cannot reach: the shared random seed, counters stepped by many
// requests at once, and data-source literals against real databases.

#include <algorithm>
#include <clocale>
#include <set>
#include <thread>

#include "../datasources/OdbcTestDatabases.h"
#include "EngineTestHost.h"
#include "ThreadWaits.h"
#include "datasources/calc/CalcServices.h"
#include "engine/VariableSlots.h"

namespace {

class ComputeTags : public CalcEngineTest {};

TEST_F(ComputeTags, RandomFollowsTheGeneratorFromTheSharedSeed) {
    state->RandomSeed() = 1;
    // r = 41, 18467, 6334, 26500: alone, then scaled to 1..6, then between reversed bounds.
    EXPECT_EQ(Expand("<@RANDOM>|<@RANDOM LOW=1 HIGH=6>|<@RANDOM LOW=9 HIGH=3>|<@RANDOM LOW=-4 HIGH=10>"),
              "41|4|4|8");
    EXPECT_EQ(state->RandomSeed().load(), 3884216597u);
    // Another request continues the same sequence.
    request = NewRequest();
    state->RandomSeed() = 1;
    EXPECT_EQ(Expand("<@RANDOM>"), "41");
}

TEST_F(ComputeTags, CountersSteppedByConcurrentRequestsLoseNoStep) {
    Expand("<@ASSIGN counter 0 SCOPE=user>");
    std::vector<BoundedThread> threads;
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back([this] {
            std::unique_ptr<TestRequest> own = NewRequest();
            for (int step = 0; step < 1000; ++step) {
                CText page("<@NEXTVAL counter SCOPE=user>");
                own->ExpandMetaTags(page, -1, 0, 0, 1, 0);
            }
        });
    for (BoundedThread& thread : threads) thread.join();
    EXPECT_EQ(Value("counter", "user", request.get()), "8000");
}

TEST_F(ComputeTags, RegularExpressionsReadBytesWhateverTheProgramLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    // Under a UTF-8 locale "." would take the two bytes of the letter as one character.
    const std::string page =
        Expand("<@REGEX \"\xC3\xA9\" \"^.$\" TYPE=E>|<@REGEX \"\xC3\xA9\" \"^..$\" TYPE=E CSUFFIX=,>");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(page, "M|\xC3\xA9,1,2,");
}

TEST_F(ComputeTags, ArrayTooLargeToCountIsRefusedWithoutAllocating) {
    EXPECT_EQ(Expand("<@ARRAY 70000 70000>"), "<@ARRAY 70000 70000>");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>{-611});
    ASSERT_EQ(request->GetErrors().size(), 1u);
    EXPECT_STREQ(request->GetErrors()[0].detail, "70000 x 70000, at most 4000000 cells");
    EXPECT_EQ(localStore.CountVariables("loc"), 0);
}

TEST_F(ComputeTags, ErrorDetailsNameTheTagAndTheReason) {
    Expand("<@ASSIGN t \"<@ARRAY VALUE='a,1;b,2'>\"><@ASSIGN one \"<@ARRAY VALUE='a;b'>\">");
    Expand(
        "<@SORT t COLS=\"1 ASCENDING\"><@UNION t t COLS=\"1 ASCENDING\"><@DISTINCT t COLS=\", 1\">"
        "<@SORT one COLS=\"1,1\"><@SORT t COLS=\"1,\"><@SORT t COLS=0><@TRANSPOSE nope><@UNION t one>"
        "<@ARRAY VALUE=a;b RDELIM=; CDELIM=;><@ARRAY 2 2 VALUE=a,b;c>");
    std::vector<std::string> details;
    for (const TErrorRecord& record : request->GetErrors()) details.emplace_back(record.detail);
    EXPECT_EQ(details,
              (std::vector<std::string>{
                  "@SORT: Invalid type or direction specified", "@UNION: Invalid type specified",
                  "@DISTINCT: Column name or number must be specified first",
                  "@SORT: Invalid column specified", "@SORT: Column name or number must be specified first",
                  "@SORT: Invalid column specified", "In @TRANSPOSE, ARRAY attribute.",
                  "In @UNION, ARRAY1 and ARRAY2 attribute.", "Row: ; Column: ;", "a,b;c"}));
}

// An array a tag makes and shows in body text is done with once shown: it leaves nothing in the local store.
// One whose reference goes into an attribute stays, for the tag that takes it.
TEST_F(ComputeTags, ArraysShownInBodyTextLeaveNothingInTheLocalStore) {
    Expand("<@ASSIGN a <@ARRAY VALUE=\"3,x;1,y;2,x\"> SCOPE=local>");
    const int32_t stored = localStore.CountVariables("loc");
    const std::pair<const char*, const char*> shown[] = {
        {"<@ARRAY 2 2>", "ARRAY"},
        {"<@MAP a \"[#2]\">", "MAP"},
        {"<@FILTER a \"#1 > 1\">", "FILTER"},
        {"<@TRANSPOSE a>", "TRANSPOSE"},
        {"<@DISTINCT a COLS=2>", "DISTINCT"},
        {"<@UNION a a>", "UNION"},
    };
    for (const auto& [tag, label] : shown) {
        EXPECT_NE(Expand(tag), tag) << label;
        EXPECT_EQ(localStore.CountVariables("loc"), stored) << label;
    }
    EXPECT_EQ(Expand("<@ASSIGN b <@MAP a \"[#2]\"> SCOPE=local><@VAR b[2,1]>"), "[y]");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>());
}

// An array a tag makes only to show in body text changes no store: variables of the page named as the tag's
// temporary arrays are named keep their values, and what a request has read stays kept.
TEST_F(ComputeTags, ArraysShownInBodyTextChangeNoStore) {
    Expand("<@ASSIGN a <@ARRAY VALUE=\"3,x;1,y;2,x\"> SCOPE=local>");
    for (int i = 0; i < 40; ++i) {
        const std::string name = "__t" + std::to_string(i);
        std::unique_ptr<Variable> copy;
        localStore.SetScalarValue(&copy, name.c_str(), "loc", "page's", 6);
    }
    const char* const shown[] = {
        "<@ARRAY 2 2>",
        "<@ARRAY VALUE=\"1,2;3,4\">",
        "<@MAP a \"[#2]\">",
        "<@FILTER a \"#1 > 1\">",
        "<@TRANSPOSE a>",
        "<@DISTINCT a COLS=2>",
        "<@UNION a a>",
        "<@INTERSECT a a>",
        "<@TOKENIZE \"p q r\" \" \">",
        "<@REGEX abc \"(b)\" TYPE=E>",
        "<@ARG x TYPE=ARRAY>",
        "<@ARGNAMES>",
        "<@VARNAMES SCOPE=local>",
    };
    const VariableSlots::Stamp before = VariableSlots::StoresStamp(userStore, localStore);
    for (const char* tag : shown) {
        EXPECT_NE(Expand(tag), tag) << tag;
        EXPECT_EQ(VariableSlots::StoresStamp(userStore, localStore), before) << tag;
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Expand("<@VAR __t" + std::to_string(i) + " SCOPE=local>"), "page's") << i;
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>());
}

// Rows pushed, added, popped and deleted leave nothing in the local store but the array they change.
TEST_F(ComputeTags, ArrayRowTagsLeaveNoArrayOfTheirOwnInTheLocalStore) {
    Expand("<@PUSH s 1 SCOPE=local>");
    const int32_t stored = localStore.CountVariables("loc");
    const char* const tags[] = {
        "<@PUSH s 2 SCOPE=local>", "<@UNSHIFT s 0 SCOPE=local>", "<@ADDROWS s 9 POSITION=2 SCOPE=local>",
        "<@POP s SCOPE=local>",    "<@SHIFT s SCOPE=local>",     "<@DELROWS s NUM=1 SCOPE=local>"};
    for (const char* tag : tags) {
        Expand(tag);
        EXPECT_EQ(localStore.CountVariables("loc"), stored) << tag;
    }
    EXPECT_EQ(Expand("<@VAR s SCOPE=local CSUFFIX=,>"), "1,");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>());
}

// Each row tag changes the stored array where it is, in the local and the user scope alike: the rows it
// does not take keep their very cells (no copy of the array is made), and a variable that shares the
// array's cells keeps its rows whatever the tag does to them.
TEST_F(ComputeTags, ArrayRowTagsChangeTheStoredArrayInPlace) {
    struct Case {
        const char* tag;
        std::string after[3];  // "rows:cells" after the tag on 0, 1 and 3 rows ("1,a", "2,b", "3,c")
        int keptRows[3];       // of those rows, the ones still there
    };
    const Case cases[] = {
        {"<@PUSH s \"<@ARRAY VALUE='p,q'>\"", {"1:p,q,/", "2:1,a,/p,q,/", "4:1,a,/2,b,/3,c,/p,q,/"}, {0, 1, 3}},
        {"<@UNSHIFT s \"<@ARRAY VALUE='p,q'>\"", {"1:p,q,/", "2:p,q,/1,a,/", "4:p,q,/1,a,/2,b,/3,c,/"}, {0, 1, 3}},
        {"<@ADDROWS s \"<@ARRAY VALUE='p,q'>\" POSITION=1",
         {"1:p,q,/", "2:1,a,/p,q,/", "4:1,a,/p,q,/2,b,/3,c,/"},
         {0, 1, 3}},
        {"<@POP s", {":", ":", "2:1,a,/2,b,/"}, {0, 0, 2}},
        {"<@SHIFT s", {":", ":", "2:2,b,/3,c,/"}, {0, 0, 2}},
        {"<@DELROWS s POSITION=2", {"0:", "1:1,a,/", "2:1,a,/3,c,/"}, {0, 1, 2}},
    };
    // No tag makes an array without rows; a search that finds none leaves one in the store.
    const std::string sources[] = {"", "<@ARRAY VALUE='1,a'>", "<@ARRAY VALUE='1,a;2,b;3,c'>"};
    const std::pair<std::string, VariableStore*> scopes[] = {{"local", &localStore}, {"user", &userStore}};
    for (const auto& [scope, store] : scopes) {
        const std::string key = scope == "local" ? "loc" : "u1", inScope = " SCOPE=" + scope;
        for (const Case& row : cases) {
            for (size_t size = 0; size < 3; ++size) {
                const std::string label = row.tag + inScope + " on " + std::to_string(size);
                if (size == 0) {
                    std::unique_ptr<Variable> made;
                    store->GetOrCreateArray(&made, "s", key.c_str(), 0, 2);
                } else {
                    Expand("<@ASSIGN s \"" + sources[size] + "\"" + inScope + ">");
                }
                Expand("<@ASSIGN other \"<@VAR s" + inScope + ">\"" + inScope + ">");
                const std::string shown = " CSUFFIX=, RSUFFIX=/>";
                const std::string other = Expand("<@VAR other" + inScope + shown);
                std::unique_ptr<Variable> before;
                store->GetVariable("s", key.c_str(), &before);
                ASSERT_NE(AsArray(before), nullptr) << label;
                Expand(row.tag + inScope + ">");
                EXPECT_EQ(Expand("<@VARINFO s rows" + inScope + ">:<@VAR s" + inScope + shown), row.after[size])
                    << label;
                EXPECT_EQ(Expand("<@VAR other" + inScope + shown), other) << label;
                std::unique_ptr<Variable> after;
                store->GetVariable("s", key.c_str(), &after);
                if (const Array* changed = AsArray(after)) {
                    std::set<const char*> cellsBefore;
                    for (int32_t r = 1; r <= static_cast<int32_t>(AsArray(before)->GetRows()); ++r)
                        for (int32_t c = 1; c <= 2; ++c) cellsBefore.insert(AsArray(before)->GetCellData(r, c));
                    int kept = 0;
                    for (int32_t r = 1; r <= static_cast<int32_t>(changed->GetRows()); ++r)
                        for (int32_t c = 1; c <= 2; ++c) kept += cellsBefore.count(changed->GetCellData(r, c));
                    EXPECT_EQ(kept, 2 * row.keptRows[size]) << label;
                }
            }
        }
    }
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>());
}

// A row tag counts the cells it adds against the request's bound of all array cells, not the array's.
TEST_F(ComputeTags, RowsPushedCountOnlyTheirCellsAgainstTheRequestsBound) {
    RequestLimits limits;
    limits.requestArrayCells = 100;
    request->SetLimits(limits);
    Expand("<@ASSIGN s <@ARRAY 40 1>>");
    std::string page;
    for (int i = 0; i < 50; ++i) page += "<@PUSH s x>";
    Expand(page);
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>());
    EXPECT_EQ(Expand("<@VARINFO s rows>"), "90");
}

TEST_F(ComputeTags, LiteralsWithoutDataSourceAreTheRawValues) {
    SetSystem("dateFormat", "%Y-%m-%d");
    request->SetNumberFormats(CText("."), CText(","), CText("$"));
    EXPECT_EQ(Expand("[<@DBMS>][<@DSTYPE>][<@DSDATE '<@ARG uid>'>][<@DSNUM \"$1,234.5\">][<@DSNUM 'a,b'>]"),
              "[][][<@ARG uid>][1234.5][a,b]");
}

class DataSourceLiterals : public ComputeTags, public testing::WithParamInterface<OdbcDatabase> {
  protected:
    void SetUp() override {
        if (GetParam().dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty())
            GTEST_SKIP() << "no PostgreSQL server for this run";
        ComputeTags::SetUp();
        source = OpenDataSource(GetParam());
        request->SetCurrentDataSource(source.get());
        SetSystem("dateFormat", "%Y-%m-%d");
        SetSystem("timeFormat", "%H:%M:%S");
        SetSystem("timestampFormat", "%Y-%m-%d %H:%M:%S");
    }
    void TearDown() override {
        if (source == nullptr) return;
        request->SetCurrentDataSource(nullptr);
        source->DisconnectCounted(1);
        source.reset();
        ComputeTags::TearDown();
    }

    // The value the database reads from the literal, dates with "-" whatever separator the data source
    // shows them with.
    std::string Selected(const std::string& literal) {
        std::string value = Query(*source, ("SELECT " + literal).c_str());
        std::replace(value.begin(), value.end(), '/', '-');
        return value;
    }

    std::unique_ptr<TODBCDataSource> source;
};

TEST_P(DataSourceLiterals, NameTheDatabaseAndWriteLiteralsItReads) {
    const std::string dbms = Expand("<@DBMS>");
    EXPECT_EQ(dbms.rfind(GetParam().label, 0), 0u) << dbms;
    EXPECT_NE(dbms.find('/'), std::string::npos) << dbms;
    EXPECT_EQ(Expand("<@DSTYPE>"), "ODBC");

    const std::string date = Expand("<@DSDATE 2000-01-31>");
    EXPECT_EQ(date, "{ d '2000-01-31' }");
    EXPECT_EQ(Expand("<@DSDATE 31.01.2000 INFORMAT=%d.%m.%Y>"), date);
    EXPECT_EQ(Expand("<@DSDATE \"'2000-01-31'\">"), date);
    const std::string time = Expand("<@DSTIME 10:20:30>");
    EXPECT_EQ(time, "{ t '10:20:30' }");
    const std::string stamp = Expand("<@DSTIMESTAMP \"2000-01-31 10:20:30\">");
    EXPECT_EQ(stamp, "{ ts '2000-01-31 10:20:30' }");
    request->SetNumberFormats(CText("."), CText(","), CText("$"));
    const std::string number = Expand("<@DSNUM \"$1,234.5\">");
    EXPECT_EQ(number, "1234.5");

    EXPECT_NE(Selected(date).find("2000-01-31"), std::string::npos);
    EXPECT_NE(Selected(time).find("10:20:30"), std::string::npos);
    EXPECT_NE(Selected(stamp).find("2000-01-31 10:20:30"), std::string::npos);
    EXPECT_NE(Selected(number + " * 2").find("2469"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Databases, DataSourceLiterals, testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const testing::TestParamInfo<OdbcDatabase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
