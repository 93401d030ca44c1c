/*
 * Checks the new-record form group: the bytes it writes, its equality, its property walk and its
 * step in the run-time walk. The tests feed in raw items or inspect written ones, so they pin the
 * file layout: a list is a four-byte count followed by fixed-size records, and the page format is
 * five 128-byte texts. Column records go in through SetColumns and come back through GetColumns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "DatabaseSpecTestSupport.h"
#include "model/specs/NewRecordBuilderSpecification.h"

namespace {

using ::testing::ElementsAre;

InsertColumnRecord FormColumn(const char* label) {
    InsertColumnRecord column{};
    Put(column.column, "name");
    Put(column.label, label);
    return column;
}

TEST(TInsertGroupSpecification, NewGroupWritesEmptyListsAndAZeroPageFormat) {
    TInsertGroupSpecification group;
    // An empty list is still written as its count of 0, whereas the texts below give no bytes
    // while they are unset.
    EXPECT_THAT(WrittenItem(group, FourCC("icol")), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(WrittenItem(group, FourCC("fval")), ElementsAre(0, 0, 0, 0));
    EXPECT_TRUE(WrittenItem(group, FourCC("frmt")) == Bytes(640, 0));
    for (const char* tag : {"head", "foot", "resp", "sbtn", "rbtn"}) {
        EXPECT_TRUE(WrittenItem(group, CText(tag).ToFourCC()).empty()) << tag;
    }
}

TEST(TInsertGroupSpecification, PageFormatRecordFromHandMadeBytes) {
    Bytes item(640, 0);
    const char* texts[] = {"0", "2", "4", "#FFFFCC", "#336699"};
    // Only the characters are copied into each 128-byte field; the zero bytes after them end the
    // text and let the written item be compared with this one byte by byte.
    for (size_t i = 0; i < 5; ++i) std::memcpy(item.data() + 128 * i, texts[i], std::strlen(texts[i]));
    TInsertGroupSpecification group;
    ASSERT_EQ(ReadItemBytes(group, FourCC("frmt"), item), 0);
    const PageFormatRecord& format = group.PageFormat();
    EXPECT_EQ(Field(format.borderWidth), "0");
    EXPECT_EQ(Field(format.cellSpacing), "2");
    EXPECT_EQ(Field(format.cellPadding), "4");
    EXPECT_EQ(Field(format.backgroundColour), "#FFFFCC");
    EXPECT_EQ(Field(format.borderColour), "#336699");
    EXPECT_TRUE(WrittenItem(group, FourCC("frmt")) == item);

    Bytes longer(700, 'z');  // only 640 bytes are taken, and every text ends inside its field
    ASSERT_EQ(ReadItemBytes(group, FourCC("frmt"), longer), 0);
    EXPECT_EQ(Field(group.PageFormat().borderColour), std::string(127, 'z'));
    // Three bytes overwrite just the start of the record: 9 and a zero byte replace the border
    // width, while the later fields keep the 127 characters from the item read before.
    Bytes shorter(3, 0);
    std::memcpy(shorter.data(), "9", 1);
    ASSERT_EQ(ReadItemBytes(group, FourCC("frmt"), shorter), 0);
    EXPECT_EQ(Field(group.PageFormat().borderWidth), "9");
    EXPECT_EQ(Field(group.PageFormat().cellSpacing), std::string(127, 'z'));
}

// The value source and the maximum length are stored little-endian, every other integer big-endian.
TEST(TInsertGroupSpecification, FormColumnIntegersKeepTheirByteOrderOnFile) {
    TInsertGroupSpecification group;
    TInsertColumnInfoArray columns;
    InsertColumnRecord column = FormColumn("Name");
    column.maxLength = 255;
    column.valueSource = 2;
    column.fieldType = 1;
    column.width = -2;
    column.typeCode = FourCC("vcha");
    columns.Add(column);
    group.SetColumns(&columns);
    const Bytes item = WrittenItem(group, FourCC("icol"));
    ASSERT_EQ(item.size(), 4u + 940);
    const uint8_t* record = item.data() + 4;
    // Little-endian puts the low byte first, so 255 is FF 00 00 00. The width of -2 is FFFFFFFE
    // with its high byte first, and the type code keeps its letters in reading order.
    EXPECT_THAT(Bytes(record + 672, record + 676), ElementsAre(0xFF, 0, 0, 0));
    EXPECT_THAT(Bytes(record + 656, record + 660), ElementsAre(2, 0, 0, 0));
    EXPECT_THAT(Bytes(record + 660, record + 664), ElementsAre(0, 0, 0, 1));
    EXPECT_THAT(Bytes(record + 668, record + 672), ElementsAre(0xFF, 0xFF, 0xFF, 0xFE));
    EXPECT_THAT(Bytes(record + 128, record + 132), ElementsAre('v', 'c', 'h', 'a'));

    TInsertGroupSpecification read;
    ASSERT_EQ(ReadItemBytes(read, FourCC("icol"), item), 0);
    TInsertColumnInfoArray back;
    read.GetColumns(back);
    ASSERT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(back.ElementAt(0)->maxLength, 255);
    EXPECT_EQ(back.ElementAt(0)->valueSource, 2);
    EXPECT_EQ(back.ElementAt(0)->fieldType, 1);
    EXPECT_EQ(back.ElementAt(0)->width, -2);
}

TEST(TInsertGroupSpecification, EqualityLooksAtTextsFormatAndTheNumberOfListItemsOnly) {
    TInsertGroupSpecification a, b;
    TInsertColumnInfoArray columns;
    columns.Add(FormColumn("Name"));
    b.SetColumns(&columns);
    // b has a form column and a has none, yet they are equal: the columns do not count, while the
    // number of field values does. Each later difference is copied to a before the next is made,
    // so each check turns on one member alone.
    EXPECT_TRUE(a.IsEqual(b));
    TFieldValueInfoArray values;
    values.Add(InsertFieldValueRecord{});
    b.SetFieldValues(&values);
    EXPECT_FALSE(a.IsEqual(b));
    a.SetFieldValues(&values);
    PageFormatRecord format{};
    Put(format.cellPadding, "1");
    b.SetPageFormat(format);
    EXPECT_FALSE(a.IsEqual(b));
    a.SetPageFormat(format);
    b.SetResetTitle("Clear");
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(TInsertGroupSpecification, PropertyWalkOverColumnLabelsAndHtml) {
    TInsertGroupSpecification group;
    std::vector<std::string> walk = PropertyWalk(group);
    // The first seven entries are skipped; the group's own properties follow them. 5100 has one
    // entry for each column, counted from 1, and so is absent without columns.
    EXPECT_THAT(std::vector<std::string>(walk.begin() + 7, walk.end()),
                ElementsAre("5101,0", "5102,0", "5103,0"));

    TInsertColumnInfoArray columns;
    columns.Add(FormColumn("First"));
    columns.Add(FormColumn("Second"));
    group.SetColumns(&columns);
    walk = PropertyWalk(group);
    EXPECT_THAT(std::vector<std::string>(walk.begin() + 7, walk.end()),
                ElementsAre("5100,1", "5100,2", "5101,0", "5102,0", "5103,0"));
    CText text;
    EXPECT_EQ(group.GetProperty(text, 5100, 2), 0);
    EXPECT_EQ(Str(text), "Second");
    EXPECT_EQ(group.GetProperty(text, 5100, 3), -2);
    EXPECT_EQ(group.SetProperty("Renamed", 5100, 1), 0);
    EXPECT_EQ(group.SetProperty("<h1>", 5101, 0), 0);
    // GetColumns has to replace what the array held; added records would leave First at index 0.
    group.GetColumns(columns);
    EXPECT_EQ(Field(columns.ElementAt(0)->label), "Renamed");
    group.GetHeaderHtml(text);
    EXPECT_EQ(Str(text), "<h1>");
}

TEST(TInsertGroupSpecification, RunTimeWalkEntersTheBodyAndLeavesToTheParent) {
    TQueryDocument document;
    auto* group = new TInsertGroupSpecification();
    group->SetName("NewRec");
    HangUnderRoot(document, {group});
    ActionTreeNode* node = group->GetTreeNode();
    BranchDestination branch;
    // NextNode decides by the node control comes from: arriving from the parent it enters the
    // body, and arriving from the body it returns to the parent, so the body is not repeated as in
    // a loop.
    EXPECT_EQ(group->NextNode(node->parent, nullptr, branch), node->firstChild);
    EXPECT_EQ(group->NextNode(node->firstChild, nullptr, branch), node->parent);
}

}  // namespace
