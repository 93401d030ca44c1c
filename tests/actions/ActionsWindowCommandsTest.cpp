/*
 * Drives an actions window directly, without the running program, and checks which commands it
 * offers and what they change. The fixture joins a new document and a window, then fills the tree
 * with an action of each type. Tests pick one by type, send a command through the window in its
 * Update or Run pass, and read the outcome from the tree, the action or the document. Tree
 * selection and the document's current item are separate state, so both are set together.
 */
#include "ActionTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionTypes.h"
#include "actions/resources/ActionIds.h"
#include "model/ApplicationFileFormat.h"
#include "model/QuerySpecification.h"
#include "model/SearchEngine.h"
#include "platform/CommandTarget.h"
#include "platform/ModelText.h"
#include "shell/ActionTreeDoubles.h"
#include "shell/AdminApplication.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"

namespace {

// An actions window over a new application-file document, with an action of every type below the root.
class ActionsWindowCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(document.OnNewDocument());
        document.AddView(&window);
        window.SetQueryDocument(document.GetQueryDocument());
        window.LoadTree("new.vaf");
        document.SetActionsWindow(&window);
        for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
            CActionItem* item = window.Tree().NewActionItem(type, QString("Action%1").arg(type)).release();
            window.GetActionItemList().append(item);
            window.Tree().InsertActionItem(item, window.Tree().RootNode());
        }
        // A Qt tree view's selectAll reaches only rows under expanded parents; with the root
        // collapsed, a select-all test would see the root alone.
        window.Tree().RootNode()->setExpanded(true);
    }
    // Members are destroyed in reverse order, window before document, so the document must let go
    // of the window here or it would hold pointers to a destroyed one.
    void TearDown() override {
        document.SetActionsWindow(nullptr);
        document.RemoveView(&window);
    }

    // The list index works only because SetUp appends one action per type in ascending order: type
    // kFirstActionType + 2 is at index 2.
    CActionItem* Select(int32_t type) {
        CActionItem* item = window.GetActionItemList().at(type - kFirstActionType);
        window.Tree().SelectOnly(item->GetTreeNode());
        document.SetCurrentItem(item);
        return item;
    }
    CommandUI Update(CommandId id) {
        CommandUI ui(id);
        window.OnCmdMsg(id, CommandPass::Update, &ui);
        return ui;
    }

    CWinQueryDocument document;
    CActionsWindow window;
};

TEST_F(ActionsWindowCommandsTest, SqlQueryTakesOnlyASingleDatabaseAction) {
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
        Select(type);
        // Relies on the database action types being numbered consecutively from kSearch to
        // kDirectDbms.
        const bool database = type >= action_type::kSearch && type <= action_type::kDirectDbms;
        EXPECT_EQ(window.Tree().CanQuerySelected(), database) << type;
        EXPECT_FALSE(Update(ActionIds::ID_SQL_QUERY_ACTION).Enabled())
            << "the program has no SQL Query window";
    }
    window.Tree().selectAll();
    EXPECT_FALSE(window.Tree().CanQuerySelected());
}

TEST_F(ActionsWindowCommandsTest, AttributeCommandsFollowTheCurrentActionAndPushShowsItsFlag) {
    CActionItem* search = Select(action_type::kSearch);
    EXPECT_FALSE(Update(AppIds::ID_RESULTS_HTML).Enabled()) << "no HTML window to show the page in";
    // Stays alive to the end of the test, so the disabled commands on the Group below come from
    // the action's type and not from a lacking HTML window.
    FakeActionWindowServices htmlWindows;
    EXPECT_TRUE(Update(AppIds::ID_RESULTS_HTML).Enabled());
    EXPECT_TRUE(Update(AppIds::ID_PUSH).Enabled());
    EXPECT_EQ(Update(AppIds::ID_PUSH).Check(), 0);

    window.OnCmdMsg(AppIds::ID_PUSH, CommandPass::Run, nullptr);
    EXPECT_TRUE(search->GetSpecification()->GetPushFlag());
    EXPECT_EQ(Update(AppIds::ID_PUSH).Check(), 1);
    // The column holds the attributes as one decimal number, so the mask tests the push bit
    // whatever other bits are set.
    EXPECT_EQ(search->GetTreeNode()->text(CActionTreeCtrl::kAttributesColumn).toInt() & kPushAttributeBit,
              kPushAttributeBit);

    Select(action_type::kGroup);
    for (CommandId id :
         {AppIds::ID_RESULTS_HTML, AppIds::ID_NO_RESULTS_HTML, AppIds::ID_ERROR_HTML, AppIds::ID_PUSH})
        EXPECT_FALSE(Update(id).Enabled()) << id;
}

TEST_F(ActionsWindowCommandsTest, FileCommentGoesToTheDocumentAndTheRoot) {
    window.SetFileComment("the shop front");
    CText comment;
    document.GetQueryDocument()->GetComment(comment);
    QString text;
    TextToCString(comment, text);
    EXPECT_EQ(text, "the shop front");
    EXPECT_EQ(window.Tree().RootNode()->text(CActionTreeCtrl::kCommentsColumn), "the shop front");
    EXPECT_TRUE(document.IsModified());
}

TEST_F(ActionsWindowCommandsTest, ActivationMakesTheDocumentCurrentAndDeactivationForgetsIt) {
    CAdminApplication application;
    window.OnActivateView(true, &window, nullptr);
    EXPECT_EQ(application.GetCurrentDocument(), &document);
    window.OnActivateView(false, nullptr, &window);
    EXPECT_EQ(application.GetCurrentDocument(), nullptr);
}

TEST_F(ActionsWindowCommandsTest, ReplacingAFoundNameRenamesTheSelectedAction) {
    CActionItem* mail = Select(action_type::kMail);
    CActionMatch match;
    // The match names a property but no action: the new name goes to the action selected above.
    match.SetProperty(action_property::kName, 0);
    EXPECT_TRUE(window.ReplaceInProperties(match, "SendReceipt", "SendReceipt"));
    EXPECT_EQ(mail->GetName(), "SendReceipt");
    EXPECT_EQ(mail->GetTreeNode()->text(CActionTreeCtrl::kActionColumn), "SendReceipt");
    MessageBoxRecorder boxes;
    // Another action's name, and one longer than a name's record: refused, saying why.
    for (const QString& name :
         {QStringLiteral("Action1"), QString(kMaxActionNameLength + 1, QLatin1Char('n'))}) {
        // Cleared on each round, so the count of 1 shows that this refusal brought its own
        // message.
        boxes.texts.clear();
        EXPECT_FALSE(window.ReplaceInProperties(match, name, name));
        EXPECT_EQ(mail->GetName(), "SendReceipt");
        EXPECT_EQ(boxes.texts.size(), 1);
    }
}

}  // namespace
