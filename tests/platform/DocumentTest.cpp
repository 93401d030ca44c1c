/*
 * Drives documents, templates, child frames and views together through a real main window, with
 * message boxes and file dialogs answered by code. The fixture registers strings and menus, then
 * builds the main window and two templates; opening through a template or the application yields a
 * document with its frame and view, whose titles, windows and menus the tests check. Questions
 * asked on closing are gathered in questions_ and answered with answer_, which a test sets before
 * the step that asks. Closed objects are deleted later, so tests call FlushDeletes before counting
 * what is left.
 */
#include "platform/Application.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "platform/QtTestEnvironment.h"
#include "platform/View.h"
#include "platform/resources/FrameworkIds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// One id can name both a string and a menu, as kTextTemplate does. Tests below also use 9103 and
// 9104, so a new id here must avoid those.
constexpr ResourceId kTextTemplate = 9100;
constexpr ResourceId kOtherTemplate = 9101;
constexpr ResourceId kMainMenu = 9102;

// A document that keeps its file's text.
class TextDocument : public Document {
  public:
    // Returns false before reaching the base class when the file cannot be read, so a missing file
    // makes the whole opening fail.
    bool OnOpenDocument(const QString& path) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        text = QString::fromUtf8(file.readAll());
        return Document::OnOpenDocument(path);
    }
    // write() answers -1 on failure and 0 for an empty text, so saving an empty document still
    // succeeds. The base class is told only after the text has been written.
    bool OnSaveDocument(const QString& path) override {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) return false;
        return Document::OnSaveDocument(path);
    }
    QString text;
};

class DocumentTest : public IsolatedUserTest {
  protected:
    // The order matters: resources are registered before the frame and templates that load them by
    // id, and the application gets its main frame before any document can open.
    void SetUp() override {
        IsolatedUserTest::SetUp();
        // Each template string has seven parts split by line breaks, the first one empty. The
        // second is the base of a new document's title, giving "Untitled1", and the fifth is the
        // extension, giving the proposed file name "Untitled1.txt".
        static const StringResource strings[] = {
            {kTextTemplate, "\nUntitled\nText File\nText Files (*.txt)\n.txt\nTextFile\nText File"},
            {kOtherTemplate, "\nSheet\nSheet\nSheets (*.sht)\n.sht\nSheet\nSheet"},
            {kMainMenu, "Main"}};
        // The first number is the depth: 0 starts a menu in the bar and 1 puts an entry into the
        // menu before it.
        static const MenuEntry mainMenu[] = {{0, 0, "&File"}, {1, FrameworkIds::ID_FILE_OPEN, "&Open..."}};
        // Has one more title than the main menu, so the titles in the bar tell which of the two is
        // showing.
        static const MenuEntry textMenu[] = {{0, 0, "&File"}, {0, 0, "&Edit"}, {1, 9150, "&Find"}};
        RegisterFrameworkResources();
        Resources::Instance().AddStrings(strings);
        Resources::Instance().AddMenu(kMainMenu, mainMenu);
        Resources::Instance().AddMenu(kTextTemplate, textMenu);

        frame_ = new MdiFrameWindow;
        application_.SetMainFrame(frame_);
        frame_->LoadFrame(kMainMenu);
        textTemplate_ = NewTemplate(kTextTemplate);
        // Only the text template gets a menu id; the other stays without one, which
        // ActiveFrameShowsItsTemplateMenu relies on.
        textTemplate_->SetMenuIds(kTextTemplate, 0);
        textTemplate_->LoadTemplate();
        otherTemplate_ = NewTemplate(kOtherTemplate);
        otherTemplate_->LoadTemplate();
        application_.AddDocTemplate(otherTemplate_);  // first: it takes every unclaimed extension
        application_.AddDocTemplate(textTemplate_);
        // The 4 is the length of the recent file list;
        // RecentFilesKeepTheNewestFirstAndOpenFromTheMenuCommand adds five files to overflow it.
        application_.LoadStdProfileSettings("Software\\Test\\Profile", 4);
        // Reads answer_ when the question comes, so a test can change it between two steps. The
        // responder captures this fixture, so the previous one is kept to be put back in TearDown.
        previousBox_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            questions_ << request.text;
            return answer_;
        });
        frame_->show();
    }
    // The responders go first, since those set by a test may capture its locals, which no longer
    // exist here. Documents are closed while their main window still stands, and pending deletions
    // run before the base class tears down.
    void TearDown() override {
        SetMessageBoxResponder(previousBox_);
        SetFileDialogResponder({});
        application_.CloseAllDocuments();
        delete frame_;
        FlushDeletes();
        IsolatedUserTest::TearDown();
    }
    // The three factories make the document, its frame and its view for each opening. The template
    // is not yet known to the application; the caller passes it to AddDocTemplate.
    static DocTemplate* NewTemplate(ResourceId id) {
        return new DocTemplate(
            id, [] { return new TextDocument; }, [] { return new MdiChildFrame; }, [] { return new View; });
    }
    // A template of text documents with the frames and views given, added to the program.
    DocTemplate* AddTemplate(DocTemplate::FrameFactory newFrame, DocTemplate::ViewFactory newView) {
        auto* added = new DocTemplate(
            kOtherTemplate, [] { return new TextDocument; }, std::move(newFrame), std::move(newView));
        application_.AddDocTemplate(added);
        return added;
    }
    // No event loop runs between the steps of a test, so objects waiting for deleteLater would
    // linger; this deletes them now, whichever object they are.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // A window that is closed but not yet deleted may still be listed, so call FlushDeletes first.
    int FrameCount() const { return int(frame_->MdiArea()->subWindowList().size()); }

    Application application_;
    MdiFrameWindow* frame_ = nullptr;
    DocTemplate* textTemplate_ = nullptr;
    DocTemplate* otherTemplate_ = nullptr;
    MessageBoxResponder previousBox_;
    QStringList questions_;
    int answer_ = IDYES;
};

TEST_F(DocumentTest, NewDocumentsAreNumberedUntitled) {
    Document* first = textTemplate_->OpenDocumentFile(QString());
    Document* second = textTemplate_->OpenDocumentFile(QString());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Title(), "Untitled1");
    EXPECT_EQ(second->Title(), "Untitled2");
    EXPECT_EQ(first->FirstFrame()->windowTitle(), "Untitled1");
    // The document opened last has the active window.
    EXPECT_EQ(frame_->ActiveChild(), second->FirstFrame());
}

TEST_F(DocumentTest, OpenChoosesTheTemplateByExtensionAndActivatesAnOpenFile) {
    QString text = WriteFile("notes.txt", "hello");
    // Neither template claims .qry, so the choice falls to the one registered first.
    QString other = WriteFile("data.qry", "x");
    auto* document = static_cast<TextDocument*>(application_.OpenDocumentFile(text));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Template(), textTemplate_);
    EXPECT_EQ(document->text, "hello");
    EXPECT_EQ(document->Title(), "notes.txt");
    EXPECT_EQ(application_.RecentFiles().Files(), QStringList{text});

    Document* unclaimed = application_.OpenDocumentFile(other);
    ASSERT_NE(unclaimed, nullptr);
    EXPECT_EQ(unclaimed->Template(), otherTemplate_) << "the first template takes unclaimed extensions";
    EXPECT_EQ(frame_->ActiveChild(), unclaimed->FirstFrame());

    // The same file under another spelling: the path must be normalised before it is compared with
    // those of open documents.
    EXPECT_EQ(application_.OpenDocumentFile(Folder() + "/./notes.txt"), document);
    EXPECT_EQ(FrameCount(), 2) << "no second window for an open file";
    EXPECT_EQ(frame_->ActiveChild(), document->FirstFrame());

    // A failed opening answers null and must leave no window behind; the flush removes one that
    // was made and then given up.
    EXPECT_EQ(application_.OpenDocumentFile(Folder() + "/missing.txt"), nullptr);
    FlushDeletes();
    EXPECT_EQ(FrameCount(), 2);
}

TEST_F(DocumentTest, ClosingAModifiedDocumentAsksToSave) {
    auto* document = static_cast<TextDocument*>(textTemplate_->OpenDocumentFile(QString()));
    document->text = "draft";
    document->SetModifiedFlag();
    MdiChildFrame* window = document->FirstFrame();

    // Cancel refuses the close, and the document stays in its template's list.
    answer_ = IDCANCEL;
    EXPECT_FALSE(window->close());
    EXPECT_EQ(questions_, QStringList{"Save changes to Untitled1?"});
    EXPECT_EQ(textTemplate_->Documents().size(), 1);

    QString chosen = Folder() + "/saved.txt";
    // Saving a document that has no file yet asks for a name, so Yes leads here. The request is
    // for saving, not opening, and proposes the title plus the template's extension: "Untitled1"
    // and ".txt" give "Untitled1.txt".
    SetFileDialogResponder([&](const FileDialogRequest& request) {
        EXPECT_FALSE(request.open);
        EXPECT_EQ(request.fileName, "Untitled1.txt");
        return FileDialogResult{true, {chosen}, 0};
    });
    answer_ = IDYES;
    EXPECT_TRUE(window->close());
    FlushDeletes();
    EXPECT_TRUE(textTemplate_->Documents().isEmpty());
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "draft");
    EXPECT_EQ(FrameCount(), 0);
}

TEST_F(DocumentTest, NoDiscardsAndAnUnmodifiedDocumentClosesWithoutAsking) {
    Document* modified = textTemplate_->OpenDocumentFile(QString());
    modified->SetModifiedFlag();
    Document* clean = textTemplate_->OpenDocumentFile(QString());
    answer_ = IDNO;
    // Closed first, while questions_ is still empty, so a question asked for the unmodified
    // document would show.
    EXPECT_TRUE(clean->FirstFrame()->close());
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_TRUE(modified->FirstFrame()->close());
    EXPECT_EQ(questions_.size(), 1);
    FlushDeletes();
    EXPECT_TRUE(textTemplate_->Documents().isEmpty());
}

// Ctrl+F4 closes the active document window as its close button does: a modified document asks first.
TEST_F(DocumentTest, CtrlF4ClosesTheActiveWindow) {
    // The shortcut is found by its key among the frame's children. Emitting its signal runs the
    // connected action without depending on which window has the keyboard.
    QShortcut* closeKey = nullptr;
    for (QShortcut* shortcut : frame_->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_F4)) closeKey = shortcut;
    ASSERT_NE(closeKey, nullptr);
    emit closeKey->activated();  // no window: nothing happens

    Document* first = textTemplate_->OpenDocumentFile(QString());
    Document* second = textTemplate_->OpenDocumentFile(QString());
    second->SetModifiedFlag();
    ASSERT_EQ(frame_->ActiveChild(), second->FirstFrame());
    // The second document is active and modified, so the question names Untitled2; after Cancel
    // both windows remain.
    answer_ = IDCANCEL;
    emit closeKey->activated();
    EXPECT_EQ(questions_, QStringList{"Save changes to Untitled2?"});
    FlushDeletes();
    EXPECT_EQ(FrameCount(), 2);

    // No lets the close go on, and the list then holds just the first document: the key closed the
    // active window and no other.
    answer_ = IDNO;
    emit closeKey->activated();
    FlushDeletes();
    EXPECT_EQ(FrameCount(), 1);
    EXPECT_EQ(textTemplate_->Documents(), QList<Document*>{first});
}

TEST_F(DocumentTest, SaveAllModifiedStopsAtCancel) {
    Document* first = textTemplate_->OpenDocumentFile(QString());
    first->SetModifiedFlag();
    answer_ = IDCANCEL;
    // One Cancel makes the whole call answer false, and closing the main window meets the same
    // refusal until the answer is No.
    EXPECT_FALSE(application_.SaveAllModified());
    EXPECT_FALSE(frame_->close()) << "the main window stays open";
    answer_ = IDNO;
    EXPECT_TRUE(frame_->close());
}

// Leaving the program asks about every modified document while it is still open: one that closes while
// another is asked is passed over, and the title bar's close of the main window meanwhile is refused
// rather than ending the program under the answer.
TEST_F(DocumentTest, LeavingAsksEveryQuestionItOwesWhateverClosesMeanwhile) {
    QList<Document*> documents;
    for (int i = 0; i < 3; ++i) {
        documents << textTemplate_->OpenDocumentFile(QString());
        documents.back()->SetModifiedFlag();
    }
    // Becomes null once the document is deleted, which happens during the first question.
    const QPointer<Document> closing(documents[1]);
    QStringList asked;
    bool closedUnderQuestion = false;
    SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        asked << request.text;
        // Only the first question may do this: by the second, the document behind closing is gone.
        if (asked.size() == 1) {
            closing->OnCloseDocument();
            // Deletes the closed document at once, so the close still in progress would meet a
            // dangling pointer if it kept plain pointers to the documents it has yet to ask about.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // What the window system sends the window when its title bar's close is pressed.
            QCloseEvent titleBarClose;
            QApplication::sendEvent(frame_->windowHandle(), &titleBarClose);
            // A new event starts out accepted, so false here means that the window actively
            // ignored it.
            closedUnderQuestion = titleBarClose.isAccepted();
        }
        return IDNO;
    });
    // The outer close still succeeds, as both answers were No. Untitled2 closed during the first
    // question, so the list goes from Untitled1 straight to Untitled3.
    EXPECT_TRUE(frame_->close());
    EXPECT_FALSE(closedUnderQuestion);
    EXPECT_EQ(asked, (QStringList{"Save changes to Untitled1?", "Save changes to Untitled3?"}));
}

// Each link of the routing chain handles the commands given to it and logs its name when one runs.
template <typename Base>
class Logging : public Base {
  public:
    // Passes its arguments on, so the wrapper fits a base class whatever its constructor takes.
    template <typename... Args>
    explicit Logging(Args&&... args) : Base(std::forward<Args>(args)...) {}
    // The log is held by pointer and must outlive the object, while the name is copied into each
    // handler. The this-> is needed because OnCommand belongs to a base that depends on the
    // template parameter.
    void Handle(QStringList* log, const QString& name, std::initializer_list<CommandId> ids) {
        for (CommandId id : ids) this->OnCommand(id, [log, name] { *log << name; });
    }
};

TEST_F(DocumentTest, CommandsRouteViewDocumentFrameMainApplication) {
    QStringList log;
    // Command n is handled by the first n links counted from the application: 1 only by the
    // application, 5 by every link, so the link nearest the view must win.
    application_.AddDocTemplate(new DocTemplate(
        9103,
        [&log] {
            auto* document = new Logging<TextDocument>;
            document->Handle(&log, "document", {4, 5});
            return document;
        },
        [&log] {
            auto* frame = new Logging<MdiChildFrame>;
            frame->Handle(&log, "frame", {3, 4, 5});
            return frame;
        },
        [&log] {
            auto* view = new Logging<View>;
            view->Handle(&log, "view", {5});
            return view;
        }));
    auto* main = new Logging<MdiFrameWindow>;
    main->Handle(&log, "main", {2, 3, 4, 5});
    // Replaces the fixture's main window while no document is open. Storing the new one in frame_
    // lets TearDown delete it like the first.
    delete frame_;
    frame_ = main;
    application_.SetMainFrame(main);
    // The template added above is the last in the list; opening through it directly avoids the
    // choice by extension.
    ASSERT_NE(application_.DocTemplates().last()->OpenDocumentFile(QString()), nullptr);

    // Command 2 stops at the main window, 3 at the frame, 4 at the document and 5 at the view. One
    // entry for each also shows that a command runs once and is not passed further up.
    for (CommandId id : {2, 3, 4, 5}) EXPECT_TRUE(RunCommand(main, id)) << id;
    EXPECT_EQ(log, QStringList({"main", "frame", "document", "view"}));
    EXPECT_FALSE(RunCommand(main, 6));
    EXPECT_FALSE(UpdateCommand(main, 6).Enabled()) << "a command nothing handles is disabled";
    EXPECT_TRUE(UpdateCommand(main, FrameworkIds::ID_FILE_SAVE).Enabled()) << "the document saves";
    // Closing takes the document out of the chain, so Save loses its handler, while Exit is still
    // answered by the application.
    RunCommand(main, FrameworkIds::ID_FILE_CLOSE);
    FlushDeletes();
    EXPECT_FALSE(UpdateCommand(main, FrameworkIds::ID_FILE_SAVE).Enabled()) << "no document, no Save";
    EXPECT_TRUE(UpdateCommand(main, FrameworkIds::ID_APP_EXIT).Enabled()) << "the application exits";
}

TEST_F(DocumentTest, ActiveFrameShowsItsTemplateMenu) {
    // Reads the bar anew on each call, as its actions change with the active frame.
    auto titles = [this] {
        QStringList list;
        for (QAction* action : frame_->menuBar()->actions()) list << action->text();
        return list;
    };
    EXPECT_EQ(titles(), QStringList{"&File"});
    Document* text = textTemplate_->OpenDocumentFile(QString());
    EXPECT_EQ(titles(), QStringList({"&File", "&Edit"}));
    Document* other = otherTemplate_->OpenDocumentFile(QString());
    EXPECT_EQ(titles(), QStringList{"&File"}) << "a template without a menu shows the main window's";
    frame_->MDIActivate(text->FirstFrame());
    EXPECT_EQ(titles(), QStringList({"&File", "&Edit"}));
    // With the last document gone there is no active frame, and the main window's own menu comes
    // back.
    other->OnCloseDocument();
    text->OnCloseDocument();
    FlushDeletes();
    EXPECT_EQ(titles(), QStringList{"&File"});
}

// A frame that asks for a place and a minimum size, and counts its activations.
class PlacedFrame : public MdiChildFrame {
  public:
    PlacedFrame() { SetMinTrackSize({200, 100}); }
    // The position counts only with hasPosition set; the size is a wish that a small workspace
    // cuts down, as NoFrameOpensLargerThanTheShownWorkspace checks.
    void PreCreateWindow(CreateStruct& create) override {
        create.position = {30, 40};
        create.hasPosition = true;
        create.size = {420, 410};
    }
    // The base class goes first so that its own work is kept; then one of the two counters goes
    // up, by the direction of the change.
    void OnMDIActivate(bool active, MdiChildFrame* other) override {
        MdiChildFrame::OnMDIActivate(active, other);
        (active ? activations : deactivations)++;
    }
    int activations = 0;
    int deactivations = 0;
};

TEST_F(DocumentTest, FramesTakeTheirCreationPlaceMinimumSizeAndActivationHooks) {
    DocTemplate* placed = AddTemplate([] { return new PlacedFrame; }, [] { return new View; });
    auto* first = static_cast<PlacedFrame*>(placed->OpenDocumentFile(QString())->FirstFrame());
    EXPECT_EQ(first->pos(), QPoint(30, 40));
    EXPECT_EQ(first->size(), QSize(420, 410));
    // Asking for 10 by 10 ends at the minimum track size of 200 by 100.
    first->resize(10, 10);
    EXPECT_EQ(first->size(), QSize(200, 100));
    EXPECT_EQ(first->activations, 1);

    auto* second = static_cast<PlacedFrame*>(placed->OpenDocumentFile(QString())->FirstFrame());
    EXPECT_EQ(first->deactivations, 1);
    // The first frame is both inactive and minimised here, so a single MDIActivate must restore it
    // and call the hook exactly once, taking activations from 1 to 2.
    first->showMinimized();
    frame_->MDIActivate(first);
    EXPECT_FALSE(first->isMinimized()) << "activating a minimised frame restores it";
    EXPECT_EQ(first->activations, 2);
    frame_->MDIActivate(first);
    EXPECT_EQ(first->activations, 2) << "no activation for the frame already active";
    EXPECT_EQ(second->deactivations, 1);
}

// A view with two fields whose activation puts the focus on the second, as an editor that starts the user
// in its main control does.
class TwoFieldView : public View {
  public:
    // Both fields are children of the view, which deletes them. The initialisers follow the order
    // of declaration, while the layout puts first above clicked.
    TwoFieldView() : clicked(new QLineEdit(this)), first(new QLineEdit(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(first);
        layout->addWidget(clicked);
    }
    // Moves the focus on activation, which would take it away from a control the user has just
    // clicked; the next test checks that the click wins.
    void OnActivateView(bool activate, View* activated, View* deactivated) override {
        View::OnActivateView(activate, activated, deactivated);
        if (activate) first->setFocus();
    }
    QLineEdit* clicked;
    QLineEdit* first;
};

// The click that activates a window reaches the control under it, and what is typed next lands there.
TEST_F(DocumentTest, TheClickThatActivatesAWindowKeepsTheFocusOnTheControlClicked) {
    DocTemplate* fields = AddTemplate([] { return new MdiChildFrame; }, [] { return new TwoFieldView; });
    frame_->resize(800, 600);
    frame_->show();
    frame_->activateWindow();
    // Qt reports a focus widget only while one of the program's windows is active, so the focus
    // checks must wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    // Opened first, this one loses the activation to the document opened next, so the click below
    // has something to activate.
    auto* inactive = static_cast<TwoFieldView*>(fields->OpenDocumentFile(QString())->Views().first());
    Document* active = fields->OpenDocumentFile(QString());
    ASSERT_EQ(frame_->ActiveChild(), active->FirstFrame());
    QTest::mouseClick(inactive->clicked, Qt::LeftButton);
    EXPECT_EQ(frame_->ActiveChild(), inactive->ParentFrame());
    EXPECT_EQ(QApplication::focusWidget(), inactive->clicked);
    // Typed into whatever has the focus, not into the clicked field by name, so the text shows
    // where a user's keys would land.
    QTest::keyClicks(QApplication::focusWidget(), "42");
    EXPECT_EQ(inactive->clicked->text(), "42");

    // Activated without a click, the window starts the user where its view says.
    frame_->MDIActivate(active->FirstFrame());
    frame_->MDIActivate(inactive->ParentFrame());
    EXPECT_EQ(QApplication::focusWidget(), inactive->first);
}

TEST_F(DocumentTest, NoFrameOpensLargerThanTheShownWorkspace) {
    DocTemplate* placed = AddTemplate([] { return new PlacedFrame; }, [] { return new View; });
    frame_->resize(400, 300);
    frame_->show();
    const QSize workspace = frame_->MdiArea()->viewport()->size();
    // Without this the frame's wished height of 410 would fit, and the check below would prove
    // nothing.
    ASSERT_LT(workspace.height(), 410);
    MdiChildFrame* frame = placed->OpenDocumentFile(QString())->FirstFrame();
    // Each side is limited on its own: in a workspace of 390 by 250, the wish for 420 by 410 would
    // give 390 by 250.
    EXPECT_EQ(frame->size(), QSize(420, 410).boundedTo(workspace));
}

TEST_F(DocumentTest, LayoutIsSavedAndRestoredPerUser) {
    frame_->AddToolBar(59392, "Toolbar", {FrameworkIds::ID_FILE_OPEN}, Qt::TopToolBarArea);
    QDockWidget* bar = frame_->AddDockBar(59140, "Workspace", new QWidget, Qt::RightDockWidgetArea);
    frame_->resize(800, 600);
    // Both changes differ from how the bars were added, so a restore that did nothing would be
    // noticed.
    frame_->FindToolBar(59392)->hide();
    frame_->addDockWidget(Qt::LeftDockWidgetArea, bar);
    ASSERT_TRUE(frame_->SaveLayoutToRegistry("Software\\Test\\Workspace Manager", "alice"));

    MdiFrameWindow restored;
    // The second window gets the same bars under the same ids before loading, since a layout
    // arranges bars that exist and the checks look them up by id.
    restored.AddToolBar(59392, "Toolbar", {FrameworkIds::ID_FILE_OPEN}, Qt::TopToolBarArea);
    restored.AddDockBar(59140, "Workspace", new QWidget, Qt::RightDockWidgetArea);
    // Nothing was saved for this user, so loading answers false instead of falling back on another
    // user's layout.
    EXPECT_FALSE(restored.LoadLayoutFromRegistry("Software\\Test\\Workspace Manager", "bob"));
    ASSERT_TRUE(restored.LoadLayoutFromRegistry("Software\\Test\\Workspace Manager", "alice"));
    EXPECT_TRUE(restored.FindToolBar(59392)->isHidden());
    EXPECT_EQ(restored.dockWidgetArea(restored.FindDockBar(59140)), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(restored.RestoreLayout("damaged"));
}

TEST_F(DocumentTest, StatusBarPanesAndToolBarsFromDefinitions) {
    static const StringResource indicators[] = {{59137, "CAP"}};
    Resources::Instance().AddStrings(indicators);
    // A pane with id 0 has no string and is filled by SetPaneText; the third takes its text,
    // "CAP", from the strings.
    const ResourceId panes[] = {0, 0, 59137};
    frame_->CreateStatusBar(panes);
    ASSERT_EQ(frame_->PaneCount(), 3);
    EXPECT_EQ(frame_->PaneText(2), "CAP");
    frame_->SetPaneText(0, "Ready");
    frame_->SetPaneText(1, "dsn: sample");
    // There are panes 0 to 2 only: writing to pane 7 does nothing and reading it gives an empty
    // text.
    frame_->SetPaneText(7, "ignored");
    EXPECT_EQ(frame_->PaneText(0), "Ready");
    EXPECT_EQ(frame_->PaneText(1), "dsn: sample");
    EXPECT_EQ(frame_->PaneText(7), "");

    // The 0 stands for a separator and takes a place of its own, so three entries make three
    // actions.
    static const ResourceId buttons[] = {FrameworkIds::ID_FILE_OPEN, 0, FrameworkIds::ID_FILE_SAVE};
    Resources::Instance().AddToolBar(9104, buttons);
    QToolBar* bar = frame_->AddToolBar(59392, "Toolbar", {}, Qt::TopToolBarArea);
    frame_->Commands().FillToolBar(bar, 9104);
    ASSERT_EQ(bar->actions().size(), 3);
    // The button and the menu entry share one action object, so a change of its state shows in
    // both.
    EXPECT_EQ(bar->actions()[0], frame_->Commands().Action(FrameworkIds::ID_FILE_OPEN))
        << "the menus' action";
    EXPECT_TRUE(bar->actions()[1]->isSeparator());
}

TEST_F(DocumentTest, RecentFilesKeepTheNewestFirstAndOpenFromTheMenuCommand) {
    QStringList paths;
    for (int i = 0; i < 5; ++i) paths << WriteFile(QString("f%1.txt").arg(i), "x");
    for (const QString& path : paths) application_.AddToRecentFileList(path);
    // Adding f0 to f4 to a list of four drops f0 and leaves f4, f3, f2, f1. Adding f2 again moves
    // it to the front without a duplicate: f2, f4, f3, f1.
    application_.AddToRecentFileList(paths[2]);
    EXPECT_EQ(application_.RecentFiles().Files(), QStringList({paths[2], paths[4], paths[3], paths[1]}));

    // A separate list reading the same storage shows that the additions were already written, with
    // no explicit save.
    RecentFileList reloaded;
    reloaded.SetStorage("Software\\Test\\Profile", 4);
    reloaded.Load();
    EXPECT_EQ(reloaded.Files(), application_.RecentFiles().Files());
    // Counted from 0, entry 1 is the second file, f4, and its label carries the number 2. Entry 4
    // would be a fifth file, so its command is disabled.
    EXPECT_EQ(UpdateCommand(frame_, FrameworkIds::ID_FILE_MRU_FILE1 + 1).Text(), "&2 f4.txt");
    EXPECT_FALSE(UpdateCommand(frame_, FrameworkIds::ID_FILE_MRU_FILE1 + 4).Enabled());

    // Opening the deleted f4 fails and removes it, leaving f2, f3, f1. The same command then
    // stands for f3, which opens in the text template.
    QFile::remove(paths[4]);
    RunCommand(frame_, FrameworkIds::ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(application_.RecentFiles().Files().size(), 3) << "a file that no longer opens leaves the list";
    RunCommand(frame_, FrameworkIds::ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(textTemplate_->Documents().size(), 1);
}

}  // namespace
