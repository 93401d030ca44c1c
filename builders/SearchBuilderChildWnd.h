#pragma once

#include "builders/BuilderChildWnd.h"

// The Search Builder's toolbar, which stays docked.
class CSearchBuilderToolBar : public CBuilderToolBar {
  public:
    explicit CSearchBuilderToolBar(QWidget* parent = nullptr);
};

// The frame of a Search Builder: the builder's window under its toolbar, which stays docked at the top.
class CMDIChildSearchBuilderWnd : public CBuilderChildWnd {
  public:
    static constexpr QSize kDefaultSize{475, 410};
    static constexpr QSize kLargeFontDefaultSize{593, 512};

    CMDIChildSearchBuilderWnd();

    void SetDefaultSize(CreateStruct& create) override;
    CSearchBuilderToolBar* ToolBar() const { return static_cast<CSearchBuilderToolBar*>(BuilderToolBar()); }

  protected:
    CBuilderToolBar* CreateToolBar(QWidget* parent) override { return new CSearchBuilderToolBar(parent); }
};
