// The implementations the program hands to the shell at start-up.

#include "platform/Application.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/FindServices.h"
#include "shell/services/FormatServices.h"
#include "shell/services/ProjectServices.h"
#include "shell/services/SnippetServices.h"

namespace {
IActionWindowServices* actionWindowServices = nullptr;
IFindDialogs* findDialogs = nullptr;
IDataSourceBrowser* dataSourceBrowser = nullptr;
IFormatServices* formatServices = nullptr;
IProjectFiles* projectFiles = nullptr;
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

const CTableInfo* FindCurrentTable(const QString& name) {
    const TableList* tables = dataSourceBrowser != nullptr ? dataSourceBrowser->CurrentTables() : nullptr;
    if (tables == nullptr) return nullptr;
    for (const auto& table : *tables) {
        if (table->GetQualifiedName().compare(name, Qt::CaseInsensitive) == 0 ||
            table->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return table.get();
    }
    return nullptr;
}

const CColumnInfo* FindCurrentColumn(const QString& table, const QString& column) {
    const CTableInfo* found = FindCurrentTable(table);
    if (found == nullptr) return nullptr;
    for (const auto& each : found->Columns())
        if (each->GetName().compare(column, Qt::CaseInsensitive) == 0) return each.get();
    return nullptr;
}

void SetFormatServices(IFormatServices* services) {
    formatServices = services;
}

IFormatServices* GetFormatServices() {
    return formatServices;
}

void SetProjectFiles(IProjectFiles* files) {
    projectFiles = files;
}

IProjectFiles* GetProjectFiles() {
    return projectFiles;
}

ISnippetView* ApplicationSnippetView() {
    IApplicationServices* application = GetApplicationServices();
    return application != nullptr ? application->GetSnippetView() : nullptr;
}

IApplicationServices* GetApplicationServices() {
    return dynamic_cast<IApplicationServices*>(Application::Instance());
}
