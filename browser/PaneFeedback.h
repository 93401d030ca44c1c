#pragma once

#include <QString>

// While the pane waits for a data source: the wait cursor, and the text in the first pane of the main
// window's status bar, which says "Ready" again afterwards.
class PaneFeedback {
  public:
    explicit PaneFeedback(const QString& statusText);
    ~PaneFeedback();
    PaneFeedback(const PaneFeedback&) = delete;
    PaneFeedback& operator=(const PaneFeedback&) = delete;
};

// Shows the text in the first pane of the main window's status bar.
void ShowPaneStatus(const QString& text);
