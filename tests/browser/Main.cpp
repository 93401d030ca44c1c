#include "browser/resources/BrowserIds.h"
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
    }
};

::testing::Environment* const browserResources =
    ::testing::AddGlobalTestEnvironment(new BrowserResourcesEnvironment);

}  // namespace

// The PostgreSQL driver is built without frame pointers: unwound the fast way, the stack of the driver's
// own leak stops inside the driver, and the suppression named after its connect call cannot match it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
