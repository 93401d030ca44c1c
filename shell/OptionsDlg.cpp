#include "shell/OptionsDlg.h"

#include "shell/OptionsGeneralPage.h"
#include "shell/OptionsSrcCtrlPage.h"
#include "shell/services/OptionsPageServices.h"
#include "shell/services/SourceControlServices.h"

COptionsDlg::COptionsDlg(ResourceId captionId, QWidget* parent, int firstPage, ISourceControl* sourceControl)
    : PropertySheet(LoadResourceString(captionId), parent) {
    AddPages(sourceControl);
    // Every page is made at once, so that the dialog takes the size of its largest page and keeps it on
    // every tab.
    for (const auto& page : pages_) page->Create();
    if (firstPage > 0) SetActivePage(firstPage);
}

// The sheet hands its pages back before they are deleted.
COptionsDlg::~COptionsDlg() {
    RemoveAllPages();
}

void COptionsDlg::AddPages(ISourceControl* sourceControl) {
    AddOptionsPage(new COptionsGeneralPage);
    if (const OptionsPageFactory& textPage = GetTextOptionsPageFactory()) AddOptionsPage(textPage());
    if (sourceControl && sourceControl->GetProviderCount() > 0)
        AddOptionsPage(new COptionsSrcCtrlPage(sourceControl));
}

void COptionsDlg::AddOptionsPage(COptionsPage* page) {
    if (!page) return;
    pages_.emplace_back(page);
    AddPage(page);
}

int COptionsDlg::SaveAll() {
    for (const auto& page : pages_)
        if (!page->SaveSettings()) return 1;
    return 0;
}
