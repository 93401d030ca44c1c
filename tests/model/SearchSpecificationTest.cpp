/*
 * Checks how a search keeps its data in three forms: binary items named by four-character tags,
 * numbered text properties, and records held in arrays. The item tests lay out bytes by hand at
 * fixed offsets, read them into a search, inspect the fields and compare what the search writes
 * back. The remaining tests fill a search through its setters, then exercise property access,
 * column lookup, upgrading of older records, equality and the choice of query generator. The byte
 * offsets and property numbers are spelled out as literals, so a change to a record layout or to
 * the numbering shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "DatabaseSpecTestSupport.h"
#include "model/specs/SearchSpecification.h"

namespace {

using ::testing::ElementsAre;

// Copies the characters without their terminating NUL and does no bounds check, so the buffer must
// already be large enough. Copying stops at the first NUL in the text, and the bytes around the
// copied text keep their earlier values.
void PutBytes(Bytes& bytes, size_t offset, const char* text) {
    std::memcpy(bytes.data() + offset, text, std::strlen(text));
}

// The record starts out zeroed, so fields not set here, such as nullIfEmpty, stay empty texts.
CriterionRecord Criterion(const char* conjunction, const char* code, const char* value) {
    CriterionRecord criterion{};
    Put(criterion.conjunction, conjunction);
    Put(criterion.operatorCode, code);
    Put(criterion.value, value);
    Put(criterion.includeIfEmpty, "false");
    Put(criterion.quoteValue, "true");
    return criterion;
}

TEST(TSearchSpecification, ColumnRecordFromHandMadeBytes) {
    // Two 128-byte texts come first, then the type code at 256, a flag at 260, padding up to the
    // number at 264, and further text from 268 to the end at 524.
    Bytes record(524, 0);
    PutBytes(record, 0, "id");
    PutBytes(record, 128, "people\0junk");  // bytes after the NUL are not part of the text
    // PutBytes stops at the NUL inside the literal above, so the junk needs its own call: "people"
    // fills 128 to 133, the NUL is at 134, and the junk starts at 135.
    PutBytes(record, 128 + 7, "junk");
    PutBytes(record, 256, "vcha");
    record[260] = 1;
    record[263] = 0x5A;  // padding, kept as it is
    PutBigEndian(record, 264, 3);
    PutBytes(record, 268, "first");
    // The item is a four-byte count followed by the records, which is why offsets into the item
    // below are the record offsets plus 4.
    const Bytes item = RecordItem(1, record);

    TSearchSpecification search;
    ASSERT_EQ(ReadItemBytes(search, FourCC("cols"), item), 0);
    ASSERT_EQ(search.ColumnInfo().GetCount(), 1u);
    const ColumnRecord* column = search.ColumnInfo().ElementAt(0);
    EXPECT_EQ(Field(column->column), "id");
    EXPECT_EQ(Field(column->table), "people");
    EXPECT_EQ(column->typeCode, FourCC("vcha"));
    EXPECT_EQ(column->flag1, 1);
    EXPECT_EQ(column->padding, 0x5A);
    EXPECT_EQ(column->mode, 3);
    EXPECT_EQ(Field(column->text1), "first");

    Bytes expected = item;
    // Only the four junk bytes at 4 + 128 + 7 = 139 differ from the input; the padding byte 0x5A
    // has to come back as it was read.
    std::memset(expected.data() + 4 + 128 + 7, 0, 4);  // the writer zero-fills texts after their NUL
    EXPECT_TRUE(WrittenItem(search, FourCC("cols")) == expected);
    // These are the 'v' and 'a' of "vcha": the type code is written in reading order, first
    // character at the lowest address.
    EXPECT_EQ(expected[4 + 256], 0x76);
    EXPECT_EQ(expected[4 + 259], 0x61);
}

TEST(TSearchSpecification, JoinRecordsWithOuterJoinOperatorsFromHandMadeBytes) {
    // One join record takes 646 bytes: four 128-byte names up to 512, a four-byte operator, a
    // 128-byte text from 516 to 643, then the sameTable byte at 644.
    Bytes records(2 * 646, 0);
    const struct {
        const char* left;
        const char* right;
        // The operators are exactly four characters long, with the blanks included, because they
        // fill a four-byte code with no room for a NUL.
        const char* op;
        uint8_t sameTable;
    } joins[] = {{"people", "pets", " *= ", 0}, {"pets", "PETS", " =* ", 1}};
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = 646 * i;
        PutBytes(records, at, "id");
        PutBytes(records, at + 128, joins[i].left);
        PutBytes(records, at + 256, "owner");
        PutBytes(records, at + 384, joins[i].right);
        PutBytes(records, at + 512, joins[i].op);
        PutBytes(records, at + 516, "false");
        records[at + 644] = joins[i].sameTable;
    }
    const Bytes item = RecordItem(2, records);
    EXPECT_EQ(item.size(), 4u + 646 * 2);
    // A blank and then '*', so the blank that pads the operator is part of the stored code.
    EXPECT_EQ(item[4 + 512], 0x20);
    EXPECT_EQ(item[4 + 513], 0x2A);

    TSearchSpecification search;
    ASSERT_EQ(ReadItemBytes(search, FourCC("join"), item), 0);
    CJoinCriteriaArray read;
    search.GetJoins(read);
    ASSERT_EQ(read.GetCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Field(read.ElementAt(i)->leftTable), joins[i].left);
        EXPECT_EQ(Field(read.ElementAt(i)->rightTable), joins[i].right);
        EXPECT_EQ(read.ElementAt(i)->operatorCode, CText(joins[i].op).ToFourCC());
        EXPECT_EQ(Field(read.ElementAt(i)->joinType), "false");
        EXPECT_EQ(read.ElementAt(i)->sameTable, joins[i].sameTable);
    }
    EXPECT_TRUE(WrittenItem(search, FourCC("join")) == item);
}

// Damaged items: records of any size but the layout's are refused, and nothing is read past the item.
TEST(TSearchSpecification, RecordItemsOfAnotherSizeAreRefused) {
    const uint32_t size = sizeof(CriterionRecord);
    // A zero or negative count reads as an empty list with status 0. Otherwise the bytes after the
    // count must hold that many records of the exact size: 200 bytes for a count of 2 would mean
    // 100 bytes per record and give -1. After a refusal the list stays empty. The last case has
    // two bytes, too few even for the count.
    const struct {
        const char* name;
        Bytes item;
        int16_t status;
        uint32_t count;
    } cases[] = {
        {"count 0", RecordItem(0, {}), 0, 0},
        {"negative count", RecordItem(0xFFFFFFFF, Bytes(1024)), 0, 0},
        {"the layout's size", RecordItem(2, Bytes(2 * size)), 0, 2},
        {"short stride", RecordItem(2, Bytes(2 * 100)), -1, 0},
        {"long stride", RecordItem(2, Bytes(2 * (size + 1))), -1, 0},
        {"4-byte records", RecordItem(4608, Bytes(4 * 4608)), -1, 0},
        {"count beyond the bytes", RecordItem(1000, Bytes(16)), -1, 0},
        {"no count", Bytes(2), -1, 0},
    };
    for (const auto& c : cases) {
        TSearchSpecification search;
        EXPECT_EQ(ReadItemBytes(search, FourCC("crit"), c.item), c.status) << c.name;
        EXPECT_EQ(search.Criteria().GetCount(), c.count) << c.name;
    }
    TSearchSpecification search;  // texts that run on without NUL are ended within their fields
    ASSERT_EQ(ReadItemBytes(search, FourCC("crit"), RecordItem(1, Bytes(size, 'x'))), 0);
    const std::string conjunction = Field(search.Criteria().ElementAt(0)->conjunction);
    // The last byte of the field becomes the NUL, so one character fewer than the field size
    // survives and the text does not run on into the next field.
    EXPECT_EQ(conjunction, std::string(sizeof(CriterionRecord::conjunction) - 1, 'x'));
}

TEST(TSearchSpecification, NewActionWritesEveryListEmptyAndNoRowTexts) {
    TSearchSpecification search;
    for (const char* tag : {"cols", "slct", "crit", "join", "ordr", "grup", "have", "tabl"}) {
        // An empty list is still written, as a count of zero in four bytes, whereas the two row
        // texts below produce no bytes at all while unset.
        EXPECT_THAT(WrittenItem(search, CText(tag).ToFourCC()), ElementsAre(0, 0, 0, 0)) << tag;
    }
    EXPECT_TRUE(WrittenItem(search, FourCC("maxm")).empty());
    EXPECT_TRUE(WrittenItem(search, FourCC("strr")).empty());
    EXPECT_THAT(WrittenItem(search, FourCC("totr")), ElementsAre(0, 0, 0, 0));
}

// Each walk entry is a property number and an index. Criteria rows count from 1 and use properties
// 50 to 54, while 150 and 151 belong to the whole search and carry index 0.
TEST(TSearchSpecification, PropertyWalkOverCriteriaAndRowTexts) {
    TSearchSpecification search;
    CCriteriaArray criteria;
    criteria.Add(Criterion("", "cont", "a"));
    criteria.Add(Criterion("and ", "lteq", "b"));
    search.SetCriteria(&criteria);
    const std::vector<std::string> walk = PropertyWalk(search);
    // The first seven entries are skipped, and the walk must have at least that many for this
    // iterator to be valid. In the part compared, row 1 begins at 51 while row 2 begins at 50.
    const std::vector<std::string> tail(walk.begin() + 7, walk.end());
    EXPECT_THAT(tail, ElementsAre("51,1", "52,1", "53,1", "54,1", "50,2", "51,2", "52,2", "53,2", "54,2",
                                  "150,0", "151,0"));

    TSearchSpecification none;
    // Without criteria no row entries appear, and the walk goes straight on to 150 and 151.
    const std::vector<std::string> short_walk = PropertyWalk(none);
    EXPECT_THAT(std::vector<std::string>(short_walk.begin() + 7, short_walk.end()),
                ElementsAre("150,0", "151,0"));

    CText text("unchanged");
    // Row 3 is past the two criteria, so the result is -2 and the caller's text is left alone.
    EXPECT_EQ(search.GetProperty(text, 51, 3), -2);
    EXPECT_EQ(Str(text), "unchanged");
    EXPECT_TRUE(search.IsValidProperty(54, 2));
    EXPECT_FALSE(search.IsValidProperty(54, 3));
}

// The operator property shows a symbol; a replacement stores the code of the symbol, never the symbol.
TEST(TSearchSpecification, OperatorPropertyShowsSymbolsAndStoresCodes) {
    // An operator without a symbol, such as "cont", shows as an empty text. Where stored equals
    // code the replacement must be refused with -1, so a row that replaces an operator by its own
    // symbol would not fit this table. For example, "Contains" leaves "iseq" in place, while ">="
    // turns "lteq" into "gteq".
    const struct {
        const char* code;
        const char* shown;
        const char* replacement;
        const char* stored;
    } cases[] = {
        {"iseq", "=", "!=", "isnt"}, {"lteq", "<=", ">=", "gteq"},      {"gthn", ">", "<", "lthn"},
        {"cont", "", "=", "iseq"},   {"iseq", "=", "Contains", "iseq"}, {"isnt", "!=", "", "isnt"},
    };
    for (const auto& c : cases) {
        TSearchSpecification search;
        CCriteriaArray criteria;
        criteria.Add(Criterion("", c.code, "v"));
        search.SetCriteria(&criteria);
        CText shown;
        EXPECT_EQ(search.GetProperty(shown, 51, 1), 0);
        EXPECT_EQ(Str(shown), c.shown) << c.code;
        // A text that names no operator is refused.
        EXPECT_EQ(search.SetProperty(c.replacement, 51, 1), std::string(c.stored) != c.code ? 0 : -1);
        EXPECT_EQ(Field(search.Criteria().ElementAt(0)->operatorCode), c.stored) << c.replacement;
    }
}

TEST(TSearchSpecification, RowTextPropertiesReplaceTheirFields) {
    TSearchSpecification search;
    CCriteriaArray criteria;
    criteria.Add(Criterion("", "iseq", "old"));
    search.SetCriteria(&criteria);
    EXPECT_EQ(search.SetProperty(std::string(200, 'v').c_str(), 52, 1), -1);
    EXPECT_EQ(Field(search.Criteria().ElementAt(0)->value),
              "old");  // longer than its field: refused, never cut
    // 128 characters still fit and are stored in full, in contrast to the 200 refused above.
    search.SetProperty(std::string(128, 'v').c_str(), 52, 1);
    EXPECT_EQ(Field(search.Criteria().ElementAt(0)->value), std::string(128, 'v'));
    search.SetProperty("false", 54, 1);
    EXPECT_EQ(Field(search.Criteria().ElementAt(0)->quoteValue), "false");
    // Properties 150 and 151 are the maximum number of matches and the start row, both kept as
    // text and read back through their getters below.
    search.SetProperty("99", 150, 0);
    search.SetProperty("7", 151, 0);
    // The search has one criterion, so row 2 does not exist.
    search.SetProperty("ignored", 52, 2);
    CText text;
    search.GetMaxMatches(text);
    EXPECT_EQ(Str(text), "99");
    search.GetStartRow(text);
    EXPECT_EQ(Str(text), "7");
}

SelectColumnRecord Selected(const char* column, const char* table) {
    SelectColumnRecord record{};
    Put(record.column, column);
    Put(record.table, table);
    return record;
}

TEST(TSearchSpecification, FindSelectColumn) {
    TSearchSpecification search;
    CSearchColumnArray select;
    // The entries differ in case, quotes and a leading qualifier, so the lookups below match only
    // if names are compared with these differences allowed for.
    select.Add(Selected("Name", "people"));
    select.Add(Selected("name", "main.pets"));
    select.Add(Selected("\"Total\"", ""));
    select.Add(Selected("age", "\"People\""));
    search.SetSelectColumns(&select);
    // Positions count from 1, and 0 means no single match. A bare "name" fits entries 1 and 2 and
    // gives 0, while adding the table "pets" leaves only entry 2. The qualifier "main" agrees with
    // "main.pets", but "other" does not and gives 0. A null column also gives 0.
    const struct {
        const char* qualifier;
        const char* table;
        const char* column;
        const char* written;
        int32_t position;
    } cases[] = {
        {nullptr, nullptr, "name", "name", 0},  // ambiguous
        {nullptr, "pets", "name", "pets.name", 2},       {"main", "pets", "name", "main.pets.name", 2},
        {"other", "pets", "name", "other.pets.name", 0}, {nullptr, nullptr, "total", "total", 3},
        {nullptr, "people", "age", "people.age", 4},     {nullptr, nullptr, "missing", "missing", 0},
        {nullptr, nullptr, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search.FindSelectColumn(c.qualifier, c.table, c.column, c.written, nullptr), c.position)
            << (c.written != nullptr ? c.written : "null column");
    }
}

TEST(CColumnInfoArray, FindColumnIgnoresCaseAndTakesAnyTableWhenNoneIsGiven) {
    CColumnInfoArray columns;
    ColumnRecord record{};
    Put(record.column, "name");
    Put(record.table, "people");
    record.typeCode = FourCC("vcha");
    columns.Add(record);
    // The same local record is changed and added again, which works because the array keeps its
    // own copy of the first one.
    Put(record.table, "pets");
    record.typeCode = FourCC("text");
    columns.Add(record);
    ColumnRecord found{};
    // Both entries are called "name"; with an empty table the first one added wins, hence the type
    // "vcha".
    ASSERT_TRUE(columns.FindColumn("", "NAME", found));
    EXPECT_EQ(found.typeCode, FourCC("vcha"));
    ASSERT_TRUE(columns.FindColumn("Pets", "name", found));
    EXPECT_EQ(found.typeCode, FourCC("text"));
    EXPECT_FALSE(columns.FindColumn("owners", "name", found));
    EXPECT_FALSE(CColumnInfoArray().FindColumn("", "name", found));
}

TEST(TSearchSpecification, UpgradeRecordMovesOlderThirtyTwoByteFields) {
    TSearchSpecification search;
    // In this older layout of 448 bytes the texts sit 32 bytes apart, with the value fifth at 128,
    // and the two flags checked below at 384 and 416.
    Bytes old(448, 0);
    const char* texts[] = {"or  ", "gteq", "price", "items", "10"};
    for (size_t i = 0; i < 5; ++i) PutBytes(old, 32 * i, texts[i]);
    PutBytes(old, 384, "true");
    PutBytes(old, 416, "false");
    CriterionRecord criterion{};
    search.UpgradeRecord(FourCC("crit"), 448, old.data(), sizeof criterion, &criterion);
    EXPECT_EQ(Field(criterion.conjunction), "or  ");
    EXPECT_EQ(Field(criterion.operatorCode), "gteq");
    EXPECT_EQ(Field(criterion.value), "10");
    EXPECT_EQ(Field(criterion.nullIfEmpty), "true");
    EXPECT_EQ(Field(criterion.includeIfEmpty), "false");
    // The old record has no source for this field in the bytes set above, so the upgrade supplies
    // "true" itself.
    EXPECT_EQ(Field(criterion.quoteValue), "true");

    // The older join has four 32-byte names up to 128, the four-byte operator there, a 32-byte
    // text at 132 and the sameTable byte at 164.
    Bytes oldJoin(168, 0);
    PutBytes(oldJoin, 32, "people");
    PutBytes(oldJoin, 128, " =* ");
    PutBytes(oldJoin, 132, "true");
    oldJoin[164] = 1;
    JoinRecord join{};
    search.UpgradeRecord(FourCC("join"), 168, oldJoin.data(), sizeof join, &join);
    EXPECT_EQ(Field(join.leftTable), "people");
    EXPECT_EQ(std::memcmp(&join.operatorCode, " =* ", 4), 0);  // integers keep their byte order
    EXPECT_EQ(Field(join.joinType), "true");
    EXPECT_EQ(join.sameTable, 1);

    CriterionRecord untouched{};
    // 500 is not a known older size, so the target must stay as it was. The buffer holds just 448
    // bytes, so the size has to be turned down before anything is read.
    search.UpgradeRecord(FourCC("crit"), 500, old.data(), sizeof untouched, &untouched);
    EXPECT_EQ(Field(untouched.quoteValue), "");
}

TEST(TSearchSpecification, EqualityComparesTextsExactly) {
    TSearchSpecification a, b;
    CCriteriaArray criteria;
    criteria.Add(Criterion("", "iseq", "Ann"));
    a.SetCriteria(&criteria);
    // SetCriteria copies: the same array serves both searches, and changing the value in b below
    // leaves a as it was. SetTables further down behaves differently and empties the array it is
    // given.
    b.SetCriteria(&criteria);
    EXPECT_TRUE(a.IsEqual(b));
    Put(b.Criteria().ElementAt(0)->value, "ann");
    EXPECT_FALSE(a.IsEqual(b));

    TSearchSpecification c, d;
    CTextArray tables;
    tables.Add(new CText("People"));
    c.SetTables(&tables);
    EXPECT_EQ(tables.GetCount(), 0u);  // the texts were taken over
    tables.Add(new CText("people"));
    d.SetTables(&tables);
    EXPECT_FALSE(c.IsEqual(d));
    CTextArray copy;
    EXPECT_EQ(c.GetTables(copy), 1u);
    EXPECT_EQ(Str(*copy.GetAt(0)), "People");
    // GetTables filled this array with texts that the test has to delete.
    copy.DeleteAll();
}

TEST(TSearchSpecification, SelectGeneratorFollowsTheResolvedKind) {
    FakeDataSourceServices services;
    TQueryDocument document;
    // The document's host type stands in when the search asks for "dflt", which is why that case
    // expects "select dal "; the other kinds are used as given.
    document.SetHostType(FourCC("dal "));
    const struct {
        const char* kind;
        const char* generator;
    } cases[] = {
        {"odbc", "select odbc"}, {"oci ", "select oci "}, {"dflt", "select dal "}, {"java", "select java"}};
    for (const auto& c : cases) {
        TSearchSpecification search;
        search.SetDocument(&document);
        search.SetDataSourceType(CText(c.kind).ToFourCC());
        ::testing::NiceMock<MockDataSource> dataSource;
        // The caller owns the generator returned, so the smart pointer releases it at the end of
        // each round.
        std::unique_ptr<IQueryGenerator> generator = search.CreateGenerator(nullptr, &dataSource);
        auto* recorded = dynamic_cast<RecordedGenerator*>(generator.get());
        // The cast gives null for any other generator class, and the assertion ends the test
        // before the pointer is used.
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(recorded->kind, c.generator);
        EXPECT_EQ(recorded->specification, &search);
        EXPECT_EQ(recorded->dataSource, &dataSource);
    }
}

}  // namespace
