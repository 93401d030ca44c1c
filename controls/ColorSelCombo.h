#pragma once

#include <QComboBox>
#include <QString>
#include <cstdint>

class QPainter;

// A drop-down of named colours, each entry shown with a swatch of its colour. An optional first entry,
// "Default", stands for the window colour. Each entry's data is a colour (0x00BBGGRR) or the Default
// marker.
class CColorSelCombo : public QComboBox {
  public:
    static constexpr uint32_t kDefaultMarker = 0x1FFFFFF;

    explicit CColorSelCombo(QWidget* parent = nullptr);

    // Refills the combo with the colours of the table (the sixteen built-in colours when there is none),
    // after a Default entry when asked; answers the number of entries.
    int FillColors(bool withDefault, const uint32_t* colors = nullptr, int count = 0);
    // The colour's name from the colour names, "Custom" for a colour outside the table. Answers 0 with the
    // name "Unknown" when the names cannot be loaded.
    static int GetColorName(uint32_t color, QString& name);
    // The selected entry's colour (the Default entry answers 0xFFFFFF); -1 when nothing is selected.
    int32_t GetSelectedColor() const;
    bool IsDefaultSelected() const;
    // Selects the first entry of the colour, -1 standing for the Default entry; clears the selection when
    // none matches.
    void SelectColor(int32_t color);

    // Draws an entry into the rectangle; index -1 is the edit area without a selection.
    void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected, bool hasFocus) const;
    // An entry's height: a line of the combo's font with room above and below.
    int MeasureItem() const;
    // Room for the swatch beside the longest name.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    uint32_t windowColor;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    uint32_t EntryData(int index) const;
    QSize WithSwatchRoom(QSize size) const;
};
