/*
 * Sets how the two kinds of child frame are sized, placed and activated. An action frame takes its
 * place from the current document's current item when it is created, and on activation both frames
 * let the base class act first and then turn to their active view through its interface.
 */
#include "shell/ChildFrames.h"

#include "platform/View.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/ApplicationServices.h"

CMDIChildQueryDocWnd::CMDIChildQueryDocWnd() {
    SetMinTrackSize(kMinTrackSize);
}

void CMDIChildQueryDocWnd::OnMDIActivate(bool active, MdiChildFrame* other) {
    MdiChildFrame::OnMDIActivate(active, other);
    if (!active || !GetActiveView()) return;
    GetActiveView()->setFocus();
    if (auto* tree = dynamic_cast<IActionsWindow*>(GetActiveView())) tree->OnFrameActivated();
}

CMDIChildActionWnd::CMDIChildActionWnd() {
    SetMinTrackSize(kMinTrackSize);
    SetMaxTrackSize(QSize());
}

void CMDIChildActionWnd::PreCreateWindow(CreateStruct& create) {
    defaultSize_ = 1;
    IApplicationServices* application = GetApplicationServices();
    auto* document =
        application ? dynamic_cast<CWinQueryDocument*>(application->GetCurrentDocument()) : nullptr;
    IActionItem* item = document ? document->GetCurrentItem() : nullptr;
    // The rectangle belongs to the current item, not to one passed in, so the action must be
    // current before its window is created. A rectangle without width or height counts as none
    // remembered.
    if (item && !item->GetEditorWindowRect().isEmpty()) {
        const QRect remembered = item->GetEditorWindowRect();
        create.position = remembered.topLeft();
        create.hasPosition = true;
        create.size = remembered.size();
        defaultSize_ = 0;
    }
    // Only the size is filled in here; position and hasPosition stay as the caller left them.
    if (defaultSize_) SetDefaultSize(create);
    MdiChildFrame::PreCreateWindow(create);
}

void CMDIChildActionWnd::SetDefaultSize(CreateStruct& create) {
    create.size = IsLargeFontMode() ? kLargeFontDefaultSize : kDefaultSize;
}

void CMDIChildActionWnd::OnMDIActivate(bool active, MdiChildFrame* other) {
    MdiChildFrame::OnMDIActivate(active, other);
    if (!active) return;
    if (auto* window = dynamic_cast<IActionWindow*>(GetActiveView())) window->RefreshPropertiesBar();
}
