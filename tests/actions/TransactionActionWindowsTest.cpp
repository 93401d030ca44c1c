/*
 * Exercises the editor windows for beginning and ending a transaction against actions in a real
 * application file. Each test adds an action, opens its editor, clicks radio buttons and saves,
 * then compares the action's specification with what the buttons showed. The first fixture also
 * holds a fake data source browser, which counts the dialogs shown and supplies the choice made in
 * them. Button clicks are followed by SaveAction before the specification is read.
 */
#include "EditorWindowTestSupport.h"
#include "shell/DataSourceBrowserDouble.h"

#include "actions/ActionTypes.h"
#include "actions/TransactionActionWindows.h"
#include "model/specs/TransactionSpecifications.h"
#include "platform/DialogControls.h"
#include "shell/resources/AppIds.h"

#include <QRadioButton>

namespace {

// The cast is unchecked, so the id has to belong to a radio button of this editor.
QRadioButton* Button(QWidget* editor, int id) {
    return static_cast<QRadioButton*>(FindControl(editor, id));
}

class BeginTransActionWindowTest : public EditorWindowTest<CBeginTransActionWindow> {
  protected:
    BeginTransActionWindowTest() : EditorWindowTest(AppIds::IDR_BEGIN_TRANSACTION_ACTION) {}

    // Gives null for an action of another type, and the tests use the result unchecked, so pass
    // only begin-transaction actions.
    static TTransOpenSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TTransOpenSpecification*>(item->GetSpecification());
    }
    // A new action naming no data source, not even through the file's default.
    CActionItem* AddWithoutDataSource(const QString& name) {
        CActionItem* item = Add(action_type::kBeginTransaction, name);
        // A type of its own without a name takes the action off the file's default. The isolation
        // level test skips this step and therefore sees no dialog.
        SpecOf(item)->SetDataSourceType(FourCC("odbc"));
        return item;
    }

    FakeDataSourceBrowser browser_;
};

TEST_F(BeginTransActionWindowTest, ANewActionAsksForADataSourceOnceAndCancelKeepsTheEditorOpen) {
    CActionItem* item = AddWithoutDataSource("Begin");
    CBeginTransActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    // No choice has been set yet, so this dialog counts as cancelled: the editor opens all the
    // same and the name stays empty.
    EXPECT_EQ(browser_.dialogsShown, 1);
    EXPECT_EQ(editor->GetDocument()->Title(), "shop.vaf : Begin");
    EXPECT_TRUE(editor->ParentFrame()->isVisible());
    CText name;
    SpecOf(item)->GetDataSourceName(name);
    EXPECT_TRUE(name.IsEmpty());

    CDSPref choice;
    choice.HostType = FourCC("odbc");
    choice.Name = choice.HostName = "Shop";
    // The browser is given the address of a local, so the choice has to outlive the Open calls
    // that may use it.
    browser_.choice = &choice;
    CActionItem* chosen = AddWithoutDataSource("Begin2");
    ASSERT_NE(Open(chosen), nullptr);
    EXPECT_EQ(browser_.dialogsShown, 2);
    SpecOf(chosen)->GetDataSourceName(name);
    EXPECT_TRUE(name.EqualCase(CText("Shop"), true));
    EXPECT_TRUE(browser_.opened.contains("Shop"));

    // Open is called once before the close and once after it, and the count has to stay at 2
    // through both.
    Open(chosen)->CloseFrame();
    FlushDeletes();
    ASSERT_NE(Open(chosen), nullptr);
    EXPECT_EQ(browser_.dialogsShown, 2) << "an action with a data source is not asked again";
}

// A level neither button shows stays as stored until a button is clicked.
TEST_F(BeginTransActionWindowTest, TheIsolationLevelLoadsAndIsStoredAsOneOrTwo) {
    // The last column is what a save without any click leaves behind. A stored 7 checks neither
    // button and is saved as 7, so unknown levels survive a visit to the editor.
    const struct {
        int32_t stored;
        bool uncommitted, exclusive;
        int32_t storedBack;
    } cases[] = {{1, true, false, 1}, {2, false, true, 2}, {0, false, false, 0}, {7, false, false, 7}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        CActionItem* item = Add(action_type::kBeginTransaction, "Begin");
        SpecOf(item)->SetIsolationLevel(row.stored);
        CBeginTransActionWindow* editor = Open(item);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Button(editor, CBeginTransActionWindow::kReadUncommittedButton)->isChecked(),
                  row.uncommitted);
        EXPECT_EQ(Button(editor, CBeginTransActionWindow::kReadWriteExclusiveButton)->isChecked(),
                  row.exclusive);
        editor->SaveAction();
        EXPECT_EQ(SpecOf(item)->GetIsolationLevel(), row.storedBack);
        // Whatever the row started from, clicking the exclusive button has to store 2, including
        // the row where it is already checked.
        Button(editor, CBeginTransActionWindow::kReadWriteExclusiveButton)->click();
        editor->SaveAction();
        EXPECT_EQ(SpecOf(item)->GetIsolationLevel(), 2);
        // The next pass adds another action with the same name, so this editor is closed and its
        // deletion flushed first.
        editor->CloseFrame();
        FlushDeletes();
    }
    EXPECT_EQ(browser_.dialogsShown, 0) << "the file's default data source serves these actions";
}

class EndTransActionWindowTest : public EditorWindowTest<CEndTransActionWindow> {
  protected:
    EndTransActionWindowTest() : EditorWindowTest(AppIds::IDR_END_TRANSACTION_ACTION) {}

    static TTransCloseSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TTransCloseSpecification*>(item->GetSpecification());
    }
};

TEST_F(EndTransActionWindowTest, RollbackIsSavedWithItsTreeImageAtOnce) {
    CActionItem* item = Add(action_type::kEndTransaction, "End");
    // Clears the flag after adding the action, so the later checks see only what opening the
    // editor and clicking do.
    owner_->SetModified(false);
    CEndTransActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    // The form's size, grown where the choices need more at the program's fonts.
    MdiChildFrame* frame = editor->ParentFrame();
    // The larger value is taken for width and height separately: a hint of 230 by 100 would give
    // 230 by 116.
    EXPECT_EQ(frame->size(), QSize(208, 116).expandedTo(frame->minimumSizeHint()));
    EXPECT_TRUE(Button(editor, CEndTransActionWindow::kCommitButton)->isChecked());
    EXPECT_FALSE(owner_->IsModified());

    auto image = [](CActionItem* action) {
        return action->GetTreeNode()->data(0, CActionTreeCtrl::kImageRole).toInt();
    };
    Button(editor, CEndTransActionWindow::kRollbackButton)->click();
    EXPECT_TRUE(owner_->IsModified());
    // The click alone marks the file as modified, but the tree node gets image 18 only once
    // SaveAction has run.
    EXPECT_NE(image(item), 18);
    editor->SaveAction();
    EXPECT_EQ(image(item), 18);

    // From here on the checks use the action returned from the reopened file, so they prove what
    // was written and not what was still in memory.
    CActionItem* saved = SaveAndReopen(editor, "End");
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(SpecOf(saved)->IsCommit());
    EXPECT_EQ(image(saved), 18);
    CEndTransActionWindow* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(Button(reopened, CEndTransActionWindow::kRollbackButton)->isChecked());
}

TEST_F(EndTransActionWindowTest, AReadOnlyFileDisablesTheButtonsAndTheGroup) {
    CEndTransActionWindow* editor = Open(Add(action_type::kEndTransaction, "End"));
    ASSERT_NE(editor, nullptr);
    MakeFileReadOnly();
    // The file turns read-only while the editor is already open, so the controls are refreshed
    // before their state is checked.
    editor->RefreshEditable(false);
    for (int id :
         std::initializer_list<int>{CEndTransActionWindow::kGroupBox, CEndTransActionWindow::kCommitButton,
                                    CEndTransActionWindow::kRollbackButton})
        EXPECT_FALSE(FindControl(editor, id)->isEnabled()) << id;
}

}  // namespace
