#pragma once

// The action editor windows' base as the shell sees it. The action editors implement it on their window
// base; the shell only finds it among a window's parents.
class IActionWindow {
  public:
    virtual ~IActionWindow() = default;
};
