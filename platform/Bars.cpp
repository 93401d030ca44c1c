/*
 * Sets up two Qt widgets for the main window: a tab control that reports page changes to its
 * parent as a window message, and a dock widget that is kept floating and remembers whether it has
 * been placed.
 */
#include "platform/Bars.h"

#include "platform/WindowMessages.h"

#include <QMainWindow>
#include <QTabBar>

TabWindow::TabWindow(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // Qt reports -1 when the last tab goes, which is not sent. The parent is looked up at each
        // switch, so reparenting is respected.
        if (index >= 0) SendWindowMessage(parentWidget(), WM_TAB_SWITCHED, WPARAM(index), 0);
    });
}

int TabWindow::AddTab(QWidget* page, const QString& label, ResourceId iconId) {
    return addTab(page, iconId ? Resources::Instance().Icon(iconId) : QIcon(), label);
}

void TabWindow::EnableTab(int index, bool enable) {
    setTabEnabled(index, enable);
}

FloatingBar::FloatingBar(const QString& title, QWidget* mainWindow) : QDockWidget(title, mainWindow) {
    setAllowedAreas(Qt::NoDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    // Hidden before it floats: a floating bar not yet hidden is mapped as a window of its own at once.
    hide();
    // The bar is docked first so that the main window manages it, then floated.
    if (auto* main = qobject_cast<QMainWindow*>(mainWindow))
        main->addDockWidget(Qt::RightDockWidgetArea, this);
    setFloating(true);
}

void FloatingBar::ShowAt(const QPoint& screenPoint) {
    if (!wasShown_) move(screenPoint);
    wasShown_ = true;
    show();
}

void FloatingBar::SetFloatingSize(const QSize& size) {
    QPoint corner = pos();
    resize(size);
    move(corner);
}
