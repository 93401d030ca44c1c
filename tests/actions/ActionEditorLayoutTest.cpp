#include "ActionTestSupport.h"
#include "LayoutCheck.h"
#include "shell/AppTestSupport.h"

#include "actions/ExternalActionWindow.h"
#include "actions/FileActionWindow.h"
#include "app/ActionEditors.h"
#include "platform/DialogControls.h"
#include "platform/MdiChildFrame.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QComboBox>
#include <QFile>
#include <QFileDevice>
#include <QMdiArea>
#include <sstream>
#include <vector>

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
        owner_ = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path));
        ASSERT_NE(owner_, nullptr);
        actions_ = dynamic_cast<CActionsWindow*>(owner_->GetView());
        ASSERT_NE(actions_, nullptr);
    }
    void TearDown() override {
        // The actions added and the choices made in their editors are not to be saved.
        if (owner_ != nullptr) owner_->SetModified(false);
        StartedAppTest::TearDown();
        RemoveActionEditors();
        SetApplicationFileViewFactory({});
    }

    CWinQueryDocument* owner_ = nullptr;
    CActionsWindow* actions_ = nullptr;
};

// An editor as the sweep looks at it: its action type and the choice that shows the controls looked at.
struct EditorView {
    const char* name;
    int32_t actionType;
    int choiceList = 0;  // the drop-down whose choice changes the controls shown; 0 as the editor opens
    int choice = 0;
};

std::vector<EditorView> EditorViews() {
    std::vector<EditorView> views;
    for (const ActionEditor& editorKind : ActionEditors())
        views.push_back({"as it opens", editorKind.actionType});
    views.push_back(
        {"Write", action_type::kFile, CFileActionWindow::kOperationList, CFileActionWindow::kWrite});
    views.push_back(
        {"Delete", action_type::kFile, CFileActionWindow::kOperationList, CFileActionWindow::kDelete});
    for (const auto& [name, type] : {std::pair{"Apple Event", CExternalActionWindow::kAppleEvent},
                                     {"Command Line", CExternalActionWindow::kCommandLine},
                                     {"Java", CExternalActionWindow::kJava}})
        views.push_back({name, action_type::kExternal, CExternalActionWindow::kTypeList, type});
    return views;
}

std::ostream& operator<<(std::ostream& out, const EditorView& view) {
    return out << "action type " << view.actionType << ", " << view.name;
}

std::string Placement(const QWidget* frame) {
    const QWidget* area = frame->parentWidget();
    std::ostringstream text;
    text << "opens at " << frame->geometry().x() << ',' << frame->geometry().y() << ' ' << frame->width()
         << 'x' << frame->height() << " in " << area->width() << 'x' << area->height();
    return text.str();
}

class EditorLayoutSweep : public ActionEditorLayoutTest {
  protected:
    // The view's editor, open and shown; its frame, or nullptr with a failure.
    MdiChildFrame* Open(const EditorView& view) {
        CActionItem* item = AddAction(*actions_, view.actionType, "Layout");
        actions_->OpenAction(item);
        auto* editor = dynamic_cast<CActionWindow*>(item->GetEditorWindow());
        EXPECT_NE(editor, nullptr);
        if (editor == nullptr) return nullptr;
        MdiChildFrame* frame = editor->ParentFrame();
        EXPECT_TRUE(frame != nullptr && WaitFor([&] { return frame->isVisible(); }));
        if (view.choiceList != 0) {
            auto* list = qobject_cast<QComboBox*>(FindControl(editor, view.choiceList));
            EXPECT_NE(list, nullptr);
            if (list != nullptr) list->setCurrentIndex(view.choice);
        }
        return frame;
    }
    void ExpectShowsAll(MdiChildFrame* frame) {
        EXPECT_EQ(ClippedControls(frame), "");
        EXPECT_TRUE(LiesInsideWorkspace(frame)) << Placement(frame);
    }
};

// Each editor view at each main window size with the tests' font, and on the small screen with the other
// fonts.
TEST_F(EditorLayoutSweep, EveryEditorOpensInsideTheWorkspaceShowingAllItsControls) {
    QList<std::pair<QSize, FontVariant>> settings;
    for (const QSize mainWindow : kMainWindowSizes) settings.append({mainWindow, kTestFont});
    for (const FontVariant& variant : kFontVariants)
        if (variant.name != kTestFont.name) settings.append({kSmallScreenMainWindowSize, variant});
    for (const auto& [mainWindow, variant] : settings)
        for (const EditorView& view : EditorViews()) {
            SCOPED_TRACE(testing::Message() << "main window " << mainWindow.width() << 'x'
                                            << mainWindow.height() << ", " << variant << ", " << view);
            const ScaledApplicationFont font(variant);
            frame_->resize(mainWindow);
            MdiChildFrame* frame = Open(view);
            ASSERT_NE(frame, nullptr);
            ExpectShowsAll(frame);
            frame->close();
            FlushDeletes();
        }
}

// A font changed while an editor is open (the desktop's font changed) reaches every control: none keeps
// the size or place it had for the old font, and the frame grows to what the editor needs.
TEST_F(EditorLayoutSweep, EveryEditorFollowsAFontChangedWhileItIsOpen) {
    frame_->resize(kSmallScreenMainWindowSize);
    for (const EditorView& view : EditorViews()) {
        SCOPED_TRACE(testing::Message() << view);
        MdiChildFrame* frame = Open(view);
        ASSERT_NE(frame, nullptr);
        for (const FontVariant& variant : kFontVariants) {
            if (variant.name == kTestFont.name) continue;
            SCOPED_TRACE(testing::Message() << variant);
            const ScaledApplicationFont font(variant);
            ExpectShowsAll(frame);
        }
        frame->close();
        FlushDeletes();
    }
}

}  // namespace
