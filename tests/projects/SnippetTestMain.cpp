/*
 * Registers the resources and builds the tag dictionary that the snippet tests read, once before
 * the first test, and frees the dictionary after the last.
 */
#include "controls/resources/ControlIds.h"
#include "editors/resources/EditorIds.h"
#include "model/TagDictionary.h"
#include "platform/QtTestEnvironment.h"
#include "platform/resources/FrameworkIds.h"
#include "projects/resources/SnippetIds.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"

namespace {

class SnippetsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        RegisterFrameworkResources();
        RegisterShellResources();
        RegisterContextMenus();
        RegisterControlResources();  // the texts snippets share with the editors
        RegisterEditorResources();
        RegisterSnippetResources();
        BuildTagDictionary();
    }
    void TearDown() override { FreeTagDictionary(); }
};

}  // namespace

VESSA_QT_TEST_ENVIRONMENT();
// Added during static initialization, hence before the tests run. GoogleTest takes ownership of
// the object, so it is not deleted here.
static ::testing::Environment* const snippetsEnvironment =
    ::testing::AddGlobalTestEnvironment(new SnippetsEnvironment);
