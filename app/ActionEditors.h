#pragma once

// The editor window of each action type, as the program hands them to the action-window templates.

#include <cstdint>
#include <span>

#include "platform/Resources.h"

class View;

struct ActionEditor {
    ResourceId editorTemplate;
    int32_t actionType;  // action_type::k…
    View* (*make)();
};

std::span<const ActionEditor> ActionEditors();

// Hands every editor's factory to its template; RemoveActionEditors takes them back.
void InstallActionEditors();
void RemoveActionEditors();
