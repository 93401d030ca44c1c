// The builders' windows at every main window size and font the editors are checked at: each opens inside
// the workspace showing every control of every page, and follows a font changed while it is open.

#include "BuildersAppTest.h"
#include "FallbackIconTheme.h"
#include "LayoutCheck.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionItem.h"
#include "actions/ActionsWindow.h"
#include "actions/resources/ActionIds.h"
#include "builders/RecordBuilderChildWnd.h"
#include "builders/RecordBuilderDocument.h"
#include "builders/RecordBuilderWindow.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderChildWnd.h"
#include "builders/SearchBuilderView.h"
#include "platform/MdiChildFrame.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

#include <QFile>
#include <QFileDevice>
#include <QToolBar>
#include <QToolButton>

namespace {

// Fixtures holding a builder of each kind, with columns chosen.
constexpr const char* kBuilderFiles[] = {"search-builder.vaf", "new-customer.vaf"};

// Each test runs the same cycle: OpenBuilderOf opens a file's builder, its controls are measured,
// and CloseFrame with FlushDeletes ends it before the next file or font is tried.
class BuilderLayoutTest : public BuildersAppTest {
  protected:
    // The window of the file's builder, open and shown; nullptr with a failure.
    CActionWindow* OpenBuilderOf(const char* name) {
        // The tests ask for the same file once per size or font, so the copy is made on the first
        // call and reused after that; QFile::copy would fail on a path that exists.
        const QString path = Folder() + "/" + name;
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/builders/" + name, path));
            // QFile::copy hands the source's permissions on to the copy, so a read-only fixture
            // would give a read-only file; the owner's write permission is added to prevent that.
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        }
        auto* owner = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path));
        EXPECT_NE(owner, nullptr);
        // The helper returns a pointer, and ASSERT macros work only in functions returning void,
        // so a failed expectation is followed by a return of its own.
        if (owner == nullptr) return nullptr;
        auto* actions = dynamic_cast<CActionsWindow*>(owner->GetView());
        // The first search or new record builder in the list is the one returned; actions of other
        // types before it are skipped, and a second builder in the same file would not be reached.
        for (CActionItem* item : actions->GetActionItemList()) {
            if (item->GetType() != action_type::kSearchBuilder &&
                item->GetType() != action_type::kNewRecordBuilder)
                continue;
            actions->OpenAction(item);
            CActionWindow* editor = item->GetEditorWindow();
            MdiChildFrame* frame = editor != nullptr ? editor->ParentFrame() : nullptr;
            EXPECT_TRUE(frame != nullptr && WaitFor([&] { return frame->isVisible(); }));
            // An editor that is missing or has no frame gives nullptr. A frame that does not
            // become visible in time fails the test, yet its editor is still returned.
            return frame != nullptr ? editor : nullptr;
        }
        ADD_FAILURE() << "no builder in " << name;
        return nullptr;
    }
    // The builder's own controls; its frame's toolbar is the frame's business.
    static void ExpectShowsAll(CActionWindow* builder) {
        // The frame is used without a check, so the builder must be one that OpenBuilderOf
        // returned. The clipped controls are compared as text, which puts them into the failure
        // message.
        const MdiChildFrame* frame = builder->ParentFrame();
        EXPECT_EQ(ClippedControls(builder), "");
        EXPECT_TRUE(LiesInsideWorkspace(frame))
            << frame->width() << 'x' << frame->height() << " at " << frame->x() << ',' << frame->y() << " in "
            << frame->parentWidget()->width() << 'x' << frame->parentWidget()->height();
    }
};

TEST_F(BuilderLayoutTest, EveryBuilderOpensInsideTheWorkspaceShowingAllItsPages) {
    // Not the full product of sizes and fonts: every size is tried at the test font, and the other
    // fonts only at the small screen size. Three sizes and four fonts, the test font among them,
    // would give 3 + 3 = 6 settings instead of 12.
    QList<std::pair<QSize, FontVariant>> settings;
    for (const QSize mainWindow : kMainWindowSizes) settings.append({mainWindow, kTestFont});
    for (const FontVariant& variant : kFontVariants)
        if (variant.name != kTestFont.name) settings.append({kSmallScreenMainWindowSize, variant});
    for (const auto& [mainWindow, variant] : settings)
        for (const char* name : kBuilderFiles) {
            SCOPED_TRACE(testing::Message() << "main window " << mainWindow.width() << 'x'
                                            << mainWindow.height() << ", " << variant << ", " << name);
            // Font and window size are both set before the builder opens, so its first layout
            // already has to fit them. The font object lives until the end of the pass, after the
            // builder is closed.
            const ScaledApplicationFont font(variant);
            frame_->resize(mainWindow);
            CActionWindow* builder = OpenBuilderOf(name);
            ASSERT_NE(builder, nullptr);
            ExpectShowsAll(builder);
            builder->CloseFrame();
            FlushDeletes();
        }
}

// Each builder's toolbar shows every command, as an icon, and the Build Actions button at every font: none
// waits behind the toolbar's overflow button.
TEST_F(BuilderLayoutTest, EveryBuilderToolBarShowsAllItsCommands) {
    // Declared outside the loops so that it is in force before the first toolbar is created and
    // outlives the last one.
    const FallbackIconTheme icons;
    frame_->resize(kSmallScreenMainWindowSize);
    for (const FontVariant& variant : kFontVariants)
        for (const char* name : kBuilderFiles) {
            SCOPED_TRACE(testing::Message() << variant << ", " << name);
            const ScaledApplicationFont font(variant);
            CActionWindow* builder = OpenBuilderOf(name);
            ASSERT_NE(builder, nullptr);
            auto* toolBar = builder->ParentFrame()->findChild<CBuilderToolBar*>();
            ASSERT_NE(toolBar, nullptr);
            // The search starts at the toolbar's parent, an area ExpectShowsAll does not cover
            // because it looks only under the builder.
            EXPECT_EQ(ClippedControls(toolBar->parentWidget()), "");
            for (QAction* action : toolBar->actions()) {
                // Separators and embedded widgets are actions of the toolbar too, but their widget
                // is no QToolButton; the cast gives nullptr for them and they need no icon.
                if (qobject_cast<QToolButton*>(toolBar->widgetForAction(action)) != nullptr) {
                    EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
                }
            }
            builder->CloseFrame();
            FlushDeletes();
        }
}

TEST_F(BuilderLayoutTest, EveryBuilderFollowsAFontChangedWhileItIsOpen) {
    frame_->resize(kSmallScreenMainWindowSize);
    for (const char* name : kBuilderFiles) {
        SCOPED_TRACE(name);
        CActionWindow* builder = OpenBuilderOf(name);
        ASSERT_NE(builder, nullptr);
        // The builder stays open through this whole loop, so one window goes through the fonts in
        // turn instead of being laid out afresh for each.
        for (const FontVariant& variant : kFontVariants) {
            if (variant.name == kTestFont.name) continue;
            SCOPED_TRACE(testing::Message() << variant);
            const ScaledApplicationFont font(variant);
            ExpectShowsAll(builder);
        }
        builder->CloseFrame();
        FlushDeletes();
    }
}

}  // namespace
