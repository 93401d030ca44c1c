#pragma once

#include "shell/ChildFrames.h"

#include <QToolBar>

class QMainWindow;
class QPushButton;

// The New Record Builder's toolbar: its Attributes commands and the Build Actions push button. The buttons
// are the program's command actions, so they run and update through the active window's command chain.
class CRecordBuilderToolBar : public QToolBar {
  public:
    explicit CRecordBuilderToolBar(QWidget* parent = nullptr);

    QPushButton* BuildActionsButton() const { return buildActions_; }

  private:
    QPushButton* buildActions_ = nullptr;
};

// The frame of a New Record Builder: the builder's window under its toolbar, which docks at the top and
// may float.
class CRecordChildWnd : public CMDIChildActionWnd {
  public:
    bool OnCreateClient(const CreateContext& context) override;

    // Shows or hides the toolbar while it floats; a docked toolbar stays as it is.
    void ShowFloatingToolBar(bool show);
    CRecordBuilderToolBar* ToolBar() const { return toolBar_; }

  private:
    CRecordBuilderToolBar* toolBar_ = nullptr;
};
