#pragma once

#include <functional>

class COptionsPage;

// The Preferences dialog's Text page stands on the colour controls, which live above the shell; the
// program hands over the factory that makes it at start-up. Without one the dialog has no Text page.
using OptionsPageFactory = std::function<COptionsPage*()>;

void SetTextOptionsPageFactory(OptionsPageFactory factory);
const OptionsPageFactory& GetTextOptionsPageFactory();
