/*
 * Sets up the Qt environment of this test program and registers the context menus, control
 * resources and action resources once, before the first test runs.
 */
#include "actions/resources/ActionIds.h"
#include "controls/resources/ControlIds.h"
#include "platform/QtTestEnvironment.h"
#include "shell/resources/AppIds.h"

VESSA_QT_TEST_ENVIRONMENT();

namespace {

class ActionResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterContextMenus();
        RegisterControlResources();
        RegisterActionResources();
    }
};

::testing::Environment* const actionResources =
    ::testing::AddGlobalTestEnvironment(new ActionResourcesEnvironment);

}  // namespace
