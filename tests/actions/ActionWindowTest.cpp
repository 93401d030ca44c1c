#include "ActionTestSupport.h"
#include "shell/HeldWrites.h"
#include "shell/AppTestSupport.h"
#include "shell/DataSourceBrowserDouble.h"

#include "actions/ActionTypes.h"
#include "actions/ActionWindow.h"
#include "actions/resources/ActionIds.h"
#include "model/specs/SourceSpecification.h"
#include "platform/MdiChildFrame.h"
#include "platform/ModelText.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/ActionWindowDoc.h"
#include "shell/DocTemplates.h"
#include "shell/PropertiesBar.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/FindServices.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

using namespace AppIds;

// An editor with one edit that shows and stores the action's comment, sized as a small editor is.
class CommentEditor : public CActionWindow {
  public:
    // A value of its own, so that a test can see StoreOpenWindows pass on the result of SaveAction
    // rather than some general success value.
    static constexpr int32_t kSaved = 7;

    CommentEditor() : CActionWindow(kForm), comment(new QLineEdit(this)) {}

    void OnInitialUpdate() override {
        // The first pair is the smallest frame size and the last the size a new frame opens with;
        // the middle pair is left unset. The closing test reads back 208 x 116 and 360 x 260.
        SetFrameTrackSizes({208, 116}, {kUnset, kUnset}, {360, 260});
        CActionWindow::OnInitialUpdate();
    }
    void LoadAction(IActionItem* item, intptr_t data) override {
        // The base class has to run first, because it binds the item that GetActionItem returns
        // just below. Without an item the specification stays null, and SaveAction then stores
        // nothing.
        CActionWindow::LoadAction(item, data);
        calls << "LoadAction";
        specification_ = GetActionItem() ? GetActionItem()->GetSpecification() : nullptr;
        if (!specification_) return;
        CText text;
        specification_->GetComment(text);
        QString shown;
        TextToCString(text, shown);
        comment->setText(shown);
    }
    int32_t SaveAction() override {
        // Counted before the early return, so the number covers calls that had nothing to store.
        // The return value tells these apart: 0 when there is no specification or the edit is
        // already destroyed, kSaved otherwise.
        ++saves;
        if (!specification_ || !comment) return 0;
        CText text;
        CStringToText(comment->text(), text);
        specification_->SetComment(text);
        return kSaved;
    }
    void EnableControls() override { comment->setEnabled(IsEditable()); }
    void RefreshPropertiesBar() override {
        calls << "RefreshPropertiesBar";
        CActionWindow::RefreshPropertiesBar();
    }
    // What happened since the action was loaded.
    QStringList CallsSinceLoading() const { return calls.mid(calls.lastIndexOf("LoadAction")); }

    // The edit is a child widget and is deleted with its parent. QPointer turns null at that
    // moment, which is what SaveAction tests before it reads the text.
    QPointer<QLineEdit> comment;
    QStringList calls;
    int saves = 0;

  private:
    static constexpr ResourceId kForm = 419;
    // Borrowed from the bound item; the editor does not delete it.
    TQuerySpecification* specification_ = nullptr;
};

QString CommentOf(const TQuerySpecification* specification) {
    CText text;
    specification->GetComment(text);
    QString comment;
    TextToCString(text, comment);
    return comment;
}

// SetUp and TearDown both walk this list, so a template added here gets its factory set and also
// cleared again.
constexpr ResourceId kEditorTemplates[] = {IDR_SCRIPT_ACTION, IDR_SEARCH_ACTION, IDR_ASSIGN_ACTION};

// The program with the comment editor serving Script, Search and Assign actions, and shop.vaf open in
// its actions window.
class ActionWindowTest : public StartedAppTest {
  protected:
    void SetUp() override {
        // The factories are registered before the program starts and before the file is opened,
        // since opening the file creates its actions window through them.
        for (ResourceId id : kEditorTemplates)
            SetActionWindowViewFactory(id, [] { return new CommentEditor; });
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        path_ = Folder() + "/shop.vaf";
        // The tests save and change permissions, so they work on a copy in the test's folder.
        ASSERT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/actions/shop.vaf", path_));
        // QFile::copy takes over the permissions of the source. A write-protected fixture would
        // give a read-only copy, and the editors would then not be editable.
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        owner_ = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path_));
        ASSERT_NE(owner_, nullptr);
        // The cast yields null unless the file's view was made by the factory above, so the
        // fixture stops here instead of failing inside a test.
        actions_ = dynamic_cast<CActionsWindow*>(owner_->GetView());
        ASSERT_NE(actions_, nullptr);
    }
    void TearDown() override {
        // The program is closed first, while its factories are still in place. They are global, so
        // they are emptied afterwards to keep this editor out of other tests.
        StartedAppTest::TearDown();
        for (ResourceId id : kEditorTemplates) SetActionWindowViewFactory(id, {});
        SetApplicationFileViewFactory({});
    }

    // A new action at the end of the node's children.
    CActionItem* AddAction(int32_t type, const QString& name, QTreeWidgetItem* parent = nullptr) {
        CActionTreeCtrl& tree = actions_->Tree();
        CActionItem* item = tree.NewActionItem(type, name).release();
        // The list and the tree take the same raw pointer, released from its unique_ptr. The item
        // joins the list before the tree shows it; the test itself does not delete it.
        actions_->GetActionItemList().append(item);
        tree.InsertActionItem(item, parent ? parent : tree.RootNode());
        return item;
    }

    // Opens the editor as the actions window does.
    // Opens the action as a double click in the tree does.
    CommentEditor* Open(CActionItem* item) {
        actions_->OpenAction(item);
        // Null when the type opens no editor window, which some tests expect. The others assert on
        // it before use.
        return dynamic_cast<CommentEditor*>(item->GetEditorWindow());
    }

    static QWidget* Frame(CActionWindow* editor) { return editor->ParentFrame(); }

    // Closing the program does not save the file.
    MessageBoxRecorder boxes_;
    QString path_;
    CWinQueryDocument* owner_ = nullptr;
    CActionsWindow* actions_ = nullptr;
};

TEST_F(ActionWindowTest, OpeningBindsAndLoadsTheEditorWithoutModifyingTheFile) {
    CActionItem* item = AddAction(action_type::kScript, "Lookup");
    // Set before opening, because the editor reads the comment once, while it loads.
    item->GetSpecification()->SetComment(CText("finds the user"));
    CommentEditor* editor = Open(item);
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(editor->GetActionItem(), item);
    EXPECT_EQ(editor->GetItemList(), &actions_->GetActionItemList());
    EXPECT_EQ(editor->comment->text(), "finds the user");
    auto* document = dynamic_cast<CActionWindowDoc*>(editor->GetDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetActionItem(), item);
    EXPECT_EQ(document->GetCommandFlags(), CWinQueryDocument::CommandFlagsOf(action_type::kScript));
    EXPECT_EQ(document->Title(), "shop.vaf : Lookup");
    EXPECT_FALSE(owner_->IsModified());
    EXPECT_TRUE(editor->IsEditable());
    // The order matters too: the bar is refreshed after the action is loaded, so its pages can be
    // built from the bound action.
    EXPECT_EQ(editor->CallsSinceLoading(), (QStringList{"LoadAction", "RefreshPropertiesBar"}));

    // The Assign editor leaves the Properties bar alone; Results actions have no editor window.
    CommentEditor* assign = Open(AddAction(action_type::kAssign, "Set"));
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->CallsSinceLoading(), QStringList{"LoadAction"});
    EXPECT_EQ(application_->OpenActionWindow(IDR_HTML_WINDOW, item, 0), nullptr);
}

TEST_F(ActionWindowTest, OpeningAgainRestoresTheOneEditorAndSomeTypesOpenNone) {
    CActionItem* item = AddAction(action_type::kScript, "Lookup");
    CommentEditor* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    editor->ParentFrame()->showMinimized();
    // Opening an action whose editor exists must return that same window and bring it back from
    // its minimized state.
    EXPECT_EQ(Open(item), editor);
    EXPECT_FALSE(editor->ParentFrame()->isMinimized());

    for (int32_t type :
         {action_type::kGroup, action_type::kBreak, action_type::kReturn, action_type::kResults}) {
        CActionItem* opensNone = AddAction(type, QString("Type%1").arg(type));
        EXPECT_EQ(Open(opensNone), nullptr) << type;
    }
}

TEST_F(ActionWindowTest, SaveInTheEditorWritesWhatItShowsIntoTheFile) {
    CActionItem* item = AddAction(action_type::kScript, "Lookup");
    CommentEditor* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    editor->comment->setText("typed, not yet stored");

    EXPECT_TRUE(RunCommand(editor, FrameworkIds::ID_FILE_SAVE));
    // The command starts a write that may still be running when it returns. The file is read back
    // after this wait; reading sooner could find the old contents.
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_GE(editor->saves, 1);  // the file's save stores the open editors once more
    EXPECT_FALSE(owner_->IsModified());
    TQueryDocument saved;
    ASSERT_EQ(ReadDocument(saved, ReadFileBytes(path_.toStdString())), 0);
    const TQuerySpecification* lookup = nullptr;
    // Walks the saved tree from its root until no node is left and picks the specification by
    // name, so the test does not depend on where the new action was placed.
    for (ActionTreeNode* node = saved.GetRootNode(); node;
         node = NextSpecificationInTree(node, saved.GetRootNode()))
        if (NameOf(node->specification) == "Lookup") lookup = node->specification;
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(CommentOf(lookup), "typed, not yet stored");
}

TEST_F(ActionWindowTest, ClosingStoresTheEditorAndTheNextOneOpensWhereItWas) {
    CActionItem* item = AddAction(action_type::kScript, "Lookup");
    EXPECT_EQ(item->StoreOpenWindows(), 0) << "nothing is open";
    CommentEditor* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Frame(editor)->size(), QSize(360, 260));
    EXPECT_EQ(Frame(editor)->minimumSize(), QSize(208, 116));

    editor->comment->setText("stored on request");
    EXPECT_EQ(item->StoreOpenWindows(), CommentEditor::kSaved);
    EXPECT_EQ(CommentOf(item->GetSpecification()), "stored on request");

    // Chosen to differ from the default 360 x 260, so that a reopened frame with this geometry
    // must have taken it from the item's editorFrameRect.
    const QRect placed(30, 40, 500, 300);
    Frame(editor)->setGeometry(placed);
    editor->comment->setText("stored on closing");
    // Closing clears the item's pointer at once, but the window object lives until the pending
    // deletes run. The QPointer can be asked afterwards, where the plain pointer would dangle.
    QPointer<CommentEditor> closing(editor);
    item->CloseOpenWindows();
    EXPECT_EQ(item->GetEditorWindow(), nullptr);
    EXPECT_EQ(item->editorFrameRect, placed);
    EXPECT_EQ(CommentOf(item->GetSpecification()), "stored on closing");
    FlushDeletes();
    EXPECT_TRUE(closing.isNull());

    CommentEditor* reopened = Open(item);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Frame(reopened)->geometry(), placed);
    EXPECT_EQ(reopened->comment->text(), "stored on closing");
}

TEST_F(ActionWindowTest, AReadOnlyFileMakesTheEditorReadOnly) {
    CommentEditor* editor = Open(AddAction(action_type::kScript, "Lookup"));
    ASSERT_NE(editor, nullptr);
    // The answer to this query is 1 while the owner's file can be written and 0 otherwise.
    EXPECT_EQ(SendWindowMessage(editor, WM_QUERY_EDITABLE, 1), 1);

    QFile::setPermissions(path_,
                          QFile::permissions(path_) & ~QFileDevice::WriteOwner & ~QFileDevice::WriteUser);
    // The document is told to take in the file's new status after the permissions change; the
    // query that follows relies on it.
    ASSERT_TRUE(owner_->RememberFileStatus());
    EXPECT_EQ(SendWindowMessage(editor, WM_QUERY_EDITABLE, 1), 0);
    // Carries the new answer over to the window, and through EnableControls to the edit. The
    // editor's own state is checked after this call.
    editor->RefreshEditable(false);
    EXPECT_FALSE(editor->IsEditable());
    EXPECT_FALSE(editor->comment->isEnabled());

    editor->SetOwnerDocument(nullptr);
    EXPECT_EQ(SendWindowMessage(editor, WM_QUERY_EDITABLE, 1), 0) << "no file, no editing";
}

TEST_F(ActionWindowTest, AChangeMarksTheFileModifiedAndTheActionsAbove) {
    QTreeWidgetItem* block = actions_->Tree().RootNode()->child(1);
    CActionItem* item = AddAction(action_type::kScript, "Lookup", block);
    CommentEditor* editor = Open(item);
    ASSERT_NE(editor, nullptr);

    // Sent from the edit, as a real control would do it, so the message has to climb from the
    // control to the editor.
    SendToParents(editor->comment, WM_DOC_MODIFIED, 0, 0);
    EXPECT_TRUE(owner_->IsModified());
    // The mark goes to the action above the edited one: the block gets 1, while the edited action
    // itself stays at 0.
    EXPECT_EQ(CActionTreeCtrl::ItemOf(block)->changed, 1);
    EXPECT_EQ(item->changed, 0);

    // The editor's title leaves out the file's modified mark.
    ASSERT_TRUE(owner_->Title().endsWith(" *"));
    editor->RefreshTitle();
    EXPECT_EQ(editor->GetDocument()->Title(), "shop.vaf : Lookup");
    // With no owning document there is no file name to put in front, so the title is the action's
    // name alone.
    editor->SetOwnerDocument(nullptr);
    editor->RefreshTitle();
    EXPECT_EQ(editor->GetDocument()->Title(), "Lookup");
}

TEST_F(ActionWindowTest, TheCaptionNamesTheDataSourceOrElseItsHost) {
    FakeDataSourceBrowser browser;
    const struct {
        int32_t type;
        uint32_t kind;
        const char* name;
        const char* host;
        QString caption;
    } cases[] = {
        {action_type::kSearch, FourCC("odbc"), "Shop", "db1", "Shop"},
        {action_type::kSearch, FourCC("dal "), "", "db1", "db1"},
        {action_type::kSearch, kDefaultDataSourceKind, "", "", ""},
        {action_type::kScript, 0, "", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.caption.toStdString());
        CActionItem* item = AddAction(row.type, "Lookup");
        // The Script row has no source specification, so the cast gives null and the row keeps its
        // blank values.
        if (auto* source = dynamic_cast<TSourceSpecification*>(item->GetSpecification())) {
            source->SetDataSourceType(row.kind);
            source->SetDataSourceName(CText(row.name));
            source->SetHost(CText(row.host));
        }
        browser.opened.clear();
        browser.selected.clear();
        // Each row starts unmodified, so the check below speaks for the opening and title of this
        // row alone.
        owner_->SetModified(false);
        CommentEditor* editor = Open(item);
        ASSERT_NE(editor, nullptr);
        const bool database = item->UsesDataSource();
        EXPECT_EQ(browser.opened.size(), database ? 1 : 0) << "the browser opens it as the editor loads";

        editor->InitializeTitle();
        EXPECT_EQ(editor->GetWindowTitle(), row.caption);
        EXPECT_EQ(item->GetDataSourceKind(), row.kind) << "an action keeps the file's default data source";
        EXPECT_FALSE(owner_->IsModified());

        // Both are cleared first, so the values found after activation must have been set by
        // OnActivateView.
        owner_->SetCurrentItem(nullptr);
        application_->SetCurrentDocument(nullptr);
        editor->OnActivateView(true, editor, nullptr);
        EXPECT_EQ(owner_->GetCurrentItem(), item);
        EXPECT_EQ(application_->GetCurrentDocument(), owner_);
        // The pane shows the label, a colon and the caption, such as ": Shop" after the label. An
        // empty caption empties the whole pane instead of leaving a bare label.
        const QString pane = LoadResourceString(AppFileIds::IDS_DATA_SOURCE_LABEL) + ": " + row.caption;
        EXPECT_EQ(frame_->PaneText(1), row.caption.isEmpty() ? QString() : pane);
        EXPECT_EQ(browser.selected.size(), database ? 1 : 0);
    }
}

TEST_F(ActionWindowTest, ThePropertiesBarShowsTheActionsPagesWhileTheEditorLives) {
    CPropertyDlgSheet& sheet = frame_->PropertiesDialog()->Sheet();
    // Reads the sheet anew on each call, because the pages change with every editor opened.
    auto captions = [&] {
        QStringList shown;
        for (int index = 0; index < sheet.PageCount(); ++index) shown << sheet.GetPage(index)->Caption();
        return shown;
    };
    frame_->ShowPropertiesBar(true);
    CommentEditor* script = Open(AddAction(action_type::kScript, "Lookup"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(captions(), QStringList{"General"});
    EXPECT_EQ(frame_->PropertiesDialog()->Title(), "Action Properties");

    CommentEditor* search = Open(AddAction(action_type::kSearch, "Find"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(captions(), (QStringList{"General", "Data Source", "Deployment Logon"}));

    // Properties toggles the bar; the pages follow the editor's editable state.
    RunCommand(search, ID_VIEW_PROPERTIES);
    EXPECT_FALSE(frame_->IsPropertiesBarVisible());
    // Taking away the owner makes the editor non-editable without touching the file. The bar is
    // hidden at this point, so the pages must have the right state when it is shown again.
    search->SetOwnerDocument(nullptr);
    search->RefreshEditable(false);
    RunCommand(search, ID_VIEW_PROPERTIES);
    ASSERT_TRUE(frame_->IsPropertiesBarVisible());
    ASSERT_EQ(sheet.PageCount(), 3);
    EXPECT_FALSE(static_cast<CPropertyDlgPage*>(sheet.GetPage(0))->IsEditable());

    // A closed editor takes its pages out of the bar.
    search->CloseFrame();
    // The default page is expected once the closed editor has really been deleted, not merely
    // hidden.
    FlushDeletes();
    EXPECT_EQ(sheet.PageCount(), 1);
    EXPECT_EQ(sheet.GetPage(0), sheet.DefaultPage());
}

// Find and Replace dialogs that record where they were asked to search.
class RecordingFindDialogs : public IFindDialogs {
  public:
    // Registers itself for the lifetime of the object. The destructor takes the registration back,
    // so no pointer to a destroyed local object is left behind.
    RecordingFindDialogs() { SetFindDialogs(this); }
    ~RecordingFindDialogs() override { SetFindDialogs(nullptr); }
    int RunFind(const FindScope& scope) override {
        // The scope is copied, so the tests can examine it after the command has returned.
        scopes.push_back(scope);
        return 1;
    }
    int RunReplace(const FindScope& scope) override { return RunFind(scope); }
    std::vector<FindScope> scopes;
};

TEST_F(ActionWindowTest, SetDataSourceAndFindActOnTheEditorsAction) {
    FakeDataSourceBrowser browser;
    CDSPref choice;
    // The browser is given a pointer to this local choice, which must stay alive while the Set
    // Data Source command runs.
    choice.HostType = FourCC("odbc");
    choice.Name = choice.HostName = "Shop";
    browser.choice = &choice;
    CommentEditor* search = Open(AddAction(action_type::kSearch, "Find"));
    CommentEditor* script = Open(AddAction(action_type::kScript, "Lookup"));
    ASSERT_TRUE(search && script);

    // A Script action has no data source to set, so the command is disabled there and enabled for
    // Search, although both editors are open.
    EXPECT_FALSE(UpdateCommand(script, ID_DATASOURCE_SET).Enabled());
    EXPECT_TRUE(UpdateCommand(search, ID_DATASOURCE_SET).Enabled());
    EXPECT_TRUE(RunCommand(search, ID_DATASOURCE_SET));
    EXPECT_EQ(search->GetWindowTitle(), "Shop");
    EXPECT_EQ(frame_->PaneText(1), LoadResourceString(AppFileIds::IDS_DATA_SOURCE_LABEL) + ": Shop");
    EXPECT_TRUE(owner_->IsModified());

    RecordingFindDialogs dialogs;
    EXPECT_TRUE(RunCommand(script, ID_EDIT_FIND));
    EXPECT_TRUE(RunCommand(script, ID_EDIT_REPLACE));
    ASSERT_EQ(dialogs.scopes.size(), 2u);
    for (const FindScope& scope : dialogs.scopes) {
        // Script was opened last, but the scope must name it because the command was run on it,
        // together with the file's document.
        EXPECT_EQ(scope.window, script);
        EXPECT_EQ(scope.document, owner_);
    }
}

TEST_F(ActionWindowTest, SqlQueryStaysDisabledWhileTheProgramHasNoSqlQueryWindow) {
    CActionItem* search = AddAction(action_type::kSearch, "Find");
    CActionItem* script = AddAction(action_type::kScript, "Lookup");
    CommentEditor* editor = Open(script);
    ASSERT_NE(editor, nullptr);
    actions_->Tree().SelectOnly(search->GetTreeNode());  // a database action, which the query tool would take
    EXPECT_FALSE(UpdateCommand(editor, ActionIds::ID_SQL_QUERY_ACTION).Enabled());
}

// An edit that takes the Insert command itself, as the grids and list boxes do.
class InsertingEdit : public QLineEdit, public CommandTarget {
  public:
    explicit InsertingEdit(QWidget* parent) : QLineEdit(parent) {
        // The handler counts instead of inserting, so a test can tell whether the command reached
        // this control.
        OnCommand(ID_EDIT_INSERT, [this] { ++inserts; });
    }
    int inserts = 0;
};

TEST_F(ActionWindowTest, InsertGoesToTheFocusedControlAndTabLeavesNoSelection) {
    CommentEditor* editor = Open(AddAction(action_type::kScript, "Lookup"));
    ASSERT_NE(editor, nullptr);
    auto* inserting = new InsertingEdit(editor);
    inserting->show();
    frame_->activateWindow();

    inserting->setFocus();
    // The window system may deliver the focus later than setFocus returns. Running the command
    // before that would send it to whichever control had the focus until then.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == inserting; }));
    RunCommand(editor, ID_EDIT_INSERT);
    EXPECT_EQ(inserting->inserts, 1);
    EXPECT_TRUE(UpdateCommand(editor, ID_EDIT_INSERT).Enabled());

    // A multi-line edit keeps its selection when it loses the focus, unless the window drops it on Tab.
    auto* notes = new QPlainTextEdit("selected text", editor);
    // By default a QPlainTextEdit takes Tab as text. With this set, Tab moves the focus on, which
    // the end of the test needs.
    notes->setTabChangesFocus(true);
    notes->show();
    notes->selectAll();
    notes->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == notes; }));
    RunCommand(editor, ID_EDIT_INSERT);
    // The count staying at 1 shows that the command is not passed to the edit that had the focus
    // earlier; the state is disabled for the same reason.
    EXPECT_EQ(inserting->inserts, 1) << "the focused edit does not take it";
    EXPECT_FALSE(UpdateCommand(editor, ID_EDIT_INSERT).Enabled());

    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(notes, &tab);
    EXPECT_NE(QApplication::focusWidget(), notes);
    EXPECT_FALSE(notes->textCursor().hasSelection());
}

// Large fonts grow the sizes by a quarter at least; a font twice as large grows them further.
TEST_F(ActionWindowTest, LargeFontsScaleTheFrameSizes) {
    const QFont normal = QApplication::font();
    QFont large = normal;
    // pixelSize is -1 when the font was set in points, so a fixed size is taken in that case.
    large.setPixelSize(normal.pixelSize() > 0 ? normal.pixelSize() * 2 : 24);
    QApplication::setFont(large);
    CommentEditor* editor = Open(AddAction(action_type::kScript, "Lookup"));
    // Set back as soon as the editor exists and before the first assertion, so a failure cannot
    // leave the large font to later tests. The sizes were already worked out while the window
    // opened.
    QApplication::setFont(normal);
    ASSERT_NE(editor, nullptr);
    const QSize minimum = Frame(editor)->minimumSize();
    // The bounds are the editor's own sizes times 1.25: 208 gives 260, 116 gives 145, 360 gives
    // 450 and 260 gives 325. The comparison is strict because the doubled font must go beyond that
    // quarter.
    EXPECT_GT(minimum.width(), 260);
    EXPECT_GT(minimum.height(), 145);
    EXPECT_GT(Frame(editor)->width(), 450);
    EXPECT_GT(Frame(editor)->height(), 325);
}

// An HTML window as the items see it.
class RecordingHtmlWindow : public QWidget, public IHtmlWindow {
  public:
    void ShowPage(int32_t pageId) override { calls << QStringLiteral("ShowPage %1").arg(pageId); }
    int32_t StoreAllPages() override {
        calls << "StoreAllPages";
        // Differs from the comment editor's 7, so the result of StoreOpenWindows can be traced to
        // this window.
        return 5;
    }
    void LoadAllPages() override { calls << "LoadAllPages"; }
    void RefreshTitle() override { calls << "RefreshTitle"; }
    void ApplyOptions() override { calls << "ApplyOptions"; }
    QStringList calls;
};

TEST(ActionItemWindows, TheHtmlWindowStoresReloadsAndCloses) {
    CActionItem item(action_type::kScript, "Lookup");
    // With no window set the item reports false and creates none itself.
    EXPECT_FALSE(item.RefreshHtmlWindow(3)) << "the caller opens one";
    RecordingHtmlWindow html;
    html.show();
    item.SetHtmlWindow(&html);

    EXPECT_TRUE(item.RefreshHtmlWindow(3));
    EXPECT_EQ(item.StoreOpenWindows(), 5);
    item.ReloadOpenWindows();
    item.Rename("Find");
    item.CloseOpenWindows();
    // One entry for each of the first four calls on the item, in that order: refresh, store,
    // reload and rename. Closing adds no entry, so it does not store the pages again.
    EXPECT_EQ(html.calls, (QStringList{"ShowPage 3", "StoreAllPages", "LoadAllPages", "RefreshTitle"}));
    // The window is a local object and is still read after closing, so CloseOpenWindows must close
    // it without deleting it.
    EXPECT_FALSE(html.isVisible());
    EXPECT_EQ(item.GetHtmlWindow(), nullptr);
}

}  // namespace
