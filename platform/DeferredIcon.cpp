#include "platform/DeferredIcon.h"

#include <QBuffer>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <optional>

namespace {

class DeferredIconEngine : public QIconEngine {
  public:
    explicit DeferredIconEngine(std::function<QIcon()> load) : load_(std::move(load)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // Asked at the ratio 1, without a look at the screens, which is for the main thread only.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Loaded().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Loaded().availableSizes(mode, state);
    }
    QString iconName() override { return Loaded().name(); }
    bool isNull() override { return Loaded().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

  private:
    const QIcon& Loaded() {
        if (load_) {
            icon_ = load_();
            load_ = nullptr;
        }
        return icon_;
    }

    std::function<QIcon()> load_;
    QIcon icon_;
};

// Three buttons in a few looks each.
constexpr std::size_t kMostDockButtonIcons = 24;

}  // namespace

QIcon DeferredIcon(std::function<QIcon()> load) {
    return QIcon(new DeferredIconEngine(std::move(load)));
}

void LoadImageFormatPlugins() {
    // The plugins are asked before the built-in reader is chosen: an empty buffer is enough.
    QBuffer nothing;
    QImageReader(&nothing, "png").canRead();
}

std::future<void> DrawIconsAhead(QList<QIcon> icons, QSize size, qreal devicePixelRatio) {
    return std::async(std::launch::async, [icons = std::move(icons), size, devicePixelRatio] {
        for (const QIcon& icon : icons) icon.pixmap(size, devicePixelRatio);
    });
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const {
    // A plain option is kept by value; a derived one cannot be copied here, so its icon is made at once.
    if (option && option->type != QStyleOption::SO_Default) {
        switch (standardIcon) {
            case SP_TitleBarCloseButton:
            case SP_TitleBarNormalButton:
            case SP_DockWidgetCloseButton:
                return DockButtonIcon(standardIcon, *option, widget);
            default:
                return QProxyStyle::standardIcon(standardIcon, option, widget);
        }
    }
    std::optional<QStyleOption> kept;
    if (option) kept = *option;
    return DeferredIcon([style = QPointer<const QProxyStyle>(this), standardIcon, kept,
                         widget = QPointer<const QWidget>(widget)] {
        return style ? style->baseStyle()->standardIcon(standardIcon, kept ? &*kept : nullptr, widget)
                     : QIcon();
    });
}

QIcon DeferredIconStyle::DockButtonIcon(StandardPixmap button, const QStyleOption& option,
                                        const QWidget* widget) const {
    const DockButtonLook look{button, option.direction, option.state.toInt(), option.palette.cacheKey(),
                              widget ? widget->devicePixelRatio() : 0.0};
    auto kept = dockButtonIcons_.find(look);
    if (kept != dockButtonIcons_.end()) return kept->second;
    // Only a change of palette, state or screen makes a new look: the few kept go when they pile up.
    if (dockButtonIcons_.size() >= kMostDockButtonIcons) dockButtonIcons_.clear();
    return dockButtonIcons_.emplace(look, QProxyStyle::standardIcon(button, &option, widget)).first->second;
}
