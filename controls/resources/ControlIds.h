#pragma once

#include "platform/Resources.h"

// Resource ids of the reusable controls and their small dialogs.
namespace ControlIds {
// The colour names of the colour picker, separated by commas; token 0 names a colour outside the table.
inline constexpr ResourceId IDS_COLOR_NAMES = 32845;

inline constexpr ResourceId IDD_BUTTON_TITLES = 216;
inline constexpr ResourceId IDD_CUSTOM_COLUMN_TEXT = 217;
}  // namespace ControlIds

// Adds the strings and dialogs of the controls to the resource table.
void RegisterControlResources();
