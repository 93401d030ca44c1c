/*
 * Tests the colour combo and the category list box, which both work with colours stored with red
 * in the lowest byte. Names, entries and selection are read back directly; drawing is checked by
 * painting an entry into an image and sampling its pixels. A layout test puts both controls in a
 * shown window under several application fonts and looks for clipped text. The list box hands back
 * the very category pointers it was given, so the categories must outlive it.
 */
#include "LayoutCheck.h"

#include "controls/ColorListBox.h"
#include "controls/ColorRef.h"
#include "controls/ColorSelCombo.h"
#include "shell/SyntaxColorInfo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace {

// Not one of the built-in colours, so it is named "Custom" and cannot be selected in a built-in
// list.
constexpr uint32_t kCustomColor = 0x123456;

// Red is the low byte, so 0x000080 is Maroon and 0x800000 is Navy. The whole value is compared:
// 0x1000000 has the low bytes of Black but is "Custom". The function returns 1 for unknown colours
// too.
TEST(ColorSelComboTest, NamesColoursInStoredByteOrder) {
    const struct {
        uint32_t color;
        const char* name;
    } cases[] = {
        {0x000000, "Black"},      {0x000080, "Maroon"},
        {0x800000, "Navy"},       {0x0000FF, "Red"},
        {0xFF0000, "Blue"},       {0xFF00FF, "Fuschia"},
        {0xFFFFFF, "White"},      {CColorSelCombo::kDefaultMarker, "Default"},
        {kCustomColor, "Custom"}, {0x1000000, "Custom"},
    };
    for (const auto& entry : cases) {
        QString name;
        EXPECT_EQ(CColorSelCombo::GetColorName(entry.color, name), 1);
        EXPECT_EQ(name, entry.name) << std::hex << entry.color;
    }
}

TEST(ColorSelComboTest, FillsBuiltInOrGivenColours) {
    CColorSelCombo combo;
    // The Default entry and 16 colours; with Default at index 0, Black is 1 and White is 16.
    EXPECT_EQ(combo.FillColors(true), 17);
    EXPECT_EQ(combo.itemText(0), "Default");
    EXPECT_EQ(combo.itemData(0).toUInt(), CColorSelCombo::kDefaultMarker);
    EXPECT_EQ(combo.itemText(1), "Black");
    EXPECT_EQ(combo.itemText(16), "White");

    // A refill replaces the entries; a given table keeps its order and names unknown colours "Custom".
    const uint32_t table[] = {0x0000FF, kCustomColor};
    // With false there is no Default entry, so the table's colours start at index 0.
    EXPECT_EQ(combo.FillColors(false, table, 2), 2);
    EXPECT_EQ(combo.itemText(0), "Red");
    EXPECT_EQ(combo.itemText(1), "Custom");
    EXPECT_EQ(combo.itemData(1).toUInt(), kCustomColor);
}

TEST(ColorSelComboTest, SelectsByColourWithDefaultAsMinusOne) {
    CColorSelCombo combo;
    combo.FillColors(true);

    combo.SelectColor(-1);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_TRUE(combo.IsDefaultSelected());
    // Default reports the same colour as White, so only IsDefaultSelected tells the two apart.
    EXPECT_EQ(combo.GetSelectedColor(), 0xFFFFFF);

    // White shares the Default entry's low bytes but is its own entry.
    combo.SelectColor(0xFFFFFF);
    EXPECT_EQ(combo.itemText(combo.currentIndex()), "White");
    EXPECT_FALSE(combo.IsDefaultSelected());

    combo.SelectColor(kCustomColor);
    // A colour that is not in the list clears the selection. The -1 read back then means that
    // nothing is selected, whereas SelectColor takes -1 as Default.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.GetSelectedColor(), -1);
    EXPECT_FALSE(combo.IsDefaultSelected());
}

// Draws one entry of the combo into a white image of the item's size.
QImage DrawEntry(const CColorSelCombo& combo, int index, bool selected = false) {
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    combo.DrawItem(painter, image.rect(), index, selected, false);
    return image;
}

TEST(ColorSelComboTest, DrawsFramedSwatchOfEntryColour) {
    CColorSelCombo combo;
    // As red, green and blue this is C0, D0, E0, a colour set here so that the Default swatch can
    // be traced to this field.
    combo.windowColor = 0x00E0D0C0;
    const uint32_t table[] = {0x0000FF};
    // True puts Default at index 0 in front of the table, so red is entry 1.
    combo.FillColors(true, table, 1);

    // The swatch spans x 8..27 and y 3..16 of a 120 x 20 item; its inside is the entry's colour.
    const QImage red = DrawEntry(combo, 1);
    EXPECT_EQ(red.pixelColor(8, 10), QColor(Qt::black));
    EXPECT_EQ(red.pixelColor(27, 10), QColor(Qt::black));
    EXPECT_EQ(red.pixelColor(15, 3), QColor(Qt::black));
    EXPECT_EQ(red.pixelColor(15, 16), QColor(Qt::black));
    EXPECT_EQ(red.pixelColor(15, 10), QColor(Qt::red));
    // The first pixel right of the frame already shows the background, which fixes the swatch's
    // width.
    EXPECT_EQ(red.pixelColor(28, 10), combo.palette().color(QPalette::Base));

    // The Default entry shows the window colour.
    EXPECT_EQ(DrawEntry(combo, 0).pixelColor(15, 10), ColorFromRef(combo.windowColor));
    // A selected entry lies on the highlight colour.
    EXPECT_EQ(DrawEntry(combo, 1, true).pixelColor(2, 10), combo.palette().color(QPalette::Highlight));
}

TEST(ColorSelComboTest, DrawsNothingWithoutEntriesOrSelection) {
    CColorSelCombo combo;
    const QImage empty = DrawEntry(combo, 0);
    combo.FillColors(false);
    const QImage unselected = DrawEntry(combo, -1);
    // The pixel lies where a swatch would be; it keeps the white of the fill, so neither call
    // painted there.
    for (const QImage& image : {empty, unselected}) EXPECT_EQ(image.pixelColor(15, 10), QColor(Qt::white));
}

// The field, every popup row and every list item holds its whole text, whatever the application font and
// whatever font a category is drawn in.
TEST(ColorControlsLayoutTest, EntriesAndItemsHoldTheirTextAtEveryFontSize) {
    // Declared outside the loop because the list boxes made in it refer to these objects.
    CSyntaxColorInfo small, large;
    small.name = "Comments";
    small.font = QFont("DejaVu Sans", 8);
    large.name = "Keywords";
    large.font = QFont("DejaVu Sans", 20, QFont::Bold);
    for (const FontVariant& variant : kFontVariants) {
        SCOPED_TRACE(variant);
        // Set before the window is made, so the controls are created and measured under this font,
        // and destroyed before it goes out of scope.
        const ScaledApplicationFont font(variant);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* combo = new CColorSelCombo(&window);
        combo->FillColors(true);
        combo->SelectColor(0xFF00FF);
        auto* list = new CColorListBox(&window);
        for (const CSyntaxColorInfo* category : {&small, &large}) list->AddCategory(category);
        layout->addWidget(combo);
        layout->addWidget(list);
        // The layout gives the controls their sizes when the window is shown, so the clipping
        // check has to follow.
        window.show();
        EXPECT_EQ(ClippedControls(&window), "");
    }
}

// Looks for an exact match. Antialiased edges of letters are blended with the background, so a
// text colour is found only where a stroke covers a whole pixel; large bold type makes that
// likely.
bool HasPixel(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color) return true;
    return false;
}

class ColorListBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        keyword.name = "Keywords";
        keyword.font = QFont("DejaVu Sans", 14, QFont::Bold);
        keyword.textColor = 0x0000C0;
        list.AddCategory(&keyword);
    }
    QImage Draw(int index, bool selected) {
        QImage image(160, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        // The selected state reaches DrawItem through the style option and not as a flag of its
        // own, as it does in the combo.
        if (selected) option.state |= QStyle::State_Selected;
        list.DrawItem(painter, option, index);
        return image;
    }

    // The list keeps a pointer to this record, so it is declared first and destroyed last.
    CSyntaxColorInfo keyword;
    CColorListBox list;
};

TEST_F(ColorListBoxTest, DrawsItemInCategoryColourUnlessSelected) {
    EXPECT_EQ(list.ItemInfo(0), &keyword);
    const QImage plain = Draw(0, false);
    EXPECT_TRUE(HasPixel(plain, ColorFromRef(keyword.textColor)));

    const QImage selected = Draw(0, true);
    EXPECT_FALSE(HasPixel(selected, ColorFromRef(keyword.textColor)));
    EXPECT_TRUE(HasPixel(selected, list.palette().color(QPalette::HighlightedText)));
    // The top right corner is away from the text, so the highlight must fill the item's whole
    // width.
    EXPECT_EQ(selected.pixelColor(159, 0), list.palette().color(QPalette::Highlight));
}

TEST_F(ColorListBoxTest, IgnoresIndexPastCountAndKeepsMinimumHeight) {
    // The list has one item, so index 1 is the first invalid one: it gives null, and drawing it
    // paints no highlight even when marked as selected.
    EXPECT_EQ(list.ItemInfo(1), nullptr);
    EXPECT_FALSE(HasPixel(Draw(1, true), list.palette().color(QPalette::Highlight)));
    EXPECT_GE(list.MeasureItem(0), 19);
}

}  // namespace
