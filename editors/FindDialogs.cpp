/*
 * Builds a fresh Find or Replace dialog for one run. The scope and the remembered options go in
 * before it runs, and the options are read back whatever the result, so a cancelled dialog updates
 * them too.
 */
#include "editors/FindDialogs.h"

#include "actions/ActionWindow.h"
#include "editors/FindDialog.h"
#include "editors/ReplaceDialog.h"
#include "platform/WindowMessages.h"

void CFindDialogs::ApplyScope(CFindDialog& dialog, const FindScope& scope) {
    auto* actionWindow = dynamic_cast<CActionWindow*>(scope.window);
    // At most one of the two window arguments is non-null; a null scope window leaves both null.
    dialog.SetSearchScope(actionWindow, actionWindow != nullptr ? nullptr : scope.window, scope.document);
}

int CFindDialogs::Run(CFindDialog& dialog, const FindScope& scope, CFindDialog::Options& options) {
    ApplyScope(dialog, scope);
    dialog.SetOptions(options);
    const int result = dialog.Run();
    options = dialog.GetOptions();
    return result;
}

int CFindDialogs::RunFind(const FindScope& scope) {
    CFindDialog dialog(MainWindow());
    return Run(dialog, scope, findOptions_);
}

int CFindDialogs::RunReplace(const FindScope& scope) {
    CReplaceDialog dialog(MainWindow());
    return Run(dialog, scope, replaceOptions_);
}
