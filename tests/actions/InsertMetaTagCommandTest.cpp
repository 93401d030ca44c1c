/*
 * Tests one main window command on two kinds of target: a line edit, where the tag replaces the
 * selection, and a criteria grid, where it adds a row. Each test puts the focus on the target,
 * refreshes the command's state, prepares the dialog's answer and then triggers the command. That
 * order matters, because the state follows the focus and the result is checked as soon as the
 * trigger returns.
 */
#include "EditorWindowTestSupport.h"
#include "MetaTagDialogAnswer.h"

#include "actions/ActionTypes.h"
#include "actions/DeleteActionWindow.h"
#include "actions/EmailActionWindow.h"
#include "controls/VariablesWindow.h"
#include "platform/DialogControls.h"
#include "shell/resources/AppIds.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>

namespace {

// The main window's Insert Meta Tag command (Edit menu, Ctrl+M) over an editor of the running program.
template <typename Editor>
class InsertMetaTagCommandTest : public EditorWindowTest<Editor> {
  protected:
    using EditorWindowTest<Editor>::EditorWindowTest;

    // The base class depends on the template parameter, so its members are found only through
    // this->.
    QAction* Command() { return this->frame_->Commands().Action(AppIds::ID_INSERT_META_TAG); }
    // The command as Ctrl+M meets it: its state follows the focus once the program has gone idle, as it
    // does before the user's next key; a disabled command does nothing when triggered.
    bool Enabled() {
        this->frame_->Commands().UpdateAll();
        return Command()->isEnabled();
    }
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it.
    void Focus(QWidget* control) {
        this->frame_->activateWindow();
        control->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == control; }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
            << " has the focus instead of " << control->metaObject()->className();
    }
};

class MailInsertMetaTagTest : public InsertMetaTagCommandTest<CTEmailActionWindow> {
  protected:
    MailInsertMetaTagTest() : InsertMetaTagCommandTest(AppIds::IDR_MAIL_ACTION) {}
};

class DeleteInsertMetaTagTest : public InsertMetaTagCommandTest<CDeleteActionWindow> {
  protected:
    DeleteInsertMetaTagTest() : InsertMetaTagCommandTest(AppIds::IDR_DELETE_ACTION) {}
};

TEST_F(MailInsertMetaTagTest, CtrlMInsertsIntoTheFocusedFieldAndIsGreyWhereNothingCanInsert) {
    EXPECT_EQ(Command()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    CTEmailActionWindow* editor = Open(Add(action_type::kMail, "Notify"));
    ASSERT_NE(editor, nullptr);
    owner_->SetModified(false);
    auto* to = static_cast<QLineEdit*>(FindControl(editor, CTEmailActionWindow::kToEdit));
    to->setText("to: someone");
    // The selection starts at 4 and is 7 long, which is "someone", so the tag replaces that word
    // and "to: " stays.
    to->setSelection(4, 7);
    Focus(to);
    ASSERT_TRUE(Enabled());
    AnswerMetaTagDialog("CustomerID");
    Command()->trigger();
    EXPECT_EQ(to->text(), "to: <@ARG CustomerID>");
    EXPECT_TRUE(owner_->IsModified());

    // The mail editor is still open here, so the command turns grey because of the focus and not
    // because an editor is missing.
    frame_->MDIActivate(actions_->ParentFrame());
    Focus(&actions_->Tree());
    EXPECT_FALSE(Enabled()) << "the actions tree holds no text";
}

TEST_F(DeleteInsertMetaTagTest, CtrlMAddsTheTagAsACriterionOfTheFocusedGrid) {
    CDeleteActionWindow* editor = Open(Add(action_type::kDelete, "Forget"));
    ASSERT_NE(editor, nullptr);
    CCriteriaGridListCtrl* grid = editor->Grid();
    // The old row count is also the index of the added row: with 2 rows before, the new one is row
    // 2.
    const int rows = grid->topLevelItemCount();
    Focus(grid);
    ASSERT_TRUE(Enabled());
    AnswerMetaTagDialog("City");
    Command()->trigger();
    ASSERT_EQ(grid->topLevelItemCount(), rows + 1);
    QStringList cells;
    // All cells of the new row are gathered, so the check does not depend on which column holds
    // the tag.
    for (int column = 0; column < grid->columnCount(); ++column) cells << grid->GetCellText(rows, column);
    EXPECT_TRUE(cells.contains("<@ARG City>")) << cells.join('|').toStdString();
}

}  // namespace
