/*
 * Checks an action window's document against the document that owns its action: which commands the
 * action type enables, how commands run in the window act on the owner, and what happens when the
 * owner closes or reloads. The first fixture holds one of each, with a fake view attached to both,
 * but leaves them unlinked; a test that needs the link calls SetOwnerDocument, and several check
 * the state before it first. The last test starts the application, since it needs a real action
 * template to hold the windows.
 */
#include "ActionTreeDoubles.h"
#include "AppTestSupport.h"
#include "model/QuerySpecification.h"
#include "platform/DocTemplate.h"
#include "shell/ActionWindowDoc.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QFile>
#include <QPointer>

using namespace AppIds;

namespace {

class ActionWindowDocTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        ASSERT_TRUE(owner_.OnNewDocument());
        owner_.AddView(&tree_);
        window_.AddView(&editor_);
    }
    void TearDown() override {
        // The views are members declared after their documents and so are destroyed before them.
        // They are taken out here, while both sides still exist, or a document would be left with
        // a pointer to a destroyed view.
        window_.RemoveView(&editor_);
        owner_.RemoveView(&tree_);
        IsolatedUserTest::TearDown();
    }
    // Asks through the window document's own command update, so no menu or main window is needed.
    bool Enabled(CommandId id) { return UpdateCommand(&window_, id).Enabled(); }

    CWinQueryDocument owner_;
    FakeActionsWindow tree_;
    CActionWindowDoc window_;
    FakeActionWindow editor_;
    MessageBoxRecorder boxes_;
};

// The attribute commands depend on the action type and, for the HTML pages, also on registered
// window services. Type 99 stands for an unknown type, which must enable none of them.
TEST_F(ActionWindowDocTest, TheWindowsActionTypeEnablesTheAttributeCommands) {
    const struct {
        int32_t type;
        bool results, noResults, error, push;
    } cases[] = {
        {action_type::kAssign, false, false, true, false},
        {action_type::kSearch, true, true, true, true},
        {action_type::kInsert, true, false, true, true},
        {action_type::kGroup, false, false, false, false},
        {99, false, false, false, false},
    };
    // No services are registered yet, so even a search action, which has a results page, cannot
    // show it. Push needs no window and is enabled already.
    window_.SetCommandSet(action_type::kSearch);
    EXPECT_FALSE(Enabled(ID_RESULTS_HTML)) << "no HTML window to show the page in";
    EXPECT_TRUE(Enabled(ID_PUSH));
    // Registers itself, so from here on the HTML columns of the table depend on the action type
    // alone.
    FakeActionWindowServices htmlWindows;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        window_.SetCommandSet(row.type);
        EXPECT_EQ(Enabled(ID_RESULTS_HTML), row.results);
        EXPECT_EQ(Enabled(ID_NO_RESULTS_HTML), row.noResults);
        EXPECT_EQ(Enabled(ID_ERROR_HTML), row.error);
        EXPECT_EQ(Enabled(ID_PUSH), row.push);
    }
    // The New Record Builder's window leaves out the first builder flag, which the owner sets.
    window_.SetCommandSet(action_type::kNewRecordBuilder);
    // The same action type gives 0 for this flag in the window and 1 in the owner's table, so the
    // two must not be merged into one lookup.
    EXPECT_EQ(window_.GetCommandFlags()[CWinQueryDocument::kBuilder1], 0);
    EXPECT_EQ(window_.GetCommandFlags()[CWinQueryDocument::kBuilder2], 1);
    EXPECT_EQ(CWinQueryDocument::CommandFlagsOf(action_type::kNewRecordBuilder)[CWinQueryDocument::kBuilder1],
              1);
}

TEST_F(ActionWindowDocTest, CommandsActOnTheOwnersCurrentAction) {
    TQuerySpecification specification;
    FakeActionItem item(action_type::kSearch, &specification);
    // The current action is in place before the owner is linked, so when the first Push changes
    // nothing, the missing link is the reason and not a missing action.
    owner_.SetCurrentItem(&item);
    window_.SetActionItem(&item, 7);
    window_.SetCommandSet(action_type::kSearch);
    FakeActionWindowServices services;

    // Without an owner nothing happens and Debug shows no check mark.
    EXPECT_TRUE(RunCommand(&window_, ID_PUSH));
    EXPECT_EQ(specification.GetPushFlag(), 0);
    EXPECT_EQ(UpdateCommand(&window_, ID_DEBUG_APPLICATION_FILE).Check(), 0);

    window_.SetOwnerDocument(&owner_);
    EXPECT_TRUE(RunCommand(&window_, ID_PUSH));
    EXPECT_EQ(specification.GetPushFlag(), 1);
    EXPECT_EQ(UpdateCommand(&window_, ID_PUSH).Check(), 1);
    EXPECT_TRUE(RunCommand(&window_, ID_ERROR_HTML));
    // Stops the test here if no page was opened, since the next line reads the first entry.
    ASSERT_EQ(services.opened.size(), 1u);
    EXPECT_EQ(services.opened[0].pageId, CWinQueryDocument::kErrorPage);
    EXPECT_TRUE(RunCommand(&window_, ID_DEBUG_APPLICATION_FILE));
    // The debug state belongs to the owner; the window's check mark follows it through the link.
    EXPECT_TRUE(owner_.IsDebugOn());
    EXPECT_EQ(UpdateCommand(&window_, ID_DEBUG_APPLICATION_FILE).Check(), 1);
    EXPECT_TRUE(RunCommand(&window_, ID_VIEW_PROPERTIES));
    // Unlike the commands before it, this one ends at the window's own view.
    EXPECT_EQ(editor_.propertiesShown, 1);
}

TEST_F(ActionWindowDocTest, TheOwnersTreeMakesItemsAndNames) {
    TQuerySpecification specification;
    // Without an owner there is no tree to make the item, and the answer is null.
    EXPECT_EQ(window_.MakeActionItem(&specification), nullptr);
    window_.SetOwnerDocument(&owner_);
    IActionItem* made = window_.MakeActionItem(&specification);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSpecification(), &specification);
    QString name = "Lookup";
    window_.MakeUniqueActionName(name);
    // The added 1 is what FakeActionsWindow does to a name, which shows that the owner's tree was
    // asked.
    EXPECT_EQ(name, "Lookup1");
}

TEST_F(ActionWindowDocTest, AClosedOwnerIsForgotten) {
    // Made with new, unlike the fixture's owner_, because the test closes it. The pointer is not
    // used after OnCloseDocument.
    auto* owner = new CWinQueryDocument;
    window_.SetOwnerDocument(owner);
    owner->OnCloseDocument();
    EXPECT_EQ(window_.GetOwnerDocument(), nullptr);
    // The command still counts as handled with the owner gone; it must not follow the old pointer.
    EXPECT_TRUE(RunCommand(&window_, ID_FILE_SAVE_RUN_ONLY));
}

TEST_F(ActionWindowDocTest, ReloadAsksEveryWindowWhetherItMayEdit) {
    window_.Reload();
    // One view gives one entry. It is false here, where the window has no owner.
    EXPECT_EQ(editor_.editableChecks, std::vector<bool>{false});
}

// The application's action windows of a file close before the file is read again.
class ReloadWithWindowsTest : public StartedAppTest {};

TEST_F(ReloadWithWindowsTest, ReloadClosesTheFilesActionWindowsFirst) {
    RegisterAppFileResources();
    const QString path = Folder() + "/shop.vaf";
    ASSERT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/appfile/shop.vaf", path));
    CWinQueryDocument document, other;
    ASSERT_TRUE(document.OnOpenDocument(path));
    document.SetPathName(path, false);
    DocTemplate* actionTemplate = application_->GetActionTemplate(0);
    // A QPointer turns null when its object is deleted, so the test can see that a window has gone
    // without touching it.
    QPointer<CActionWindowDoc> mine = new CActionWindowDoc, foreign = new CActionWindowDoc;
    actionTemplate->AddDocument(mine);
    actionTemplate->AddDocument(foreign);
    // Both windows sit in the same template and differ just in their owner, so the owner must
    // decide which of them closes.
    mine->SetOwnerDocument(&document);
    foreign->SetOwnerDocument(&other);

    document.Reload();
    EXPECT_TRUE(mine.isNull());
    ASSERT_FALSE(foreign.isNull());
    // Closed by hand before other, its owner, goes out of scope.
    foreign->OnCloseDocument();
}

}  // namespace
