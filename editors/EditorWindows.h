#pragma once

// Hands the text editor and the HTML window to the shell: the factories of their templates, the opening of
// an action's HTML window and the component's editor to the focused-control commands. Called by test set-up
// that links the windows (the program loads them through TextEditorModule.h) before the templates are
// registered; RemoveEditorWindows takes them back.

#include "shell/services/ActionTreeServices.h"

class CHtmlWindowServices : public IActionWindowServices {
  public:
    // Shows the item's open HTML window on the page, or opens one; nothing for an action without HTML.
    void OpenHtmlWindow(int32_t pageId, CWinQueryDocument* document, IActionItem* item) override;
};

void InstallEditorWindows();
void RemoveEditorWindows();
