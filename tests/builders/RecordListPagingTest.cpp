// The record list a Search Builder builds, with the real Next/Previous template, run page by page through
// the engine over a real SQLite table: each page's forms lead to the next and previous pages of the same
// search, and what they carry of the visitor's request stays data.

#include "BuilderTestSupport.h"
#include "builders/SearchBuilder.h"
#include "datasources/OdbcTestDatabases.h"
#include "datasources/calc/CalcServices.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "engine/LoopBlock.h"
#include "engine/MetaTagHandlerTable.h"
#include "engine/StandaloneEngineHost.h"
#include "foundation/ConfigFile.h"
#include "model/TagDictionary.h"
#include "model/specs/SearchSpecification.h"
#include "projects/Snippet.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>

namespace {

// The builder templates as the program first writes them, from the snippet table.
class ResourceSnippets : public ISnippetView {
  public:
    bool GetSnippetText(int32_t resourceId, QByteArray& text) const override {
        CSnippet snippet;
        if (!snippet.LoadFromResource(resourceId)) return false;
        text = snippet.GetText();
        return true;
    }
    void ClearColumnSnippets() override {}
    void FillColumnSnippets(const QStringList&) override {}
};

using Arguments = std::vector<std::pair<std::string, std::string>>;

// The arguments in name order (the engine lists a request's argument names in its own order).
Arguments Sorted(Arguments arguments) {
    std::stable_sort(arguments.begin(), arguments.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return arguments;
}

// What a browser sends for a form or a link: the arguments of its URL's query and those it posts.
struct Submission {
    Arguments query;
    Arguments posted;
};

std::string DecodeHtml(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    std::string decoded;
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : kEntities)
            if (text.compare(at, std::strlen(entity), entity) == 0) {
                decoded += character;
                at += std::strlen(entity);
                replaced = true;
                break;
            }
        if (!replaced) decoded += text[at++];
    }
    return decoded;
}

Arguments QueryArguments(const std::string& query) {
    Arguments arguments;
    std::stringstream pairs(query);
    for (std::string pair; std::getline(pairs, pair, '&');) {
        const size_t equals = pair.find('=');
        arguments.emplace_back(pair.substr(0, equals),
                               equals == std::string::npos ? "" : pair.substr(equals + 1));
    }
    return arguments;
}

// The form whose submit button's label begins with label: its action's query and its hidden fields as a
// browser reads them. The fields must have exactly the shape the template writes; anything that broke out
// of an attribute fails to read.
std::optional<Submission> ReadForm(const std::string& page, const std::string& label) {
    static const std::regex kForm(
        "<FORM ACTION=\"[^\"?]*\\?([^\"]*)\" METHOD=\"POST\">\\s*((?:<INPUT TYPE=HIDDEN "
        "NAME='[^'<>\"]*' VALUE='[^'<>\"]*'>\\s*)*)<INPUT TYPE=\"SUBMIT\" VALUE=\"([^\"]*)\">");
    static const std::regex kHidden("<INPUT TYPE=HIDDEN NAME='([^']*)' VALUE='([^']*)'>");
    for (std::sregex_iterator form(page.begin(), page.end(), kForm), end; form != end; ++form) {
        if ((*form)[3].str().rfind(label, 0) != 0) continue;
        Submission submission{QueryArguments(DecodeHtml((*form)[1].str())), {}};
        const std::string fields = (*form)[2].str();
        for (std::sregex_iterator field(fields.begin(), fields.end(), kHidden); field != end; ++field)
            submission.posted.emplace_back(DecodeHtml((*field)[1].str()), DecodeHtml((*field)[2].str()));
        return submission;
    }
    return std::nullopt;
}

// The submit labels of a page's forms, in page order.
std::vector<std::string> ButtonLabels(const std::string& page) {
    static const std::regex kSubmit("<INPUT TYPE=\"SUBMIT\" VALUE=\"([^\"]*)\">");
    std::vector<std::string> labels;
    for (std::sregex_iterator submit(page.begin(), page.end(), kSubmit), end; submit != end; ++submit)
        labels.push_back((*submit)[1].str());
    return labels;
}

// A table of seven items, five of one kind, and a Search Builder that searches it by kind and lists two
// names a page, with Next and Previous buttons.
class RecordListPagingTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        SetCalcServices(&calc);
        FillMetaTagHandlerTable();
        BuildTagDictionary();
        database = OpenDataSource(SQLiteDatabase());
        ASSERT_TRUE(database->IsConnected());
        ASSERT_EQ(database->Execute("DROP TABLE IF EXISTS paged_items"), 0);
        ASSERT_EQ(database->Execute("CREATE TABLE paged_items (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                                    "kind VARCHAR(40))"),
                  0);

        catalog.AddTable("", "paged_items",
                         {{"id", "long", 0, true}, {"name", "vcha", 20}, {"kind", "vcha", 40}});
        builder.OnNewDocument();
        builder.searchInfo.SetTables({"paged_items"});
        Add(builder.searchInfo, Column("paged_items", "kind", "vcha", 40));
        builder.recordsInfo.SetTables({"paged_items"});
        Add(builder.recordsInfo, Column("paged_items", "name", "vcha", 20));
        builder.recordsInfo.sortColumns.Set(
            1, std::make_unique<TSortColumn>(builder.recordsInfo.GetColumn(1), 1));
        builder.recordsInfo.sortOrder.LoadKeys({1});
        builder.recordsInfo.maximumRows = 2;
        builder.recordsInfo.multiplePages = 1;
        list = builder.MakeListSearchSpec("RecordList", nullptr);
        frame.currentAction = list.get();
        frame.fileName = "/srv/apps/shop.vaf";
        frame.filePath = "/srv/apps/";
    }
    void TearDown() override {
        if (database) database->DisconnectCounted(1);
        FreeTagDictionary();
        MetaTagHandlerTable.fill(nullptr);
        SetCalcServices(nullptr);
        IsolatedUserTest::TearDown();
    }

    // Items a1 to a5 of the kind, b1 and b2 of another, stored out of name order.
    void FillItems(const std::string& kind) {
        const char* names[] = {"a3", "b1", "a1", "a5", "b2", "a2", "a4"};
        for (int id = 1; id <= 7; ++id) {
            std::string escaped = names[id - 1][0] == 'a' ? kind : "other";
            for (size_t at = escaped.find('\''); at != std::string::npos; at = escaped.find('\'', at + 2))
                escaped.insert(at, 1, '\'');
            const std::string insert = "INSERT INTO paged_items VALUES (" + std::to_string(id) + ", '" +
                                       names[id - 1] + "', '" + escaped + "')";
            ASSERT_EQ(database->Execute(insert.c_str()), 0) << insert;
        }
    }

    // The page the list search answers a submission with: its rows fetched as the server fetches them and
    // its results text expanded as body text.
    std::string Page(const Submission& submission) {
        localStore.DeleteUserReference("loc");
        StandaloneRequest request(state);
        request.SetKeys("dom", "loc", "cook");
        for (const auto& [name, value] : submission.query)
            request.AddSearchArgument(name.c_str(), value.c_str());
        for (const auto& [name, value] : submission.posted)
            request.AddPostArgument(name.c_str(), value.c_str());
        std::unique_ptr<Variable> planted;
        localStore.SetScalarValue(&planted, "x", "loc", "EXPANDED", 8);
        request.SetExecutionStack(&frame);
        request.SetCurrentSearch(list.get());
        request.SetCurrentDataSource(database.get());

        TODBCSelectGenerator search(&request, list.get(), database.get());
        search.Prepare();
        EXPECT_EQ(search.Execute(), 0);
        std::unique_ptr<Variable> rows;
        localStore.GetOrCreateArray(&rows, kResultSetName, "loc", 0, 0);
        search.FetchResultsInto(static_cast<Array*>(rows.get()));

        CText page;
        list->GetResultsHtml(page);
        request.ExpandMetaTags(page, -1, 0, 0, 1, 0);
        for (const TErrorRecord& error : request.GetErrors())
            ADD_FAILURE() << "error " << error.errorNumber << ": " << error.detail;
        return std::string(page.GetText(), page.GetCharacterCount());
    }

    // The names the page lists, in order.
    static std::string Names(const std::string& page) {
        static const std::regex kName("\\b([ab][1-5])\\b");
        std::string names;
        for (std::sregex_iterator name(page.begin(), page.end(), kName), end; name != end; ++name)
            names += (names.empty() ? "" : " ") + (*name)[1].str();
        return names;
    }

    TCalcServices calc;
    VariableHeapStore userStore{-1};
    VariableHeapStore localStore{-1};
    ConfigFile configuration{"/nonexistent/vessa-paging.cfg", "Directory"};
    StandaloneServerState state{userStore, localStore, configuration, "Server"};
    std::unique_ptr<TODBCDataSource> database;
    TestCatalog catalog;
    ResourceSnippets snippets;
    TSearchBuilder builder{&snippets};
    std::unique_ptr<TSearchSpecification> list;
    ExecutionFrame frame;
};

// The search form's submission, with a field of another name that holds two values and is given in the
// form's URL as well, and one of the program's own arguments that the list's forms have no business to
// repeat.
Submission FirstSearch(const std::string& kind, const std::string& otherName, const std::string& otherValue) {
    return {{{"_function", "list"}, {"_UserReference", ""}, {"_start", "1"}, {otherName, "linked"}},
            {{"kind", kind}, {otherName, otherValue}, {otherName, "second"}, {"_private", "no"}}};
}

TEST_F(RecordListPagingTest, NextAndPreviousKeepTheSearchAndItsValuesAsData) {
    struct Case {
        const char* label;
        std::string kind;
        std::string otherName;
        std::string otherValue;
    };
    const Case cases[] = {
        {"plain", "tool", "colour", "red"},
        {"hostile", "a\"b'c<@VAR x>'><script>&amp;", "n'>\"<@VAR x><b",
         "v'><script>alert(1)</script>\"<@VAR x>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        ASSERT_EQ(database->Execute("DELETE FROM paged_items"), 0);
        FillItems(each.kind);
        const Arguments carried = Sorted({{"kind", each.kind},
                                          {each.otherName, "linked"},
                                          {each.otherName, each.otherValue},
                                          {each.otherName, "second"}});

        const std::string first = Page(FirstSearch(each.kind, each.otherName, each.otherValue));
        EXPECT_EQ(Names(first), "a1 a2");
        EXPECT_EQ(ButtonLabels(first), std::vector<std::string>{"Next 2 Matches"});
        const std::optional<Submission> next = ReadForm(first, "Next");
        ASSERT_TRUE(next.has_value()) << first;
        EXPECT_EQ(Sorted(next->posted), carried);

        const std::string middle = Page(*next);
        EXPECT_EQ(Names(middle), "a3 a4");
        EXPECT_EQ(ButtonLabels(middle), (std::vector<std::string>{"Previous 2 Matches", "Next 1 Matches"}));
        const std::optional<Submission> back = ReadForm(middle, "Previous");
        const std::optional<Submission> last = ReadForm(middle, "Next");
        ASSERT_TRUE(back.has_value() && last.has_value()) << middle;
        EXPECT_EQ(Sorted(back->posted), carried);
        EXPECT_EQ(Sorted(last->posted), carried);
        EXPECT_EQ(Names(Page(*back)), "a1 a2");

        const std::string end = Page(*last);
        EXPECT_EQ(Names(end), "a5");
        EXPECT_EQ(ButtonLabels(end), std::vector<std::string>{"Previous 2 Matches"});
        const std::optional<Submission> fromEnd = ReadForm(end, "Previous");
        ASSERT_TRUE(fromEnd.has_value()) << end;
        EXPECT_EQ(Names(Page(*fromEnd)), "a3 a4");

        for (const std::string& page : {first, middle, end}) {
            EXPECT_EQ(page.find("EXPANDED"), std::string::npos) << page;
            EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
            EXPECT_EQ(page.find("~|"), std::string::npos) << page;
            EXPECT_TRUE(std::regex_search(page, std::regex("There are [0-9]+ records that match"))) << page;
        }
    }
}

// A start past the last match lists nothing: the page says so and offers no page to step to from there.
TEST_F(RecordListPagingTest, WindowPastTheLastMatchSaysItIsEmpty) {
    FillItems("tool");
    Submission past = FirstSearch("tool", "colour", "red");
    for (auto& [name, value] : past.query)
        if (name == "_start") value = "7";
    const std::string page = Page(past);
    EXPECT_EQ(Names(page), "");
    EXPECT_NE(page.find("There are 5 records that match your search criteria. No records are shown: there is "
                        "no record 7."),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find(" are shown."), std::string::npos) << page;
    EXPECT_EQ(ButtonLabels(page), std::vector<std::string>{});
}

}  // namespace
