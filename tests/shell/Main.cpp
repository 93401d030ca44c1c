/*
 * Registers the resources the tests look up, the framework's first and then the shell's, once
 * before the first test, through an environment GoogleTest owns.
 */
#include "platform/QtTestEnvironment.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/resources/ShellIds.h"

namespace {

class ShellResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterFrameworkResources();
        RegisterShellResources();
    }
};

}  // namespace

VESSA_QT_TEST_ENVIRONMENT();
static ::testing::Environment* const shellResources =
    ::testing::AddGlobalTestEnvironment(new ShellResourcesEnvironment);
