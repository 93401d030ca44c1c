// The data source of an action item: applying one, letting the user pick one, and qualifying the tables
// of a database action from the browser's catalog.

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "foundation/TextArray.h"
#include "model/specs/SearchSpecification.h"
#include "platform/ModelText.h"
#include "platform/WindowMessages.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"

namespace {

// The tables of the catalog match names without qualifier and without regard to case.
const CTableInfo* FindCatalogTable(const TableList& tables, QString name) {
    // The first catalog table whose bare name matches wins, so of two tables that differ only by
    // qualifier the earlier one in the list is returned.
    QString qualifier;
    // The name parameter is taken by value so that splitting it here leaves the caller's text
    // alone; the qualifier is not used.
    SplitQualifiedName(name, qualifier);
    for (const auto& table : tables)
        if (table->GetName().compare(name, Qt::CaseInsensitive) == 0) return table.get();
    return nullptr;
}

}  // namespace

bool CActionItem::IsEditable() const {
    return tree_ == nullptr || SendToParents(tree_, WM_QUERY_EDITABLE, 1, 0) != 0;
}

// The specification must already hold the new data source, because the column text is read back
// from it through GetDataSourceName. An item without a node in a tree returns at once, so the
// browser and the document are not told either.
void CActionItem::ShowDataSourceChange(const CDSPref& descriptor) {
    if (tree_ == nullptr || treeNode_ == nullptr) return;
    treeNode_->setText(CActionTreeCtrl::kDataSourceColumn, GetDataSourceName());
    if (IApplicationServices* application = GetApplicationServices())
        application->SelectDataSource(descriptor);
    SendToParents(tree_, WM_DOC_MODIFIED, 0, 0);
}

void CActionItem::ApplyDataSource(const CDSPref* descriptor) {
    if (!UsesDataSource() || !specification_) return;
    IApplicationServices* application = GetApplicationServices();
    const bool open =
        descriptor != nullptr && application != nullptr && application->IsDataSourceOpen(*descriptor);
    const CDSPref applied = open ? *descriptor : CDSPref();
    // Asked before GetSpecification, which marks the item as edited: a refused change must not
    // make the next save copy the item again.
    if (!IsEditable()) return;
    StoreDSPrefInSpec(applied, *GetSpecification());
    ShowDataSourceChange(applied);
    // The cast yields null both when no editor window is open and when the window has no
    // properties bar interface.
    if (auto* window = dynamic_cast<IActionWindow*>(editorWindow_.data())) window->RefreshPropertiesBar();
}

std::unique_ptr<CDSPref> CActionItem::ChooseDataSource() {
    if (!IsEditable() || !UsesDataSource() || !specification_) return nullptr;
    // Reads specification_ directly, since GetSpecification would mark the item as edited even if
    // the user then cancels.
    std::unique_ptr<CDSPref> descriptor = MakeDSPrefFromSpec(*specification_);
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    // The application services are tested here although this method does not use them:
    // PickDataSource and SetDataSourceOnSelection call them without a test once they hold a
    // descriptor.
    if (descriptor == nullptr || browser == nullptr || GetApplicationServices() == nullptr ||
        !browser->ChooseDataSource(tree_, *descriptor))
        return nullptr;
    descriptor->RetryOpen = 1;
    return descriptor;
}

void CActionItem::PickDataSource(bool onlyWhenUnset, std::function<void(bool picked)> picked) {
    // Refers to picked by reference, so it serves only the early returns; further down picked is
    // moved into the callback.
    const auto answer = [&picked](bool ok) {
        if (picked) picked(ok);
    };
    // In a file that may not be modified this shortcut is passed over and ChooseDataSource returns
    // null, so the answer is false even for an action that has a data source.
    if (onlyWhenUnset && IsEditable() && !LacksDataSource()) return answer(true);
    const std::unique_ptr<CDSPref> descriptor = ChooseDataSource();
    if (descriptor == nullptr) return answer(false);
    // Numbered only after the dialog was accepted, so cancelling leaves an earlier open valid. If
    // choice 1 is still opening when the user makes choice 2, the end of open 1 finds 1 != 2 and
    // is dropped.
    const uint32_t choice = TakeDataSourceChoice();
    // The callback carries its own copy of the descriptor, because the one held here is destroyed
    // when this method returns and the open may end later.
    GetApplicationServices()->OpenDataSource(
        *descriptor,
        [this, alive = Lifetime(), choice, chosen = *descriptor, picked = std::move(picked)](bool open) {
            // The lifetime must be tested first: once the item is gone, reading its choice counter
            // through this would touch freed memory.
            if (alive.isNull() || !IsLatestDataSourceChoice(choice)) return;
            if (open) {
                StoreDSPrefInSpec(chosen, *GetSpecification());
                ShowDataSourceChange(chosen);
            }
            // A failed open leaves the specification as it was, but the caller still learns of it.
            if (picked) picked(open);
        });
}

bool CActionItem::LacksDataSource() const {
    if (!specification_ || !UsesDataSource()) return true;
    std::unique_ptr<CDSPref> descriptor = MakeDSPrefFromSpec(*specification_);
    return descriptor == nullptr || descriptor->IsUnset();
}

void CActionItem::QualifyTablesFromCatalog(const CDSPref* descriptor) {
    // The range test relies on the four database action types having consecutive numbers from
    // kSearch to kDelete. The descriptor is only tested for null; the tables come from the
    // browser's current catalog.
    if (descriptor == nullptr || type_ < action_type::kSearch || type_ > action_type::kDelete) return;
    auto* search = dynamic_cast<TSearchSpecification*>(GetSpecification());
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    const TableList* catalog = browser != nullptr ? browser->CurrentTables() : nullptr;
    if (search == nullptr || catalog == nullptr || catalog->empty()) return;

    CTextArray tables;
    search->GetTables(tables);
    for (uint32_t index = 0; index < tables.GetCount(); ++index) {
        CText* entry = tables.GetAt(index);
        QString name;
        TextToCString(*entry, name);
        const CTableInfo* table = FindCatalogTable(*catalog, name);
        // A table the catalog does not know keeps its name as written and adds no columns.
        if (table == nullptr) continue;
        CStringToText(table->GetQualifiedName(), *entry);
        for (const auto& column : table->Columns())
            AddFieldValue(search->ColumnInfo(), column->GetQualifiedName(), column->GetName(),
                          column->GetTypeCode());
    }
    // The loop rewrites the entries of the local array; this hands the qualified names back to the
    // specification.
    search->SetTables(&tables);
}
