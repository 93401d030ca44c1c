/*
 * Checks how criteria, values, joins and columns pass between stored records and the row objects
 * that editors change, along with the operator names and row kinds used on the way. A test
 * typically fills a record with Put, reads it into a row, perhaps edits the row through its
 * setters and writes it to another record. The row remembers what it was read from: texts left
 * alone come out as stored, edited ones follow the row's current value, and a row without a record
 * gets fixed defaults. Finding a column's table and type also takes a specification and a catalog,
 * which have to be set up before the call.
 */
#include "ControlsTestSupport.h"
#include "model/FieldTestSupport.h"
#include "controls/OperatorNames.h"
#include "controls/QueryPartRecords.h"
#include "model/FourCC.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/SearchSpecification.h"
#include "shell/DataSourceBrowserDouble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// A text without an exact match passes through unchanged in both directions, so "begins with"
// stays as it is and "ise" isn't taken for "iseq". Code that converts must therefore not expect a
// failure value.
TEST(OperatorNames, CodesAndDisplayTextsConvertOnlyExactMatches) {
    const struct {
        const char* in;
        const char* code;
        const char* name;
    } cases[] = {
        {"=", "iseq", "="},
        {"Is In", "isin", "Is In"},
        {"User Enters", "User Enters", "User Enters"},
        {"begins with", "begins with", "begins with"},
        {"", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OperatorCodeFromName(c.in), c.code) << c.in;
    EXPECT_EQ(OperatorNameFromCode("isin"), "Is In");
    EXPECT_EQ(OperatorNameFromCode("nemp"), "Is not empty");
    EXPECT_EQ(OperatorNameFromCode("usop"), "usop");
    EXPECT_EQ(OperatorNameFromCode("ise"), "ise");
}

TEST(QueryPartInfo, NewObjectsHoldTheirDefaults) {
    const CCriteriaInfo criterion;
    // Conjunctions are padded to four characters, "and " and "or  ", so comparisons have to
    // include the blanks.
    EXPECT_EQ(criterion.GetConjunction(), "and ");
    EXPECT_EQ(criterion.GetOperator(), "iseq");
    EXPECT_EQ(criterion.GetValue(), "");
    EXPECT_EQ(criterion.GetReservedText(), "");
    EXPECT_EQ(criterion.GetQuoteValue(), "true");
    EXPECT_EQ(criterion.GetIncludeEmpty(), "false");
    // -1 stands for a type not yet resolved; GetColumnRowKind works out a kind only for such rows.
    EXPECT_EQ(criterion.GetTypeCode(), -1);
    EXPECT_EQ(CValueInfo().GetQuoteValue(), "true");
    EXPECT_EQ(CJoinInfo().GetOperator(), FourCC("iseq"));
    EXPECT_FALSE(CJoinInfo().IsOuterJoin());
    EXPECT_TRUE(COrderInfo().IsAscending());
}

// One pair of equal quotes around the whole name is removed. Mixed quotes and a lone quote stay,
// and a bare pair leaves an empty name.
TEST(QueryPartInfo, QuotesGoOnlyInMatchingPairsAndAKeptOwnerStays) {
    const struct {
        const char* in;
        const char* stored;
    } cases[] = {{"'name'", "name"}, {"\"name\"", "name"}, {"'name\"", "'name\""}, {"'", "'"}, {"''", ""}};
    for (const auto& c : cases) {
        CColumnBaseInfo row;
        row.SetColumnName(c.in);
        EXPECT_EQ(row.GetColumnName(), c.stored) << c.in;
    }
    CColumnBaseInfo row;
    row.SetQualifiedName("dbo.orders");
    EXPECT_EQ(row.GetQualifier(), "dbo");
    EXPECT_EQ(row.GetTableName(), "orders");
    // The row already has the qualifier dbo, so the second qualified name changes only the table:
    // sales is dropped and the result is dbo.items.
    row.SetQualifiedName("sales.items");
    EXPECT_EQ(row.GetQualifiedName(), "dbo.items");
}

// The kind is derived only while the type is -1 and no table is named: "<@ARG x>" gives !VAR,
// another text !CST and an empty one !SEP. With a table the result stays -1, and a type already
// set, such as long in the last case, is returned as it is.
TEST(QueryPartInfo, RowKindsOfRowsWithoutCatalogColumn) {
    const struct {
        const char* column;
        const char* table;
        int32_t type;
        int32_t kind;
    } cases[] = {
        {"<@ARG x>", "", -1, int32_t(FourCC("!VAR"))},
        {"price * 2", "", -1, int32_t(FourCC("!CST"))},
        {"", "", -1, int32_t(FourCC("!SEP"))},
        {"price", "orders", -1, -1},
        {"<@ARG x>", "", int32_t(FourCC("long")), int32_t(FourCC("long"))},
    };
    for (const auto& c : cases) {
        CColumnBaseInfo row;
        row.SetColumnName(c.column);
        row.SetQualifiedName(c.table);
        row.SetTypeCode(c.type);
        EXPECT_EQ(GetColumnRowKind(&row), c.kind) << c.column;
    }
    EXPECT_EQ(GetColumnRowKind(nullptr), -1);
}

TEST(QueryPartRecords, NewCriteriaHaveNoConjunctionFirstOrAfterSeparatorsAndNoValueForNullTests) {
    // The braces zero the record, so each field not filled by Put is an empty string.
    CriterionRecord stored{};
    Put(stored.column, "total");
    Put(stored.table, "dbo.orders");
    Put(stored.operatorCode, "inul");
    Put(stored.value, "5");
    Put(stored.nullIfEmpty, "kept");
    Put(stored.includeIfEmpty, "true");
    Put(stored.quoteValue, "false");
    CCriteriaInfo a, separator, b;
    ReadCriteriaRecord(stored, a);
    EXPECT_EQ(a.GetConjunction(), "and ");  // an empty field reads as "and "
    EXPECT_EQ(a.GetQualifier(), "dbo");
    EXPECT_EQ(a.GetTableName(), "orders");
    EXPECT_EQ(a.GetValue(), "5");
    EXPECT_EQ(a.GetTypeCode(), -1);
    // The edit matters: an untouched value would be written back as stored, even for a null test.
    // Once changed, it follows the rule for new criteria and "6" is dropped.
    a.SetValue("6");  // edited: an "Is Null" test stores no value
    // With no column name this row is a separator; it keeps its own conjunction.
    separator.SetConjunction("or  ");
    b.SetColumnName("name");
    b.SetConjunction("or  ");

    CCriteriaArray records;
    WriteCriteriaRecords({&a, &separator, &b}, records);
    ASSERT_EQ(records.GetCount(), 3u);
    const struct {
        const char* conjunction;
        const char* value;
    } expected[] = {{"", ""}, {"or  ", ""}, {"", ""}};
    // Row 0 loses "and " because nothing precedes it, the separator keeps "or  ", and row 2 loses
    // its "or  " because a separator stands right before it.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(records.ElementAt(i)->conjunction, expected[i].conjunction) << i;
        EXPECT_STREQ(records.ElementAt(i)->value, expected[i].value) << i;
    }
    const CriterionRecord* first = records.ElementAt(0);
    EXPECT_STREQ(first->table, "dbo.orders");
    EXPECT_STREQ(first->nullIfEmpty, "kept");
    EXPECT_STREQ(first->includeIfEmpty, "true");
    EXPECT_STREQ(first->quoteValue, "false");
}

TEST(QueryPartRecords, TextsKeepTheirBytesAndAreCutAt127) {
    CriterionRecord stored{};
    // The byte E9 alone is not valid UTF-8, so it can survive only if the row remembers the
    // encoding it was read with.
    Put(stored.column, "caf\xe9");  // windows-1252
    CCriteriaInfo row;
    ReadCriteriaRecord(stored, row);
    // Of the 200 characters 127 are kept, and the written text still ends in a null, which strlen
    // depends on.
    row.SetValue(QString(200, 'v'));
    CCriteriaArray records;
    WriteCriteriaRecords({&row}, records);
    EXPECT_STREQ(records.ElementAt(0)->column, "caf\xe9");
    EXPECT_EQ(std::strlen(records.ElementAt(0)->value), 127u);
}

// Editing one field of one criterion rewrites nothing else: each field keeps its bytes and encoding.
TEST(QueryPartRecords, EditingOneCriterionKeepsEveryOtherFieldsBytes) {
    // Each record holds something a full rewrite would alter: a two-byte UTF-8 letter, a one-byte
    // windows-1252 letter, a value on a null test, a separator, and a conjunction after a
    // separator that a new row would not get.
    CriterionRecord utf8{}, windows1252{}, isNull{}, separator{}, afterSeparator{};
    Put(utf8.column, "name");
    Put(utf8.operatorCode, "iseq");
    Put(utf8.value, "caf\xc3\xa9");
    Put(windows1252.conjunction, "and ");
    Put(windows1252.column, "ville");
    Put(windows1252.operatorCode, "iseq");
    // The literal is split because the hex escape would otherwise take the following "a" as
    // another digit.
    Put(windows1252.value, "Orl\xe9" "ans");
    Put(windows1252.quoteValue, "true");
    Put(isNull.conjunction, "or  ");
    Put(isNull.column, "closed");
    Put(isNull.operatorCode, "inul");
    Put(isNull.value, "kept");
    Put(separator.conjunction, "and ");
    Put(afterSeparator.conjunction, "or  ");
    Put(afterSeparator.column, "total");
    Put(afterSeparator.operatorCode, "gthn");
    Put(afterSeparator.value, "5");
    const CriterionRecord stored[] = {utf8, windows1252, isNull, separator, afterSeparator};
    for (size_t edited = 0; edited <= std::size(stored); ++edited) {  // the last: none edited
        SCOPED_TRACE(edited);
        // The vector gets its full size at once, since list holds pointers to its elements and
        // growth would move them.
        std::vector<CCriteriaInfo> rows(std::size(stored));
        QList<CCriteriaInfo*> list;
        for (size_t i = 0; i < rows.size(); ++i) {
            ReadCriteriaRecord(stored[i], rows[i]);
            list << &rows[i];
        }
        // The added letter exists in both encodings, so the bytes written show which one was used.
        if (edited < rows.size()) rows[edited].SetValue(rows[edited].GetValue() + "\u00e9");
        CCriteriaArray records;
        WriteCriteriaRecords(list, records);
        ASSERT_EQ(records.GetCount(), std::size(stored));
        for (size_t i = 0; i < rows.size(); ++i) {
            CriterionRecord expected = stored[i];
            // The edited value is blanked on both sides, so the comparison covers the other fields
            // of that row and the complete records of the remaining rows.
            if (i == edited) std::memset(expected.value, 0, sizeof expected.value);
            CriterionRecord written = *records.ElementAt(uint32_t(i));
            if (i == edited) std::memset(written.value, 0, sizeof written.value);
            // Comparing memory instead of strings also covers the bytes behind each terminating
            // null.
            EXPECT_EQ(std::memcmp(&written, &expected, sizeof written), 0) << "row " << i;
        }
        // The added letter becomes the single byte E9 here and the pair C3 A9 in the UTF-8 row
        // below, so one list can hold both encodings side by side.
        if (edited == 1) {
            EXPECT_STREQ(records.ElementAt(1)->value, "Orl\xe9" "ans\xe9") << "in its own encoding";
        }
        if (edited == 0) {
            EXPECT_STREQ(records.ElementAt(0)->value, "caf\xc3\xa9\xc3\xa9");
        }
    }
}

TEST(QueryPartRecords, ValueRecordsCarryTheActionsTableAndANewRowTheFixedTexts) {
    ValueRecord stored{};
    Put(stored.column, "\"total\"");
    Put(stored.value, "<@ARG t>");
    Put(stored.quoteValue, "false");
    CValueInfo row;
    // The table is passed separately and ends up in the row, so its qualified name is dbo.orders
    // although no table was put into the record.
    ReadValueRecord(stored, "dbo.orders", row);
    EXPECT_EQ(row.GetColumnName(), "total");
    EXPECT_EQ(row.GetQualifiedName(), "dbo.orders");
    row.SetValue("<@ARG u>");
    // The record starts uninitialized, so the checks below hold only if WriteValueRecord fills
    // these fields itself, empty ones included.
    ValueRecord written;
    WriteValueRecord(row, written);
    EXPECT_STREQ(written.column, "\"total\"") << "unedited, as stored";
    EXPECT_STREQ(written.value, "<@ARG u>");
    EXPECT_STREQ(written.nullIfEmpty, "") << "texts no editor shows stay as stored";
    EXPECT_STREQ(written.flagText, "");
    EXPECT_STREQ(written.quoteValue, "false");

    // This row was never read from a record, so there are no stored texts to keep and the defaults
    // "false" and "true" are written, where the row above kept its empty ones.
    CValueInfo added;
    added.SetColumnName("total");
    WriteValueRecord(added, written);
    EXPECT_STREQ(written.column, "total");
    EXPECT_STREQ(written.nullIfEmpty, "false");
    EXPECT_STREQ(written.flagText, "true");
}

TEST(QueryPartRecords, JoinsReadOuterJoinAsZeroAndWriteTheSelfJoinFlag) {
    FakeDataSourceBrowser browser;
    browser.AddTable("", "orders", {"id"});
    JoinRecord stored{};
    Put(stored.leftColumn, "id");
    Put(stored.leftTable, "'orders'");
    Put(stored.rightColumn, "parent");
    Put(stored.rightTable, "orders");
    Put(stored.joinType, "true");
    stored.operatorCode = FourCC("gthn");
    CJoinInfo row;
    ReadJoinRecord(stored, row);
    EXPECT_EQ(row.GetLeftTable(), "orders");
    // The stored join type "true" doesn't make the row an outer join, yet it is written back
    // unchanged.
    EXPECT_FALSE(row.IsOuterJoin());
    EXPECT_EQ(row.GetOperator(), FourCC("gthn"));
    JoinRecord written;
    WriteJoinRecord(row, written);
    EXPECT_STREQ(written.joinType, "true") << "kept as stored";
    // The flag is worked out from the row's tables at each write: 'orders' without its quotes
    // equals orders, which gives 1, and changing the right table to items gives 0.
    EXPECT_EQ(written.sameTable, 1);
    row.SetRightTable("items");
    WriteJoinRecord(row, written);
    EXPECT_EQ(written.sameTable, 0);
    CJoinInfo added;
    WriteJoinRecord(added, written);
    EXPECT_STREQ(written.joinType, "false");
}

// A table that neither the specification nor the catalog knows stays (storing the row must not lose it);
// a row naming no table takes its row kind.
TEST(QueryPartRecords, ResolveTakesTheSpecificationsColumnsFirstThenTheCatalogElseKeepsTheTable) {
    FakeDataSourceBrowser browser;
    CTableInfo* catalog = browser.AddTable("sales", "orders", {"total", "id"});
    // Gives the catalog's columns their qualifier, which is where "sales" in the resolved name
    // comes from.
    catalog->SetColumnQualifiers();
    TSearchSpecification specification;
    ColumnRecord record{};
    // Quoted and in capitals, the name still has to match the row's plain "total".
    Put(record.column, "\"TOTAL\"");
    Put(record.table, "dbo.orders");
    record.typeCode = FourCC("mone");
    specification.ColumnInfo().Add(record);

    // The four rows cover the outcomes in turn. "total" is also in the catalog, but the
    // specification's dbo.orders and mone win; "id" is only in the catalog and becomes
    // sales.orders with vcha; "amount" is found nowhere and keeps old.gone with type -1; "price *
    // 2" names no table and gets the kind !CST.
    CColumnBaseInfo fromSpecification, fromCatalog, unknown, custom;
    fromSpecification.SetColumnName("total");
    fromCatalog.SetColumnName("id");
    fromCatalog.SetQualifiedName("orders");
    unknown.SetColumnName("amount");
    unknown.SetQualifiedName("gone");
    unknown.SetQualifier("old");
    custom.SetColumnName("price * 2");
    ResolveColumnRows(&specification, {&fromSpecification, &fromCatalog, &unknown, &custom});
    EXPECT_EQ(fromSpecification.GetQualifiedName(), "dbo.orders");
    EXPECT_EQ(fromSpecification.GetTypeCode(), int32_t(FourCC("mone")));
    EXPECT_EQ(fromCatalog.GetQualifiedName(), "sales.orders");
    EXPECT_EQ(fromCatalog.GetTypeCode(), int32_t(FourCC("vcha")));
    EXPECT_EQ(unknown.GetQualifiedName(), "old.gone");
    EXPECT_EQ(unknown.GetTypeCode(), -1);
    EXPECT_EQ(custom.GetQualifiedName(), "");
    EXPECT_EQ(custom.GetTypeCode(), int32_t(FourCC("!CST")));
}

}  // namespace
