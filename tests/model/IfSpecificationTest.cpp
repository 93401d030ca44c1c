/*
 * Checks the conditional actions from storage to execution. A condition exists in two forms, a
 * text that is evaluated and an array of rows that the text can be built from, and many cases test
 * that the two stay in step or that a hand-typed text is told apart from a built one. The rest
 * cover the item bytes, the branch a walk takes, the tree shapes the structure check refuses, find
 * and replace, and cloning. Walks run against the fake services, so the condition's own text
 * decides the outcome.
 */
#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/ActionTreeCheck.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/SearchEngine.h"
#include "model/specs/IfSpecification.h"

namespace {

ExpressionInfoRecord Row(const char* conjunction, const char* left, const char* code, const char* right) {
    // The record starts zeroed and each copy leaves the last byte of its field alone, so a text
    // that is too long is cut but still ends in a zero.
    ExpressionInfoRecord row{};
    std::strncpy(row.conjunction, conjunction, sizeof row.conjunction - 1);
    std::strncpy(row.left, left, sizeof row.left - 1);
    std::strncpy(row.operatorCode, code, sizeof row.operatorCode - 1);
    std::strncpy(row.right, right, sizeof row.right - 1);
    return row;
}

TExpressionInfoArray Rows(std::initializer_list<ExpressionInfoRecord> rows) {
    TExpressionInfoArray array;
    for (const ExpressionInfoRecord& row : rows) array.Add(row);
    return array;
}

// Each row becomes one pair of parentheses, with its code turned into a symbol. The emptiness
// codes use LEN and drop the right operand, quotes around an operand are removed, and a single
// quote inside it becomes <@SQ>, except within a tag. A code without a symbol, here cont, leaves
// the operands side by side.
TEST(BuildConditionText, QuotesOperandsAndJoinsRows) {
    const struct {
        std::vector<ExpressionInfoRecord> rows;
        const char* text;
    } cases[] = {
        {{Row("", "a", "iseq", "b"), Row("AND", "c", "iemp", "")}, "('a'='b') AND (!LEN('c'))"},
        {{Row("", "x", "nemp", ""), Row("OR  ", "1", "lteq", "2")}, "(LEN('x')) OR ('1'<='2')"},
        {{Row("", "", "isnt", "'q'")}, "(''!='q')"},
        {{Row("", "it's", "gthn", "\"d\"")}, "('it<@SQ>s'>'d')"},
        {{Row("", "<@ARG 'n'>", "gteq", "5")}, "('<@ARG 'n'>'>='5')"},
        {{Row("", "a", "cont", "b")}, "('a''b')"},
    };
    for (const auto& c : cases) {
        TExpressionInfoArray rows;
        for (const ExpressionInfoRecord& row : c.rows) rows.Add(row);
        CText text;
        BuildConditionText(rows, text);
        EXPECT_EQ(Str(text), c.text);
        // A text built from the rows must not count as differing from them, or it would be treated
        // as typed by hand.
        EXPECT_FALSE(ConditionTextDiffers(rows, CText(c.text)));
    }
    // The comparison ignores letter case, but one extra space already makes the text differ.
    EXPECT_FALSE(ConditionTextDiffers(Rows({Row("", "a", "iseq", "b")}), CText("('A'='B')")));
    EXPECT_TRUE(ConditionTextDiffers(Rows({Row("", "a", "iseq", "b")}), CText("('a'='b') ")));
}

TEST(TIfSpecification, ItemsRoundTripAndRowsAreAlwaysWritten) {
    TIfSpecification empty;
    WrittenSpec emptyWritten(empty);
    // An empty condition writes no ifex item, yet ieei is still there with a row count of zero.
    EXPECT_EQ(emptyWritten.Tags(), "ieei|push|expd|");
    EXPECT_EQ(emptyWritten.Item("ieei"), Long(0));

    TIfSpecification condition;
    condition.ConditionText() = "('a'='b') AND (!LEN('c'))";
    const TExpressionInfoArray rows = Rows({Row("", "a", "iseq", "b"), Row("AND", "c", "iemp", "")});
    condition.SetConditionRows(&rows);
    WrittenSpec written(condition);
    EXPECT_EQ(written.Tags(), "ifex|ieei|push|expd|");
    // A four-byte count and 512 bytes for each row: 4 + 2 * 512 = 1028.
    EXPECT_EQ(written.Item("ieei").size(), 4u + 2 * 512);
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_EQ(copy->GetTypeCode(), FourCC("if  "));
    EXPECT_TRUE(copy->IsEqual(condition));
    // Writing the copy again must give the same bytes, which also catches a loss that IsEqual does
    // not look at.
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    // Letter case of the text counts for equality.
    static_cast<TIfSpecification&>(*copy).ConditionText() = "('A'='b') AND (!LEN('c'))";
    EXPECT_FALSE(copy->IsEqual(condition));
}

// The item holds a row count but no row size. The size follows from the bytes after the count: 20
// bytes for 2 rows give 10 each. A count larger than the bytes, or an item too short for the count
// itself, fails the read and leaves no rows.
TEST(TIfSpecification, RowsAreReadOnlyFromTheItemsBytes) {
    const Bytes row = Field("left", 512);
    const struct {
        Bytes item;
        int16_t status;
        uint32_t rows;
    } cases[] = {
        {Long(0), 0, 0},
        {Long(0xFFFFFFFF), 0, 0},  // a negative count reads as no rows
        {Join({Long(1), row}), 0, 1},
        {Join({Long(2), Bytes(20, 'x')}), 0, 2},  // a stride of 10 bytes: the rest of each row is zero
        {Join({Long(0x7FFFFFFF), Bytes(16, 'x')}), -1, 0},  // more rows than bytes
        {Bytes(2, 0), -1, 0},
    };
    for (const auto& c : cases) {
        auto spec = ReadFromItems(FourCC("if  "), {{"ieei", c.item}}, c.status);
        TExpressionInfoArray read;
        static_cast<TIfSpecification&>(*spec).GetConditionRows(read);
        EXPECT_EQ(read.GetCount(), c.rows);
    }
    // Two rows of 10 bytes: the second has to start 10 bytes after the first, not 512.
    auto strided = ReadFromItems(FourCC("if  "), {{"ieei", Join({Long(2), Bytes(10, 'a'), Bytes(10, 'b')})}});
    TExpressionInfoArray read;
    static_cast<TIfSpecification&>(*strided).GetConditionRows(read);
    ASSERT_EQ(read.GetCount(), 2u);
    // Eleven characters are compared, so the zero right after the ten copied bytes is checked too.
    EXPECT_EQ(std::string(read.ElementAt(1)->conjunction, 11), std::string(10, 'b') + '\0');
    // The last byte of the right field lies far beyond the stride and must be zero, not left over
    // from elsewhere.
    EXPECT_EQ(read.ElementAt(1)->right[127], 0);
}

// Root → If (Then: A; Else: B), then After. Without an action in Else the else container is empty.
struct IfTree {
    explicit IfTree(bool elseHasAction, const char* condition) {
        ActionTreeNode* root = tree.root = nullptr;
        // root is null here, which makes this container the root of the tree.
        tree.Add(root, "Root", new TContainerSpecification());
        condition_ = tree.Add(tree.root, "If", new TIfSpecification());
        condition_->ConditionText() = condition;
        // Both branches are plain containers, so Then has to be added before Else.
        tree.Add(tree["If"], "Then", new TContainerSpecification());
        tree.Add(tree["If"], "Else", new TContainerSpecification());
        tree.Add(tree["Then"], "A", new TQuerySpecification());
        if (elseHasAction) tree.Add(tree["Else"], "B", new TQuerySpecification());
        tree.Add(tree.root, "After", new TQuerySpecification());
    }

    SpecTree tree;
    // Owned by the tree; kept with its own class so that tests can reach the text and the child
    // check.
    TIfSpecification* condition_;
};

// Only the text "0" leads to Else, so "00" still takes Then. A walk returns through each parent: A
// goes back to Then, Then to If, and If hands over to Root, which moves on to After.
TEST(TIfSpecification, NextNodeChoosesABranchByTheResultText) {
    FakeCalcServices services;
    FakeRequestContext context;
    const struct {
        const char* condition;
        bool elseHasAction;
        bool checked;
        const char* walk;
    } cases[] = {
        {"1", true, true, "If Then A Then If Root After Root end"},
        {"00", true, true, "If Then A Then If Root After Root end"},  // a text, not a number
        {"0", true, true, "If Else B Else If Root After Root end"},
        {"fail", true, true, "If Else B Else If Root After Root end"},
        {"0", false, true, "If Root After Root end"},
        {"0", false, false, "If Else If Root After Root end"},  // unchecked: one extra step, same outcome
    };
    for (const auto& c : cases) {
        // A new tree for each case keeps what CheckChildren noted for one case out of the next.
        IfTree tree(c.elseHasAction, c.condition);
        // The check notes whether Else is empty. With that known, a false condition leaves If at
        // once; without it, the walk enters the empty container and comes straight back.
        if (c.checked) {
            EXPECT_TRUE(tree.condition_->CheckChildren(nullptr));
        }
        EXPECT_EQ(Walk(tree.tree.root, &context), c.walk) << c.condition;
    }
}

TEST(TIfSpecification, ConditionIsExpandedWithoutTheScriptOption) {
    FakeCalcServices services;
    FakeRequestContext context;
    // The unexpanded tag is not "0" and would lead to Then, so reaching Else proves that the tag
    // was replaced before the result was judged.
    context.tags["<@VAR x>"] = "0";
    IfTree tree(true, "<@VAR x>");
    EXPECT_EQ(Walk(tree.tree.root, &context), "If Else B Else If Root After Root end");
    // Each also holds for an empty list, but the walk above has shown that an expansion took
    // place.
    EXPECT_THAT(context.scriptOptions, testing::Each(false));
}

TEST(IfStructureCheck, ChildrenAndAncestorsMustFit) {
    // Each tree: Root → Owner → children; refusals reported by the structure check.
    SpecTree tree;
    tree.Add(nullptr, "Root", new TContainerSpecification());
    tree.Add(tree.root, "If", new TIfSpecification());
    tree.Add(tree["If"], "Then", new TContainerSpecification());
    tree.Add(tree["If"], "Else", new TContainerSpecification());
    // An else-if in the else container of an if is in its proper place, and so is the plain else
    // nested below it; neither is reported.
    tree.Add(tree["Else"], "ElseIf", new TElseifSpecification());
    tree.Add(tree["ElseIf"], "Then2", new TContainerSpecification());
    tree.Add(tree["ElseIf"], "Else2", new TContainerSpecification());
    tree.Add(tree["Else2"], "Else3", new TElseSpecification());
    tree.Add(tree["Else3"], "Body", new TContainerSpecification());
    tree.Add(tree.root, "Group", new TGroupSpecification());
    tree.Add(tree["Group"], "GroupBody", new TContainerSpecification());
    // Has both of its containers, but its parent is a group's body instead of an else container,
    // so its place alone is refused.
    tree.Add(tree["GroupBody"], "Stray", new TElseifSpecification());
    tree.Add(tree["Stray"], "StrayThen", new TContainerSpecification());
    tree.Add(tree["Stray"], "StrayElse", new TContainerSpecification());
    tree.Add(tree.root, "OneBranch", new TIfSpecification());
    tree.Add(tree["OneBranch"], "Only", new TContainerSpecification());
    tree.Add(tree.root, "NoBody", new TElseSpecification());

    TQueryDocument document;
    document.SetRootNode(tree.root);
    // The document holds the nodes now, so the tree must not delete them as well.
    tree.root = nullptr;
    FakeRequestContext context;
    // The check's result is the general -510, while the reason for each refused action goes to the
    // context's errors.
    EXPECT_EQ(CheckActionTree(nullptr, &document, &context), -510);
    // Errors come in tree order, one for each action: NoBody has no child either, but only its
    // wrong place is reported.
    EXPECT_THAT(context.errors, testing::ElementsAre("-515 Stray", "-512 OneBranch", "-515 NoBody"));
}

TEST(IfStructureCheck, ElseEmptyFlagFollowsTheElseContainer) {
    IfTree withElse(true, "0");
    // The flag is set by the check, so CheckChildren has to run before IsElseEmpty is asked. An
    // else container without actions still passes.
    EXPECT_TRUE(withElse.condition_->CheckChildren(nullptr));
    EXPECT_FALSE(withElse.condition_->IsElseEmpty());
    IfTree withoutElse(false, "0");
    EXPECT_TRUE(withoutElse.condition_->CheckChildren(nullptr));
    EXPECT_TRUE(withoutElse.condition_->IsElseEmpty());
}

TEST(TIfSpecification, PropertyWalkSearchesTheHandTypedTextAndTheRows) {
    TIfSpecification condition;
    EXPECT_EQ(PropertyWalkText(condition), "1 2 3 4 5 end -1");  // no condition at all
    condition.ConditionText() = "<@ARG a> = 1";
    EXPECT_EQ(PropertyWalkText(condition), "1 2 3 4 5 45:1 end -1");  // typed without rows

    const TExpressionInfoArray rows = Rows({Row("", "a", "iseq", "b"), Row("AND", "c", "iemp", "")});
    condition.SetConditionRows(&rows);
    condition.ConditionText() = "('a'='b') AND (!LEN('c'))";
    // The text is what the rows build, so property 45, the text itself, is skipped and only row
    // values are visited. Property 40, the conjunction, is missing for row 1, which has no row
    // before it to join.
    EXPECT_EQ(PropertyWalkText(condition), "1 2 3 4 5 41:1 42:1 43:1 40:2 41:2 42:2 43:2 end -1");
    condition.ConditionText() = "a = b";
    // The typed text no longer matches the rows, so it is visited too, ahead of them.
    EXPECT_EQ(PropertyWalkText(condition), "1 2 3 4 5 45:1 41:1 42:1 43:1 40:2 41:2 42:2 43:2 end -1");

    // Rows count from 1, so with two rows, row 2 is the last valid one.
    EXPECT_TRUE(condition.IsValidProperty(43, 2));
    EXPECT_FALSE(condition.IsValidProperty(43, 3));
    CText value;
    // An operator reads as its symbol, not its stored code. The iemp code of row 2 has no symbol
    // and reads as empty.
    EXPECT_EQ(condition.GetProperty(value, 42, 1), 0);
    EXPECT_EQ(Str(value), "=");
    EXPECT_EQ(condition.GetProperty(value, 42, 2), 0);
    EXPECT_EQ(Str(value), "");
    // Reading the text works with row 0 too, though the walk reports it as 45:1.
    EXPECT_EQ(condition.GetProperty(value, 45, 0), 0);
    EXPECT_EQ(Str(value), "a = b");
}

TEST(TIfSpecification, ReplacingAnOperatorStoresACodeNeverASymbol) {
    TIfSpecification condition;
    const TExpressionInfoArray rows = Rows({Row("", "a", "iseq", "b")});
    condition.SetConditionRows(&rows);
    const struct {
        const char* replacement;
        const char* stored;
        int16_t status;  // -1: names no operator, refused
    } cases[] = {
        {"!=", "isnt", 0}, {">=", "gteq", 0}, {"lthn", "lthn", 0}, {"=>", "lthn", -1}, {"", "lthn", -1}};
    // The cases share one condition and build on each other: the last two are refused and must
    // leave the lthn stored by the third.
    for (const auto& c : cases) {
        EXPECT_EQ(condition.SetProperty(CText(c.replacement), 42, 1), c.status);
        TExpressionInfoArray read;
        condition.GetConditionRows(read);
        EXPECT_STREQ(read.ElementAt(0)->operatorCode, c.stored) << c.replacement;
    }
    // A text longer than its 128-byte field is refused whole, never cut; one that fills it is kept whole.
    CText left;
    // The refused 200 characters come first, so the count of 1 below shows that the original "a"
    // is still there.
    for (const size_t length : {200, 128}) {
        EXPECT_EQ(condition.SetProperty(CText(std::string(length, 'z').c_str()), 41, 1),
                  length == 200 ? -1 : 0);
        condition.GetProperty(left, 41, 1);
        EXPECT_EQ(left.GetCharacterCount(), length == 200 ? 1u : 128u) << length;
    }
}

TEST(TIfSpecification, ARowValueWrittenBackLeavesTheTextsCaseAndARealChangeRebuildsIt) {
    TIfSpecification condition;
    const TExpressionInfoArray rows = Rows({Row("", "a", "iseq", "b"), Row("AND", "c", "iemp", "")});
    condition.SetConditionRows(&rows);
    condition.ConditionText() = "('A'='b') AND (!LEN('C'))";  // the rows' text but for letter case
    // Property 42 of row 2 is left out, because iemp reads as an empty text and an empty text is
    // refused as an operator.
    for (const auto& [id, row] : {std::pair{41, 1}, {42, 1}, {43, 1}, {40, 2}, {41, 2}}) {
        CText value;
        ASSERT_EQ(condition.GetProperty(value, id, row), 0);
        EXPECT_EQ(condition.SetProperty(value, id, row), 0);
        EXPECT_EQ(Str(condition.ConditionText()), "('A'='b') AND (!LEN('C'))") << id << ":" << row;
    }
    // The text is rebuilt as a whole from the rows, so the capitals in parts that were not edited
    // are lost as well.
    EXPECT_EQ(condition.SetProperty(CText("d"), 43, 1), 0);
    EXPECT_EQ(Str(condition.ConditionText()), "('a'='d') AND (!LEN('c'))");
}

TEST(TIfSpecification, ReplaceAllThroughThePropertiesKeepsOperatorCodes) {
    // "!=" names an operator and changes the code. "~" names none, so the replacement is refused
    // and iseq stays.
    const struct {
        const char* pattern;
        const char* replacement;
        const char* code;
    } cases[] = {{"=", "!=", "isnt"}, {"=", "~", "iseq"}};
    for (const auto& c : cases) {
        TIfSpecification condition;
        const TExpressionInfoArray rows = Rows({Row("", "a", "iseq", "b")});
        condition.SetConditionRows(&rows);
        condition.ConditionText() = "('a'='b')";
        CSearchEngine engine(CText(c.pattern), false, false);
        engine.SetReplacement(CText(c.replacement));
        // The condition is given the address of a local engine, so it is cleared again before the
        // engine goes out of scope.
        condition.SetSearchEngine(&engine);
        CActionMatch match;
        // The text also contains "=", but it matches the rows and is not searched, so the first
        // hit is the operator of row 1.
        ASSERT_EQ(condition.FindInProperties(match, 0, 0, 0), 0);
        EXPECT_EQ(match.GetPropertyId(), 42);
        condition.ReplaceAllInProperties(match);
        condition.ClearSearchEngine();
        TExpressionInfoArray read;
        condition.GetConditionRows(read);
        EXPECT_STREQ(read.ElementAt(0)->operatorCode, c.code) << c.replacement;
        // The text the rows made follows them once the replacing is over.
        CText built;
        BuildConditionText(read, built);
        EXPECT_EQ(Str(condition.ConditionText()), Str(built)) << c.replacement;
    }
}

TEST(TIfSpecification, CloneCopiesConditionAndKeepsClass) {
    TElseifSpecification original;
    original.SetName(CText("E"));
    original.ConditionText() = "1";
    const TExpressionInfoArray rows = Rows({Row("", "a", "iseq", "b")});
    original.SetConditionRows(&rows);
    std::unique_ptr<TQuerySpecification> copy(original.Clone(nullptr));
    // Equal contents are not enough: a clone made as a plain if would change the structure, so the
    // class is checked as well.
    EXPECT_NE(dynamic_cast<TElseifSpecification*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->IsEqual(original));
    // The original is a temporary that is gone after this statement, so the clone must not depend
    // on it.
    std::unique_ptr<TQuerySpecification> elseCopy(TElseSpecification().Clone(nullptr));
    EXPECT_EQ(elseCopy->GetTypeCode(), FourCC("else"));
}

}  // namespace
