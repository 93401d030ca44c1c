/*
 * Checks the text of the meta tag that CVariablesWindow builds from its controls, and which
 * controls each category fills, enables or hides. A test may set the action list first, then
 * initialises the dialog, picks a category, edits controls found by numeric id and calls OnOK to
 * read the tag. The format samples go through a shared services pointer, which the fixture sets
 * before the dialog is initialised and clears afterwards. Stub actions supply names and
 * specifications, and one test swaps in services that fail for a single pattern.
 */
#include "controls/VariablesWindow.h"

#include "ControlsTestSupport.h"
#include "app/FormatServices.h"
#include "model/specs/AssignSpecification.h"
#include "platform/DialogControls.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/FormatServices.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>
#include <memory>

namespace {

// An action of the file with a real specification (an Assign action's names come from it).
class TestActionItem : public IActionItem {
  public:
    TestActionItem(int32_t type, const QString& name, std::unique_ptr<TQuerySpecification> specification = {})
        : type_(type), name_(name), specification_(std::move(specification)) {}
    int32_t GetActionType() const override { return type_; }
    QString GetName() const override { return name_; }
    TQuerySpecification* GetSpecification() const override { return specification_.get(); }
    void SetSpecification(TQuerySpecification*) override {}
    uint16_t GetAttributeBits() const override { return 0; }
    void SetAttributeBits(uint16_t) override {}
    bool RefreshHtmlWindow(int32_t) override { return false; }
    void ApplyOptionsToHtmlWindow() override {}
    QRect GetEditorWindowRect() const override { return {}; }
    bool GetTypeName(QString&) const override { return false; }
    bool UsesDataSource() const override { return false; }
    void RefreshComment() override {}
    void PickDataSource(bool, std::function<void(bool)> picked) override {
        if (picked) picked(false);
    }
    void QualifyTablesFromCatalog(const CDSPref*) override {}
    void ApplyDataSource(const CDSPref*) override {}
    bool LacksDataSource() const override { return true; }

  private:
    int32_t type_;
    QString name_;
    std::unique_ptr<TQuerySpecification> specification_;
};

std::unique_ptr<TQuerySpecification> AssignOf(const QStringList& names) {
    auto assign = std::make_unique<TAssignSpecification>();
    for (const QString& name : names) {
        auto* item = new TAssignItem;
        // The limit counts UTF-8 bytes, not characters, and leaves the last byte of the array
        // unwritten, so a longer name is cut.
        std::strncpy(item->name, name.toUtf8().constData(), sizeof item->name - 1);
        assign->GetAssignItems().Add(item);
    }
    return assign;
}

// Fails the formatter for one pattern and formats the others with the program's services.
class FailingFormatServices : public IFormatServices {
  public:
    int32_t FormatText(const QByteArray& format, const QByteArray& inputFormat, const QByteArray& input,
                       QByteArray& output) override {
        // The formatter receives the pattern behind a datetime: prefix, while failing holds the
        // bare pattern. The early return leaves output untouched.
        if (format == "datetime:" + failing) return 2;
        return real.FormatText(format, inputFormat, input, output);
    }
    QByteArray failing;
    TFormatServices real;
};

class VariablesWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { SetFormatServices(&formats); }
    // Clears the shared pointer before formats, a fixture member, is destroyed.
    void TearDown() override { SetFormatServices(nullptr); }

    template <typename Control>
    Control* Get(int id) {
        return dynamic_cast<Control*>(FindControl(&dialog, id));
    }
    // The actions have to be set before this call, which fills the lists from them.
    void Open() { dialog.OnInitDialog(); }
    void Choose(int category) { Get<QComboBox>(1117)->setCurrentIndex(category); }
    bool InsertEnabled() { return Get<QPushButton>(1)->isEnabled(); }
    // Can be repeated on the same dialog: each OnOK builds the tag again from the controls as they
    // are now.
    QString Insert() {
        dialog.OnOK();
        return dialog.GetMetaTagText();
    }
    QStringList Formats() {
        QStringList patterns;
        auto* format = Get<QComboBox>(1612);
        // Entry 0 is Default and adds no format to the tag. The pattern is held as item data,
        // because the entry's text also shows a sample.
        for (int index = 1; index < format->count(); ++index) patterns << format->itemData(index).toString();
        return patterns;
    }

    TFormatServices formats;
    CVariablesWindow dialog;
};

TEST_F(VariablesWindowTest, EachCategoryBuildsItsTag) {
    Open();
    Get<QLineEdit>(1615)->setText("CustomerID");
    EXPECT_EQ(Insert(), "<@ARG CustomerID>");
    // 1602 and 1600 are in separate groups: one makes the tag POSTARG, the other adds TYPE=ARRAY,
    // which stays when 1603 then switches the tag to SEARCHARG.
    Get<QRadioButton>(1602)->setChecked(true);
    Get<QRadioButton>(1600)->setChecked(true);
    EXPECT_EQ(Insert(), "<@POSTARG CustomerID TYPE=ARRAY>");
    Get<QRadioButton>(1603)->setChecked(true);
    EXPECT_EQ(Insert(), "<@SEARCHARG CustomerID TYPE=ARRAY>");

    Choose(CVariablesWindow::kVariable);
    Get<QComboBox>(1190)->setEditText("cart");
    EXPECT_EQ(Insert(), "<@VAR cart>") << "Default adds no scope";
    // Turns on the subscripts. The first one is left empty and becomes *, the second is 2, giving
    // [*,2]; clearing it below gives [*,*].
    Get<QCheckBox>(1605)->setChecked(true);
    Get<QLineEdit>(1607)->setText("2");
    Get<QComboBox>(1604)->setCurrentIndex(2);
    EXPECT_EQ(Insert(), "<@VAR cart[*,2] SCOPE=User>");
    Get<QLineEdit>(1607)->clear();
    EXPECT_EQ(Insert(), "<@VAR cart[*,*] SCOPE=User>");

    Choose(CVariablesWindow::kDateTime);
    EXPECT_EQ(Insert(), "<@CURRENTDATE>") << "Default adds no format";
    Get<QComboBox>(1612)->setCurrentIndex(5);
    EXPECT_EQ(Insert(), "<@CURRENTDATE FORMAT=\"%d %B %Y\">");
    Get<QComboBox>(1612)->setEditText("%j");
    EXPECT_EQ(Insert(), "<@CURRENTDATE FORMAT=\"%j\">") << "a typed format is used as typed";

    Choose(CVariablesWindow::kRequestParameter);
    Get<QListWidget>(1613)->setCurrentRow(2);
    EXPECT_EQ(Insert(), "<@CGIPARAM CLIENT_IP>");
}

TEST_F(VariablesWindowTest, ActionResultsNameTheActionAndANumericItem) {
    TestActionItem search(action_type::kSearch, "findCustomer");
    TestActionItem group(action_type::kGroup, "group1");
    TestActionItem script(action_type::kScript, "runScript");
    dialog.SetActionList({&search, &group, &script});
    Open();
    Choose(CVariablesWindow::kActionResult);
    auto* actions = Get<QComboBox>(1178);
    // The group action is not offered, so two of the three remain.
    ASSERT_EQ(actions->count(), 2);
    EXPECT_EQ(actions->itemText(1), "runScript");
    EXPECT_FALSE(InsertEnabled());
    Get<QLineEdit>(1614)->setText("3");
    EXPECT_TRUE(InsertEnabled());
    EXPECT_EQ(Insert(), "<@ACTIONRESULT NAME=findCustomer NUM=3>");
    // Text that is not wholly a number falls back to 1 instead of using its leading 3.
    Get<QLineEdit>(1614)->setText("3a");
    EXPECT_EQ(Insert(), "<@ACTIONRESULT NAME=findCustomer NUM=1>");
}

TEST_F(VariablesWindowTest, WithoutAnActionListTheActionResultControlsStayDisabled) {
    Open();
    Choose(CVariablesWindow::kActionResult);
    EXPECT_EQ(Get<QComboBox>(1178)->count(), 0);
    EXPECT_FALSE(Get<QComboBox>(1178)->isEnabled());
    EXPECT_FALSE(Get<QLineEdit>(1614)->isEnabled());
    EXPECT_FALSE(InsertEnabled());
}

TEST_F(VariablesWindowTest, InsertButtonFollowsItsCategorysRule) {
    Open();
    EXPECT_FALSE(InsertEnabled()) << "no argument name";
    Get<QLineEdit>(1615)->setText("id");
    EXPECT_TRUE(InsertEnabled());
    Choose(CVariablesWindow::kVariable);
    EXPECT_FALSE(InsertEnabled()) << "no variable";
    Get<QComboBox>(1190)->setEditText("v");
    EXPECT_TRUE(InsertEnabled());
    for (int category : {CVariablesWindow::kDateTime, CVariablesWindow::kRequestParameter}) {
        Choose(category);
        EXPECT_TRUE(InsertEnabled()) << category;
    }
    // isHidden tells the control's own state, so it works even when the dialog itself is not
    // shown.
    EXPECT_TRUE(Get<QLineEdit>(1615)->isHidden()) << "other categories' controls are hidden";
    EXPECT_FALSE(Get<QLineEdit>(1615)->isEnabled());
}

// The list takes total, count and Total, skipping the empty name and the repeated count. That
// leaves 29 places for v0 to v28, so entry 31 is v28 and v29 to v39 are dropped.
TEST_F(VariablesWindowTest, AssignedNamesAreOfferedOnceInFirstSeenOrderAtMost32) {
    QStringList many;
    for (int index = 0; index < 40; ++index) many << QString("v%1").arg(index);
    TestActionItem first(action_type::kAssign, "a1", AssignOf({"total", "", "count"}));
    TestActionItem second(action_type::kAssign, "a2", AssignOf(QStringList{"count", "Total"} + many));
    dialog.SetActionList({&first, &second});
    Open();
    auto* names = Get<QComboBox>(1190);
    ASSERT_EQ(names->count(), 32);
    EXPECT_EQ(names->itemText(0), "total");
    EXPECT_EQ(names->itemText(1), "count");
    EXPECT_EQ(names->itemText(2), "Total") << "names compare exactly";
    EXPECT_EQ(names->itemText(31), "v28");
}

TEST_F(VariablesWindowTest, SwitchingDateTimeAndTimestampRefillsTheSamplesAndSelectsDefault) {
    Open();
    Choose(CVariablesWindow::kDateTime);
    auto* format = Get<QComboBox>(1612);
    // The date button comes last: the dialog starts with dates, so clicking it first would not
    // switch anything.
    const struct {
        int button;
        int entries;
        const char* first;
    } cases[] = {{1609, 4, "%I:%M:%S %p"}, {1610, 11, "%m/%d/%Y %I:%M:%S %p"}, {1608, 14, "%m/%d/%Y"}};
    for (const auto& c : cases) {
        // Moves off entry 0 first, so the later check proves that the refill went back to Default.
        format->setCurrentIndex(2);
        Get<QRadioButton>(c.button)->click();
        ASSERT_EQ(Formats().size(), c.entries) << c.button;
        EXPECT_EQ(Formats().first(), c.first);
        EXPECT_EQ(format->currentIndex(), 0);
        EXPECT_EQ(format->itemText(0), "Default");
        EXPECT_TRUE(format->itemText(1).startsWith(QString(c.first) + " ("))
            << format->itemText(1).toStdString();
    }
}

TEST_F(VariablesWindowTest, FailedSampleIsLeftOutWithoutShiftingTheOtherPatterns) {
    FailingFormatServices failing;
    failing.failing = "%d/%m/%Y";  // the second date pattern
    SetFormatServices(&failing);
    // Must exist before Open, because the failing sample raises its message while the dialog is
    // being initialised.
    MessageBoxAnswers boxes;
    Open();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "FormatString failed");
    ASSERT_EQ(Formats().size(), 13);
    Choose(CVariablesWindow::kDateTime);
    // Without the failed second pattern 13 of 14 remain, and entry 2 is the third pattern. Were
    // patterns looked up by position in the full list, the tag would get %d/%m/%Y.
    Get<QComboBox>(1612)->setCurrentIndex(2);
    EXPECT_EQ(Insert(), "<@CURRENTDATE FORMAT=\"%m/%d/%y\">") << "the third pattern, as its entry shows";
}

}  // namespace
