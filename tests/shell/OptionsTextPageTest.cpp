/*
 * Tests the Text options page on its own, without the dialog or a started application. A test
 * stores values in an isolated user's registry, opens a page with OpenedPage, works its controls
 * and calls SaveSettings. It then checks the page's fields, its controls or the registry. Much of
 * it concerns the difference between a value the user chose and one the page merely shows, since
 * the latter must not be written.
 */
#include "AppTestSupport.h"
#include "app/OptionsTextPage.h"
#include "controls/ColorListBox.h"
#include "controls/ColorSelCombo.h"
#include "controls/resources/ControlIds.h"
#include "platform/DialogControls.h"
#include "shell/FixedPitchFont.h"
#include "shell/Profile.h"
#include "shell/SyntaxColorInfo.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace ShellIds;

// Reads from the text options section; -999 stands for a value that was never written.
int32_t StoredInt(ResourceId name, int32_t missing = -999) {
    int32_t value = missing;
    CUserRegistryProfile().GetInt(IDS_REG_TEXT_OPTIONS, name, missing, &value);
    return value;
}

class OptionsTextPageTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        RegisterFrameCommandResources();
        RegisterControlResources();
    }
    // Called before OpenedPage, so that the page finds the value when it loads.
    static void Store(ResourceId name, int32_t value) {
        CUserRegistryProfile().WriteInt(IDS_REG_TEXT_OPTIONS, name, value);
    }
    // An opened page, as the dialog shows it.
    std::unique_ptr<COptionsTextPage> OpenedPage() {
        auto page = std::make_unique<COptionsTextPage>();
        // Create is what makes the page count as opened. A page that is only constructed saves
        // nothing, as a later test checks.
        page->Create();
        return page;
    }
};

TEST_F(OptionsTextPageTest, ShowsTheStoredValues) {
    Store(IDS_REG_FONT_SIZE, 16);
    Store(IDS_REG_TAB_SIZE, 8);
    Store(IDS_REG_AUTO_INDENT, 0);
    Store(IDS_REG_ENABLE_COLOR, 0);
    // 0x1FFFFFF needs 25 bits, so it cannot equal a 24-bit colour. It selects the default entry of
    // the background list.
    Store(IDS_REG_BACKGROUND_CRF, 0x1FFFFFF);
    Store(IDS_REG_HTM_KEYWORD_CRF, 0x00FF00);
    auto page = OpenedPage();

    EXPECT_EQ(page->SizeList()->currentText(), "16");
    EXPECT_EQ(page->TabSizeEdit()->text(), "8");
    EXPECT_FALSE(
        static_cast<QCheckBox*>(FindControl(page.get(), FrameCommandIds::IDC_TEXT_AUTO_INDENT))->isChecked());
    EXPECT_FALSE(page->SyntaxColoringBox()->isChecked());
    EXPECT_TRUE(page->BackgroundList()->IsDefaultSelected());
    ASSERT_EQ(page->CategoryList()->count(), 6);
    EXPECT_EQ(page->CategoryList()->item(1)->text(), "HTML Tag");
    EXPECT_EQ(page->CategoryList()->currentRow(), 0);
    EXPECT_EQ(page->CategoryColorList()->GetSelectedColor(), 0x000000);
    // Moving to another category makes the colour list follow, from black for row 0 to the stored
    // green for row 1.
    page->CategoryList()->setCurrentRow(1);
    EXPECT_EQ(page->CategoryColorList()->GetSelectedColor(), 0x00FF00);
    EXPECT_EQ(page->Category(1).textColor, 0x00FF00u);
    EXPECT_EQ(page->Category(2).textColor, 0x008000u) << "an unstored category keeps its default";
    EXPECT_EQ(page->Category(0).font.pixelSize(), 16);

    // Stored values without a list entry: the size box falls back to showing 9, yet the field
    // keeps 13, so what is shown and what is held may differ.
    Store(IDS_REG_FONT_SIZE, 13);
    Store(IDS_REG_BACKGROUND_CRF, 0x123456);
    auto other = OpenedPage();
    EXPECT_EQ(other->SizeList()->currentText(), "9") << "13 is no entry";
    EXPECT_EQ(other->fontSize, 13);
    EXPECT_EQ(other->BackgroundList()->currentIndex(), -1) << "not one of the sixteen colours";
}

// Whatever family the settings name, each category's preview draws in a fixed-pitch font of the size asked:
// one the machine lacks, one of variable pitch that it has, and the generic name.
TEST_F(OptionsTextPageTest, EveryCategoryFontIsOfFixedPitch) {
    for (const char* name : {"Courier New", "No Such Family", "DejaVu Sans", "DejaVu Serif", "monospace"}) {
        CSyntaxColorInfo category;
        category.faceName = QString::fromLatin1(name);
        category.size = 13;
        // Builds the font from the name and size set above, so it has to come after them.
        category.RecreateFont();
        // QFontInfo describes the font actually used for drawing, whereas QFont would only repeat
        // what was requested.
        const QFontInfo font(category.font);
        EXPECT_TRUE(font.fixedPitch()) << name << " drawn as " << font.family().toStdString();
        EXPECT_EQ(font.pixelSize(), 13) << name;
    }
}

TEST_F(OptionsTextPageTest, FontListHoldsFixedPitchFontsAndKeepsAStoredNameItLacks) {
    const QStringList& fonts = COptionsTextPage::FixedPitchFonts();
    ASSERT_FALSE(fonts.isEmpty()) << "the test machine has a fixed-pitch font";
    for (const QString& font : fonts) EXPECT_TRUE(DrawsFixedPitch(font)) << font.toStdString();
    CUserRegistryProfile().WriteString(IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_NAME, "No Such Font");
    auto page = OpenedPage();
    // The stored name the machine lacks is not added as an entry, so the count equals that of the
    // fixed-pitch fonts.
    EXPECT_EQ(page->FontList()->count(), fonts.size());
    EXPECT_EQ(page->FontList()->currentText(), QFontInfo(FixedPitchFont("No Such Font")).family())
        << "the family the editors draw in";
    EXPECT_EQ(page->fontName, "No Such Font");
    page->SizeList()->setCurrentIndex(0);
    // The handler is called directly after the index is set, here and in the tests below, to stand
    // for the user's choice.
    page->OnSizeChosen();
    EXPECT_EQ(page->fontName, "No Such Font") << "kept while another choice is made";

    CUserRegistryProfile().WriteString(IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_NAME, fonts[0].toUpper());
    EXPECT_EQ(OpenedPage()->FontList()->currentIndex(), 0) << "found whatever its case";
}

// A new user has no stored name: the box shows the font the editors use for the default one.
TEST_F(OptionsTextPageTest, FontBoxShowsTheFontInUseWithoutAStoredName) {
    auto page = OpenedPage();
    EXPECT_EQ(page->FontList()->currentText(), QFontInfo(FixedPitchFont(page->fontName)).family());
    // Needed beside the comparison above, which two empty names would also pass.
    EXPECT_FALSE(page->FontList()->currentText().isEmpty());
}

// The page reacts to the text change itself, without a handler call or a loss of focus. Both an
// empty text and "0" turn into 3, while 12 is taken as typed.
TEST_F(OptionsTextPageTest, EmptiedTabSizeShowsTheDefaultAtOnce) {
    auto page = OpenedPage();
    page->TabSizeEdit()->setText("");
    EXPECT_EQ(page->TabSizeEdit()->text(), "3");
    EXPECT_EQ(page->tabSize, 3);
    page->TabSizeEdit()->setText("0");
    EXPECT_EQ(page->TabSizeEdit()->text(), "3");
    page->TabSizeEdit()->setText("12");
    EXPECT_EQ(page->tabSize, 12);
}

TEST_F(OptionsTextPageTest, OnlyTheChoicesTheUserMadeAreSaved) {
    COptionsTextPage unopened;
    EXPECT_TRUE(unopened.SaveSettings());
    EXPECT_EQ(StoredInt(IDS_REG_FONT_SIZE), -999) << "a page never opened writes nothing";

    // Opened and left as shown: the values never set stay unset.
    ASSERT_TRUE(OpenedPage()->SaveSettings());
    // Opening filled the controls with defaults, but none of them was chosen, so SaveSettings must
    // leave these names unset.
    for (const ResourceId name : {IDS_REG_FONT_SIZE, IDS_REG_TAB_SIZE, IDS_REG_ENABLE_COLOR,
                                  IDS_REG_AUTO_INDENT, IDS_REG_BACKGROUND_CRF, IDS_REG_DEFAULT_TEXT_CRF})
        EXPECT_EQ(StoredInt(name), -999) << LoadResourceString(name).toStdString();

    // Only the Meta Tag colour changed.
    auto metaTag = OpenedPage();
    // The row comes first, because a chosen colour goes to the current category.
    metaTag->CategoryList()->setCurrentRow(2);
    metaTag->CategoryColorList()->SelectColor(0x0000FF);
    metaTag->OnCategoryColorChosen();
    ASSERT_TRUE(metaTag->SaveSettings());
    EXPECT_EQ(StoredInt(IDS_REG_META_TAG_KEYWORD_CRF), 0x0000FF);
    for (const ResourceId name : {IDS_REG_FONT_SIZE, IDS_REG_TAB_SIZE, IDS_REG_COMMENT_CRF})
        EXPECT_EQ(StoredInt(name), -999) << LoadResourceString(name).toStdString();
    QString font;
    CUserRegistryProfile().GetString(IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_NAME, "unset", font);
    EXPECT_EQ(font, "unset");

    // A second page on the same registry, which now holds the Meta Tag colour. It changes the
    // background, the size and the last category, so the Meta Tag value must survive a save that
    // did not touch it.
    auto page = OpenedPage();
    // Entry 0 is the default background, saved below as 0x1FFFFFF.
    page->BackgroundList()->setCurrentIndex(0);
    page->OnBackgroundChosen();
    page->SizeList()->setCurrentIndex(page->SizeList()->findText("14"));
    page->OnSizeChosen();
    page->CategoryList()->setCurrentRow(5);
    page->CategoryColorList()->SelectColor(0x0000FF);
    page->OnCategoryColorChosen();
    EXPECT_EQ(page->Category(3).font.pixelSize(), 14) << "every category takes the size";
    ASSERT_TRUE(page->SaveSettings());

    // Compared as unsigned, to match the type of the expected constant.
    EXPECT_EQ(uint32_t(StoredInt(IDS_REG_BACKGROUND_CRF)), 0x1FFFFFFu);
    EXPECT_EQ(StoredInt(IDS_REG_FONT_SIZE), 14);
    EXPECT_EQ(StoredInt(IDS_REG_COMMENT_CRF), 0x0000FF);
    EXPECT_EQ(StoredInt(IDS_REG_META_TAG_KEYWORD_CRF), 0x0000FF) << "stored before, kept";
    EXPECT_EQ(StoredInt(IDS_REG_DEFAULT_TEXT_CRF), -999);
    EXPECT_EQ(StoredInt(IDS_REG_TAB_SIZE), -999);
}

TEST_F(OptionsTextPageTest, UseDefaultsResetsOnlyTheCategoriesAndColouring) {
    // Stores unusual values both for what the button resets and for what it must leave alone.
    Store(IDS_REG_ENABLE_COLOR, 0);
    Store(IDS_REG_META_TAG_KEYWORD_CRF, 0x123456);
    Store(IDS_REG_BACKGROUND_CRF, 0x808080);
    Store(IDS_REG_TAB_SIZE, 5);
    auto page = OpenedPage();
    // Selects the changed category first, so the test also sees the colour list refresh from
    // 0x123456 to 0x008000 on the click.
    page->CategoryList()->setCurrentRow(2);
    page->DefaultsButton()->click();
    EXPECT_TRUE(page->SyntaxColoringBox()->isChecked());
    EXPECT_EQ(page->enableColor, 1);
    EXPECT_EQ(page->Category(2).textColor, 0x008000u);
    EXPECT_EQ(page->CategoryColorList()->GetSelectedColor(), 0x008000);
    // The background and the tab size keep their stored values: the button does not reset the
    // whole page.
    EXPECT_EQ(page->backgroundColor, 0x808080u);
    EXPECT_EQ(page->tabSize, 5);
}

}  // namespace
