#include "actions/resources/ActionIds.h"
#include "platform/QtTestEnvironment.h"

VESSA_QT_TEST_ENVIRONMENT();

namespace {

class ActionResourcesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { RegisterActionResources(); }
};

::testing::Environment* const actionResources =
    ::testing::AddGlobalTestEnvironment(new ActionResourcesEnvironment);

}  // namespace
