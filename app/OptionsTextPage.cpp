/*
 * Lets the user choose the font, sizes and colours of the text editors and keeps them in the
 * user's profile. The page's fields hold the current values: loading fills them, opening the
 * dialog copies them into the controls, and the reactions to the controls write back to them. A
 * snapshot taken at loading is compared with the fields at saving, so only differing values are
 * written. The colours of the categories live in one array, whose order the definition table and
 * the rows of the list share. The controls must exist before the dialog is initialised.
 */
#include "app/OptionsTextPage.h"

#include "controls/ColorListBox.h"
#include "controls/ColorRef.h"
#include "controls/ColorSelCombo.h"
#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "shell/FixedPitchFont.h"
#include "shell/Profile.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace FrameCommandIds;
using namespace ShellIds;

namespace {

struct CategoryDefinition {
    ResourceId name;
    ResourceId registryValue;
    uint32_t defaultColor;  // 0x00BBGGRR
};

// The position of a row is the category's index everywhere on the page, so the order here is also
// the order in the list. Red is the lowest byte: 0xFF0000 is blue and 0x0000FF is red.
constexpr CategoryDefinition kCategories[COptionsTextPage::kCategoryCount] = {
    {IDS_CATEGORY_TEXT, IDS_REG_DEFAULT_TEXT_CRF, 0x000000},
    {IDS_CATEGORY_HTML_TAG, IDS_REG_HTM_KEYWORD_CRF, 0xFF0000},
    {IDS_CATEGORY_META_TAG, IDS_REG_META_TAG_KEYWORD_CRF, 0x008000},
    {IDS_CATEGORY_ATTRIBUTE_NAME, IDS_REG_ATTRIBUTE_NAME_CRF, 0x800080},
    {IDS_CATEGORY_ATTRIBUTE_VALUE, IDS_REG_ATTRIBUTE_VALUE_CRF, 0x0000FF},
    {IDS_CATEGORY_COMMENT, IDS_REG_COMMENT_CRF, 0x808080},
};

const char* const kSizes[] = {"8", "9", "10", "11", "12", "14", "16"};
// Entries selected before the stored font and size are looked for.
constexpr int kFirstFontEntry = 2;
// Entry 1 is "9". It stays selected when the stored size is not in the list.
constexpr int kFirstSizeEntry = 1;
constexpr int32_t kDefaultTabSize = 3;
constexpr int32_t kSizeWhenUnreadable = 12;
constexpr int kColorListWidth = 140;

// Returns the control with its own type, so that creating it, numbering it and storing it fit in
// one expression.
template <typename Control>
Control* WithId(Control* control, int id) {
    SetControlId(control, id);
    return control;
}

// The field's present value is passed as the default, so the initial values in the class serve for
// settings that were never stored.
void ReadInt(CUserRegistryProfile& profile, ResourceId name, int32_t& field) {
    profile.GetInt(IDS_REG_TEXT_OPTIONS, name, field, &field);
}

// The profile deals in signed integers, so the colour passes through one. The casts keep its bits,
// including those of the system-window marker 0x1FFFFFF.
void ReadColor(CUserRegistryProfile& profile, ResourceId name, uint32_t& field) {
    int32_t value = int32_t(field);
    profile.GetInt(IDS_REG_TEXT_OPTIONS, name, value, &value);
    field = uint32_t(value);
}

}  // namespace

// Gives each category its default colour before anything is loaded, because loading uses the
// present colour as its default. The font name and size already have their initial values from the
// class when this body runs.
COptionsTextPage::COptionsTextPage() : COptionsPage(IDD_OPTIONS_TEXT) {
    for (int index = 0; index < kCategoryCount; ++index) {
        CSyntaxColorInfo& category = categories_[size_t(index)];
        category.name = LoadResourceString(kCategories[index].name);
        category.faceName = fontName;
        category.size = fontSize;
        category.textColor = kCategories[index].defaultColor;
        // The name and size have to be set first, as the font is made anew from them.
        category.RecreateFont();
    }
}

const QStringList& COptionsTextPage::FixedPitchFonts() {
    // The search through the font families runs on the first call only. Fonts installed later do
    // not appear until the program starts again.
    static const QStringList fonts = [] {
        QStringList names;
        // On Windows a leading @ marks the variant of a family meant for vertical text, which is
        // of no use in these editors.
        for (const QString& family : QFontDatabase::families())
            if (!family.isEmpty() && !family.startsWith(QLatin1Char('@')) &&
                DrawsFixedPitch(family))
                names << family;
        return names;
    }();
    return fonts;
}

bool COptionsTextPage::LoadSettings() {
    CUserRegistryProfile profile;
    ReadInt(profile, IDS_REG_ENABLE_COLOR, enableColor);
    ReadColor(profile, IDS_REG_BACKGROUND_CRF, backgroundColor);
    for (int index = 0; index < kCategoryCount; ++index)
        ReadColor(profile, kCategories[index].registryValue, categories_[size_t(index)].textColor);
    profile.GetString(IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_NAME, fontName, fontName);
    ReadInt(profile, IDS_REG_FONT_SIZE, fontSize);
    ReadInt(profile, IDS_REG_AUTO_INDENT, autoIndent);
    ReadInt(profile, IDS_REG_TAB_SIZE, tabSize);
    // Taken after all the reads, so defaults are part of the snapshot. If no tab size is stored, 3
    // is remembered as loaded, and a tab size still at 3 is not written later.
    loaded_ = CurrentValues();
    return true;
}

COptionsTextPage::Values COptionsTextPage::CurrentValues() const {
    // The values are matched by position, so their order must follow the declaration of Values.
    // Several neighbours have the same type, and a swap would compile unnoticed.
    Values values{fontName, fontSize, tabSize, autoIndent, backgroundColor, enableColor, {}};
    for (int index = 0; index < kCategoryCount; ++index)
        values.categoryColors[size_t(index)] = categories_[size_t(index)].textColor;
    return values;
}

bool COptionsTextPage::SaveSettings() {
    if (!modified) return true;
    CUserRegistryProfile profile;
    const Values now = CurrentValues();
    // Compares in the value's own type and converts only for writing, so it serves both numbers
    // and colours. A tab size changed from 3 to 4 and back to 3 is not written.
    const auto writeChanged = [&](ResourceId name, auto value, auto loaded) {
        if (value != loaded) profile.WriteInt(IDS_REG_TEXT_OPTIONS, name, int32_t(value));
    };
    writeChanged(IDS_REG_ENABLE_COLOR, now.enableColor, loaded_.enableColor);
    writeChanged(IDS_REG_BACKGROUND_CRF, now.backgroundColor, loaded_.backgroundColor);
    for (int index = 0; index < kCategoryCount; ++index)
        writeChanged(kCategories[index].registryValue, now.categoryColors[size_t(index)],
                     loaded_.categoryColors[size_t(index)]);
    if (now.fontName != loaded_.fontName)
        profile.WriteString(IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_NAME, fontName);
    writeChanged(IDS_REG_FONT_SIZE, now.fontSize, loaded_.fontSize);
    writeChanged(IDS_REG_AUTO_INDENT, now.autoIndent, loaded_.autoIndent);
    writeChanged(IDS_REG_TAB_SIZE, now.tabSize, loaded_.tabSize);
    // The saved values become the new basis, so another save writes only what has changed since
    // this one.
    loaded_ = now;
    return true;
}

void COptionsTextPage::CreateControls() {
    auto* layout = new QGridLayout(this);
    // Puts the label in the given column and its control in the next one. The buddy link makes the
    // label's access key move the focus to the control.
    auto addLabelled = [&](const char* label, QWidget* control, int row, int column) {
        auto* text = new QLabel(QString::fromUtf8(label), this);
        text->setBuddy(control);
        layout->addWidget(text, row, column);
        layout->addWidget(control, row, column + 1);
    };
    fonts_ = WithId(new QComboBox(this), IDC_TEXT_FONT);
    sizes_ = WithId(new QComboBox(this), IDC_TEXT_SIZE);
    for (const char* size : kSizes) sizes_->addItem(QString::fromLatin1(size));
    tabSizeEdit_ = WithId(new QLineEdit(this), IDC_TEXT_TAB_SIZE);
    // Accepts digits or nothing at all, so a minus sign cannot be typed. The empty text is dealt
    // with when the change arrives.
    tabSizeEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    autoIndent_ = WithId(new QCheckBox(QStringLiteral("A&uto indent"), this), IDC_TEXT_AUTO_INDENT);
    addLabelled("&Font:", fonts_, 0, 0);
    addLabelled("&Size:", sizes_, 0, 2);
    addLabelled("Ta&b Size:", tabSizeEdit_, 1, 0);
    layout->addWidget(autoIndent_, 1, 2, 1, 2);

    auto* backgroundGroup = new QGroupBox(QStringLiteral("Background"), this);
    auto* backgroundLayout = new QHBoxLayout(backgroundGroup);
    background_ = WithId(new CColorSelCombo(backgroundGroup), IDC_TEXT_BACKGROUND);
    auto* backgroundLabel = new QLabel(QStringLiteral("C&olor:"), backgroundGroup);
    backgroundLabel->setBuddy(background_);
    backgroundLayout->addWidget(backgroundLabel);
    backgroundLayout->addWidget(background_, 1);
    layout->addWidget(backgroundGroup, 2, 0, 1, 4);

    categoryList_ = WithId(new CColorListBox(this), IDC_TEXT_CATEGORIES);
    categoryColor_ = WithId(new CColorSelCombo(this), IDC_TEXT_CATEGORY_COLOR);
    // The list shows every category at once; the colour beside it names the colour in full.
    categoryList_->setMinimumHeight(kCategoryCount * categoryList_->MeasureItem() +
                                    2 * categoryList_->frameWidth());
    categoryColor_->setMinimumWidth(kColorListWidth);
    addLabelled("Ca&tegory:", categoryList_, 3, 0);
    addLabelled("&Color:", categoryColor_, 3, 2);
    // The labels were made inside addLabelled, so they are fetched back from their cells, which
    // works only once row 3 is filled. Without the alignment they would stand at mid-height beside
    // the tall list.
    for (QWidget* control : {layout->itemAtPosition(3, 0)->widget(), layout->itemAtPosition(3, 2)->widget(),
                             static_cast<QWidget*>(categoryColor_)})
        layout->setAlignment(control, Qt::AlignTop);
    syntaxColoring_ =
        WithId(new QCheckBox(QStringLiteral("S&how syntax coloring"), this), IDC_TEXT_SYNTAX_COLORING);
    defaults_ = WithId(new QPushButton(QStringLiteral("Use &Defaults"), this), IDC_TEXT_USE_DEFAULTS);
    layout->addWidget(syntaxColoring_, 4, 0, 1, 2);
    layout->addWidget(defaults_, 4, 3);

    // Only the user's choices count as changes; the page's own selections while it opens do not.
    connect(background_, &QComboBox::activated, this, [this] { OnBackgroundChosen(); });
    // This signal also comes when the page itself selects a row. That does no harm, because the
    // reaction only shows the category's colour and does not mark the page as modified.
    connect(categoryList_, &QListWidget::currentRowChanged, this, [this] { OnCategoryChosen(); });
    connect(categoryColor_, &QComboBox::activated, this, [this] { OnCategoryColorChosen(); });
    connect(fonts_, &QComboBox::activated, this, [this] { OnFontChosen(); });
    connect(sizes_, &QComboBox::activated, this, [this] { OnSizeChosen(); });
    connect(tabSizeEdit_, &QLineEdit::textChanged, this, [this] { OnTabSizeChanged(); });
    connect(autoIndent_, &QCheckBox::clicked, this, [this](bool checked) {
        autoIndent = checked ? 1 : 0;
        modified = true;
    });
    // The clicked signal does not come from setChecked, so code that sets the box itself must set
    // enableColor too.
    connect(syntaxColoring_, &QCheckBox::clicked, this, [this](bool checked) {
        enableColor = checked ? 1 : 0;
        modified = true;
    });
    connect(defaults_, &QPushButton::clicked, this, [this] { OnUseDefaults(); });
}

bool COptionsTextPage::OnInitDialog() {
    // Everything below shows the fields, so they are loaded first.
    LoadSettings();

    background_->FillColors(true);
    // Must be known before the categories are first redrawn, since it stands in for the
    // system-window marker there.
    windowColor_ = ColorRefFrom(palette().color(QPalette::Base));
    background_->windowColor = windowColor_;
    // The marker lies above the 24 bits of a real colour, so it cannot be confused with one. It is
    // passed as -1, which stands for the default entry.
    background_->SelectColor(backgroundColor == kSystemWindowColor ? -1 : int32_t(backgroundColor));

    fonts_->clear();
    fonts_->addItems(FixedPitchFonts());
    SelectFontInUse();

    // The list is given the addresses of the page's own elements. They stay in place as long as
    // the page lives.
    for (const CSyntaxColorInfo& category : categories_) categoryList_->AddCategory(&category);
    categoryList_->setCurrentRow(0);
    // The constructor made the fonts from the initial name and size, so they are made again from
    // the loaded ones.
    ApplyFontToCategories();

    categoryColor_->FillColors(false);
    // The row was selected before the colour box was filled, so its colour is selected again now.
    SelectCategoryColor();

    sizes_->setCurrentIndex(kFirstSizeEntry);
    if (!fontName.isEmpty() && fontSize > 0) {
        // Finds the first entry that begins with the stored number: 12 gives entry 4. A stored 13
        // finds none, so the box stays at "9" while fontSize remains 13 until the user picks a
        // size.
        const int stored = sizes_->findText(QString::number(fontSize), Qt::MatchStartsWith);
        if (stored >= 0) sizes_->setCurrentIndex(stored);
    }

    autoIndent_->setChecked(autoIndent != 0);
    syntaxColoring_->setChecked(enableColor != 0);
    tabSizeEdit_->setText(QString::number(tabSize));
    return true;
}

// A stored name the machine lacks is drawn in another family: the box shows that one, the font the editors
// use, while the field keeps the stored name until the user picks another.
void COptionsTextPage::SelectFontInUse() {
    // This match ignores case, so a stored "courier new" finds "Courier New".
    int entry = fonts_->findText(fontName, Qt::MatchFixedString);
    if (entry < 0)
        entry = fonts_->findText(QFontInfo(FixedPitchFont(fontName)).family(), Qt::MatchFixedString);
    // An entry that was found is used as it is. With none found, a list of three or more fonts
    // falls back to entry 2, and a shorter one gets -1, which leaves the box without a selection.
    fonts_->setCurrentIndex(entry >= 0 || fonts_->count() <= kFirstFontEntry ? entry : kFirstFontEntry);
}

// The row is -1 while nothing is selected. The result is then null, which the callers have to
// test.
CSyntaxColorInfo* COptionsTextPage::SelectedCategory() {
    const int row = categoryList_->currentRow();
    return row >= 0 && row < kCategoryCount ? &categories_[size_t(row)] : nullptr;
}

// All categories share one font name and size, so each change of either goes through here to
// remake their fonts and lay out the list again.
void COptionsTextPage::ApplyFontToCategories() {
    for (CSyntaxColorInfo& category : categories_) {
        category.faceName = fontName;
        category.size = fontSize;
        category.RecreateFont();
    }
    Redraw();
}

void COptionsTextPage::SelectCategoryColor() {
    if (const CSyntaxColorInfo* category = SelectedCategory())
        categoryColor_->SelectColor(int32_t(category->textColor));
}

// The category list shows the text on the chosen background.
void COptionsTextPage::Redraw() {
    QPalette colors = categoryList_->palette();
    // The system-window marker is not a colour that can be drawn, so the window colour read at
    // opening replaces it.
    colors.setColor(QPalette::Base,
                    ColorFromRef(backgroundColor == kSystemWindowColor ? windowColor_ : backgroundColor));
    categoryList_->setPalette(colors);
    // The items' heights follow their font.
    categoryList_->doItemsLayout();
    categoryList_->viewport()->update();
}

void COptionsTextPage::OnBackgroundChosen() {
    // The reverse of the selection at opening: the default entry is stored as the marker and not
    // as the colour it shows, so the setting keeps its meaning when the system's colours change.
    backgroundColor =
        background_->IsDefaultSelected() ? kSystemWindowColor : uint32_t(background_->GetSelectedColor());
    modified = true;
    Redraw();
}

void COptionsTextPage::OnCategoryChosen() {
    SelectCategoryColor();
}

void COptionsTextPage::OnCategoryColorChosen() {
    if (CSyntaxColorInfo* category = SelectedCategory()) {
        const int32_t color = categoryColor_->GetSelectedColor();
        // A negative answer means that there is no colour to take, and the category becomes black.
        category->textColor = color < 0 ? 0 : uint32_t(color);
    }
    modified = true;
    Redraw();
}

void COptionsTextPage::OnFontChosen() {
    // From here on the chosen family replaces a stored name that the machine may lack.
    fontName = fonts_->currentText();
    modified = true;
    ApplyFontToCategories();
}

void COptionsTextPage::OnSizeChosen() {
    int32_t size = 0;
    fontSize = ScanInt32(sizes_->currentText(), &size) == 1 ? size : kSizeWhenUnreadable;
    modified = true;
    ApplyFontToCategories();
}

// An empty or zero tab size falls back to the default at once.
void COptionsTextPage::OnTabSizeChanged() {
    int32_t size = 0;
    // Text without a readable number counts as 0, so an empty box and "0" take the same path
    // below.
    tabSize = ScanInt32(tabSizeEdit_->text(), &size) == 1 ? size : 0;
    modified = true;
    if (tabSize == 0) {
        tabSize = kDefaultTabSize;
        // Setting the text calls this method again. That inner call reads 3, finds it not to be
        // zero and ends, so the recursion stops after one step.
        tabSizeEdit_->setText(QString::number(kDefaultTabSize));
    }
}

// Restores only the colouring switch and the category colours. The font, its size, the tab size,
// the indentation and the background keep the user's values.
void COptionsTextPage::OnUseDefaults() {
    enableColor = 1;
    syntaxColoring_->setChecked(true);
    for (int index = 0; index < kCategoryCount; ++index)
        categories_[size_t(index)].textColor = kCategories[index].defaultColor;
    modified = true;
    // Redraws the list with the restored colours. The colour box is separate and is brought up to
    // date by the call after it.
    ApplyFontToCategories();
    SelectCategoryColor();
}
