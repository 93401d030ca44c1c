/*
 * Keeps a visible list of columns and a page model in step while columns are dropped, reordered
 * and deleted. Both sides meet in the 32-bit column key: it is the item data in the list, the key
 * of the column in the model and an entry in the model's order. A derived page hands over its list
 * through AttachColumnList, which fills it from the model; before that, methods that need the list
 * do nothing or report failure. Window messages enter through OnWindowMessage and lead to the drop
 * and delete handlers, which change list and model and then tell the view.
 */
#include "builders/SizablePropPage.h"

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDragList.h"
#include "builders/ColumnInfo.h"
#include "builders/PageInfo.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderViewInterface.h"
#include "builders/resources/BuilderIds.h"
#include "controls/DragProtocol.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <atomic>
#include <mutex>

TSizablePropPage::TSizablePropPage(int32_t dialogId, ISearchBuilderView* view, QWidget* parent)
    : QWidget(parent), dialogId_(dialogId), view_(view) {}

TSizablePropPage::~TSizablePropPage() = default;

// Filling calls the derived page's GetPageModel, so the page must be able to give its model by
// now. With a null model the list is left as it is and needs a later FillColumnList.
void TSizablePropPage::AttachColumnList(CColsListBox* list) {
    columnList_ = list;
    list->SetPage(this);
    FillColumnList();
}

TSearchBuilder* TSizablePropPage::GetDocument() const {
    return view_ != nullptr ? view_->GetDocument() : nullptr;
}

bool TSizablePropPage::IsEditable() const {
    return view_ != nullptr && view_->IsEditable();
}

void TSizablePropPage::NotifyActionChanged() {
    if (view_ != nullptr) view_->NotifyActionChanged();
}

void TSizablePropPage::ViewChanged() {
    if (view_ != nullptr) view_->PageColumnsChanged();
}

void TSizablePropPage::SetDataSourceName(const QString& name) {
    if (columnList_ != nullptr) columnList_->dataSourceName = name;
}

// ---- keys ----

uint32_t TSizablePropPage::NextColumnKey(uint32_t tick, uint32_t lastKey, bool anyGiven) {
    // As a signed key UINT32_MAX would be -1, which GetSelectedKey returns for no selection, so it
    // is skipped here and again after the increment. With a last key of 500, a tick of 700 gives
    // 700, while ticks of 500 or 400 both give 501. A last key of 4294967294 with a lower tick
    // steps to UINT32_MAX and so gives 0.
    if (tick == UINT32_MAX) tick = 0;
    if (!anyGiven || tick > lastKey) return tick;
    const uint32_t next = lastKey + 1;
    return next == UINT32_MAX ? 0 : next;
}

int32_t TSizablePropPage::NewColumnKey() {
    // One counter serves all pages, so a key is not repeated between them. anyGiven tells the
    // starting 0 of lastKey from a key 0 that was really given. The tick holds the low 32 bits of
    // the milliseconds and wraps after about 49.7 days; keys then go on from the last one.
    static std::mutex guard;
    static uint32_t lastKey = 0;
    static bool anyGiven = false;
    const auto tick = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch());
    std::lock_guard<std::mutex> lock(guard);
    lastKey = NextColumnKey(tick, lastKey, anyGiven);
    anyGiven = true;
    return static_cast<int32_t>(lastKey);
}

// ---- the column list ----

int32_t TSizablePropPage::GetSelectedKey() const {
    if (columnList_ == nullptr || GetDocument() == nullptr) return -1;
    if (columnList_->selectionMode() == QAbstractItemView::SingleSelection) {
        const int current = columnList_->currentRow();
        return current >= 0 ? static_cast<int32_t>(columnList_->ItemData(current)) : -1;
    }
    // In the other selection modes the current row need not be a selected one, so the selection
    // itself is counted.
    const QList<QListWidgetItem*> selected = columnList_->selectedItems();
    if (selected.size() != 1) return -1;
    return static_cast<int32_t>(columnList_->ItemData(columnList_->row(selected.first())));
}

std::unique_ptr<TColumnInfo> TSizablePropPage::MakeColumn(const CColumnInfo& catalogColumn) {
    return std::make_unique<TColumnInfo>(catalogColumn);
}

int TSizablePropPage::InsertColumnItem(const TColumnInfo& column, int32_t key, int index) {
    if (columnList_ == nullptr) return -1;
    return columnList_->InsertItem(index, column.GetListText(), static_cast<uint32_t>(key));
}

TColumnInfo* TSizablePropPage::AddColumn(const CColumnInfo& catalogColumn, int32_t key, int index) {
    TInfoBase* model = GetPageModel();
    if (model == nullptr) return nullptr;
    std::unique_ptr<TColumnInfo> column = MakeColumn(catalogColumn);
    // The item goes in first: if that fails, the column is destroyed here and the model stays
    // unchanged, so no model column is left without an item.
    if (InsertColumnItem(*column, key, index) < 0) return nullptr;
    model->AddColumn(std::move(column), key);
    return model->GetColumn(key);
}

void TSizablePropPage::FillColumnList() {
    TInfoBase* model = GetPageModel();
    if (columnList_ == nullptr || model == nullptr) return;
    columnList_->clear();
    // The order, not the column map, decides the sequence of the items. A key in the order without
    // a column is passed over.
    for (int32_t index = 0; index < model->columnOrder.GetCount(); ++index) {
        const int32_t key = model->columnOrder.GetKey(index);
        if (const TColumnInfo* column = model->GetColumn(key)) InsertColumnItem(*column, key, -1);
    }
}

TColumnInfo* TSizablePropPage::FindPageColumn(const QString& column, const QString& table,
                                              const QString& qualifier, int32_t* key) const {
    TInfoBase* model = GetPageModel();
    if (model == nullptr) return nullptr;
    TColumnInfo* found = nullptr;
    // The first match ends the search. The caller's key is written only on a match, so it keeps
    // its old value when null is returned.
    model->columns.ForEach([&](int32_t each, TColumnInfo* info) {
        if (info->columnName != column || info->tableName != table || info->tableQualifier != qualifier)
            return true;
        found = info;
        if (key != nullptr) *key = each;
        return false;
    });
    return found;
}

void TSizablePropPage::RemoveColumn(int32_t key) {
    if (columnList_ != nullptr) columnList_->DeleteItemByData(static_cast<uint32_t>(key));
    NotifyActionChanged();
    TInfoBase* model = GetPageModel();
    if (model == nullptr) return;
    model->columns.Remove(key);
    // The order is rebuilt without the key, which keeps the sequence of the rest: 7, 9, 12 without
    // 9 becomes 7, 12.
    QList<uint32_t> keys;
    for (int32_t index = 0; index < model->columnOrder.GetCount(); ++index)
        if (model->columnOrder.GetKey(index) != key)
            keys << static_cast<uint32_t>(model->columnOrder.GetKey(index));
    model->columnOrder.LoadKeys(keys);
}

int32_t TSizablePropPage::LoadKeyOrder(const QList<uint32_t>& keys) {
    TInfoBase* model = GetPageModel();
    if (model == nullptr) return 0;
    NotifyActionChanged();
    return model->columnOrder.LoadKeys(keys);
}

const CColumnInfo* TSizablePropPage::FindColumn(uint32_t key) const {
    TInfoBase* model = GetPageModel();
    const TColumnInfo* column = model != nullptr ? model->GetColumn(static_cast<int32_t>(key)) : nullptr;
    if (column == nullptr) return nullptr;
    auto copy = std::make_unique<CColumnInfo>();
    copy->SetName(column->columnName);
    copy->SetTableName(column->tableName);
    copy->SetQualifier(column->tableQualifier);
    copy->SetLength(column->length);
    copy->SetTypeCode(column->typeCode);
    copy->SetPrimaryKey(column->primaryKey != 0);
    copy->SetTitle(column->fieldTitle);
    // The page owns the copy, and the caller must not delete it. Asking again for the same key
    // replaces the copy and destroys the earlier one, so a returned pointer lasts until the next
    // call for that key or the end of the page. Calls for other keys leave it valid.
    std::unique_ptr<CColumnInfo>& slot = catalogCopies_[key];
    slot = std::move(copy);
    return slot.get();
}

const CDSPref* TSizablePropPage::GetDataSource() const {
    const TSearchBuilder* document = GetDocument();
    return document != nullptr ? &document->dataSource : nullptr;
}

// ---- commands and controls ----

void TSizablePropPage::PageCommand(uint32_t /*id*/, CommandUI* state) {
    if (state != nullptr) {
        state->Enable(false);
        return;
    }
    ShowCurrentColumn();
}

void TSizablePropPage::SetCheck(int id, bool checked) {
    if (auto* button = dynamic_cast<QAbstractButton*>(FindControl(this, id))) button->setChecked(checked);
}

bool TSizablePropPage::IsChecked(int id) const {
    const auto* button = dynamic_cast<const QAbstractButton*>(FindControl(this, id));
    return button != nullptr && button->isChecked();
}

void TSizablePropPage::FocusControl(int id) {
    if (QWidget* control = FindControl(this, id)) control->setFocus();
}

void TSizablePropPage::FocusList() {
    if (columnList_ != nullptr) columnList_->setFocus();
}

QString TSizablePropPage::ReadEditText(int id) const {
    QString text;
    if (const auto* edit = dynamic_cast<const QLineEdit*>(FindControl(this, id)))
        text = edit->text();
    else if (const auto* plain = dynamic_cast<const QPlainTextEdit*>(FindControl(this, id)))
        text = plain->toPlainText();
    // The cut leaves at most 63999 UTF-16 units. An id that names neither kind of edit gives an
    // empty text.
    return text.left(kTextBufferSize - 1);
}

bool TSizablePropPage::IsCtrlHeld() const {
    // This asks for the keys held at this moment instead of those of the last input event, as a
    // deletion can also arrive as a window message.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

int TSizablePropPage::RowHeight(std::initializer_list<const QWidget*> controls) {
    constexpr int kDrawnRow = 21;
    int height = kDrawnRow;
    for (const QWidget* control : controls) height = std::max(height, control->sizeHint().height());
    return height;
}

int TSizablePropPage::WidestText(std::initializer_list<const QWidget*> controls) {
    int width = 0;
    for (const QWidget* control : controls) width = std::max(width, control->sizeHint().width());
    return width;
}

int TSizablePropPage::GroupTitleHeight(const QWidget* group) {
    constexpr int kDrawnTitle = 21;
    // A font height of 20 gives 29, while a height of 10 would give 19 and is raised to 21.
    return std::max(kDrawnTitle, group->fontMetrics().height() + 9);
}

void TSizablePropPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// ---- drops ----

void TSizablePropPage::InsertDroppedColumns(const CDataSourceDragList& payload) {
    if (columnList_ == nullptr) return;
    const QPoint point = columnList_->viewport()->mapFromGlobal(payload.dropPoint);
    if (!columnList_->viewport()->rect().contains(point)) return;
    const int target = columnList_->ItemFromPoint(point);
    // The position moves on with each column so that the payload's order is kept: a drop on item 2
    // passes 2, 3 and 4 for three columns. A drop below the last item gives -1, which stays -1 so
    // that each column goes to the end.
    int position = target;
    for (int table = 0; table < payload.GetTableCount(); ++table) {
        for (const auto& column : payload.GetTable(table)->Columns()) {
            AddDroppedColumn(*column, position);
            if (position >= 0) ++position;
        }
    }
    // The target row now holds what was inserted there, and for a drop at the end the last row is
    // taken. An empty list gives -1 and selects nothing.
    const int selected = target >= 0 ? target : columnList_->count() - 1;
    if (selected >= 0) columnList_->item(selected)->setSelected(true);
    ShowCurrentColumn();
}

bool TSizablePropPage::OnColumnsDrop(CDataSourceDragList* payload) {
    if (payload == nullptr || columnList_ == nullptr || view_ == nullptr) return false;
    // False leaves the drop to the caller, here when the point lies on the bare page and not on
    // one of its controls. The refusals further down return true, since the drop was dealt with
    // even though nothing changed.
    if (WindowAtScreenPoint(payload->dropPoint) == this) return false;
    if (!IsEditable()) return true;  // refused: a read-only page changes nothing
    const CDSPref* source = payload->GetDataSource();
    // An empty name means that no data source is settled yet, so the first drop settles it. Later
    // drops must pass the list's check against that name before the view is given the source.
    if (columnList_->dataSourceName.isEmpty()) {
        if (source != nullptr) view_->SetDataSourceName(source->Name);
    } else if (!columnList_->CheckDropDataSource(source)) {
        return true;
    }
    if (source != nullptr) view_->SetDataSource(*source);
    // The window may close while the drop asks a question: for a join, or about repeated columns.
    const QPointer<TSizablePropPage> open(this);
    if (view_->HandleColumnsDrop(*payload)) {
        columnList_->clearSelection();
        InsertDroppedColumns(*payload);
        if (open == nullptr) return true;
        FocusList();
        if (view_->HasPendingJoinTables()) {
            view_->RefreshActivePage();
            view_->AddJoinsForNewTables();
        }
        ViewChanged();
        NotifyActionChanged();
    }
    if (open == nullptr) return true;
    FocusList();
    EnableControls();
    return true;
}

// ---- deletion ----

bool TSizablePropPage::DeleteSelectedColumns(bool ctrlHeld) {
    if (columnList_ == nullptr || GetPageModel() == nullptr) return false;
    QList<int> selected;
    for (int index = 0; index < columnList_->count(); ++index)
        if (columnList_->item(index)->isSelected()) selected << index;
    if (selected.isEmpty()) return false;
    if (!ctrlHeld && AskFor(this, BuilderIds::IDS_CONFIRM_DELETE_COLUMNS, MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    // Rows are removed from the bottom up because each removal shifts the rows below it. With rows
    // 1 and 3 selected, removing 3 first leaves row 1 in place; the other way round, old row 3
    // would have become row 2.
    for (auto index = selected.crbegin(); index != selected.crend(); ++index)
        RemoveColumn(static_cast<int32_t>(columnList_->ItemData(*index)));
    GetPageModel()->columnOrder.LoadFromListBox(*columnList_);
    ViewChanged();
    // With the last column gone from the view the name is emptied, the state that OnColumnsDrop
    // reads as no data source settled.
    if (view_ != nullptr && !view_->HasAnyColumns()) view_->SetDataSourceName(QString());
    return true;
}

bool TSizablePropPage::OnDeleteSelection() {
    if (columnList_ == nullptr || !columnList_->hasFocus()) {
        // A list that gets the key asks the page again: it is told only once.
        QWidget* focused = QApplication::focusWidget();
        // With the focus in another control of this page, Delete belongs to that control, for
        // example to remove a character, so the key press is passed on and no column is deleted
        // here. Without the flag, a focused list that answers the key by asking the page again
        // would loop without end.
        if (focused != nullptr && isAncestorOf(focused) && !forwardingDelete_) {
            forwardingDelete_ = true;
            const QPointer<TSizablePropPage> open(this);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(focused, &press);
            // Handling the key may destroy the page, so the flag is reset only if the page still
            // exists.
            if (open != nullptr) forwardingDelete_ = false;
        }
        return false;
    }
    // The question may close the window, and the page with it.
    const QPointer<TSizablePropPage> open(this);
    const bool deleted = IsEditable() && DeleteSelectedColumns(IsCtrlHeld());
    if (open != nullptr) FocusList();
    return deleted;
}

bool TSizablePropPage::OnWindowMessage(uint32_t message, WPARAM /*wParam*/, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_COLUMNS_DROP:
            answer = OnColumnsDrop(reinterpret_cast<CDataSourceDragList*>(lParam)) ? 1 : 0;
            return true;
        case WM_DELETE_SELECTION:
            OnDeleteSelection();
            // The answer is 1 whether or not columns were deleted, so the sender can't tell a
            // refusal from a deletion.
            answer = 1;
            return true;
        case WM_QUERY_EDITABLE:
            answer = IsEditable() ? 1 : 0;
            return true;
        default:
            return false;
    }
}
