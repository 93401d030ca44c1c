#pragma once

#include "platform/Resources.h"

// Resource ids of the action tree and the actions window.
namespace ActionIds {
inline constexpr ResourceId IDS_CONTAINER_PREFIX = 63569;
inline constexpr ResourceId IDS_COLUMN_ACTION = 64068;
inline constexpr ResourceId IDS_COLUMN_ATTRIBUTES = 64069;
inline constexpr ResourceId IDS_COLUMN_DATA_SOURCE = 64070;
inline constexpr ResourceId IDS_COLUMN_COMMENTS = 64071;
inline constexpr ResourceId IDS_ASK_RELOAD = 61341;
// The tree could not be written back: the document keeps what it had.
inline constexpr ResourceId IDS_TREE_NOT_WRITTEN = 64099;
}  // namespace ActionIds

// Adds the strings of the action types, the tree and the actions window to the resource table.
void RegisterActionResources();
