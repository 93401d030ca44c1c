#pragma once

#include "platform/Resources.h"

#include <QIcon>

class CommandActions;

// The icons drawn for the program's own commands (the Actions palette's tools and the attribute pages);
// a null icon for any other command.
QIcon AppIcon(ResourceId command);
// Gives the actions of those commands their icons.
void ApplyAppIcons(CommandActions& commands);
// The program's own icon: the main window, its child windows and its dialogs carry it.
QIcon ProgramIcon();
