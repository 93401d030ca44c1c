#include "EditorSweepSupport.h"
#include "shell/HeldWrites.h"
#include "shell/DataSourceBrowserDouble.h"

#include "actions/AssignActionWindow.h"
#include "actions/BranchActionWindow.h"
#include "actions/EmailActionWindow.h"
#include "actions/ExternalActionViews.h"
#include "actions/ExternalActionWindow.h"
#include "actions/FileActionWindow.h"
#include "actions/ForLoopActionWindow.h"
#include "actions/IfElseActionWindow.h"
#include "actions/ScriptActionWindow.h"
#include "actions/TransactionActionWindows.h"
#include "actions/WhileLoopActionWindow.h"
#include "app/ActionEditors.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/MailSpecification.h"
#include "model/specs/ScriptSpecification.h"
#include "platform/DialogControls.h"
#include "shell/DocTemplates.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstring>
#include <tuple>

namespace {

using namespace AppIds;

bool HasSweptEditor(const CActionItem& item) {
    using namespace action_type;
    switch (item.GetType()) {
        case kAssign:
        case kBranch:
        case kBeginTransaction:
        case kEndTransaction:
        case kExternal:
        case kFile:
        case kForLoop:
        case kIf:
        case kElseIf:
        case kElse:
        case kMail:
        case kScript:
        case kWhileLoop:
            return true;
        default:
            return false;
    }
}

// Files the reader repairs by design, so that a save differs: a container put above a first action that
// is none, unknown document items skipped.
const QSet<QString> kRepairedFixtures{"appfile/no-container-first.vaf", "appfile/odd-document-items.vaf"};

// The program with its action editors registered; each file opens from a writable copy.
class EditorSweepTest : public StartedAppTest {
  protected:
    void SetUp() override {
        InstallActionEditors();
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        RemoveActionEditors();
        SetApplicationFileViewFactory({});
    }

    // A writable copy of the fixture of the folder (the kept fixtures, or those the build generates).
    QString CopyOf(const QString& fixture, const char* folder = VESSA_FIXTURES_DIR) {
        const QString path = Folder() + "/" + QString(fixture).replace('/', '-');
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(folder) + "/" + fixture, path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        return path;
    }
    CWinQueryDocument* Open(const QString& path) {
        return dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path));
    }
    // Sweeps the editors of a copy of the fixture, after checking that a plain open and save keeps every
    // byte; the number of actions swept, 0 for a file the program does not open.
    int SweepFixture(const QString& fixture, const char* folder = VESSA_FIXTURES_DIR) {
        const QString path = CopyOf(fixture, folder);
        const QByteArray original = FileBytes(path);
        CWinQueryDocument* owner = Open(path);
        if (owner == nullptr) return 0;
        EXPECT_TRUE(owner->DoFileSave());
        EXPECT_TRUE(AllWritesEnded());
        if (!kRepairedFixtures.contains(fixture)) {
            EXPECT_TRUE(FileBytes(path) == original) << "an open and save changed the file";
        }
        int actions = 0;
        for (CActionItem* item : dynamic_cast<CActionsWindow*>(owner->GetView())->GetActionItemList())
            actions += HasSweptEditor(*item) ? 1 : 0;
        owner->OnCloseDocument();
        FlushDeletes();
        if (actions > 0)
            SweepEditorsOf(
                path, [this](const QString& file) { return Open(file); }, HasSweptEditor);
        return actions;
    }

    FakeDataSourceBrowser browser_;
    MessageBoxRecorder boxes_;
};

TEST_F(EditorSweepTest, OpeningAndClosingEveryEditorOfTheSweepFixtureChangesNoByte) {
    EXPECT_EQ(SweepFixture(kSweepFixture, GeneratedFixturesDir()), 153);
    // Besides the report of the Branches the server refuses, which each open shows: the question where
    // the Branch's missing target is, answered No, and the warning of the destination this file lacks;
    // then the question for each Branch that holds a text form in its target.
    QStringList asked;
    for (const QString& text : boxes_.texts)
        if (!text.contains("the server will refuse these actions")) asked << text;
    ASSERT_EQ(asked.size(), 2 + 8) << asked.join("\n--\n").toStdString();
    EXPECT_TRUE(asked[0].contains("Caf\u00e9Y.vaf")) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].contains("Nowhere")) << asked[1].toStdString();
}

TEST_F(EditorSweepTest, OpeningAndClosingEveryEditorOfTheOtherFixturesChangesNoByte) {
    int swept = 0;
    for (const QString& fixture : FixtureApplicationFiles()) {
        SCOPED_TRACE(fixture.toStdString());
        swept += SweepFixture(fixture);
    }
    EXPECT_GT(swept, 20) << "the fixtures hold actions of the swept types";
}

// editor-sweep.vaf open in the program, its actions' editors at hand.
class SweepFixtureTest : public EditorSweepTest {
  protected:
    void SetUp() override {
        EditorSweepTest::SetUp();
        owner_ = Open(CopyOf(kSweepFixture, GeneratedFixturesDir()));
        ASSERT_NE(owner_, nullptr) << boxes_.texts.join('\n').toStdString();
        boxes_.texts.clear();  // the report of the Branches the server would refuse
    }
    CActionItem* Item(const QString& name) { return ActionNamed(owner_, name); }
    CActionWindow* OpenEditor(const QString& name) {
        CActionItem* item = Item(name);
        if (item == nullptr) return nullptr;
        dynamic_cast<CActionsWindow*>(owner_->GetView())->OpenAction(item);
        return item->GetEditorWindow();
    }
    QByteArray Stored(const QString& name, int32_t property) {
        CText text;
        Item(name)->GetSpecification()->GetProperty(text, property, 0);
        return QByteArray(text.GetText(), int(text.GetCharacterCount()));
    }

    CWinQueryDocument* owner_ = nullptr;
};

struct EditedTextCase {
    const char* action;
    int32_t property;
    int control;
};
const EditedTextCase kEditedTexts[] = {
    {"Script", script_property::kScriptText, CScriptActionWindow::kScriptEdit},
    {"Mail", mail_property::kBody, CTEmailActionWindow::kMessageEdit},
    {"Write", file_property::kAccess, CFileActionWindow::kDataEdit},
};

// A line typed into a multi-line text ends as the text's other lines end, whichever end they use.
TEST_F(SweepFixtureTest, AnEditedTextKeepsTheLineEndsItWasStoredWith) {
    for (const EditedTextCase& each : kEditedTexts) {
        for (const char* form : {"CRLF", "LF", "CR"}) {
            const QString name = QString("%1 %2").arg(each.action, form);
            SCOPED_TRACE(name.toStdString());
            const QByteArray before = Stored(name, each.property);
            const QByteArray lineEnd = QByteArray(form) == "CRLF" ? "\r\n"
                                       : QByteArray(form) == "LF" ? "\n"
                                                                  : "\r";
            ASSERT_TRUE(before.contains(lineEnd));
            CActionWindow* editor = OpenEditor(name);
            ASSERT_NE(editor, nullptr);
            auto* field = qobject_cast<QPlainTextEdit*>(FindControl(editor, each.control));
            ASSERT_NE(field, nullptr);
            field->appendPlainText("added");  // a line break and a line
            editor->SaveAction();
            EXPECT_EQ(Stored(name, each.property), before + lineEnd + "added");
            EXPECT_TRUE(owner_->IsModified());
            editor->CloseFrame();
            FlushDeletes();
        }
    }
}

// The Java page's limits bound typing only: the stored class, server and port show whole, and a field
// emptied takes no more than its limit by typing.
TEST_F(SweepFixtureTest, FieldLimitsBoundTypingNotTheTextsShown) {
    CActionWindow* editor = OpenEditor("Java");
    ASSERT_NE(editor, nullptr);
    const struct {
        int control;
        int stored;
        int limit;
    } fields[] = {{CExternalActionView::kPathEdit, 200, 128},
                  {CExternalActionView::kServerEdit, 160, 128},
                  {CExternalActionView::kPortEdit, 44, 16}};
    for (const auto& each : fields) {
        auto* field = qobject_cast<QLineEdit*>(FindControl(editor, each.control));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().size(), each.stored);
        field->clear();
        for (int typed = 0; typed <= each.limit; ++typed) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            QApplication::sendEvent(field, &key);
        }
        EXPECT_EQ(field->text().size(), each.limit);
    }
    EXPECT_TRUE(boxes_.texts.isEmpty()) << "a key at the limit only beeps";
    owner_->SetModified(false);
}

// Pasting more than a field takes keeps what fits and says so.
TEST_F(SweepFixtureTest, ATextCutToTheFieldsLimitSaysSo) {
    CActionWindow* editor = OpenEditor("Mail CRLF");
    ASSERT_NE(editor, nullptr);
    auto* subject = qobject_cast<QLineEdit*>(FindControl(editor, CTEmailActionWindow::kSubjectEdit));
    ASSERT_NE(subject, nullptr);
    subject->clear();
    QApplication::clipboard()->setText(QString(121 * 1024, 'p'));
    subject->paste();
    EXPECT_EQ(subject->text().size(), subject->maxLength());
    ASSERT_TRUE(WaitFor([&] { return !boxes_.texts.isEmpty(); }));
    EXPECT_TRUE(boxes_.texts.first().contains(QString::number(subject->maxLength())));
    owner_->SetModified(false);
}

TEST_F(SweepFixtureTest, ALoadedTextLongerThanAFieldTakesByTypingIsShownAndKeptWhole) {
    for (const auto& [name, control, length] :
         {std::tuple{"Long subject", int(CTEmailActionWindow::kSubjectEdit), 40000},
          std::tuple{"Read long name", int(CFileActionWindow::kFileEdit), 300},
          std::tuple{"Read long name", int(CFileActionWindow::kStoreVariableEdit), 300}}) {
        SCOPED_TRACE(name);
        CActionWindow* editor = OpenEditor(name);
        ASSERT_NE(editor, nullptr);
        auto* field = qobject_cast<QLineEdit*>(FindControl(editor, control));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().size(), length);
        editor->CloseFrame();
        FlushDeletes();
    }
    EXPECT_FALSE(owner_->IsModified());
}

// A read range typed with a character the stored range's encoding cannot hold is stored in UTF-8.
TEST_F(SweepFixtureTest, TheReadRangeFallsBackToUtf8) {
    auto* file = dynamic_cast<TFileQuerySpecification*>(Item("Read long name")->GetSpecification());
    ASSERT_NE(file, nullptr);
    file->access = CText("%\xe9.$");  // windows-1252
    CActionWindow* editor = OpenEditor("Read long name");
    ASSERT_NE(editor, nullptr);
    auto* from = qobject_cast<QLineEdit*>(FindControl(editor, CFileActionWindow::kFromEdit));
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->text(), QString::fromUtf8("\xc3\xa9"));
    from->setText(QString::fromUtf8("\xc5\x91"));
    editor->SaveAction();
    EXPECT_EQ(QByteArray(file->access.GetText()), QByteArray("%\xc5\x91.$"));
}

// An assignment whose scope alone is edited keeps its value's bytes, line ends included; an edited value
// keeps the line end the stored one used.
TEST_F(SweepFixtureTest, AnAssignmentKeepsTheLineEndsOfItsValue) {
    for (const char* name : {"Assign", "Assign Mixed", "Assign Long"}) {
        SCOPED_TRACE(name);
        auto* specification = dynamic_cast<TAssignSpecification*>(Item(name)->GetSpecification());
        ASSERT_NE(specification, nullptr);
        const CText& value = specification->GetAssignItems().GetAt(0)->value;
        const QByteArray before(value.GetText(), int(value.GetCharacterCount()));
        CActionWindow* editor = OpenEditor(name);
        ASSERT_NE(editor, nullptr);
        auto* grid = editor->findChild<CAssignGridListCtrl*>();
        ASSERT_NE(grid, nullptr);
        grid->SetCellText(0, CAssignGridListCtrl::kScopeColumn, "Cookie");
        editor->SaveAction();
        const CText& scoped = specification->GetAssignItems().GetAt(0)->value;
        EXPECT_EQ(QByteArray(scoped.GetText(), int(scoped.GetCharacterCount())), before);
        EXPECT_STREQ(specification->GetAssignItems().GetAt(0)->scope, "Cookie");
        editor->CloseFrame();
        FlushDeletes();
    }
    CActionWindow* editor = OpenEditor("Assign");
    ASSERT_NE(editor, nullptr);
    auto* grid = editor->findChild<CAssignGridListCtrl*>();
    ASSERT_NE(grid, nullptr);
    grid->SetCellText(0, CAssignGridListCtrl::kValueColumn, "hello\r\nwide\r\nworld");
    editor->SaveAction();
    const CText& edited = dynamic_cast<TAssignSpecification*>(Item("Assign")->GetSpecification())
                              ->GetAssignItems()
                              .GetAt(0)
                              ->value;
    EXPECT_EQ(QByteArray(edited.GetText(), int(edited.GetCharacterCount())), "hello\nwide\nworld");
    owner_->SetModified(false);
}

// A quote typed into a cookie's path or domain cannot end the attribute in the @ASSIGN tag.
TEST_F(SweepFixtureTest, CookiePathAndDomainQuotesCannotBreakTheTag) {
    CActionWindow* editor = OpenEditor("Assign");
    ASSERT_NE(editor, nullptr);
    auto* specification = dynamic_cast<TAssignSpecification*>(Item("Assign")->GetSpecification());
    ASSERT_NE(specification, nullptr);
    // As the cookie's property page stores it.
    strcpy(specification->GetAssignItems().GetAt(1)->path, "/a\"b");
    strcpy(specification->GetAssignItems().GetAt(1)->domain, "x\" y=\"z");
    dynamic_cast<CAssignActionWindow*>(editor)->LoadAction(
        Item("Assign"), CActionWindow::ItemListData(editor->GetItemList()));
    auto* grid = editor->findChild<CAssignGridListCtrl*>();
    ASSERT_NE(grid, nullptr);
    grid->SetCellText(1, CAssignGridListCtrl::kValueColumn, "2");
    editor->SaveAction();
    CText html;
    specification->GetResultsHtml(html);
    const QString tags = QString::fromUtf8(html.GetText());
    EXPECT_TRUE(tags.contains("PATH=\"/a<@DQ>b\"")) << tags.toStdString();
    EXPECT_TRUE(tags.contains("DOMAIN=\"x<@DQ> y=<@DQ>z\"")) << tags.toStdString();
    owner_->SetModified(false);
}

}  // namespace
