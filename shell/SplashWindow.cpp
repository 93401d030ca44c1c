#include "shell/SplashWindow.h"

#include "shell/PictureDialog.h"

#include "platform/BackingStoreAhead.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

CSplashDialog::CSplashDialog() : timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &CSplashDialog::Close);
}

CSplashDialog::~CSplashDialog() {
    delete window_.data();
}

void CSplashDialog::Show(QWidget* mainWindow, int displayMilliseconds) {
    if (mainWindow && mainWindow->isMinimized()) return;
    window_ = new CPictureDialog(mainWindow, Qt::SplashScreen | Qt::FramelessWindowHint);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    if (mainWindow) window_->move(mainWindow->geometry().center() - window_->rect().center());
    // The splash's image is shared with the window system, which makes it on request: asked now, the request
    // is served at once; asked at the splash's first paint, it would wait behind the main window's image.
    // Not winId(): that would make every widget of the main window a window-system window of its own, each
    // created and mapped with a round trip to the server.
    window_->CreateWindowAhead();
    storePages_ = MakeBackingStoreAhead(*window_);
    window_->show();
    timer_->start(displayMilliseconds);
}

void CSplashDialog::CloseOnInput(const QEvent* event) {
    if (!IsShown()) return;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            Close();
            break;
        default:
            break;
    }
}

void CSplashDialog::Close() {
    timer_->stop();
    if (!IsShown()) return;
    // The window system shows what the splash covered from the main window's backing store: nothing of
    // the main window is painted again.
    window_->close();
    window_ = nullptr;
    if (onClosed_) onClosed_();
}
