// The implementations the program hands to the shell at start-up.

#include "platform/Application.h"
#include "platform/WindowMessages.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/FindServices.h"
#include "shell/services/FormatServices.h"
#include "shell/services/MainWindowServices.h"
#include "shell/services/ProjectServices.h"
#include "shell/services/SnippetServices.h"

#include <QWidget>

namespace {
// These pointers are null before any static constructor runs, so an early getter call answers
// null. They own nothing: a setter leaves the previous object alone, null uninstalls it, and an
// implementation must outlive its registration.
IActionWindowServices* actionWindowServices = nullptr;
IFindDialogs* findDialogs = nullptr;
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

// The application object itself is the implementation, so nothing is registered. The cast gives
// null when there is no instance or its class lacks this interface, and ApplicationSnippetView
// relies on that null.
IApplicationServices* GetApplicationServices() {
    return dynamic_cast<IApplicationServices*>(Application::Instance());
}

// Looked up anew on each call, so the answer follows the current main window.
IMainWindowServices* GetMainWindowServices() {
    return dynamic_cast<IMainWindowServices*>(MainWindow());
}
