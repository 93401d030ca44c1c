// The implementations the program hands to the shell at start-up.

#include "shell/services/ActionTreeServices.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/FindServices.h"
#include "shell/services/FormatServices.h"

namespace {
IActionWindowServices* actionWindowServices = nullptr;
IFindDialogs* findDialogs = nullptr;
IDataSourceBrowser* dataSourceBrowser = nullptr;
IFormatServices* formatServices = nullptr;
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

void SetFormatServices(IFormatServices* services) {
    formatServices = services;
}

IFormatServices* GetFormatServices() {
    return formatServices;
}
