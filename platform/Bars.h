#pragma once

#include "platform/Resources.h"

#include <QDockWidget>
#include <QTabWidget>

// A tab window: tabs with labels and icons; switching tabs tells the parent window with the message
// WM_TAB_SWITCHED (wParam = the new tab's index).
class TabWindow : public QTabWidget {
  public:
    explicit TabWindow(QWidget* parent = nullptr);
    int AddTab(QWidget* page, const QString& label, ResourceId iconId = 0);
    void EnableTab(int index, bool enable);
    bool IsTabEnabled(int index) const { return isTabEnabled(index); }
    void ActivateTab(int index) { setCurrentIndex(index); }
};

// A bar that never docks: it floats in its own small tool window over the main window and is hidden or
// shown as a whole. Its first showing places it at a given screen point; later ones keep where the user
// left it.
class FloatingBar : public QDockWidget {
  public:
    FloatingBar(const QString& title, QWidget* mainWindow);
    void ShowAt(const QPoint& screenPoint);
    bool WasShown() const { return wasShown_; }
    // The bar has a place of its own (restored from a saved layout): the next showing keeps it.
    void MarkShown() { wasShown_ = true; }
    // Resizes the floating window, keeping its top-left corner.
    void SetFloatingSize(const QSize& size);

  private:
    bool wasShown_ = false;
};
