/*
 * Checks the file action: which items it writes, which properties it offers in each mode, and how
 * it runs without a data source. The mode character decides which property ids the walk visits and
 * which of them count as valid. Arguments are stored apart from the mode, so leaving read mode
 * makes property 214 unavailable without discarding the argument behind it.
 */
#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/FourCC.h"
#include "model/specs/FileSpecification.h"

namespace {

TEST(TFileQuerySpecification, ItemsRoundTripAndEmptyArgumentsAreDropped) {
    TFileQuerySpecification fresh;
    // Empty texts are left out, while the mode is written even when untouched.
    EXPECT_EQ(WrittenSpec(fresh).Tags(), "flmd|push|expd|");

    TFileQuerySpecification file;
    file.fileName = "<@TMPFILENAME>";
    file.mode = 'r';
    file.access = "%0.$";
    // An empty argument still counts: it becomes a vbls item holding one zero byte, so w is still
    // argument 2 after reading.
    file.AddArgument(CText(""));
    file.AddArgument(CText("v"));
    file.AddArgument(CText("w"));
    WrittenSpec written(file);
    EXPECT_EQ(written.Tags(), "flnm|flmd|vbls|vbls|vbls|acsg|push|expd|");
    EXPECT_EQ(written.Item("flmd"), Long('r'));
    EXPECT_EQ(written.Item("vbls"), Bytes{0});  // the empty argument keeps its place
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    auto& read = static_cast<TFileQuerySpecification&>(*copy);
    ASSERT_EQ(read.GetArgumentCount(), 3u);
    EXPECT_EQ(Str(*read.GetArgument(0)), "");
    EXPECT_EQ(Str(*read.GetArgument(2)), "w");
    EXPECT_TRUE(copy->IsEqual(file));
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    file.mode = 'a';
    file.fileNameVariable = "used";
    file.macType = "TEXT";
    file.macCreator = "ttxt";
    WrittenSpec writing(file);
    EXPECT_EQ(writing.Tags(), "flnm|flmd|vbls|vbls|vbls|acsg|fnvr|mctp|mccr|push|expd|");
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
        // What the walk does not visit is not the action's to find or replace in.
        const std::string walk = c.walk;
        for (int32_t id = 210; id <= 215; ++id) {
            // Each id has three digits and stands between spaces, so the substring search cannot
            // match part of another. In mode d, for example, 210 must be valid and 211 to 215 must
            // not.
            EXPECT_EQ(file.IsValidProperty(id, 0), walk.find(std::to_string(id)) != std::string::npos)
                << c.mode << " " << id;
        }
    }
}

TEST(TFileQuerySpecification, StoreVariableExistsOnlyInReadMode) {
    TFileQuerySpecification file;
    file.mode = 'r';
    CText text("stale");
    EXPECT_EQ(file.GetProperty(text, 214, 0), 0);
    EXPECT_EQ(Str(text), "");  // no argument: never the caller's old text
    EXPECT_EQ(file.SetProperty(CText("v"), 214, 0), 0);
    ASSERT_EQ(file.GetArgumentCount(), 1u);
    // A second set replaces argument 0 instead of leaving the old text there.
    EXPECT_EQ(file.SetProperty(CText("w"), 214, 0), 0);
    EXPECT_EQ(Str(*file.GetArgument(0)), "w");
    EXPECT_EQ(file.GetProperty(text, 214, 0), 0);
    EXPECT_EQ(Str(text), "w");

    file.mode = 'w';
    // In write mode 214 is refused with -2, and setting it leaves the stored argument as it was.
    EXPECT_EQ(file.GetProperty(text, 214, 0), -2);
    file.SetProperty(CText("z"), 214, 0);
    EXPECT_EQ(Str(*file.GetArgument(0)), "w");

    // Without an argument the empty text shown, written back, adds none.
    TFileQuerySpecification unset;
    unset.SetProperty(CText(""), 214, 0);
    EXPECT_EQ(unset.GetArgumentCount(), 0u);
}

TEST(TFileQuerySpecification, WorksWithoutADataSourceThroughItsExecutor) {
    // The recorder is never passed to the action, yet it sees the call, so it must be in place
    // before CreateGenerator runs.
    RecordingDataSourceServices services;
    TFileQuerySpecification file;
    EXPECT_TRUE(file.MatchesDataSource(nullptr, nullptr));
    file.CreateGenerator(nullptr, nullptr);
    EXPECT_THAT(services.calls, testing::ElementsAre("file executor"));
    // The executor must work on this very action, not on a copy, so addresses are compared.
    EXPECT_EQ(services.executorOf, &file);
}

}  // namespace
