/*
 * Shows colours as a black-framed swatch followed by a name, both in the drop-down and in the
 * closed combo. The entry's data holds either the colour or a marker for the default, and
 * selecting, reading and drawing all start from that data. The delegate and paintEvent both end in
 * DrawItem, so an entry looks the same in either place. Names come from one comma-separated
 * resource string, indexed by the token that belongs to the colour.
 */
#include "controls/ColorSelCombo.h"

#include "controls/ColorRef.h"
#include "controls/resources/ControlIds.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <iterator>

namespace {

struct NamedColor {
    uint32_t color;
    int token;
};

// The built-in colours in the order the picker lists them, with their token in the colour names.
constexpr NamedColor kBuiltInColors[] = {
    {0x000000, 2},  {0x000080, 3},  {0x008000, 4},  {0x008080, 5},  {0x800000, 6},  {0x800080, 7},
    {0x808000, 8},  {0x808080, 9},  {0xC0C0C0, 10}, {0x0000FF, 11}, {0x00FF00, 12}, {0x00FFFF, 13},
    {0xFF0000, 14}, {0xFF00FF, 15}, {0xFFFF00, 16}, {0xFFFFFF, 17},
};
constexpr int kCustomToken = 0;
constexpr int kDefaultToken = 1;
constexpr uint32_t kColorMask = 0xFFFFFF;

constexpr int kSwatchMarginX = 8;
constexpr int kSwatchMarginY = 3;
constexpr int kSwatchWidth = 20;
constexpr int kTextGap = 8;
constexpr int kColorTextTop = 2;
// The room an entry gives its swatch before the text.
constexpr int kSwatchRoom = kSwatchMarginX + kSwatchWidth + kTextGap;

// Gives the zero-based position of a colour's name in the names string. 0x0000FF, red in this byte
// order, yields 11, and a colour missing from the table yields 0. The whole value is compared, so
// the Default marker has to be tested by itself.
int ColorToken(uint32_t color) {
    if (color == CColorSelCombo::kDefaultMarker) return kDefaultToken;
    const auto* found = std::find_if(std::begin(kBuiltInColors), std::end(kBuiltInColors),
                                     [color](const NamedColor& entry) { return entry.color == color; });
    return found == std::end(kBuiltInColors) ? kCustomToken : found->token;
}

class ColorComboDelegate : public QStyledItemDelegate {
  public:
    explicit ColorComboDelegate(CColorSelCombo* combo) : QStyledItemDelegate(combo), combo_(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        combo_->DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                         option.state & QStyle::State_HasFocus);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(kSwatchRoom + option.fontMetrics.horizontalAdvance(combo_->itemText(index.row())) +
                         kSwatchMarginX,
                     combo_->MeasureItem());
    }

  private:
    CColorSelCombo* combo_;
};

}  // namespace

CColorSelCombo::CColorSelCombo(QWidget* parent)
    : QComboBox(parent), windowColor(ColorRefFrom(palette().color(QPalette::Base))) {
    // The combo is the delegate's parent and so deletes it; the pointer the delegate holds cannot
    // outlive the combo.
    setItemDelegate(new ColorComboDelegate(this));
}

int CColorSelCombo::FillColors(bool withDefault, const uint32_t* colors, int count) {
    clear();
    QString name;
    if (withDefault) {
        GetColorName(kDefaultMarker, name);
        addItem(name, kDefaultMarker);
    }
    auto addColor = [&](uint32_t color) {
        // A colour is left out when the names cannot be loaded, so the count answered can be
        // smaller than the table. The Default entry above is added even then.
        if (GetColorName(color, name)) addItem(name, color);
    };
    if (colors) {
        // A negative count is taken as an empty table; without a table the count is ignored.
        std::for_each(colors, colors + std::max(count, 0), addColor);
    } else {
        for (const NamedColor& entry : kBuiltInColors) addColor(entry.color);
    }
    return this->count();
}

int CColorSelCombo::GetColorName(uint32_t color, QString& name) {
    QString names;
    if (!Resources::Instance().LoadString(ControlIds::IDS_COLOR_NAMES, &names)) {
        name = QStringLiteral("Unknown");
        return 0;
    }
    name = names.section(QLatin1Char(','), ColorToken(color), ColorToken(color));
    return 1;
}

uint32_t CColorSelCombo::EntryData(int index) const {
    return itemData(index).toUInt();
}

int32_t CColorSelCombo::GetSelectedColor() const {
    if (currentIndex() < 0) return -1;
    // The mask turns the Default marker 0x1FFFFFF into 0xFFFFFF, the same answer as for white;
    // IsDefaultSelected tells the two apart.
    return int32_t(EntryData(currentIndex()) & kColorMask);
}

bool CColorSelCombo::IsDefaultSelected() const {
    return currentIndex() >= 0 && EntryData(currentIndex()) == kDefaultMarker;
}

void CColorSelCombo::SelectColor(int32_t color) {
    for (int index = 0; index < count(); ++index) {
        const uint32_t data = EntryData(index);
        // Here -1 means the Default entry, while GetSelectedColor answers -1 for no selection.
        // White, 0xFFFFFF, does not match the Default entry, because the marker is compared before
        // any masking.
        const int32_t entryColor = data == kDefaultMarker ? -1 : int32_t(data);
        if (entryColor == color) {
            setCurrentIndex(index);
            return;
        }
    }
    setCurrentIndex(-1);
}

void CColorSelCombo::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected,
                              bool hasFocus) const {
    if (count() == 0) return;
    // Without a selection there is no swatch or text to draw, and only the focus frame can appear.
    if (index < 0) {
        if (hasFocus) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
        return;
    }
    const uint32_t data = EntryData(index);
    const QColor swatchColor = ColorFromRef(data == kDefaultMarker ? windowColor : data & kColorMask);
    const QColor background = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    const QColor text = palette().color(selected ? QPalette::HighlightedText : QPalette::Text);

    painter.save();
    painter.fillRect(rect, background);
    // In a rectangle 120 wide and 20 high at the origin, the swatch starts at x 8, y 3 and
    // measures 20 by 14. The colour is filled one pixel further in, which leaves the black as a
    // border, and the text starts at x 8 + 20 + 8 = 36.
    QRect swatch = rect.adjusted(kSwatchMarginX, kSwatchMarginY, -kSwatchMarginX, -kSwatchMarginY);
    swatch.setWidth(std::min(swatch.width(), kSwatchWidth));
    painter.fillRect(swatch, Qt::black);
    painter.fillRect(swatch.adjusted(1, 1, -1, -1), swatchColor);
    const QRect textArea(QPoint(rect.left() + kSwatchRoom, rect.top() + kColorTextTop),
                         rect.bottomRight());
    painter.setClipRect(textArea);
    painter.setPen(text);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, itemText(index));
    painter.restore();
}

int CColorSelCombo::MeasureItem() const {
    return kColorTextTop + fontMetrics().height() + kColorTextTop;
}

QSize CColorSelCombo::sizeHint() const {
    return WithSwatchRoom(QComboBox::sizeHint());
}

QSize CColorSelCombo::minimumSizeHint() const {
    return WithSwatchRoom(QComboBox::minimumSizeHint());
}

QSize CColorSelCombo::WithSwatchRoom(QSize size) const {
    // Qt's hint knows nothing of the swatch, so its 36 pixels are added here for both size hints.
    size.rwidth() += kSwatchRoom;
    size.setHeight(std::max(size.height(), MeasureItem()));
    return size;
}

void CColorSelCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Emptied so that the style has no text or icon of its own to put where DrawItem paints the
    // entry.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect editArea =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, editArea, currentIndex(), false, hasFocus());
}
