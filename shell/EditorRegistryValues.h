#pragma once

// Every value the editor keeps under its registry key, with the default the Preferences dialog shows and
// writes when the value is missing. Section 0 is the editor key itself. Colours are 0x00BBGGRR;
// kSystemWindowColour stands for the system's window colour.

#include "platform/Resources.h"
#include "shell/resources/ShellIds.h"

#include <cstdint>
#include <span>

struct EditorRegistryValue {
    enum class Type { Number, Text };
    ResourceId section;
    ResourceId name;
    Type type;
    int32_t defaultNumber;
    const char* defaultText;
};

inline constexpr int32_t kSystemWindowColour = 0x1FFFFFF;

// The table, in the order the settings are documented.
std::span<const EditorRegistryValue> EditorRegistryValues();
// The entry of a section and value; null when the editor keeps no such value.
const EditorRegistryValue* FindEditorRegistryValue(ResourceId section, ResourceId name);
