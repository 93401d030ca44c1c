/*
 * Drives the properties bar of the main frame with probe pages and watches what the bar does to
 * them. Pages reach the sheet either straight through the bar or through the frame, which adds a
 * caption and takes account of whether the bar is visible. The fixture owns the pages and the
 * sheet only borrows them, so a page with a shorter life must be taken out before it ends. When no
 * page is set, the sheet falls back to its default page, and several tests use that state to prove
 * that pages were removed.
 */
#include "AppTestSupport.h"
#include "platform/Bars.h"
#include "shell/PropertiesBar.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace AppIds;

namespace {

// A page with one field in one edit; counts how often its controls were made and refreshed.
class ProbePage : public CPropertyDlgPage {
  public:
    // All probes pass the same dialog id, so two of them side by side give two tabs with the same
    // caption, "General".
    explicit ProbePage(BarSize size = BarSize::Standard)
        : CPropertyDlgPage(IDD_ACTION_GENERAL, 0), size(size) {}

    BarSize GetBarSize() const override { return size; }
    void UpdateControls() override {
        ++controlUpdates;
        // Needs CreateControls to have run first: edit is null until then.
        edit->setEnabled(IsEditable());
    }

    BarSize size;
    QLineEdit* edit = nullptr;
    QString field;
    int controlsMade = 0;
    int controlUpdates = 0;

  protected:
    void CreateControls() override {
        ++controlsMade;
        // The page is the parent of the edit and the layout, so Qt deletes them with it.
        edit = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(edit);
    }
    // Ties field to the edit. Tests change field and show the page again to see whether the bar
    // really refreshed it.
    void DoDataExchange(DataExchange& dx) override { dx.Text(edit, field); }
};

class PropertiesBarTest : public StartedAppTest {
  protected:
    void SetUp() override {
        // Comes first, because the lines below already use frame_.
        StartedAppTest::SetUp();
        frame_->show();
        bar_ = frame_->PropertiesDialog();
        ASSERT_NE(bar_, nullptr);
    }
    CPropertyDlgSheet& Sheet() { return bar_->Sheet(); }
    QStringList ShownCaptions() {
        QStringList captions;
        for (int index = 0; index < Sheet().TabControl()->count(); ++index)
            captions << Sheet().TabControl()->tabText(index);
        return captions;
    }
    bool ShowsDefaultPage() {
        // Counts as well as compares, so a default page left standing beside other pages does not
        // pass.
        return Sheet().PageCount() == 1 && Sheet().GetPage(0) == Sheet().DefaultPage();
    }
    void ShowBar() {
        // The frame only offers a toggle here, which would hide a bar that is already visible.
        if (!frame_->IsPropertiesBarVisible()) frame_->TogglePropertiesBar();
    }

    CPropertyDlg* bar_ = nullptr;
    // Held by value, so they are still alive while TearDown runs.
    ProbePage first_, second_, third_;
};

TEST_F(PropertiesBarTest, ThePageShownAloneIsRefreshedWithoutRebuildingTheSheet) {
    ShowBar();
    first_.field = "one";
    bar_->SetPage(&first_);
    ASSERT_EQ(Sheet().GetActivePage(), &first_);
    // Focus inside the page is the probe: building the sheet anew would make new controls or lose
    // the focus, so the same focus widget and a count of 1 show that only the text was refreshed.
    first_.edit->setFocus();
    QWidget* focused = QApplication::focusWidget();

    first_.field = "two";
    bar_->SetPage(&first_);
    EXPECT_EQ(first_.edit->text(), "two");
    EXPECT_EQ(first_.controlsMade, 1);
    EXPECT_EQ(QApplication::focusWidget(), focused);

    // The page must lose its parent here. It is a member of the fixture, and a Qt parent that
    // still had it would delete it as a child.
    bar_->SetPage(nullptr);
    EXPECT_TRUE(ShowsDefaultPage());
    EXPECT_EQ(first_.parent(), nullptr) << "a removed page goes back to its owner";
}

TEST_F(PropertiesBarTest, TheSameListOfPagesInAnyOrderIsOnlyRefreshed) {
    ShowBar();
    bar_->SetPages({&first_, &second_});
    Sheet().SetActivePage(1);
    second_.field = "changed";

    bar_->SetPages({&second_, &first_});
    EXPECT_EQ(Sheet().GetActivePage(), &second_) << "the active tab is kept";
    EXPECT_EQ(second_.edit->text(), "changed");

    // Same count as before and first_ is in both lists, but third_ is new, so this counts as
    // another list and the sheet is filled again.
    bar_->SetPages({&third_, &first_});
    EXPECT_EQ(Sheet().PageCount(), 2);
    EXPECT_EQ(Sheet().GetActivePage(), &third_) << "another list activates its first page";
    // This page is already shown, so comparing members alone is not enough: the count must match
    // too, or first_ would stay behind.
    bar_->SetPages({&third_});
    EXPECT_EQ(Sheet().PageCount(), 1);
}

TEST_F(PropertiesBarTest, EveryShownPageRefreshesItsControlsFromTheEditableFlag) {
    ShowBar();
    // Set before the page has any controls; the flag has to be applied when they are made and
    // shown.
    first_.SetEditable(false);
    bar_->SetPages({&first_, &second_});
    EXPECT_FALSE(first_.edit->isEnabled());
    // Taken after the sheet was filled, so only updates caused by activating the tab count.
    const int updates = second_.controlUpdates;
    Sheet().SetActivePage(1);
    EXPECT_GT(second_.controlUpdates, updates);
    EXPECT_TRUE(second_.edit->isEnabled());

    // first_ is not the active page now. The new flag must show once its tab is activated again.
    first_.SetEditable(true);
    Sheet().SetActivePage(0);
    EXPECT_TRUE(first_.edit->isEnabled());
}

TEST_F(PropertiesBarTest, TheBarTakesTheSizeOfTheKindOfPageShown) {
    if (IsLargeFontMode() || IsJapaneseUserLanguage()) GTEST_SKIP() << "sizes here are those of normal fonts";
    using Size = CPropertyDlgPage::BarSize;
    const struct {
        Size kind;
        QSize size;
    } rows[] = {{Size::Assign, {481, 183}},        {Size::DataSource, {365, 136}},
                {Size::SnippetFolder, {447, 100}}, {Size::Snippet, {449, 122}},
                {Size::Table, {365, 107}},         {Size::Standard, {365, 155}}};
    ShowBar();
    for (const auto& row : rows) {
        ProbePage page(row.kind);
        bar_->SetPage(&page);
        EXPECT_EQ(bar_->BarSize(), row.size) << int(row.kind);
        EXPECT_EQ(frame_->PropertiesBar()->size(), row.size) << int(row.kind);
        // The page lives for one turn of the loop, so the sheet has to let go of it before the
        // turn ends.
        bar_->SetPage(nullptr);
    }
    ProbePage table(Size::Table);
    bar_->SetPages({&table});
    // Three ways to empty the bar differ in size: an empty list brings back the default page but
    // keeps 365 by 107 from the table page, while ClearPages also returns to the standard 365 by
    // 155.
    bar_->SetPages({});
    EXPECT_TRUE(ShowsDefaultPage());
    EXPECT_EQ(bar_->BarSize(), QSize(365, 107)) << "an empty list leaves the size";
    bar_->ClearPages();
    EXPECT_EQ(bar_->BarSize(), QSize(365, 155));
}

TEST_F(PropertiesBarTest, TheFrameShowsPagesUnderACaptionOnlyWhileTheBarIsVisible) {
    // The bar is still hidden, so the pages are dropped and not kept for later; the default page
    // stays. The Show call below makes the bar visible by itself.
    frame_->SetPropertiesPages({&first_}, "Action Properties");
    EXPECT_FALSE(frame_->IsPropertiesBarVisible());
    EXPECT_EQ(Sheet().GetActivePage(), Sheet().DefaultPage());

    frame_->ShowPropertiesPages({&first_, &second_}, "Action Properties");
    EXPECT_TRUE(frame_->IsPropertiesBarVisible());
    EXPECT_EQ(frame_->PropertiesBar()->windowTitle(), "Action Properties");
    EXPECT_EQ(ShownCaptions(), QStringList({"General", "General"}));

    frame_->ClearPropertiesPages();
    EXPECT_TRUE(ShowsDefaultPage());
    frame_->SetPropertiesPage(&third_, "Other");
    EXPECT_EQ(Sheet().GetActivePage(), &third_);

    // On a visible bar the Show call works as a toggle and hides it. Shown again, the bar has
    // neither the page nor the caption, but its plain title and the default page.
    frame_->ShowPropertiesPage(&first_, "Hidden now");
    EXPECT_FALSE(frame_->IsPropertiesBarVisible());
    frame_->TogglePropertiesBar();
    EXPECT_EQ(bar_->Title(), "Properties");
    EXPECT_TRUE(ShowsDefaultPage());
    EXPECT_EQ(Sheet().DefaultPage()->findChild<QLabel*>()->text(), "No properties available.");

    // Goes further than clearing: even the default page is gone.
    frame_->RemoveAllPropertyPages();
    EXPECT_EQ(Sheet().PageCount(), 0);
}

TEST_F(PropertiesBarTest, SettingTheSameTitleAgainLeavesTheCaption) {
    bar_->SetTitle("Action Properties");
    // Changes the caption behind the bar's back. The bar compares with the title it was last
    // given, so setting that title again does not write the caption; a write would bring "Action
    // Properties" back.
    frame_->PropertiesBar()->setWindowTitle("moved elsewhere");
    bar_->SetTitle("Action Properties");
    EXPECT_EQ(frame_->PropertiesBar()->windowTitle(), "moved elsewhere");
}

TEST_F(PropertiesBarTest, EscapeHidesTheBarAndCtrlKeysGoToTheMainFrame) {
    ShowBar();
    bar_->SetPages({&first_, &second_});
    first_.edit->setText("text");
    // With text selected, Ctrl+C is a key the edit would normally claim for copying, so the first
    // row is a real contest.
    first_.edit->selectAll();

    // A control that takes a shortcut's key accepts its override event; the frame's shortcut then loses.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool leftToFrame;
    } rows[] = {
        {Qt::Key_C, Qt::ControlModifier, "c", true},
        {Qt::Key_F4, Qt::NoModifier, "", true},
        {Qt::Key_F, Qt::AltModifier, "f", true},
        {Qt::Key_A, Qt::NoModifier, "a", false},
    };
    for (const auto& row : rows) {
        QKeyEvent override(QEvent::ShortcutOverride, row.key, row.modifiers, row.text);
        // A new Qt event starts out accepted. Without this, each row would look as if the edit had
        // claimed the key.
        override.ignore();
        QApplication::sendEvent(first_.edit, &override);
        EXPECT_EQ(!override.isAccepted(), row.leftToFrame) << row.key;
    }

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the edit and not to the bar, since that is where the focus is when a user presses
    // Escape.
    QApplication::sendEvent(first_.edit, &escape);
    EXPECT_FALSE(frame_->IsPropertiesBarVisible());
}

}  // namespace
