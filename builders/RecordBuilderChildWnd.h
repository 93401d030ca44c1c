#pragma once

#include "builders/BuilderChildWnd.h"

// The New Record Builder's toolbar, which may float.
class CRecordBuilderToolBar : public CBuilderToolBar {
  public:
    explicit CRecordBuilderToolBar(QWidget* parent = nullptr);
};

// The frame of a New Record Builder: the builder's window under its toolbar, which docks at the top and
// may float.
class CRecordChildWnd : public CBuilderChildWnd {
  public:
    // Shows or hides the toolbar while it floats; a docked toolbar stays as it is.
    void ShowFloatingToolBar(bool show);
    CRecordBuilderToolBar* ToolBar() const { return static_cast<CRecordBuilderToolBar*>(BuilderToolBar()); }

  protected:
    CBuilderToolBar* CreateToolBar(QWidget* parent) override { return new CRecordBuilderToolBar(parent); }
};
