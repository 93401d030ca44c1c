#pragma once

#include "platform/Resources.h"
#include "shell/ChildFrames.h"

#include <QToolBar>

class QPushButton;

// A builder's toolbar: its Attributes commands and the Build Actions push button. The buttons are the
// program's command actions, so they run and update through the active window's command chain.
class CBuilderToolBar : public QToolBar {
  public:
    QPushButton* BuildActionsButton() const { return buildActions_; }

  protected:
    CBuilderToolBar(ResourceId buttons, QWidget* parent);

  private:
    QPushButton* buildActions_ = nullptr;
};

// The frame of a builder: the builder's window under its toolbar, which docks at the top.
class CBuilderChildWnd : public CMDIChildActionWnd {
  public:
    bool OnCreateClient(const CreateContext& context) override;

  protected:
    virtual CBuilderToolBar* CreateToolBar(QWidget* parent) = 0;
    CBuilderToolBar* BuilderToolBar() const { return toolBar_; }

  private:
    CBuilderToolBar* toolBar_ = nullptr;
};
