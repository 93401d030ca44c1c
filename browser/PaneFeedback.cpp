#include "browser/PaneFeedback.h"

#include "browser/resources/BrowserIds.h"
#include "platform/MdiFrameWindow.h"
#include "platform/WindowMessages.h"

#include <QApplication>

namespace {

void ShowStatusText(const QString& text) {
    auto* frame = dynamic_cast<MdiFrameWindow*>(MainWindow());
    if (frame == nullptr) return;
    frame->SetPaneText(0, text);
    frame->repaint();
}

}  // namespace

PaneFeedback::PaneFeedback(const QString& statusText) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowStatusText(statusText);
}

PaneFeedback::~PaneFeedback() {
    ShowStatusText(LoadResourceString(BrowserIds::IDS_READY));
    QApplication::restoreOverrideCursor();
}
