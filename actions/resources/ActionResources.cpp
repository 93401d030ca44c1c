#include "actions/ActionTypes.h"
#include "actions/resources/ActionIds.h"

#include <vector>

namespace {

using namespace ActionIds;

const StringResource kStrings[] = {
    {IDS_CONTAINER_PREFIX, "ContainerSpecif_"},
    {IDS_COLUMN_ACTION, " Action"},
    {IDS_COLUMN_ATTRIBUTES, " Attributes"},
    {IDS_COLUMN_DATA_SOURCE, " Data Source"},
    {IDS_COLUMN_COMMENTS, " Comments"},
    {IDS_ASK_RELOAD, "%1\n\nThis application file has been modified. Do you want to reload it?"},
    {IDS_TREE_NOT_WRITTEN,
     "The actions could not be arranged into a tree: an action names a parent that is not above it. The "
     "application file keeps its previous actions."},
};

}  // namespace

void RegisterActionResources() {
    Resources::Instance().AddStrings(kStrings);
    std::vector<StringResource> typeNames;
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
        const ActionTypeInfo* info = FindActionType(type);
        typeNames.push_back({static_cast<ResourceId>(info->nameId), info->name});
    }
    Resources::Instance().AddStrings(typeNames);
}
