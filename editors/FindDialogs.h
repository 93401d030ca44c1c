#pragma once

// The Find and Replace dialogs as the main frame runs them: each use makes the dialog anew over the
// scope's windows, with the options its kind had when last closed.

#include "editors/FindDialog.h"
#include "shell/services/FindServices.h"

class CFindDialogs : public IFindDialogs {
  public:
    int RunFind(const FindScope& scope) override;
    int RunReplace(const FindScope& scope) override;

    // Hands the scope to the dialog: the window searched is an action editor window or a text window.
    static void ApplyScope(CFindDialog& dialog, const FindScope& scope);

  private:
    static int Run(CFindDialog& dialog, const FindScope& scope, CFindDialog::Options& options);

    CFindDialog::Options findOptions_;
    CFindDialog::Options replaceOptions_;
};
