#pragma once

#include <QString>

// The user's profile folder of the editor: $XDG_CONFIG_HOME/vessa3 (~/.config/vessa3 when unset),
// without a trailing slash. It is not created here.
QString UserProfileFolder();

// The login name of the user running the program; empty when it cannot be obtained.
QString UserLoginName();
