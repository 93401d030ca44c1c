// The model's conditions and array row comparison run through the real CALC evaluator, as they do once the
// program has installed the CALC services.
#include <gtest/gtest.h>

#include <cstring>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcServices.h"
#include "model/ContainerSpecification.h"
#include "model/FlowSpecsTestSupport.h"
#include "model/specs/ArrayRowComparison.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/JumpNodeSpecifications.h"
#include "model/specs/LoopSpecifications.h"

namespace {

class ModelConditionsTest : public ::testing::Test {
  protected:
    void SetUp() override { SetCalcServices(&services_); }
    void TearDown() override { SetCalcServices(nullptr); }

    TCalcServices services_;
};

TEST_F(ModelConditionsTest, IfChoosesItsBranchByTheEvaluatedCondition) {
    const struct {
        const char* condition;
        const char* walk;
    } cases[] = {
        {"('10'>'9') AND ('abc'='ABC')", "If Then A Then If Root end"},  // numbers as numbers, texts ignore case
        {"('10'<'9')", "If Else B Else If Root end"},
        {"(LEN('<@VAR name>'))", "If Then A Then If Root end"},  // the tag is expanded before evaluation
        {"('a' = )", "If Else B Else If Root end"},               // a syntax error counts as false
    };
    for (const auto& c : cases) {
        FakeRequestContext context;
        context.tags["<@VAR name>"] = "Smith";
        SpecTree tree;
        tree.Add(nullptr, "Root", new TContainerSpecification());
        tree.Add(tree.root, "If", new TIfSpecification())->ConditionText() = c.condition;
        tree.Add(tree["If"], "Then", new TContainerSpecification());
        tree.Add(tree["If"], "Else", new TContainerSpecification());
        tree.Add(tree["Then"], "A", new TQuerySpecification());
        tree.Add(tree["Else"], "B", new TQuerySpecification());
        EXPECT_EQ(Walk(tree.root, &context), c.walk) << c.condition;
    }
}

TEST_F(ModelConditionsTest, WhileRunsUntilItsConditionFails) {
    FakeRequestContext context;
    context.tags["<@VAR left>"] = "2";
    SpecTree tree;
    tree.Add(nullptr, "Root", new TContainerSpecification());
    tree.Add(tree.root, "While", new TWhileSpecification())->ConditionText() = "('<@VAR left>' > 0)";
    tree.Add(tree["While"], "Body", new TContainerSpecification());
    tree.Add(tree["Body"], "A", new TQuerySpecification());
    // Each time the walk reaches A, one round fewer is left.
    std::string walk;
    BranchDestination branch;
    ActionTreeNode* from = tree.root;
    ActionTreeNode* at = tree.root;
    for (int steps = 0; steps < 50; ++steps) {
        ActionTreeNode* next = at->specification->NextNode(from, &context, branch);
        if (next == EndNode()) break;
        walk += Str(next->specification->Name()) + " ";
        if (next == tree["A"]) {
            context.tags["<@VAR left>"] = std::to_string(std::stoi(context.tags["<@VAR left>"]) - 1);
        }
        from = at;
        at = next;
    }
    EXPECT_EQ(walk, "While Body A Body While Body A Body While Root ");
}

// A jump's trailing "*" stands for any rest only where the page wrote it: a visitor's star is a star, so a
// value of "*" never passes for the stored text it is compared with.
TEST_F(ModelConditionsTest, AJumpsWildcardIsThePagesNeverTheVisitors) {
    const struct {
        const char* left;
        const char* right;
        const char* value;
        bool taken;
    } cases[] = {
        {"<@VAR pw>", "secret", "*", false},   {"<@VAR pw>", "secret", "sec*", false},
        {"<@VAR pw>", "secret", "secret", true}, {"<@VAR name>", "Sm*", "Smith", true},
        {"\"Sm*\"", "<@VAR name>", "Smith", true}, {"<@VAR name>", "<@VAR pw>", "*", true},
    };
    for (const auto& c : cases) {
        FakeRequestContext context;
        context.tags["<@VAR pw>"] = c.value;
        context.tags["<@VAR name>"] = c.value;
        ComparisonRecord comparison{};
        std::strcpy(comparison.operatorCode, "iseq");
        std::strcpy(comparison.left, c.left);
        std::strcpy(comparison.right, c.right);
        TBranchTrueSpecification jump;
        jump.SetComparison(comparison);
        EXPECT_EQ(jump.Test(&context), c.taken) << c.left << " = " << c.right << " with " << c.value;
    }
}

TEST_F(ModelConditionsTest, ArrayRowsCompareValuesThroughTheEvaluator) {
    TCalcEvaluator evaluator(nullptr, ".", "", "");
    TextArray array({{"9", "b"}, {"10", "a"}, {"abc", "c"}, {"ABC", "d"}});
    const ArraySortKey byValue[] = {{1, 0, cell_comparison::kValues}};
    const ArraySortKey byBytes[] = {{1, 0, cell_comparison::kBytes}};
    auto row = [&](int32_t index, const ArraySortKey* keys) {
        return ArrayRowRef{&array, index, 1, keys, &evaluator};
    };
    EXPECT_TRUE(CompareArrayRowsLess(row(1, byValue), row(2, byValue)));   // 9 < 10 as numbers
    EXPECT_FALSE(CompareArrayRowsLess(row(1, byBytes), row(2, byBytes)));  // "9" > "10" as bytes
    EXPECT_TRUE(CompareArrayRowsEqual(row(3, byValue), row(4, byValue)));  // texts ignore case
}

}  // namespace
