/*
 * Asks the conversion question through AskFor and keeps the state of the check box, so that
 * ApplyToAll() can report it afterwards.
 */
#include "shell/ConvertDialog.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "shell/resources/AppIds.h"

bool CConvertDlg::Ask(QWidget* parent) {
    const DialogInfo* info = Resources::Instance().Dialog(AppIds::IDD_CONVERT);
    MessageBoxCheck applyToAll{QStringLiteral("&Apply to all"), fileCount_ > 1};
    const std::optional<int> answer =
        AskFor(parent,
               QStringLiteral("This is a Vessa 2.x query document. Do you want Vessa Editor to "
                              "create a new 3.0 application file with the same functionality?"),
               MB_YESNO, info ? info->caption : QString(), &applyToAll);
    applyToAll_ = applyToAll.checked;
    // An empty optional is unequal to IDYES, so a missing answer counts as No.
    return answer == IDYES;
}
