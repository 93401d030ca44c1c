#include "shell/SplashWindow.h"

#include "shell/PictureDialog.h"

#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

CSplashDialog::CSplashDialog() : timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &CSplashDialog::Close);
}

CSplashDialog::~CSplashDialog() {
    delete window_.data();
}

void CSplashDialog::PreparePicture() {
    picture_ = std::async(std::launch::async, DrawProgramPicture, ProgramPictureCanvas());
}

void CSplashDialog::Show(QWidget* mainWindow, int displayMilliseconds) {
    if (mainWindow && mainWindow->isMinimized()) return;
    window_ = new CPictureDialog(mainWindow, Qt::SplashScreen | Qt::FramelessWindowHint,
                                 picture_.valid() ? picture_.get() : QImage());
    window_->setAttribute(Qt::WA_DeleteOnClose);
    if (mainWindow) window_->move(mainWindow->geometry().center() - window_->rect().center());
    // A splash window shown before the event loop runs makes Qt handle every pending event on the spot,
    // painting the main window before its first steps have filled it; from the loop it maps with the rest.
    // A splash closed before then is never shown.
    if (QThread::currentThread()->loopLevel() == 0)
        QTimer::singleShot(0, this, [this] {
            if (window_) window_->show();
        });
    else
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
    QWidget* main = window_->parentWidget();
    window_->close();
    window_ = nullptr;
    if (main) main->update();
    if (onClosed_) onClosed_();
}
