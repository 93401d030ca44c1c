#include "ActionTestSupport.h"
#include "LayoutCheck.h"
#include "shell/AppTestSupport.h"

#include "actions/AssignActionWindow.h"
#include "actions/BranchActionWindow.h"
#include "actions/CustomSQLActionWindow.h"
#include "actions/DeleteActionWindow.h"
#include "actions/EmailActionWindow.h"
#include "actions/ExternalActionWindow.h"
#include "actions/FileActionWindow.h"
#include "actions/ForLoopActionWindow.h"
#include "actions/IfElseActionWindow.h"
#include "actions/InsertActionWindow.h"
#include "actions/ScriptActionWindow.h"
#include "actions/SearchActionWindow.h"
#include "actions/TransactionActionWindows.h"
#include "actions/UpdateActionWindow.h"
#include "actions/WhileLoopActionWindow.h"
#include "platform/MdiChildFrame.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QFile>
#include <QFileDevice>
#include <QMdiArea>
#include <functional>

namespace {

struct EditorKind {
    ResourceId editorTemplate;
    int32_t actionType;
    std::function<View*()> make;
};

const EditorKind kEditors[] = {
    {AppIds::IDR_ASSIGN_ACTION, action_type::kAssign, [] { return new CAssignActionWindow; }},
    {AppIds::IDR_BRANCH_ACTION, action_type::kBranch, [] { return new CBranchActionWindow; }},
    {AppIds::IDR_BEGIN_TRANSACTION_ACTION, action_type::kBeginTransaction,
     [] { return new CBeginTransActionWindow; }},
    {AppIds::IDR_END_TRANSACTION_ACTION, action_type::kEndTransaction,
     [] { return new CEndTransActionWindow; }},
    {AppIds::IDR_EXTERNAL_ACTION, action_type::kExternal, [] { return new CExternalActionWindow; }},
    {AppIds::IDR_FILE_ACTION, action_type::kFile, [] { return new CFileActionWindow; }},
    {AppIds::IDR_FOR_LOOP_ACTION, action_type::kForLoop, [] { return new CForLoopActionWindow; }},
    {AppIds::IDR_IF_ELSE_ACTION, action_type::kIf, [] { return new CIfElseActionWindow; }},
    {AppIds::IDR_MAIL_ACTION, action_type::kMail, [] { return new CTEmailActionWindow; }},
    {AppIds::IDR_SCRIPT_ACTION, action_type::kScript, [] { return new CScriptActionWindow; }},
    {AppIds::IDR_WHILE_LOOP_ACTION, action_type::kWhileLoop, [] { return new CWhileLoopActionWindow; }},
    {AppIds::IDR_DELETE_ACTION, action_type::kDelete, [] { return new CDeleteActionWindow; }},
    {AppIds::IDR_INSERT_ACTION, action_type::kInsert, [] { return new CInsertActionWindow; }},
    {AppIds::IDR_UPDATE_ACTION, action_type::kUpdate, [] { return new CUpdateActionWindow; }},
    {AppIds::IDR_SEARCH_ACTION, action_type::kSearch, [] { return new CSearchActionWindow; }},
    {AppIds::IDR_DIRECT_DBMS_ACTION, action_type::kDirectDbms, [] { return new CCustomSQLActionWindow; }},
};

// The program with every action editor installed as at run time and shop.vaf open in its actions window.
class ActionEditorLayoutTest : public StartedAppTest {
  protected:
    void SetUp() override {
        for (const EditorKind& kind : kEditors) SetActionWindowViewFactory(kind.editorTemplate, kind.make);
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        const QString path = Folder() + "/shop.vaf";
        ASSERT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/actions/shop.vaf", path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        auto* owner = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path));
        ASSERT_NE(owner, nullptr);
        actions_ = dynamic_cast<CActionsWindow*>(owner->GetView());
        ASSERT_NE(actions_, nullptr);
        frame_->resize(kFirstMainWindowSize);
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        for (const EditorKind& kind : kEditors) SetActionWindowViewFactory(kind.editorTemplate, {});
        SetApplicationFileViewFactory({});
    }

    CActionsWindow* actions_ = nullptr;
};

TEST_F(ActionEditorLayoutTest, EveryEditorOpensInsideTheWorkspaceShowingAllItsControls) {
    for (const EditorKind& kind : kEditors) {
        CActionItem* item = AddAction(*actions_, kind.actionType, "Layout");
        actions_->OpenAction(item);
        auto* editor = dynamic_cast<CActionWindow*>(item->GetEditorWindow());
        ASSERT_NE(editor, nullptr) << kind.actionType;
        MdiChildFrame* frame = editor->ParentFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));
        EXPECT_EQ(ClippedControls(frame), "") << "action type " << kind.actionType;
        const QWidget* area = frame->parentWidget();
        EXPECT_TRUE(LiesInsideWorkspace(frame))
            << "action type " << kind.actionType << " opens at " << frame->geometry().x() << ','
            << frame->geometry().y() << ' ' << frame->width() << 'x' << frame->height() << " in "
            << area->width() << 'x' << area->height();
        frame->close();
        FlushDeletes();
    }
}

}  // namespace
