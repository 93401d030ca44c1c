// The data source of an action item: picked by the user in the browser's dialog, or applied from a
// descriptor to several actions at once.

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "browser/common/DataSourceDescriptor.h"
#include "platform/WindowMessages.h"
#include "shell/services/ActionWindow.h"
#include "shell/services/DataSourceServices.h"

bool CActionItem::PickDataSource(bool onlyWhenUnset) {
    if (SendToParents(tree_, WM_QUERY_EDITABLE, 1, 0) == 0 || !specification_ || !UsesDataSource()) {
        return false;
    }
    const std::unique_ptr<CDSPref> descriptor = MakeDSPrefFromSpec(*specification_);
    if (descriptor == nullptr) return false;
    if (onlyWhenUnset && !descriptor->IsUnset()) return true;
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    if (browser == nullptr || !browser->ChooseDataSource(tree_, *descriptor)) return false;
    descriptor->RetryOpen = 1;
    if (!browser->OpenDataSource(*descriptor)) return false;
    StoreDSPrefInSpec(*descriptor, *specification_);
    if (tree_ != nullptr) tree_->ShowDataSource(this);
    return true;
}

void CActionItem::ApplyDataSource(const CDSPref* descriptor) {
    if (!specification_ || !UsesDataSource()) return;
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    CDSPref applied;
    if (descriptor != nullptr && browser != nullptr && browser->IsDataSourceOpen(*descriptor)) {
        applied.Assign(*descriptor);
    }
    if (tree_ != nullptr && SendToParents(tree_, WM_QUERY_EDITABLE, 1, 0) == 0) return;
    StoreDSPrefInSpec(applied, *specification_);
    if (tree_ != nullptr) {
        tree_->ShowDataSource(this);
        if (browser != nullptr) browser->SelectDataSource(applied);
    }
    if (auto* editor = dynamic_cast<IActionWindow*>(GetEditorWindow())) editor->RefreshPropertiesBar();
}
