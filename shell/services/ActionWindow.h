#pragma once

// The action editor windows' base as the shell sees it. The action editors implement it on their window
// base; the shell finds it among a window's parents and as the view of an action-window document.
class IActionWindow {
  public:
    virtual ~IActionWindow() = default;

    // Asks up the window chain whether the action may be edited and enables the controls accordingly.
    virtual void UpdateEditableState(bool refresh) = 0;
    // Shows or hides the Properties bar with the action's property pages.
    virtual void ShowProperties() = 0;
    // When the Properties bar is visible, fills it with the action's property pages.
    virtual void RefreshPropertiesBar() = 0;
};
