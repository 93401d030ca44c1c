/*
 * Keeps one program-wide pointer, null until set, which the setter replaces without deleting the
 * previous object.
 */
#include "shell/services/ActionTreeServices.h"

namespace {
IActionWindowServices* actionWindowServices = nullptr;
}  // namespace

void SetActionWindowServices(IActionWindowServices* services) {
    actionWindowServices = services;
}

IActionWindowServices* GetActionWindowServices() {
    return actionWindowServices;
}
