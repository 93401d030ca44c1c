/*
 * Drives the action editors through a writable copy of editors.vaf opened in the started program,
 * and checks opening, sizing, editing, saving, closing, read-only files and text encodings. Tests
 * look an action up by name, open its editor from the actions window, act on the controls and read
 * the outcome back from the action's specification or from the widgets. Two tables supply the
 * data, one with an action per type, the other with stored texts in two encodings. The editors and
 * the view factory must be registered before the program starts and opens the file. Pointers to
 * editors end with Close, those to the document with its closing.
 */
#include "ActionTestSupport.h"
#include "shell/HeldWrites.h"
#include "LayoutCheck.h"
#include "shell/AppTestSupport.h"
#include "shell/DataSourceBrowserDouble.h"

#include "actions/ActionWindow.h"
#include "actions/EmailActionWindow.h"
#include "actions/FileActionWindow.h"
#include "actions/ForLoopActionWindow.h"
#include "actions/IfElseActionWindow.h"
#include "actions/ScriptActionWindow.h"
#include "actions/TransactionActionWindows.h"
#include "actions/WhileLoopActionWindow.h"
#include "app/ActionEditors.h"
#include "model/ModelStatus.h"
#include "model/SearchEngine.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/LoopSpecifications.h"
#include "model/specs/ScriptSpecification.h"
#include "model/specs/TransactionSpecifications.h"
#include "platform/DialogControls.h"
#include "platform/MdiChildFrame.h"
#include "platform/ModelText.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>

namespace {

using namespace AppIds;

// One action of each type in the Group "Editors" of editors.vaf, and a text of it that find and replace
// reach: the match at (position, length) replaced gives the property's new text.
struct EditorCase {
    // The action's name in editors.vaf, by which Find looks it up; it also ends the title of the
    // editor's document.
    const char* name;
    int32_t type;
    QSize size;  // the form's default size, for the Else If grown to the advanced view's
    // 0 marks an action without a searchable text; the save test then clicks a button instead, or
    // leaves the action alone.
    int32_t property;
    // Handed unchanged both to the match that is replaced and to the read of the property after
    // the file is opened again.
    int32_t row;
    // Counted from 0 in the text before the replacement: the six characters of "<@VAR " put the
    // name after them at position 6.
    int position;
    // The length of the text taken out, not of the one put in: "Check" removes 5 characters and
    // inserts the 3 of "sum".
    int length;
    const char* replacement;
    const char* replaced;  // the property's text afterwards, as stored
};
// The order of the rows matters in the save test: the editor of the last row is still in hand
// after the loop and receives the save command.
const EditorCase kCases[] = {
    {"Check", action_type::kIf, {470, 220}, 41, 1, 6, 5, "sum", "<@VAR sum>"},
    {"Otherwise",
     action_type::kElseIf,
     {470, 343},
     45,
     -1,
     28,
     6,
     "voucher",
     "<@VAR total> > 50 and <@VAR voucher>"},
    {"Rest", action_type::kElse, {470, 220}, 0, 0, 0, 0, nullptr, nullptr},
    {"Repeat", action_type::kWhileLoop, {470, 190}, 41, 1, 6, 4, "step", "<@VAR step>"},
    {"Count", action_type::kForLoop, {360, 200}, 162, -1, 6, 5, "rows", "<@VAR rows>"},
    {"Begin", action_type::kBeginTransaction, {202, 110}, 0, 0, 0, 0, nullptr, nullptr},
    {"Commit", action_type::kEndTransaction, {208, 116}, 0, 0, 0, 0, nullptr, nullptr},
    {"Notify", action_type::kMail, {318, 282}, 171, -1, 6, 5, "address", "<@VAR address>"},
    {"Run", action_type::kScript, {360, 260}, 140, -1, 4, 5, "sum", "var sum = 0;\rtotal += 1;"},
    {"Export", action_type::kFile, {386, 317}, 210, -1, 14, 6, "sales", "<@VAR folder>/sales.txt"},
};

// The controls a user edits with: text fields, lists, buttons and grids.
QList<QWidget*> InputControls(QWidget* editor) {
    // The search goes through all descendants, so the line edit inside an editable combo box is
    // collected beside the combo box itself. Labels and frames are left out, as they take no
    // input.
    QList<QWidget*> inputs;
    for (QWidget* child : editor->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QPlainTextEdit*>(child) ||
            qobject_cast<QComboBox*>(child) || qobject_cast<QAbstractButton*>(child) ||
            qobject_cast<QAbstractItemView*>(child))
            inputs << child;
    }
    return inputs;
}

// Whether one of the editor's fields or grid cells shows the text (line ends as the widgets show them).
bool ShowsText(QWidget* editor, const QString& text) {
    // A stored script parts its lines with a bare CR while a plain text edit returns line feeds.
    // The replacement works on a copy because it changes the string in place.
    const QString shown = QString(text).replace("\r", "\n");
    for (QWidget* child : editor->findChildren<QWidget*>()) {
        // The whole field has to equal the text; a field that merely contains it does not count.
        if (auto* line = qobject_cast<QLineEdit*>(child); line && line->text() == shown) return true;
        if (auto* edit = qobject_cast<QPlainTextEdit*>(child); edit && edit->toPlainText() == shown)
            return true;
        // Grids are compared cell by cell over their top-level rows; child rows are not looked at.
        if (auto* grid = qobject_cast<QTreeWidget*>(child)) {
            for (int row = 0; row < grid->topLevelItemCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column)
                    if (grid->topLevelItem(row)->text(column) == shown) return true;
        }
    }
    return false;
}

// The program with every editor registered and a copy of editors.vaf open in its actions window.
class ActionEditorsTest : public StartedAppTest {
  protected:
    // The factory has to be set before the file is opened, because OpenOwner expects the
    // document's view to be a CActionsWindow.
    void SetUp() override {
        InstallActionEditors();
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        path_ = Folder() + "/editors.vaf";
        // The tests save and change permissions, so they work on a copy in the test's own folder
        // and leave the fixture as it is.
        ASSERT_TRUE(QFile::copy(
            QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/actions/editors.vaf"), path_));
        // QFile::copy carries the permissions over, so the copy of a write-protected fixture would
        // be write-protected too and its editors would open disabled.
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        OpenOwner();
    }
    // Undoes SetUp in reverse: the program goes down while the editors are still registered, and
    // only then are the editors and the view factory taken back for the next test.
    void TearDown() override {
        StartedAppTest::TearDown();
        RemoveActionEditors();
        SetApplicationFileViewFactory({});
    }

    // Sets owner_ and actions_ together, so that they belong to the same document; tests call it
    // again after closing the file. A fatal failure in SetUp keeps the test body from running, but
    // in a call from a test it ends just this function.
    void OpenOwner() {
        owner_ = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path_));
        ASSERT_NE(owner_, nullptr);
        actions_ = dynamic_cast<CActionsWindow*>(owner_->GetView());
        ASSERT_NE(actions_, nullptr);
    }
    // Gives the first action with that name, or null. The result belongs to the document now open
    // and has to be looked up again after a reopening.
    CActionItem* Find(const QString& name) {
        for (CActionItem* item : actions_->GetActionItemList())
            if (item->GetName() == name) return item;
        return nullptr;
    }
    // Null when no action has the name or when opening gave it no editor, so callers assert on the
    // result before using it.
    CActionWindow* Open(const char* name) {
        CActionItem* item = Find(name);
        if (!item) return nullptr;
        actions_->OpenAction(item);
        return item->GetEditorWindow();
    }
    // FlushDeletes carries out the deletions that closing leaves pending, so the editor pointer
    // must not be used after this call.
    static void Close(CActionWindow* editor) {
        editor->CloseFrame();
        FlushDeletes();
    }
    // Decodes the stored bytes as UTF-8, which suits the ASCII texts in kCases. The tests with
    // accented characters compare raw bytes through StoredBytes instead.
    static QString Stored(CActionItem* item, int32_t property, int32_t row) {
        CText text;
        item->GetSpecification()->GetProperty(text, property, row);
        return QString::fromUtf8(text.GetText(), text.GetCharacterCount());
    }

    // Its count of dialogs shows whether opening an editor asked for a data source.
    FakeDataSourceBrowser browser_;
    // Its answer stands for the user's reply to message boxes; the closing test sets it to IDNO.
    MessageBoxRecorder boxes_;
    QString path_;
    CWinQueryDocument* owner_ = nullptr;
    CActionsWindow* actions_ = nullptr;
};

// Guards the other tests: a fixture lacking an action, or holding it outside the group, fails here
// under the action's name. The tree nodes are compared so that the group must be the direct
// parent.
TEST_F(ActionEditorsTest, TheFixtureHoldsOneActionOfEachTypeInTheGroup) {
    CActionItem* group = Find("Editors");
    ASSERT_NE(group, nullptr);
    for (const EditorCase& each : kCases) {
        SCOPED_TRACE(each.name);
        CActionItem* item = Find(each.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetType(), each.type);
        EXPECT_EQ(item->GetTreeNode()->parent(), group->GetTreeNode());
    }
}

TEST_F(ActionEditorsTest, EveryEditorOpensTitledAtItsDefaultSizeAndLoadingChangesNothing) {
    for (const EditorCase& each : kCases) {
        SCOPED_TRACE(each.name);
        CActionWindow* editor = Open(each.name);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetDocument()->Title(), QString("editors.vaf : %1").arg(each.name));
        // The expected size takes the larger value for width and height separately: a form of
        // 470x220 with a size hint of 500x200 has to open at 500x220.
        const QSize size = editor->ParentFrame()->size();
        const QSize minimum = editor->ParentFrame()->minimumSize();
        // The form's size, grown where the controls need more at the program's fonts.
        EXPECT_EQ(size, each.size.expandedTo(editor->ParentFrame()->minimumSizeHint()));
        EXPECT_GE(size.width(), minimum.width());
        EXPECT_GE(size.height(), minimum.height());
        // Loads the action once more into its own open editor. Filling the controls sends change
        // signals, and these must not be taken for edits by the user.
        editor->LoadAction(editor->GetActionItem(), CActionWindow::ItemListData(editor->GetItemList()));
        EXPECT_FALSE(owner_->IsModified()) << "loading is not a change";
        Close(editor);
    }
    // Checked after the loop, so the count covers the opening of every editor in the table.
    EXPECT_EQ(browser_.dialogsShown, 0) << "a Begin Transaction with a data source asks for none";
    EXPECT_FALSE(owner_->IsModified());
}

TEST_F(ActionEditorsTest, EachEditorReopensAtTheRectangleItWasLeftAt) {
    frame_->resize(kFirstMainWindowSize);  // a workspace that holds every rectangle placed here
    for (const EditorCase& each : kCases) {
        SCOPED_TRACE(each.name);
        CActionWindow* editor = Open(each.name);
        ASSERT_NE(editor, nullptr);
        const QSize minimum = editor->ParentFrame()->minimumSize();
        // Stays above the frame's minimum and differs from every default size in the table. A
        // minimum of 470x220 gives a width of 520 + 3 = 523 and a height of 390 + 7 = 397.
        const QRect placed(25, 35, std::max(minimum.width(), 520) + 3, std::max(minimum.height(), 390) + 7);
        editor->ParentFrame()->setGeometry(placed);
        Close(editor);
        CActionWindow* reopened = Open(each.name);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->ParentFrame()->geometry(), placed);
        Close(reopened);
    }
}

// Works in two halves: change the actions in their open editors and save, then open the file
// afresh and compare. The editors stay open until the document closes, so saving has to deal with
// several at once.
TEST_F(ActionEditorsTest, ChangesMarkTheFileAndTheGroupAndSaveWritesWhatTheEditorsShow) {
    CActionWindow* editor = nullptr;
    for (const EditorCase& each : kCases) {
        SCOPED_TRACE(each.name);
        editor = Open(each.name);
        ASSERT_NE(editor, nullptr);
        // Both marks are cleared after opening and before the edit, so the checks at the end of
        // the round can only be met by this action's own change.
        owner_->SetModified(false);
        Find("Editors")->changed = 0;
        if (each.property != 0) {
            CActionMatch match;
            match.SetProperty(each.property, each.row);
            match.SetMatch(each.position, each.length);
            // The match is shown first and then replaced, as in a search. The replacement call
            // takes the whole new text of the property and also the inserted word alone.
            editor->ShowFoundText(match);
            editor->ReplaceFoundText(match, each.replaced, each.replacement);
        } else if (each.type == action_type::kBeginTransaction) {
            // Clicking goes through the button's own signals, as a user's click does; the
            // isolation level it leads to is read from the reopened file below.
            static_cast<QAbstractButton*>(
                FindControl(editor, CBeginTransActionWindow::kReadWriteExclusiveButton))
                ->click();
        } else if (each.type == action_type::kEndTransaction) {
            // Choosing rollback has to come back from the file as IsCommit() being false.
            static_cast<QAbstractButton*>(FindControl(editor, CEndTransActionWindow::kRollbackButton))
                ->click();
        } else {
            continue;  // an Else has nothing but its kind
        }
        EXPECT_TRUE(owner_->IsModified());
        EXPECT_TRUE(owner_->Title().endsWith(" *"));
        EXPECT_EQ(Find("Editors")->changed, 1) << "the action's ancestors are marked changed";
    }
    // Saved from the last editor, with the others still open.
    ASSERT_TRUE(RunCommand(editor, FrameworkIds::ID_FILE_SAVE));
    // Comes before the document is closed and read again, since the reopened file must hold the
    // finished save.
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_FALSE(owner_->IsModified());
    // Dropping the document and opening the file anew makes the checks below read what reached the
    // disk, not what was left in memory. The earlier editor and item pointers end here.
    owner_->OnCloseDocument();
    FlushDeletes();
    OpenOwner();

    for (const EditorCase& each : kCases) {
        SCOPED_TRACE(each.name);
        CActionItem* item = Find(each.name);
        ASSERT_NE(item, nullptr);
        if (each.property != 0) {
            EXPECT_EQ(Stored(item, each.property, each.row), each.replaced);
        }
        CActionWindow* reopened = Open(each.name);
        ASSERT_NE(reopened, nullptr);
        if (each.property != 0) {
            // The stored property and the text on screen are checked separately, so a value that
            // was saved but not loaded into the editor also fails.
            EXPECT_TRUE(ShowsText(reopened, each.replaced));
        }
    }
    auto* begin = dynamic_cast<TTransOpenSpecification*>(Find("Begin")->GetSpecification());
    EXPECT_EQ(begin->GetIsolationLevel(), TTransOpenSpecification::kReadWriteExclusive);
    EXPECT_FALSE(dynamic_cast<TTransCloseSpecification*>(Find("Commit")->GetSpecification())->IsCommit());
    // The editors of the second half are open by now, and loading them must have left the document
    // unmodified.
    EXPECT_FALSE(owner_->IsModified());
}

// The editors edit the file's actions in place: however the file closes, they close first, writing a
// pending edit while its action still lives.
TEST_F(ActionEditorsTest, ClosingTheFileClosesItsOpenEditors) {
    // Three routes to the same end: closing the frame, the Close command, and the document's own
    // close call. An ASSERT inside a lambda returns from that lambda only.
    const std::function<void(CWinQueryDocument&)> closings[] = {
        [](CWinQueryDocument& owner) { ASSERT_TRUE(owner.FirstFrame()->close()); },
        [](CWinQueryDocument& owner) { ASSERT_TRUE(RunCommand(&owner, FrameworkIds::ID_FILE_CLOSE)); },
        [](CWinQueryDocument& owner) { owner.OnCloseDocument(); },
    };
    boxes_.answer = IDNO;
    for (const auto& close : closings) {
        // The first round uses the document from SetUp; later rounds find owner_ null and open the
        // file again.
        if (!owner_) OpenOwner();
        // A QPointer turns null when its object is destroyed, which lets the test ask about the
        // editors after the file has gone.
        QPointer<CActionWindow> check = Open("Check");
        QPointer<CActionWindow> run = Open("Run");
        ASSERT_TRUE(check && run);
        QPlainTextEdit* script = run->findChild<QPlainTextEdit*>();
        ASSERT_NE(script, nullptr);
        // Puts the text into the widget without calling SaveAction, so the file is closed with an
        // edit still pending in an open editor.
        script->setPlainText("total = 0;");
        close(*owner_);
        // Cleared before the deletions run, because the document it points to does not outlive the
        // closing.
        owner_ = nullptr;
        FlushDeletes();
        EXPECT_FALSE(check);
        EXPECT_FALSE(run);
        // The documents of the editors have to go along with their windows; one left behind in a
        // template would still be counted here.
        int editorDocuments = 0;
        for (DocTemplate* docTemplate : application_->ActionWindowTemplates(true))
            editorDocuments += int(docTemplate->Documents().size());
        EXPECT_EQ(editorDocuments, 0);
    }
}

TEST_F(ActionEditorsTest, AReadOnlyFileOpensEveryEditorWithItsControlsDisabled) {
    // Both write flags are cleared because Qt reports the owner's and the current user's rights
    // separately.
    QFile::setPermissions(path_,
                          QFile::permissions(path_) & ~QFileDevice::WriteOwner & ~QFileDevice::WriteUser);
    // The file was still writable when SetUp opened it, so the document has to take in the new
    // status before the editors are opened.
    ASSERT_TRUE(owner_->RememberFileStatus());
    for (const EditorCase& each : kCases) {
        SCOPED_TRACE(each.name);
        CActionWindow* editor = Open(each.name);
        ASSERT_NE(editor, nullptr);
        const QList<QWidget*> inputs = InputControls(editor);
        // Without this check an editor in which no control was found would pass the loop below
        // unnoticed.
        EXPECT_FALSE(inputs.isEmpty());
        for (QWidget* input : inputs) EXPECT_FALSE(input->isEnabled()) << input->metaObject()->className();
        Close(editor);
    }
}

// The File action's file name (one line) and the Script action's script (lines ending in a bare CR), stored
// in windows-1252 and in UTF-8 with accented characters and the euro sign before the searched text.
struct StoredFieldCase {
    const char* name;
    int32_t property;
    // The exact bytes put into the action, not a decoded text.
    const char* stored;
};
// An accented e is the byte E9 in windows-1252 and C3 A9 in UTF-8; the euro sign is 80 or E2 82
// AC. In the second row "orders" therefore starts at byte 9 but at character 5, so mixing the two
// counts would select the wrong text. One literal is split before "but", since a "b" straight
// after the escape would be read as a hex digit.
const StoredFieldCase kNonAsciiFields[] = {
    {"Export", file_property::kFileName, "\xe9t\xe9\x80/orders.txt"},
    {"Export", file_property::kFileName, "\xc3\xa9t\xc3\xa9\xe2\x82\xac/orders.txt"},
    {"Run", script_property::kScriptText, "caf\xe9\r\x80 orders += 1;"},
    {"Run", script_property::kScriptText, "caf\xc3\xa9\r\xe2\x82\xac orders += 1;"},
    {"Count", for_property::kLoopVariable, "caf\xe9_orders"},
    {"Count", for_property::kStart,
     "<@VAR d\xc3\xa9"
     "but> + orders"},
    {"Count", for_property::kEnd, "<@VAR fin\xe9> * orders"},
    {"Count", for_property::kIncrement, "\xe2\x82\xac orders"},
};

// Returns the bytes without decoding them, so a change of encoding shows up as a difference.
QByteArray StoredBytes(CActionItem* item, int32_t property) {
    CText text;
    item->GetSpecification()->GetProperty(text, property, 0);
    return QByteArray(text.GetText(), int(text.GetCharacterCount()));
}

// The text field that shows the stored text.
QWidget* FieldShowing(QWidget* editor, const CText& stored) {
    // Takes the stored text through the conversion to a string and then to the widgets' line ends,
    // so that it can be compared with what a field returns.
    const QString shown = CrLfToWidget(TextToString(stored));
    for (QWidget* child : editor->findChildren<QWidget*>()) {
        if (auto* line = qobject_cast<QLineEdit*>(child); line && line->text() == shown) return line;
        if (auto* edit = qobject_cast<QPlainTextEdit*>(child); edit && edit->toPlainText() == shown)
            return edit;
    }
    return nullptr;
}

// The stored text set into its action, and the action's editor opened on it.
class NonAsciiFieldTest : public ActionEditorsTest {
  protected:
    // The field that shows the text; null when none does.
    QWidget* OpenOn(const StoredFieldCase& each) {
        item_ = Find(each.name);
        if (item_ == nullptr) return nullptr;
        // The text goes into the specification before the editor is opened, because the editor
        // shows what it loads from there.
        item_->GetSpecification()->SetProperty(CText(each.stored), each.property, 0);
        editor_ = Open(each.name);
        return editor_ != nullptr ? FieldShowing(editor_, CText(each.stored)) : nullptr;
    }

    // Set anew by OpenOn for each row, together with editor_, which is no longer valid once the
    // test has closed the editor.
    CActionItem* item_ = nullptr;
    CActionWindow* editor_ = nullptr;
};

// Gives an empty string for a null field or for a widget that is neither kind of text field.
QString SelectedText(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->selectedText();
    auto* edit = qobject_cast<QPlainTextEdit*>(field);
    return edit ? edit->textCursor().selectedText() : QString();
}

TEST_F(NonAsciiFieldTest, FindAndReplaceAfterNonAsciiCharactersLandOnTheFoundText) {
    for (const StoredFieldCase& each : kNonAsciiFields) {
        // The bytes are traced in hex, as the windows-1252 texts are not valid UTF-8 and would not
        // print readably.
        SCOPED_TRACE(QByteArray(each.stored).toHex().constData());
        QWidget* field = OpenOn(each);
        ASSERT_NE(field, nullptr);
        CActionWindow* editor = editor_;
        TQuerySpecification* specification = item_->GetSpecification();
        frame_->activateWindow();
        field->setFocus();
        // Focus may arrive only after events have been handled, so the test waits for it before it
        // asks the editor for its find context.
        ASSERT_TRUE(WaitFor([&] { return field->hasFocus(); }));

        // As the Replace dialog goes over an action editor.
        CSearchEngine engine;
        engine.SetPattern(CText("orders"), false, false);
        // Brings the specification up to date with the editor, since the search runs over the
        // specification and not over the widgets.
        editor->SaveAction();
        // The specification refers to an engine that lives on this function's stack, so it is
        // cleared again as soon as the search is done.
        specification->SetSearchEngine(&engine);
        CActionMatch match;
        ASSERT_TRUE(editor->GetFindContext(match, true));
        // The specification is given rows one higher than the editor's: a context row of -1 is
        // searched as row 0. A negative position becomes 0, the start of the text.
        ASSERT_EQ(specification->FindInProperties(match, match.GetPropertyId(), match.GetRow() + 1,
                                                  std::max(match.GetPosition(), 0)),
                  model_status::kOk);
        specification->ClearSearchEngine();
        ASSERT_EQ(match.GetPropertyId(), each.property);
        CActionMatch shown = match;
        // Turns the found row back into the editor's count, so row 0 becomes -1; property,
        // position and length are the same on both sides.
        shown.SetProperty(match.GetPropertyId(), match.GetRow() - 1);
        shown.SetMatch(match.GetPosition(), match.GetLength());
        editor->ShowFoundText(shown);
        EXPECT_EQ(SelectedText(field), "orders");
        CActionMatch context;
        ASSERT_TRUE(editor->GetFindContext(context, false));
        EXPECT_EQ(context.GetPosition(), match.GetPosition()) << "finding on starts at the selection";

        engine.SetReplacement(CText("sales"));
        // The engine builds the new text from its own match, with the specification's row, while
        // the editor is given the shown match with the row lowered.
        engine.ReplaceMatch(match);
        CText whole;
        engine.GetText(whole);
        editor->ReplaceFoundText(shown, TextToString(whole), "sales");
        editor->SaveAction();
        // Only the found word may differ. "sales" has the same bytes in both encodings, so the
        // accented characters before it must come back byte for byte.
        EXPECT_EQ(StoredBytes(item_, each.property), QByteArray(each.stored).replace("orders", "sales"));
        Close(editor);
    }
}

// A typed character the stored text's encoding has no byte for stores the whole text in UTF-8.
TEST_F(NonAsciiFieldTest, ACharacterTheStoredEncodingLacksStoresTheTextInUtf8) {
    // Rows 0 and 2 are the windows-1252 texts of the File and Script actions, one in a single-line
    // field and one in a field of several lines.
    for (const StoredFieldCase& each : {kNonAsciiFields[0], kNonAsciiFields[2]}) {
        SCOPED_TRACE(each.name);
        QWidget* field = OpenOn(each);
        ASSERT_NE(field, nullptr);
        // C5 91 is U+0151, an o with double acute, which windows-1252 does not contain.
        const QString typed = CrLfToWidget(TextToString(CText(each.stored))) + QString::fromUtf8(" \xc5\x91");
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setText(typed);
        else
            qobject_cast<QPlainTextEdit*>(field)->setPlainText(typed);
        editor_->SaveAction();
        // The characters that were there before change their bytes as well: the E9 of the old text
        // has to be stored as C3 A9. Line ends go back to bare CR.
        EXPECT_EQ(StoredBytes(item_, each.property), QString(typed).replace("\n", "\r").toUtf8());
        Close(editor_);
    }
}

}  // namespace

namespace {

// Not a check: grabs the program with the If editor in its advanced view and the File editor on Read for
// the README. Run under Xvfb with the xcb platform and VESSA_SCREENSHOT naming the picture.
TEST_F(ActionEditorsTest, DISABLED_ScreenshotOfTheIfAndFileEditors) {
    application_->Splash().Close();
    // The picture is taken from the screen's top left corner, so the main window has to stand
    // there.
    frame_->move(0, 0);
    frame_->resize(1180, 640);
    frame_->show();
    CActionWindow* condition = Open("Otherwise");
    ASSERT_NE(condition, nullptr);
    ASSERT_TRUE(static_cast<CIfElseActionWindow*>(condition)->IsAdvancedView());
    CActionWindow* file = Open("Export");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(static_cast<QComboBox*>(FindControl(file, CFileActionWindow::kOperationList))->currentIndex(),
              CFileActionWindow::kRead);
    condition->ParentFrame()->move(4, 4);
    file->ParentFrame()->move(500, 110);
    ASSERT_TRUE(WaitFor([&] { return file->isVisible() && condition->isVisible(); }));
    // Lets outstanding paint events run, so that the picture shows finished windows.
    QCoreApplication::processEvents();
    // Window 0 stands for the whole screen. The size comes from frameGeometry(), which includes
    // the window's title bar and borders.
    const QPixmap screen = frame_->screen()->grabWindow(0, 0, 0, frame_->frameGeometry().width(),
                                                        frame_->frameGeometry().height());
    // No format is given, so Qt takes it from the ending of the file name.
    ASSERT_TRUE(screen.save(qEnvironmentVariable("VESSA_SCREENSHOT")));
}

}  // namespace
