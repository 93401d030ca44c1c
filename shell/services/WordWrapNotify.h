#pragma once

// Implemented by the multi-line edit controls that wrap their lines when the user switches Word Wrap;
// they register with the main frame.
class IWordWrapNotify {
  public:
    virtual ~IWordWrapNotify() = default;
    virtual void OnWordWrapChanged(bool on) = 0;
};
