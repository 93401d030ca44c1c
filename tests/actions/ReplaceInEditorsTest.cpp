#include "EditorSweepSupport.h"
#include "shell/HeldWrites.h"
#include "shell/DataSourceBrowserDouble.h"

#include "actions/AssignActionWindow.h"
#include "actions/CustomSQLActionWindow.h"
#include "actions/SearchActionWindow.h"
#include "app/ActionEditors.h"
#include "controls/JoinDialogs.h"
#include "editors/EditorWindows.h"
#include "editors/FindDialog.h"
#include "editors/ReplaceDialog.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/ConditionRows.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/MailSpecification.h"
#include "model/specs/ScriptSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "platform/PropertySheet.h"
#include "shell/DocTemplates.h"
#include "shell/resources/AppFileIds.h"

#include <QAbstractButton>
#include <QFileDevice>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using namespace find_control;

// An action of a fixture and a text its editor shows in fields or grid cells: Replace All in the editor's
// window replaces every occurrence the window shows, wherever the focus is. The replacement never contains
// the text found.
struct EditorReplaceCase {
    const char* fixture;  // under the kept fixtures, or the generated sweep file when null
    const char* action;
    const char* find;
    const char* replacement;
    int shown;  // the occurrences the editor shows
};
const EditorReplaceCase kEditorCases[] = {
    {nullptr, "Script CRLF", "total", "sum", 2},      // a multi-line text
    {nullptr, "Mail CRLF", "customer", "client", 1},  // the message
    {nullptr, "Write CRLF", "folder", "dir", 1},      // the file name
    {nullptr, "Assign", "hello", "hi", 1},            // a value cell
    {nullptr, "For", "ARG n", "ARG m", 1},            // the end value
    {nullptr, "Java", "ARG item", "ARG thing", 1},    // an argument cell
    {nullptr, "If CRLF", "ARG a", "ARG z", 1},        // a condition typed without rows
    {"actions/editors.vaf", "Export", "orders", "sales", 1},
    {"db-specs/database-actions.vaf", "Search", "ARG name", "ARG who", 1},  // a criteria cell
    {"db-specs/database-actions.vaf", "Delete", "ARG name", "ARG who", 1},
    {"db-specs/database-actions.vaf", "Insert", "ARG name", "ARG who", 1},  // a value cell
    {"db-specs/database-actions.vaf", "Update", "ARG name", "ARG who", 2},  // a criteria and a value cell
    {"db-specs/database-actions.vaf", "Custom", "ARG name", "ARG who", 1},  // the SQL
};

// The program with the action editors and the text editors registered; each file opens from a writable
// copy.
class ReplaceInEditorsTest : public StartedAppTest {
  protected:
    void SetUp() override {
        InstallActionEditors();
        InstallEditorWindows();
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        RemoveEditorWindows();
        RemoveActionEditors();
        SetApplicationFileViewFactory({});
    }

    // A writable copy of the case's fixture, opened and saved once, so that its bytes are the program's.
    CWinQueryDocument* OpenCopy(const char* fixture) {
        const char* folder = fixture != nullptr ? VESSA_FIXTURES_DIR : GeneratedFixturesDir();
        const QString name = fixture != nullptr ? QString::fromUtf8(fixture) : kSweepFixture;
        path_ = Folder() + "/replaced.vaf";
        QFile::remove(path_);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(folder) + "/" + name, path_));
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        auto* owner = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path_));
        if (owner != nullptr) {
            EXPECT_TRUE(owner->DoFileSave());
            EXPECT_TRUE(AllWritesEnded());
        }
        return owner;
    }
    // Runs Replace All of the scope on the dialog's search context; the count message it ends with.
    static QString ReplaceAll(CReplaceDialog& dialog, const QString& find, const QString& replacement,
                              MessageBoxRecorder& boxes, bool regularExpression = false) {
        dialog.OnInitDialog();
        static_cast<QAbstractButton*>(FindControl(&dialog, kRegularExpression))
            ->setChecked(regularExpression);
        static_cast<QLineEdit*>(FindControl(&dialog, kFindText))->setText(find);
        static_cast<QLineEdit*>(FindControl(&dialog, kReplaceText))->setText(replacement);
        boxes.answer = IDYES;
        dialog.OnReplaceAll();
        EXPECT_TRUE(ProcessEventsUntil([&dialog] { return !dialog.IsBusy(); }));
        return boxes.texts.isEmpty() ? QString() : boxes.texts.last();
    }
    static QString CountMessage(qsizetype count) {
        return count == 0 ? QStringLiteral("Replaced 0 occurrences.")
                          : QStringLiteral("Replaced all occurrences (%1).").arg(count);
    }

    FakeDataSourceBrowser browser_;
    AcceptShownDialogs<CNotJoinedTablesDlg> unjoinedTables_;
    QString path_;
};

// How an editor's target meets the replacements: takes them, its controls are disabled, or its file is
// read-only.
enum class Target { kTakes, kLocked, kReadOnlyFile };

// Replace All in an editor's window: the count it reports is what the saved file lost of the text found, and
// it reaches every occurrence the editor shows; a refusal says why, changes no byte and leaves the file
// unmarked.
TEST_F(ReplaceInEditorsTest, ReplaceAllInAnEditorCountsTheReplacementsItsTargetTook) {
    for (const EditorReplaceCase& each : kEditorCases) {
        for (const Target target : {Target::kTakes, Target::kLocked, Target::kReadOnlyFile}) {
            SCOPED_TRACE(std::string(each.action) + " target " + std::to_string(int(target)));
            MessageBoxRecorder boxes;
            CWinQueryDocument* owner = OpenCopy(each.fixture);
            ASSERT_NE(owner, nullptr);
            const QByteArray before = FileBytes(path_);
            if (target == Target::kReadOnlyFile) {
                QFile::setPermissions(path_, QFileDevice::ReadOwner);
                ASSERT_TRUE(owner->RememberFileStatus(QString()));
            }
            CActionItem* item = ActionNamed(owner, each.action);
            ASSERT_NE(item, nullptr);
            dynamic_cast<CActionsWindow*>(owner->GetView())->OpenAction(item);
            CActionWindow* editor = item->GetEditorWindow();
            ASSERT_NE(editor, nullptr);
            if (target == Target::kLocked) editor->setEnabled(false);

            CReplaceDialog dialog;
            dialog.SetSearchScope(editor, nullptr, owner);
            const QString counted = ReplaceAll(dialog, each.find, each.replacement, boxes);
            editor->CloseFrame();
            FlushDeletes();
            const bool refused = target != Target::kTakes;
            EXPECT_EQ(owner->IsModified(), !refused);
            if (!refused) {
                ASSERT_TRUE(owner->DoFileSave());
                EXPECT_TRUE(AllWritesEnded());
            }
            const QByteArray after = FileBytes(path_);
            const qsizetype replaced = before.count(each.find) - after.count(each.find);
            EXPECT_EQ(counted, CountMessage(replaced));
            if (refused) {
                EXPECT_TRUE(after == before) << "a refused replacement changed the file";
            }
            const QString why = target == Target::kLocked
                                    ? "The text was not replaced: the field that holds it cannot be changed."
                                    : path_ + "\nhas read-only attributes and cannot be modified.";
            if (target == Target::kTakes)
                EXPECT_EQ(replaced, each.shown);
            else
                EXPECT_TRUE(boxes.texts.contains(why)) << boxes.texts.join('\n').toStdString();
            owner->SetModified(false);
            owner->OnCloseDocument();
            FlushDeletes();
        }
    }
}

// The first row of a property whose stored text holds the text, from row -1 (a text without rows) on; -2 when
// none does.
int32_t RowHolding(TQuerySpecification& specification, int32_t property, const QString& text) {
    for (int32_t row = -1; row < 64; ++row) {
        CText stored;
        if (specification.GetProperty(stored, property, row) == 0 && TextToString(stored).contains(text))
            return row;
    }
    return -2;
}

// An editor's own find passes over what its action stores in no field of the window (the row limits of
// the table actions), and so its Replace All goes on to every match the window shows; the unshown text
// stays.
TEST_F(ReplaceInEditorsTest, AnEditorsFindPassesOverPropertiesItsWindowDoesNotShow) {
    const struct {
        const char* action;
        int32_t unshown;             // holds the text found; the editor shows it in no field
        int shown;                   // the occurrences the editor shows
        std::vector<int32_t> cells;  // the properties of the grid cells that show them
    } cases[] = {
        {"Delete", search_property::kMaxMatches, 1, {search_property::kValue}},
        {"Delete", search_property::kStartRow, 1, {search_property::kValue}},
        // stored between the criteria and the values
        {"Update", search_property::kMaxMatches, 2, {search_property::kValue, value_property::kValue}},
        {"Update", search_property::kStartRow, 2, {search_property::kValue, value_property::kValue}},
        {"Insert", search_property::kMaxMatches, 1, {value_property::kValue}},
    };
    const QString find = "ARG name";
    const CText unshownText("<@ARG name>");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " property " + std::to_string(c.unshown));
        MessageBoxRecorder boxes;
        CWinQueryDocument* owner = OpenCopy("db-specs/database-actions.vaf");
        ASSERT_NE(owner, nullptr);
        CActionItem* item = ActionNamed(owner, c.action);
        ASSERT_NE(item, nullptr);
        TQuerySpecification& specification = *item->GetSpecification();
        ASSERT_EQ(specification.SetProperty(unshownText, c.unshown, 0), 0);
        dynamic_cast<CActionsWindow*>(owner->GetView())->OpenAction(item);
        CActionWindow* editor = item->GetEditorWindow();
        ASSERT_NE(editor, nullptr);

        CFindDialog finder;
        finder.SetSearchScope(editor, nullptr, owner);
        finder.OnInitDialog();
        static_cast<QLineEdit*>(FindControl(&finder, kFindText))->setText(find);
        static_cast<QAbstractButton*>(FindControl(&finder, kStartAtTop))->setChecked(true);
        for (int step = 0; step <= c.shown; ++step) finder.OnFindNext();
        EXPECT_EQ(boxes.texts, QStringList{"Finished searching for \"ARG name\"."});

        CReplaceDialog replacer;
        replacer.SetSearchScope(editor, nullptr, owner);
        EXPECT_EQ(ReplaceAll(replacer, find, "ARG who", boxes), CountMessage(c.shown));
        editor->SaveAction();
        for (const int32_t cell : c.cells) EXPECT_EQ(RowHolding(specification, cell, find), -2);
        CText stored;
        EXPECT_EQ(specification.GetProperty(stored, c.unshown, 0), 0);
        EXPECT_TRUE(stored.Equal(unshownText)) << TextToString(stored).toStdString();
        editor->CloseFrame();
        FlushDeletes();
        owner->SetModified(false);
        owner->OnCloseDocument();
        FlushDeletes();
    }
}

// A stored text of an action and what it holds: a property (row 0 for a text without rows) and its bytes.
struct StoredText {
    int32_t property;
    int32_t row;
    const char* text;
};

// An editor's find covers what its window shows in the mode the action is in, in the fields that show it,
// and its Replace All replaces exactly that, so that the window's save keeps every replacement: a read
// shows its range in the edits of its counts and not the marks between them, a write to the temporary
// file shows the file as a list entry and not its stored tag, a library's numbered grid shows numbers and
// not the keywords stored with its parameters.
TEST_F(ReplaceInEditorsTest, AnEditorsFindCoversTheTextsItsWindowShowsInTheActionsMode) {
    using namespace file_property;
    const char read = file_mode::kRead;
    const char write = file_mode::kWrite;
    const struct {
        const char* action;  // of the sweep fixture
        char fileMode;       // the mode a File action is given; 0 for another action
        std::vector<StoredText> before;
        const char* find;
        const char* replacement;
        int shown;
        std::vector<StoredText> after;  // once the window has replaced all and saved
    } cases[] = {
        {"Write CRLF",
         read,
         {{kFileName, 0, "in.txt"}, {kAccess, 0, "%0.<@ARG n>"}},
         "ARG n",
         "ARG m",
         1,
         {{kAccess, 0, "%0.<@ARG m>"}}},
        {"Write CRLF",
         read,
         {{kAccess, 0, "%$.-<@ARG n>"}},
         "ARG n",
         "ARG m",
         1,
         {{kAccess, 0, "%$.-<@ARG m>"}}},
        {"Write CRLF",
         read,
         {{kAccess, 0, "%<@ARG n>.<@ARG n>"}},
         "ARG n",
         "ARG m",
         2,
         {{kAccess, 0, "%<@ARG m>.<@ARG m>"}}},
        // the marks of a range are no field's text
        {"Write CRLF",
         read,
         {{kFileName, 0, "in.txt"}, {kAccess, 0, "%5.$"}},
         ".",
         "!",
         1,
         {{kFileName, 0, "in!txt"}, {kAccess, 0, "%5.$"}}},
        // a range its fields would store in another form: a replacement there would rewrite all of it
        {"Write CRLF", read, {{kAccess, 0, "%<@ARG n>"}}, "ARG n", "ARG m", 0, {{kAccess, 0, "%<@ARG n>"}}},
        {"Write CRLF",
         write,
         {{kFileName, 0, "<@TMPFILENAME>"}, {kAccess, 0, "<@TMPFILENAME>"}},
         "TMPFILENAME",
         "TMPNAME",
         1,
         {{kFileName, 0, "<@TMPFILENAME>"}, {kAccess, 0, "<@TMPNAME>"}}},
        {"Library",
         0,
         {{external_property::kValue, 1, "<@ARG customer>"}},
         "customer",
         "client",
         1,
         {{external_property::kKeyword, 1, "customer"}, {external_property::kValue, 1, "<@ARG client>"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " mode " + std::string(1, c.fileMode ? c.fileMode : '-') + " " +
                     c.find);
        MessageBoxRecorder boxes;
        CWinQueryDocument* owner = OpenCopy(nullptr);
        ASSERT_NE(owner, nullptr);
        CActionItem* item = ActionNamed(owner, c.action);
        ASSERT_NE(item, nullptr);
        TQuerySpecification& specification = *item->GetSpecification();
        if (c.fileMode != 0) dynamic_cast<TFileQuerySpecification&>(specification).mode = c.fileMode;
        for (const StoredText& stored : c.before)
            ASSERT_EQ(specification.SetProperty(CText(stored.text), stored.property, stored.row), 0);
        dynamic_cast<CActionsWindow*>(owner->GetView())->OpenAction(item);
        CActionWindow* editor = item->GetEditorWindow();
        ASSERT_NE(editor, nullptr);
        boxes.texts.clear();

        CFindDialog finder;
        finder.SetSearchScope(editor, nullptr, owner);
        finder.OnInitDialog();
        static_cast<QLineEdit*>(FindControl(&finder, kFindText))->setText(c.find);
        static_cast<QAbstractButton*>(FindControl(&finder, kStartAtTop))->setChecked(true);
        for (int step = 0; step <= c.shown; ++step) finder.OnFindNext();
        EXPECT_EQ(boxes.texts, QStringList{QString("Finished searching for \"%1\".").arg(c.find)});

        boxes.texts.clear();
        CReplaceDialog replacer;
        replacer.SetSearchScope(editor, nullptr, owner);
        EXPECT_EQ(ReplaceAll(replacer, c.find, c.replacement, boxes), CountMessage(c.shown));
        EXPECT_FALSE(boxes.texts.join('\n').contains("not replaced")) << boxes.texts.join('\n').toStdString();
        editor->SaveAction();
        for (const StoredText& stored : c.after) {
            CText text;
            EXPECT_EQ(specification.GetProperty(text, stored.property, stored.row), 0);
            EXPECT_EQ(StoredBytes(text), QByteArrayView(stored.text)) << stored.property;
        }
        editor->CloseFrame();
        FlushDeletes();
        owner->SetModified(false);
        owner->OnCloseDocument();
        FlushDeletes();
    }
}

// Replace All through a whole file reaches every text its editors show, conditions typed or made of rows
// and the names of a library's parameters included; the count is what the saved file lost, but for a
// condition text made from rows, which follows them. A text whose field cannot take the replacement stays,
// and the count says that not all were replaced.
TEST_F(ReplaceInEditorsTest, ReplaceAllInAFileReachesEveryTextAndCountsWhatChanged) {
    const std::string tooLong(200, 'v');
    const struct {
        const char* find;
        const char* replacement;
        int replaced;
        int lost;  // by the saved file
        bool all;  // whether every occurrence was replaced
    } cases[] = {
        {"<@ARG a>", "<@ARG z>", 6, 6, true},     // three typed If conditions, three file ranges
        {"customer", "client", 4, 4, true},       // three messages and a library parameter's name
        {"<@VAR x>", "<@VAR y>", 1, 2, true},     // a While row, and the text the rows make follows it
        {"VAR x", tooLong.c_str(), 0, 0, false},  // longer than a condition row takes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        MessageBoxRecorder boxes;
        CWinQueryDocument* owner = OpenCopy(nullptr);
        ASSERT_NE(owner, nullptr);
        const QByteArray before = FileBytes(path_);
        CReplaceDialog dialog;
        dialog.SetSearchScope(nullptr, nullptr, owner);
        const QString counted = ReplaceAll(dialog, c.find, c.replacement, boxes);
        EXPECT_EQ(dialog.GetScope(), CFindDialog::kFile);
        ASSERT_TRUE(owner->DoFileSave());
        EXPECT_TRUE(AllWritesEnded());
        const QByteArray after = FileBytes(path_);
        EXPECT_EQ(before.count(c.find) - after.count(c.find), c.lost);
        if (c.all) {
            EXPECT_EQ(counted, CountMessage(c.replaced));
            EXPECT_EQ(after.count(c.find), 0);
        } else {
            EXPECT_EQ(counted, QStringLiteral("Replaced %1 occurrences. Not every occurrence was replaced: a "
                                              "field that holds one cannot take the new text.")
                                   .arg(c.replaced));
        }
        owner->SetModified(false);
        owner->OnCloseDocument();
        FlushDeletes();
    }
}

std::string Stored(CActionItem& item, int32_t property, int32_t row) {
    CText text;
    item.GetSpecification()->GetProperty(text, property, row);
    return std::string(text.GetText() != nullptr ? text.GetText() : "", text.GetCharacterCount());
}

// The text with "> " at the start of every line: after each line end (a CR LF pair is one), but for the end
// of a text that ends with one.
std::string EachLineQuoted(const std::string& text) {
    std::string out = "> ";
    for (size_t at = 0; at < text.size(); ++at) {
        out += text[at];
        const bool lineEnd =
            text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
        if (lineEnd && at + 1 < text.size()) out += "> ";
    }
    return out;
}

// A line anchor matches once at each line start of an editor's text, whatever its line ends: never between
// a CR and its LF, and there is no line after a last line end.
TEST_F(ReplaceInEditorsTest, ALineAnchorReplacesOncePerLineInAnEditor) {
    const struct {
        const char* action;
        int lines;
        const char* stored;
    } cases[] = {
        {"Script CRLF", 2, "> var total = 0;\r\n> total += 1;\r\n"},
        {"Script LF", 2, "> var total = 0;\n> total += 1;\n"},
        {"Script CR", 2, "> var total = 0;\r> total += 1;\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        MessageBoxRecorder boxes;
        CWinQueryDocument* owner = OpenCopy(nullptr);
        ASSERT_NE(owner, nullptr);
        CActionItem* item = ActionNamed(owner, c.action);
        ASSERT_NE(item, nullptr);
        dynamic_cast<CActionsWindow*>(owner->GetView())->OpenAction(item);
        CActionWindow* editor = item->GetEditorWindow();
        ASSERT_NE(editor, nullptr);
        CReplaceDialog dialog;
        dialog.SetSearchScope(editor, nullptr, owner);
        EXPECT_EQ(ReplaceAll(dialog, "^", "> ", boxes, true), CountMessage(c.lines));
        editor->CloseFrame();
        FlushDeletes();
        EXPECT_EQ(Stored(*item, script_property::kScriptText, 0), c.stored);
        owner->SetModified(false);
        owner->OnCloseDocument();
        FlushDeletes();
    }
}

// Replace All through a file searches every text with its own line ends: a line anchor puts its replacement
// at each line start of scripts, messages, written data, typed conditions and assigned values, and every
// line end stays as it was.
TEST_F(ReplaceInEditorsTest, ALineAnchorThroughAFileKeepsEveryLineEnd) {
    struct Place {
        std::string action;
        int32_t property;
        int32_t row;
    };
    std::vector<Place> places = {{"Assign Mixed", assign_property::kValue, 1},
                                 {"Overwrite Mixed", file_property::kAccess, 0}};
    for (const char* form : {"CRLF", "LF", "CR", "Mixed"}) {
        places.push_back({std::string("Script ") + form, script_property::kScriptText, 0});
        places.push_back({std::string("Mail ") + form, mail_property::kBody, 0});
        places.push_back({std::string("Write ") + form, file_property::kAccess, 0});
        if (std::string(form) != "Mixed")
            places.push_back({std::string("If ") + form, condition_property::kText, 0});
    }
    MessageBoxRecorder boxes;
    CWinQueryDocument* owner = OpenCopy(nullptr);
    ASSERT_NE(owner, nullptr);
    std::vector<std::string> before;
    for (const Place& place : places) {
        CActionItem* item = ActionNamed(owner, QString::fromStdString(place.action));
        ASSERT_NE(item, nullptr) << place.action;
        before.push_back(Stored(*item, place.property, place.row));
        ASSERT_NE(before.back().find_first_of("\r\n"), std::string::npos) << place.action;
    }
    CReplaceDialog dialog;
    dialog.SetSearchScope(nullptr, nullptr, owner);
    ReplaceAll(dialog, "^", "> ", boxes, true);
    for (size_t at = 0; at < places.size(); ++at) {
        CActionItem* item = ActionNamed(owner, QString::fromStdString("> " + places[at].action));
        ASSERT_NE(item, nullptr) << places[at].action << ": the name took the replacement too";
        EXPECT_EQ(Stored(*item, places[at].property, places[at].row), EachLineQuoted(before[at]))
            << places[at].action;
    }
    owner->SetModified(false);
    owner->OnCloseDocument();
    FlushDeletes();
}

// A replacement in one line of a text keeps every other line end as stored, whatever the mix: in every
// field each editor stores, the saved file differs from the old one only by the replaced character. A
// Branch's editor shows its server path only in part: it refuses, and changes nothing.
TEST_F(ReplaceInEditorsTest, AReplacementInOneLineKeepsEveryOtherLineEnd) {
    const struct {
        const char* form;
        QByteArray stored;  // as the sweep fixture holds it in every field of the actions of the form
        const char* find;
    } cases[] = {
        {"LF", "a\nb", "b"},
        {"CRLF", "a\r\nb", "b"},
        {"CR", "a\rb", "b"},
        {"Mixed", "a\r\nb\nc\rd\n\re", "c"},
    };
    for (const auto& c : cases) {
        const QByteArray replaced = QByteArray(c.stored).replace(c.find, "Z");
        for (const char* type : {"Write", "Read", "Mail", "Script", "For", "While", "If", "Java", "Library",
                                 "Command", "Branch"}) {
            const bool shown = QByteArray(type) != "Branch";
            const QString action = QStringLiteral("%1 every %2").arg(type, c.form);
            SCOPED_TRACE(action.toStdString());
            MessageBoxRecorder boxes;
            CWinQueryDocument* owner = OpenCopy(nullptr);
            ASSERT_NE(owner, nullptr);
            const QByteArray before = FileBytes(path_);
            CActionItem* item = ActionNamed(owner, action);
            ASSERT_NE(item, nullptr);
            dynamic_cast<CActionsWindow*>(owner->GetView())->OpenAction(item);
            CActionWindow* editor = item->GetEditorWindow();
            ASSERT_NE(editor, nullptr);
            CReplaceDialog dialog;
            dialog.SetSearchScope(editor, nullptr, owner);
            ReplaceAll(dialog, c.find, "Z", boxes);
            editor->CloseFrame();
            FlushDeletes();
            ASSERT_TRUE(owner->DoFileSave());
            EXPECT_TRUE(AllWritesEnded());
            const QByteArray after = FileBytes(path_);
            EXPECT_EQ(after.count(replaced) > 0, shown) << "whether a field took the replacement";
            EXPECT_EQ(QByteArray(after).replace(replaced, c.stored), before);
            if (!shown) {
                EXPECT_TRUE(boxes.texts.contains(
                    "The text was not replaced: the window does not show the field that holds it."))
                    << boxes.texts.join('\n').toStdString();
            }
            owner->SetModified(false);
            owner->OnCloseDocument();
            FlushDeletes();
        }
    }
}

// An Assign action keeps its assignments twice: as rows and as the tags made from them. Replace All through
// the file, with no editor open, changes both together, and the editor opened afterwards shows rows whose
// tags are the ones stored.
TEST_F(ReplaceInEditorsTest, ReplaceAllChangesAnAssignmentAndItsStoredTagTogether) {
    const struct {
        const char* find;
        const char* replacement;
    } cases[] = {
        {"<@ARG visitor>", "<@ARG kunde>"},  // a value
        {"guest9", "kunde9"},                // a name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        CWinQueryDocument* owner = OpenCopy("actions/assign.vaf");
        ASSERT_NE(owner, nullptr);
        CActionItem* item = ActionNamed(owner, "Remember");
        ASSERT_NE(item, nullptr);
        auto* specification = dynamic_cast<TAssignSpecification*>(item->GetSpecification());
        ASSERT_NE(specification, nullptr);
        auto* actions = dynamic_cast<CActionsWindow*>(owner->GetView());
        actions->OpenAction(item);
        auto* editor = dynamic_cast<CAssignActionWindow*>(item->GetEditorWindow());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->Grid().SetCellText(0, CAssignGridListCtrl::kNameColumn, "guest9"));
        ASSERT_TRUE(editor->Grid().SetCellText(0, CAssignGridListCtrl::kValueColumn, "<@ARG visitor>"));
        editor->SaveAction();
        editor->CloseFrame();
        FlushDeletes();
        CText tags;
        specification->GetResultsHtml(tags);
        const QString before = TextToString(tags);
        ASSERT_TRUE(before.contains("'guest9'") && before.contains("<@ARG visitor>")) << before.toStdString();

        MessageBoxRecorder boxes;
        CReplaceDialog dialog;
        dialog.SetSearchScope(nullptr, nullptr, owner);
        EXPECT_EQ(ReplaceAll(dialog, c.find, c.replacement, boxes), CountMessage(1));
        specification->GetResultsHtml(tags);
        QString expected = before;
        expected.replace(c.find, c.replacement);
        EXPECT_EQ(TextToString(tags), expected) << "the stored tag follows its row";

        // Opened and closed untouched, then saved and read again: rows and tags still agree.
        actions->OpenAction(item);
        editor = dynamic_cast<CAssignActionWindow*>(item->GetEditorWindow());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->BuildAssignTags(), expected);
        editor->CloseFrame();
        FlushDeletes();
        ASSERT_TRUE(owner->DoFileSave());
        EXPECT_TRUE(AllWritesEnded());
        const QByteArray saved = FileBytes(path_);
        EXPECT_EQ(saved.count(c.find), 0);
        EXPECT_EQ(saved.count(c.replacement), 2) << "the row and its tag";
        owner->SetModified(false);
        owner->OnCloseDocument();
        FlushDeletes();
    }
}

// The editor's own replacement of one match goes to the field of the property the match was found in,
// whatever page of the editor is in front: the user may turn to another page between the find and the
// replacement. A field the window does not let the user change refuses, and nothing changes.
TEST_F(ReplaceInEditorsTest, AMatchIsReplacedInTheFieldOfItsPropertyWhateverPageIsInFront) {
    const char* const kFieldLocked = "The text was not replaced: the field that holds it cannot be changed.";
    struct Property {
        int32_t id;
        const char* refusal;  // none when the field takes the replacement
    };
    const struct {
        const char* action;
        int pages;  // of the editor's sheet; 0 for an editor without pages
        std::vector<Property> properties;
    } cases[] = {
        // The fixture's Search sums all rows: its start row applies to no row, and its field is locked.
        {"Search",
         4,
         {{search_property::kValue, nullptr},
          {search_property::kMaxMatches, nullptr},
          {search_property::kStartRow, kFieldLocked}}},
        {"Custom",
         2,
         {{custom_property::kSql, nullptr},
          {custom_property::kMaxMatches, nullptr},
          {custom_property::kStartRow, nullptr}}},
        {"Update", 0, {{search_property::kValue, nullptr}, {value_property::kValue, nullptr}}},
        {"Delete", 0, {{search_property::kValue, nullptr}}},
        {"Insert", 0, {{value_property::kValue, nullptr}}},
    };
    // The texts of the fields that the fixture's actions leave empty.
    const std::pair<int32_t, const char*> filled[] = {
        {search_property::kMaxMatches, "<@ARG top>"},
        {search_property::kStartRow, "<@ARG first>"},
        {custom_property::kMaxMatches, "<@ARG top>"},
        {custom_property::kStartRow, "<@ARG first>"},
    };
    for (const auto& c : cases) {
        for (int front = 0; front < std::max(c.pages, 1); ++front) {
            for (const Property& property : c.properties) {
                SCOPED_TRACE(std::string(c.action) + " page " + std::to_string(front) + " property " +
                             std::to_string(property.id));
                MessageBoxRecorder boxes;
                CWinQueryDocument* owner = OpenCopy("db-specs/database-actions.vaf");
                ASSERT_NE(owner, nullptr);
                CActionItem* item = ActionNamed(owner, c.action);
                ASSERT_NE(item, nullptr);
                TQuerySpecification& specification = *item->GetSpecification();
                for (const auto& [id, text] : filled) {
                    if (id == property.id) {
                        ASSERT_EQ(specification.SetProperty(CText(text), id, 0), 0);
                    }
                }
                const int32_t row = RowHolding(specification, property.id, "ARG");
                ASSERT_GE(row, -1) << "the fixture's action holds no text to find there";
                CText stored;
                specification.GetProperty(stored, property.id, row);
                const QString before = TextToString(stored);
                dynamic_cast<CActionsWindow*>(owner->GetView())->OpenAction(item);
                CActionWindow* editor = item->GetEditorWindow();
                ASSERT_NE(editor, nullptr);
                PropertySheet* sheet = nullptr;
                if (auto* search = dynamic_cast<CSearchActionWindow*>(editor)) sheet = search->Sheet();
                if (auto* custom = dynamic_cast<CCustomSQLActionWindow*>(editor)) sheet = custom->Sheet();
                ASSERT_EQ(sheet != nullptr, c.pages > 0);
                if (sheet != nullptr) {
                    ASSERT_EQ(sheet->PageCount(), c.pages);
                    ASSERT_TRUE(sheet->SetActivePage(front));
                }
                const int position = int(before.indexOf("ARG"));
                CActionMatch match;
                match.SetProperty(property.id, row);
                match.SetMatch(position, 3);
                const QString after = QString(before).replace(position, 3, "VAR");

                EXPECT_EQ(editor->ReplaceFoundText(match, after, "VAR"), property.refusal == nullptr);
                editor->SaveAction();
                specification.GetProperty(stored, property.id, row);
                EXPECT_EQ(TextToString(stored), property.refusal == nullptr ? after : before);
                EXPECT_EQ(boxes.texts,
                          property.refusal == nullptr ? QStringList() : QStringList{property.refusal});
                editor->CloseFrame();
                FlushDeletes();
                owner->SetModified(false);
                owner->OnCloseDocument();
                FlushDeletes();
            }
        }
    }
}

}  // namespace
