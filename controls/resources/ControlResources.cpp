#include "controls/resources/ControlIds.h"

namespace {

using namespace ControlIds;

const StringResource kStrings[] = {
    {IDS_COLOR_NAMES,
     "Custom,Default,Black,Maroon,Green,Olive,Navy,Purple,Teal,Gray,Silver,Red,Lime,Yellow,Blue,Fuschia,Aqua,"
     "White"},
};

const DialogResource kDialogs[] = {
    {IDD_BUTTON_TITLES, "Button Titles", 190, 86},
    {IDD_CUSTOM_COLUMN_TEXT, "Custom Column Entry", 185, 86},
};

}  // namespace

void RegisterControlResources() {
    Resources& resources = Resources::Instance();
    resources.AddStrings(kStrings);
    resources.AddDialogs(kDialogs);
}
