/*
 * Ties the wait cursor and a status text to an object's lifetime; without an MDI main frame only
 * the cursor changes.
 */
#include "browser/PaneFeedback.h"

#include "browser/resources/BrowserIds.h"
#include "platform/MdiFrameWindow.h"
#include "platform/WindowMessages.h"

#include <QApplication>

void ShowPaneStatus(const QString& text) {
    auto* frame = dynamic_cast<MdiFrameWindow*>(MainWindow());
    if (frame == nullptr) return;
    frame->SetPaneText(0, text);
    // Painted at once, because a caller that blocks the event loop would delay it.
    frame->repaint();
}

PaneFeedback::PaneFeedback(const QString& statusText) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowPaneStatus(statusText);
}

PaneFeedback::~PaneFeedback() {
    ShowPaneStatus(LoadResourceString(BrowserIds::IDS_READY));
    QApplication::restoreOverrideCursor();
}
