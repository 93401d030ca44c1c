// What the SQL generators make of a request's values: the fetch window, numbers and dates in the site's
// form, IN lists item by item, LIKE patterns, backslashes as the connection reads them, key criteria and
// the qualifier rewrite around quoted names.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "GeneratorTestSupport.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/specs/DirectDbmsSpecification.h"

namespace {

// A data source that binds the values of the column types that bind, and reads backslashes as told.
class BindingDataSource : public DbmsDataSource {
  public:
    // The column type in the second argument is ignored, so the choice of which types to offer for
    // binding lies with the generator. An empty value or binds switched off returns false and
    // leaves the text as it was, to be written as a literal.
    bool BindParameter(CText& value, uint32_t) override {
        if (!binds || value.IsEmpty()) return false;
        // The value is copied before the next line overwrites it with the placeholder. The
        // explicit length keeps the whole text even if it holds a zero byte.
        bound.emplace_back(value.GetText(), value.GetCharacterCount());
        value = "?";
        return true;
    }
    BackslashReading ReadBackslashReading() override { return reading; }

    bool binds = true;
    BackslashReading reading = BackslashReading::Plain;
    // Values in the order they were bound, which the IN list test compares with the order of the
    // question marks.
    std::vector<std::string> bound;
};

// The column types decide how a value is written, so the tests pick a column for its type. The
// column "unlisted", which some cases use, is left out here on purpose: it stands for a column
// whose type is unknown. Insert and delete specifications are filled through this function too.
void Items(TSearchSpecification& spec) {
    AddTable(spec, "items");
    AddColumnInfo(spec, "items", "id", FourCC("long"));
    AddColumnInfo(spec, "items", "name", FourCC("vcha"));
    AddColumnInfo(spec, "items", "note", FourCC("text"));
    AddColumnInfo(spec, "items", "price", FourCC("deci"));
    AddColumnInfo(spec, "items", "made", FourCC("date"));
    AddSelect(spec, "id", "items");
}

// The WHERE text of a search for the request, and the statement refused or not.
struct Outcome {
    // Empty both for a refused statement and for one without a WHERE clause; refused tells the two
    // apart.
    std::string where;
    bool refused;
};

// Builds a fresh specification per call and stops at the statement text, so nothing is executed.
// The context and source belong to the caller, so errors, tags and bound values stay there for
// later checks and add up over several calls.
Outcome Search(GeneratorContext& context, TDataSource& source, std::initializer_list<Criterion> criteria) {
    TSearchSpecification spec;
    Items(spec);
    for (const Criterion& c : criteria) AddCriterion(spec, c);
    TODBCSelectGenerator generator(&context, &spec, &source);
    generator.Prepare();
    CText text;
    generator.GetStatementText(text);
    // A refused statement may leave the text null, which a std::string must not be built from.
    std::string statement = text.GetText() ? text.GetText() : "";
    const size_t where = statement.find(" WHERE ");
    // The 7 is the length of " WHERE " with both blanks, so a statement ending in " WHERE
    // (i1.id=7)" gives "(i1.id=7)". Whatever follows the conditions would be included as well.
    return {where == std::string::npos ? "" : statement.substr(where + 7), statement.empty()};
}

TEST(RequestValueSqlTest, FetchWindowIsRefusedOutsideOneToTheLargestRowAndNeverStoredBack) {
    struct Case {
        const char* start;
        const char* maximum;
        const char* first;  // null: refused
        const char* rows;
    };
    // An empty start means row 1 and an empty maximum means no limit. Blanks around a number and a
    // plus sign are accepted and dropped, so " 3 " becomes "3" and "+10" becomes "10". The upper
    // bound is 2147483647, the largest signed 32-bit number: one more is refused, not wrapped or
    // cut.
    const Case cases[] = {
        {"", "", "1", ""},
        {" 3 ", "+10", "3", "10"},
        {"2147483647", "2147483647", "2147483647", "2147483647"},
        {"0", "5", nullptr, nullptr},
        {"-1", "5", nullptr, nullptr},
        {"1", "0", nullptr, nullptr},
        {"1", "-1", nullptr, nullptr},
        {"1", "3000000000", nullptr, nullptr},
        {"2147483648", "5", nullptr, nullptr},
        {"1", "2x", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        GeneratorContext context;
        context.tags["<@ARG start>"] = c.start;
        context.tags["<@ARG max>"] = c.maximum;
        TSearchSpecification spec;
        Items(spec);
        const CText start("<@ARG start>"), maximum("<@ARG max>");
        spec.SetStartRow(start);
        spec.SetMaxMatches(&maximum);
        DbmsDataSource source;
        // A marker that no case produces, so a refused request that still set the first row would
        // show.
        source.firstRow = source.maximumRows = "untouched";
        TODBCSelectGenerator generator(&context, &spec, &source);
        generator.Prepare();
        const int16_t status = generator.Execute();
        // After the run the specification must still hold the tag itself and not this request's
        // number, because the same specification serves later requests.
        CText storedMaximum;
        spec.GetMaxMatches(storedMaximum);
        EXPECT_EQ(storedMaximum, maximum) << c.maximum;
        if (c.first == nullptr) {
            EXPECT_EQ(status, DataSourceStatus::General) << c.start << " " << c.maximum;
            EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-101}) << c.start << " " << c.maximum;
            EXPECT_EQ(source.firstRow, "untouched");
            // Refused cases hold null for the expected texts, which the comparisons below must not
            // reach.
            continue;
        }
        EXPECT_EQ(source.firstRow, c.first) << c.start;
        EXPECT_EQ(source.maximumRows, c.rows) << c.maximum;
    }
}

// Saved actions hold a start row of 0 and a maximum of 0 or less: the first row and no limit, as before.
TEST(RequestValueSqlTest, StoredFetchWindowOutOfRangeReadsAsFirstRowAndNoLimit) {
    // The numbers stand in the specification itself here, not in a request's tag, and that changes
    // the outcome: a start of 0 from a request is refused in the test above, while a stored 0
    // reads as row 1. Text that is no number and a maximum beyond 32 bits fall back in the same
    // way, without an error.
    struct Case {
        const char* start;
        const char* maximum;
        const char* first;
        const char* rows;
    };
    const Case cases[] = {
        {"0", "0", "1", ""},
        {"000", "5", "1", "5"},
        {"3", "-5", "3", ""},
        {"x", "3000000000", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.maximum);
        const CText start(c.start), maximum(c.maximum);
        TSearchSpecification search;
        Items(search);
        search.SetStartRow(start);
        search.SetMaxMatches(&maximum);
        TCustomSpecification custom;
        const CText sql("SELECT id FROM items");
        custom.SetSql(&sql);
        custom.SetStartRow(start);
        custom.SetMaxMatches(&maximum);
        GeneratorContext searchContext, customContext;
        DbmsDataSource searchSource, customSource;
        TODBCSelectGenerator searcher(&searchContext, &search, &searchSource);
        TSQLCustomGenerator direct(&customContext, &custom, &customSource);
        // The search and the custom SQL generator must treat the window alike, so both go through
        // the same checks. The casts to IQueryGenerator give both tuples one type, which the
        // braced list needs in order to compile.
        for (auto [generator, context, source] :
             {std::tuple{static_cast<IQueryGenerator*>(&searcher), &searchContext, &searchSource},
              std::tuple{static_cast<IQueryGenerator*>(&direct), &customContext, &customSource}}) {
            generator->Prepare();
            EXPECT_EQ(generator->Execute(), 0);
            EXPECT_TRUE(context->errors.empty());
            // The row reported to the request context must be the corrected one as well, not the
            // stored text such as "000".
            EXPECT_EQ(context->startRow, c.first);
            EXPECT_EQ(source->firstRow, c.first);
            EXPECT_EQ(source->maximumRows, c.rows);
        }
    }
}

TEST(RequestValueSqlTest, OneRequestsMaximumLeavesTheNextRequestsAlone) {
    TSearchSpecification spec;
    Items(spec);
    const CText maximum("<@ARG max>");
    spec.SetMaxMatches(&maximum);
    // The specification is shared by all three requests, while context, source and generator are
    // new for each. The two bad maximums come first: had either been stored in the specification,
    // the last request would no longer get its own 2.
    for (const char* requested : {"3000000000", "-1", "2"}) {
        GeneratorContext context;
        context.tags["<@ARG max>"] = requested;
        DbmsDataSource source;
        TODBCSelectGenerator generator(&context, &spec, &source);
        generator.Prepare();
        generator.Execute();
        if (std::string(requested) == "2") {
            EXPECT_EQ(source.maximumRows, "2");
        }
    }
}

TEST(RequestValueSqlTest, NumbersAreReadInTheSitesFormAndWrittenInSqls) {
    struct Case {
        const char* column;
        const char* value;
        const char* where;  // empty: refused
    };
    // The site writes a decimal comma and groups thousands with a point, so "-1.234,5" loses its
    // point and its comma becomes one: -1234.5. A bare fraction gains a zero, "-,5" giving -0.5. A
    // numeric column refuses what is no number in this form, including "1.5". A column of unknown
    // type takes a number unquoted and falls back to a quoted string for anything else, and a
    // character column keeps the text as typed.
    const Case cases[] = {
        {"price", "1,5", "(i1.price=1.5)"},
        {"price", "-1.234,5", "(i1.price=-1234.5)"},
        {"price", " 2e3 ", "(i1.price=2e3)"},
        {"price", "-,5", "(i1.price=-0.5)"},
        {"id", "7", "(i1.id=7)"},
        {"unlisted", "1,5", "(unlisted=1.5)"},
        {"name", "1,5", "(i1.name='1,5')"},
        {"unlisted", "1,5x", "(unlisted='1,5x')"},
        {"price", "1,5x", ""},
        {"price", "1.5", ""},
        {"price", "1,5 OR 1=1", ""},
        {"price", ",", ""},
    };
    for (const Case& c : cases) {
        GeneratorContext context;
        context.decimalChar = ",";
        context.thousandsChar = ".";
        context.tags["<@ARG v>"] = c.value;
        BindingDataSource source;
        // Without this the character column would show a question mark instead of its literal.
        source.binds = false;
        const Outcome outcome =
            Search(context, source,
                   {{"", "iseq", c.column, c.column == std::string("unlisted") ? "" : "items", "<@ARG v>",
                     "false", "false", "false"}});
        EXPECT_EQ(outcome.refused ? "" : outcome.where, c.where) << c.column << " " << c.value;
    }

    // One and the same tag goes to three columns, so the difference in the result comes from the
    // column type alone: 1.5 for the two numeric columns, the untouched text in quotes for the
    // name.
    GeneratorContext context;
    context.decimalChar = ",";
    context.tags["<@ARG v>"] = "1,5";
    TInsertSpecification insert;
    Items(insert);
    AddValue(insert, {"id", "<@ARG v>", "false", "false"});
    AddValue(insert, {"price", "<@ARG v>", "false", "false"});
    AddValue(insert, {"name", "<@ARG v>", "false", "false"});
    DbmsDataSource source;
    TSQLInsertGenerator inserter(&context, &insert, &source);
    EXPECT_EQ(Prepared(inserter), "INSERT INTO items (id,price,name) VALUES (1.5,1.5,'1,5')");
}

TEST(RequestValueSqlTest, DatesThatTheSitesFormatCannotReadAreRefused) {
    struct Case {
        const char* value;
        const char* where;  // empty: refused
    };
    // The format puts the month first, so "29/02/2024" fails on month 29. February 29 exists in
    // 2024 but not in 2023, and text left over after a complete date refuses it too. An accepted
    // date is written as an ODBC date escape in year-month-day order, whatever the site's format.
    const Case cases[] = {
        {"02/29/2024", "(i1.made={ d '2024-02-29' })"},
        {"29/02/2024", ""},
        {"02/29/2023", ""},
        {"02/30/2024", ""},
        {"02/01/2024 OR 1=1", ""},
        {"yesterday", ""},
    };
    for (const Case& c : cases) {
        GeneratorContext context;
        context.dateFormat = "%m/%d/%Y";
        context.tags["<@ARG v>"] = c.value;
        // The source is not connected; the test needs just the statement text.
        TODBCDataSource source(nullptr, "unconnected", nullptr);
        const Outcome outcome = Search(context, source, {{"", "iseq", "made", "items", "<@ARG v>"}});
        EXPECT_EQ(outcome.refused ? "" : outcome.where, c.where) << c.value;
    }
}

TEST(RequestValueSqlTest, ReadsAsDateTimeChecksEveryFieldOfItsType) {
    struct Case {
        const char* value;
        const char* format;
        uint32_t type;
        bool reads;
    };
    // The calendar is checked, not just the shape: 2000 is a leap year but 2100 is not, being
    // divisible by 100 and not by 400, and April has no day 31. Text after the last field fails.
    // An empty format accepts any text.
    const Case cases[] = {
        {"2024-02-29", "%Y-%m-%d", FourCC("date"), true},
        {"2100-02-29", "%Y-%m-%d", FourCC("date"), false},
        {"2000-02-29", "%Y-%m-%d", FourCC("date"), true},
        {"2024-13-01", "%Y-%m-%d", FourCC("date"), false},
        {"23:59:59", "%H:%M:%S", FourCC("time"), true},
        {"24:00:00", "%H:%M:%S", FourCC("time"), false},
        {"2024-04-31 10:00:00", "%Y-%m-%d %H:%M:%S", FourCC("tims"), false},
        {"2024-04-30 10:00:00", "%Y-%m-%d %H:%M:%S", FourCC("tims"), true},
        {"2024-04-30 x", "%Y-%m-%d", FourCC("date"), false},
        {"anything", "", FourCC("date"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadsAsDateTime(CText(c.value), CText(c.format), c.type), c.reads) << c.value;
}

TEST(RequestValueSqlTest, InListsBindOrQuoteEachItem) {
    struct Case {
        Criterion first;
        Criterion second;
        const char* n;
        const char* m;
        const char* where;
        std::vector<std::string> bound;
    };
    // An empty column name marks the absence of a second criterion, which the call to Search below
    // tests for.
    const Criterion none{"", "", "", "", ""};
    // A request's list is split at the commas and blanks around the items are dropped, so "a, b"
    // binds "a" and "b". The text column is quoted instead of bound: "x', 'y" becomes two items
    // whose apostrophes are doubled, so neither can end its literal early. In the refused case the
    // second item is "2) OR (1=1", which is no number.
    const Case cases[] = {
        {{"", "isin", "name", "items", "<@ARG n>"}, none, "bolt", "", "(i1.name in (?))", {"bolt"}},
        {{"", "isin", "name", "items", "bolt,nut"}, none, "", "", "(i1.name in (?,?))", {"bolt", "nut"}},
        {{"", "isin", "name", "items", "<@ARG n>"},
         {"or  ", "iseq", "name", "items", "<@ARG m>"},
         "a, b",
         "c",
         "(i1.name in (?,?) OR i1.name=?)",
         {"a", "b", "c"}},
        {{"", "isin", "note", "items", "<@ARG n>"}, none, "x', 'y", "", "(i1.note in ('x''','''y'))", {}},
        // An item that is no number refuses the statement: nothing is written.
        {{"", "isin", "id", "items", "<@ARG n>"}, none, "1, 2) OR (1=1", "", "", {}},
        {{"", "isin", "price", "items", "<@ARG n>"}, none, "1.5,2", "", "(i1.price in (1.5,2))", {}},
        {{"", "isin", "id", "items", "1,2", "false", "false", "false"}, none, "", "", "(i1.id in (1,2))", {}},
    };
    for (const Case& c : cases) {
        GeneratorContext context;
        context.tags["<@ARG n>"] = c.n;
        context.tags["<@ARG m>"] = c.m;
        BindingDataSource source;
        const Outcome outcome = c.second.column[0] == '\0' ? Search(context, source, {c.first})
                                                           : Search(context, source, {c.first, c.second});
        EXPECT_EQ(outcome.where, c.where) << c.first.value << " " << c.n;
        EXPECT_EQ(source.bound, c.bound) << c.first.value << " " << c.n;
    }

    // With a decimal comma set, the same "1.5,2" is written in the specification instead of
    // arriving through a tag. It must still read as the two items 1.5 and 2.
    GeneratorContext context;
    context.decimalChar = ",";
    BindingDataSource source;
    EXPECT_EQ(Search(context, source, {{"", "isin", "price", "items", "1.5,2"}}).where,
              "(i1.price in (1.5,2))")
        << "the developer's list holds numbers as SQL writes them, whatever the site's form";
}

TEST(RequestValueSqlTest, PatternsMatchTheValuesOwnWildcardsLiterally) {
    struct Case {
        const char* operatorCode;
        const char* value;
        const char* where;
    };
    // The request's "50%_!" has an exclamation mark put before each wildcard and before its own
    // exclamation mark, giving 50!%!_!!; the operator then adds its bare % in front, behind or on
    // both sides. A pattern typed into the specification keeps its wildcard and gets no ESCAPE
    // clause. The patterns appear as literals although this source would bind.
    const Case cases[] = {
        {"cont", "<@ARG v>", "(i1.name LIKE '%50!%!_!!%' ESCAPE '!')"},
        {"swth", "<@ARG v>", "(i1.name LIKE '50!%!_!!%' ESCAPE '!')"},
        {"ewth", "<@ARG v>", "(i1.name LIKE '%50!%!_!!' ESCAPE '!')"},
        {"cont", "'5%'", "(i1.name LIKE '%5%%')"},
    };
    for (const Case& c : cases) {
        GeneratorContext context;
        context.tags["<@ARG v>"] = "50%_!";
        BindingDataSource source;
        EXPECT_EQ(Search(context, source, {{"", c.operatorCode, "name", "items", c.value}}).where, c.where)
            << c.operatorCode;
    }
}

TEST(RequestValueSqlTest, BackslashesAreEscapedWhereTheConnectionReadsThem) {
    using Reading = TDataSource::BackslashReading;
    struct Case {
        Reading reading;
        const char* value;
        const char* where;  // empty: refused
    };
    // The first value is x, a backslash and an apostrophe. Where the connection takes backslashes
    // as escapes, doubling the apostrophe alone is not enough: the backslash would swallow the
    // first of the pair and the second would close the literal. So the backslash is doubled too.
    // When the reading is unknown, a value with a backslash is refused and other values pass. The
    // note column is used because its values are written as literals.
    const Case cases[] = {
        {Reading::Plain, "x\\'", "(i1.note='x\\''')"},
        {Reading::Escape, "x\\'", "(i1.note='x\\\\''')"},
        {Reading::Escape, "'x\\''", "(i1.note='''x\\\\''''')"},
        {Reading::Escape, "no backslash", "(i1.note='no backslash')"},
        {Reading::Unknown, "x\\", ""},
        {Reading::Unknown, "plain", "(i1.note='plain')"},
    };
    for (const Case& c : cases) {
        GeneratorContext context;
        context.tags["<@ARG v>"] = c.value;
        BindingDataSource source;
        source.reading = c.reading;
        const Outcome outcome = Search(context, source, {{"", "iseq", "note", "items", "<@ARG v>"}});
        EXPECT_EQ(outcome.refused ? "" : outcome.where, c.where) << c.value;
    }
}

TEST(RequestValueSqlTest, AnEmptyKeyNamesNoRow) {
    GeneratorContext context;
    context.tags["<@ARG k>"] = "";
    // The mark in the sixth field makes this a key criterion. With an empty value it becomes a
    // condition that is false for every row, instead of a comparison with nothing.
    Criterion key{"", "iseq", "id", "items", "<@ARG k>", kKeyCriterionMark, "false", "false"};
    BindingDataSource source;
    EXPECT_EQ(Search(context, source, {key}).where, "(1=0)");

    // A delete with an empty key is refused with an error, where the search merely finds nothing.
    // The context is the one the search used, so the single -101 expected below also shows that
    // the search reported no error.
    TDeleteSpecification remove;
    Items(remove);
    AddCriterion(remove, key);
    TSQLDeleteGenerator remover(&context, &remove, &source);
    remover.Prepare();
    EXPECT_EQ(remover.Execute(), DataSourceStatus::General);
    EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-101});

    // The same key with a value gives an ordinary comparison, so the mark changes nothing but the
    // empty case.
    context.tags["<@ARG k>"] = "7";
    EXPECT_EQ(Search(context, source, {key}).where, "(i1.id=7)");
}

TEST(RequestValueSqlTest, QualifierRewriteKnowsQuotedNamesAndLiterals) {
    TSearchSpecification spec;
    AddTable(spec, "t");
    // The order of the selected columns matters. If the apostrophe inside the quoted name were
    // taken for the start of a literal, the t.c9 after it would count as quoted text and keep its
    // old qualifier.
    AddSelect(spec, "\"a'b\"", "");
    AddSelect(spec, "t.c9", "");
    AddSelect(spec, "\"t.c2\"", "");
    AddCriterion(spec, {"", "iseq", "t.c1", "", "t.c1 and t.x'"});
    DbmsDataSource source;
    TSQLSelectGenerator generator(nullptr, &spec, &source);
    // The qualifier t becomes the alias t1 in t.c9 and t.c1, but stays in the quoted name "t.c2"
    // and inside the value, whose closing apostrophe is doubled.
    EXPECT_EQ(Prepared(generator), "SELECT \"a'b\",t1.c9,\"t.c2\" FROM t t1 WHERE (t1.c1='t.c1 and t.x''')");
}

// An apostrophe in a comment opens no literal, and a qualifier in a comment is the developer's text.
TEST(RequestValueSqlTest, QualifierRewriteLeavesCommentsAlone) {
    TSearchSpecification spec;
    AddTable(spec, "t");
    AddSelect(spec, "t.c3 /* it's t.c4 */", "");
    // This column follows the comment on purpose: its qualifier is rewritten only if the
    // apostrophe in "it's" did not open a literal.
    AddSelect(spec, "t.c9", "");
    AddCriterion(spec, {"", "iseq", "t.c1", "", "x"});
    DbmsDataSource source;
    TSQLSelectGenerator generator(nullptr, &spec, &source);
    EXPECT_EQ(Prepared(generator), "SELECT t1.c3 /* it's t.c4 */,t1.c9 FROM t t1 WHERE (t1.c1='x')");
}

}  // namespace
