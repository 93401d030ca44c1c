#pragma once

#include <QString>

// A window whose help page depends on where the user is in it (a text editor on a meta tag): F1 opens the
// page it names instead of the one of its kind of window.
class IHelpTopic {
  public:
    virtual ~IHelpTopic() = default;

    // A page under the help folder, without extension, with an optional "#anchor"; empty for the page of
    // the window's kind.
    virtual QString HelpTopic() const = 0;
};
