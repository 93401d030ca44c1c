// Request values built to break out of their place in SQL, sent through the Search, Insert, Update and
// Delete statements the generators write, against real databases: SQLite, and PostgreSQL reading
// backslashes both as the standard says and as escapes, with values bound and written as literals. Only
// the rows the value names may come back or change.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"

namespace {

// Values full of quotes, backslashes, wildcards, tags and odd bytes go through the Insert
// generator into a table, and are then used to search, update and delete. What should match is
// worked out in plain C++ over names, which mirrors the table: the name at index i has id i + 1.
// FillItems therefore has to run before Ids means anything. HostileContext puts the value in place
// of its tag, and the fixture sets binding and backslash reading from the Setting before a test
// starts. A value with a zero byte is expected to be refused with -101 wherever it is sent.
const std::string kMegabyte = [] {
    // Each pass adds four bytes, a quote, both LIKE wildcards and a backslash, so the loop ends at
    // exactly 1048576 bytes.
    std::string text;
    while (text.size() < (1u << 20)) text += "'%_\\";
    return text;
}();

// No value both holds a comma and a quote, so an IN list's items are its comma-separated parts.
const std::vector<std::string> kHostileValues = {
    "O'Hara",
    "\\'); DELETE FROM items; --",
    "x\\'; DELETE FROM items; --",
    "\\",
    "\\'?",
    "%",
    "_",
    "!%_!",
    "<@ARG other>",
    "@@name",
    "</script>",
    "bolt,nut",
    "1,5",
    std::string("\xff\xfe'\xc0", 4),
    std::string("a\0b'", 4),
    kMegabyte,
};

// Rows beside the hostile ones: IN items and patterns find them too.
const std::vector<std::string> kPlainNames = {"bolt", "nut", "1", "a", "b"};

// The request: <@ARG v> is the value under test, byte for byte, after the tags the test defines.
class HostileContext : public GeneratorContext {
  public:
    // Set by the test before the generator prepares its statement. It may hold zero bytes, so it
    // is handled by length throughout.
    std::string value;
    void ExpandMetaTags(CText& text, int32_t position, uint8_t rowPrepass, uint8_t htmlEncode,
                        int32_t bodyText, uint8_t sqlEncode) override {
        // The base class goes first. The value is put in afterwards and isn't expanded again, so a
        // value such as <@ARG other> must reach the database as those very characters.
        GeneratorContext::ExpandMetaTags(text, position, rowPrepass, htmlEncode, bodyText, sqlEncode);
        const std::string tag = "<@ARG v>";
        std::string bytes(text.GetText() ? text.GetText() : "", text.GetCharacterCount());
        std::string expanded;
        // Copies the text up to the next tag, then the value, and goes on behind the tag in the
        // source text, so a value is never searched for tags. Without a further tag found is npos,
        // and substr with that huge count takes the rest.
        for (size_t at = 0;;) {
            const size_t found = bytes.find(tag, at);
            expanded += bytes.substr(at, found - at);
            if (found == std::string::npos) break;
            expanded += value;
            at = found + tag.size();
        }
        text.Assign(expanded.data(), static_cast<uint32_t>(expanded.size()));
    }
};

// One way of running the whole suite. standardStrings says whether a backslash is an ordinary
// character (true) or starts an escape (false). binding chooses between bound parameters and
// values written into the statement.
struct Setting {
    const char* label;
    OdbcDatabase database;
    bool standardStrings;
    bool binding;
};

class SQLGeneratorHostileValueTest : public ::testing::TestWithParam<Setting> {
  protected:
    void SetUp() override {
        const Setting& setting = GetParam();
        // The switch is shared by the whole test program, which is why TearDown sets it back to
        // true. That also happens when SetUp stops at its ASSERT.
        ParameterBindingSwitch = setting.binding;
        source = OpenWithStringsSetting(setting.database, setting.standardStrings);
        ASSERT_NE(source, nullptr);
    }
    void TearDown() override {
        if (source) source->DisconnectCounted(1);
        ParameterBindingSwitch = true;
    }

    // Adds the table as well as its columns, so a specification needs no AddTable of its own. name
    // and note are both created as TEXT but listed with different type codes, which takes the
    // values through both kinds of column.
    static void ListColumns(TSearchSpecification& spec) {
        AddTable(spec, "items");
        AddColumnInfo(spec, "items", "id", FourCC("long"));
        AddColumnInfo(spec, "items", "name", FourCC("vcha"));
        AddColumnInfo(spec, "items", "note", FourCC("text"));
    }

    // Runs an executor for the request; its status. The first column of the rows it returns, sorted and
    // joined by ",", goes to rows.
    int16_t Run(IQueryGenerator& generator, std::string* rows = nullptr) {
        generator.Prepare();
        const int16_t status = generator.Execute();
        // When the statement fails, rows keeps what it held, so callers have to look at the status
        // first.
        if (rows != nullptr && status == 0) {
            FetchTarget target(*source);
            *rows = FirstColumn(generator.FetchResultsInto(target.Get()));
        }
        return status;
    }
    std::string Rows(const char* statement) {
        EXPECT_EQ(source->Execute(statement), 0) << statement;
        FetchTarget target(*source);
        source->FetchAll();
        return FirstColumn(target.Get());
    }
    static std::string FirstColumn(const Array* rows) {
        std::vector<std::string> cells;
        for (uint32_t row = 1; rows != nullptr && row <= rows->GetRows(); ++row)
            cells.emplace_back(rows->GetCellData(static_cast<int32_t>(row), 1),
                               rows->GetCellLength(static_cast<int32_t>(row), 1));
        // Sorted as text, so 10 stands before 2. Ids sorts the same way, and the two strings can
        // be compared directly without an ORDER BY.
        std::sort(cells.begin(), cells.end());
        std::string text;
        for (const std::string& cell : cells) text += (text.empty() ? "" : ",") + cell;
        return text;
    }

    // The table of names, every hostile one inserted by the Insert generator from a request.
    void FillItems() {
        for (const char* statement :
             {"DROP TABLE IF EXISTS items", "CREATE TABLE items (id INTEGER, name TEXT, note TEXT)"})
            ASSERT_EQ(source->Execute(statement), 0) << statement;
        names.clear();
        // The plain names come first and take ids 1 to 5; O'Hara, the first hostile value, is row
        // 6.
        for (const std::string& name : kPlainNames) Insert(name);
        for (const std::string& name : kHostileValues) Insert(name);
    }
    void Insert(const std::string& name) {
        HostileContext context;
        context.value = name;
        // Taken from names before this name is added, so the first row gets id 1. The base class
        // expands this tag; the one for the name is filled in by HostileContext.
        context.tags["<@ARG id>"] = std::to_string(names.size() + 1);
        TInsertSpecification insert;
        ListColumns(insert);
        AddValue(insert, {"id", "<@ARG id>", "false", "false"});
        AddValue(insert, {"name", "<@ARG v>"});
        TSQLInsertGenerator inserter(&context, &insert, source.get());
        const bool refused = name.find('\0') != std::string::npos;
        EXPECT_EQ(Run(inserter), refused ? -101 : 0) << Shown(name);
        // A refused name is kept as an empty string. The ids after it would otherwise slip: the
        // value with the zero byte would have had id 20, and the megabyte after it must still get
        // 21.
        names.push_back(refused ? std::string() : name);
    }

    // Ids (sorted as text) of the names that pass the test; refused names are in no row.
    std::string Ids(const std::function<bool(const std::string&)>& test) const {
        std::vector<std::string> ids;
        // Empty entries stand for refused inserts and are skipped, since no row with their id
        // exists.
        for (size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty() && test(names[i])) ids.push_back(std::to_string(i + 1));
        std::sort(ids.begin(), ids.end());
        std::string text;
        for (const std::string& id : ids) text += (text.empty() ? "" : ",") + id;
        return text;
    }
    // Every row as stored.
    std::string Table() {
        // Ordered by id, so that two calls give the same text when nothing has changed in between.
        EXPECT_EQ(source->Execute("SELECT id, name, note FROM items ORDER BY id"), 0);
        FetchTarget target(*source);
        EXPECT_EQ(source->FetchAll(), 0);
        return target.Cells();
    }
    // The cells of one column, rows in id order.
    std::vector<std::string> Column(const char* statement) {
        EXPECT_EQ(source->Execute(statement), 0) << statement;
        FetchTarget target(*source);
        source->FetchAll();
        std::vector<std::string> cells;
        for (uint32_t row = 1; row <= target.Get()->GetRows(); ++row)
            cells.push_back(target.Cell(static_cast<int32_t>(row), 1));
        return cells;
    }
    // Keeps failure messages short; the longest value has a megabyte.
    static std::string Shown(const std::string& value) { return value.substr(0, 40); }
    // SQLite refuses a LIKE pattern longer than 50000 bytes.
    bool PatternTooLong(const std::string& value) const {
        return GetParam().database.dsn == std::string("VessaSQLite") && value.size() > 50000;
    }
    // A fetched cell holds at most the data source's item buffer: a longer value is compared as far as
    // it came back.
    static bool ReadsBackAs(const std::string& cell, const std::string& value) {
        // A cell shorter than 1000 bytes must equal the whole value, so O for O'Hara fails. From
        // 1000 bytes on it is enough that the value begins with the cell.
        return cell == value || (cell.size() >= 1000 && value.compare(0, cell.size(), cell) == 0);
    }

    std::unique_ptr<TODBCDataSource> source;
    std::vector<std::string> names;
};

// "bolt,nut" gives bolt and nut; a value without a comma gives itself as the only item. For the
// last item comma is npos, and substr takes what is left.
std::vector<std::string> ListItems(const std::string& value) {
    std::vector<std::string> items;
    for (size_t at = 0;;) {
        const size_t comma = value.find(',', at);
        items.push_back(value.substr(at, comma - at));
        if (comma == std::string::npos) return items;
        at = comma + 1;
    }
}

// Refused names have no row, so they are left out of what is expected. The sizes are compared with
// ASSERT because the loop uses one index for both lists.
TEST_P(SQLGeneratorHostileValueTest, InsertedValuesReadBackAsSent) {
    FillItems();
    std::vector<std::string> sent;
    for (const std::string& name : names)
        if (!name.empty()) sent.push_back(name);
    const std::vector<std::string> stored = Column("SELECT name FROM items ORDER BY id");
    ASSERT_EQ(stored.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(ReadsBackAs(stored[i], sent[i])) << Shown(sent[i]);
}

TEST_P(SQLGeneratorHostileValueTest, SearchFindsOnlyTheRowsTheValueNames) {
    FillItems();
    struct Operator {
        const char* code;
        std::function<bool(const std::string& name, const std::string& value)> matches;
    };
    // Each entry pairs an operator code with its meaning in C++, where % and _ are ordinary
    // characters. A "cont" search for % must therefore find only names that hold a percent sign.
    // For "isin", the value bolt,nut must find rows 1 and 2 and not the row named bolt,nut.
    const Operator operators[] = {
        {"iseq", [](const std::string& n, const std::string& v) { return n == v; }},
        {"isnt", [](const std::string& n, const std::string& v) { return n != v; }},
        {"cont", [](const std::string& n, const std::string& v) { return n.find(v) != std::string::npos; }},
        {"swth", [](const std::string& n, const std::string& v) { return n.rfind(v, 0) == 0; }},
        {"ewth",
         [](const std::string& n, const std::string& v) {
             return n.size() >= v.size() && n.compare(n.size() - v.size(), v.size(), v) == 0;
         }},
        {"isin",
         [](const std::string& n, const std::string& v) {
             const auto items = ListItems(v);
             return std::find(items.begin(), items.end(), n) != items.end();
         }},
    };
    for (const Operator& op : operators) {
        for (const std::string& value : kHostileValues) {
            HostileContext context;
            context.value = value;
            TSearchSpecification spec;
            ListColumns(spec);
            AddSelect(spec, "id", "items");
            AddCriterion(spec, {"", op.code, "name", "items", "<@ARG v>"});
            TODBCSelectGenerator generator(&context, &spec, source.get());
            std::string rows;
            const int16_t status = Run(generator, &rows);
            const bool refused = value.find('\0') != std::string::npos;
            // Only the three LIKE operators build a pattern from the value. The megabyte still
            // works with iseq, isnt and isin, on SQLite too.
            const bool tooLong =
                PatternTooLong(value) && std::string("cont swth ewth").find(op.code) != std::string::npos;
            EXPECT_EQ(status, refused || tooLong ? -101 : 0) << op.code << " " << Shown(value);
            if (status != 0) continue;
            EXPECT_EQ(rows, Ids([&](const std::string& name) { return op.matches(name, value); }))
                << op.code << " " << Shown(value);
        }
    }
}

TEST_P(SQLGeneratorHostileValueTest, UpdateAndDeleteChangeOnlyTheRowsTheValueNames) {
    for (const std::string& value : kHostileValues) {
        // Filled afresh for every value, because the Delete further down takes rows away.
        FillItems();
        const std::string before = Table();
        HostileContext context;
        context.value = value;
        TUpdateSpecification update;
        ListColumns(update);
        // The same value is written to note and looked up in name, so one statement carries it in
        // both SET and WHERE.
        AddValue(update, {"note", "<@ARG v>"});
        AddCriterion(update, {"", "iseq", "name", "", "<@ARG v>"});
        TSQLUpdateGenerator updater(&context, &update, source.get());
        const bool refused = value.find('\0') != std::string::npos;
        ASSERT_EQ(Run(updater), refused ? -101 : 0) << Shown(value);
        if (refused) {
            EXPECT_EQ(Table(), before);
            continue;
        }
        // Inserts leave note NULL, so a note that isn't NULL marks exactly the rows the Update
        // reached.
        EXPECT_EQ(Rows("SELECT id FROM items WHERE note IS NOT NULL"),
                  Ids([&](const std::string& name) { return name == value; }))
            << Shown(value);
        const std::vector<std::string> notes = Column("SELECT note FROM items WHERE note IS NOT NULL");
        // The names all differ, so one row is right. ASSERT also protects the access to notes[0].
        ASSERT_EQ(notes.size(), 1u) << Shown(value);
        EXPECT_TRUE(ReadsBackAs(notes[0], value)) << Shown(value);

        TDeleteSpecification remove;
        ListColumns(remove);
        // "cont" may take more than one row: the value % also removes !%_! and the megabyte, which
        // both contain it.
        AddCriterion(remove, {"", "cont", "name", "", "<@ARG v>"});
        TSQLDeleteGenerator remover(&context, &remove, source.get());
        const bool tooLong = PatternTooLong(value);
        ASSERT_EQ(Run(remover), tooLong ? -101 : 0) << Shown(value);
        // A Search without criteria lists what is left. If the pattern was too long the Delete was
        // refused and every row must still be there; otherwise only the names without the value
        // remain.
        TSearchSpecification rest;
        ListColumns(rest);
        AddSelect(rest, "id", "items");
        TODBCSelectGenerator all(&context, &rest, source.get());
        std::string rows;
        Run(all, &rows);
        EXPECT_EQ(rows, Ids([&](const std::string& name) {
                      return tooLong || name.find(value) == std::string::npos;
                  }))
            << Shown(value);
    }
}

// The backslash setting is varied for PostgreSQL only, as SQLite always reads a backslash in a
// string as an ordinary character.
INSTANTIATE_TEST_SUITE_P(
    Databases, SQLGeneratorHostileValueTest,
    ::testing::Values(Setting{"SQLiteBound", SQLiteDatabase(), true, true},
                      Setting{"SQLiteLiterals", SQLiteDatabase(), true, false},
                      Setting{"PostgreSQLBound", PostgresDatabase(), true, true},
                      Setting{"PostgreSQLLiterals", PostgresDatabase(), true, false},
                      Setting{"PostgreSQLBackslashEscapesBound", PostgresDatabase(), false, true},
                      Setting{"PostgreSQLBackslashEscapesLiterals", PostgresDatabase(), false, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
