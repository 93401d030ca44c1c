#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <future>

class CPictureDialog;
class QEvent;
class QTimer;
class QWidget;

// The start-up splash: the program's picture over the main window for a while. It closes when its time
// is up (a timer, so the program stays idle meanwhile) or at once on any key or mouse-button press.
class CSplashDialog : public QObject {
  public:
    CSplashDialog();
    ~CSplashDialog() override;

    // Shows the splash over the main window for the time given; a minimised main window gets none.
    void Show(QWidget* mainWindow, int displayMilliseconds);
    bool IsShown() const { return !window_.isNull(); }
    // Closes the splash when the event is a key or mouse-button press; the event itself goes on as usual.
    void CloseOnInput(const QEvent* event);
    void Close();
    // Called after the splash has closed.
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

  private:
    std::future<void> storePages_;
    QPointer<CPictureDialog> window_;
    QTimer* timer_;
    std::function<void()> onClosed_;
};
