/*
 * Checks the Insert Meta Tag command in a plain text file: its shortcut, that it is disabled with
 * no window open, and that it inserts the tag at the caret. The test opens a file, gives its
 * editor the focus, waits until the command is enabled and then triggers it while a queued call
 * fills in the dialog.
 */
#include "shell/AppTestSupport.h"

#include "controls/VariablesWindow.h"
#include "controls/resources/ControlIds.h"
#include "editors/EditorWindows.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "platform/DialogControls.h"
#include "shell/resources/AppIds.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>

namespace {

// The program with the text editor installed.
class TextInsertMetaTagTest : public StartedAppTest {
  protected:
    void SetUp() override {
        RegisterControlResources();  // the dialog's tag texts
        // Installed before the base class starts the program, and removed in TearDown after it has
        // shut down.
        InstallEditorWindows();
        StartedAppTest::SetUp();
    }
    void TearDown() override {
        MessageBoxRecorder discard;  // the edited text is closed unsaved
        StartedAppTest::TearDown();
        RemoveEditorWindows();
    }
};

TEST_F(TextInsertMetaTagTest, CtrlMInsertsTheTagAtTheCaretOfTheFocusedTextView) {
    QAction* command = frame_->Commands().Action(AppIds::ID_INSERT_META_TAG);
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_FALSE(UpdateCommand(frame_, AppIds::ID_INSERT_META_TAG).Enabled())
        << "no window, nothing to insert in";

    auto* document = dynamic_cast<CTextEditDocument*>(
        application_->OpenDocumentFile(WriteFile("page.htm", "<P></P>\r\n")));
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = dynamic_cast<CTextEditView*>(document->Views().first())->Editor();
    QApplication::setActiveWindow(frame_);
    editor.setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &editor; }));
    // Column 3 of the first line lies between "<P>" and "</P>".
    editor.setCursorPosition(0, 3);
    // Ctrl+M meets the command as the idle update left it.
    ASSERT_TRUE(WaitFor([&] { return command->isEnabled(); }));
    // Queued before the trigger, because the dialog is modal: the call runs in the dialog's event
    // loop, and trigger() returns once OnOK has closed it.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            auto* dialog = dynamic_cast<CVariablesWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            static_cast<QLineEdit*>(FindControl(dialog, 1615))->setText("Name");
            dialog->OnOK();
        },
        Qt::QueuedConnection);
    command->trigger();
    EXPECT_EQ(editor.text(), "<P><@ARG Name></P>\r\n");
    EXPECT_TRUE(document->IsModified());
}

}  // namespace
