/*
 * Tests the action that carries a hand-written SQL statement with two further texts, the maximum
 * number of matches and the start row. The same three texts are followed through the written
 * items, the comparison and the property numbers 140 to 142, and a final test checks which
 * generator the action creates.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DatabaseSpecTestSupport.h"
#include "model/specs/DirectDbmsSpecification.h"

namespace {

using ::testing::ElementsAre;

TEST(TCustomSpecification, EmptyTextsAreNotWritten) {
    TCustomSpecification custom;
    // Unlike the value list of an insert, which is written even when empty, an empty text leaves
    // no bytes.
    for (const char* tag : {"cust", "maxm", "strr"}) {
        EXPECT_TRUE(WrittenItem(custom, CText(tag).ToFourCC()).empty()) << tag;
    }
    const CText sql("select 1");
    custom.SetSql(&sql);
    const Bytes item = WrittenItem(custom, FourCC("cust"));
    // The length 9 takes in the closing zero after the eight characters, which is written too.
    EXPECT_EQ(std::string(item.begin(), item.end()), std::string("select 1", 9));
}

TEST(TCustomSpecification, StatementsDifferingInLetterCaseAreNotEqual) {
    TCustomSpecification a, b;
    const CText lower("select * from t");
    const CText upper("SELECT * FROM t");
    a.SetSql(&lower);
    b.SetSql(&lower);
    EXPECT_TRUE(a.IsEqual(b));
    b.SetSql(&upper);
    EXPECT_FALSE(a.IsEqual(b));
    // A null pointer clears the statement, so b no longer matches a.
    b.SetSql(nullptr);
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(TCustomSpecification, PropertyWalkEndsWithTheThreeTexts) {
    TCustomSpecification custom;
    const std::vector<std::string> walk = PropertyWalk(custom);
    // The three texts have their place in the walk even while they are empty.
    EXPECT_THAT(std::vector<std::string>(walk.begin() + 7, walk.end()),
                ElementsAre("140,0", "141,0", "142,0"));
    EXPECT_EQ(custom.SetProperty("delete from t", 140, 0), 0);
    EXPECT_EQ(custom.SetProperty("5", 142, 0), 0);
    CText text;
    EXPECT_EQ(custom.GetProperty(text, 140, 0), 0);
    EXPECT_EQ(Str(text), "delete from t");
    custom.GetStartRow(text);
    EXPECT_EQ(Str(text), "5");
    int32_t id = 142, row = 0;
    // 142 is the last property, so the walk ends with -1; 143 is no property of this action and
    // gives -2.
    EXPECT_EQ(custom.NextProperty(id, row), -1);
    id = 143;
    EXPECT_EQ(custom.NextProperty(id, row), -2);
}

TEST(TCustomSpecification, MakesTheCustomExecutor) {
    FakeDataSourceServices services;
    TCustomSpecification custom;
    std::unique_ptr<IQueryGenerator> generator = custom.CreateGenerator(nullptr, nullptr);
    auto* recorded = dynamic_cast<RecordedGenerator*>(generator.get());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->kind, "custom");
    // The generator must refer to this action itself.
    EXPECT_EQ(recorded->specification, &custom);
}

}  // namespace
