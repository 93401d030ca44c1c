/*
 * Checks the loop actions by building small action trees, walking them and comparing the names of
 * the nodes visited. A For assigns its counter in the context when control arrives from its parent
 * or its body, then enters the body or goes on to its parent; a While decides by its condition
 * instead. A Break looks for its loop or group among the nodes above it, so it has to hang in the
 * tree before CheckChildren is called.
 */
#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/ActionTreeCheck.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/specs/LoopSpecifications.h"

namespace {

// Returns an owning raw pointer, which the caller hangs in a tree or wraps in a unique_ptr. Bounds
// and increment are texts because they may hold tags; a sign of 1 counts up, -1 down.
TForSpecification* MakeFor(const char* start, const char* end, const char* increment, int32_t sign) {
    auto* loop = new TForSpecification();
    loop->Start() = start;
    loop->End() = end;
    loop->Increment() = increment;
    loop->SetSign(sign);
    loop->LoopVariable() = "i";
    return loop;
}

// Root → For (Body: A).
struct ForTree {
    // Parents are added before their children, since each later step looks its parent up by name.
    explicit ForTree(TForSpecification* loop) {
        tree.Add(nullptr, "Root", new TContainerSpecification());
        tree.Add(tree.root, "For", loop);
        tree.Add(tree["For"], "Body", new TContainerSpecification());
        tree.Add(tree["Body"], "A", new TQuerySpecification());
    }
    SpecTree tree;
};

TEST(TForSpecification, CountsTheLoopVariableInTheLocalScope) {
    // The end is tested on each arrival: 3 down to 1 runs the body three times, then assigns 0 and
    // leaves. The start is assigned even when the body is skipped, as with 1 up to 0 or with sign
    // 0. It is also kept as written, so the 2 with a leading space keeps that space, while the
    // next value is a plain 3.
    const struct {
        const char* start;
        const char* end;
        const char* increment;
        int32_t sign;
        const char* walk;
        std::vector<std::string> assigned;
    } cases[] = {
        {"3",
         "1",
         "1",
         -1,
         "For Body A Body For Body A Body For Body A Body For Root end",
         {"3", "2", "1", "0"}},
        {"1", "0", "1", 1, "For Root end", {"1"}},
        {"1", "5", "1", 0, "For Root end", {"1"}},
        {" 2", "3", "1", 1, "For Body A Body For Body A Body For Root end", {" 2", "3", "4"}},
        {"-3", "-2", "<@ARG step>", 1, "For Body A Body For Body A Body For Root end", {"-3", "-2", "-1"}},
        // Not numbers read as 0, so with an empty increment only a Break would end the loop.
        {"x",
         "",
         "",
         1,
         "For Body A Body For Body A Body For Body A Body For Body A Body For Body A Body (no end)",
         {"x", "0", "0", "0", "0"}},
    };
    FakeCalcServices services;
    for (const auto& c : cases) {
        FakeRequestContext context;
        context.tags["<@ARG step>"] = "1";
        ForTree loop(MakeFor(c.start, c.end, c.increment, c.sign));
        // The limit of 20 steps stops the endless row: four nodes a pass give five passes and five
        // assignments.
        EXPECT_EQ(Walk(loop.tree.root, &context, 20), c.walk) << c.start;
        EXPECT_EQ(context.state.assigned, c.assigned) << c.start;
        EXPECT_EQ(context.state.variables.count("local.i"), 1u);
    }
}

TEST(TForSpecification, CounterWrapsInsteadOfOverflowing) {
    FakeRequestContext context;
    // The body runs for 2147483647, which equals the end; adding 1 then has to give -2147483648,
    // since signed overflow is undefined in C++. That value is again below the end, so the loop
    // would go on and the walk is cut off after 6 steps.
    ForTree loop(MakeFor("2147483647", "2147483647", "1", 1));
    Walk(loop.tree.root, &context, 6);
    ASSERT_GE(context.state.assigned.size(), 2u);
    EXPECT_EQ(context.state.assigned[1], "-2147483648");
}

TEST(TForSpecification, UnnamedLoopVariablesGetConsecutiveGeneratedNames) {
    ForTree first(MakeFor("1", "1", "1", 1));
    ForTree second(MakeFor("1", "1", "1", 1));
    auto* a = static_cast<TForSpecification*>(first.tree["For"]->specification);
    auto* b = static_cast<TForSpecification*>(second.tree["For"]->specification);
    a->LoopVariable() = "";
    b->LoopVariable() = "";
    EXPECT_TRUE(a->CheckChildren(nullptr));
    EXPECT_TRUE(b->CheckChildren(nullptr));
    const std::string nameA = Str(a->RunVariable()), nameB = Str(b->RunVariable());
    ASSERT_EQ(nameA.rfind("__loop_var", 0), 0u);
    // The ten characters of __loop_var are cut off and the numbers compared with each other, not
    // with fixed values, because other loops checked in the same process may have used up numbers.
    EXPECT_EQ(std::stoul(nameB.substr(10)), std::stoul(nameA.substr(10)) + 1);
    // The name is the walk's: the action still has no loop variable and writes none; a second check keeps it.
    EXPECT_TRUE(a->LoopVariable().IsEmpty());
    EXPECT_EQ(WrittenSpec(*a).Item("lvar"), Bytes());
    EXPECT_TRUE(a->CheckChildren(nullptr));
    EXPECT_EQ(Str(a->RunVariable()), nameA);
}

TEST(TForSpecification, ItemsAndPropertiesFollowTheFiveMembers) {
    TForSpecification empty;
    WrittenSpec emptyWritten(empty);
    EXPECT_EQ(emptyWritten.Tags(), "lsgn|push|expd|");
    // The sign is written even for a new loop and defaults to 1, counting up; the empty texts
    // leave no item.
    EXPECT_EQ(emptyWritten.Item("lsgn"), Long(1));

    std::unique_ptr<TForSpecification> loop(MakeFor("1", "<@ARG n>", "2", -1));
    WrittenSpec written(*loop);
    EXPECT_EQ(written.Tags(), "lsta|lsgn|linc|lend|lvar|push|expd|");
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_TRUE(copy->IsEqual(*loop));
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);
    std::unique_ptr<TQuerySpecification> clone(loop->Clone(nullptr));
    EXPECT_TRUE(clone->IsEqual(*loop));
    loop->SetSign(1);
    EXPECT_FALSE(clone->IsEqual(*loop));

    // The five members get only four ids, 160 to 163. The walk ends with -1 after the last one,
    // whereas starting from an id beyond it, such as 164 below, is refused with -2.
    EXPECT_EQ(PropertyWalkText(*loop), "1 2 3 4 5 160 161 162 163 end -1");
    EXPECT_EQ(loop->SetProperty(CText("j"), 160, 0), 0);
    CText value;
    EXPECT_EQ(loop->GetProperty(value, 160, 0), 0);
    EXPECT_EQ(Str(value), "j");
    int32_t id = 164, row = 0;
    EXPECT_EQ(loop->NextProperty(id, row), -2);
}

TEST(TBreakSpecification, LeavesTheNearestOrTheNamedLoopOrGroup) {
    FakeCalcServices services;
    FakeRequestContext context;
    // Without a label the nearest enclosing loop or group is left: Stop goes to Group, and After
    // still runs. With OUTER, matched to Outer without regard to case, control goes straight to
    // the For and After is passed over.
    const struct {
        const char* label;
        const char* walk;
    } cases[] = {
        // Root → For "Outer" (Body: Group (GroupBody: Break, Skipped), After)
        {"", "Outer Body Group GroupBody Stop Group Body After Body Outer Root end"},
        {"OUTER", "Outer Body Group GroupBody Stop Outer Root end"},
    };
    for (const auto& c : cases) {
        SpecTree tree;
        tree.Add(nullptr, "Root", new TContainerSpecification());
        tree.Add(tree.root, "Outer", MakeFor("1", "1", "1", 1));
        tree.Add(tree["Outer"], "Body", new TContainerSpecification());
        tree.Add(tree["Body"], "Group", new TGroupSpecification());
        tree.Add(tree["Group"], "GroupBody", new TContainerSpecification());
        auto* stop = tree.Add(tree["GroupBody"], "Stop", new TBreakSpecification());
        stop->LoopLabel() = c.label;
        tree.Add(tree["GroupBody"], "Skipped", new TQuerySpecification());
        tree.Add(tree["Body"], "After", new TQuerySpecification());
        // The getter gives the end marker for a Break; the loop or group it leaves is found from
        // its place in the tree.
        EXPECT_EQ(stop->GetTargetNode(), EndNode());
        EXPECT_TRUE(stop->CheckChildren(nullptr));
        EXPECT_EQ(Walk(tree.root, &context), c.walk) << c.label;
    }
}

TEST(TBreakSpecification, OutsideItsLoopIsRefused) {
    SpecTree tree;
    tree.Add(nullptr, "Root", new TContainerSpecification());
    tree.Add(tree.root, "Other", MakeFor("1", "1", "1", 1));
    tree.Add(tree["Other"], "OtherBody", new TContainerSpecification());
    tree.Add(tree.root, "Loop", new TWhileSpecification());
    tree.Add(tree["Loop"], "Body", new TContainerSpecification());
    tree.Add(tree["Body"], "Named", new TBreakSpecification())->LoopLabel() = "Other";
    tree.Add(tree.root, "Alone", new TBreakSpecification());
    tree.Add(tree.root, "NoBody", new TWhileSpecification());
    TQueryDocument document;
    document.SetRootNode(tree.root);
    tree.root = nullptr;
    FakeRequestContext context;
    EXPECT_EQ(CheckActionTree(nullptr, &document, &context), -510);
    // Named refers to a loop that exists but does not enclose it, and Alone has no loop around it,
    // so both give -514. The check goes on after an error, so NoBody, a loop without a child, is
    // reported too.
    EXPECT_THAT(context.errors, testing::ElementsAre("-514 Named", "-514 Alone", "-512 NoBody"));
}

TEST(TWhileSpecification, RunsWhileItsConditionHolds) {
    FakeCalcServices services;
    // The tag go stays yes, so in the first row only Stop ends the loop: it passes through While
    // to Root without the condition starting another pass.
    const struct {
        const char* condition;
        const char* walk;
    } cases[] = {
        {"<@VAR go>", "While Body A Body Stop While Root end"},
        {"0", "While Root end"},
        {"fail", "While Root end"},
    };
    for (const auto& c : cases) {
        FakeRequestContext context;
        context.tags["<@VAR go>"] = "yes";
        SpecTree tree;
        tree.Add(nullptr, "Root", new TContainerSpecification());
        tree.Add(tree.root, "While", new TWhileSpecification())->ConditionText() = c.condition;
        tree.Add(tree["While"], "Body", new TContainerSpecification());
        tree.Add(tree["Body"], "A", new TQuerySpecification());
        EXPECT_TRUE(tree.Add(tree["Body"], "Stop", new TBreakSpecification())->CheckChildren(nullptr));
        EXPECT_EQ(Walk(tree.root, &context), c.walk) << c.condition;
    }
}

TEST(TWhileSpecification, ItemsAndPropertiesDifferFromTheIfs) {
    TWhileSpecification empty;
    WrittenSpec emptyWritten(empty);
    EXPECT_EQ(emptyWritten.Tags(), "weit|push|expd|");
    // The weit item is written even for an empty condition, while lexp appears only once there are
    // rows.
    EXPECT_EQ(emptyWritten.Item("weit"), Long(0));

    TWhileSpecification loop;
    ExpressionInfoRecord row{};
    std::strcpy(row.left, "a");
    std::strcpy(row.operatorCode, "iseq");
    std::strcpy(row.right, "b");
    TExpressionInfoArray rows;
    rows.Add(row);
    loop.SetConditionRows(&rows);
    loop.ConditionText() = "a = b";
    WrittenSpec written(loop);
    EXPECT_EQ(written.Tags(), "lexp|weit|push|expd|");
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_TRUE(copy->IsEqual(loop));
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    // Property 45, the condition text, is offered only while it differs from the text the rows
    // make. For the row a iseq b that is ('a'='b'), so after the next assignment just 41 to 43 of
    // row 1 remain.
    EXPECT_EQ(PropertyWalkText(loop), "1 2 3 4 5 45 41:1 42:1 43:1 end -1");
    loop.ConditionText() = "('a'='b')";
    EXPECT_EQ(PropertyWalkText(loop), "1 2 3 4 5 41:1 42:1 43:1 end -1");
    CText value;
    EXPECT_EQ(loop.GetProperty(value, 42, 1), 0);
    EXPECT_EQ(Str(value), "iseq");
    EXPECT_EQ(loop.SetProperty(CText("gthn"), 42, 1), 0);
    EXPECT_EQ(Str(loop.ConditionText()), "('a'>'b')") << "the text the rows made, which runs, follows them";
    EXPECT_EQ(loop.SetProperty(CText("b = a"), 45, 0), 0);
    // This edit changes only the row, because the text is no longer the one the rows made. Reading
    // the rows back leaves the text alone as well.
    EXPECT_EQ(loop.SetProperty(CText("c"), 41, 1), 0);
    EXPECT_EQ(Str(loop.ConditionText()), "b = a") << "a typed text stays as typed";
    TExpressionInfoArray read;
    loop.GetConditionRows(read);
    EXPECT_STREQ(read.ElementAt(0)->operatorCode, "gthn");
    EXPECT_EQ(Str(loop.ConditionText()), "b = a");
}

}  // namespace
