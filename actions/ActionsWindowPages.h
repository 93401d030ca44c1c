#pragma once

// The Properties-bar pages an actions window owns (private to the actions window's sources).

#include "actions/ActionsWindow.h"
#include "shell/ActionPropertyPages.h"
#include "shell/FilePropertyPages.h"

struct CActionsWindow::OwnedPages {
    CActionPropertyPageSet action;
    OwnedPropertyPage<CPropertyFilePage1> file;
    OwnedPropertyPage<CPropertyFilePage2> comments;
    OwnedPropertyPage<CPropertyFilePage3> advanced;

    // The application file's pages, in their order.
    QList<CPropertyFilePageBase*> FilePages() const { return {file.get(), comments.get(), advanced.get()}; }
};
