/*
 * Lets the user pick tables by moving their names between two lists, then turns the names back
 * into table objects. The available list is derived: it is rebuilt from the caller's tables, the
 * two filters and whatever the use list holds, so the use list is the real state of the choice.
 * Double clicks, drops and the delete key end in the same two move methods. SetTables has to come
 * before the first show, which fills everything once; accept stores the names and takes the chosen
 * tables out of the caller's list.
 */
#include "browser/SelectTablesDlg.h"

#include "browser/ChosenTables.h"
#include "browser/common/DataSourceDragList.h"
#include "browser/resources/BrowserIds.h"
#include "platform/DialogControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kAvailableListId = 1361;
constexpr int kUseListId = 1362;
constexpr int kOwnerFilterId = 1363;
constexpr int kTypeFilterId = 1116;
// Up to this many tables are all offered for use when nothing was chosen before.
constexpr int kTablesUsedAtOnce = 25;

QString AllText() {
    return LoadResourceString(BrowserIds::IDS_ALL);
}

// Compares whole texts with case, so "Sales" and "SALES" become two entries. A table without an
// owner or type adds nothing and can be found under the All entry.
void AddFilterEntry(QComboBox* filter, const QString& text) {
    if (!text.isEmpty() && filter->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        filter->addItem(text);
}

// Descending, so that taking an item leaves the rows still to take where they were.
QList<int> SelectedRowsFromLast(const QListWidget* list) {
    QList<int> rows;
    for (const QListWidgetItem* item : list->selectedItems()) rows.append(list->row(item));
    // The selection comes in no promised row order. With rows 1, 3 and 4 selected, taking row 1
    // first would turn the others into 2 and 3.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    return rows;
}

}  // namespace

// The entries are kept sorted, so a row number read before an insertion into the same list may be
// wrong after it.
CSetTableListBox::CSetTableListBox(QWidget* parent) : CDragandDropListBox(parent) {
    setSortingEnabled(true);
    reorder = 0;
    insertionMarkEnabled = 0;
}

std::unique_ptr<CDataSourceDragList> CSetTableListBox::MakeDragPayload(const QPoint& screenPoint, bool) {
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->dropPoint = screenPoint;
    return payload;
}

// Both lists send the same message and the dialog decides by focus, so the key has no effect in
// the available list. The confirmation text is not used: no question is asked here.
int CSetTableListBox::DeleteSelection(uint32_t) {
    SendWindowMessage(window(), WM_DELETE_SELECTION, 0, 0);
    return 0;
}

QStringList CSetTableListBox::Entries() const {
    QStringList entries;
    for (int i = 0; i < count(); ++i) entries.append(item(i)->text());
    return entries;
}

CSelectTablesDlg::CSelectTablesDlg(const QString& recordName, const QString& user, const QString& password,
                                   QWidget* parent)
    : QDialog(parent),
      recordName_(recordName),
      user_(user),
      password_(password),
      use_(new CSetTableListBox(this)),
      available_(new CSetTableListBox(this)),
      typeFilter_(new QComboBox(this)),
      ownerFilter_(new QComboBox(this)) {
    const DialogInfo* info = Resources::Instance().Dialog(BrowserIds::IDD_SELECT_TABLES);
    setWindowTitle(info ? info->caption : QString());
    SetControlId(available_, kAvailableListId);
    SetControlId(use_, kUseListId);
    SetControlId(ownerFilter_, kOwnerFilterId);
    SetControlId(typeFilter_, kTypeFilterId);

    auto* layout = new QVBoxLayout(this);
    auto* lists = new QGridLayout;
    auto* availableLabel = new QLabel(QStringLiteral("&Available tables :"), this);
    availableLabel->setBuddy(available_);
    auto* useLabel = new QLabel(QStringLiteral("Tables to &use :"), this);
    useLabel->setBuddy(use_);
    lists->addWidget(availableLabel, 0, 0);
    lists->addWidget(useLabel, 0, 1);
    lists->addWidget(available_, 1, 0);
    lists->addWidget(use_, 1, 1);
    layout->addLayout(lists);
    auto* filters = new QGroupBox(QStringLiteral("Filters"), this);
    auto* filterForm = new QFormLayout(filters);
    filterForm->addRow(QStringLiteral("O&wner :"), ownerFilter_);
    filterForm->addRow(QStringLiteral("&Type :"), typeFilter_);
    layout->addWidget(filters);
    AddOkCancelButtons(this, layout);

    for (CSetTableListBox* list : {available_, use_}) list->installEventFilter(this);
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] {
        if (available_->selectedItems().size() == 1) MoveSelectedToUseList();
    });
    connect(use_, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelectedFromUseList(); });
    for (QComboBox* filter : {ownerFilter_, typeFilter_})
        connect(filter, &QComboBox::currentIndexChanged, this, [this] {
            if (initialized_) FillAvailableList();
        });
}

void CSelectTablesDlg::showEvent(QShowEvent* event) {
    // Only the first show fills the dialog; hiding and showing it again keeps the user's choice. A
    // second run would also add the filter entries for All twice.
    if (!initialized_) OnInitDialog();
    QDialog::showEvent(event);
}

void CSelectTablesDlg::OnInitDialog() {
    initialized_ = true;
    if (tables_ != nullptr) FillFilters();
    // Needed although a filter change refills the list by itself: initialized_ is already set, so
    // the refills during FillFilters ran against half-built filters.
    FillAvailableList();
    RestoreChoice();
    // An empty use list means that nothing was remembered or that no remembered name matched. 25
    // available tables are then all moved over, 26 stay where they are.
    if (use_->count() == 0 && available_->count() <= kTablesUsedAtOnce) {
        available_->selectAll();
        MoveSelectedToUseList();
    }
}

void CSelectTablesDlg::FillFilters() {
    for (QComboBox* filter : {ownerFilter_, typeFilter_}) filter->addItem(AllText());
    for (const auto& table : *tables_) {
        AddFilterEntry(ownerFilter_, table->GetOwner());
        AddFilterEntry(typeFilter_, table->GetType());
    }
    for (QComboBox* filter : {ownerFilter_, typeFilter_}) {
        filter->model()->sort(0);
        // Sorting may have put the All entry anywhere, so it is looked up by its text and not
        // taken as row 0.
        filter->setCurrentIndex(filter->findText(AllText()));
    }
}

void CSelectTablesDlg::FillAvailableList() {
    const QString owner = ownerFilter_->currentText();
    const QString type = typeFilter_->currentText();
    available_->clear();
    if (tables_ == nullptr) return;
    for (const auto& table : *tables_) {
        const bool passes = (owner == AllText() || owner == table->GetOwner()) &&
                            (type == AllText() || type == table->GetType());
        const QString name = table->GetQualifiedName();
        if (passes && !name.isEmpty() &&
            use_->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty())
            available_->AddItem(name, 0);
    }
}

void CSelectTablesDlg::RestoreChoice() {
    // A remembered name takes the first entry that begins with it, in any letter case, and at most
    // one. As the list is sorted, ORDERS is met before ORDERS_OLD.
    for (const QString& remembered : ReadChosenTables(recordName_)) {
        for (int row = 0; row < available_->count(); ++row) {
            if (!available_->item(row)->text().startsWith(remembered, Qt::CaseInsensitive)) continue;
            use_->AddItem(available_->item(row)->text(), 0);
            // takeItem removes the entry from the list and hands its ownership to the caller,
            // hence the delete.
            delete available_->takeItem(row);
            break;
        }
    }
}

void CSelectTablesDlg::MoveSelectedToUseList() {
    for (int row : SelectedRowsFromLast(available_)) {
        use_->AddItem(available_->item(row)->text(), 0);
        delete available_->takeItem(row);
    }
}

void CSelectTablesDlg::RemoveSelectedFromUseList() {
    for (int row : SelectedRowsFromLast(use_)) delete use_->takeItem(row);
    // The entries are not moved straight back, because the current filters may hide them; the
    // refill shows just those that pass.
    FillAvailableList();
}

void CSelectTablesDlg::accept() {
    const QStringList entries = use_->Entries();
    WriteChosenTables(recordName_, entries);
    chosen_ = std::make_unique<TableList>();
    for (const QString& entry : entries) {
        if (tables_ == nullptr) break;
        auto match = std::find_if(tables_->begin(), tables_->end(), [&](const auto& table) {
            return table->GetQualifiedName().compare(entry, Qt::CaseInsensitive) == 0;
        });
        // A name without a table in the caller's list is skipped, though it has been remembered
        // above.
        if (match == tables_->end()) continue;
        chosen_->push_back(std::move(*match));
        // The moved-from element must go at once, since the next search reads the name of the
        // elements it passes.
        tables_->erase(match);
    }
    QDialog::accept();
}

CSetTableListBox* CSelectTablesDlg::FocusedList() const {
    // This is the focus child the dialog itself remembers, so it is still known while another
    // window is active.
    QWidget* focused = focusWidget();
    if (focused == available_) return available_;
    if (focused == use_) return use_;
    return nullptr;
}

void CSelectTablesDlg::OnDrop(const QPoint& screenPoint) {
    auto inside = [&](const QWidget* list) {
        return list->rect().contains(list->mapFromGlobal(screenPoint));
    };
    // The focused list is taken as the source of the drag and the list under the point as its
    // target. A drop on the source itself or outside both lists changes nothing.
    if (FocusedList() == available_ && inside(use_)) MoveSelectedToUseList();
    if (FocusedList() == use_ && inside(available_)) RemoveSelectedFromUseList();
}

bool CSelectTablesDlg::OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_COLUMNS_DROP:
            // The payload is only read here, not deleted. A drop without one still counts as
            // handled.
            if (lParam != 0) OnDrop(reinterpret_cast<const CDataSourceDragList*>(lParam)->dropPoint);
            return true;
        case WM_DELETE_SELECTION:
            if (FocusedList() == use_) RemoveSelectedFromUseList();
            return true;
        case WM_QUERY_EDITABLE:
            answer = 1;
            return true;
        default:
            return false;
    }
}

bool CSelectTablesDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* list = static_cast<CSetTableListBox*>(watched);
        // The cast above relies on the filter being installed on the two lists alone. Returning
        // true keeps the key from the list's own handling.
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier) != 0 &&
            list == FocusedList()) {
            list->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
