#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/FourCC.h"
#include "model/specs/FileSpecification.h"

namespace {

TEST(TFileQuerySpecification, ItemsRoundTripAndEmptyArgumentsAreDropped) {
    TFileQuerySpecification fresh;
    EXPECT_EQ(WrittenSpec(fresh).Tags(), "flmd|push|expd|");

    TFileQuerySpecification file;
    file.fileName = "<@TMPFILENAME>";
    file.mode = 'r';
    file.access = "%0.$";
    file.AddArgument(CText(""));
    file.AddArgument(CText("v"));
    file.AddArgument(CText("w"));
    WrittenSpec written(file);
    EXPECT_EQ(written.Tags(), "flnm|flmd|vbls|vbls|acsg|push|expd|");
    EXPECT_EQ(written.Item("flmd"), Long('r'));
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    auto& read = static_cast<TFileQuerySpecification&>(*copy);
    ASSERT_EQ(read.GetArgumentCount(), 2u);
    EXPECT_EQ(Str(*read.GetArgument(0)), "v");
    EXPECT_EQ(Str(*read.GetArgument(1)), "w");
    EXPECT_EQ(read.GetArgument(2), nullptr);
    EXPECT_FALSE(copy->IsEqual(file));  // the empty argument is gone
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    file.mode = 'a';
    file.fileNameVariable = "used";
    file.macType = "TEXT";
    file.macCreator = "ttxt";
    WrittenSpec writing(file);
    EXPECT_EQ(writing.Tags(), "flnm|flmd|vbls|vbls|acsg|fnvr|mctp|mccr|push|expd|");
    std::unique_ptr<TQuerySpecification> appended = writing.ReadBack();
    EXPECT_EQ(static_cast<TFileQuerySpecification&>(*appended).mode, 'a');
    EXPECT_EQ(WrittenSpec(*appended).items, writing.items);
    EXPECT_TRUE(std::unique_ptr<TQuerySpecification>(file.Clone(nullptr))->IsEqual(file));
}

TEST(TFileQuerySpecification, PropertyWalkFollowsTheMode) {
    const struct {
        char mode;
        const char* walk;
    } cases[] = {
        {'w', "1 2 3 4 5 210 211 212 213 215 end -1"}, {'a', "1 2 3 4 5 210 211 212 213 215 end -1"},
        {'e', "1 2 3 4 5 210 211 212 213 215 end -1"}, {'d', "1 2 3 4 5 210 end -1"},
        {'r', "1 2 3 4 5 210 211 214 end -1"},         {'x', "1 2 3 4 5 210 211 214 end -1"},
    };
    for (const auto& c : cases) {
        TFileQuerySpecification file;
        file.mode = c.mode;
        EXPECT_EQ(PropertyWalkText(file), c.walk) << c.mode;
        EXPECT_TRUE(file.IsValidProperty(214, 0));
    }
}

TEST(TFileQuerySpecification, StoreVariableExistsOnlyInReadMode) {
    TFileQuerySpecification file;
    file.mode = 'r';
    CText text("stale");
    EXPECT_EQ(file.GetProperty(text, 214, 0), 0);
    EXPECT_EQ(Str(text), "");  // no argument: never the caller's old text
    EXPECT_EQ(file.SetProperty(CText("v"), 214, 0), -2);
    ASSERT_EQ(file.GetArgumentCount(), 1u);
    EXPECT_EQ(file.SetProperty(CText("w"), 214, 0), -2);
    EXPECT_EQ(Str(*file.GetArgument(0)), "w");
    EXPECT_EQ(file.GetProperty(text, 214, 0), 0);
    EXPECT_EQ(Str(text), "w");

    file.mode = 'w';
    text = "stale";
    EXPECT_EQ(file.GetProperty(text, 214, 0), 0);
    EXPECT_EQ(Str(text), "");
    file.SetProperty(CText("z"), 214, 0);
    EXPECT_EQ(Str(*file.GetArgument(0)), "w");
}

TEST(TFileQuerySpecification, WorksWithoutADataSourceThroughItsExecutor) {
    RecordingDataSourceServices services;
    TFileQuerySpecification file;
    EXPECT_TRUE(file.MatchesDataSource(nullptr, nullptr));
    file.CreateGenerator(nullptr, nullptr);
    EXPECT_THAT(services.calls, testing::ElementsAre("file executor"));
    EXPECT_EQ(services.executorOf, &file);
}

}  // namespace
