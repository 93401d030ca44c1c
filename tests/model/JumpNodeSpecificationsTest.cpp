/*
 * Checks jump actions from stored bytes to running: specifications are written to tagged items and
 * read back, their comparison is evaluated, and a tree holding them is walked. A comparison is a
 * record of three texts, an operator code and two operands, which SetComparison puts in and Test
 * evaluates. Jumps name their target by text, so CheckActionTree runs before the walk that follows
 * them to a node.
 */
#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/ActionTreeCheck.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/specs/JumpNodeSpecifications.h"

namespace {

// The record starts zeroed because it is later compared byte for byte, including what follows each
// terminator. The copies are unchecked, so a text and its terminator must fit the field.
ComparisonRecord Comparison(const char* code, const char* left, const char* right) {
    ComparisonRecord comparison{};
    std::strcpy(comparison.operatorCode, code);
    std::strcpy(comparison.left, left);
    std::strcpy(comparison.right, right);
    return comparison;
}

TEST(TControlFlowSpecification, ComparisonItemRoundTripsAndOlderLayoutIsWidened) {
    TControlFlowSpecification empty;
    WrittenSpec emptyWritten(empty);
    EXPECT_EQ(emptyWritten.Tags(), "comp|push|expd|");
    // An unset comparison is still written, as 3 x 128 = 384 zero bytes, while goto is left out
    // until a target is named.
    EXPECT_EQ(emptyWritten.Item("comp"), Bytes(384, 0));

    TBranchTrueSpecification jump;
    const CText target("Next");
    jump.SetTargetName(&target);
    jump.SetComparison(Comparison("gteq", "<@ARG a>", "'3'"));
    WrittenSpec written(jump);
    EXPECT_EQ(written.Tags(), "goto|comp|push|expd|");
    EXPECT_EQ(written.Item("comp"), Join({Field("gteq", 128), Field("<@ARG a>", 128), Field("'3'", 128)}));
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_NE(dynamic_cast<TBranchTrueSpecification*>(copy.get()), nullptr);
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    // Items in the older layout have 32-byte fields. A field filled to its last byte has no
    // terminator and must not run on into the next one, and a 40-byte item that breaks off inside
    // the left operand gives empty operands.
    const struct {
        Bytes item;
        ComparisonRecord read;
    } cases[] = {
        {Join({Field("gteq", 32), Field("5", 32), Field("3", 32)}), Comparison("gteq", "5", "3")},
        {Join({Field("iseq", 32), Bytes(32, 'x'), Field("3", 32)}),
         Comparison("iseq", std::string(32, 'x').c_str(), "3")},
        {Field("isnt", 40), Comparison("isnt", "", "")},
    };
    for (const auto& c : cases) {
        auto spec = ReadFromItems(FourCC("brfa"), {{"comp", c.item}});
        // Left uninitialised, so the memcmp relies on GetComparison filling the whole record,
        // unused bytes too.
        ComparisonRecord read;
        static_cast<TControlFlowSpecification&>(*spec).GetComparison(read);
        EXPECT_EQ(std::memcmp(&read, &c.read, sizeof read), 0);
    }
}

TEST(TControlFlowSpecification, EachClassTestsItsOwnWay) {
    FakeCalcServices services;
    // brfa reverses the test: 1 gteq 2 is false, so it jumps, and the unknown code zzzz counts as
    // false as well. An empty code counts as true. Codes match without regard to case and may come
    // from a tag. Operands compare as numbers if both are numbers: 10 is above 9, but as text 10
    // sorts before 9x.
    const struct {
        uint32_t type;
        const char* code;
        const char* left;
        const char* right;
        bool jumps;
    } cases[] = {
        {FourCC("goto"), "", "1", "2", true},
        {FourCC("goto"), "iseq", "1", "2", true},  // iseq and isnt jump without comparing
        {FourCC("goto"), "isnt", "1", "1", true},
        {FourCC("goto"), "gthn", "10", "9", true},
        {FourCC("goto"), "lthn", "10", "9", false},
        {FourCC("goto"), "cont", "1", "1", false},
        {FourCC("brtr"), "ISEQ", "5", "5", true},
        {FourCC("brtr"), "", "a", "b", true},
        {FourCC("brtr"), "iseq", "a", "b", false},
        {FourCC("brtr"), "gthn", "10", "9", true},    // numbers
        {FourCC("brtr"), "gthn", "10", "9x", false},  // texts
        {FourCC("brtr"), "lteq", "<@ARG x>", "5", true},
        {FourCC("brtr"), "iseq", "'<@ARG x>'", "5", false},  // quoted: not expanded
        {FourCC("brtr"), "<@ARG op>", "5", "5", true},
        {FourCC("brfa"), "", "1", "2", false},
        {FourCC("brfa"), "zzzz", "1", "1", true},
        {FourCC("brfa"), "iseq", "a", "a", false},
        {FourCC("brfa"), "gteq", "1", "2", true},
    };
    for (const auto& c : cases) {
        FakeRequestContext context;
        context.tags["<@ARG x>"] = "5";
        context.tags["<@ARG op>"] = "iSeQ";
        std::unique_ptr<TQuerySpecification> made(CreateSpecification(c.type));
        // The cast is unchecked, so each type code in the table has to create a class derived from
        // TControlFlowSpecification.
        auto& jump = static_cast<TControlFlowSpecification&>(*made);
        jump.SetComparison(Comparison(c.code, c.left, c.right));
        EXPECT_EQ(jump.Test(&context), c.jumps) << c.code << " " << c.left << " " << c.right;
        EXPECT_THAT(context.scriptOptions, testing::Each(true));
    }
}

TEST(TControlFlowSpecification, DebugLogShowsTheTest) {
    FakeCalcServices services;
    FakeRequestContext context;
    context.logLevel = 3;
    TBranchTrueSpecification jump;
    jump.SetComparison(Comparison("gteq", "10", "'9'"));
    jump.Test(&context);
    jump.SetComparison(Comparison("", "", ""));
    jump.Test(&context);
    EXPECT_THAT(context.log,
                testing::ElementsAre("[Branch] Testing \"10\">=\"9\"", "[Branch] Branch always"));
    // Level 2 is too low for these lines, so the count stays at the two written at level 3.
    context.logLevel = 2;
    jump.Test(&context);
    EXPECT_EQ(context.log.size(), 2u);
}

TEST(TControlFlowSpecification, NextNodeJumpsToTheTargetOrEndsTheRun) {
    FakeCalcServices services;
    SpecTree tree;
    tree.Add(nullptr, "Root", new TContainerSpecification());
    auto* skip = tree.Add(tree.root, "Skip", new TBranchTrueSpecification());
    const CText target("target");
    skip->SetTargetName(&target);
    skip->SetComparison(Comparison("iseq", "1", "1"));
    tree.Add(tree.root, "Skipped", new TQuerySpecification());
    tree.Add(tree.root, "Target", new TQuerySpecification());
    tree.Add(tree.root, "Stay", new TBranchFalseSpecification())->SetComparison(Comparison("iseq", "1", "1"));
    tree.Add(tree.root, "Finish", new TControlFlowSpecification());
    tree.Add(tree.root, "Never", new TQuerySpecification());
    auto* lost = tree.Add(tree.root, "Lost", new TControlFlowSpecification());
    const CText missing("Missing");
    lost->SetTargetName(&missing);
    TQueryDocument document;
    document.SetRootNode(tree.root);
    tree.root = nullptr;
    FakeRequestContext context;
    EXPECT_EQ(CheckActionTree(nullptr, &document, &context), -510);
    EXPECT_THAT(context.errors, testing::ElementsAre("-512 Lost"));
    // Skip finds Target although the name is given in lower case, and goes there directly. Stay
    // does not jump, as 1 equals 1, so Root leads on to Finish, which has no target and ends the
    // run before Never and Lost.
    EXPECT_EQ(Walk(document.GetRootNode(), nullptr), "Skip Target Root Stay Root Finish end");
    std::unique_ptr<TQuerySpecification> clone(skip->Clone(nullptr));
    // The clone keeps the resolved node pointer itself, so it jumps to the same node as the
    // original.
    EXPECT_EQ(static_cast<TControlFlowSpecification&>(*clone).GetTargetNode(), skip->GetTargetNode());
    EXPECT_EQ(PropertyWalkText(*skip), "1 2 3 4 5 end -1");
}

}  // namespace
