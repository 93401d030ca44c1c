#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The icon theme the program falls back to, found where the desktop keeps it (the offscreen platform looks
// nowhere), while the object lives: the standard commands show as icons.
class FallbackIconTheme {
  public:
    FallbackIconTheme() {
        QIcon::setThemeSearchPaths(searchPaths_ + QStringList{QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    ~FallbackIconTheme() {
        QIcon::setThemeName(theme_);
        QIcon::setThemeSearchPaths(searchPaths_);
    }
    FallbackIconTheme(const FallbackIconTheme&) = delete;
    FallbackIconTheme& operator=(const FallbackIconTheme&) = delete;

  private:
    const QString theme_ = QIcon::themeName();
    const QStringList searchPaths_ = QIcon::themeSearchPaths();
};
