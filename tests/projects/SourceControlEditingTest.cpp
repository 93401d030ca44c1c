// Editing a file the provider keeps read-only, in the running program over a real repository: the text
// editor offers the check-out and the keystroke goes on only once the file is checked out.

#include "SourceControlTestSupport.h"
#include "shell/HeldWrites.h"
#include "actions/ActionsWindow.h"
#include "shell/DocTemplates.h"
#include "editors/EditorWindows.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "projects/SourceControl.h"
#include "projects/SourceControlCommands.h"
#include "shell/AppTestSupport.h"
#include "shell/WinQueryDocument.h"

#include <QDateTime>
#include <QKeyEvent>
#include <memory>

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

// The object a snippet's window saves into: it names the file and takes the saved text.
class BoundText : public ITextBoundObject {
  public:
    explicit BoundText(QString path) : path_(std::move(path)) {}
    QString GetPath() const override { return path_; }
    QString GetTitle() const override { return QStringLiteral("snippet"); }
    void SetText(const QByteArray& text) override { this->text = text; }
    void SetView(View*) override {}
    QByteArray text;

  private:
    QString path_;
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
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        program_.Begin(&client_);
    }
    void TearDown() override {
        boxes_.answer = IDNO;
        program_.End();
        SetApplicationFileViewFactory(nullptr);
        RemoveEditorWindows();
        client_.CloseProject(0);
        GitRepositoryFixture::TearDown();
    }

    // Adds the file to source control, not kept checked out: it turns read-only.
    void AddToSourceControl(const QString& file) {
        const int32_t notKept = 0;
        QString comment;
        ASSERT_EQ(client_.Add(&window_, {file}, nullptr, true, comment, &notKept, nullptr), kOk);
    }

    CTextEditDocument* OpenText(const QString& path) {
        return dynamic_cast<CTextEditDocument*>(program_.Application().OpenDocumentFile(path));
    }
    static CTextEditWindow& EditorOf(CTextEditDocument* document) {
        return dynamic_cast<CTextEditView*>(document->Views().first())->Editor();
    }
    static void Type(CTextEditDocument* document, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, text);
        QApplication::sendEvent(&EditorOf(document), &press);
    }

    QWidget window_;
    CSourceControl client_{GitComponentPath()};
    std::unique_ptr<BoundText> snippet_;  // outlives the windows, which close with the program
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

// Once the command has returned, without waiting for the program to be activated again.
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
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes_.texts.isEmpty(); }));
    ASSERT_EQ(boxes_.texts.size(), 1) << boxes_.texts.join('|').toStdString();
    EXPECT_TRUE(boxes_.texts[0].contains("page.htm")) << boxes_.texts[0].toStdString();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !document->IsReading(); }));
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
    ASSERT_TRUE(AllWritesEnded());
    EXPECT_EQ(boxes_.texts.size(), 2);
    EXPECT_EQ(saveAsDialogs, 1);
    EXPECT_TRUE(client_.IsCheckedOutByUser(page));
    EXPECT_EQ(ReadFile(page), "xhello");
    EXPECT_FALSE(document->IsModified());
}

// A check-out asked from a handler (an edit in the project pane, a file's box clicked there) offers the reload
// of a window holding unsaved edits of the file once that handler has returned, as the reload can close it.
TEST_F(SourceControlEditingTest, TheReloadACheckOutOffersWaitsUntilItsHandlerHasReturned) {
    const QString page = File("page.htm");
    WriteFile(page, "hello");
    AddToSourceControl(page);
    CTextEditDocument* document = OpenText(page);
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag(true);
    CSourceControlCommands commands(client_, &window_, [] { return nullptr; });
    boxes_.answer = IDNO;
    ASSERT_EQ(commands.CheckOutFiles({page}, nullptr, false, true), 1);
    EXPECT_TRUE(client_.IsCheckedOutByUser(page));
    EXPECT_TRUE(boxes_.texts.isEmpty()) << "offered inside the handler: " << boxes_.texts.join('|').toStdString();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes_.texts.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.texts.size(), 1) << boxes_.texts.join('|').toStdString();
    EXPECT_TRUE(boxes_.texts[0].contains("page.htm")) << boxes_.texts[0].toStdString();
    EXPECT_TRUE(document->IsModified()) << "No keeps the edits";
}

// Another clone changes an open page; Get Latest of the project file alone brings that change too. The page
// is offered for reload there, so the edit made after the check-out goes on top of the other clone's change
// and Check In publishes both.
TEST_F(SourceControlEditingTest, GetLatestOffersEveryOpenFileItChangedBeforeItCanBeSavedOver) {
    const QString project = File("Site.vep"), page = File("index.htm");
    WriteFile(project, "project");
    WriteFile(page, "hello");
    const int32_t notKept[] = {0, 0};
    QString comment;
    ASSERT_EQ(client_.Add(&window_, {project, page}, nullptr, true, comment, notKept, nullptr), kOk);
    Publish();
    CTextEditDocument* document = OpenText(page);
    ASSERT_NE(document, nullptr);
    PushChangeFromSecondClone("index.htm", "from elsewhere");
    CSourceControlCommands commands(client_, &window_, [] { return nullptr; });

    boxes_.answer = IDYES;
    ASSERT_EQ(commands.GetLatestFiles({project}, nullptr, false, true), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes_.texts.isEmpty(); }));
    ASSERT_EQ(boxes_.texts.size(), 1) << boxes_.texts.join('|').toStdString();
    EXPECT_TRUE(boxes_.texts[0].contains("index.htm")) << boxes_.texts[0].toStdString();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !document->IsReading(); }));
    ASSERT_EQ(EditorOf(document).text(), "from elsewhere");

    ASSERT_EQ(commands.CheckOutFiles({page}, nullptr, false, true), 1);
    Type(document, QStringLiteral("x"));
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_TRUE(AllWritesEnded());
    ASSERT_EQ(commands.CheckInFiles({page}, nullptr, false, true), 1);
    EXPECT_EQ(boxes_.texts.size(), 1) << boxes_.texts.join('|').toStdString();
    EXPECT_EQ(Git(remote_, {"show", "main:index.htm"}), "xfrom elsewhere");
}

// Check In of an application file whose window holds unsaved edits takes the file once the save, written off
// the UI thread, is in place.
TEST_F(SourceControlEditingTest, CheckInTakesAnApplicationFileOnceItsWriteIsThrough) {
    const QString file = File("shop.vaf");
    WriteFile(file, ReadFile(QString(VESSA_FIXTURES_DIR) + "/appfile/shop.vaf"));
    AddToSourceControl(file);
    Publish();
    CSourceControlCommands commands(client_, &window_, [] { return nullptr; });
    ASSERT_EQ(commands.CheckOutFiles({file}, nullptr, false, true), 1);
    auto* document = dynamic_cast<CWinQueryDocument*>(program_.Application().OpenDocumentFile(file));
    ASSERT_NE(document, nullptr);
    const QByteArray published = Git(remote_, {"rev-parse", "main"});
    document->OnDebugApplicationFile();
    {
        HeldWrites held;
        ASSERT_EQ(commands.CheckInFiles({file}, nullptr, false, true), 1);
        ASSERT_TRUE(held.AwaitWrite());
        QCoreApplication::processEvents();
        EXPECT_EQ(Git(remote_, {"rev-parse", "main"}), published) << "checked in before the file was written";
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return Git(remote_, {"rev-parse", "main"}) != published; }));
    EXPECT_EQ(Git(remote_, {"show", "main:shop.vaf"}), ReadFile(file));
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('|').toStdString();
}

// Check In of a file whose window holds unsaved edits saves it first. When another program changed the file
// meanwhile, the question whether to save over it answers No on Enter, and No ends the check-in: nothing is
// committed and the edit stays in the window.
TEST_F(SourceControlEditingTest, ADeclinedSaveBeforeACheckInEndsIt) {
    const QString page = File("page.htm");
    WriteFile(page, "hello");
    const int32_t notKept = 0;
    QString comment;
    ASSERT_EQ(client_.Add(&window_, {page}, nullptr, true, comment, &notKept, nullptr), kOk);
    Publish();
    CSourceControlCommands commands(client_, &window_, [] { return nullptr; });
    ASSERT_EQ(commands.CheckOutFiles({page}, nullptr, false, true), 1);
    CTextEditDocument* document = OpenText(page);
    ASSERT_NE(document, nullptr);
    Type(document, QStringLiteral("x"));
    const QDateTime modified = QFileInfo(page).lastModified();
    WriteFile(page, "hellp");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    const QByteArray head = Git(work_, {"rev-parse", "HEAD"});

    QList<uint32_t> styles;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        styles << request.style;
        return IDNO;
    });
    const int result = commands.CheckInFiles({page}, nullptr, false, true);
    SetMessageBoxResponder(previous);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(styles.size(), 1) << "one question, the save's";
    EXPECT_EQ(styles[0] & MB_DEFBUTTON_MASK, MB_DEFBUTTON2) << "No answers Enter";
    EXPECT_EQ(Git(work_, {"rev-parse", "HEAD"}), head) << "nothing was checked in";
    EXPECT_EQ(ReadFile(page), "hellp");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(client_.IsCheckedOutByUser(page));
}

// Another program rewrites an open file with other bytes of the same size and gives it back its old
// modification time. Saving asks first, whatever the kind of document: No keeps the other program's file
// and the edit in the window, Yes writes the window's text.
TEST_F(SourceControlEditingTest, SavingOverAFileChangedByAnotherProgramAsksFirst) {
    std::unique_ptr<CWinQueryDocument> application;
    const auto text = [this](const QString& path) -> CVessaDocument* { return OpenText(path); };
    const auto typeX = [](CVessaDocument* document) {
        Type(static_cast<CTextEditDocument*>(document), QStringLiteral("x"));
    };
    const auto editKept = [](CVessaDocument* document) {
        return EditorOf(static_cast<CTextEditDocument*>(document)).text().startsWith('x');
    };
    const auto save = [](CVessaDocument* document) {
        document->DoFileSave();
        EXPECT_TRUE(AllWritesEnded());
    };
    const struct {
        const char* name;
        QByteArray bytes;
        std::function<CVessaDocument*(const QString&)> open;
        std::function<void(CVessaDocument*)> edit;
        std::function<bool(CVessaDocument*)> kept;
        std::function<void(CVessaDocument*)> save;
    } cases[] = {
        {"page.htm", "<p>hello</p>", text, typeX, editKept, save},
        {"notes.txt", "some notes", text, typeX, editKept, save},
        {"snippet.txt", "a snippet",
         [&](const QString& path) -> CVessaDocument* {
             CTextEditDocument* document = OpenText(path);
             snippet_ = std::make_unique<BoundText>(path);
             if (document != nullptr) document->SetBoundObject(snippet_.get());
             return document;
         },
         typeX, editKept,
         [](CVessaDocument* document) { static_cast<CTextEditDocument*>(document)->SaveBoundText(); }},
        {"shop.vaf", ReadFile(QString(VESSA_FIXTURES_DIR) + "/appfile/shop.vaf"),
         [&](const QString& path) -> CVessaDocument* {
             application = std::make_unique<CWinQueryDocument>();
             if (!application->OnOpenDocument(path)) return nullptr;
             application->SetPathName(path, false);
             return application.get();
         },
         [](CVessaDocument* document) {
             static_cast<CWinQueryDocument*>(document)->OnDebugApplicationFile();
         },
         [](CVessaDocument* document) { return document->IsModified(); }, save},
    };
    for (const auto& kind : cases) {
        SCOPED_TRACE(kind.name);
        boxes_.texts.clear();
        const QString path = File(kind.name);
        ASSERT_FALSE(kind.bytes.isEmpty());
        WriteFile(path, kind.bytes);
        CVessaDocument* document = kind.open(path);
        ASSERT_NE(document, nullptr);
        kind.edit(document);

        const QDateTime modified = QFileInfo(path).lastModified();
        QByteArray other = kind.bytes;
        other[other.size() - 1] = other[other.size() - 1] ^ 1;
        WriteFile(path, other);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();

        boxes_.answer = IDNO;
        kind.save(document);
        ASSERT_EQ(boxes_.texts.size(), 1) << boxes_.texts.join('|').toStdString();
        EXPECT_TRUE(boxes_.texts[0].contains(kind.name)) << boxes_.texts[0].toStdString();
        EXPECT_EQ(ReadFile(path), other);
        EXPECT_TRUE(kind.kept(document));

        boxes_.answer = IDYES;
        kind.save(document);
        ASSERT_TRUE(AllWritesEnded());
        EXPECT_EQ(boxes_.texts.size(), 2);
        EXPECT_NE(ReadFile(path), other);
        EXPECT_FALSE(document->IsModified());
    }
}

}  // namespace
