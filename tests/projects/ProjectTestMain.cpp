#include "actions/resources/ActionIds.h"
#include "controls/resources/ControlIds.h"
#include "platform/QtTestEnvironment.h"
#include "platform/resources/FrameworkIds.h"
#include "projects/resources/ProjectIds.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"

namespace {

// The files the pane opens read in their own windows, which tell their reading steps with the actions' texts.
class ProjectResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterActionResources();
        RegisterFrameworkResources();
        RegisterShellResources();
        RegisterAppResources();
        RegisterAppFileResources();
        RegisterControlResources();
        RegisterProjectResources();
    }
};

}  // namespace

VESSA_QT_TEST_ENVIRONMENT();
static ::testing::Environment* const projectResources =
    ::testing::AddGlobalTestEnvironment(new ProjectResourcesEnvironment);
