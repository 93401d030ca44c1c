#include "model/TagDictionary.h"
#include "platform/QtTestEnvironment.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/resources/ShellIds.h"

namespace {

// The real tag dictionary decides which meta tags are coloured; the registry value names are shell strings.
class EditorsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterFrameworkResources();
        RegisterShellResources();
        BuildTagDictionary();
    }
    void TearDown() override { FreeTagDictionary(); }
};

}  // namespace

VESSA_QT_TEST_ENVIRONMENT();
static ::testing::Environment* const editorsEnvironment =
    ::testing::AddGlobalTestEnvironment(new EditorsEnvironment);
