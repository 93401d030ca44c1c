#include "actions/resources/ActionIds.h"
#include "model/TagDictionary.h"
#include "platform/QtTestEnvironment.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/resources/ShellIds.h"

namespace {

// The real tag dictionary decides which meta tags are coloured; the registry value names are shell strings,
// and a file's reading step is told with the actions' texts.
class EditorsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterFrameworkResources();
        RegisterShellResources();
        RegisterActionResources();
        BuildTagDictionary();
    }
    void TearDown() override { FreeTagDictionary(); }
};

}  // namespace

VESSA_QT_TEST_ENVIRONMENT();
static ::testing::Environment* const editorsEnvironment =
    ::testing::AddGlobalTestEnvironment(new EditorsEnvironment);
