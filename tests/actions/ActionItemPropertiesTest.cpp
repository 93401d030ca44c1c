/*
 * Checks that a comment set on an action's specification reaches the tree's comments column, and
 * marks the document modified, once RefreshComment is called on the action.
 */
#include "ActionTestSupport.h"

namespace {

using ActionItemPropertiesTest = ActionsWindowFixture;

TEST_F(ActionItemPropertiesTest, AnEditedCommentReachesTheTreeAndMarksTheFileModified) {
    ASSERT_EQ(ReadDocument(queryDocument, ReadFileBytes(ActionFixture("shop.vaf"))), 0);
    window.LoadTree("shop.vaf");
    IActionItem* welcome = CActionTreeCtrl::ItemOf(window.Tree().RootNode()->child(0));
    welcome->GetSpecification()->SetComment("edited");
    welcome->RefreshComment();
    EXPECT_EQ(window.Tree().RootNode()->child(0)->text(CActionTreeCtrl::kCommentsColumn), "edited");
    EXPECT_TRUE(document.IsModified());
}

}  // namespace
