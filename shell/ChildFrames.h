#pragma once

// The MDI child frames of application files and of action editor windows.

#include "platform/MdiChildFrame.h"

#include <QSize>

// The frame of an application file's action tree.
class CMDIChildQueryDocWnd : public MdiChildFrame {
  public:
    static constexpr QSize kMinTrackSize{300, 150};

    CMDIChildQueryDocWnd();

    // Becoming active gives the tree the focus, and the tree makes its selection the current action.
    void OnMDIActivate(bool active, MdiChildFrame* other) override;
};

// The frame of an action editor window: placed where the action's editor was last, or at a default size
// that follows the font mode.
class CMDIChildActionWnd : public MdiChildFrame {
  public:
    static constexpr QSize kMinTrackSize{200, 100};
    static constexpr QSize kDefaultSize{420, 410};
    static constexpr QSize kLargeFontDefaultSize{525, 512};

    CMDIChildActionWnd();

    void PreCreateWindow(CreateStruct& create) override;
    // Writes the default width and height into the creation record.
    virtual void SetDefaultSize(CreateStruct& create);
    bool UsesDefaultSize() const { return defaultSize_ != 0; }

    // Becoming active refreshes the Properties bar with the editor's action.
    void OnMDIActivate(bool active, MdiChildFrame* other) override;

  private:
    int32_t defaultSize_ = 1;
};
