/*
 * Checks the property sheet with its pages, and beside it the integer scanner, the tab window and
 * the floating bar. A page's controls are made when it is first shown, and its fields are read
 * back into its members when it is left or the sheet is accepted; invalid data stops either step.
 * The sheet tests share a fixture that answers message boxes by itself and records their text, so
 * a refused save can be checked without a user.
 */
#include "platform/Bars.h"
#include "platform/MessageBox.h"
#include "platform/PropertySheet.h"
#include "platform/QtTestEnvironment.h"
#include "platform/WindowMessages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A page with a name (at most 8 characters) and a count (1 to 99); it counts the change notices it got.
class NamePage : public PropertyPage {
  public:
    explicit NamePage(const char* caption) : caption_(caption) {}
    QString name = "start";
    int32_t count = 5;
    int checked = 1;
    int notices = 0;
    bool refuseToEnter = false;
    int createCount = 0;
    // The three controls are null until the page is first shown, so a test must activate a page
    // before it touches them.
    QLineEdit* nameEdit = nullptr;
    QLineEdit* countEdit = nullptr;
    QCheckBox* check = nullptr;

    // A refusal returns before the base class is called.
    bool OnSetActive() override { return !refuseToEnter && PropertyPage::OnSetActive(); }

  protected:
    void CreateControls() override {
        ++createCount;
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(nameEdit = new QLineEdit);
        layout->addWidget(countEdit = new QLineEdit);
        layout->addWidget(check = new QCheckBox);
        // Only the name field is watched; edits of the count or the check box leave the notice
        // count alone.
        OnChange(nameEdit, &QLineEdit::textChanged, [this] { ++notices; });
    }
    // The name is exchanged before the count, and a refused name keeps the count from being taken:
    // "ninechars" with 7 leaves the count at 5.
    void DoDataExchange(DataExchange& exchange) override {
        exchange.Text(nameEdit, name, 8);
        exchange.Int(countEdit, count, 1, 99);
        exchange.Check(check, checked);
    }

  private:
    const char* caption_;
};

class PropertySheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The responder captures this fixture, so TearDown must put the previous one back before
        // the fixture is destroyed.
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            messages_ << request.text;
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxResponder(previous_); }
    MessageBoxResponder previous_;
    QStringList messages_;
};

TEST_F(PropertySheetTest, PagesAreCreatedWhenFirstShown) {
    // The pages live on the stack and outlast the sheet in the inner block. The sheet must release
    // them when it is destroyed, or Qt would delete them as its children.
    NamePage first("One"), second("Two");
    {
        PropertySheet sheet("Sheet");
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        // The first page added becomes the active one, so it is created without a call to
        // SetActivePage.
        EXPECT_TRUE(first.IsCreated());
        EXPECT_FALSE(second.IsCreated());
        EXPECT_EQ(first.nameEdit->text(), "start");
        EXPECT_EQ(first.notices, 0) << "showing the fields is not an edit";
        ASSERT_TRUE(sheet.SetActivePage(1));
        EXPECT_TRUE(second.IsCreated());
        sheet.SetActivePage(0);
        // Coming back to a page must reuse its controls; building them again would lose what was
        // typed.
        sheet.SetActivePage(1);
        EXPECT_EQ(second.createCount, 1);
    }
    EXPECT_EQ(first.parent(), nullptr) << "the sheet hands its pages back";
}

TEST_F(PropertySheetTest, SavingChecksIntegersAndLengths) {
    NamePage page("One");
    PropertySheet sheet("Sheet");
    sheet.AddPage(&page);
    page.nameEdit->setText("typed");
    EXPECT_EQ(page.notices, 1) << "a user's edit is noticed";

    // Spaces around a number are accepted. A number too large for 32 bits is reported as no
    // integer, while 100 is read and then fails the range.
    struct Case {
        const char* name;
        const char* count;
        bool ok;
        const char* message;
    } cases[] = {
        {"ok", " 42 ", true, ""},
        {"ok", "4x", false, "Please enter an integer."},
        {"ok", "", false, "Please enter an integer."},
        {"ok", "99999999999", false, "Please enter an integer."},
        {"ok", "100", false, "Please enter an integer between 1 and 99."},
        {"ninechars", "7", false, "Enter no more than 8 characters."},
    };
    for (const Case& c : cases) {
        messages_.clear();
        // Starting from 5 each time shows whether this case's value was taken.
        page.count = 5;
        // A line edit cuts text to its maximum length, so the limit is raised to let nine
        // characters reach the length check.
        page.nameEdit->setMaxLength(32767);
        page.nameEdit->setText(c.name);
        page.countEdit->setText(c.count);
        EXPECT_EQ(page.UpdateData(true), c.ok) << c.count;
        EXPECT_EQ(messages_.value(0), QString(c.message)) << c.count;
        EXPECT_EQ(messages_.size(), c.ok ? 0 : 1) << "one message per pass";
        EXPECT_EQ(page.count, c.ok ? 42 : 5) << "a refused value is not taken";
    }
}

TEST_F(PropertySheetTest, ActivationHooksMayRefuse) {
    NamePage first("One"), second("Two");
    PropertySheet sheet("Sheet");
    sheet.AddPage(&first);
    sheet.AddPage(&second);

    first.countEdit->setText("abc");  // the page cannot be left while its data is invalid
    // Changing the tab control directly takes the path of a user's click: the tab has already
    // moved when the page refuses, and the sheet has to move it back.
    sheet.TabControl()->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.TabControl()->currentIndex(), 0);

    // With valid data in the first page, the refusal below can come only from the second.
    first.countEdit->setText("3");
    second.refuseToEnter = true;
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    second.refuseToEnter = false;
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(first.count, 3) << "leaving a page saves it";
}

TEST_F(PropertySheetTest, RemovingAPageShowsAnotherOnlyWhenItWasTheActiveOne) {
    NamePage first("One"), second("Two"), third("Three");
    PropertySheet sheet("Sheet");
    for (NamePage* page : {&first, &second, &third}) sheet.AddPage(page);
    ASSERT_TRUE(sheet.SetActivePage(2));

    sheet.RemovePage(&first);
    EXPECT_EQ(sheet.GetActivePage(), &third);
    // The third page moves from index 2 to 1 and stays active throughout.
    EXPECT_EQ(sheet.TabControl()->currentIndex(), 1);
    EXPECT_EQ(second.createCount, 0) << "a page that was never shown stays unmade";

    sheet.RemovePage(&third);
    EXPECT_EQ(sheet.GetActivePage(), &second);
}

TEST_F(PropertySheetTest, OkStaysOpenUntilTheActivePageIsValid) {
    NamePage page("One");
    PropertySheet sheet("Sheet");
    sheet.AddPage(&page);
    // Unlike exec, open returns at once, so the test can go on to edit fields and call accept
    // itself.
    sheet.open();
    // Zero is below the minimum of 1, so the first accept must leave the sheet open.
    page.countEdit->setText("0");
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    page.countEdit->setText("9");
    page.check->setChecked(false);
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(page.count, 9);
    EXPECT_EQ(page.checked, 0);
}

TEST(ScanInt32, ReadsLikePercentD) {
    // The result is 1 for a number read, 0 for text that gives none, and -1 when the input ends
    // before anything but spaces. A number one past either limit's reach, such as 2147483648,
    // gives 0 and is not clipped.
    struct Case {
        const char* text;
        int fields;
        int32_t value;
        const char* rest;
    } cases[] = {
        {"12", 1, 12, ""},
        {"  -7xyz", 1, -7, "xyz"},
        {"+3", 1, 3, ""},
        {"", -1, 0, ""},
        {"   ", -1, 0, ""},
        {"x1", 0, 0, ""},
        {"-", 0, 0, ""},
        {"2147483647", 1, INT32_MAX, ""},
        {"-2147483648", 1, INT32_MIN, ""},
        {"2147483648", 0, 0, ""},
        {"99999999999999999999", 0, 0, ""},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        QString rest;
        EXPECT_EQ(ScanInt32(c.text, &value, &rest), c.fields) << c.text;
        // Value and rest are compared only when a number was read; the other rows' columns for
        // them are not checked.
        if (c.fields == 1) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(rest, c.rest) << c.text;
        }
    }
}

// A parent that records the tab-switch notices of its tab window.
class TabParent : public QWidget, public IMessageHandler {
  public:
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM, LRESULT&) override {
        // The notice carries the index of the newly active tab in wParam.
        if (message == WM_TAB_SWITCHED) switched << int(wParam);
        return true;
    }
    QList<int> switched;
};

TEST(TabWindow, SwitchingTellsTheParent) {
    TabParent parent;
    auto* tabs = new TabWindow(&parent);
    tabs->AddTab(new QWidget, "Results");
    tabs->AddTab(new QWidget, "Error");
    tabs->ActivateTab(1);
    tabs->EnableTab(0, false);
    EXPECT_FALSE(tabs->IsTabEnabled(0));
    // The 0 comes from the first tab, which becomes active on being added. Adding a second tab and
    // disabling an inactive one send no notice.
    EXPECT_EQ(parent.switched, QList<int>({0, 1}));
}

TEST(FloatingBar, FirstShownAtThePointThenWhereLeft) {
    QMainWindow main;
    FloatingBar bar("Properties", &main);
    EXPECT_TRUE(bar.isFloating());
    EXPECT_FALSE(bar.isVisible());
    bar.ShowAt({100, 100});
    EXPECT_EQ(bar.pos(), QPoint(100, 100));
    bar.move(300, 200);
    bar.hide();
    // The point counts for the first showing only: the bar was moved to (300, 200) before it was
    // hidden, and it returns there.
    bar.ShowAt({100, 100});
    EXPECT_EQ(bar.pos(), QPoint(300, 200));
    EXPECT_EQ(bar.allowedAreas(), Qt::NoDockWidgetArea) << "it never docks";
    bar.SetFloatingSize({365, 155});
    EXPECT_EQ(bar.size(), QSize(365, 155));
    EXPECT_EQ(bar.pos(), QPoint(300, 200)) << "the corner stays";
}

}  // namespace
