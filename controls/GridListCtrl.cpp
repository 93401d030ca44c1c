/*
 * Keeps a grid's rows in two forms, row objects in rowList and their texts in the tree's items,
 * and handles drops, deletion, special rows, the context menu and drawing. Subclasses supply the
 * columns' behaviour through virtual methods whose base versions mostly do nothing or refuse. Menu
 * choices and registered commands meet in RunCommand, while drops, deletions and editor moves
 * arrive as window messages. The current row and column are shared with the cell editing: a
 * current column of -1 means that a whole row, not a cell, is current. Operations that move or
 * remove rows end an open edit first or expect the grid to have the focus, and report their
 * changes to the parents.
 */
#include "controls/GridListCtrl.h"

#include "browser/common/DataSourceDragList.h"
#include "controls/CustomColumnTextDlg.h"
#include "controls/DragProtocol.h"
#include "platform/OwnedDialog.h"
#include "controls/QueryPartInfo.h"
#include "controls/TextElision.h"
#include "controls/VariablesWindow.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

const QColor kGreyText(150, 150, 150);
const QColor kDisabledBackground(200, 200, 200);
constexpr int kCellMargin = 2;
// Equals kCellMargin on both sides, 2 + 2, so a text that passes EllipsizeText also fits the
// rectangle drawRow gives it. Change the two together.
constexpr int kEllipsisMargin = 4;
// The vertical grid line lies this far left of the cell's right edge.
constexpr int kGridLineInset = 3;
const QPoint kKeyboardMenuOffset(5, 5);

// Rows take the height of the grid's font. A cell shows what of its text fits its column, so its width is
// the column's: a long text is never measured whole.
class GridRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        return {view != nullptr ? view->columnWidth(index.column()) : 0,
                CGridListCtrl::RowHeight(option.fontMetrics)};
    }
};

}  // namespace

CGridListCtrl::CGridListCtrl(QWidget* parent) : CDragListCtrl(parent), contextPopup(AppIds::kGridListPopup) {
    setItemDelegate(new GridRowDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt's own item editing stays off; cells are edited only with the grid's two editors.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid filters itself, so OnEditKey sees Tab, Enter and Escape before the tree's own key
    // handling.
    installEventFilter(this);
    textEditor_.installEventFilter(this);
    comboList_.installEventFilter(this);
    textEditor_.setObjectName(QString::number(ControlIds::IDC_CELL_EDITOR));
    // A vertical scroll stores and closes an open edit instead of dragging the editor along. Code
    // that opens an editor must therefore scroll first.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (IsEditorActive()) EndCellEdit(true);
        PostWindowMessage(this, WM_REPOSITION_CELL_EDITOR);
    });
    // Changing the width of one column also shifts those after it, so the editor is placed again
    // whichever column changed.
    connect(header(), &QHeaderView::sectionResized, this,
            [this] { PostWindowMessage(this, WM_REPOSITION_CELL_EDITOR); });
    RegisterCommands();
}

CGridListCtrl::~CGridListCtrl() {
    // The editors are members: take them off the viewport before the widget tree deletes its children.
    textEditor_.DestroyWindow();
    comboList_.setParent(nullptr);
}

// ---- what a subclass defines: the base's answers ----

std::unique_ptr<CRowObject> CGridListCtrl::CreateRowFromColumn(const CColumnInfo* /*column*/) {
    // A null row means the column is not wanted; drops skip it and InsertSpecialRow gives up.
    return nullptr;
}

// The base takes columns of a single table. A grid that has a table already accepts only the same
// one, by plain or qualified name without regard to case, so "Orders" matches "ORDERS". A grid
// without one takes over the name of the first table dropped.
bool CGridListCtrl::AcceptDroppedDataSource(const CDataSourceDragList* payload) {
    if (payload->GetTableCount() != 1) return false;
    const CTableInfo* table = payload->GetTable(0);
    if (!tableName_.isEmpty() && tableName_.compare(table->GetName(), Qt::CaseInsensitive) != 0 &&
        tableName_.compare(table->GetQualifiedName(), Qt::CaseInsensitive) != 0) {
        NoticeFor(this, ControlIds::IDS_ONE_TABLE_ONLY, MB_ICONSTOP);
        return false;
    }
    if (tableName_.isEmpty()) SetTableName(table->GetName());
    return true;
}

// The column comes first here, while GetCellText, SetCellText and IsCellReadOnly take the row
// first. Both are plain integers, so swapped arguments compile without complaint.
bool CGridListCtrl::IsCellEditable(int /*column*/, int /*row*/) const {
    return false;
}

// Cells use the drop-down unless a subclass answers false for the column, which selects the text
// editor.
bool CGridListCtrl::IsComboColumn(int /*column*/) const {
    return true;
}

// With -1 there is no column holding a name, and EditSpecialRow does nothing.
int CGridListCtrl::GetColumnNameColumn() const {
    return -1;
}

// Runs after the drop-down has loaded its choices, so a subclass can add to them or mark some
// grey.
void CGridListCtrl::FillCellChoices(int /*row*/, int /*column*/) {}

bool CGridListCtrl::IsCellReadOnly(int /*row*/, int /*column*/) const {
    return false;
}

void CGridListCtrl::AppendRow() {}

void CGridListCtrl::SetCellTextLimit(int /*column*/) {}

// Runs before the drop-down is shown; a subclass has to set its choices here or earlier, since an
// empty table shows no box.
void CGridListCtrl::PrepareColumnEditor(int /*column*/) {}

// A cell outside the grid reads as an empty text, so callers need no range check of their own.
QString CGridListCtrl::GetCellText(int row, int column) const {
    const QTreeWidgetItem* item = row >= 0 && column >= 0 ? topLevelItem(row) : nullptr;
    return item != nullptr ? item->text(column) : QString();
}

// Changes only the shown text. A subclass whose row objects hold the value has to override this to
// store it there too.
bool CGridListCtrl::SetCellText(int row, int column, const QString& text) {
    QTreeWidgetItem* item = column >= 0 && column < ColumnCount() ? topLevelItem(row) : nullptr;
    if (item == nullptr) return false;
    item->setText(column, text);
    return true;
}

LRESULT CGridListCtrl::OnCellEditorEvent(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
}

int32_t CGridListCtrl::GetRowKind(const CColumnBaseInfo* row) const {
    return GetColumnRowKind(row);
}

// ---- rows ----

void CGridListCtrl::ReloadRows() {
    // Without a list the shown rows stay as they are. Otherwise only the tree's items are cleared
    // and rebuilt; the row objects are kept.
    if (rowList == nullptr) return;
    clear();
    for (CRowObject* row : *rowList) {
        QStringList texts;
        if (row != nullptr && GetRowTexts(row, texts)) AddRowTexts(texts, RowCount());
    }
}

bool CGridListCtrl::InsertColumnsFromTitles(const QStringList& titles, const QList<int>& widths) {
    return InsertColumnTitles(titles, widths);
}

void CGridListCtrl::SetTableName(const QString& name, bool notify) {
    tableName_ = name;
    if (notify) PostWindowMessage(parentWidget(), WM_ACTION_TABLE_CHANGED);
}

bool CGridListCtrl::CheckDropDataSource(const CDSPref* source) {
    // The member hides the free function of the same name, hence the leading colons.
    return ::CheckDropDataSource(this, dataSourceName_, source);
}

int CGridListCtrl::ColumnFromPoint(const QPoint& point) const {
    if (HitTest(point) < 0) return -1;
    for (int column = 0; column < ColumnCount(); ++column) {
        // Section positions take horizontal scrolling into account: with columns of 100 and 50
        // scrolled by 30, the second covers 70 to 119, so x = 75 gives column 1.
        const int left = header()->sectionViewportPosition(column);
        if (point.x() >= left && point.x() < left + columnWidth(column)) return column;
    }
    return -1;
}

QString CGridListCtrl::EllipsizeText(const QFontMetrics& metrics, const QString& text, int width,
                                     int margin) {
    const auto within = [&metrics](int room) {
        return [&metrics, room](const QString& prefix) { return metrics.horizontalAdvance(prefix) <= room; };
    };
    // The margin counts against the whole text, and the dots count as well once it is cut. With
    // width 60, margin 4 and dots 9 wide, a text of up to 56 pixels stays whole, and a longer one
    // keeps a prefix of at most 47.
    if (LongestFittingPrefix(text, text.size(), within(width - margin)).size() == text.size()) return text;
    // A column this narrow shows nothing, not even the first character and the dots.
    if (width < 3) return {};
    static const QString ellipsis = QStringLiteral("...");
    const QString kept =
        LongestFittingPrefix(text, text.size() - 1, within(width - metrics.horizontalAdvance(ellipsis) - margin));
    // At least the first character shows.
    const bool pairFirst = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
    // The first character may be a surrogate pair of two QChars, which must not be split. This
    // fallback can be wider than the column.
    return (kept.isEmpty() ? text.left(pairFirst ? 2 : 1) : kept) + ellipsis;
}

int CGridListCtrl::RowHeight(const QFontMetrics& metrics) {
    // At least 22/16 of the application font's height: a font of 16 gives 16 * 22 >> 4 = 22. A
    // grid font taller than that sets the height itself.
    return std::max(metrics.height(), (QFontMetrics(QApplication::font()).height() * 22) >> 4);
}

// rowList must not be null here; the callers check it. The list takes over the object even when
// GetRowTexts refuses to show it, in which case the answer is false. A position past the end
// appends.
bool CGridListCtrl::InsertRowObject(std::unique_ptr<CRowObject> row, int position) {
    QStringList texts;
    const bool shown = GetRowTexts(row.get(), texts);
    const int at = std::min<int>(position, int(rowList->size()));
    rowList->insert(at, row.release());
    if (shown) AddRowTexts(texts, at);
    return shown;
}

void CGridListCtrl::RepaintRow(int row) {
    // Repaints at once, not at the next pass of the event loop, so the row's new look shows before
    // an editor opens over it.
    viewport()->repaint(RowRect(row));
}

// The indexes come in ascending order, which DeleteSelection, GetSelectedRow and the keyboard menu
// rely on.
QList<int> CGridListCtrl::SelectedRows() const {
    QList<int> rows;
    for (int row = 0; row < RowCount(); ++row) {
        if (topLevelItem(row)->isSelected()) rows << row;
    }
    return rows;
}

// Answers the topmost selected row or -1; the pointer may be null.
int CGridListCtrl::GetSelectedRow(int* row) const {
    const QList<int> selected = SelectedRows();
    const int first = selected.isEmpty() ? -1 : selected.first();
    if (row != nullptr) *row = first;
    return first;
}

void CGridListCtrl::SelectRow(int row, int column) {
    if (row < 0 || row >= RowCount()) return;
    clearSelection();
    SetRowSelected(row, true);
    // NoUpdate moves the tree's current item without touching the selection just made.
    setCurrentItem(topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
    currentRow_ = row;
    // The given column only steers the horizontal scroll. No cell becomes current, so the row is
    // drawn highlighted.
    currentColumn_ = -1;
    scrollToItem(topLevelItem(row));
    ScrollCellIntoView(&row, &column);
}

// The search includes the starting cell, so a caller looking for the next match has to advance the
// column first. A negative row starts at the selected one, rows after the first are read from
// column 0, and the outputs change only when something is found.
bool CGridListCtrl::FindNextTextCell(int* row, int* column, QString* text) {
    int r = *row < 0 ? GetSelectedRow() : *row;
    int c = *column;
    if (r < 0) return false;
    for (; r < RowCount(); ++r, c = 0) {
        for (; c < ColumnCount(); ++c) {
            const QString cell = GetCellText(r, c);
            if (IsCellEditable(c, r) && !cell.isEmpty()) {
                *row = r;
                *column = c;
                *text = cell;
                return true;
            }
        }
    }
    return false;
}

// ---- drops ----

std::optional<int> CGridListCtrl::RefusedDrop(const CDataSourceDragList* payload) {
    // A value ends the drop and becomes its answer; an empty optional lets it go on.
    if (!IsEditable()) return 0;
    // An open edit is stored before the drop inserts rows, while its row index still names the
    // same row.
    EndCellEdit(true);
    if (rowList == nullptr) return -1;
    if (payload == nullptr || !CheckDropDataSource(payload->GetDataSource())) return 0;
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    const CDSPref* source = payload->GetDataSource();
    // The action takes over the dropped data source only while the grid is empty or the action has
    // none, and only if the browser has that source open.
    if (actionItem != nullptr && (RowCount() == 0 || actionItem->LacksDataSource()) && browser != nullptr &&
        source != nullptr && browser->IsDataSourceOpen(*source))
        actionItem->ApplyDataSource(source);
    return std::nullopt;
}

int CGridListCtrl::DropColumns(const CDataSourceDragList* payload) {
    // Each question the drop asks (another data source, a join, a repeated column) runs the event loop, and
    // the window may close before it is answered: the drop then ends without touching the grid.
    const QPointer<CGridListCtrl> open(this);
    const int answer = InsertDroppedColumns(payload, open);
    // Also runs after a refused drop, as long as the grid still exists.
    if (open != nullptr) OnColumnsDropped();
    return answer;
}

int CGridListCtrl::InsertDroppedColumns(const CDataSourceDragList* payload,
                                        const QPointer<CGridListCtrl>& open) {
    if (const std::optional<int> refused = RefusedDrop(payload)) return *refused;
    if (!AcceptDroppedDataSource(payload) || open == nullptr) return 0;
    setFocus();
    // The drop point is in screen coordinates. A drop on a row inserts above it and one elsewhere
    // appends; two columns dropped on row 2 become rows 2 and 3.
    const int hit = HitTest(viewport()->mapFromGlobal(payload->dropPoint));
    int position = hit >= 0 ? hit : RowCount();
    rowsDropped = 1;
    int answer = 0;
    bool inserted = false;
    for (int index = 0; index < payload->GetTableCount(); ++index) {
        for (const auto& column : payload->GetTable(index)->Columns()) {
            std::unique_ptr<CRowObject> row = CreateRowFromColumn(column.get());
            // Creating the row may have asked a question, so the grid is checked before any member
            // is used. The row not yet inserted is freed on return.
            if (open == nullptr) return 0;
            if (!row) continue;
            // A row that cannot be shown turns the answer to -1 but does not stop the remaining
            // columns.
            if (!InsertRowObject(std::move(row), position)) answer = -1;
            ++position;
            inserted = true;
        }
    }
    // The whole drop sends a single modification message, and none if no row came of it.
    if (inserted) SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    return answer;
}

std::unique_ptr<CDataSourceDragList> CGridListCtrl::MakeDragPayload(const QPoint& screenPoint,
                                                                    bool /*ctrl*/) {
    if (rowList == nullptr) return nullptr;
    QList<const CColumnBaseInfo*> rows;
    for (int index : SelectedRows()) {
        // Row objects that are not column records cannot be dragged and are left out; if none
        // remain there is no payload.
        if (const auto* row =
                index < rowList->size() ? dynamic_cast<const CColumnBaseInfo*>(rowList->at(index)) : nullptr)
            rows << row;
    }
    if (rows.isEmpty()) return nullptr;
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->dropPoint = screenPoint;
    CDSPref source;
    source.Name = dataSourceName_;
    payload->SetDataSource(&source);
    CTableInfo table;
    table.SetName(Unquoted(rows.first()->GetTableName()));
    table.SetOwner(Unquoted(rows.first()->GetQualifier()));
    payload->AddTable(&table);
    for (const CColumnBaseInfo* row : rows) {
        // The current column's full record is preferred. The lookup uses names without quotes,
        // whereas the fallback below copies the row's own names as they stand.
        if (const CColumnInfo* found =
                FindCurrentColumn(Unquoted(row->GetQualifiedName()), Unquoted(row->GetColumnName()))) {
            payload->AddColumn(&table, found, false);
            continue;
        }
        CColumnInfo column;
        column.SetName(row->GetColumnName());
        column.SetTableName(row->GetTableName());
        column.SetQualifier(row->GetQualifier());
        column.SetTypeCode(row->GetTypeCode());
        payload->AddColumn(&table, &column, false);
    }
    return payload;
}

// ---- deleting and special rows ----

int CGridListCtrl::DeleteSelection(uint32_t confirmTextId) {
    // Answers -1 when the grid is read-only or lacks the focus, or when the user declines, and 0
    // after deleting or when there is nothing to delete. The focus test keeps the command from a
    // grid the user is not working in.
    if (!IsEditable() || !hasFocus()) return -1;
    const QList<int> selected = SelectedRows();
    if (deleteEnabled == 0 || selected.isEmpty()) return 0;
    // Ctrl held at the time of the command (a key or the context menu) deletes without asking.
    if (!(QApplication::queryKeyboardModifiers() & Qt::ControlModifier) &&
        !ConfirmFor(this, confirmTextId != 0 ? confirmTextId : ControlIds::IDS_CONFIRM_DELETE_ROWS))
        return -1;
    // Goes from the last row to the first so the remaining indexes stay valid: with rows 1 and 3
    // selected, removing 1 first would turn 3 into 2.
    for (qsizetype i = selected.size() - 1; i >= 0; --i) {
        const int row = selected[i];
        delete takeTopLevelItem(row);
        if (rowList != nullptr && row < rowList->size()) delete rowList->takeAt(row);
    }
    // The old cell cursor could name a deleted row, so it is dropped.
    currentRow_ = currentColumn_ = -1;
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    if (parentWidget() != nullptr) SendToParents(parentWidget(), WM_DELETE_SELECTION, 0, 0);
    return 0;
}

void CGridListCtrl::InsertSpecialRow(uint32_t command) {
    if (!IsEditable()) return;
    const int selected = GetSelectedRow();
    // The new row goes above the first selected one, or to the end without a selection: with row 2
    // selected it becomes row 2 and the old one row 3.
    const int position = selected >= 0 ? selected : RowCount();
    CColumnInfo record;
    if (command == AppIds::ID_INSERT_META_TAG) {
        COwnedDialog<CVariablesWindow> dialog(this);
        if (IActionWindow* window = FindParentActionWindow(this))
            dialog->SetActionList(window->GetActionItems());
        if (!dialog.Accepted()) return;
        record.SetName(dialog->GetMetaTagText());
        // The type code marks the kind of row; EditSpecialRow later recognises tags and custom
        // columns by it.
        record.SetTypeCode(int32_t(FourCC("!VAR")));
    } else if (command == AppIds::ID_INSERT_CUSTOM_COLUMN) {
        COwnedDialog<CCustomColumnTextDlg> dialog(this);
        if (!dialog.Accepted()) return;
        record.SetName(dialog->GetText());
        record.SetTypeCode(int32_t(FourCC("!CST")));
    } else if (command == ControlIds::ID_INSERT_CRITERIA_SEPARATOR) {
        // A separator needs a row above it, so it cannot come first.
        if (position == 0) return;
        record.SetTypeCode(int32_t(FourCC("!SEP")));
    } else {
        return;
    }
    // The record is only a carrier for the name and type code; the subclass builds its own kind of
    // row from it or refuses with null.
    std::unique_ptr<CRowObject> row = CreateRowFromColumn(&record);
    if (!row || rowList == nullptr) return;
    InsertRowObject(std::move(row), position);
    // The rows around it show the conjunctions their new neighbours give them (none below a separator).
    SendWindowMessage(this, WM_FIX_CONJUNCTIONS, 0, 0);
    // Clamped to the last row, because the tree may hold fewer rows than the position suggests; in
    // an empty grid this gives -1 and no scroll.
    currentRow_ = std::min(position, RowCount() - 1);
    if (QTreeWidgetItem* item = topLevelItem(currentRow_)) scrollToItem(item);
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

void CGridListCtrl::EditSpecialRow() {
    if (!IsEditable() || GetColumnNameColumn() < 0 || SelectedRows().size() > 1 || rowList == nullptr) return;
    const int selected = GetSelectedRow();
    auto* row = selected >= 0 && selected < rowList->size()
                    ? dynamic_cast<CColumnBaseInfo*>(rowList->at(selected))
                    : nullptr;
    if (row == nullptr) return;
    // A row with type code -1 and no table name does not state its own kind, so GetRowKind works
    // it out; otherwise the type code is the kind.
    const int32_t kind =
        row->GetTypeCode() == -1 && row->GetTableName().isEmpty() ? GetRowKind(row) : row->GetTypeCode();
    // Only custom columns and meta tags have a text to edit here. Separators and real columns are
    // left alone.
    if (kind != int32_t(FourCC("!CST")) && kind != int32_t(FourCC("!VAR"))) return;
    const QString oldText = GetCellText(selected, GetColumnNameColumn());
    COwnedDialog<CCustomColumnTextDlg> dialog(this);
    dialog->SetText(oldText);
    if (!dialog.Accepted()) return;
    const QString newText = dialog->GetText();
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    // An empty text does not replace the old one.
    if (newText.isEmpty()) return;
    // The shown text and the row object are changed together, so a later ReloadRows does not bring
    // the old name back. The parent page then gets both names, to rename its own uses of the
    // column.
    topLevelItem(selected)->setText(GetColumnNameColumn(), newText);
    row->SetColumnName(newText);
    if (auto* page = dynamic_cast<ICustomColumnRenamer*>(parentWidget()))
        page->RenameCustomColumn(oldText, newText);
}

// ---- commands and the context menu ----

void CGridListCtrl::RunCommand(uint32_t command) {
    switch (command) {
        case AppIds::ID_EDIT_INSERT:
            // The popup's commands arrive here directly, so the flags are tested again instead of
            // relying on a disabled entry.
            if (!IsEditable() || insertEnabled == 0) return;
            AppendRow();
            SendToParents(this, WM_DOC_MODIFIED, 0, 0);
            return;
        case AppIds::ID_EDIT_CLEAR:
            // Ending the edit comes first: it gives the focus back to the grid, without which
            // DeleteSelection refuses. The 0 below selects the default question.
            EndCellEdit(true);
            DeleteSelection(0);
            return;
        case AppIds::ID_GRID_EDIT:
            // Edits the cell that is current, which for the context menu is the one
            // PrepareContextMenu found under the pointer.
            if (!IsCellEditable(currentColumn_, currentRow_)) return;
            RepaintRow(currentRow_);
            BeginCellEdit(currentRow_, currentColumn_);
            return;
        case AppIds::ID_INSERT_META_TAG:
        case AppIds::ID_INSERT_CUSTOM_COLUMN:
        case ControlIds::ID_INSERT_CRITERIA_SEPARATOR:
            InsertSpecialRow(command);
            return;
        default:
            return;
    }
}

void CGridListCtrl::RegisterCommands() {
    // Holds the address of the flag, not its value, so flags a subclass or page sets after
    // construction still take effect.
    const auto flagged = [this](CommandId id, const int32_t* flag) {
        OnCommand(id, [this, id] { RunCommand(id); });
        OnUpdate(id, [flag](CommandUI& ui) { ui.Enable(*flag != 0); });
    };
    flagged(AppIds::ID_EDIT_INSERT, &insertEnabled);
    flagged(AppIds::ID_INSERT_META_TAG, &metaTagMenu);
    flagged(AppIds::ID_INSERT_CUSTOM_COLUMN, &customColumnMenu);
    flagged(ControlIds::ID_INSERT_CRITERIA_SEPARATOR, &separatorMenu);
    OnCommand(AppIds::ID_EDIT_CLEAR, [this] { RunCommand(AppIds::ID_EDIT_CLEAR); });
    OnUpdate(AppIds::ID_EDIT_CLEAR, [this](CommandUI& ui) { ui.Enable(!SelectedRows().isEmpty()); });
}

// Decides which cell the menu's commands act on. It has to run before the menu is built, because
// BuildContextMenu reads editMenu_ to enable the edit entry.
void CGridListCtrl::PrepareContextMenu(QPoint screenPoint, bool fromKeyboard) {
    EndCellEdit(true);
    editMenu_ = 0;
    if (fromKeyboard) {
        const QList<int> selected = SelectedRows();
        // From the keyboard the pointer's place means nothing, so the middle of the last selected
        // row stands in for it, or a point near the corner when none is selected.
        screenPoint = viewport()->mapToGlobal(selected.isEmpty() ? kKeyboardMenuOffset
                                                                 : RowRect(selected.last()).center());
    }
    const QPoint point = viewport()->mapFromGlobal(screenPoint);
    const int row = HitTest(point);
    // Off the rows the current cell stays as it was, but the edit entry remains disabled.
    if (row < 0) return;
    currentRow_ = row;
    // The column is set again only if the cell under the point can be edited; otherwise the row as
    // a whole is current.
    currentColumn_ = -1;
    lastClick_ = point;
    RepaintRow(row);
    const int column = ColumnFromPoint(point);
    if (IsCellEditable(column, row)) {
        currentColumn_ = column;
        editMenu_ = 1;
    }
}

void CGridListCtrl::BuildContextMenu(QMenu& menu) const {
    if (const MenuItem* popup = AppIds::FindContextPopup(contextPopup)) {
        for (const MenuItem& entry : popup->children) {
            if (entry.IsSeparator()) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(entry.text);
            action->setData(entry.command);
            // Three commands get their state here; other entries of the popup stay as the menu
            // created them.
            if (entry.command == AppIds::ID_GRID_EDIT) action->setEnabled(editMenu_ != 0);
            if (entry.command == AppIds::ID_EDIT_INSERT) action->setEnabled(insertEnabled != 0);
            if (entry.command == AppIds::ID_EDIT_CLEAR) action->setEnabled(!SelectedRows().isEmpty());
        }
    }
    // The extra entries depend on flags and follow the popup's own. Without any of them no
    // separator is added, which would otherwise end the menu.
    if (metaTagMenu == 0 && customColumnMenu == 0 && separatorMenu == 0) return;
    menu.addSeparator();
    const struct {
        int32_t flag;
        ResourceId text;
        CommandId command;
    } extras[] = {
        {metaTagMenu, ControlIds::IDS_INSERT_META_TAG, AppIds::ID_INSERT_META_TAG},
        {customColumnMenu, ControlIds::IDS_INSERT_CUSTOM_COLUMN, AppIds::ID_INSERT_CUSTOM_COLUMN},
        {separatorMenu, ControlIds::IDS_INSERT_CRITERIA_SEPARATOR, ControlIds::ID_INSERT_CRITERIA_SEPARATOR}};
    for (const auto& extra : extras) {
        if (extra.flag != 0) menu.addAction(LoadResourceString(extra.text))->setData(extra.command);
    }
}

void CGridListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // The keyboard reason matters, as the event's position then need not lie on the row the
    // command is meant for.
    PrepareContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    ShowPopupMenu(
        this, event->globalPos(), [this](QMenu& menu) { BuildContextMenu(menu); },
        [this](CommandId command) { RunCommand(command); });
}

// ---- messages ----

bool CGridListCtrl::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_COLUMNS_DROP:
            answer = DropColumns(reinterpret_cast<const CDataSourceDragList*>(lParam));
            return true;
        case WM_DELETE_SELECTION:
            answer = DeleteSelection(uint32_t(wParam));
            return true;
        case WM_CELL_EDITOR_EVENT:
            answer = OnCellEditorEvent(wParam, lParam);
            return true;
        case WM_REPOSITION_CELL_EDITOR:
            // Several sources post this message, and some may be waiting together;
            // RepositionEditor returns early when the cell's rectangle has not changed since the
            // last placement.
            RepositionEditor();
            answer = 0;
            return true;
        default:
            return CDragListCtrl::OnWindowMessage(message, wParam, lParam, answer);
    }
}

// ---- drawing ----

void CGridListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const int row = index.row();
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr) return;
    const QPalette& colours = palette();
    // While a cell is current, a selected row is painted plain so that the cell's focus frame or
    // editor stands out.
    const bool highlighted = item->isSelected() && currentColumn_ < 0;
    QColor text = colours.text().color();
    if (!isEnabled()) {
        painter->fillRect(option.rect, kDisabledBackground);
    } else if (highlighted) {
        painter->fillRect(option.rect, colours.highlight());
        text = colours.highlightedText().color();
    } else {
        painter->fillRect(option.rect, colours.base());
    }
    const int top = option.rect.top();
    const int bottom = option.rect.bottom();
    painter->save();
    painter->setPen(colours.mid().color());
    painter->drawLine(option.rect.left(), bottom, option.rect.right(), bottom);
    for (int column = 0; column < ColumnCount(); ++column) {
        const int left = header()->sectionViewportPosition(column);
        const int width = columnWidth(column);
        const QRect cell(left, top, width, option.rect.height());
        const QString full = item->text(column);
        const QString shown = EllipsizeText(fontMetrics(), full, width, kEllipsisMargin);
        // A shortened text is aligned left whatever the column asks for, so that its beginning
        // shows; only a complete text follows the header's alignment.
        const Qt::Alignment horizontal =
            shown == full ? Qt::Alignment(headerItem()->textAlignment(column)) & Qt::AlignHorizontal_Mask
                          : Qt::Alignment(Qt::AlignLeft);
        painter->setPen(!isEnabled() || IsCellReadOnly(row, column) ? kGreyText : text);
        painter->drawText(cell.adjusted(kCellMargin, 0, -kCellMargin, 0),
                          int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        painter->setPen(colours.mid().color());
        // QRect::right() is the last pixel inside, hence the + 1: a cell from 0 with width 100
        // ends at 99 and its line is drawn at x = 97.
        const int x = cell.right() + 1 - kGridLineInset;
        painter->drawLine(x, bottom, x, top);
    }
    painter->restore();
    if (hasFocus() && currentIndex().row() == row) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = option.rect.adjusted(0, 0, -1, -1);
        // The focus frame shrinks from the whole row to the current cell when there is one.
        if (row == currentRow_ && currentColumn_ >= 0) {
            const int left = header()->sectionViewportPosition(currentColumn_);
            focus.rect = QRect(left, top, columnWidth(currentColumn_) - 1, option.rect.height() - 1);
        }
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    // The column's width has changed since GetCellRect last measured it. The move is posted
    // because a widget should not be moved during painting, and GetCellRect then records the new
    // width, which stops further posts.
    if (row == currentRow_ && currentColumn_ >= 0 && IsEditorActive() &&
        columnWidth(currentColumn_) != editedColumnWidth_)
        PostWindowMessage(const_cast<CGridListCtrl*>(this), WM_REPOSITION_CELL_EDITOR);
}

// ---- events ----

void CGridListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // A left double click is used for editing special rows and does not reach the base class.
    if (event->button() == Qt::LeftButton) {
        EditSpecialRow();
        return;
    }
    CDragListCtrl::mouseDoubleClickEvent(event);
}

void CGridListCtrl::resizeEvent(QResizeEvent* event) {
    CDragListCtrl::resizeEvent(event);
    // GetCellRect clips the editor to the viewport's width, so a resize can change its rectangle
    // even if no column moved.
    PostWindowMessage(this, WM_REPOSITION_CELL_EDITOR);
}
