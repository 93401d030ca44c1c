#pragma once

#include <QIcon>
#include <QProxyStyle>
#include <functional>

// An icon made by load when it is first drawn, measured or asked about: reading an image from the disk or
// the icon theme, or loading the image-format plugins, waits until the icon is needed.
QIcon DeferredIcon(std::function<QIcon()> load);

// Reading an image asks every image-format plugin whether it reads the image, which loads them all. Done
// once ahead on a second thread, that loading runs beside the main window's construction instead of in its
// first paint; any thread may call this once the application object exists.
void LoadImageFormatPlugins();

// The application's style with its standard icons (the extension arrows of menu bars and toolbars, the dock
// title buttons) made when first needed: the first of them loads every image-format plugin, which would
// otherwise happen while the main window is still being built.
class DeferredIconStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;
};
