#include "editors/FindDialogs.h"

#include "actions/ActionWindow.h"
#include "editors/FindDialog.h"
#include "editors/ReplaceDialog.h"
#include "shell/MainFrame.h"

void CFindDialogs::ApplyScope(CFindDialog& dialog, const FindScope& scope) {
    auto* actionWindow = dynamic_cast<CActionWindow*>(scope.window);
    dialog.SetSearchScope(actionWindow, actionWindow != nullptr ? nullptr : scope.window, scope.document);
}

int CFindDialogs::RunFind(const FindScope& scope) {
    CFindDialog dialog(CMainFrame::Instance());
    ApplyScope(dialog, scope);
    return dialog.Run();
}

int CFindDialogs::RunReplace(const FindScope& scope) {
    CReplaceDialog dialog(CMainFrame::Instance());
    ApplyScope(dialog, scope);
    return dialog.Run();
}
