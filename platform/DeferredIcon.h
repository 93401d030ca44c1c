#pragma once

#include <QIcon>
#include <QList>
#include <QProxyStyle>
#include <functional>
#include <future>
#include <map>
#include <tuple>

// An icon made by load when it is first drawn, measured or asked about: reading an image from the disk or
// the icon theme, or loading the image-format plugins, waits until the icon is needed.
QIcon DeferredIcon(std::function<QIcon()> load);

// Reading an image asks every image-format plugin whether it reads the image, which loads them all. Done
// once ahead on a second thread, that loading runs beside the main window's construction instead of in its
// first paint; any thread may call this once the application object exists.
void LoadImageFormatPlugins();

// Draws each icon once at the size, at the device pixel ratio, on a second thread: finding its image in
// the icon theme and decoding it happen beside the main thread's work, and the icon keeps the decoded image.
// Until the result is waited for, neither these icons nor the icon theme may be used elsewhere.
[[nodiscard]] std::future<void> DrawIconsAhead(QList<QIcon> icons, QSize size, qreal devicePixelRatio);

// The application's style with its standard icons (the extension arrows of menu bars and toolbars, the dock
// title buttons) made when first needed: the first of them loads every image-format plugin, which would
// otherwise happen while the main window is still being built.
class DeferredIconStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;

  private:
    // A dock asks for its title buttons' icons on every layout of its title, with its own option; the base
    // style decodes their images each time. Kept for each look the option asks for.
    QIcon DockButtonIcon(StandardPixmap button, const QStyleOption& option, const QWidget* widget) const;
    // The button, the option's direction, state and palette, and the widget's pixel ratio.
    using DockButtonLook = std::tuple<StandardPixmap, Qt::LayoutDirection, int, qint64, qreal>;
    mutable std::map<DockButtonLook, QIcon> dockButtonIcons_;
};
