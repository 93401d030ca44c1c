// A visitor's values through the Search, Insert, Update and Delete statements the generators write, against
// SQLite, PostgreSQL reading backslashes both as the standard says and as escapes, and the Oracle and DAL
// stand-ins:
// a value is the text or number it reads as, never a missing criterion, a quoted literal of its own or the
// end of a list; a built change reaches one row at most; a count counts the rows the search returns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DatabaseKinds.h"
#include "GeneratorTestSupport.h"
#include "datasources/generators/ChangeGenerators.h"
#include "model/specs/DirectDbmsSpecification.h"

namespace {

constexpr uint32_t kUntyped = 0;

class SQLGeneratorVisitorValueTest : public EachDatabaseTest {
  protected:
    // Three bolts told apart by a note that is a plain word, two apostrophes or two double quotes; names
    // with an apostrophe and with a comma.
    void Fill() {
        for (const char* statement :
             {"DROP TABLE IF EXISTS things",
              "CREATE TABLE things (id INTEGER, name VARCHAR(20), note VARCHAR(20), qty INTEGER)",
              "INSERT INTO things VALUES (1, 'bolt', 'plain', 5)",
              "INSERT INTO things VALUES (2, 'bolt', '''''', 7)",
              "INSERT INTO things VALUES (3, 'bolt', '\"\"', 9)",
              "INSERT INTO things VALUES (4, 'nut', 'plain', 11)",
              "INSERT INTO things VALUES (5, 'O''Hara', 'plain', 13)",
              "INSERT INTO things VALUES (6, 'a,b', 'plain', 15)"})
            ASSERT_EQ(source->Execute(statement), 0) << statement;
        // The Oracle stand-in keeps changes until a commit: a rollback under test must not undo these.
        source->CommitAndWait(true);
    }
    static void ListColumns(TSearchSpecification& spec, uint32_t noteType = FourCC("vcha"),
                            uint32_t qtyType = FourCC("long")) {
        AddTable(spec, "things");
        AddColumnInfo(spec, "things", "id", FourCC("long"));
        AddColumnInfo(spec, "things", "name", FourCC("vcha"));
        if (noteType != kUntyped) AddColumnInfo(spec, "things", "note", noteType);
        AddColumnInfo(spec, "things", "qty", qtyType);
    }
    std::unique_ptr<TSQLSelectGenerator> Searcher(GeneratorContext& context, TSearchSpecification& spec) {
        return MakeSearcher(GetParam().kind, &context, spec, source.get());
    }

    std::string Table() { return Query(*source, "SELECT id, name, note, qty FROM things ORDER BY id"); }
    // The ids a statement returns, in order, joined by ",".
    std::string Ids(const char* statement) {
        EXPECT_EQ(source->Execute(statement), 0) << statement;
        FetchTarget target(*source);
        source->FetchAll();
        return IdList(target.Get());
    }
    static std::string IdList(const Array* rows) {
        std::vector<int> ids;
        for (uint32_t row = 1; rows != nullptr && row <= rows->GetRows(); ++row)
            ids.push_back(std::stoi(std::string(rows->GetCellData(static_cast<int32_t>(row), 1),
                                                rows->GetCellLength(static_cast<int32_t>(row), 1))));
        std::sort(ids.begin(), ids.end());
        std::string text;
        for (int id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }

    // On a fresh table, what the criteria reach by path: the ids a search finds, an update (qty := 0)
    // changes or a delete removes; "refused" when the statement was refused with -101 and the table is
    // unchanged.
    std::string Reached(const char* path, GeneratorContext& context, const std::vector<Criterion>& criteria,
                        uint32_t noteType = FourCC("vcha"), uint32_t qtyType = FourCC("long")) {
        Fill();
        const std::string before = Table();
        context.errors.clear();
        TUpdateSpecification update;
        TSearchSpecification search;
        TSearchSpecification& spec = std::string(path) == "search" ? search : update;
        ListColumns(spec, noteType, qtyType);
        AddSelect(spec, "id", "things");
        for (const Criterion& c : criteria) AddCriterion(spec, c);
        AddValue(update, {"qty", "0", "false", "false"});
        std::unique_ptr<IQueryGenerator> generator;
        if (std::string(path) == "search")
            generator = Searcher(context, search);
        else if (std::string(path) == "update")
            generator = std::make_unique<TSQLUpdateGenerator>(&context, &update, source.get());
        else
            generator = std::make_unique<TSQLDeleteGenerator>(&context, &update, source.get());
        return Outcome(*generator, context, before, path);
    }
    std::string Outcome(IQueryGenerator& generator, GeneratorContext& context, const std::string& before,
                        const std::string& path) {
        generator.Prepare();
        const int16_t status = generator.Execute();
        if (status != 0) {
            const bool reported = context.ErrorNumbers() == std::vector<int32_t>{-101};
            return Table() != before ? "refused, table changed" : reported ? "refused" : "failed";
        }
        if (path == "search") {
            FetchTarget target(*source);
            return IdList(generator.FetchResultsInto(target.Get()));
        }
        if (path == "update") return Ids("SELECT id FROM things WHERE qty = 0");
        std::string removed;
        for (int id = 1; id <= 6; ++id)
            if (Ids(("SELECT id FROM things WHERE id = " + std::to_string(id)).c_str()).empty())
                removed += (removed.empty() ? "" : ",") + std::to_string(id);
        return removed;
    }

    // The names of the groups of things whose HAVING criterion holds, sorted and joined by "|"; "refused"
    // when the search was refused with -101 and the reason reported.
    std::string Groups(GeneratorContext& context, const char* expression, const char* op, const char* value,
                       const char* quote, uint32_t qtyType) {
        TSearchSpecification spec;
        ListColumns(spec, FourCC("vcha"), qtyType);
        AddSelect(spec, "name", "things");
        CColumnReferenceArray grouped;
        GroupByRecord group{};
        Put(group.column, "name");
        Put(group.table, "things");
        grouped.Add(group);
        spec.SetGroupBy(&grouped);
        CCriteriaArray having;
        having.Add(MakeCriterion({"", op, expression, "", value, "false", "false", quote}));
        spec.SetHaving(&having);
        std::unique_ptr<TSQLSelectGenerator> searcher = Searcher(context, spec);
        searcher->Prepare();
        const int16_t status = searcher->Execute();
        if (status != 0) {
            CText statement;
            searcher->GetStatementText(statement);
            return context.ErrorNumbers() == std::vector<int32_t>{-101} && statement.IsEmpty() ? "refused"
                                                                                               : "failed";
        }
        FetchTarget target(*source);
        const Array* rows = searcher->FetchResultsInto(target.Get());
        std::vector<std::string> names;
        for (uint32_t row = 1; row <= rows->GetRows(); ++row)
            names.emplace_back(rows->GetCellData(static_cast<int32_t>(row), 1),
                               rows->GetCellLength(static_cast<int32_t>(row), 1));
        return SortedNames(names);
    }
    static std::string SortedNames(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names) joined += (joined.empty() ? "" : "|") + name;
        return joined;
    }
};

const char* const kPaths[] = {"search", "update", "delete"};

TEST_P(SQLGeneratorVisitorValueTest, VisitorsPairOfQuotesIsComparedAsItsText) {
    for (const uint32_t noteType : {FourCC("vcha"), FourCC("text"), FourCC("lcha"), kUntyped}) {
        for (const auto& [value, ids] : {std::pair{"''", "2"}, std::pair{"\"\"", "3"}}) {
            for (const char* path : kPaths) {
                GeneratorContext context;
                context.tags["<@ARG n>"] = "bolt";
                context.tags["<@ARG v>"] = value;
                EXPECT_EQ(
                    Reached(path, context,
                            {{"", "iseq", "name", "", "<@ARG n>"}, {"and ", "iseq", "note", "", "<@ARG v>"}},
                            noteType),
                    ids)
                    << path << " " << value << " on type " << noteType;
            }
        }
    }
}

TEST_P(SQLGeneratorVisitorValueTest, NonNumberOnANumericColumnIsRefusedOnEveryPath) {
    const char* const operators[] = {"lthn", "lteq", "isnt", "iseq", "gthn", "gteq"};
    const char* const values[] = {"abc", "<=", "1;", "0x10", "1,000", "''", "7 OR 1=1", "7"};
    for (const uint32_t type : {FourCC("long"), FourCC("shor"), FourCC("bool"), FourCC("deci"),
                                FourCC("floa"), FourCC("dobl"), FourCC("mone")}) {
        for (size_t i = 0; i < std::size(values); ++i) {
            const std::string value = values[i];
            const bool number = value == "7";
            const char* op = number ? "iseq" : operators[i % std::size(operators)];
            SCOPED_TRACE(value + " on type " + std::to_string(type) + " with " + op);
            GeneratorContext context;
            context.tags["<@ARG v>"] = value;
            for (const char* path : kPaths)
                EXPECT_EQ(Reached(path, context, {{"", op, "qty", "", "<@ARG v>"}}, FourCC("vcha"), type),
                          number ? "2" : "refused")
                    << path;
            // In a list, "1,000" is three numbers.
            context.tags["<@ARG v>"] = "11," + value;
            if (value != "1,000") {
                EXPECT_EQ(
                    Reached("search", context, {{"", "isin", "qty", "", "<@ARG v>"}}, FourCC("vcha"), type),
                    number ? "2,4" : "refused")
                    << "in list";
            }

            // The value written by a change: set on one row, and inserted.
            context.tags["<@ARG v>"] = value;
            Fill();
            const std::string before = Table();
            TUpdateSpecification update;
            ListColumns(update, FourCC("vcha"), type);
            AddValue(update, {"qty", "<@ARG v>"});
            AddCriterion(update, {"", "iseq", "id", "", "1", "false", "false", "false"});
            context.errors.clear();
            TSQLUpdateGenerator updater(&context, &update, source.get());
            EXPECT_EQ(Outcome(updater, context, before, "update"), number ? "" : "refused") << "set";
            if (number) {
                EXPECT_EQ(Ids("SELECT id FROM things WHERE qty = 7"), "1,2");
            }
            Fill();
            TInsertSpecification insert;
            ListColumns(insert, FourCC("vcha"), type);
            AddValue(insert, {"id", "9", "false", "false"});
            AddValue(insert, {"qty", "<@ARG v>"});
            context.errors.clear();
            TSQLInsertGenerator inserter(&context, &insert, source.get());
            if (number) {
                EXPECT_EQ(Outcome(inserter, context, before, "insert"), "");
                EXPECT_EQ(Ids("SELECT id FROM things WHERE qty = 7"), "2,9");
            } else {
                EXPECT_EQ(Outcome(inserter, context, before, "insert"), "refused") << "insert";
            }
        }
    }
}

TEST_P(SQLGeneratorVisitorValueTest, InListSplitsAtEveryCommaOutsideAQuotedItem) {
    const std::pair<const char*, const char*> cases[] = {
        {"O'Hara,nut", "4,5"}, {"nut, O'Hara", "4,5"}, {"O'Hara,'a,b'", "5,6"},   {"'O''Hara',nut", "4,5"},
        {"it's,O'Hara", "5"},  {"'a,nut", "4"},        {"'a,b' , O'Hara", "5,6"},
    };
    for (const auto& [value, ids] : cases) {
        for (const char* path : kPaths) {
            GeneratorContext context;
            context.tags["<@ARG v>"] = value;
            EXPECT_EQ(Reached(path, context, {{"", "isin", "name", "", "<@ARG v>"}}), ids)
                << path << " " << value;
        }
    }
}

TEST_P(SQLGeneratorVisitorValueTest, BuiltChangeOfAKeySharedByRowsIsRolledBack) {
    const std::pair<const char*, const char*> cases[] = {{"bolt", "refused"}, {"nut", "4"}, {"O'Hara", "5"}};
    for (const auto& [key, reached] : cases) {
        for (const char* path : {"update", "delete"}) {
            GeneratorContext context;
            context.tags["<@ARG k>"] = key;
            EXPECT_EQ(Reached(path, context, {{"", "iseq", "name", "things", "<@ARG k>", kKeyCriterionMark}}),
                      reached)
                << path << " " << key;
            EXPECT_FALSE(source->InTransaction()) << path << " " << key;
        }
    }
    // Inside the request's own transaction the change is undone as well, and the transaction stays open.
    Fill();
    source->OpenTransactionState(1, 0);
    source->BeginTransaction();
    GeneratorContext context;
    context.tags["<@ARG k>"] = "bolt";
    TDeleteSpecification remove;
    ListColumns(remove);
    AddCriterion(remove, {"", "iseq", "name", "things", "<@ARG k>", kKeyCriterionMark});
    TSQLDeleteGenerator remover(&context, &remove, source.get());
    remover.Prepare();
    EXPECT_EQ(remover.Execute(), -101);
    EXPECT_TRUE(source->InTransaction());
    source->EndTransaction(true);
    EXPECT_EQ(Ids("SELECT id FROM things"), "1,2,3,4,5,6");
}

TEST_P(SQLGeneratorVisitorValueTest, TotalCountsTheRowsTheSearchReturns) {
    Fill();
    struct Case {
        const char* label;
        bool distinct;
        bool grouped;
        const char* having;
        int rows;
    };
    const Case cases[] = {
        {"plain", false, false, nullptr, 5},
        {"distinct", true, false, nullptr, 3},
        {"grouped", false, true, nullptr, 3},
        {"grouped with having", false, true, "1", 1},
    };
    for (const Case& c : cases) {
        GeneratorContext context;
        context.tags["<@ARG v>"] = "nut";
        TSearchSpecification spec;
        ListColumns(spec);
        AddSelect(spec, "name", "things");
        // A bound value before the groups: the count statement takes the same parameters.
        AddCriterion(spec, {"", "isnt", "name", "things", "<@ARG v>"});
        if (c.distinct) spec.SetDistinctRows(1);
        if (c.grouped) {
            CColumnReferenceArray groups;
            GroupByRecord group{};
            Put(group.column, "name");
            Put(group.table, "things");
            groups.Add(group);
            spec.SetGroupBy(&groups);
        }
        if (c.having != nullptr) {
            CCriteriaArray having;
            having.Add(MakeCriterion({"", "gthn", "COUNT(*)", "", c.having, "false", "false", "false"}));
            spec.SetHaving(&having);
        }
        spec.SetTotalRows(1);
        std::unique_ptr<TSQLSelectGenerator> searcher = Searcher(context, spec);
        searcher->Prepare();
        ASSERT_EQ(searcher->Execute(), 0) << c.label;
        FetchTarget target(*source);
        const Array* rows = searcher->FetchResultsInto(target.Get());
        EXPECT_EQ(static_cast<int>(rows->GetRows()), c.rows) << c.label;
        EXPECT_EQ(source->GetCount(), c.rows) << c.label << ": " << searcher->GetCountStatement().GetText();
    }
}

// A request that stops while its search runs.
class StoppingContext : public GeneratorContext {
  public:
    bool stopped = false;
    bool IsStopped() override { return stopped; }
};

// A counted search finds and counts what the same search finds without a count, whatever its criterion's
// literal holds (a line break, more than any literal the DBMS takes), and reads the rows of its window. Run,
// refused or stopped, it leaves nothing to the next search on the data source: no bound value, no count
// waiting to run, no window.
TEST_P(SQLGeneratorVisitorValueTest, CountedSearchLeavesNothingBoundOrPending) {
    const std::string longNote(2500, 'n');
    const std::string lines = "one\rtwo", crlf = "one\r\ntwo";
    for (const char* statement : {"DROP TABLE IF EXISTS notes",
                                  "CREATE TABLE notes (id INTEGER, name VARCHAR(20), note VARCHAR(3000))"})
        ASSERT_EQ(source->Execute(statement), 0) << statement;
    const std::string rows[] = {
        "1, 'bolt', 'plain'", "2, 'bolt', '" + lines + "'", "3, 'bolt', '" + longNote + "'",
        "4, 'bolt', 'plain'", "5, 'nut', 'plain'",          "6, 'bolt', '" + crlf + "'"};
    for (const std::string& row : rows)
        ASSERT_EQ(source->Execute(("INSERT INTO notes VALUES (" + row + ")").c_str()), 0)
            << row.substr(0, 20);
    source->CommitAndWait(true);

    const struct {
        const char* label;
        std::string note;  // empty: no note criterion
        const char* start;
        const char* maximum;
        bool stops;
        const char* found;  // "refused": -101 with the reason reported, nothing run
        int count;
    } cases[] = {
        {"plain", "plain", "", "", false, "1,4", 2},
        {"line break", lines, "", "", false, "2", 1},
        {"CR LF", crlf, "", "", false, "6", 1},
        {"long", longNote, "", "", false, "3", 1},
        {"window from row 2", "", "2", "2", false, "2,3", 5},
        {"window from row 3", "", "3", "2", false, "3,4", 5},
        {"window of one", "", "5", "1", false, "6", 5},
        {"long, window", longNote, "1", "1", false, "3", 1},
        {"maximum no number", "plain", "", "<@ARG m>", false, "refused", -1},
        {"maximum no number, long", longNote, "", "<@ARG m>", false, "refused", -1},
        {"start no number", "plain", "<@ARG m>", "", false, "refused", -1},
        {"stopped", "plain", "", "", true, "refused", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StoppingContext context;
        context.tags["<@ARG n>"] = "bolt";
        context.tags["<@ARG v>"] = c.note;
        context.tags["<@ARG m>"] = "abc";
        context.stopped = c.stops;
        TSearchSpecification spec;
        AddTable(spec, "notes");
        AddColumnInfo(spec, "notes", "id", FourCC("long"));
        AddColumnInfo(spec, "notes", "name", FourCC("vcha"));
        AddSelect(spec, "id", "notes");
        AddCriterion(spec, {"", "iseq", "name", "", "<@ARG n>"});
        AddCriterion(spec, {"and ", "iseq", "note", "", "<@ARG v>"});
        AddOrder(spec, "id", "notes", "true");
        const CText start(c.start), maximum(c.maximum);
        spec.SetStartRow(start);
        spec.SetMaxMatches(&maximum);
        spec.SetTotalRows(1);
        std::unique_ptr<TSQLSelectGenerator> counted = Searcher(context, spec);
        counted->Prepare();
        const int16_t status = counted->Execute();
        if (std::string(c.found) == "refused") {
            EXPECT_EQ(status, -101);
            EXPECT_EQ(context.ErrorNumbers(), c.stops ? std::vector<int32_t>{} : std::vector<int32_t>{-101});
        } else if (status != 0) {
            ADD_FAILURE() << "status " << status << " "
                          << (context.errors.empty() ? "" : context.errors[0].second);
        } else {
            FetchTarget target(*source);
            const Array* found = counted->FetchResultsInto(target.Get());
            EXPECT_EQ(IdList(found), c.found);
            EXPECT_EQ(source->GetCount(), c.count);
        }
        counted.reset();

        GeneratorContext next;
        next.tags["<@ARG n>"] = "bolt";
        TSearchSpecification plain;
        AddTable(plain, "notes");
        AddColumnInfo(plain, "notes", "name", FourCC("vcha"));
        AddSelect(plain, "id", "notes");
        AddCriterion(plain, {"", "iseq", "name", "", "<@ARG n>"});
        std::unique_ptr<TSQLSelectGenerator> searcher = Searcher(next, plain);
        searcher->Prepare();
        ASSERT_EQ(searcher->Execute(), 0);
        FetchTarget target(*source);
        EXPECT_EQ(IdList(searcher->FetchResultsInto(target.Get())), "1,2,3,4,6");
    }
}

// An aggregate compared with a number is compared as a number on every DBMS, for every operator, the
// number typed by the developer or sent by the request, quote flag on or off: SQLite gives an aggregate no
// type to convert a quoted number by. A MIN or MAX of a text column is compared as a text.
TEST_P(SQLGeneratorVisitorValueTest, AggregateComparedWithANumberComparesAsANumber) {
    Fill();
    // The groups by name: bolt (qty 5, 7, 9), nut (11), O'Hara (13), a,b (15).
    const char* const groups[] = {"bolt", "nut", "O'Hara", "a,b"};
    const struct {
        const char* expression;
        uint32_t qtyType;
        const char* number;
        double perGroup[4];
    } aggregates[] = {
        {"COUNT(*)", FourCC("long"), "3", {3, 1, 1, 1}},
        {"SUM(qty)", FourCC("long"), "13", {21, 11, 13, 15}},
        {"AVG(qty)", FourCC("long"), "11", {7, 11, 13, 15}},
        {"MIN(qty)", FourCC("long"), "11", {5, 11, 13, 15}},
        {"MAX(qty)", FourCC("long"), "11", {9, 11, 13, 15}},
        {"MAX(things.qty)", FourCC("long"), "11", {9, 11, 13, 15}},
        {"MAX(qty)", kUntyped, "11", {9, 11, 13, 15}},
        {"COUNT(*) + 0", FourCC("long"), "3", {3, 1, 1, 1}},
        {"LENGTH(name)", FourCC("long"), "4", {4, 3, 6, 3}},
    };
    const struct {
        const char* code;
        bool (*holds)(double, double);
    } operators[] = {
        {"iseq", [](double a, double b) { return a == b; }},
        {"isnt", [](double a, double b) { return a != b; }},
        {"lthn", [](double a, double b) { return a < b; }},
        {"lteq", [](double a, double b) { return a <= b; }},
        {"gthn", [](double a, double b) { return a > b; }},
        {"gteq", [](double a, double b) { return a >= b; }},
    };
    for (const auto& aggregate : aggregates) {
        for (const auto& op : operators) {
            std::vector<std::string> expected;
            for (size_t g = 0; g < std::size(groups); ++g)
                if (op.holds(aggregate.perGroup[g], std::atof(aggregate.number)))
                    expected.emplace_back(groups[g]);
            for (const bool fromRequest : {false, true}) {
                for (const char* quote : {"true", "false"}) {
                    SCOPED_TRACE(std::string(aggregate.expression) + " " + op.code + " " + aggregate.number +
                                 (fromRequest ? " from the request" : " typed") + ", quote " + quote);
                    GeneratorContext context;
                    context.tags["<@ARG v>"] = aggregate.number;
                    EXPECT_EQ(Groups(context, aggregate.expression, op.code,
                                     fromRequest ? "<@ARG v>" : aggregate.number, quote, aggregate.qtyType),
                              SortedNames(expected));
                }
            }
        }
    }
    // A request's value that is no number is refused where a number must come. A quoted value compared
    // with the MAX of a text column stays a text, a number too.
    const struct {
        const char* expression;
        const char* op;
        const char* value;
        const char* groups;
        bool quotedOnly;
    } others[] = {
        {"COUNT(*)", "iseq", "abc", "refused", false},
        {"COUNT(*)", "isnt", "3 OR 1=1", "refused", false},
        {"MIN(qty)", "isnt", "abc", "refused", false},
        {"SUM(qty)", "gteq", "1e1", "O'Hara|a,b|bolt|nut", false},
        {"MAX(name)", "iseq", "nut", "nut", true},
        {"MAX(name)", "isnt", "5", "O'Hara|a,b|bolt|nut", true},
        {"MAX(name)", "iseq", "5", "", true},
    };
    for (const auto& other : others) {
        for (const char* quote : {"true", "false"}) {
            if (other.quotedOnly && std::string(quote) == "false") continue;
            SCOPED_TRACE(std::string(other.expression) + " " + other.op + " " + other.value + ", quote " +
                         quote);
            GeneratorContext context;
            context.tags["<@ARG v>"] = other.value;
            EXPECT_EQ(Groups(context, other.expression, other.op, "<@ARG v>", quote, FourCC("long")),
                      other.groups);
        }
    }
}

// Drivers read a statement up to its first NUL byte: a statement holding one would run only the part before
// it (here: delete row 1 whatever its qty), so it is refused whole.
TEST_P(SQLGeneratorVisitorValueTest, StatementHoldingANulByteIsRefused) {
    Fill();
    const std::string before = Table();
    GeneratorContext context;
    context.tags["<@ARG v>"] = std::string("1\0", 2);
    TCustomSpecification custom;
    CText sql("DELETE FROM things WHERE id = <@ARG v> AND qty = 0");
    custom.SetSql(&sql);
    TSQLCustomGenerator direct(&context, &custom, source.get());
    direct.Prepare();
    EXPECT_EQ(direct.Execute(), -101);
    EXPECT_EQ(Table(), before);

    CText count;
    count.Assign("SELECT COUNT(*) FROM things WHERE id = 1\0 OR 1=1", 48);
    EXPECT_EQ(source->ExecuteCount(count), -101);
    EXPECT_EQ(source->GetCount(), -1);
}

INSTANTIATE_TEST_SUITE_P(Databases, SQLGeneratorVisitorValueTest, EveryDatabase(), DatabaseLabel);

}  // namespace
