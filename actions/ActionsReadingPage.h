#pragma once

#include <QWidget>
#include <functional>

class Document;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// What the actions window shows while its file is read and its tree is built: the step under way, how far
// it has come, and Stop.
class CActionsReadingPage : public QWidget {
  public:
    // stop runs when Stop is pressed.
    CActionsReadingPage(std::function<void()> stop, QWidget* parent = nullptr);
    // The page of a window that reads document's file: Stop closes the file, and the window goes with it.
    static CActionsReadingPage* ClosingDocumentOnStop(Document& document, QWidget* parent);

    // Shows the step and how far it has come, asking permille (thousandths of the step) every so often.
    void FollowStep(const QString& text, std::function<int()> permille);
    // permille: thousandths of the step done.
    void ShowStep(const QString& text, int permille);
    QPushButton* StopButton() const { return stop_; }

  private:
    void Show(const QString& text, int permille);

    QLabel* step_;
    QProgressBar* progress_;
    QPushButton* stop_;
    QTimer* follow_;
};
