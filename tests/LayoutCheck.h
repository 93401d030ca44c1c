#pragma once

// Whether a shown window, at the size it has, shows all its controls: each visible control has a size,
// is at least as large as its content asks for (else its text or its rows are cut), lies inside the
// widget that holds it and is drawn over none of its neighbours but the frame around it; a toolbar shows
// all its items. The parts Qt builds inside a control (a combo box's
// field, a list's scroll bars) and what scrolls inside a viewport are the control's own business and skipped.
// Every page of every tab widget is looked at in turn. The titles of each list's header, the rows of each
// list and each drop-down (owner-drawn ones included) and each drop-down's field are painted as the control
// paints them, and every text they draw must lie inside its section, row or field.

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTextItem>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>
#include <ostream>
#include <string>

// The main window as the program first opens it on a 1280x1024 screen: three quarters of the screen.
inline constexpr QSize kFirstMainWindowSize{960, 768};
// The main window as the program first opens it on a 1024x768 screen: all of the screen.
inline constexpr QSize kSmallScreenMainWindowSize{1024, 768};
// The main window sizes every layout is checked at.
inline constexpr QSize kMainWindowSizes[] = {kFirstMainWindowSize, kSmallScreenMainWindowSize};

// Whether the MDI child frame lies wholly inside the workspace that holds it.
inline bool LiesInsideWorkspace(const QWidget* frame) {
    return frame->parentWidget()->rect().contains(frame->geometry());
}

// The tests' font grown or stretched: stand-ins for machines whose fonts are larger, taller or wider than
// the tests' own, with no dependence on the machine's fonts.
struct FontVariant {
    const char* name;
    double scale;
    int stretch;  // percent of the normal width
};
inline constexpr FontVariant kTestFont{"the tests' font", 1.0, 100};
inline constexpr FontVariant kFontVariants[] = {kTestFont,
                                                {"a quarter larger", 1.25, 100},
                                                {"half as large again", 1.5, 100},
                                                {"taller, as wide", 1.5, 67},
                                                {"wider, as tall", 1.0, 140}};

inline std::ostream& operator<<(std::ostream& out, const FontVariant& variant) {
    return out << variant.name;
}

// The application font in the variant while the object lives.
class ScaledApplicationFont {
  public:
    explicit ScaledApplicationFont(const FontVariant& variant) {
        QFont font = saved_;
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * variant.scale);
        else
            font.setPixelSize(qRound(font.pixelSize() * variant.scale));
        font.setStretch(variant.stretch);
        QApplication::setFont(font);
    }
    ~ScaledApplicationFont() { QApplication::setFont(saved_); }
    ScaledApplicationFont(const ScaledApplicationFont&) = delete;
    ScaledApplicationFont& operator=(const ScaledApplicationFont&) = delete;

  private:
    const QFont saved_ = QApplication::font();
};

namespace layout_check {

// A paint device that draws nothing and notes where each text would stand: the box from its ascent to its
// descent, in device coordinates, with the text as drawn (an elided text ends in an ellipsis).
class TextBoxRecorder : public QPaintDevice {
  public:
    struct DrawnText {
        QString text;
        QRectF box;
    };

    explicit TextBoxRecorder(QSize size) : size_(size) {}
    ~TextBoxRecorder() override { Q_ASSERT(!paintingActive()); }
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QList<DrawnText>& Texts() const { return engine_.texts; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmDpiX: case PdmPhysicalDpiX: return qRound(screen->logicalDotsPerInchX());
            case PdmDpiY: case PdmPhysicalDpiY: return qRound(screen->logicalDotsPerInchY());
            case PdmDepth: return 32;
            case PdmNumColors: return INT_MAX;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
            default: return QPaintDevice::metric(metric);
        }
    }

  private:
    class Engine : public QPaintEngine {
      public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) transform_ = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& origin, const QTextItem& item) override {
            const QRectF box(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            texts.append({item.text(), transform_.mapRect(box)});
        }

        QList<DrawnText> texts;

      private:
        QTransform transform_;
    };

    QSize size_;
    mutable Engine engine_;
};

enum class TextRoom { kWhole, kHeightOnly };

// Whether the drawn text stands inside the room it was given (a fraction of a pixel is rounding) and is
// not elided.
inline bool Holds(const QRectF& room, const TextBoxRecorder::DrawnText& drawn, TextRoom kind,
                  const QString& whole) {
    constexpr double kRounding = 0.5;
    const QRectF inside = room.adjusted(-kRounding, -kRounding, kRounding, kRounding);
    const bool elided = drawn.text.contains(QChar(0x2026)) && !whole.contains(QChar(0x2026));
    if (drawn.box.top() < inside.top() || drawn.box.bottom() > inside.bottom()) return false;
    return kind == TextRoom::kHeightOnly ||
           (!elided && drawn.box.left() >= inside.left() && drawn.box.right() <= inside.right());
}

// The rows of the view whose delegate draws a text outside the row the view gives it, one line each: the
// text's top and bottom always, its ends too where the view cannot scroll sideways.
inline QStringList CutRowTexts(const QAbstractItemView* view, const QString& where, TextRoom room) {
    QStringList found;
    const QAbstractItemModel* model = view->model();
    if (model == nullptr) return found;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QRect rect = view->visualRect(index);
            if (rect.isEmpty()) continue;
            QStyleOptionViewItem option;
            option.initFrom(view->viewport());
            option.widget = view;
            option.font = view->font();
            option.fontMetrics = QFontMetrics(option.font);
            option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
            option.rect = QRect(QPoint(), rect.size());
            TextBoxRecorder recorder(rect.size());
            {
                QPainter painter(&recorder);
                view->itemDelegateForIndex(index)->paint(&painter, option, index);
            }
            const QString whole = index.data().toString();
            for (const TextBoxRecorder::DrawnText& drawn : recorder.Texts())
                if (!Holds(option.rect, drawn, room, whole)) {
                    found << QStringLiteral("%1 row %2 draws \"%3\" at %4,%5 %6x%7 in a row of %8x%9")
                                 .arg(where)
                                 .arg(row)
                                 .arg(drawn.text)
                                 .arg(drawn.box.x())
                                 .arg(drawn.box.y())
                                 .arg(drawn.box.width())
                                 .arg(drawn.box.height())
                                 .arg(rect.width())
                                 .arg(rect.height());
                    break;
                }
        }
    return found;
}

// The titles of the header that it cuts, one line each: each title as the header paints it must stand whole
// inside its section. A section reaching past the header's edge is scrolled to, not cut, and skipped.
inline QStringList CutHeaderTitles(QHeaderView* header, const QString& where) {
    QStringList found;
    if (header == nullptr || header->isHidden() || header->orientation() != Qt::Horizontal) return found;
    TextBoxRecorder recorder(header->size());
    header->render(&recorder);
    for (int section = 0; section < header->count(); ++section) {
        const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
        const QRect room(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                         header->height());
        if (title.isEmpty() || header->isSectionHidden(section) || room.left() < 0 ||
            room.right() >= header->viewport()->width())
            continue;
        for (const TextBoxRecorder::DrawnText& drawn : recorder.Texts())
            if (drawn.box.left() >= room.left() && drawn.box.left() <= room.right() &&
                !Holds(room, drawn, TextRoom::kWhole, title))
                found << QStringLiteral("%1 cuts its title \"%2\" to %3 pixels")
                             .arg(where, title)
                             .arg(room.width());
    }
    return found;
}

// A drop-down whose field or popup rows cut their text: the field as the combo paints it, the rows as its
// open popup shows them.
inline QStringList CutComboTexts(QComboBox* combo, const QString& where) {
    QStringList found;
    if (!combo->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        TextBoxRecorder recorder(combo->size());
        combo->render(&recorder);
        for (const TextBoxRecorder::DrawnText& drawn : recorder.Texts())
            if (!Holds(field, drawn, TextRoom::kWhole, combo->currentText()))
                found << QStringLiteral("%1 draws \"%2\" outside its field").arg(where, drawn.text);
    }
    if (combo->count() == 0) return found;
    combo->showPopup();
    combo->view()->doItemsLayout();
    found << CutRowTexts(combo->view(), where + QStringLiteral(" popup"), TextRoom::kWhole);
    combo->hidePopup();
    return found;
}

// A widget Qt made as a part of a control, or one that scrolls inside a scroll area of the window.
inline bool IsInnerPart(const QWidget* control, const QWidget* window) {
    for (const QWidget* holder = control->parentWidget(); holder && holder != window;
         holder = holder->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(holder) || qobject_cast<const QComboBox*>(holder) ||
            qobject_cast<const QAbstractSpinBox*>(holder))
            return true;
    return false;
}

// A pane its splitter has collapsed: hidden as the user would drag it away, not cut.
inline bool IsCollapsedPane(const QWidget* control) {
    return qobject_cast<const QSplitter*>(control->parentWidget()) && control->size().isEmpty();
}

inline QString Describe(const QWidget* control) {
    QString text = control->metaObject()->className();
    text += QStringLiteral(" in ") + control->parentWidget()->metaObject()->className();
    if (!control->objectName().isEmpty()) text += " \"" + control->objectName() + '"';
    if (const QVariant title = control->property("title"); title.isValid() && !title.toString().isEmpty())
        text += " \"" + title.toString() + '"';
    else if (const QVariant label = control->property("text"); label.isValid() && !label.toString().isEmpty())
        text += " \"" + label.toString().left(40) + '"';
    return text;
}

// The least size that shows the whole control: what it needs at least, but never more than what it asks
// for in full (a tab bar that could scroll asks a minimum for its scroll buttons, yet shows all its tabs
// at its full size).
inline QSize LeastSize(const QWidget* control) {
    QSize least = control->minimumSizeHint();
    if (const QSize full = control->sizeHint(); full.isValid()) least = least.boundedTo(full);
    return least.expandedTo(control->minimumSize());
}

// A frame drawn around its neighbours (a group box, a line or panel) holds those it wholly contains.
inline bool Surrounds(const QWidget* outer, const QWidget* inner) {
    const bool frame =
        qobject_cast<const QGroupBox*>(outer) ||
        (qobject_cast<const QFrame*>(outer) && !qobject_cast<const QAbstractScrollArea*>(outer) &&
         !qobject_cast<const QLabel*>(outer));
    return frame && outer->geometry().contains(inner->geometry());
}

// Pairs of shown controls of one holder drawn over each other, one line each.
inline QStringList OverlappingSiblings(const QList<QWidget*>& controls) {
    QStringList found;
    for (qsizetype first = 0; first < controls.size(); ++first)
        for (qsizetype second = first + 1; second < controls.size(); ++second) {
            const QWidget* one = controls[first];
            const QWidget* other = controls[second];
            // A layer that takes no input (a drag or focus frame) is drawn over its neighbours on purpose.
            if (one->parentWidget() != other->parentWidget() ||
                one->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                other->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                !one->geometry().intersects(other->geometry()) || Surrounds(one, other) ||
                Surrounds(other, one))
                continue;
            found << Describe(one) + " overlaps " + Describe(other);
        }
    return found;
}

// The controls of the page the window shows now that do not fit, one line each.
inline QStringList ClippedOnShownPages(const QWidget* window) {
    // Controls a page makes when it is first shown appear, and layouts settle, through posted events: a
    // page asks its sheet for room, the sheet its window, the window its frame, each in a pass of its own.
    constexpr int kLayoutPasses = 4;
    for (int pass = 0; pass < kLayoutPasses; ++pass) QCoreApplication::processEvents();
    QStringList found;
    QList<QWidget*> shown;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isWindow() || !control->isVisibleTo(window) || IsInnerPart(control, window) ||
            IsCollapsedPane(control))
            continue;
        shown << control;
        const QSize size = control->size();
        const QSize least = LeastSize(control);
        if (size.isEmpty()) {
            found << Describe(control) + " has no size";
        } else if (qobject_cast<const QToolBar*>(control) && size.width() < control->sizeHint().width()) {
            found << QStringLiteral("%1 is %2 wide but its items need %3")
                         .arg(Describe(control))
                         .arg(size.width())
                         .arg(control->sizeHint().width());
        } else if (least.isValid() && (size.width() < least.width() || size.height() < least.height())) {
            found << QStringLiteral("%1 is %2x%3 but needs %4x%5")
                         .arg(Describe(control))
                         .arg(size.width())
                         .arg(size.height())
                         .arg(least.width())
                         .arg(least.height());
        } else if (control->hasHeightForWidth() && size.height() < control->heightForWidth(size.width())) {
            // A text that wraps needs more height the narrower it is.
            found << QStringLiteral("%1 is %2 high but its text needs %3 at its width")
                         .arg(Describe(control))
                         .arg(size.height())
                         .arg(control->heightForWidth(size.width()));
        } else if (!control->parentWidget()->rect().contains(control->geometry())) {
            found << Describe(control) + " lies partly outside its holder";
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            found << CutComboTexts(combo, Describe(control));
        } else if (auto* view = qobject_cast<const QAbstractItemView*>(control)) {
            found << CutRowTexts(view, Describe(control), TextRoom::kHeightOnly);
            if (auto* tree = qobject_cast<const QTreeView*>(view))
                found << CutHeaderTitles(tree->header(), Describe(control));
            else if (auto* table = qobject_cast<const QTableView*>(view))
                found << CutHeaderTitles(table->horizontalHeader(), Describe(control));
        }
    }
    return found << OverlappingSiblings(shown);
}

}  // namespace layout_check

// One line for each control of the shown window, on any page of its tabs, that has no size, is clipped
// or lies partly outside its holder, joined by "; "; empty when the window shows all its controls.
inline std::string ClippedControls(QWidget* window) {
    using namespace layout_check;
    QStringList found = ClippedOnShownPages(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window)) continue;
        const int shown = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            for (const QString& line : ClippedOnShownPages(window))
                if (!found.contains(line)) found << tabs->tabText(page) + ": " + line;
        }
        tabs->setCurrentIndex(shown);
    }
    return found.join(QStringLiteral("; ")).toStdString();
}
