/*
 * Decides which keys a property sheet's tab control may not handle, and filters them out before it
 * sees them.
 */
#include "actions/ActionSheetKeys.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

bool SheetRefusesKey(const QKeyEvent& event, bool tabBarFocused) {
    const int key = event.key();
    if (key == Qt::Key_F4 || key == Qt::Key_F6) return true;
    // Ctrl+PageDown is refused wherever the focus is; Ctrl+Tab is let through only with the tab
    // bar focused.
    if (!(event.modifiers() & Qt::ControlModifier)) return false;
    return !((key == Qt::Key_Tab || key == Qt::Key_Backtab) && tabBarFocused);
}

CSheetKeyFilter::CSheetKeyFilter(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {}

void CSheetKeyFilter::Install(QTabWidget* tabs) {
    // The tab control is the filter's parent and deletes it.
    if (tabs != nullptr) tabs->installEventFilter(new CSheetKeyFilter(tabs));
}

bool CSheetKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabs_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (SheetRefusesKey(*key, tabs_->tabBar()->hasFocus())) {
            // Not the sheet's: the key goes on to the window's own handling.
            key->ignore();
            // Returning true keeps the key from the tab control.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
