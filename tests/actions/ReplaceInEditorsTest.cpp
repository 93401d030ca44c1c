#include "EditorSweepSupport.h"
#include "shell/DataSourceBrowserDouble.h"

#include "app/ActionEditors.h"
#include "controls/JoinDialogs.h"
#include "editors/EditorWindows.h"
#include "editors/FindDialog.h"
#include "editors/ReplaceDialog.h"
#include "platform/DialogControls.h"
#include "shell/DocTemplates.h"
#include "shell/resources/AppFileIds.h"

#include <QAbstractButton>
#include <QFileDevice>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using namespace find_control;

// An action of a fixture and a text its editor shows in a field or a grid cell: Replace All in the editor's
// window replaces every occurrence the window holds. The replacement never contains the text found.
struct EditorReplaceCase {
    const char* fixture;  // under the kept fixtures, or the generated sweep file when null
    const char* action;
    const char* find;
    const char* replacement;
};
const EditorReplaceCase kEditorCases[] = {
    {nullptr, "Script CRLF", "total", "sum"},      // a multi-line text
    {nullptr, "Mail CRLF", "customer", "client"},  // the message
    {nullptr, "Write CRLF", "folder", "dir"},      // the file name
    {nullptr, "Assign", "hello", "hi"},            // a value cell
    {nullptr, "For", "ARG n", "ARG m"},            // the end value
    {nullptr, "Java", "ARG item", "ARG thing"},    // an argument cell
    {"actions/editors.vaf", "Export", "orders", "sales"},
    {"db-specs/database-actions.vaf", "Search", "ARG name", "ARG who"},  // a criteria cell
    {"db-specs/database-actions.vaf", "Delete", "ARG name", "ARG who"},
    {"db-specs/database-actions.vaf", "Insert", "ARG name", "ARG who"},  // a value cell
    {"db-specs/database-actions.vaf", "Update", "ARG name", "ARG who"},
    {"db-specs/database-actions.vaf", "Custom", "ARG name", "ARG who"},  // the SQL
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
        }
        return owner;
    }
    // Runs Replace All of the scope on the dialog's search context; the count message it ends with.
    static QString ReplaceAll(CReplaceDialog& dialog, const QString& find, const QString& replacement,
                              MessageBoxRecorder& boxes) {
        dialog.OnInitDialog();
        static_cast<QLineEdit*>(FindControl(&dialog, kFindText))->setText(find);
        static_cast<QLineEdit*>(FindControl(&dialog, kReplaceText))->setText(replacement);
        boxes.answer = IDYES;
        dialog.OnReplaceAll();
        return boxes.texts.isEmpty() ? QString() : boxes.texts.last();
    }
    static QString CountMessage(qsizetype count) {
        return count == 0 ? QStringLiteral("Replaced 0 occurrence.")
                          : QStringLiteral("Replaced all occurrences (%1).").arg(count);
    }

    FakeDataSourceBrowser browser_;
    AcceptShownDialogs<CNotJoinedTablesDlg> unjoinedTables_;
    QString path_;
};

// How an editor's target meets the replacements: takes them, its controls are disabled, or its file is
// read-only.
enum class Target { kTakes, kLocked, kReadOnlyFile };

// Replace All in an editor's window: the count it reports is what the saved file lost of the text found; a
// refusal says why, changes no byte and leaves the file unmarked.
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
                EXPECT_GT(replaced, 0);
            else
                EXPECT_TRUE(boxes.texts.contains(why)) << boxes.texts.join('\n').toStdString();
            owner->SetModified(false);
            owner->OnCloseDocument();
            FlushDeletes();
        }
    }
}

}  // namespace
