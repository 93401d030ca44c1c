/*
 * Shows a list of joins in a grid under a label and keeps both enabled only while the view is
 * editable and a data source is named. The list comes in through SetJoinList, the data source
 * through SetDataSourceName or LoadFromSpec. Edits go through the grid, so StoreToSpec only has to
 * finish an open cell edit.
 */
#include "builders/JoinsPropPage.h"

#include "builders/SearchBuilderViewInterface.h"
#include "controls/JoinsGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"

#include <QLabel>
#include <QVBoxLayout>

TJoinsPropPage::TJoinsPropPage(ISearchBuilderView* view, int windowWidth, QWidget* parent)
    : TSizablePropPage(kDialogId, view, parent),
      label_(new QLabel(QStringLiteral("Join Criteria:"), this)),
      grid_(new CJoinsGridListCtrl(this)) {
    SetControlId(label_, kLabel);
    SetControlId(grid_, kGrid);
    const int margin = IsLargeFontMode() ? 11 : 9;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(label_);
    layout->addWidget(grid_, 1);
    // A window width of 480 gives sides of 100, so the columns take 440 in all; large fonts widen
    // 100 to 125 and 40 to 50.
    const int side = (windowWidth - 80) / 4;
    QList<int> widths = {side, side, 40, side, side};
    if (IsLargeFontMode())
        for (int& width : widths) width = width * 10 / 8;
    grid_->InsertJoinColumns(widths);
    // The data source name is still empty here, so the page starts disabled.
    EnableControls();
}

void TJoinsPropPage::EnableControls() {
    const bool enable = GetView() != nullptr && GetView()->IsEditable() && !dataSourceName_.isEmpty();
    label_->setEnabled(enable);
    grid_->setEnabled(enable);
}

void TJoinsPropPage::SetDataSourceName(const QString& name) {
    dataSourceName_ = name;
    grid_->SetDataSourceName(name);
    EnableControls();
}

void TJoinsPropPage::LoadFromSpec(TSearchGroupSpecification* spec) {
    if (spec == nullptr) return;
    CText name;
    spec->GetDataSourceName(name);
    SetDataSourceName(TextToString(name));
}

void TJoinsPropPage::StoreToSpec() {
    // Ends a cell edit still in progress, whose text might otherwise not reach the join list.
    grid_->EndCellEdit(true);
}

void TJoinsPropPage::OnPageActivated() {
    grid_->ReloadRows();
    EnableControls();
}

void TJoinsPropPage::SetJoinList(RowObjectList* joins) {
    grid_->rowList = joins;
    grid_->ReloadRows();
}

void TJoinsPropPage::AddJoinsForNewTables(const QStringList& waitingTables, const QStringList& sideTables) {
    // Without side tables the right table stays empty, and the join rows are added all the same.
    const QString right = sideTables.isEmpty() ? QString() : sideTables.first();
    for (const QString& table : waitingTables) {
        auto join = std::make_unique<CJoinInfo>();
        join->SetLeftTable(table);
        join->SetRightTable(right);
        grid_->AddJoin(std::move(join));
    }
}
