/*
 * Checks that the mail action's editor shows the texts of a TEmailSpecification, writes them back,
 * takes part in find and replace, and is disabled for a read-only file. Each test starts with
 * OpenMail, which fills the specification directly and then opens the editor on it. Stored values
 * are compared after a save, close and reopen, so they come from the file and not from objects
 * still in memory. Message lines are split by a carriage return in the specification and by a line
 * feed in the widget.
 */
#include "EditorWindowTestSupport.h"

#include "actions/ActionTypes.h"
#include "actions/EmailActionWindow.h"
#include "model/SearchEngine.h"
#include "model/specs/MailSpecification.h"
#include "platform/DialogControls.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

class EmailActionWindowTest : public EditorWindowTest<CTEmailActionWindow> {
  protected:
    EmailActionWindowTest() : EditorWindowTest(AppIds::IDR_MAIL_ACTION) {}

    // Gives null when the action holds another kind of specification; the callers here dereference
    // the result at once, so they pass mail actions.
    static TEmailSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TEmailSpecification*>(item->GetSpecification());
    }
    // The cast is unchecked, so the id has to name a single-line field; the message is a
    // QPlainTextEdit and has its own helper below.
    static QLineEdit* LineEdit(CTEmailActionWindow* editor, int id) {
        return static_cast<QLineEdit*>(FindControl(editor, id));
    }
    static QPlainTextEdit* MessageEdit(CTEmailActionWindow* editor) {
        return static_cast<QPlainTextEdit*>(FindControl(editor, CTEmailActionWindow::kMessageEdit));
    }
    // A Mail action to and copied to someone, with a two-line message, opened in its editor.
    CTEmailActionWindow* OpenMail() {
        CActionItem* item = Add(action_type::kMail, "Notify");
        TEmailSpecification* mail = SpecOf(item);
        mail->server = CText("smtp.example");
        mail->from = CText("shop@example");
        mail->to = CText("<@VAR name=user>");
        mail->cc = CText("boss@example");
        mail->body = CText("Hello\rBye");
        // Adding and filling are setup, so the flag is cleared before the editor opens; a later
        // IsModified then tells of the editor alone.
        owner_->SetModified(false);
        return Open(item);
    }
};

TEST_F(EmailActionWindowTest, ShowsAndStoresTheSixTextsAndLeavesTheServerAlone) {
    CTEmailActionWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetDocument()->Title(), "shop.vaf : Notify");
    EXPECT_EQ(editor->ParentFrame()->size(), QSize(318, 282));
    // As low as the rows and the message allow, which is more than 244 in the tests' font.
    EXPECT_EQ(editor->ParentFrame()->minimumWidth(), 160);
    EXPECT_GE(editor->ParentFrame()->minimumHeight(), 244);
    EXPECT_EQ(LineEdit(editor, CTEmailActionWindow::kFromEdit)->text(), "shop@example");
    EXPECT_EQ(LineEdit(editor, CTEmailActionWindow::kToEdit)->text(), "<@VAR name=user>");
    EXPECT_EQ(MessageEdit(editor)->toPlainText(), "Hello\nBye");
    EXPECT_FALSE(owner_->IsModified()) << "loading is not a change";
    ReloadInto(editor);
    EXPECT_FALSE(owner_->IsModified()) << "nor is loading again into the bound editor";

    // clear() emits textChanged but not textEdited, so the document has to be marked modified
    // without a keystroke.
    LineEdit(editor, CTEmailActionWindow::kCcEdit)->clear();
    EXPECT_TRUE(owner_->IsModified());
    LineEdit(editor, CTEmailActionWindow::kSubjectEdit)->setText("Your order");
    MessageEdit(editor)->appendPlainText("Shop");

    // The document behind the old editor is closed here, so the rest works on the returned action
    // and on a new editor.
    CActionItem* saved = SaveAndReopen(editor, "Notify");
    ASSERT_NE(saved, nullptr);
    const TEmailSpecification* mail = SpecOf(saved);
    EXPECT_TRUE(mail->cc.EqualCase(CText(""), true)) << "an emptied Cc is stored empty";
    EXPECT_TRUE(mail->subject.EqualCase(CText("Your order"), true));
    EXPECT_TRUE(mail->body.EqualCase(CText("Hello\rBye\rShop"), true)) << "lines end with a bare CR";
    EXPECT_TRUE(mail->server.EqualCase(CText("smtp.example"), true));

    CTEmailActionWindow* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(MessageEdit(reopened)->toPlainText(), "Hello\nBye\nShop");
    EXPECT_TRUE(LineEdit(reopened, CTEmailActionWindow::kCcEdit)->text().isEmpty());
}

TEST_F(EmailActionWindowTest, FindStartsInTheFocusedFieldAndReplaceReachesEachField) {
    CTEmailActionWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    // focusWidget() names a widget only while a window of the program is active, and focus may
    // arrive after events have run, hence the wait.
    frame_->activateWindow();
    QLineEdit* to = LineEdit(editor, CTEmailActionWindow::kToEdit);
    to->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == to; }));
    to->setCursorPosition(4);

    CActionMatch match;
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetPropertyId(), mail_property::kTo);
    EXPECT_EQ(match.GetRow(), -1);
    EXPECT_EQ(match.GetPosition(), 4);
    ASSERT_TRUE(editor->GetFindContext(match, true));
    EXPECT_EQ(match.GetPosition(), 0);

    to->clearFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != to; }));
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetPropertyId(), mail_property::kFrom) << "outside the fields a find starts at From";
    EXPECT_EQ(match.GetPosition(), 0);

    const struct {
        int32_t property;
        int position, length;
    } cases[] = {{mail_property::kCc, 0, 4}, {mail_property::kBody, 6, 3}};  // find counts the stored line end
    // In the stored "Hello\rBye" the first word takes 0 to 4 and the line end 5, so position 6
    // with length 3 is "Bye".
    for (const auto& row : cases) {
        SCOPED_TRACE(row.property);
        match.SetProperty(row.property, -1);
        match.SetMatch(row.position, row.length);
        editor->ShowFoundText(match);
        editor->ReplaceFoundText(match, QString(), "team");
    }
    EXPECT_EQ(LineEdit(editor, CTEmailActionWindow::kCcEdit)->text(), "team@example");
    EXPECT_EQ(MessageEdit(editor)->toPlainText(), "Hello\nteam");
}

TEST_F(EmailActionWindowTest, AReadOnlyFileDisablesTheFieldsAndLabels) {
    CTEmailActionWindow* editor = OpenMail();
    ASSERT_NE(editor, nullptr);
    MakeFileReadOnly();
    editor->RefreshEditable(false);
    // The loop relies on the field ids running without a gap from From to the message, and on each
    // label having its field's id plus kLabelOffset.
    for (int id = CTEmailActionWindow::kFromEdit; id <= CTEmailActionWindow::kMessageEdit; ++id) {
        EXPECT_FALSE(FindControl(editor, id)->isEnabled()) << id;
        EXPECT_FALSE(FindControl(editor, id + CTEmailActionWindow::kLabelOffset)->isEnabled()) << id;
    }
}

}  // namespace
