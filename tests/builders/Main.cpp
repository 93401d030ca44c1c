/*
 * Sets up the Qt test environment and registers the app, shell, control and builder resources
 * through a global test environment, so that they are in place before the first test runs.
 */
#include "builders/resources/BuilderIds.h"
#include "controls/resources/ControlIds.h"
#include "platform/QtTestEnvironment.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"

VESSA_QT_TEST_ENVIRONMENT();

namespace {

class BuilderResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterAppResources();
        RegisterShellResources();
        RegisterControlResources();
        RegisterBuilderResources();
    }
};

::testing::Environment* const builderResources =
    ::testing::AddGlobalTestEnvironment(new BuilderResourcesEnvironment);

}  // namespace
