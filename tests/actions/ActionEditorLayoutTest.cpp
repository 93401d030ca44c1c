#include "ActionTestSupport.h"
#include "LayoutCheck.h"
#include "shell/AppTestSupport.h"

#include "app/ActionEditors.h"
#include "platform/MdiChildFrame.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QFile>
#include <QFileDevice>
#include <QMdiArea>

namespace {

// The program with every action editor installed as at run time and shop.vaf open in its actions window.
class ActionEditorLayoutTest : public StartedAppTest {
  protected:
    void SetUp() override {
        InstallActionEditors();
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
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        RemoveActionEditors();
        SetApplicationFileViewFactory({});
    }

    CActionsWindow* actions_ = nullptr;
};

// Each editor at each main window size with the tests' font, and on the small screen with larger fonts.
TEST_F(ActionEditorLayoutTest, EveryEditorOpensInsideTheWorkspaceShowingAllItsControls) {
    QList<std::pair<QSize, FontVariant>> settings;
    for (const QSize mainWindow : kMainWindowSizes) settings.append({mainWindow, kTestFont});
    for (const FontVariant& variant : kFontVariants)
        if (variant.name != kTestFont.name) settings.append({kSmallScreenMainWindowSize, variant});
    for (const auto& [mainWindow, variant] : settings)
        for (const ActionEditor& editorKind : ActionEditors()) {
            SCOPED_TRACE(testing::Message() << "main window " << mainWindow.width() << 'x'
                                            << mainWindow.height() << ", " << variant);
            const ScaledApplicationFont font(variant);
            frame_->resize(mainWindow);
            CActionItem* item = AddAction(*actions_, editorKind.actionType, "Layout");
            actions_->OpenAction(item);
            auto* editor = dynamic_cast<CActionWindow*>(item->GetEditorWindow());
            ASSERT_NE(editor, nullptr) << editorKind.actionType;
            MdiChildFrame* frame = editor->ParentFrame();
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));
            EXPECT_EQ(ClippedControls(frame), "") << "action type " << editorKind.actionType;
            const QWidget* area = frame->parentWidget();
            EXPECT_TRUE(LiesInsideWorkspace(frame))
                << "action type " << editorKind.actionType << " opens at " << frame->geometry().x() << ','
                << frame->geometry().y() << ' ' << frame->width() << 'x' << frame->height() << " in "
                << area->width() << 'x' << area->height();
            frame->close();
            FlushDeletes();
        }
}

// A font grown while an editor with a property sheet is open (the desktop's font changed) reaches every
// control: none keeps the size it had for the old font, and the frame grows to what each page needs.
TEST_F(ActionEditorLayoutTest, SheetEditorsFollowAFontGrownWhileTheyAreOpen) {
    frame_->resize(kSmallScreenMainWindowSize);
    for (const int32_t actionType : {action_type::kSearch, action_type::kDirectDbms}) {
        SCOPED_TRACE(actionType);
        CActionItem* item = AddAction(*actions_, actionType, "Layout");
        actions_->OpenAction(item);
        auto* editor = dynamic_cast<CActionWindow*>(item->GetEditorWindow());
        ASSERT_NE(editor, nullptr);
        MdiChildFrame* frame = editor->ParentFrame();
        ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));
        {
            const ScaledApplicationFont font({"half as large again", 1.5, 100});
            EXPECT_EQ(ClippedControls(frame), "");
        }
        frame->close();
        FlushDeletes();
    }
}

}  // namespace
