/*
 * Registers the context menus and control resources in a global googletest environment, so that
 * they are in place before the first test of the program runs.
 */
#include "controls/resources/ControlIds.h"
#include "platform/QtTestEnvironment.h"
#include "shell/resources/AppIds.h"

VESSA_QT_TEST_ENVIRONMENT();

namespace {

class ControlResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterContextMenus();
        RegisterControlResources();
    }
};

::testing::Environment* const controlResources =
    ::testing::AddGlobalTestEnvironment(new ControlResourcesEnvironment);

}  // namespace
