/*
 * Checks what a search group writes to its items, what it reads back from them, and how its fields
 * appear as numbered properties. Columns and joins go in and out through array objects, and the
 * written bytes are compared directly because their layout is the file format. A new group and one
 * read from a file differ: the first writes its zero defaults, the second leaves absent items
 * absent until they are set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "AppFileTestSupport.h"
#include "DatabaseSpecTestSupport.h"
#include "model/specs/SearchBuilderSpecification.h"

namespace {

using ::testing::ElementsAre;

// Drops the first seven entries of the walk, so that the tests compare just those from property
// 5000 on. The walk must hold at least seven entries, or the iterator would pass its end.
std::vector<std::string> Tail(TQuerySpecification& specification) {
    const std::vector<std::string> walk = PropertyWalk(specification);
    return std::vector<std::string>(walk.begin() + 7, walk.end());
}

TEST(TSearchGroupSpecification, NewGroupWritesEmptyListsZeroFormatsAndFlags) {
    TSearchGroupSpecification group;
    // An empty list and a cleared flag both take four zero bytes. In a list these bytes stand
    // before the records, so a list with one record is four bytes longer than the record.
    for (const char* tag : {"join", "dltj", "scit", "sfvt", "lcit", "lsrt", "dcit", "dfvt", "mpgs", "adel"}) {
        EXPECT_THAT(WrittenItem(group, CText(tag).ToFourCC()), ElementsAre(0, 0, 0, 0)) << tag;
    }
    for (const char* tag : {"spgf", "lpgf", "dpgf"}) {
        EXPECT_TRUE(WrittenItem(group, CText(tag).ToFourCC()) == Bytes(640, 0)) << tag;
    }
    // Nothing has been set for these tags, and they yield no bytes at all rather than a zero
    // value.
    for (const char* tag : {"schd", "snre", "updh", "mrow", "dtbl", "fbtn", "dbtn"}) {
        EXPECT_TRUE(WrittenItem(group, CText(tag).ToFourCC()).empty()) << tag;
    }
}

// A group read from a file that lacks the lists, page formats and flags gets the reader's defaults for
// them; a save writes them only once they are set, so that opening and saving does not grow the file.
TEST(TSearchGroupSpecification, DefaultsForAbsentItemsStayAbsentUntilSet) {
    const Bytes original =
        ReadFileBytes(std::filesystem::path(VESSA_FIXTURES_DIR) / "editors" / "html-window.vaf");
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, original), 0);
    const Bytes saved = WrittenBytes(document);
    EXPECT_TRUE(saved == original) << "an unchanged file keeps its bytes, its items' order included";
    TQueryDocument reread;
    ASSERT_EQ(ReadDocument(reread, saved), 0);
    EXPECT_TRUE(WrittenBytes(reread) == saved);

    auto* group = dynamic_cast<TSearchGroupSpecification*>(
        document.FindNodeByName(CText("Finder"), nullptr)->specification);
    ASSERT_NE(group, nullptr);
    // The same tags give zero bytes in a newly made group, so these checks tell a default supplied
    // by the reader from a value that was really set.
    EXPECT_TRUE(WrittenItem(*group, FourCC("mpgs")).empty());
    EXPECT_TRUE(WrittenItem(*group, FourCC("spgf")).empty());
    // Setting the flag makes its item appear, with the value 1 stored high byte first as 0, 0, 0,
    // 1.
    group->SetMultiplePages(1);
    EXPECT_THAT(WrittenItem(*group, FourCC("mpgs")), ElementsAre(0, 0, 0, 1));
}

TEST(TSearchGroupSpecification, ListColumnCodesAreStoredInReadingOrder) {
    TSearchGroupSpecification group;
    CListColumnInfoArray columns;
    ListColumnInfoRecord column{};
    column.displayType = FourCC("ldtl");
    column.numberFormat = FourCC("ncom");
    columns.Add(column);
    group.SetListColumns(&columns);
    const Bytes item = WrittenItem(group, FourCC("lcit"));
    ASSERT_EQ(item.size(), 4u + 696);
    // Offsets count from the record, after the four leading bytes: displayType starts at 524, so
    // its bytes are at 528 to 531 of the item. They must spell "ldtl" in that order whatever the
    // machine's own byte order.
    EXPECT_THAT(Bytes(item.begin() + 4 + 524, item.begin() + 4 + 528), ElementsAre(0x6C, 0x64, 0x74, 0x6C));
    EXPECT_THAT(Bytes(item.begin() + 4 + 656, item.begin() + 4 + 660), ElementsAre(0x6E, 0x63, 0x6F, 0x6D));
}

TEST(TSearchGroupSpecification, JoinsThroughASaveAndReload) {
    TSearchGroupSpecification group;
    CJoinInfoArray joins;
    JoinInfoRecord join{};
    Put(join.leftTable, "people");
    Put(join.rightTable, "pets");
    // The spaces belong to the code: all four characters must survive the reload.
    join.operatorCode = FourCC(" =* ");
    Put(join.joinType, "true");
    join.sameTable = 1;
    joins.Add(join);
    group.SetSearchJoins(&joins);
    group.SetDetailJoins(&joins);
    const Bytes searchItem = WrittenItem(group, FourCC("join"));
    const Bytes detailItem = WrittenItem(group, FourCC("dltj"));
    // Both lists are filled from the same record type but are stored in different sizes, 646 bytes
    // for a search join and 648 for a detail join. Reading one with the other's size would
    // misplace every record after the first.
    EXPECT_EQ(searchItem.size(), 4u + 646);
    EXPECT_EQ(detailItem.size(), 4u + 648);

    TSearchGroupSpecification read;
    // The items go into a fresh group, so nothing left over from the first one can make the checks
    // below pass.
    ASSERT_EQ(ReadItemBytes(read, FourCC("join"), searchItem), 0);
    ASSERT_EQ(ReadItemBytes(read, FourCC("dltj"), detailItem), 0);
    CJoinInfoArray search, detail;
    read.GetSearchJoins(search);
    read.GetDetailJoins(detail);
    ASSERT_EQ(search.GetCount(), 1u);
    EXPECT_EQ(Field(search.ElementAt(0)->rightTable), "pets");
    EXPECT_EQ(search.ElementAt(0)->operatorCode, FourCC(" =* "));
    EXPECT_EQ(Field(search.ElementAt(0)->joinType), "true");
    ASSERT_EQ(detail.GetCount(), 1u);
    EXPECT_EQ(detail.ElementAt(0)->sameTable, 1);
    EXPECT_TRUE(WrittenItem(read, FourCC("join")) == searchItem);
}

TEST(TSearchGroupSpecification, PropertyWalkSkipsEmptyColumnLists) {
    TSearchGroupSpecification group;
    // Single properties use row 0. The column properties 5003, 5013 to 5015 and 5024 to 5026 are
    // missing here because they have no rows yet.
    EXPECT_THAT(Tail(group), ElementsAre("5000,0", "5001,0", "5002,0", "5010,0", "5011,0", "5012,0", "5016,0",
                                         "5020,0", "5021,0", "5022,0", "5023,0"));

    CSearchColumnInfoArray searchColumns;
    searchColumns.Add(SearchColumnInfoRecord{});
    searchColumns.Add(SearchColumnInfoRecord{});
    group.SetSearchColumns(&searchColumns);
    CListColumnInfoArray listColumns;
    listColumns.Add(ListColumnInfoRecord{});
    group.SetListColumns(&listColumns);
    CDetailColumnInfoArray detailColumns;
    detailColumns.Add(DetailColumnInfoRecord{});
    detailColumns.Add(DetailColumnInfoRecord{});
    group.SetDetailColumns(&detailColumns);
    // Rows count from 1, and the walk finishes one row before the next: with two detail columns it
    // gives 5024 to 5026 for row 1, then the same three for row 2.
    EXPECT_THAT(Tail(group),
                ElementsAre("5000,0", "5001,0", "5002,0", "5003,1", "5003,2", "5010,0", "5011,0", "5012,0",
                            "5013,1", "5014,1", "5015,1", "5016,0", "5020,0", "5021,0", "5022,0", "5023,0",
                            "5024,1", "5025,1", "5026,1", "5024,2", "5025,2", "5026,2"));
    EXPECT_TRUE(group.IsValidProperty(5003, 2));
    // There are two search columns, so row 3 is out of range.
    EXPECT_FALSE(group.IsValidProperty(5003, 3));
    EXPECT_TRUE(group.IsValidProperty(5012, 0));
}

// SetProperty returns 0 when the value is stored, -1 when the value is refused and -2 when the row
// does not exist.
TEST(TSearchGroupSpecification, RowPropertiesStoreIntoTheirFields) {
    TSearchGroupSpecification group;
    CListColumnInfoArray columns;
    columns.Add(ListColumnInfoRecord{});
    group.SetListColumns(&columns);
    EXPECT_EQ(group.SetProperty("Price", 5013, 1), 0);
    EXPECT_EQ(group.SetProperty(std::string(40, '9').c_str(), 5015, 1), -1);
    EXPECT_EQ(group.SetProperty("anything", 5012, 0), -1);  // the placeholder holds only its empty text
    EXPECT_EQ(group.SetProperty("", 5012, 0), 0);
    // The group has one list column, so row 2 is missing and the text is never considered.
    EXPECT_EQ(group.SetProperty("x", 5013, 2), -2);
    EXPECT_EQ(group.SetProperty("12", 5016, 0), 0);
    // The array still holds the blank row added earlier, so finding "Price" at index 0 shows that
    // the call replaces its contents. Property row 1 is array index 0.
    group.GetListColumns(columns);
    EXPECT_EQ(Field(columns.ElementAt(0)->label), "Price");
    EXPECT_EQ(Field(columns.ElementAt(0)->decimals), "");  // longer than its field: refused, never cut
    // Starting from "x" shows that reading the placeholder clears the caller's text instead of
    // leaving it alone.
    CText text("x");
    EXPECT_EQ(group.GetProperty(text, 5012, 0), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(group.GetProperty(text, 5014, 2), -2);
    // Property 5016 and GetMaxRows reach the same field, so the "12" set above comes back here.
    group.GetMaxRows(text);
    EXPECT_EQ(Str(text), "12");
}

TEST(TSearchGroupSpecification, EqualityLooksAtTheDataSourceOnly) {
    TSearchGroupSpecification a, b;
    CSearchColumnInfoArray columns;
    columns.Add(SearchColumnInfoRecord{});
    // An extra search column and a different detail table leave the groups equal; changing the
    // host is what separates them. Equality therefore cannot be used to detect whether a group was
    // edited.
    b.SetSearchColumns(&columns);
    b.SetDetailTable("people");
    EXPECT_TRUE(a.IsEqual(b));
    b.SetHost("other");
    EXPECT_FALSE(a.IsEqual(b));
}

}  // namespace
