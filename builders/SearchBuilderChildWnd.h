#pragma once

#include "shell/ChildFrames.h"

#include <QToolBar>

class QPushButton;

// The Search Builder's toolbar: its Attributes commands and the Build Actions push button. The buttons are
// the program's command actions, so they run and update through the active window's command chain.
class CSearchBuilderToolBar : public QToolBar {
  public:
    explicit CSearchBuilderToolBar(QWidget* parent = nullptr);

    QPushButton* BuildActionsButton() const { return buildActions_; }

  private:
    QPushButton* buildActions_ = nullptr;
};

// The frame of a Search Builder: the builder's window under its toolbar, which stays docked at the top.
class CMDIChildSearchBuilderWnd : public CMDIChildActionWnd {
  public:
    static constexpr QSize kDefaultSize{475, 410};
    static constexpr QSize kLargeFontDefaultSize{593, 512};

    CMDIChildSearchBuilderWnd();

    bool OnCreateClient(const CreateContext& context) override;
    void SetDefaultSize(CreateStruct& create) override;
    CSearchBuilderToolBar* ToolBar() const { return toolBar_; }

  private:
    CSearchBuilderToolBar* toolBar_ = nullptr;
};
