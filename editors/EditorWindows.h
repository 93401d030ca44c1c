#pragma once

// Hands the text editor and the HTML window to the shell: the factories of their templates and the
// opening of an action's HTML window. Called by the program (and test set-up) before the templates are
// registered; RemoveEditorWindows takes them back.

#include "shell/services/ActionTreeServices.h"

class CHtmlWindowServices : public IActionWindowServices {
  public:
    // Shows the item's open HTML window on the page, or opens one; nothing for an action without HTML.
    void OpenHtmlWindow(int32_t pageId, CWinQueryDocument* document, IActionItem* item) override;
};

void InstallEditorWindows();
void RemoveEditorWindows();
