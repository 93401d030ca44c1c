#pragma once

#include "shell/OptionsDlg.h"
#include "shell/SyntaxColorInfo.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class CColorListBox;
class CColorSelCombo;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The Text page of the Preferences dialog: the fixed-pitch font and its size, tab size, automatic
// indentation, background colour, syntax colouring and the colours of the six colouring categories, kept
// in the TextOptions section that the text editors read. The category list shows each category in its
// font and colour. Only the values the user changed are written: a value never set stays unset, so the
// editors keep their own default for it.
class COptionsTextPage : public COptionsPage {
  public:
    static constexpr int kCategoryCount = 6;
    static constexpr uint32_t kSystemWindowColor = 0x1FFFFFF;

    COptionsTextPage();

    bool LoadSettings() override;
    // Writes each value that differs from the one loaded; nothing when the page was not modified.
    bool SaveSettings() override;

    // The fixed-pitch fonts of the machine, found once per run.
    static const QStringList& FixedPitchFonts();

    QString fontName = QStringLiteral("Courier New");
    int32_t fontSize = 12;
    int32_t tabSize = 3;
    int32_t autoIndent = 1;
    uint32_t backgroundColor = 0xFFFFFF;
    int32_t enableColor = 1;
    bool modified = false;

    const CSyntaxColorInfo& Category(int index) const { return categories_[size_t(index)]; }
    QComboBox* FontList() const { return fonts_; }
    QComboBox* SizeList() const { return sizes_; }
    QLineEdit* TabSizeEdit() const { return tabSizeEdit_; }
    CColorSelCombo* BackgroundList() const { return background_; }
    CColorListBox* CategoryList() const { return categoryList_; }
    CColorSelCombo* CategoryColorList() const { return categoryColor_; }
    QCheckBox* SyntaxColoringBox() const { return syntaxColoring_; }
    QPushButton* DefaultsButton() const { return defaults_; }

    // The user's reactions.
    void OnBackgroundChosen();
    void OnCategoryChosen();
    void OnCategoryColorChosen();
    void OnFontChosen();
    void OnSizeChosen();
    void OnTabSizeChanged();
    void OnUseDefaults();

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;

  private:
    // The values as loaded, to tell which ones the user changed.
    struct Values {
        QString fontName;
        int32_t fontSize = 0;
        int32_t tabSize = 0;
        int32_t autoIndent = 0;
        uint32_t backgroundColor = 0;
        int32_t enableColor = 0;
        std::array<uint32_t, kCategoryCount> categoryColors{};
    };
    Values CurrentValues() const;

    void ApplyFontToCategories();
    void SelectCategoryColor();
    void Redraw();
    void SelectFontInUse();
    CSyntaxColorInfo* SelectedCategory();

    std::array<CSyntaxColorInfo, kCategoryCount> categories_;
    Values loaded_;
    uint32_t windowColor_ = 0xFFFFFF;
    QComboBox* fonts_ = nullptr;
    QComboBox* sizes_ = nullptr;
    QLineEdit* tabSizeEdit_ = nullptr;
    QCheckBox* autoIndent_ = nullptr;
    CColorSelCombo* background_ = nullptr;
    CColorListBox* categoryList_ = nullptr;
    CColorSelCombo* categoryColor_ = nullptr;
    QCheckBox* syntaxColoring_ = nullptr;
    QPushButton* defaults_ = nullptr;
};
