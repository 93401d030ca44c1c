/*
 * Checks that the main frame takes its actions palette from the factory set by
 * SetActionsPaletteFactory and asks that palette for the current tool's entry. The fake palette
 * knows a single prototype, so one tool gives that item and the others give null. The factory has
 * to be set before the application starts, as the frame makes its bars then.
 */
#include "ActionTreeDoubles.h"
#include "AppTestSupport.h"
#include "shell/MainFrame.h"
#include "shell/Toolbars.h"
#include "shell/resources/AppIds.h"

using namespace AppIds;

namespace {

// A palette with one prototype, for the third type's tool.
class FakePalette : public CFixedToolbar, public IActionsPalette {
  public:
    FakePalette(const QString& title, QWidget* parent) : CFixedToolbar(title, parent) {}
    IActionItem* GetPrototype(int32_t commandId) const override {
        return commandId == int32_t(ID_TOOL_SELECT + 3) ? &prototype : nullptr;
    }
    // Mutable because GetPrototype is const and yet returns a pointer through which the item can
    // be changed.
    mutable FakeActionItem prototype{3};
};

class ActionsPaletteHookTest : public StartedAppTest {
  protected:
    void SetUp() override {
        SetActionsPaletteFactory(
            [](const QString& title, QWidget* parent) { return new FakePalette(title, parent); });
        StartedAppTest::SetUp();
    }
    void TearDown() override {
        // The application ends first, so the factory stays set for as long as a frame exists.
        StartedAppTest::TearDown();
        SetActionsPaletteFactory(nullptr);
    }
};

TEST_F(ActionsPaletteHookTest, TheCurrentToolsEntryIsThePalettesPrototype) {
    auto* palette = dynamic_cast<FakePalette*>(frame_->FindToolBar(CMainFrame::ToolBarKind::Actions));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(frame_->GetCurrentToolEntry(), nullptr);  // Select
    frame_->SetCurrentTool(ID_TOOL_SELECT + 3);
    // Compared by address: the frame must pass on the palette's own item, not a copy.
    EXPECT_EQ(frame_->GetCurrentToolEntry(), &palette->prototype);
    frame_->SetCurrentTool(ID_TOOL_SELECT + 4);
    EXPECT_EQ(frame_->GetCurrentToolEntry(), nullptr);
}

}  // namespace
