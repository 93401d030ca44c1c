#pragma once

#include <QObject>

class QKeyEvent;
class QTabWidget;

// The key handling of the action editors' property sheets (Direct DBMS, Search): F4 and F6 belong to the
// frame's accelerators, and while Ctrl is held only Ctrl+Tab on the focused tab bar switches pages, so
// that Ctrl shortcuts typed in a page's fields never turn the sheet's pages instead.
bool SheetRefusesKey(const QKeyEvent& event, bool tabBarFocused);

// Applies the rule to the sheet's tab control; it lives as long as the tab control.
class CSheetKeyFilter : public QObject {
  public:
    static void Install(QTabWidget* tabs);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit CSheetKeyFilter(QTabWidget* tabs);
    QTabWidget* tabs_;
};
