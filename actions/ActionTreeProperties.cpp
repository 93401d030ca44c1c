/*
 * Refreshes a node's columns from its action; only the comment path needs an editable tree and
 * reports a modification.
 */
#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "platform/WindowMessages.h"

void CActionTreeCtrl::RefreshComment(QTreeWidgetItem* node) {
    if (node == nullptr || !IsEditable(1)) return;
    const CActionItem* item = ItemOf(node);
    // The root, or a node without an action, shows the file's comment.
    node->setText(kCommentsColumn, node == rootNode_ || item == nullptr ? fileComment_ : item->GetComment());
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

void CActionTreeCtrl::RefreshDataSource(QTreeWidgetItem* node) {
    if (const CActionItem* item = ItemOf(node)) ShowItemColumns(node, item);
}
