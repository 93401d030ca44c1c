#include "actions/resources/ActionIds.h"
#include "controls/resources/ControlIds.h"
#include "model/TagDictionary.h"
#include "platform/QtTestEnvironment.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/resources/ShellIds.h"

namespace {

// The resources the program registers before its main window, and the tag dictionary the editors colour by.
class ProgramEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterFrameworkResources();
        RegisterShellResources();
        RegisterControlResources();
        RegisterActionResources();
        BuildTagDictionary();
    }
    void TearDown() override { FreeTagDictionary(); }
};

}  // namespace

VESSA_QT_TEST_ENVIRONMENT();
static ::testing::Environment* const programEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);
