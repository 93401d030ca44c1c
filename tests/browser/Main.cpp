/*
 * Prepares the Qt test environment and adds a global GoogleTest environment whose SetUp registers
 * the shell, context menu, control, browser and SQL query resources before the first test of the
 * run starts.
 */
#include "browser/resources/BrowserIds.h"
#include "browser/resources/SQLQueryIds.h"
#include "controls/resources/ControlIds.h"
#include "platform/QtTestEnvironment.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"

VESSA_QT_TEST_ENVIRONMENT();

namespace {

class BrowserResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterShellResources();
        RegisterContextMenus();
        RegisterControlResources();
        RegisterBrowserResources();
        RegisterSQLQueryResources();
    }
};

::testing::Environment* const browserResources =
    ::testing::AddGlobalTestEnvironment(new BrowserResourcesEnvironment);

}  // namespace
