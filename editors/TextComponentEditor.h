#pragma once
// The focused-control questions and edit commands answered for the text-editing component's editors;
// the editors' module hands it to the platform when it loads.

#include "platform/FocusedControl.h"

const FocusedControl::ComponentEditor& TextComponentEditor();
