// The implementations the program hands to the shell at start-up.

#include "shell/services/ActionTreeServices.h"
#include "shell/services/DataSourceServices.h"
#include "shell/services/FindServices.h"

namespace {
IActionWindowServices* actionWindowServices = nullptr;
IFindDialogs* findDialogs = nullptr;
IDataSourceBrowser* dataSourceBrowser = nullptr;
}  // namespace

void SetActionWindowServices(IActionWindowServices* services) {
    actionWindowServices = services;
}

IActionWindowServices* GetActionWindowServices() {
    return actionWindowServices;
}

void SetFindDialogs(IFindDialogs* dialogs) {
    findDialogs = dialogs;
}

IFindDialogs* GetFindDialogs() {
    return findDialogs;
}

void SetDataSourceBrowser(IDataSourceBrowser* browser) {
    dataSourceBrowser = browser;
}

IDataSourceBrowser* GetDataSourceBrowser() {
    return dataSourceBrowser;
}
