/*
 * Tests what the delete, insert and update actions add to a search: the commit flag, the list of
 * column values and the properties that reach into that list. The Value helper makes the records
 * that the tests put into an action, mostly through SetValues, and then look at as written items,
 * as property rows or through IsEqual. Update is handled as a kind of insert, so some checks run
 * on both. The last test looks at the generator each action creates.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DatabaseSpecTestSupport.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"

namespace {

using ::testing::ElementsAre;

// Gives the three settings fixed texts, so a test that needs a difference changes one of them
// afterwards. The texts must fit the fixed fields of the record.
ValueRecord Value(const char* column, const char* value) {
    ValueRecord record{};
    Put(record.column, column);
    Put(record.value, value);
    Put(record.nullIfEmpty, "false");
    Put(record.flagText, "true");
    Put(record.quoteValue, "true");
    return record;
}

TEST(TDeleteSpecification, CommitFlagIsWrittenAndDefaultsToOne) {
    TDeleteSpecification remove;
    EXPECT_EQ(remove.GetCommit(), 1);
    // The flag is written as four bytes with the highest first, so 1 becomes 0, 0, 0, 1.
    EXPECT_THAT(WrittenItem(remove, FourCC("cmit")), ElementsAre(0, 0, 0, 1));
    remove.SetCommit(0);
    const Bytes item = WrittenItem(remove, FourCC("cmit"));
    EXPECT_THAT(item, ElementsAre(0, 0, 0, 0));

    TDeleteSpecification read;
    // Cleared beforehand so that the 1 found after the failed read must have been set by that
    // read. Three bytes are one too few for the flag.
    read.SetCommit(0);
    EXPECT_EQ(ReadItemBytes(read, FourCC("cmit"), Bytes{0, 0, 0}), -1);  // a failed read sets the flag
    EXPECT_EQ(read.GetCommit(), 1);
    ASSERT_EQ(ReadItemBytes(read, FourCC("cmit"), item), 0);
    EXPECT_EQ(read.GetCommit(), 0);
    // The new action still has flag 1 against 0 here, so the flag takes part in the comparison.
    EXPECT_FALSE(read.IsEqual(TDeleteSpecification()));
}

TEST(TInsertSpecification, ValueItemAndItsPlaceBeforeTheCommitFlag) {
    TInsertSpecification insert;
    // An empty list is still written, as four zero bytes.
    EXPECT_THAT(WrittenItem(insert, FourCC("valu")), ElementsAre(0, 0, 0, 0));

    CValueArray values;
    values.Add(Value("name", "<@ARG name>"));
    insert.SetValues(&values);
    BufferFile file;
    CSectionMap map;
    uint32_t position = 0;
    ASSERT_EQ(insert.WriteItems(&file, position, &map), 0);
    // Guards the three index accesses below.
    ASSERT_GE(map.GetCount(), 3u);
    EXPECT_EQ(map.GetEntries()[0].tag, FourCC("valu"));
    // One value record takes 640 bytes after the four leading bytes, 644 in all. A different size
    // means that the record layout in the file has changed.
    EXPECT_EQ(map.GetEntries()[0].length, 4u + 640);
    EXPECT_EQ(map.GetEntries()[1].tag, FourCC("cmit"));
    EXPECT_EQ(map.GetEntries()[2].tag, FourCC("tabl"));
}

TEST(TInsertSpecification, EqualityComparesEveryValueTextExactly) {
    TInsertSpecification a, b;
    CValueArray values;
    values.Add(Value("name", "x"));
    a.SetValues(&values);
    b.SetValues(&values);
    EXPECT_TRUE(a.IsEqual(b));
    CValueArray changed;
    // Fetches the list, edits one text and sets it again, so that a and b differ in flagText
    // alone.
    b.GetValues(changed);
    Put(changed.ElementAt(0)->flagText, "false");
    b.SetValues(&changed);
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(TUpdateSpecification, PropertyWalkAddsTheValueRows) {
    TUpdateSpecification update;
    CCriteriaArray criteria;
    // A zeroed criterion is enough, as the walk depends on how many records there are and not on
    // their content.
    criteria.Add(CriterionRecord{});
    update.SetCriteria(&criteria);
    CValueArray values;
    values.Add(Value("a", "1"));
    values.Add(Value("b", "2"));
    update.SetValues(&values);
    // The first seven entries are the common ones and are skipped below. One criterion then gives
    // 51 to 54 in row 1, and the two values give 71 and 72 for row 1 before row 2.
    const std::vector<std::string> walk = PropertyWalk(update);
    EXPECT_THAT(
        std::vector<std::string>(walk.begin() + 7, walk.end()),
        ElementsAre("51,1", "52,1", "53,1", "54,1", "150,0", "151,0", "71,1", "72,1", "71,2", "72,2"));

    // Two values make rows 1 and 2 valid. Row 3 is refused with -2, and the caller's text is left
    // as it was.
    CText text("unchanged");
    EXPECT_EQ(update.GetProperty(text, 71, 3), -2);
    EXPECT_EQ(Str(text), "unchanged");
    EXPECT_EQ(update.SetProperty("x", 71, 3), -2);
    EXPECT_EQ(update.SetProperty("<@ARG b>", 71, 2), 0);
    EXPECT_EQ(update.SetProperty("false", 72, 1), 0);
    update.GetValues(values);
    // Rows count from 1 and the array from 0, so the text set in row 2 is found in element 1.
    // Property 71 is the value and 72 its quoteValue.
    EXPECT_EQ(Field(values.ElementAt(1)->value), "<@ARG b>");
    EXPECT_EQ(Field(values.ElementAt(0)->quoteValue), "false");
    EXPECT_TRUE(update.IsValidProperty(72, 2));
    EXPECT_FALSE(update.IsValidProperty(72, 3));
}

// Each value property is read and written through the same field: what a read gives, written back, is
// taken and changes nothing; a row without a record is refused both ways.
TEST(TInsertSpecification, AValuePropertyReadIsWrittenBackUnchanged) {
    TInsertSpecification insert;
    TUpdateSpecification update;
    // The cast gives both list elements one type, which the braced list needs.
    for (TInsertSpecification* specification : {&insert, static_cast<TInsertSpecification*>(&update)}) {
        CValueArray values;
        values.Add(Value("a", "<@ARG a>"));
        specification->SetValues(&values);
        // A snapshot to compare with after each write.
        std::unique_ptr<TQuerySpecification> before(specification->Clone(nullptr));
        for (int32_t id : {71, 72}) {
            for (int32_t row : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << id << "," << row);
                CText text;
                const int16_t read = specification->GetProperty(text, id, row);
                // With a single record only row 1 exists; 0 lies below the range and 2 above it.
                EXPECT_EQ(read, row == 1 ? 0 : -2);
                EXPECT_EQ(specification->SetProperty(text, id, row), read);
                EXPECT_TRUE(specification->IsEqual(*before));
            }
        }
    }
}

TEST(TInsertSpecification, UpgradeRecordOfAnOlderValueRecord) {
    TInsertSpecification insert;
    // The older record is 352 bytes long, with the column at 0 and the value from 32. The 200
    // letters reach up to byte 231 and are cut to 127, which leaves room for the closing zero.
    // Only byte 288 onwards holds a setting, yet nullIfEmpty and quoteValue both come out as
    // "true".
    Bytes old(352, 0);
    std::memcpy(old.data(), "name", 4);
    std::memset(old.data() + 32, 'v', 200);
    std::memcpy(old.data() + 288, "true", 4);
    ValueRecord value{};
    insert.UpgradeRecord(FourCC("valu"), 352, old.data(), sizeof value, &value);
    EXPECT_EQ(Field(value.column), "name");
    EXPECT_EQ(Field(value.value), std::string(127, 'v'));
    EXPECT_EQ(Field(value.nullIfEmpty), "true");
    EXPECT_EQ(Field(value.quoteValue), "true");
    // Nothing is checked afterwards: the call just has to return when there is no source record.
    insert.UpgradeRecord(FourCC("valu"), 352, nullptr, sizeof value, &value);
}

TEST(DatabaseStatementActions, EachMakesItsOwnExecutor) {
    // Not named again, but the generators made during its lifetime are the recording ones that the
    // cast below expects.
    FakeDataSourceServices services;
    TDeleteSpecification remove;
    TInsertSpecification insert;
    TUpdateSpecification update;
    const struct {
        TQuerySpecification* specification;
        const char* generator;
    } cases[] = {{&remove, "delete"}, {&insert, "insert"}, {&update, "update"}};
    for (const auto& c : cases) {
        std::unique_ptr<IQueryGenerator> generator = c.specification->CreateGenerator(nullptr, nullptr);
        auto* recorded = dynamic_cast<RecordedGenerator*>(generator.get());
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(recorded->kind, c.generator);
        // Compares addresses: the generator refers to the very action that made it, not to a
        // clone.
        EXPECT_EQ(recorded->specification, c.specification);
    }
}

}  // namespace
