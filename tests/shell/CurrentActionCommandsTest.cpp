/*
 * Tests how a query document's commands follow its current action: which ones are enabled, what
 * they change and whom they tell. A test makes a fake item current with SetCurrentItem, calls the
 * command handlers on the document directly, then reads what the item, the fake tree and the
 * document have recorded. The fixture connects the tree before the test body runs and takes it out
 * again afterwards. The document works on the caller's item through a pointer, so an item has to
 * live as long as it is current.
 */
#include "ActionTreeDoubles.h"
#include "AppTestSupport.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"

#include <string>

namespace {

using Flags = CWinQueryDocument::CommandFlags;

class CurrentActionTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        ASSERT_TRUE(document_.OnNewDocument());
        // The same fake is both a view of the document and its actions window, so calls made in
        // either role end up in the one tree_.calls record.
        document_.AddView(&tree_);
        document_.SetActionsWindow(&tree_);
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so tree_ goes before document_. The view has to
        // be removed first, or the document would outlive a view it still lists.
        document_.RemoveView(&tree_);
        IsolatedUserTest::TearDown();
    }
    // Packs the four enabled states into one string, in the fixed order R, N, E, P, so a table row
    // can state them all: "REP" means that everything but the no-results page is enabled.
    std::string EnabledCommands() {
        std::string enabled;
        if (document_.IsResultsHtmlEnabled()) enabled += "R";
        if (document_.IsNoResultsHtmlEnabled()) enabled += "N";
        if (document_.IsErrorHtmlEnabled()) enabled += "E";
        if (document_.IsPushEnabled()) enabled += "P";
        return enabled;
    }

    CWinQueryDocument document_;
    FakeActionsWindow tree_;
    MessageBoxRecorder boxes_;
};

TEST_F(CurrentActionTest, TheCurrentActionsTypeEnablesTheAttributeCommands) {
    using namespace action_type;
    const struct {
        int32_t type;
        std::string enabled;
    } cases[] = {
        {kSearch, "RNEP"},    {kInsert, "REP"}, {kDelete, "REP"},  {kDirectDbms, "RNEP"},
        {kResults, "REP"},    {kMail, "REP"},   {kScript, "RNEP"}, {kExternal, "RNEP"},
        {kAssign, "E"},       {kIf, "E"},       {kBranch, "E"},    {kEndTransaction, "E"},
        {kGroup, ""},         {kElse, ""},      {kBreak, ""},      {kReturn, ""},
        {kSearchBuilder, ""}, {0, ""},          {25, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        // The item lives for one pass of the loop. The document is given the next one, or null
        // after the loop, before it is asked for its states again.
        FakeActionItem item(row.type);
        document_.SetCurrentItem(&item);
        EXPECT_EQ(EnabledCommands(), row.enabled);
    }
    document_.SetCurrentItem(nullptr);
    EXPECT_EQ(EnabledCommands(), "");
    // This type gives "" in the table although its flags are not all zero: the fourth and sixth
    // are set. Comparing the whole structure covers flags that EnabledCommands does not show.
    EXPECT_EQ(CWinQueryDocument::CommandFlagsOf(kSearchBuilder), (Flags{0, 0, 0, 1, 0, 1}));
}

TEST_F(CurrentActionTest, HtmlCommandsRefreshAnOpenWindowOrOpenANewOne) {
    FakeActionWindowServices services;
    FakeActionItem item(action_type::kSearch);
    document_.OnResultsHtml();  // no current action: nothing
    EXPECT_TRUE(services.opened.empty());

    document_.SetCurrentItem(&item);
    document_.OnNoResultsHtml();
    ASSERT_EQ(services.opened.size(), 1u);
    EXPECT_EQ(services.opened[0].pageId, CWinQueryDocument::kNoResultsPage);
    EXPECT_EQ(services.opened[0].document, &document_);
    EXPECT_EQ(services.opened[0].item, &item);

    // With a window open the command must refresh that window: the list of opened windows stays at
    // one and the item records the page instead.
    item.hasHtmlWindow = true;
    document_.OnErrorHtml();
    EXPECT_EQ(services.opened.size(), 1u);
    EXPECT_EQ(item.refreshedPages, std::vector<int32_t>{CWinQueryDocument::kErrorPage});
}

TEST_F(CurrentActionTest, PushTogglesTheSpecificationAndTheAttributeBit) {
    TQuerySpecification specification;
    FakeActionItem item(action_type::kSearch, &specification);
    // A bit that is already set shows that the toggle leaves the others alone: 0x0001 becomes
    // 0x0009 when 0x0008 is added, and 0x0001 again when it is removed.
    item.bits = 0x0001;
    document_.SetCurrentItem(&item);

    document_.OnTogglePush();
    EXPECT_EQ(specification.GetPushFlag(), 1);
    EXPECT_EQ(item.bits, 0x0009);
    EXPECT_TRUE(document_.IsModified());
    EXPECT_TRUE(tree_.calls.contains("MarkAncestorsChanged"));
    EXPECT_TRUE(tree_.calls.contains("RefreshCurrentAttributes"));

    document_.OnTogglePush();
    EXPECT_EQ(specification.GetPushFlag(), 0);
    EXPECT_EQ(item.bits, 0x0001);
}

TEST_F(CurrentActionTest, CommandsWithoutACurrentActionChangeNothing) {
    document_.OnTogglePush();
    document_.SetItemAttributeBits(kPushAttributeBit);
    document_.ClearItemAttributeBits(kPushAttributeBit);
    FakeActionItem bare(action_type::kSearch);  // no specification
    document_.SetCurrentItem(&bare);
    document_.OnTogglePush();
    EXPECT_FALSE(document_.IsModified());
    EXPECT_EQ(bare.bits, 0);
}

TEST_F(CurrentActionTest, DebugCommandTogglesTheFileFlagAndItsCheckMark) {
    document_.OnDebugApplicationFile();
    EXPECT_TRUE(document_.IsDebugOn());
    EXPECT_TRUE(document_.GetQueryDocument()->IsDebugEnabled());
    EXPECT_TRUE(document_.IsModified());
    EXPECT_TRUE(tree_.calls.contains("RefreshPropertiesBar"));
    CommandUI ui = UpdateCommand(&document_, AppIds::ID_DEBUG_APPLICATION_FILE);
    EXPECT_TRUE(ui.Enabled());
    EXPECT_EQ(ui.Check(), 1);

    document_.OnDebugApplicationFile();
    EXPECT_FALSE(document_.GetQueryDocument()->IsDebugEnabled());
    EXPECT_EQ(UpdateCommand(&document_, AppIds::ID_DEBUG_APPLICATION_FILE).Check(), 0);
}

TEST_F(CurrentActionTest, OptionsReachTheOpenHtmlWindows) {
    // ApplyOptions has to pick out the items with an open window, so one item of each sort is put
    // in the tree.
    FakeActionItem withWindow(action_type::kSearch), withoutWindow(action_type::kInsert);
    withWindow.hasHtmlWindow = true;
    tree_.items = {&withWindow, &withoutWindow};
    document_.ApplyOptions();
    EXPECT_EQ(withWindow.optionsApplied, 1);
    EXPECT_EQ(withoutWindow.optionsApplied, 0);
}

}  // namespace
