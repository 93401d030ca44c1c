// Build Actions of the Search Builder: the group an application file's Search Builder action gets from
// the page models, the refusals that leave the group alone, and the generated actions run on SQLite and
// PostgreSQL.

#include "BuiltPageEngine.h"
#include "SearchBuilderAppSupport.h"
#include "browser/DataSourceInfo.h"
#include "builders/KeyOrder.h"
#include "builders/SearchGroupBuilder.h"
#include "builders/resources/BuilderIds.h"
#include "controls/JoinsGridListCtrl.h"
#include "controls/QueryPartRecords.h"
#include "datasources/GeneratorTestSupport.h"
#include "datasources/OdbcTestDatabases.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/SearchSpecification.h"

#include <regex>

namespace {

// A Search Builder action of shop.vaf holding one old child, and the builder's document bound to that
// action as its window binds it.
class SearchGroupFixture : public SearchBuilderAppTest {
  public:
    void SetUp() override {
        SearchBuilderAppTest::SetUp();
        group = AddAction(*actions, 23, "SearchBuilder");
        // The old child is the marker of every refusal: a build that goes through replaces it, one
        // that stops leaves it as the group's only child.
        AddAction(*actions, 8, "Old", group->GetTreeNode());
        group->changed = 0;  // as built: replaced without a question
        builder.OnNewDocument();
        builder.AddView(&view);
        builder.SetOwnerDocument(owner);
        builder.SetActionItem(group, 0);
        // customers and orders each have a key column and notes has none, which is what the
        // refusals about tables without keys turn on.
        catalog.AddTable("", "customers",
                         {{"customer_id", "long", 0, true},
                          {"name", "vcha", 60},
                          {"city", "vcha", 40},
                          {"region", "vcha", 20}});
        catalog.AddTable("", "orders", {{"order_id", "long", 0, true}, {"status", "vcha", 20}});
        catalog.AddTable("", "notes", {{"text", "vcha", 80}});
    }
    void TearDown() override {
        // The view is declared after the builder and so is destroyed before it; taking it out here
        // keeps the builder from holding a pointer to a dead view.
        builder.RemoveView(&view);
        SearchBuilderAppTest::TearDown();
    }
    bool Build() {
        // The same empty array serves as both join lists, so the pages built this way join
        // nothing.
        CJoinCriteriaArray none;
        return CSearchGroupBuilder(nullptr, builder, *group).Build(none, none);
    }
    QStringList Group() { return Children(group->GetTreeNode()); }

    TestCatalog catalog;
    // Must stay above the builder, which takes its address when it is constructed.
    TestSnippets snippets;
    TSearchBuilder builder{&snippets};
    View view;
    CActionItem* group = nullptr;
};

// A search column the visitor does not fill in: its value is the result of the given SQL
// statement, so the build has to add an action that runs it.
std::unique_ptr<TColumnInfo> Fixed(const char* table, const char* name, const char* sql) {
    auto column = Column(table, name, "vcha", 20);
    column->visitorEntersValue = 0;
    column->fixedValueKind = kSqlStatement;
    column->fixedValue = QString::fromUtf8(sql);
    return column;
}

// The window gives the search and record-list pages the same tables.
void List(SearchGroupFixture& f) {
    // The search page gets its table but no column, so no form is built and the chain opens with
    // IfList instead of IfForm.
    f.builder.searchInfo.SetTables({"customers"});
    f.builder.recordsInfo.SetTables({"customers"});
    Add(f.builder.recordsInfo, Column("customers", "name", "vcha", 60));
}
void Detail(SearchGroupFixture& f) {
    f.builder.detailsInfo.SetTables({"customers"});
    Add(f.builder.detailsInfo, Column("customers", "city", "vcha", 40));
}
void Form(SearchGroupFixture& f) {
    f.builder.searchInfo.SetTables({"customers"});
    Add(f.builder.searchInfo, Column("customers", "name", "vcha", 60));
}
void LinkedList(SearchGroupFixture& f) {
    List(f);
    // Page columns are counted from 1, so this is the name column List has just added.
    f.builder.recordsInfo.GetColumn(1)->displayKind = kDisplayLinkToDetail;
}

// One row of the table test: setup fills the page models, answer is what the message box returns,
// and outline and message are what Build must leave behind.
struct BuildCase {
    const char* name;
    void (*setup)(SearchGroupFixture&);
    int answer;
    const char* outline;  // the group's children, "|" between lines; empty: refused, the old child stays
    ResourceId message;   // the one message shown; 0 for none
};

// Every chain that gets built ends in these lines, so the outlines below leave them out and the
// test appends them.
const char kTail[] = "|ElseError|  InvalidFunction|Return";

const BuildCase kBuildCases[] = {
    {"ListWithSearchForm", [](SearchGroupFixture& f) { Form(f), List(f); }, IDOK,
     "IfForm|  Form|ElseIfList|  RecordList", 0},
    {"DetailOnly", Detail, IDOK, "IfDetail|  RecordDetail", 0},
    {"UpdatesOnTwoTables",
     [](SearchGroupFixture& f) {
         // Each table with an updatable column gets an update action of its own, numbered in
         // sequence, and one response action follows them all.
         f.builder.detailsInfo.SetTables({"customers", "orders"});
         Add(f.builder.detailsInfo, Column("customers", "city", "vcha", 40))->allowUpdate = 1;
         Add(f.builder.detailsInfo, Column("orders", "status", "vcha", 20))->allowUpdate = 1;
     },
     IDOK, "IfDetail|  RecordDetail|ElseIfUpdate|  Update1|  Update2|  UpdateResponse", 0},
    {"UpdateNamesTakenInTheFile",
     [](SearchGroupFixture& f) {
         // This action stands at the root, outside the group, so its name survives the rebuild and
         // stays taken: the first new update becomes Update2 and the second Update21.
         AddAction(*f.actions, 8, "Update1");
         f.builder.detailsInfo.SetTables({"customers", "orders"});
         Add(f.builder.detailsInfo, Column("customers", "city", "vcha", 40))->allowUpdate = 1;
         Add(f.builder.detailsInfo, Column("orders", "status", "vcha", 20))->allowUpdate = 1;
     },
     IDOK, "IfDetail|  RecordDetail|ElseIfUpdate|  Update2|  Update21|  UpdateResponse", 0},
    {"RecordListElsewhere",
     [](SearchGroupFixture& f) {
         // Names are unique across the whole file, not only within the group, so the new list
         // action has to become RecordList1.
         AddAction(*f.actions, 8, "RecordList");
         List(f);
     },
     IDOK, "IfList|  RecordList1", 0},
    {"LinksWithoutDetailRemoved", LinkedList, IDYES, "IfList|  RecordList",
     BuilderIds::IDS_REMOVE_DETAIL_LINKS},
    {"LinksWithoutDetailKept", LinkedList, IDNO, "", BuilderIds::IDS_REMOVE_DETAIL_LINKS},
    {"DetailWithoutLinkColumn", [](SearchGroupFixture& f) { List(f), Detail(f); }, IDOK,
     "IfList|  RecordList|ElseIfDetail|  RecordDetail", 0},
    {"NoListOrDetailColumn", Form, IDOK, "", BuilderIds::IDS_NOT_ENOUGH_TO_BUILD},
    {"ListTableWithoutKeys",
     [](SearchGroupFixture& f) {
         // The list needs a key to tell its records apart, and notes has no key column in the
         // catalog.
         f.builder.searchInfo.SetTables({"notes"});
         f.builder.recordsInfo.SetTables({"notes"});
         Add(f.builder.recordsInfo, Column("notes", "text", "vcha", 80));
     },
     IDOK, "", BuilderIds::IDS_TABLE_WITHOUT_KEYS},
    // Tables whose keys the page cannot give: an update or delete there would reach every row.
    {"UpdateOfATableOffThePage",
     [](SearchGroupFixture& f) {
         // orders does have a key, but Detail puts only customers on the page, so no order's key
         // is at hand there.
         Detail(f);
         Add(f.builder.detailsInfo, Column("orders", "status", "vcha", 20))->allowUpdate = 1;
     },
     IDOK, "", BuilderIds::IDS_TABLE_WITHOUT_KEYS},
    {"UpdateOfATableWithoutKeys",
     [](SearchGroupFixture& f) {
         // Here the table is missing from the page and has no key column in the catalog either.
         Detail(f);
         Add(f.builder.detailsInfo, Column("notes", "text", "vcha", 80))->allowUpdate = 1;
     },
     IDOK, "", BuilderIds::IDS_TABLE_WITHOUT_KEYS},
    {"DeleteFromATableOffThePage",
     [](SearchGroupFixture& f) {
         // The delete table is set apart from the page's tables, so it can name one the page does
         // not show; the build has to check it just like the updates.
         Detail(f);
         f.builder.detailsInfo.allowDelete = 1;
         f.builder.detailsInfo.deleteTable = "orders";
     },
     IDOK, "", BuilderIds::IDS_TABLE_WITHOUT_KEYS},
};

class SearchGroupBuildCases : public SearchGroupFixture, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(SearchGroupBuildCases, BuildsTheChainOrStopsBeforeTouchingTheGroup) {
    const BuildCase& each = GetParam();
    // The box is answered while Build runs, so the answer must be set first.
    boxes.answer = each.answer;
    each.setup(*this);
    const bool built = *each.outline != '\0';
    EXPECT_EQ(Build(), built);
    const QString expected = built ? QString::fromUtf8(each.outline) + kTail : QStringLiteral("Old");
    // For DetailOnly the joined text is "IfDetail|  RecordDetail|ElseError|
    // InvalidFunction|Return"; for a refused case it is just "Old", which proves that nothing was
    // removed before the check failed.
    EXPECT_EQ(Group().join('|'), expected);
    // Asserted, not just expected, because the next check reads the first text.
    ASSERT_EQ(boxes.texts.size(), each.message != 0 ? 1 : 0);
    if (each.message != 0) {
        // The shown message has its placeholders filled in, so only the part of the resource text
        // before the first percent sign can be compared.
        EXPECT_TRUE(boxes.texts[0].startsWith(LoadResourceString(each.message).section('%', 0, 0)));
    }
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Pages, SearchGroupBuildCases, ::testing::ValuesIn(kBuildCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchGroupFixture, LinksFollowTheDetailPageAndParentsNameTheUniqueBranches) {
    // Both names are taken at the root of the file, which forces the group to use RecordList1 and
    // ElseIfDetail1.
    AddAction(*actions, 8, "RecordList");
    AddAction(*actions, 8, "ElseIfDetail");
    builder.searchInfo.SetTables({"customers"});
    builder.recordsInfo.SetTables({"customers"});
    Add(builder.recordsInfo, Column("customers", "name", "vcha", 60));
    Add(builder.recordsInfo, Column("customers", "city", "vcha", 40));
    builder.detailsInfo.SetTables({"customers"});
    Add(builder.detailsInfo, Column("customers", "city", "vcha", 40));
    ASSERT_TRUE(Build());
    // Neither list column was set up as a link. With a detail page present the build turns the
    // first one into the link, and it does so in the page model itself, not only in the generated
    // action.
    EXPECT_EQ(builder.recordsInfo.GetColumn(1)->displayKind, kDisplayLinkToDetail) << "the first list column";
    EXPECT_EQ(builder.recordsInfo.GetColumn(2)->displayKind, kDisplayNormalText);
    EXPECT_EQ(Group(), (QStringList{"IfList", "  RecordList1", "ElseIfDetail1", "  RecordDetail", "ElseError",
                                    "  InvalidFunction", "Return"}));
    // The parent name must follow the name a branch finally got: RecordDetail has to point to
    // ElseIfDetail1, since ElseIfDetail is the unrelated action at the root.
    EXPECT_EQ(Find("RecordList1")->GetParentName(), "IfList");
    EXPECT_EQ(Find("RecordDetail")->GetParentName(), "ElseIfDetail1");
    EXPECT_TRUE(owner->IsModified());
}

TEST_F(SearchGroupFixture, ReadOnlyFileKeepsItsGroup) {
    // This page builds in a writable file, as RecordListElsewhere shows, so the file's status
    // alone causes the refusal.
    List(*this);
    MakeFileReadOnly();
    EXPECT_FALSE(Build());
    EXPECT_EQ(Group(), QStringList{"Old"});
}

TEST_F(SearchGroupFixture, FixedSqlColumnsOfOneNameGetTheirOwnActionsAndCriteria) {
    builder.searchInfo.SetTables({"customers"});
    Add(builder.searchInfo, Fixed("customers", "region", "SELECT 'North'"));
    Add(builder.searchInfo, Fixed("customers", "region", "SELECT 'South'"));
    builder.recordsInfo.SetTables({"customers"});
    Add(builder.recordsInfo, Column("customers", "name", "vcha", 60));
    // The taken name makes the numbering skip: the first column gets region_SQL, and the second
    // passes over region_SQL1 to become region_SQL2.
    AddAction(*actions, 8, "region_SQL1");
    ASSERT_TRUE(Build());
    EXPECT_EQ(Group(), (QStringList{"IfList", "  region_SQL", "  region_SQL2", "  RecordList", "ElseError",
                                    "  InvalidFunction", "Return"}));
    // The cast to a reference throws when the action is of another kind, which fails the test at
    // once.
    auto& second = dynamic_cast<TCustomSpecification&>(*Find("region_SQL2")->GetSpecification());
    CText sql;
    second.GetSql(sql);
    EXPECT_EQ(TextToString(sql), "SELECT 'South'");
    CCriteriaArray criteria;
    dynamic_cast<TSearchSpecification&>(*Find("RecordList")->GetSpecification()).GetCriteria(criteria);
    // Two columns of one name must not fold into one criterion; each refers to the result of its
    // own action.
    ASSERT_EQ(criteria.GetCount(), 2u);
    EXPECT_STREQ(criteria.ElementAt(0)->value, "<@ACTIONRESULT region_SQL 1>");
    EXPECT_STREQ(criteria.ElementAt(1)->value, "<@ACTIONRESULT region_SQL2 1>")
        << "the name the file gave it";
}

TEST_F(SearchGroupFixture, WithoutListTheDetailBranchRunsTheSearchFormsSqlActions) {
    builder.searchInfo.SetTables({"customers"});
    // The column name has 32 characters. The action name keeps the first 27 and adds _SQL, 31 in
    // all, and the criterion below must use that shortened name too.
    Add(builder.searchInfo, Fixed("customers", "a_rather_long_region_column_name", "SELECT 1"));
    builder.detailsInfo.SetTables({"customers"});
    Add(builder.detailsInfo, Column("customers", "city", "vcha", 40));
    ASSERT_TRUE(Build());
    // The SQL action stands before RecordDetail in the branch, because the detail's criterion
    // reads its result.
    EXPECT_EQ(Group(), (QStringList{"IfDetail", "  a_rather_long_region_column_SQL", "  RecordDetail",
                                    "ElseError", "  InvalidFunction", "Return"}));
    CCriteriaArray criteria;
    dynamic_cast<TSearchSpecification&>(*Find("RecordDetail")->GetSpecification()).GetCriteria(criteria);
    ASSERT_EQ(criteria.GetCount(), 1u);
    EXPECT_STREQ(criteria.ElementAt(0)->value, "<@ACTIONRESULT a_rather_long_region_column_SQL 1>");
}

// What the detail page's Delete button sends: the method and hidden fields of the form that holds it, the
// record's key given as keyValue.
struct DeleteSubmission {
    std::string method;
    BuiltPageEngine::Arguments fields;
};

// Finds the form whose hidden fields are followed by the Delete button and returns its method and
// fields in page order. Without such a form the submission is empty, so the caller's comparison
// with POST fails and prints the page.
DeleteSubmission ReadDeleteForm(const std::string& page, const std::string& keyValue) {
    // A field's value may be a tag with quotes of its own, which the page's expansion replaces.
    static const std::string hidden =
        R"re(<INPUT TYPE=HIDDEN NAME="([^"]*)" VALUE="((?:[^"<]|<@[^>]*>)*)">)re";
    // The back-reference \1 accepts the method with or without quotes, as long as both sides
    // agree. Group 2 is the method and group 3 the whole run of hidden fields, which is then split
    // field by field.
    static const std::regex kForm(R"re(<FORM METHOD=("?)(\w+)\1 ACTION="<@CGI><@APPFILE>">\s*((?:)re" +
                                  hidden + R"re(\s*)+)<INPUT TYPE=SUBMIT VALUE="Delete">)re");
    static const std::regex kHidden(hidden);
    // Only column tags are replaced by the key. Other tags stay as written, which is why the test
    // expects the user reference tag unexpanded.
    static const std::regex kColumnTag("<@COLUMN [^>]*>");
    std::smatch form;
    if (!std::regex_search(page, form, kForm)) return {};
    DeleteSubmission submission{form[2].str(), {}};
    const std::string fields = form[3].str();
    for (std::sregex_iterator field(fields.begin(), fields.end(), kHidden), end; field != end; ++field)
        submission.fields.emplace_back((*field)[1].str(),
                                       std::regex_replace((*field)[2].str(), kColumnTag, keyValue));
    return submission;
}

// The record's Delete is a posted form, and the built delete branch runs for that post only.
TEST_F(SearchGroupFixture, OnlyThePostedDeleteFormOfTheDetailPageDeletes) {
    Detail(*this);
    builder.detailsInfo.allowDelete = 1;
    builder.detailsInfo.deleteTable = "customers";
    // Allowing the delete builds the branch; the button is what puts the form on the page, and the
    // test needs both.
    builder.detailsInfo.buttons.push_back(MakeDefaultButton(THtmlButton::kDelete));
    ASSERT_TRUE(Build());
    CText detailPage;
    Find("RecordDetail")->GetSpecification()->GetResultsHtml(detailPage);
    const DeleteSubmission submission = ReadDeleteForm(TextToString(detailPage).toStdString(), "7");
    EXPECT_EQ(submission.method, "POST") << TextToString(detailPage).toStdString();
    EXPECT_EQ(submission.fields,
              (BuiltPageEngine::Arguments{
                  {"_function", "delete"}, {"customers_uid1", "7"}, {"_userReference", "<@UserReference>"}}));

    // The branch is tried with the very fields read from the page, so a form and a condition that
    // drift apart are noticed here.
    ExpectOnlyThePostRuns(dynamic_cast<TIfSpecification&>(*Find("ElseIfDelete")->GetSpecification()),
                          submission.fields);
}

// The record's update form is posted as well, and only that post updates.
TEST_F(SearchGroupFixture, OnlyThePostedUpdateFormOfTheDetailPageUpdates) {
    builder.detailsInfo.SetTables({"customers"});
    Add(builder.detailsInfo, Column("customers", "city", "vcha", 40))->allowUpdate = 1;
    ASSERT_TRUE(Build());
    // These fields are written out by hand rather than read from the page: the function's name,
    // the record's key and the new value of the column.
    ExpectOnlyThePostRuns(dynamic_cast<TIfSpecification&>(*Find("ElseIfUpdate")->GetSpecification()),
                          {{"_function", "update"}, {"customers_uid1", "7"}, {"city", "Oslo"}});
}

// ---- end to end ----

// The sample's customers and orders, in a SQLite database of the test's own or in the PostgreSQL schema
// of the builders' tests.
class SearchGroupDatabaseTest : public SearchGroupFixture,
                                public ::testing::WithParamInterface<OdbcDatabase> {
  public:
    void SetUp() override {
        SearchGroupFixture::SetUp();
        // The hand-made tables of the base fixture give way to the ones loaded from the database
        // below.
        catalog.tables.clear();
        if (GetParam().dsn == std::string("VessaPostgres") && EnvironmentValue("VESSA_PG_HOST").empty())
            GTEST_FAIL() << "PostgreSQL is not running: run the tests through scripts/postgres.sh";
        source = OpenDataSource(GetParam());
        ASSERT_TRUE(source->IsConnected());
        // Must be set before the first Run, which chooses the schema prefix by it.
        postgres = GetParam().dsn == std::string("VessaPostgres");
        if (postgres) Run("CREATE SCHEMA IF NOT EXISTS builders");
        // Tables of an earlier test can still be there, since TearDown does not drop them.
        for (const char* table : {"orders", "customers"})
            Run(QStringLiteral("DROP TABLE IF EXISTS %1") + table);
        Run("CREATE TABLE %1customers (customer_id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, city "
            "VARCHAR(40))");
        Run("CREATE TABLE %1orders (order_id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, status "
            "VARCHAR(20))");
        Run("INSERT INTO %1customers VALUES (1,'Amsel Bakery','Lyon'),(2,'Birchwood Books','Leeds'),"
            "(3,'Cobalt Cycles','Porto'),(6,'Fjord Outfitters','Bergen')");
        // Customer 2 has orders 2 and 11, one shipped and one open; the tests below count on these
        // rows.
        Run("INSERT INTO %1orders VALUES (1,1,'shipped'),(2,2,'shipped'),(4,1,'shipped'),(7,6,'open'),"
            "(11,2,'open')");
        LoadCatalog("customers");
        // orders is loaded last on purpose of order: the test of the stored column takes it as the
        // last table of the catalog.
        LoadCatalog("orders");
    }
    void TearDown() override {
        // The source is null when SetUp stopped before opening it, and TearDown runs even then.
        if (source) source->DisconnectCounted(1);
        SearchGroupFixture::TearDown();
    }
    void Run(const QString& statement) {
        const QString sql = QString(statement).replace("%1", postgres ? "builders." : "");
        // %1 stands before each table name and becomes the schema on PostgreSQL and nothing on
        // SQLite.
        ASSERT_EQ(source->Execute(sql.toUtf8().constData()), 0) << sql.toStdString();
    }
    // Reads the table's columns through a connection of its own, apart from source, and adds the
    // table to the catalog. Without an owner it takes the schema Run uses; a given owner, even an
    // empty one, replaces that.
    void LoadCatalog(const char* name, const char* owner = nullptr) {
        CDSPref descriptor;
        descriptor.HostType = FourCC("odbc");
        descriptor.HostName = descriptor.Name = GetParam().dsn;
        descriptor.UID = QString::fromStdString(GetParam().user);
        descriptor.PWD = QString::fromStdString(GetParam().password);
        CDataSourceInfo access(descriptor);
        ASSERT_EQ(access.Open(), 0);
        auto table = std::make_unique<CTableInfo>();
        table->SetOwner(owner != nullptr ? owner : postgres ? "builders" : "");
        table->SetName(name);
        ASSERT_EQ(access.LoadColumns(table.get()), 0);
        access.Close();
        catalog.tables.push_back(std::move(table));
    }
    TColumnInfo* AddCatalogColumn(TInfoBase& page, const char* table, const char* name) {
        const CColumnInfo* column = FindCurrentColumn(table, name);
        EXPECT_NE(column, nullptr) << table << "." << name;
        // The page gets a copy, so setting allowUpdate on the returned column leaves the catalog
        // as it was.
        return Add(page, std::make_unique<TColumnInfo>(*column));
    }
    // Runs the generator and flattens its rows, cells parted by commas and rows by bars, as in
    // "2,11,Birke,versandt|2,12,Birke,offen". A statement that returns no rows gives an empty
    // text, so updates and deletes are run through here as well.
    std::string Rows(IQueryGenerator& generator) {
        generator.Prepare();
        EXPECT_EQ(generator.Execute(), 0);
        if (!generator.ReturnsRows()) return "";
        FetchTarget target(*source);
        const Array* rows = generator.FetchResultsInto(target.Get());
        std::string text;
        for (uint32_t row = 1; rows != nullptr && row <= rows->GetRows(); ++row) {
            if (row > 1) text += "|";
            for (uint32_t column = 1; column <= rows->GetColumns(); ++column) {
                // Rows and columns count from 1. A cell without data becomes empty text, and the
                // length comes from the array instead of a terminating zero.
                const char* data = rows->GetCellData(int32_t(row), int32_t(column));
                text += (column > 1 ? "," : "") +
                        (data != nullptr ? std::string(data, rows->GetCellLength(row, column)) : "");
            }
        }
        return text;
    }
    // Unlike Rows, the text starts with a line of column names, so an expected value begins with
    // "order_id|" before the first row.
    std::string Table(const char* statement) {
        return Query(
            *source,
            QString::fromLatin1(statement).replace("%1", postgres ? "builders." : "").toStdString().c_str());
    }
    // Builds the group with one join of the two tables on a column of that name in both.
    bool BuildJoined(const QString& left, const QString& right, const char* column) {
        CJoinInfo join;
        join.SetLeftTable(left);
        join.SetLeftColumn(column);
        join.SetRightTable(right);
        join.SetRightColumn(column);
        CJoinCriteriaArray joins, none;
        JoinRecord record{};
        WriteJoinRecord(join, record);
        joins.Add(record);
        // Only the first of the two join lists is filled; the second stays empty.
        return CSearchGroupBuilder(nullptr, builder, *group).Build(joins, none);
    }
    template <class Specification>
    Specification& Generated(const char* name) {
        CActionItem* item = Find(name);
        EXPECT_NE(item, nullptr) << name;
        return dynamic_cast<Specification&>(*item->GetSpecification());
    }

    bool postgres = false;
    std::unique_ptr<TODBCDataSource> source;
};

TEST_P(SearchGroupDatabaseTest, GeneratedListUpdateAndDeleteReachTheirRows) {
    const QString customers = CJoinsGridListCtrl::CatalogTableName("customers");
    const QString orders = CJoinsGridListCtrl::CatalogTableName("orders");
    builder.searchInfo.SetTables({customers, orders});
    builder.recordsInfo.SetTables({customers, orders});
    AddCatalogColumn(builder.searchInfo, "customers", "name");
    AddCatalogColumn(builder.recordsInfo, "customers", "name");
    AddCatalogColumn(builder.recordsInfo, "orders", "status");
    builder.detailsInfo.SetTables({orders});
    AddCatalogColumn(builder.detailsInfo, "orders", "status")->allowUpdate = 1;
    builder.detailsInfo.allowDelete = 1;
    builder.detailsInfo.deleteTable = orders;
    ASSERT_TRUE(BuildJoined(customers, orders, "customer_id"));

    GeneratorContext context;
    // The tags take the place of a visitor's input. "B" must match the start of the name: Amsel
    // Bakery contains a B and is not listed, so only Birchwood Books and its orders 2 and 11
    // remain.
    context.tags["<@ARG customers_name>"] = "B";
    TODBCSelectGenerator listing(&context, &Generated<TSearchSpecification>("RecordList"), source.get());
    EXPECT_EQ(Rows(listing), "2,2,Birchwood Books,shipped|2,11,Birchwood Books,open")
        << "both keys, then the list's columns of the joined rows";

    // The key names order 2, and the expected table shows that the other four rows keep their
    // status.
    context.tags["<@ARG orders_uid1>"] = "2";
    context.tags["<@ARG status>"] = "cancelled";
    TSQLUpdateGenerator updating(&context, &Generated<TUpdateSpecification>("Update1"), source.get());
    Rows(updating);
    EXPECT_EQ(Table("SELECT order_id, status FROM %1orders ORDER BY order_id"),
              "order_id,status|1,shipped|2,cancelled|4,shipped|7,open|11,open");

    // The same key argument now names order 7, so the delete must take that row and leave the
    // updated order 2 in place.
    context.tags["<@ARG orders_uid1>"] = "7";
    TSQLDeleteGenerator deleting(&context, &Generated<TDeleteSpecification>("Delete"), source.get());
    Rows(deleting);
    EXPECT_EQ(Table("SELECT order_id FROM %1orders ORDER BY order_id"), "order_id|1|2|4|11");
}

TEST_P(SearchGroupDatabaseTest, UpdateOfAColumnStoredWithoutOwnerKeepsItsKey) {
    // A catalog whose table names repeat across owners qualifies its columns; a column stored before
    // names its table without the owner.
    const char* owner = postgres ? "builders" : "main";
    // This is orders, which SetUp loads last. The qualifiers are set after the owner, so that they
    // can include it.
    catalog.tables.back()->SetOwner(owner);
    catalog.tables.back()->SetColumnQualifiers();
    builder.detailsInfo.SetTables({"orders"});
    Add(builder.detailsInfo, Column("orders", "status", "vcha", 20))->allowUpdate = 1;
    ASSERT_TRUE(Build());

    auto& update = Generated<TUpdateSpecification>("Update1");
    CCriteriaArray criteria;
    update.GetCriteria(criteria);
    // If the bare and the qualified name were not matched, the key would be lost and the update
    // would reach every order.
    ASSERT_EQ(criteria.GetCount(), 1u) << "the key of the one table";
    GeneratorContext context;
    // The tag is taken from the criterion itself, so the test does not depend on how the key
    // argument is spelled.
    context.tags[criteria.ElementAt(0)->value] = "4";
    context.tags["<@ARG status>"] = "cancelled";
    TSQLUpdateGenerator updating(&context, &update, source.get());
    Rows(updating);
    EXPECT_EQ(Table("SELECT order_id, status FROM %1orders ORDER BY order_id"),
              "order_id,status|1,shipped|2,shipped|4,cancelled|7,open|11,open");
}

// Tables of the connection's default owner, as the window names them: the pages and joins by the catalog's
// owner-qualified name, the columns by the bare table name. The list joins the two tables and the detail
// finds one record by the list's keys; both run and return their rows.
TEST_P(SearchGroupDatabaseTest, TablesOfTheDefaultOwnerBuildStatementsThatRun) {
    const char* owner = postgres ? "public." : "";
    // %2 is filled in here and is the owner of these tables. No %1 is left in the statement, so
    // Run adds no schema of its own.
    const auto run = [&](const char* statement) { Run(QString::fromLatin1(statement).replace("%2", owner)); };
    run("DROP TABLE IF EXISTS %2bestellungen");
    run("DROP TABLE IF EXISTS %2kunden");
    run("CREATE TABLE %2kunden (kunden_id INTEGER PRIMARY KEY, name VARCHAR(60))");
    run("CREATE TABLE %2bestellungen (bestell_id INTEGER PRIMARY KEY, kunden_id INTEGER, status "
        "VARCHAR(20))");
    run("INSERT INTO %2kunden VALUES (1,'Amsel'),(2,'Birke')");
    run("INSERT INTO %2bestellungen VALUES (10,1,'offen'),(11,2,'versandt'),(12,2,'offen')");
    catalog.tables.clear();
    for (const char* name : {"kunden", "bestellungen"}) LoadCatalog(name, postgres ? "public" : "");
    const QString kunden = CJoinsGridListCtrl::CatalogTableName("kunden");
    const QString bestellungen = CJoinsGridListCtrl::CatalogTableName("bestellungen");
    builder.searchInfo.SetTables({kunden, bestellungen});
    builder.recordsInfo.SetTables({kunden, bestellungen});
    AddCatalogColumn(builder.searchInfo, "kunden", "name");
    AddCatalogColumn(builder.recordsInfo, "kunden", "name");
    AddCatalogColumn(builder.recordsInfo, "bestellungen", "status");
    builder.detailsInfo.SetTables({bestellungen});
    AddCatalogColumn(builder.detailsInfo, "bestellungen", "status");
    // The join names the tables in the opposite order to the pages, yet the list must still give
    // its keys in page order, kunden before bestellungen.
    ASSERT_TRUE(BuildJoined(bestellungen, kunden, "kunden_id"));

    GeneratorContext context;
    // "Bi" selects Birke, customer 2, whose orders are 11 and 12.
    context.tags["<@ARG kunden_name>"] = "Bi";
    TODBCSelectGenerator listing(&context, &Generated<TSearchSpecification>("RecordList"), source.get());
    EXPECT_EQ(Rows(listing), "2,11,Birke,versandt|2,12,Birke,offen");

    auto& detailSearch = Generated<TSearchSpecification>("RecordDetail");
    CCriteriaArray keys;
    detailSearch.GetCriteria(keys);
    ASSERT_EQ(keys.GetCount(), 2u) << "the keys of both listed tables";
    for (uint32_t index = 0; index < keys.GetCount(); ++index) {
        const std::string value = keys.ElementAt(index)->value;
        // Order 12 belongs to customer 2, so the two keys fit one listed record. The tag that
        // names kunden gets the customer's number and the other one the order's.
        context.tags[value] = value.find("kunden") != std::string::npos ? "2" : "12";
    }
    TODBCSelectGenerator detail(&context, &detailSearch, source.get());
    EXPECT_EQ(Rows(detail), "12,offen") << "the key, then the detail's column of the listed record";
    // SetUp drops only customers and orders, so these tables are removed here; the drops at the
    // start cover a run that stopped early.
    run("DROP TABLE %2bestellungen");
    run("DROP TABLE %2kunden");
}

// Each database test runs once on SQLite and once on PostgreSQL, with the label in its name to
// tell them apart.
INSTANTIATE_TEST_SUITE_P(Databases, SearchGroupDatabaseTest,
                         ::testing::Values(SQLiteDatabase(), PostgresDatabase()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
