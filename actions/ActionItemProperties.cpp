/*
 * Lets the user change an action's data source and passes refreshes of its comment and tables on
 * to the tree and the browser. A change is stored in the specification first and only then shown
 * in the tree and reported to the document.
 */
#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "model/specs/SourceSpecification.h"
#include "platform/WindowMessages.h"
#include "shell/services/DataSourceBrowserServices.h"

namespace {

// A data source the user has already named: a known kind and a host.
bool IsSet(const DataSourceRecord& record) {
    // A record with a known kind but an empty host counts as not set, so the user is asked again.
    return record.kind != 0 && record.kind != kDefaultDataSourceKind && !record.host.IsEmpty();
}

}  // namespace

void CActionItem::RefreshComment() {
    if (tree_ != nullptr) tree_->RefreshComment(treeNode_);
}

bool CActionItem::ChangeDataSource(bool keepSetSource) {
    DataSourceRecord record;
    if (!UsesDataSource() || !GetActionDataSource(specification_.get(), record)) return false;
    // Tested before the shortcut for a set source, so a read-only file gives false in either case.
    if (tree_ != nullptr && SendToParents(tree_, WM_QUERY_EDITABLE, 0, 0) == 0) return false;
    if (keepSetSource && IsSet(record)) return true;
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    // The dialog works on the local record, so cancelling leaves the specification untouched.
    if (browser == nullptr || !browser->ChooseDataSource(tree_, record)) return false;
    static_cast<TSourceSpecification*>(specification_.get())->SetDataSourceRecord(record);
    if (tree_ != nullptr && treeNode_ != nullptr) {
        tree_->RefreshDataSource(treeNode_);
        SendToParents(tree_, WM_DOC_MODIFIED, 0, 0);
    }
    return true;
}

void CActionItem::RefreshTablesForDataSource() {
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    if (browser != nullptr && specification_) browser->RefreshTablesForDataSource(type_, *specification_);
}
