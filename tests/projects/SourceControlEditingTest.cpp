// Editing a file the provider keeps read-only, in the running program over a real repository: the text
// editor offers the check-out and the keystroke goes on only once the file is checked out.

#include "SourceControlTestSupport.h"
#include "editors/EditorWindows.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "platform/FileDialog.h"
#include "projects/SourceControl.h"
#include "projects/SourceControlCommands.h"
#include "shell/AppTestSupport.h"

#include <QKeyEvent>

using namespace scc;
using namespace vessa_test;

namespace {

// The program started as at run time, with the client handed over; run inside the repository's test.
class RunningProgram : public StartedAppTest {
  public:
    void TestBody() override {}
    void Begin(ISourceControl* sourceControl) {
        IsolatedUserTest::SetUp();
        Start(sourceControl);
    }
    void End() { StartedAppTest::TearDown(); }
    CAdminApplication& Application() const { return *application_; }
};

class SourceControlEditingTest : public GitRepositoryFixture {
  protected:
    void SetUp() override {
        GitRepositoryFixture::SetUp();
        ASSERT_TRUE(client_.Connect());
        ASSERT_EQ(client_.Initialize(QString(), &window_, QStringLiteral("Vessa"), nullptr, 0), kOk);
        QString user, name, aux;
        ASSERT_EQ(client_.OpenProject(&window_, user, name, work_, aux, QString(), nullptr, 0), kOk);
        InstallEditorWindows();
        program_.Begin(&client_);
    }
    void TearDown() override {
        boxes_.answer = IDNO;
        program_.End();
        RemoveEditorWindows();
        client_.CloseProject(0);
    }

    // Adds the file to source control, not kept checked out: it turns read-only.
    void AddToSourceControl(const QString& file) {
        const int32_t notKept = 0;
        QString comment;
        ASSERT_EQ(client_.Add(&window_, {file}, nullptr, true, comment, &notKept, nullptr), kOk);
    }

    QWidget window_;
    CSourceControl client_{GitComponentPath()};
    RunningProgram program_;
    MessageBoxRecorder boxes_;
};

TEST_F(SourceControlEditingTest, KeystrokeInAControlledFileOffersTheCheckOut) {
    const QString page = File("page.htm");
    WriteFile(page, "hello");
    AddToSourceControl(page);
    ASSERT_FALSE(IsWritable(page));
    auto* document = dynamic_cast<CTextEditDocument*>(program_.Application().OpenDocumentFile(page));
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = dynamic_cast<CTextEditView*>(document->Views().first())->Editor();
    auto type = [&editor] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&editor, &press);
    };

    // No: nothing changes and the file stays the provider's.
    boxes_.answer = IDNO;
    type();
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_TRUE(boxes_.texts[0].startsWith(page)) << boxes_.texts[0].toStdString();
    EXPECT_TRUE(boxes_.texts[0].endsWith("Do you want to check it out?"));
    EXPECT_EQ(editor.text(), "hello");
    EXPECT_FALSE(IsWritable(page));
    EXPECT_FALSE(client_.IsCheckedOutByUser(page));

    // Yes: the file is checked out and the keystroke lands.
    boxes_.answer = IDYES;
    type();
    EXPECT_EQ(boxes_.texts.size(), 2);
    EXPECT_EQ(editor.text(), "xhello");
    EXPECT_TRUE(IsWritable(page));
    EXPECT_TRUE(client_.IsCheckedOutByUser(page));
    EXPECT_TRUE(document->IsModified());
    // Once checked out, typing asks nothing more.
    type();
    EXPECT_EQ(boxes_.texts.size(), 2);
    EXPECT_EQ(editor.text(), "xxhello");
}

TEST_F(SourceControlEditingTest, GetLatestOffersTheReloadOfAnOpenEditorAtOnce) {
    const QString page = File("page.htm");
    WriteFile(page, "hello");
    AddToSourceControl(page);
    Publish();
    auto* document = dynamic_cast<CTextEditDocument*>(program_.Application().OpenDocumentFile(page));
    ASSERT_NE(document, nullptr);
    PushChangeFromSecondClone("page.htm", "from elsewhere");
    CSourceControlCommands commands(client_, &window_, [] { return nullptr; });
    boxes_.answer = IDYES;
    ASSERT_EQ(commands.GetLatestFiles({page}, nullptr, false, true), 1);
    ASSERT_EQ(boxes_.texts.size(), 1) << boxes_.texts.join('|').toStdString();
    EXPECT_TRUE(boxes_.texts[0].contains("page.htm")) << boxes_.texts[0].toStdString();
    EXPECT_EQ(dynamic_cast<CTextEditView*>(document->Views().first())->Editor().text(), "from elsewhere");
}

TEST_F(SourceControlEditingTest, SavingACheckedInFileOffersTheCheckOutAndSavesAtOnce) {
    const QString page = File("page.htm");
    WriteFile(page, "hello");
    auto* document = dynamic_cast<CTextEditDocument*>(program_.Application().OpenDocumentFile(page));
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = dynamic_cast<CTextEditView*>(document->Views().first())->Editor();
    const auto press = [&editor](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&editor, &event);
    };
    const QString ctrlS(QChar(0x13));
    press(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // The file is checked in while its window holds an unsaved edit.
    AddToSourceControl(page);
    ASSERT_FALSE(IsWritable(page));
    int saveAsDialogs = 0;
    const FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest&) {
        ++saveAsDialogs;
        return FileDialogResult{};
    });

    // Ctrl+S reaching the editor itself (its window inactive, so no shortcut runs) is no edit: nothing is
    // asked and nothing changes.
    press(Qt::Key_S, Qt::ControlModifier, ctrlS);
    EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('|').toStdString();
    EXPECT_EQ(editor.text(), "xhello");
    EXPECT_FALSE(client_.IsCheckedOutByUser(page));

    // In the active window Ctrl+S saves. No: the file stays the provider's, only Save As can write the edit.
    QWidget* frame = editor.window();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == frame; }));
    editor.setFocus();
    boxes_.answer = IDNO;
    press(Qt::Key_S, Qt::ControlModifier, ctrlS);
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_TRUE(boxes_.texts[0].endsWith("Do you want to check it out?")) << boxes_.texts[0].toStdString();
    EXPECT_EQ(saveAsDialogs, 1);
    EXPECT_FALSE(client_.IsCheckedOutByUser(page));
    EXPECT_EQ(ReadFile(page), "hello");
    EXPECT_TRUE(document->IsModified());

    // Yes: the same Ctrl+S checks the file out and saves it in its place.
    boxes_.answer = IDYES;
    press(Qt::Key_S, Qt::ControlModifier, ctrlS);
    SetFileDialogResponder(previous);
    EXPECT_EQ(boxes_.texts.size(), 2);
    EXPECT_EQ(saveAsDialogs, 1);
    EXPECT_TRUE(client_.IsCheckedOutByUser(page));
    EXPECT_EQ(ReadFile(page), "xhello");
    EXPECT_FALSE(document->IsModified());
}

}  // namespace
