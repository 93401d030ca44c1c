// The statement texts of the SQL generators, character for character, without a database.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GeneratorTestSupport.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "datasources/generators/OuterJoinGraph.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/specs/DirectDbmsSpecification.h"

namespace {

// Specifications are built in memory, prepared by a generator and compared with the full expected
// text, down to doubled spaces. Nothing is executed with success here: the data sources only tell
// the generator which database to write for, or are null. Most tests are tables of cases whose
// builder lambda fills a fresh specification. They go from the generic Select through the outer
// join forms of the dialects to the graph that arranges the joins, and end with the statements
// that change data. A null context gives the editor's text; a GeneratorContext is used where
// errors or log lines are checked.
constexpr uint32_t kLeft = FourCC(" *= ");
constexpr uint32_t kRight = FourCC(" =* ");
constexpr uint32_t kEqual = FourCC("iseq");

// Customers and Orders with their column types, as the editor lists them.
void CustomersAndOrders(TSearchSpecification& spec) {
    // The order counts. An alias is the table's first letter and its place in the list, which
    // makes these C1 and O2 in the statements below.
    AddTable(spec, "Customers");
    AddTable(spec, "Orders");
    AddColumnInfo(spec, "Customers", "id", FourCC("long"));
    AddColumnInfo(spec, "Customers", "name", FourCC("vcha"));
    AddColumnInfo(spec, "Customers", "city", FourCC("vcha"));
    AddColumnInfo(spec, "Customers", "age", FourCC("deci"));
    AddColumnInfo(spec, "Customers", "born", FourCC("date"));
    AddColumnInfo(spec, "Customers", "notes", FourCC("text"));
    AddColumnInfo(spec, "Orders", "total", FourCC("deci"));
    AddColumnInfo(spec, "Orders", "cust_id", FourCC("long"));
}

// Backward splits at the last dot, and a name without a dot goes whole into second. Forward splits
// at the first dot, and a name without one goes whole into first. A dot at the very start splits
// only backward: .name gives "" and "name" there, but stays whole going forward.
TEST(SplitAtCharTest, SplitsAtFirstOrLastSeparator) {
    struct Case {
        const char* source;
        bool forward;
        const char* first;
        const char* second;
    };
    for (const Case& c :
         {Case{"dbo.Customers.name", false, "dbo.Customers", "name"}, Case{"name", false, "", "name"},
          Case{".name", false, "", "name"}, Case{"", false, "", ""}, Case{"", true, "", ""},
          Case{"dbo.Customers.name", true, "dbo", "Customers.name"}, Case{".name", true, ".name", ""},
          Case{"name", true, "name", ""}}) {
        // Filled beforehand, so an output that SplitAtChar left untouched would show up as x or y.
        CText first("x"), second("y");
        SplitAtChar(CText(c.source), first, second, '.', c.forward);
        // GetText may give null for an empty text, and EXPECT_STREQ holds null and "" to be
        // different.
        EXPECT_STREQ(first.GetText() ? first.GetText() : "", c.first) << c.source << c.forward;
        EXPECT_STREQ(second.GetText() ? second.GetText() : "", c.second) << c.source << c.forward;
    }
}

TEST(QueryGeneratorBaseTest, NonSqlExecutorHasNoStatementAndFetchesNothingWithoutDataSource) {
    TSearchSpecification spec;
    TQueryGenerator generator(nullptr, &spec, nullptr);
    // The old content must be gone afterwards: a generator without SQL clears the text it is
    // given.
    CText text("old");
    generator.GetStatementText(text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(generator.Execute(), -101);
    // Only the address matters. Without a data source the call hands its argument back, so the
    // pointer is compared and must never be read as an Array.
    Array* marker = reinterpret_cast<Array*>(&spec);
    EXPECT_EQ(generator.FetchResultsInto(marker), marker);
    TSQLQueryGenerator sql(nullptr, &spec, nullptr);
    // Having SQL to write doesn't help: without a data source this Execute fails with -101 too.
    EXPECT_EQ(sql.Execute(), -101);
}

// build fills an empty specification; statement and count are the two texts the generator must
// then give. An empty string means that no text is written.
struct SelectCase {
    const char* name;
    std::function<void(TSearchSpecification&)> build;
    const char* statement;
    const char* count;
};

TEST(SelectGeneratorTest, GenericStatementsAndCounts) {
    // WHERE holds the criteria in one pair of brackets and the joins in another, each join
    // bracketed once more. The count statement keeps FROM and WHERE but drops the ORDER BY, which
    // can't change a count.
    const SelectCase cases[] = {
        {"worked example",
         [](TSearchSpecification& s) {
             CustomersAndOrders(s);
             AddSelect(s, "name", "Customers");
             AddSelect(s, "total", "Orders", "amount");
             AddJoin(s, "Customers", "id", kEqual, "Orders", "cust_id");
             AddCriterion(s, {"", "iseq", "city", "Customers", "Paris"});
             AddOrder(s, "total", "Orders", "false");
         },
         "SELECT C1.name,O2.total amount FROM Customers C1,Orders O2 WHERE (C1.city='Paris') AND "
         "((C1.id=O2.cust_id)) ORDER BY O2.total DESC",
         "SELECT COUNT(*) FROM Customers C1,Orders O2 WHERE (C1.city='Paris') AND ((C1.id=O2.cust_id))"},
        {"only joins, a self-join left out",
         [](TSearchSpecification& s) {
             CustomersAndOrders(s);
             AddSelect(s, "name", "Customers");
             // Both sides are the same column of the same table, so the condition would compare
             // C1.id with itself. It is left out, and the join after it is still written.
             AddJoin(s, "Customers", "id", kEqual, "Customers", "id");
             AddJoin(s, "Customers", "id", kEqual, "Orders", "cust_id");
         },
         "SELECT C1.name FROM Customers C1,Orders O2 WHERE ((C1.id=O2.cust_id))",
         "SELECT COUNT(*) FROM Customers C1,Orders O2 WHERE ((C1.id=O2.cust_id))"},
        {"distinct, empty ascending field sorts descending",
         [](TSearchSpecification& s) {
             AddTable(s, "Customers");
             AddSelect(s, "name", "Customers");
             // Only a true value sorts ascending, in upper case as well, as the next line shows.
             // An empty one gives DESC.
             AddOrder(s, "name", "Customers", "");
             AddOrder(s, "id", "Customers", "TRUE");
             // With DISTINCT a plain COUNT(*) over the tables would count duplicates as well, so
             // the whole statement, without its ORDER BY, becomes a subquery to count from.
             s.SetDistinctRows(1);
         },
         "SELECT  DISTINCT C1.name FROM Customers C1 ORDER BY C1.name DESC,C1.id ASC",
         "SELECT COUNT(*) FROM (SELECT  DISTINCT C1.name FROM Customers C1) counted_rows"},
        {"aliases count every table; a table listed twice gets one",
         [](TSearchSpecification& s) {
             // The second customers gets neither an alias nor a number, so 9lives is the fourth
             // table. The letter comes from the name behind the owner, o for dbo.orders, and a
             // leading digit is passed over, which makes 9lives l4.
             for (const char* table : {"customers", "dbo.orders", "credits", "customers", "9lives"})
                 AddTable(s, table);
             AddSelect(s, "COUNT(*)", "");
             // The table is part of the column text here. orders is recognised as the listed
             // dbo.orders, and its alias takes the place of the name.
             AddSelect(s, "orders.total", "");
             AddColumnInfo(s, "orders", "total", FourCC("deci"));
         },
         "SELECT COUNT(*),o2.total FROM customers c1,dbo.orders o2,credits c3,9lives l4",
         "SELECT COUNT(*) FROM customers c1,dbo.orders o2,credits c3,9lives l4"},
        {"grouped criteria",
         [](TSearchSpecification& s) {
             CustomersAndOrders(s);
             AddSelect(s, "name", "Customers");
             // Records without a column and operator divide the criteria into bracketed groups.
             // The two "or" records further down stand side by side but leave a single OR between
             // the groups, and the "and " of the first criterion behind them isn't written.
             AddCriterion(s, {"", "", "", "", ""});
             AddCriterion(s, {"", "cont", "name", "Customers", "smi"});
             AddCriterion(s, {"and ", "gteq", "age", "Customers", "30", "false", "false", "false"});
             AddCriterion(s, {"or  ", "", "", "", ""});
             AddCriterion(s, {"or", "", "", "", ""});
             AddCriterion(s, {"and ", "iseq", "city", "Customers", "Paris"});
         },
         "SELECT C1.name FROM Customers C1,Orders O2 WHERE ((C1.name LIKE '%smi%' AND C1.age>=30) OR "
         "(C1.city='Paris'))",
         "SELECT COUNT(*) FROM Customers C1,Orders O2 WHERE ((C1.name LIKE '%smi%' AND C1.age>=30) OR "
         "(C1.city='Paris'))"},
        {"group by, having, a user's qualified expression and a quoted value naming a table",
         [](TSearchSpecification& s) {
             AddTable(s, "Orders");
             // This name ends in Orders on purpose. Aliases may replace whole table names only:
             // SUM(CustOrders.total) must become SUM(C2.total), with no O1 inside it. The quoted
             // value "see Orders.x" must stay as it is.
             AddTable(s, "CustOrders");
             AddSelect(s, "SUM(Orders.total)", "");
             AddSelect(s, "cust_id", "Orders");
             CColumnReferenceArray groups;
             GroupByRecord group{};
             Put(group.column, "cust_id");
             Put(group.table, "Orders");
             groups.Add(group);
             s.SetGroupBy(&groups);
             CCriteriaArray having;
             having.Add(
                 MakeCriterion({"", "gthn", "SUM(CustOrders.total)", "", "10", "false", "false", "false"}));
             // HAVING is written with the same brackets as WHERE. Since the statement is grouped,
             // its count also goes through a subquery, which counts groups and not rows.
             s.SetHaving(&having);
             AddCriterion(s, {"", "iseq", "note", "Orders", "see Orders.x"});
         },
         "SELECT SUM(O1.total),O1.cust_id FROM Orders O1,CustOrders C2 WHERE (O1.note='see Orders.x') GROUP "
         "BY "
         "O1.cust_id HAVING (SUM(C2.total)>10)",
         "SELECT COUNT(*) FROM (SELECT SUM(O1.total),O1.cust_id FROM Orders O1,CustOrders C2 WHERE "
         "(O1.note='see Orders.x') GROUP BY O1.cust_id HAVING (SUM(C2.total)>10)) counted_rows"},
        {"no selected column: no statement", [](TSearchSpecification& s) { AddTable(s, "Customers"); }, "",
         ""},
    };
    for (const SelectCase& c : cases) {
        TSearchSpecification spec;
        c.build(spec);
        TDataSource source(nullptr, nullptr, nullptr);
        TSQLSelectGenerator generator(nullptr, &spec, &source);
        EXPECT_EQ(Prepared(generator), c.statement) << c.name;
        EXPECT_STREQ(generator.GetCountStatement().GetText() ? generator.GetCountStatement().GetText() : "",
                     c.count)
            << c.name;
        // The same generator is used again, so text, aliases or table numbers left over from the
        // first Prepare would show here.
        EXPECT_EQ(Prepared(generator), c.statement) << c.name << ": a second Prepare starts afresh";
    }
}

// The WHERE text of one criterion on Customers, as the editor (no request context) shows it.
std::string EditorWhere(const Criterion& criterion) {
    TSearchSpecification spec;
    CustomersAndOrders(spec);
    AddSelect(spec, "id", "Customers");
    AddCriterion(spec, criterion);
    TDataSource source(nullptr, nullptr, nullptr);
    TSQLSelectGenerator generator(nullptr, &spec, &source);
    std::string statement = Prepared(generator);
    const size_t where = statement.find(" WHERE ");
    // Skips the seven characters of " WHERE ". The empty result means that the generator dropped
    // the criterion and wrote no WHERE.
    return where == std::string::npos ? "" : statement.substr(where + 7);
}

TEST(SelectGeneratorTest, CriterionValuesByTypeAndFlags) {
    struct Case {
        Criterion criterion;
        const char* where;
    };
    // The fields are conjunction, operator, column, table, value, and then the flags for NULL, for
    // keeping an empty value and for quoting. An empty value drops the criterion unless the second
    // flag is true; then a text column is compared with '' and a number column with IS NULL. A
    // true NULL flag wins over the value, so Paris is ignored.
    const Case cases[] = {
        {{"", "iseq", "name", "Customers", "''", "false", "false"}, ""},
        {{"", "iseq", "name", "Customers", "''", "false", "true"}, "(C1.name='')"},
        {{"", "iseq", "age", "Customers", "", "false", "true"}, "(C1.age IS NULL)"},
        {{"", "isnt", "age", "Customers", "", "false", "true"}, "(C1.age IS NOT NULL)"},
        {{"", "iseq", "city", "Customers", "Paris", "TRUE"}, "(C1.city IS NULL)"},
        {{"", "inul", "city", "Customers", ""}, "(C1.city IS NULL)"},
        {{"", "nnul", "city", "Customers", "x"}, "(C1.city IS NOT NULL)"},
        {{"", "cont", "name", "Customers", "'smi'"}, "(C1.name LIKE '%smi%')"},
        {{"", "swth", "name", "Customers", "\"smi\""}, "(C1.name LIKE \"smi%\")"},
        {{"", "ewth", "name", "Customers", "smi"}, "(C1.name LIKE '%smi')"},
        {{"", "iseq", "name", "Customers", "O'Hara"}, "(C1.name='O''Hara')"},
        {{"", "iseq", "name", "Customers", "<@ARG n>"}, "(C1.name='<@ARG n>')"},
        {{"", "lthn", "age", "Customers", "40"}, "(C1.age<40)"},
        {{"", "isin", "id", "Customers", "1,2,3"}, "(C1.id in (1,2,3))"},
        {{"", "ISIN", "city", "Customers", "'a','b'"}, "(C1.city in ('a','b'))"},
        {{"", "iseq", "notes", "Customers", "x"}, "(C1.notes='x')"},
        {{"", "iseq", "born", "Customers", "2001-02-03"}, "(C1.born='2001-02-03')"},
        {{"", "iseq", "Customers.city", "", "Rome"}, "(C1.city='Rome')"},
        {{"", "iseq", "unlisted", "", "7", "false", "false", "false"}, "(unlisted=7)"},
    };
    // Quotes the user typed are used and not doubled: 'smi' gets its wildcards inside them, while
    // O'Hara is quoted and its own quote doubled. Tags stay as typed, since there is no context to
    // expand them. A column that isn't listed is written without an alias.
    for (const Case& c : cases) EXPECT_EQ(EditorWhere(c.criterion), c.where) << c.criterion.value;
}

TEST(SelectGeneratorTest, EmptyConjunctionJoinsNothing) {
    TSearchSpecification spec;
    CustomersAndOrders(spec);
    AddSelect(spec, "id", "Customers");
    AddCriterion(spec, {"", "iseq", "city", "Customers", "Paris"});
    AddCriterion(spec, {"", "iseq", "name", "Customers", "Ann"});
    // Preparing works without a data source and gives the generic text; it is Execute that needs
    // one.
    TSQLSelectGenerator generator(nullptr, &spec, nullptr);
    EXPECT_EQ(Prepared(generator),
              "SELECT C1.id FROM Customers C1,Orders O2 WHERE (C1.city='Paris'C1.name='Ann')");
}

// Customers outer joined to Orders (and Orders to Lines), with Regions not joined.
void OuterJoined(TSearchSpecification& spec, uint32_t code) {
    // Regions takes part in no join here, so the expected texts also show where a table outside
    // the joins ends up. With kLeft Customers keeps all its rows, with kRight Orders does.
    for (const char* table : {"Customers", "Orders", "Regions"}) AddTable(spec, table);
    AddSelect(spec, "name", "Customers");
    AddJoin(spec, "Customers", "id", code, "Orders", "cust_id");
}

TEST(DialectSelectGeneratorTest, OuterJoinsOfEachDialect) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TSQLSelectGenerator>(TSearchSpecification*, TDataSource*)> make;
        // The database name that the data source reports. It matters for the ODBC generator, which
        // chooses its outer join form by it.
        std::string dbms;
        std::function<void(TSearchSpecification&)> build;
        const char* statement;
        // Null where the count statement isn't compared.
        const char* count;
    };
    auto dal = [](TSearchSpecification* s, TDataSource* d) {
        return std::make_unique<TDALSelectGenerator>(nullptr, s, d);
    };
    auto oci = [](TSearchSpecification* s, TDataSource* d) {
        return std::make_unique<TOCISelectGenerator>(nullptr, s, d);
    };
    // One class, several forms: (+) for Oracle, *= and =* for Microsoft SQL Server and Harnel SQL,
    // and the {oj ...} escape when the database has no known name.
    auto odbc = [](TSearchSpecification* s, TDataSource* d) {
        return std::make_unique<TODBCSelectGenerator>(nullptr, s, d);
    };
    auto generic = [](TSearchSpecification* s, TDataSource* d) {
        return std::make_unique<TSQLSelectGenerator>(nullptr, s, d);
    };
    // The DAL form puts OUTER before the optional table in FROM and leaves a plain equality in
    // WHERE. Oracle leaves FROM alone and marks the optional column with (+). The escape moves the
    // condition into FROM, so WHERE disappears when no other condition is left.
    const Case cases[] = {
        {"DAL left outer join without start row", dal, "", [](auto& s) { OuterJoined(s, kLeft); },
         "SELECT C1.name FROM Customers C1,OUTER Orders O2,Regions R3 WHERE ((C1.id=O2.cust_id));PRINTALL;",
         "SELECT COUNT(*) FROM Customers C1,OUTER Orders O2,Regions R3 WHERE ((C1.id=O2.cust_id));PRINTALL;"},
        {"DAL right outer join with start row", dal, "",
         [](auto& s) {
             OuterJoined(s, kRight);
             // A start row replaces PRINTALL with a loop. i starts at 1 and grows after each
             // fetched row, and rows are printed from i >= 21 on, so the first 20 are read and
             // passed over.
             s.SetStartRow("21");
         },
         "SELECT C1.name FROM OUTER Customers C1,Orders O2,Regions R3 WHERE ((C1.id=O2.cust_id)); INTEGER i "
         "= 1, "
         "n = 21; WHILE ($true) { FETCH NEXT; IF ($sqlcode != 0) BREAK; IF (i >= n) PRINTROW; i++; }",
         nullptr},
        {"DAL two outer joins sharing the preserved table", dal, "",
         [](auto& s) {
             // One preserved table with two optional ones: both get their own OUTER, and the two
             // conditions are joined by AND.
             OuterJoined(s, kLeft);
             AddJoin(s, "Customers", "region", kLeft, "Regions", "id");
         },
         "SELECT C1.name FROM Customers C1,OUTER Orders O2,OUTER Regions R3 WHERE ((C1.id=O2.cust_id) AND "
         "(C1.region=R3.id));PRINTALL;",
         nullptr},
        {"Oracle left", oci, "", [](auto& s) { OuterJoined(s, kLeft); },
         "SELECT C1.name FROM Customers C1,Orders O2,Regions R3 WHERE ((C1.id=O2.cust_id(+)))", nullptr},
        {"Oracle right and lthn", oci, "",
         [](auto& s) {
             OuterJoined(s, kRight);
             // A join that isn't an equality is allowed beside an outer join in the Oracle form.
             // The escape form refuses the same mixture.
             AddJoin(s, "Customers", "n", FourCC("lthn"), "Regions", "n");
         },
         "SELECT C1.name FROM Customers C1,Orders O2,Regions R3 WHERE ((C1.id(+)=O2.cust_id) AND "
         "(C1.n<R3.n))",
         nullptr},
        {"ODBC on Oracle", odbc, "Oracle", [](auto& s) { OuterJoined(s, kLeft); },
         "SELECT C1.name FROM Customers C1,Orders O2,Regions R3 WHERE ((C1.id=O2.cust_id(+)))", nullptr},
        {"ODBC on Microsoft SQL Server", odbc, "Microsoft SQL Server", [](auto& s) { OuterJoined(s, kLeft); },
         "SELECT C1.name FROM Customers C1,Orders O2,Regions R3 WHERE ((C1.id *= O2.cust_id))", nullptr},
        {"ODBC on Harnel SQL, right", odbc, "Harnel SQL", [](auto& s) { OuterJoined(s, kRight); },
         "SELECT C1.name FROM Customers C1,Orders O2,Regions R3 WHERE ((C1.id =* O2.cust_id))", nullptr},
        {"generic", generic, "", [](auto& s) { OuterJoined(s, kLeft); },
         "SELECT C1.name FROM Customers C1,Orders O2,Regions R3 WHERE ((C1.id *= O2.cust_id))", nullptr},
        {"ODBC escape", odbc, "", [](auto& s) { OuterJoined(s, kLeft); },
         "SELECT C1.name FROM {oj Customers C1 LEFT OUTER JOIN Orders O2 ON (C1.id=O2.cust_id)},Regions R3",
         "SELECT COUNT(*) FROM {oj Customers C1 LEFT OUTER JOIN Orders O2 ON (C1.id=O2.cust_id)},Regions R3"},
        {"ODBC escape, nested chain and an inner join", odbc, "",
         [](auto& s) {
             OuterJoined(s, kLeft);
             AddTable(s, "Lines");
             // The join says dbo.Lines where the table list says Lines; they are taken as one
             // table and written as the join has it. Tables inside the escape are numbered first,
             // so Lines becomes L3 although it was added after Regions, which becomes R4.
             AddJoin(s, "Orders", "id", kLeft, "dbo.Lines", "order_id");
             // An inner join beside the outer ones stays out of the escape and is written in
             // WHERE.
             AddJoin(s, "Customers", "region", kEqual, "Regions", "id");
         },
         "SELECT C1.name FROM {oj Customers C1 LEFT OUTER JOIN (Orders O2 LEFT OUTER JOIN dbo.Lines L3 ON "
         "(O2.id=L3.order_id)) ON (C1.id=O2.cust_id)},Regions R4 WHERE ((C1.region=R4.id))",
         nullptr},
        {"ODBC escape, only inner joins", odbc, "", [](auto& s) { OuterJoined(s, kEqual); },
         "SELECT C1.name FROM Customers C1,Orders O2,Regions R3 WHERE ((C1.id=O2.cust_id))", nullptr},
    };
    for (const Case& c : cases) {
        TSearchSpecification spec;
        c.build(spec);
        DbmsDataSource source(c.dbms);
        auto generator = c.make(&spec, &source);
        EXPECT_EQ(Prepared(*generator), c.statement) << c.name;
        if (c.count != nullptr) {
            EXPECT_STREQ(generator->GetCountStatement().GetText(), c.count) << c.name;
        }
    }
}

// The data source the SQL Query tool hands over may not have connected: its SQL takes the escape form.
TEST(DialectSelectGeneratorTest, UnconnectedOdbcDataSourceGetsTheEscapeForm) {
    TSearchSpecification spec;
    OuterJoined(spec, kLeft);
    // Made but never connected, so it has no database name to offer. Prepare must cope with that.
    TODBCDataSource source(nullptr, "NotConnected", nullptr);
    TODBCSelectGenerator generator(nullptr, &spec, &source);
    EXPECT_EQ(
        Prepared(generator),
        "SELECT C1.name FROM {oj Customers C1 LEFT OUTER JOIN Orders O2 ON (C1.id=O2.cust_id)},Regions R3");
}

TEST(DialectSelectGeneratorTest, RefusedOuterJoinsAreReportedAndWrittenNowhere) {
    struct Case {
        const char* name;
        std::function<void(TSearchSpecification&)> build;
        const char* statement;
        // The numbers the context must have recorded, in order.
        std::vector<int32_t> errors;
    };
    const Case cases[] = {
        {"optional table of two preserved tables",
         [](auto& s) {
             for (const char* table : {"A", "B", "C"}) AddTable(s, table);
             AddSelect(s, "x", "A");
             AddJoin(s, "A", "x", kLeft, "B", "y");
             // B already hangs on A and can't be optional to C as well. The second join is refused
             // with -701; C stays in FROM as a plain table without a condition.
             AddJoin(s, "C", "z", kLeft, "B", "y");
         },
         "SELECT A1.x FROM {oj A A1 LEFT OUTER JOIN B B2 ON (A1.x=B2.y)},C C3",
         {-701}},
        {"cycle",
         [](auto& s) {
             for (const char* table : {"A", "B"}) AddTable(s, table);
             AddSelect(s, "x", "A");
             AddJoin(s, "A", "x", kLeft, "B", "y");
             // Read from the right, this join preserves B and makes A optional, the reverse of the
             // join before it. The two would form a circle, so the later one is refused with -702.
             AddJoin(s, "A", "x", kRight, "B", "y");
         },
         "SELECT A1.x FROM {oj A A1 LEFT OUTER JOIN B B2 ON (A1.x=B2.y)}",
         {-702}},
        {"comparison other than equality",
         [](auto& s) {
             for (const char* table : {"A", "B", "C"}) AddTable(s, table);
             AddSelect(s, "x", "A");
             AddJoin(s, "A", "x", kLeft, "B", "y");
             // Beside an escape join only equality is accepted. The lthn join is refused with
             // -700, and its table C is still listed.
             AddJoin(s, "A", "x", FourCC("lthn"), "C", "y");
         },
         "SELECT A1.x FROM {oj A A1 LEFT OUTER JOIN B B2 ON (A1.x=B2.y)},C C3",
         {-700}},
    };
    for (const Case& c : cases) {
        TSearchSpecification spec;
        c.build(spec);
        DbmsDataSource source;
        GeneratorContext context;
        TODBCSelectGenerator generator(&context, &spec, &source);
        EXPECT_EQ(Prepared(generator), c.statement) << c.name;
        EXPECT_EQ(context.ErrorNumbers(), c.errors) << c.name;
        // The editor has no context to report to, yet it must show the same statement, also
        // without the refused join.
        TODBCSelectGenerator editor(nullptr, &spec, &source);
        EXPECT_EQ(Prepared(editor), c.statement) << c.name << " in the editor";
    }
}

TEST(DialectSelectGeneratorTest, NestedEscapeJoinsAreLoggedAtLevelThree) {
    TSearchSpecification spec;
    for (const char* table : {"G", "A", "B", "D"}) AddTable(spec, table);
    AddSelect(spec, "k", "G");
    // Three optional tables on one preserved table nest to the left: the join with A is the left
    // side of the join with B, and that one of the join with D.
    for (const char* optional : {"A", "B", "D"}) AddJoin(spec, "G", "k", kLeft, optional, "k");
    TODBCDataSource source(nullptr, "NotConnected", nullptr);
    GeneratorContext context;
    context.logLevel = 3;
    TODBCSelectGenerator generator(&context, &spec, &source);
    EXPECT_EQ(Prepared(generator),
              "SELECT G1.k FROM {oj ((G G1 LEFT OUTER JOIN A A2 ON (G1.k=A2.k)) LEFT OUTER JOIN B B3 ON "
              "(G1.k=B3.k)) LEFT OUTER JOIN D D4 ON (G1.k=D4.k)}");
    EXPECT_EQ(context.log,
              (std::vector<std::string>{
                  "[Warning] SQL contains nested ODBC outer join, driver reports nested joins unsupported",
                  "[Warning] ODBC outer join not fully ODBC-syntax compliant"}));
    // Cleared so that the second run is judged alone. At level 2 the same nested joins must leave
    // the log empty.
    context.log.clear();
    context.logLevel = 2;
    Prepared(generator);
    EXPECT_TRUE(context.log.empty());
}

TEST(OuterJoinGraphTest, BuildsRearrangesAndWritesJoinTrees) {
    struct Edge {
        const char* preserved;
        const char* preservedColumn;
        const char* optional;
        const char* optionalColumn;
        // What AddEdge gives back: 0 when the edge is taken, 1 when the optional table already has
        // a preserved one, 3 when the edge would close a circle, a table joined to itself
        // included.
        int32_t result;
    };
    struct Case {
        std::vector<Edge> edges;
        const char* text;
        // largest is the number of tables in the biggest tree. leftNested counts joins whose left
        // side is itself a join: a plain chain has none, while a table with two optional ones has
        // one.
        uint32_t largest;
        uint32_t leftNested;
    };
    // In the first two cases A has the optional tables B and C, and C has D below it. C's branch
    // is joined first and B last, whichever was added first. In the fourth, A is already a root
    // when C is put above it, and its whole tree moves below C. Separate trees are written as
    // separate escapes with a comma between them.
    const Case cases[] = {
        {{{"A", "x", "C", "y", 0}, {"C", "z", "D", "w", 0}, {"A", "k", "B", "k", 0}},
         "{oj (A a LEFT OUTER JOIN (C c LEFT OUTER JOIN D d ON (c.z=d.w)) ON (a.x=c.y)) LEFT OUTER JOIN B b "
         "ON "
         "(a.k=b.k)}",
         4,
         1},
        {{{"A", "x", "B", "k", 0}, {"A", "x", "C", "y", 0}, {"C", "z", "D", "w", 0}},
         "{oj (A a LEFT OUTER JOIN (C c LEFT OUTER JOIN D d ON (c.z=d.w)) ON (a.x=c.y)) LEFT OUTER JOIN B b "
         "ON "
         "(a.x=b.k)}",
         4,
         1},
        {{{"A", "x", "B", "y", 0}, {"B", "y", "C", "z", 0}},
         "{oj A a LEFT OUTER JOIN (B b LEFT OUTER JOIN C c ON (b.y=c.z)) ON (a.x=b.y)}",
         3,
         0},
        {{{"A", "x", "B", "y", 0}, {"C", "z", "A", "x", 0}},
         "{oj C c LEFT OUTER JOIN (A a LEFT OUTER JOIN B b ON (a.x=b.y)) ON (c.z=a.x)}",
         3,
         0},
        {{{"A", "x", "B", "y", 0}, {"C", "z", "D", "w", 0}},
         "{oj A a LEFT OUTER JOIN B b ON (a.x=b.y)},{oj C c LEFT OUTER JOIN D d ON (c.z=d.w)}",
         2,
         0},
        {{{"A", "x", "B", "y", 0}, {"C", "z", "B", "y", 1}, {"B", "y", "A", "x", 3}, {"A", "x", "A", "x", 3}},
         "{oj A a LEFT OUTER JOIN B b ON (a.x=b.y)}",
         2,
         0},
    };
    for (const Case& c : cases) {
        OuterJoinGraph graph;
        std::string trace;
        for (const Edge& edge : c.edges) {
            // Adding 32 turns an ASCII capital into its small letter, so table A gets the alias a.
            std::string preservedAlias(1, static_cast<char>(edge.preserved[0] + 32));
            std::string optionalAlias(1, static_cast<char>(edge.optional[0] + 32));
            // Tables are added again for every edge. The same name and alias must give the same
            // number, or edges that share a table would not grow into one tree.
            OuterJoinGraph::Side preserved{graph.AddTable(edge.preserved, preservedAlias.c_str()),
                                           graph.AddColumn(edge.preservedColumn)};
            OuterJoinGraph::Side optional{graph.AddTable(edge.optional, optionalAlias.c_str()),
                                          graph.AddColumn(edge.optionalColumn)};
            // A refused edge must leave nothing behind: the last case has three refusals and still
            // gives the plain join of A and B.
            EXPECT_EQ(graph.AddEdge(preserved, optional), edge.result) << edge.preserved << edge.optional;
        }
        EXPECT_EQ(graph.LargestTree(), c.largest) << c.text;
        // The steps have an order: the trees are built from the edges, then rearranged, and only
        // then counted and written. LargestTree is asked before that and works from the edges
        // alone.
        graph.BuildJoinTrees();
        graph.Rearrange();
        EXPECT_EQ(graph.CountLeftNested(), c.leftNested) << c.text;
        EXPECT_EQ(graph.GetText(true), c.text);
    }
    OuterJoinGraph unnamed;
    // A table without a name gets 0 and uses up no number, so T is 1. A null alias and an empty
    // one count as the same, and the second T is found again.
    EXPECT_EQ(unnamed.AddTable(nullptr, "x"), 0u);
    EXPECT_EQ(unnamed.AddTable("T", nullptr), 1u);
    EXPECT_EQ(unnamed.AddTable("T", ""), 1u);
    EXPECT_EQ(unnamed.AddTable("t", nullptr), 2u) << "keys compare exactly";
    // Neither the columns 7 and 9 nor the table 5 were ever added. The edge is still taken, and
    // the text makes up names from the numbers: _T5, _C7 and _C9.
    EXPECT_EQ(unnamed.AddEdge({1, 7}, {5, 9}), 0);
    unnamed.BuildJoinTrees();
    EXPECT_EQ(unnamed.GetText(false), "{oj T LEFT OUTER JOIN _T5 ON (T._C7=_T5._C9)}");
}

TEST(ChangeGeneratorTest, InsertUpdateDeleteAndDirectDbmsTexts) {
    struct Case {
        const char* name;
        std::function<std::string()> prepare;
        const char* statement;
    };
    auto insert = [](std::initializer_list<Value> values, std::string dbms = "") {
        TInsertSpecification spec;
        CustomersAndOrders(spec);
        // CustomersAndOrders lists two tables. Replacing the list leaves Customers as the only
        // target, while the column types stay known.
        CTextArray tables;
        tables.Add(new CText("Customers"));
        spec.SetTables(&tables);
        for (const Value& v : values) AddValue(spec, v);
        DbmsDataSource source(dbms);
        TSQLInsertGenerator generator(nullptr, &spec, &source);
        EXPECT_FALSE(generator.ReturnsRows());
        const std::string first = Prepared(generator);
        // A second Prepare must not append to the columns and values of the first.
        EXPECT_EQ(Prepared(generator), first);
        return first;
    };
    auto update = [](std::initializer_list<Value> values, std::initializer_list<Criterion> criteria) {
        TUpdateSpecification spec;
        CTextArray tables;
        tables.Add(new CText("Customers"));
        spec.SetTables(&tables);
        AddColumnInfo(spec, "Customers", "id", FourCC("long"));
        AddColumnInfo(spec, "Customers", "city", FourCC("vcha"));
        AddColumnInfo(spec, "Customers", "age", FourCC("deci"));
        AddColumnInfo(spec, "Customers", "notes", FourCC("text"));
        for (const Value& v : values) AddValue(spec, v);
        for (const Criterion& c : criteria) AddCriterion(spec, c);
        DbmsDataSource source;
        TSQLUpdateGenerator generator(nullptr, &spec, &source);
        EXPECT_FALSE(generator.ReturnsRows());
        return Prepared(generator);
    };
    auto remove = [](std::initializer_list<Criterion> criteria) {
        TDeleteSpecification spec;
        AddTable(spec, "Orders");
        for (const Criterion& c : criteria) AddCriterion(spec, c);
        // No data source and no listed columns: the Delete text can be written without either.
        TSQLDeleteGenerator generator(nullptr, &spec, nullptr);
        EXPECT_FALSE(generator.ReturnsRows());
        return Prepared(generator);
    };
    const Case cases[] = {
        {"insert",
         [&] {
             // The value flags are NULL and quoting. Unquoted, 42 is written bare and an empty
             // value becomes NULL. The table name in front of born is dropped from the column
             // list.
             return insert({{"name", "O'Hara"},
                            {"age", "42", "false", "false"},
                            {"Customers.born", "", "false", "false"}});
         },
         "INSERT INTO Customers (name,age,born) VALUES ('O''Hara',42,NULL)"},
        {"insert as NULL, empty text column, double quotes, unlisted column",
         [&] {
             // The NULL flag wins over the value, so Ann is not written. An empty text is kept as
             // '', a value that comes with its own double quotes keeps them, and an unlisted
             // column with an empty unquoted value becomes NULL.
             return insert({{"name", "Ann", "TRUE"},
                            {"notes", ""},
                            {"city", "\"Rome\""},
                            {"other", "", "false", "false"}});
         },
         "INSERT INTO Customers (name,notes,city,other) VALUES (NULL,'',\"Rome\",NULL)"},
        {"insert on Harnel SQL",
         [&] {
             // The same empty notes value as in the case above, but for this database it is
             // written as NULL and not as ''.
             return insert({{"notes", ""}}, "Harnel SQL");
         },
         "INSERT INTO Customers (notes) VALUES (NULL)"},
        {"update",
         [&] {
             return update({{"city", "Paris"}, {"age", "43", "false", "false"}},
                           {{"", "iseq", "id", "", "7", "false", "false", "false"}});
         },
         "UPDATE Customers  SET city='Paris',age=43 WHERE (id=7)"},
        {"update empty values",
         [&] {
             // The column type decides about an empty value: the number and the long text become
             // NULL, the short text becomes ''. An Insert writes '' for the same empty notes.
             // Without criteria no WHERE is written.
             return update({{"notes", ""}, {"age", ""}, {"city", ""}}, {});
         },
         "UPDATE Customers  SET notes=NULL,age=NULL,city=''"},
        {"delete",
         [&] {
             return remove({{"", "iseq", "cust_id", "", "7", "false", "false", "false"}});
         },
         "DELETE FROM Orders  WHERE (cust_id=7)"},
        {"delete without criteria", [&] { return remove({}); }, "DELETE FROM Orders "},
        {"direct DBMS",
         [] {
             // The user's own SQL goes through unchanged; without a context even the tag in it
             // stays. ReturnsRows is true here, unlike for the change statements above.
             TCustomSpecification spec;
             CText sql("SELECT * FROM t WHERE a = '<@ARG a>'");
             spec.SetSql(&sql);
             TSQLCustomGenerator generator(nullptr, &spec, nullptr);
             EXPECT_TRUE(generator.ReturnsRows());
             return Prepared(generator);
         },
         "SELECT * FROM t WHERE a = '<@ARG a>'"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.prepare(), c.statement) << c.name;
}

}  // namespace
