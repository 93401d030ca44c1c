/*
 * Drives the started main frame the way a user does: a test puts a widget in the workspace bar or
 * opens documents through a template, sets the focus, and sends command ids to the frame.
 * RunCommand carries a command out and UpdateCommand asks for its enabled and checked state.
 * Results are read back from the frame or from doubles that record what reached them. Find dialogs
 * and project files are set through global setters, so tests that use them set null again before
 * their local doubles go away.
 */
#include "ActionTreeDoubles.h"
#include "AppTestSupport.h"
#include "platform/DocTemplate.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/ActionWindowDoc.h"
#include "shell/ChildFrames.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/FindServices.h"
#include "shell/services/ProjectServices.h"
#include "shell/services/WordWrapNotify.h"

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>

using namespace AppIds;

namespace {

// A command target that takes the probe command while it is told to, and logs that it ran it. Its own
// handler comes before the targets it routes to, or after them (a frame's handlers follow its view's).
template <typename Base, bool ownHandlerLast = false>
class Recording : public Base {
  public:
    // The || stops at the first target that returns true, so one run of the probe adds at most one
    // name to the log.
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override {
        if (ownHandlerLast) return Base::OnCmdMsg(id, pass, ui) || TakeProbe(id, pass, ui);
        return TakeProbe(id, pass, ui) || Base::OnCmdMsg(id, pass, ui);
    }
    // Takes all passes of the probe alike but logs only Run, so asking for the command's state
    // leaves the log as it was. The ui is used in the Update pass alone; a Probe pass may come
    // with null.
    bool TakeProbe(CommandId id, CommandPass pass, CommandUI* ui) {
        if (!handles || id != probe) return false;
        if (pass == CommandPass::Run) log->append(name);
        if (pass == CommandPass::Update) ui->Enable(true);
        return true;
    }

    // Stays 0 while the windows are being created, so the target does not take the real probe
    // command before Record has supplied the log.
    CommandId probe = 0;
    QString name;
    QStringList* log = nullptr;
    // Set to false, it lets the probe go on to the next target in the chain.
    bool handles = true;
};

// Both a widget and a command target, so that the focus in a field inside it can lead a command to
// it.
class WorkspaceContent : public QWidget, public CommandTarget {};

class MainFrameServicesTest : public StartedAppTest {
  protected:
    // The base starts the application and has to come first, as frame_ is used right after. The
    // frame is shown and activated because Qt gives the keyboard focus only to widgets of an
    // active window.
    void SetUp() override {
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        frame_->show();
        frame_->activateWindow();
    }
    // Gives the widget the keyboard focus inside the main window.
    void Focus(QWidget* widget) {
        widget->window()->activateWindow();
        widget->setFocus();
        // Activation is reported by the window system later, hence the wait. A failed ASSERT here
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == widget; }));
    }
    // Goes through the update pass, so the command itself is not carried out.
    bool Enabled(CommandId id) { return UpdateCommand(frame_, id).Enabled(); }

    MessageBoxRecorder boxes_;
};

// Fills in a target after it has been created, since the template's factories build it without
// arguments. The list is kept by pointer and must outlive the last run of the probe.
template <typename Target>
void Record(Target* target, const QString& name, CommandId probe, QStringList* log) {
    target->name = name;
    target->probe = probe;
    target->log = log;
}

// Each run should be taken by exactly one target. With the focus in the workspace field it is the
// workspace; with the focus in the view it is the view, then the document once the view refuses,
// then the child frame, whose own handler comes last.
TEST_F(MainFrameServicesTest, ACommandGoesDownTheChainUntilATargetTakesIt) {
    QStringList log;
    const CommandId probe = ID_VIEW_WORD_WRAP;  // the main frame's own command
    // These are filled by the factories while the document is opened, so they are null until then.
    Recording<CWinQueryDocument>* document = nullptr;
    Recording<MdiChildFrame, true>* childFrame = nullptr;
    Recording<View>* view = nullptr;
    DocTemplate docTemplate(
        IDR_APPLICATION_FILE, [&] { return document = new Recording<CWinQueryDocument>; },
        [&] { return childFrame = new Recording<MdiChildFrame, true>; },
        [&] { return view = new Recording<View>; });
    ASSERT_NE(docTemplate.OpenDocumentFile(QString()), nullptr);
    frame_->MDIActivate(childFrame);
    Record(document, "document", probe, &log);
    Record(childFrame, "frame", probe, &log);
    Record(view, "view", probe, &log);
    auto* workspace = new Recording<WorkspaceContent>;
    Record(workspace, "workspace", probe, &log);
    auto* field = new QLineEdit(workspace);
    frame_->WorkspaceBar()->setWidget(workspace);
    // Only a visible widget can hold the focus, so the bar is shown before Focus is called.
    frame_->WorkspaceBar()->show();
    Focus(field);

    EXPECT_TRUE(RunCommand(frame_, probe));
    Focus(view);
    EXPECT_TRUE(RunCommand(frame_, probe));
    view->handles = false;
    EXPECT_TRUE(RunCommand(frame_, probe));
    document->handles = false;
    EXPECT_TRUE(RunCommand(frame_, probe));
    EXPECT_EQ(log, (QStringList{"workspace", "view", "document", "frame"}));

    // Now all the doubles in the chain refuse, and the main frame's own handler runs: if word wrap
    // was off, it is on afterwards and the command shows a check of 1.
    childFrame->handles = false;
    const bool wrap = frame_->IsWordWrapOn();
    EXPECT_TRUE(RunCommand(frame_, probe));
    EXPECT_NE(frame_->IsWordWrapOn(), wrap);
    EXPECT_EQ(UpdateCommand(frame_, probe).Check(), frame_->IsWordWrapOn() ? 1 : 0);
    // What nothing below it takes reaches the application; what nobody takes is disabled.
    EXPECT_TRUE(frame_->OnCmdMsg(FrameworkIds::ID_FILE_NEW, CommandPass::Probe, nullptr));
    EXPECT_FALSE(Enabled(ID_EDIT_FIND));
    // The frame and view write to the local log and belong to a local template, so they are
    // closed, and the deferred deletes carried out, before either goes out of scope.
    docTemplate.CloseAllDocuments();
    FlushDeletes();
}

TEST_F(MainFrameServicesTest, EditCommandsFollowTheFocusedControl) {
    auto* field = new QLineEdit("some text");
    frame_->WorkspaceBar()->setWidget(field);
    frame_->WorkspaceBar()->show();
    Focus(field);
    // Cut needs a selection and a writable field, copy needs just the selection, and clear needs
    // just a writable field: the last row has nothing selected and still allows clear.
    const struct {
        bool readOnly;
        bool selected;
        bool cut, copy, clear;
    } cases[] = {
        {false, true, true, true, true},
        {true, true, false, true, false},
        {false, false, false, false, true},
    };
    for (const auto& row : cases) {
        // Names the failing row by its two flags run together, falsetrue for the first one.
        SCOPED_TRACE(testing::Message() << row.readOnly << row.selected);
        field->setReadOnly(row.readOnly);
        if (row.selected)
            field->selectAll();
        else
            field->deselect();
        EXPECT_EQ(Enabled(ID_EDIT_CUT), row.cut);
        EXPECT_EQ(Enabled(ID_EDIT_COPY), row.copy);
        EXPECT_EQ(Enabled(ID_EDIT_CLEAR), row.clear);
        // Holds in all rows, with a read-only field and with the text already selected too.
        EXPECT_TRUE(Enabled(ID_EDIT_SELECT_ALL));
    }
    // Asking for the state of the edit commands must not edit the text.
    EXPECT_FALSE(field->isModified());
}

// A list that deletes its selection on the private message.
class DeletingList : public QListWidget, public IMessageHandler {
  public:
    // Only counts the request and keeps its rows, so the test sees that the frame asked, and how
    // often. Other messages return false, which leaves them unhandled.
    bool OnWindowMessage(uint32_t message, WPARAM, LPARAM, LRESULT&) override {
        if (message != WM_DELETE_SELECTION) return false;
        ++deleteRequests;
        return true;
    }
    int deleteRequests = 0;
};

// Clear follows the list's selection: disabled while the list is empty, enabled once a row is
// selected, and running it sends one request.
TEST_F(MainFrameServicesTest, DeleteInAListAsksTheListToDeleteItsSelection) {
    auto* list = new DeletingList;
    frame_->WorkspaceBar()->setWidget(list);
    frame_->WorkspaceBar()->show();
    Focus(list);
    EXPECT_FALSE(Enabled(ID_EDIT_CLEAR));
    list->addItems({"one", "two"});
    // In the default single-selection mode, making "two" the current row also selects it.
    list->setCurrentRow(1);
    EXPECT_TRUE(Enabled(ID_EDIT_CLEAR));
    EXPECT_TRUE(RunCommand(frame_, ID_EDIT_CLEAR));
    EXPECT_EQ(list->deleteRequests, 1);
}

// Keeps one entry per call, so the size tells how often it was told and the entries tell what.
class WordWrapListener : public IWordWrapNotify {
  public:
    void OnWordWrapChanged(bool on) override { states.push_back(on); }
    std::vector<bool> states;
};

// A second registration of the same listener is refused and must not double its calls. After the
// first toggle each listener holds one entry; after the second listener is unregistered, another
// toggle brings the first to two entries and leaves the second at one.
TEST_F(MainFrameServicesTest, WordWrapTellsEachListenerOnce) {
    WordWrapListener first, second, third;
    EXPECT_TRUE(frame_->RegisterWordWrapNotify(&first));
    EXPECT_TRUE(frame_->RegisterWordWrapNotify(&second));
    EXPECT_FALSE(frame_->RegisterWordWrapNotify(&second));
    EXPECT_TRUE(frame_->RegisterWordWrapNotify(&third));
    // Worked out before the command runs, as the command changes the state it is read from.
    const bool on = !frame_->IsWordWrapOn();
    EXPECT_TRUE(RunCommand(frame_, ID_VIEW_WORD_WRAP));
    for (WordWrapListener* listener : {&first, &second, &third})
        EXPECT_EQ(listener->states, std::vector<bool>{on});
    EXPECT_TRUE(frame_->UnregisterWordWrapNotify(&second));
    EXPECT_FALSE(frame_->UnregisterWordWrapNotify(&second));
    RunCommand(frame_, ID_VIEW_WORD_WRAP);
    EXPECT_EQ(second.states.size(), 1u);
    EXPECT_EQ(first.states.size(), 2u);
}

TEST_F(MainFrameServicesTest, FindTextsKeepTheFirstLine) {
    // The text is cut at the first carriage return or line feed, whichever comes first: "a\rb\nc"
    // keeps "a". A text that starts with a line end keeps nothing; the next line is not taken
    // instead.
    const struct {
        QString given, kept;
    } cases[] = {{"plain", "plain"},
                 {"first\r\nsecond", "first"},
                 {"\nstarts with a line end", ""},
                 {"a\rb\nc", "a"},
                 {"", ""}};
    for (const auto& row : cases) {
        frame_->SetFindText(row.given);
        frame_->SetReplaceFindText(row.given);
        EXPECT_EQ(frame_->FindText(), row.kept);
        EXPECT_EQ(frame_->ReplaceFindText(), row.kept);
    }
}

// A control that shows properties of its own.
class OwnPropertiesField : public QLineEdit, public IMessageHandler {
  public:
    // Returning true says the message was handled, and the 1 in answer says that the control shows
    // its own properties.
    bool OnWindowMessage(uint32_t message, WPARAM, LPARAM, LRESULT& answer) override {
        if (message != WM_QUERY_OWN_PROPERTIES) return false;
        answer = 1;
        return true;
    }
};

// A visible bar makes the command enabled and checked, and running it hides the bar. When the
// focused control claims the properties for itself, the same command must leave the bar alone.
TEST_F(MainFrameServicesTest, PropertiesTogglesTheBarUnlessTheControlShowsItsOwn) {
    EXPECT_FALSE(Enabled(ID_VIEW_PROPERTIES));  // no window active, bar hidden
    frame_->ShowPropertiesBar(true);
    EXPECT_TRUE(frame_->IsPropertiesBarVisible());
    EXPECT_EQ(UpdateCommand(frame_, ID_VIEW_PROPERTIES).Check(), 1);
    EXPECT_TRUE(RunCommand(frame_, ID_VIEW_PROPERTIES));
    EXPECT_FALSE(frame_->IsPropertiesBarVisible());

    auto* field = new OwnPropertiesField;
    frame_->WorkspaceBar()->setWidget(field);
    frame_->WorkspaceBar()->show();
    Focus(field);
    // Shown again first, so that a toggle would hide it and fail the check below.
    frame_->ShowPropertiesBar(true);
    RunCommand(frame_, ID_VIEW_PROPERTIES);
    EXPECT_TRUE(frame_->IsPropertiesBarVisible());
}

TEST_F(MainFrameServicesTest, ToolBarsAndPaletteTools) {
    using Kind = CMainFrame::ToolBarKind;
    const struct {
        Kind kind;
        CommandId command;
    } toolBars[] = {{Kind::Standard, ID_VIEW_TOOLBAR},
                    {Kind::Attributes, ID_VIEW_ATTRIBUTES_BAR},
                    {Kind::Actions, ID_VIEW_ACTIONS_BAR}};
    for (const auto& toolBar : toolBars) {
        ASSERT_NE(frame_->FindToolBar(toolBar.kind), nullptr);
        // The start state is read and not assumed, so the test holds whether a bar starts shown or
        // hidden. A bar that was visible must end up hidden with a check of 0.
        const bool visible = frame_->IsToolBarVisible(toolBar.kind);
        EXPECT_TRUE(RunCommand(frame_, toolBar.command));
        EXPECT_NE(frame_->IsToolBarVisible(toolBar.kind), visible);
        EXPECT_EQ(UpdateCommand(frame_, toolBar.command).Check(), visible ? 0 : 1);
    }

    // The tool commands are numbered on from ID_TOOL_SELECT, and CurrentTool gives the command id
    // itself, not the offset 5. Choosing one tool leaves the first one unchecked.
    EXPECT_TRUE(RunCommand(frame_, ID_TOOL_SELECT + 5));
    EXPECT_EQ(frame_->CurrentTool(), int32_t(ID_TOOL_SELECT + 5));
    EXPECT_EQ(UpdateCommand(frame_, ID_TOOL_SELECT + 5).Check(), 1);
    EXPECT_EQ(UpdateCommand(frame_, ID_TOOL_SELECT).Check(), 0);
}

TEST_F(MainFrameServicesTest, ApplicationServices) {
    application_->ShowDataSourceInStatusBar("Sales");
    EXPECT_EQ(frame_->PaneText(1), "Data Source: Sales");
    // An empty name has to clear the pane entirely, without leaving the "Data Source: " prefix.
    application_->ShowDataSourceInStatusBar(QString());
    EXPECT_EQ(frame_->PaneText(1), "");

    auto* document = new CWinQueryDocument;
    application_->SetCurrentDocument(document);
    EXPECT_EQ(application_->GetCurrentDocument(), document);
    // Closing must make the application forget the document, or it would go on handing out a
    // pointer to a closed one.
    document->OnCloseDocument();
    EXPECT_EQ(application_->GetCurrentDocument(), nullptr);
    EXPECT_FALSE(application_->HasSqlQueryDocument());
    EXPECT_FALSE(application_->IsSqlQueryWindowActive());
}

// Counts the dialogs run and keeps the last scope.
class RecordingFindDialogs : public IFindDialogs {
  public:
    int RunFind(const FindScope& scope) override { return Record("find", scope); }
    int RunReplace(const FindScope& scope) override { return Record("replace", scope); }

    QStringList runs;
    FindScope lastScope;

  private:
    // Returns 1 so that a dialog that ran can be told from the 0 the application gives when it
    // runs none. The scope is kept for its pointers; the documents stay the test's own.
    int Record(const QString& name, const FindScope& scope) {
        runs << name;
        lastScope = scope;
        return 1;
    }
};

// Four requests lead to two dialogs. Find is turned down for an empty scope without a project and
// accepts a read-only document; replace refuses the read-only one and accepts the other.
TEST_F(MainFrameServicesTest, FindAndReplaceRunOverAScopeAndReplaceNeedsAWritableDocument) {
    RecordingFindDialogs dialogs;
    SetFindDialogs(&dialogs);
    MessageBoxRecorder messages;
    CVessaDocument writable;
    CVessaDocument readOnly;
    const QString path = WriteFile("locked.vaf", "x");
    // The write permission is taken away before the status is remembered, so that the document
    // remembers a file it cannot write.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    ASSERT_TRUE(readOnly.RememberFileStatus(path));

    EXPECT_EQ(application_->OpenFindDialog(FindScope{}), 0);  // no project files: nothing to search
    EXPECT_EQ(application_->OpenFindDialog(FindScope{nullptr, nullptr, &readOnly}), 1);
    EXPECT_EQ(application_->OpenReplaceDialog(FindScope{nullptr, nullptr, &readOnly}), 0);
    // This document has no file at all, which counts as writable.
    EXPECT_EQ(application_->OpenReplaceDialog(FindScope{nullptr, nullptr, &writable}), 1);
    // The refused requests must not have reached the dialogs, not even to be turned down there.
    EXPECT_EQ(dialogs.runs, (QStringList{"find", "replace"}));
    EXPECT_EQ(dialogs.lastScope.document, &writable);
    SetFindDialogs(nullptr);
}

// A project with one page and no window open.
class OnePageProject : public IProjectFiles {
  public:
    // No application file is listed, so the find commands have to work without one.
    std::vector<ProjectFileItem> GetApplicationFileItems() override { return {}; }
    std::vector<ProjectFileItem> GetSearchableFileItems() override {
        return {{"/site/page.htm", ProjectFileKind::HtmlFile, nullptr}};
    }
};

TEST_F(MainFrameServicesTest, FindAndReplaceSearchTheProjectWhenNoWindowIsOpen) {
    RecordingFindDialogs dialogs;
    SetFindDialogs(&dialogs);
    // An open child window could supply the scope itself, so the test stops here if there is one.
    ASSERT_EQ(frame_->ActiveChild(), nullptr);
    EXPECT_FALSE(UpdateCommand(frame_, ID_EDIT_FIND).Enabled()) << "no project: nothing to search";

    OnePageProject project;
    SetProjectFiles(&project);
    // Both commands become available through the project alone, and the empty scope they pass on
    // stands for the whole project.
    for (CommandId id : {ID_EDIT_FIND, ID_EDIT_REPLACE}) {
        EXPECT_TRUE(UpdateCommand(frame_, id).Enabled());
        EXPECT_TRUE(RunCommand(frame_, id));
        EXPECT_TRUE(dialogs.lastScope.IsEmpty());
    }
    EXPECT_EQ(dialogs.runs, (QStringList{"find", "replace"}));
    SetProjectFiles(nullptr);
    SetFindDialogs(nullptr);
}

// PreCreateWindow decides the size anew at each call: the default one while the item has no
// remembered rectangle, and the remembered one afterwards, even on the same frame.
TEST_F(MainFrameServicesTest, ActionFramesOpenWhereTheEditorWasLastOrAtTheDefaultSize) {
    CWinQueryDocument owner;
    FakeActionItem item(action_type::kSearch);
    owner.SetCurrentItem(&item);
    // PreCreateWindow is given neither the item nor its owner, so the item is made current before
    // the call.
    application_->SetCurrentDocument(&owner);

    CMDIChildActionWnd frame;
    MdiChildFrame::CreateStruct create;
    frame.PreCreateWindow(create);
    EXPECT_TRUE(frame.UsesDefaultSize());
    EXPECT_EQ(create.size, CMDIChildActionWnd::kDefaultSize);
    EXPECT_EQ(frame.minimumSize(), CMDIChildActionWnd::kMinTrackSize);

    // The rectangle is x, y, width and height, so the frame goes to (30, 40) with a size of 250 by
    // 260.
    item.editorRect = QRect(30, 40, 250, 260);
    // A fresh structure, so that nothing the first call filled in can pass for the remembered
    // place.
    MdiChildFrame::CreateStruct remembered;
    frame.PreCreateWindow(remembered);
    EXPECT_FALSE(frame.UsesDefaultSize());
    EXPECT_TRUE(remembered.hasPosition);
    EXPECT_EQ(remembered.position, QPoint(30, 40));
    EXPECT_EQ(remembered.size, QSize(250, 260));
}

// Opening the editor second leaves its frame active, so activating the file frame, and then the
// editor frame again, are both real changes of window.
TEST_F(MainFrameServicesTest, ActivatingAFrameHandsOverToItsWindow) {
    FakeActionsWindow* tree = nullptr;
    DocTemplate files(
        IDR_APPLICATION_FILE, [] { return new CWinQueryDocument; }, [] { return new CMDIChildQueryDocWnd; },
        [&] { return tree = new FakeActionsWindow; });
    FakeActionWindow* editor = nullptr;
    DocTemplate editors(
        IDR_SEARCH_ACTION, [] { return new CActionWindowDoc; }, [] { return new CMDIChildActionWnd; },
        [&] { return editor = new FakeActionWindow; });
    ASSERT_NE(files.OpenDocumentFile(QString()), nullptr);
    MdiChildFrame* fileFrame = frame_->ActiveChild();
    ASSERT_NE(editors.OpenDocumentFile(QString()), nullptr);
    MdiChildFrame* editorFrame = frame_->ActiveChild();
    ASSERT_NE(fileFrame, editorFrame);

    frame_->MDIActivate(fileFrame);
    EXPECT_TRUE(tree->calls.contains("OnFrameActivated"));
    EXPECT_EQ(fileFrame->minimumSize(), CMDIChildQueryDocWnd::kMinTrackSize);
    // Opening the editor may already have refreshed the properties, so the test counts from here
    // and expects exactly one more.
    const int refreshed = editor->propertiesRefreshed;
    frame_->MDIActivate(editorFrame);
    EXPECT_EQ(editor->propertiesRefreshed, refreshed + 1);
    // Both templates are local, so their windows are closed and deleted before the test returns.
    files.CloseAllDocuments();
    editors.CloseAllDocuments();
    FlushDeletes();
}

}  // namespace
