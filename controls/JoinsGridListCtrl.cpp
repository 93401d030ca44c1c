/*
 * Keeps a grid of joins and the CJoinInfo objects behind it in step: row n shows the object at
 * index n of rowList. AddJoin and DropColumns build joins and pass them to InsertJoin, which adds
 * the object and its texts at one position; SetCellText carries edits from a cell back into the
 * join and adjusts the cells that depend on it. Names are looked up in the current data source at
 * each call, and an unknown table is kept as named. MakeDragPayload writes selected rows in the
 * layout that DropColumns and JoinFromColumns read, operator included.
 */
#include "controls/JoinsGridListCtrl.h"

#include "browser/common/DataSourceDragList.h"
#include "controls/QueryPartInfo.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QCollator>
#include <QHash>
#include <algorithm>

namespace {

using namespace ControlIds;

// The choices of the operator cell. OperatorCode compares the picked text with the same resources,
// so a text added here needs a case there and in OperatorText.
constexpr ResourceId kOperatorTexts[] = {IDS_JOIN_STANDARD, IDS_JOIN_LEFT_OUTER, IDS_JOIN_RIGHT_OUTER};
// Codes are four characters long; the blanks around the outer join signs are part of them.
constexpr uint32_t kStandardJoin = FourCC("iseq");
constexpr uint32_t kLeftOuterJoin = FourCC(" *= ");
constexpr uint32_t kRightOuterJoin = FourCC(" =* ");
constexpr int kMaxVisibleChoices = 10;

// Null both without a browser and when the browser has no table list, so callers test for one case
// only.
const TableList* CurrentTables() {
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    return browser != nullptr ? browser->CurrentTables() : nullptr;
}

// Empty when the name is empty, the table is unknown or it has no columns.
QString FirstCatalogColumn(const QString& table) {
    const CTableInfo* found = table.isEmpty() ? nullptr : FindCurrentTable(table);
    return found != nullptr && !found->Columns().empty() ? found->Columns().front()->GetName() : QString();
}

// The columns a new join of the two tables starts with: the first column of the left table that the
// right table has too (ignoring case), on both sides; else each table's first column.
std::pair<QString, QString> ProposedJoinColumns(const QString& leftTable, const QString& rightTable) {
    // With left columns ID, Name and right columns NAME, id the answer is ID and id: the left
    // table's order decides which shared column wins, not the right table's.
    const CTableInfo* left = leftTable.isEmpty() ? nullptr : FindCurrentTable(leftTable);
    const CTableInfo* right = rightTable.isEmpty() ? nullptr : FindCurrentTable(rightTable);
    if (left != nullptr && right != nullptr) {
        // Folded name to the right table's own spelling, so that each side of the answer is
        // written as its own table writes it.
        QHash<QString, QString> rightNames;
        // Backwards, so that the first of names differing only in case is kept.
        for (auto column = right->Columns().rbegin(); column != right->Columns().rend(); ++column)
            rightNames.insert((*column)->GetName().toCaseFolded(), (*column)->GetName());
        for (const auto& column : left->Columns())
            if (const auto same = rightNames.constFind(column->GetName().toCaseFolded());
                same != rightNames.cend())
                return {column->GetName(), *same};
    }
    // Also reached when one of the tables is unknown; that side's column is then empty.
    return {FirstCatalogColumn(leftTable), FirstCatalogColumn(rightTable)};
}

// Tells an operator carried in a length field from a real column length: a length of 30, for
// instance, equals none of the three codes.
bool IsJoinOperator(int32_t code) {
    const auto value = uint32_t(code);
    return value == kStandardJoin || value == kLeftOuterJoin || value == kRightOuterJoin;
}

// A table copy for a drag payload, split into owner and name.
void SetPayloadTable(CTableInfo& table, const QString& qualified) {
    // The last point splits, so "a.b.c" gives owner "a.b" and name "c". Without a point the whole
    // text is the name, and with a leading point the owner stays unset.
    const qsizetype point = qualified.lastIndexOf(QLatin1Char('.'));
    table.SetName(point < 0 ? qualified : qualified.mid(point + 1));
    if (point > 0) table.SetOwner(qualified.left(point));
}

}  // namespace

CJoinsGridListCtrl::CJoinsGridListCtrl(QWidget* parent) : CGridListCtrl(parent) {
    SetComboStyle(3);
}

bool CJoinsGridListCtrl::InsertJoinColumns(const QList<int>& widths) {
    // The titles follow the order of the Column enum, whose values serve as cell indexes
    // throughout.
    return InsertColumns(
        {IDS_COLUMN_TABLE, IDS_COLUMN_COLUMN, IDS_COLUMN_OPERATOR, IDS_COLUMN_TABLE, IDS_COLUMN_COLUMN},
        widths);
}

QString CJoinsGridListCtrl::CatalogTableName(const QString& name) {
    const CTableInfo* found = name.isEmpty() ? nullptr : FindCurrentTable(name);
    return found != nullptr ? found->GetQualifiedName() : name;
}

QString CJoinsGridListCtrl::DroppedTableName(const CTableInfo& table) {
    const QString name =
        table.Columns().empty() ? table.GetQualifiedName() : table.Columns().front()->GetQualifiedName();
    return CatalogTableName(name);
}

QString CJoinsGridListCtrl::OperatorText(uint32_t code) {
    switch (code) {
        case kStandardJoin:
            return LoadResourceString(IDS_JOIN_STANDARD);
        case kLeftOuterJoin:
            return LoadResourceString(IDS_JOIN_LEFT_OUTER);
        case kRightOuterJoin:
            return LoadResourceString(IDS_JOIN_RIGHT_OUTER);
        default:
            // A code outside the three gets a text of its own here, while OperatorCode reads every
            // text other than the two outer join texts as the standard join.
            return LoadResourceString(IDS_JOIN_STANDARD_CHOSEN);
    }
}

uint32_t CJoinsGridListCtrl::OperatorCode(const QString& text) {
    if (text == LoadResourceString(IDS_JOIN_LEFT_OUTER)) return kLeftOuterJoin;
    if (text == LoadResourceString(IDS_JOIN_RIGHT_OUTER)) return kRightOuterJoin;
    return kStandardJoin;
}

// Null for a row out of range, for a missing list and for a row object of another type, so callers
// need no range check of their own.
CJoinInfo* CJoinsGridListCtrl::JoinAt(int row) const {
    return rowList != nullptr && row >= 0 && row < rowList->size()
               ? dynamic_cast<CJoinInfo*>(rowList->at(row))
               : nullptr;
}

QStringList CJoinsGridListCtrl::ProposableTables() const {
    QStringList names;
    if (usedTables_) {
        // Brought to the catalog's spelling, because NewDefaultJoin compares these names with
        // plain string equality. When the limit yields no names, the result stays empty and does
        // not fall back to the whole catalog.
        for (const QString& name : usedTables_()) names << CatalogTableName(name);
    } else if (const TableList* tables = CurrentTables()) {
        for (const auto& table : *tables) names << table->GetQualifiedName();
    }
    return names;
}

std::unique_ptr<CJoinInfo> CJoinsGridListCtrl::NewDefaultJoin() const {
    const TableList* catalog = CurrentTables();
    // Without catalog tables there is no proposal, even when the owner's limit names some.
    if (catalog == nullptr || catalog->empty()) return nullptr;
    const QStringList tables = ProposableTables();
    auto join = std::make_unique<CJoinInfo>();
    const CJoinInfo* first = JoinAt(0);
    // value(0) gives an empty name instead of failing when nothing is proposable.
    join->SetLeftTable(first != nullptr ? first->GetLeftTable() : tables.value(0));
    // In an empty grid entry 0 has just become the left table, so the search starts at 1: tables
    // A, B give A and B. With a first row on B, the search over A, B, C starts at 0 and gives B
    // and A. The comparison also passes over repeats of the left table; with no other table the
    // right side stays unset.
    for (qsizetype index = first != nullptr ? 0 : 1; index < tables.size(); ++index) {
        if (tables[index] != join->GetLeftTable()) {
            join->SetRightTable(tables[index]);
            break;
        }
    }
    return join;
}

void CJoinsGridListCtrl::AddJoin(std::unique_ptr<CJoinInfo> join) {
    // Remembered now, because join is filled in on the next line and the cell to edit depends on
    // whether the caller gave one.
    const bool proposed = join == nullptr;
    if (proposed) join = NewDefaultJoin();
    // InsertJoin uses rowList without testing it. A join that was handed in is freed on this
    // return.
    if (rowList == nullptr || join == nullptr) return;
    const auto [leftColumn, rightColumn] = ProposedJoinColumns(join->GetLeftTable(), join->GetRightTable());
    // A side whose table the catalog does not know keeps the column it came with.
    if (FindCurrentTable(join->GetLeftTable()) != nullptr) join->SetLeftColumn(leftColumn);
    if (FindCurrentTable(join->GetRightTable()) != nullptr) join->SetRightColumn(rightColumn);
    InsertJoin(std::move(join), RowCount());
    const int row = RowCount() - 1;
    SelectRow(row, -1);
    BeginCellEdit(row, proposed ? kLeftTable : kRightTable);
}

void CJoinsGridListCtrl::InsertJoin(std::unique_ptr<CJoinInfo> join, int position) {
    QStringList texts;
    // The texts are read while the join is still held here; release below gives the pointer to
    // rowList, and this function no longer frees it.
    GetRowTexts(join.get(), texts);
    // A position equal to the size is allowed and appends.
    position = std::clamp(position, 0, int(rowList->size()));
    // The list and the grid's texts must take the row at the same position, since JoinAt uses the
    // grid's row number as the list index.
    rowList->insert(position, join.release());
    AddRowTexts(texts, position);
}

void CJoinsGridListCtrl::AppendRow() {
    AddJoin(nullptr);
}

bool CJoinsGridListCtrl::GetRowTexts(CRowObject* row, QStringList& texts) const {
    const auto* join = dynamic_cast<const CJoinInfo*>(row);
    if (join == nullptr) return false;
    // One text per column, in the order of the Column enum.
    texts = {join->GetLeftTable(), join->GetLeftColumn(), OperatorText(join->GetOperator()),
             join->GetRightTable(), join->GetRightColumn()};
    return true;
}

bool CJoinsGridListCtrl::IsCellEditable(int column, int /*row*/) const {
    return column >= 0 && column < kColumnCount;
}

bool CJoinsGridListCtrl::IsComboColumn(int column) const {
    return column >= 0 && column < kColumnCount;
}

void CJoinsGridListCtrl::PrepareColumnEditor(int /*column*/) {
    // The table and column cells replace these once the drop-down is open.
    ComboList().SetChoices(kOperatorTexts);
}

void CJoinsGridListCtrl::FillCellChoices(int row, int column) {
    const TableList* tables = CurrentTables();
    // The operator cell keeps the choices that PrepareColumnEditor has set.
    if (column == kOperator || tables == nullptr) return;
    CHitsComboList& combo = ComboList();
    combo.clear();
    QStringList names;
    if (column == kLeftTable || column == kRightTable) {
        for (const auto& table : *tables) names << table->GetQualifiedName();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(names.begin(), names.end(), collator);
    } else if (const CTableInfo* table = FindCurrentTable(GetCellText(row, column - 1))) {
        // The table's cell stands directly left of its column's cell, hence column - 1: 0 for the
        // left column, 3 for the right. Columns stay in catalog order while tables are sorted, and
        // an unknown table leaves the list empty.
        for (const auto& each : table->Columns()) names << each->GetName();
    }
    combo.addItems(names);
    combo.setMaxVisibleItems(kMaxVisibleChoices);
}

bool CJoinsGridListCtrl::SetCellText(int row, int column, const QString& text) {
    CJoinInfo* join = JoinAt(row);
    // The displayed text is changed first; when the base class refuses it, the join stays
    // untouched.
    if (join == nullptr || !CGridListCtrl::SetCellText(row, column, text)) return false;
    switch (column) {
        case kLeftTable:
        case kRightTable: {
            const bool left = column == kLeftTable;
            // The join still holds the names from before this edit; both are needed to tell a swap
            // from a new table.
            const QString own = left ? join->GetLeftTable() : join->GetRightTable();
            const QString other = left ? join->GetRightTable() : join->GetLeftTable();
            if (text == other) {
                // Picking the other side's table turns the join round.
                const QString leftTable = join->GetLeftTable(), leftColumn = join->GetLeftColumn();
                // With A.x on the left and B.y on the right, picking B on the left gives B.y and
                // A.x. The left pair was saved above because these calls overwrite it.
                join->SetLeftTable(join->GetRightTable());
                join->SetLeftColumn(join->GetRightColumn());
                join->SetRightTable(leftTable);
                join->SetRightColumn(leftColumn);
                // The base class's version writes the cells; calling this override would run the
                // switch again for each of them.
                CGridListCtrl::SetCellText(row, kLeftTable, join->GetLeftTable());
                CGridListCtrl::SetCellText(row, kLeftColumn, join->GetLeftColumn());
                CGridListCtrl::SetCellText(row, kRightTable, join->GetRightTable());
                CGridListCtrl::SetCellText(row, kRightColumn, join->GetRightColumn());
            } else if (text != own && FindCurrentTable(text) != nullptr) {
                // The old column belonged to the table just replaced, so the new table's first
                // column takes its place; column + 1 is the column cell of the same side. Picking
                // the same table again, or an unknown one, leaves the column alone.
                const QString first = FirstCatalogColumn(text);
                left ? join->SetLeftColumn(first) : join->SetRightColumn(first);
                CGridListCtrl::SetCellText(row, column + 1, first);
            }
            // After a swap this writes the same name once more, since the text was the other
            // side's table.
            left ? join->SetLeftTable(text) : join->SetRightTable(text);
            break;
        }
        case kLeftColumn:
            join->SetLeftColumn(text);
            break;
        case kRightColumn:
            join->SetRightColumn(text);
            break;
        case kOperator:
            join->SetOperator(OperatorCode(text));
            break;
        default:
            break;
    }
    return true;
}

std::unique_ptr<CJoinInfo> CJoinsGridListCtrl::JoinFromColumns(const CColumnInfo* first,
                                                               const CColumnInfo* second) const {
    const TableList* tables = CurrentTables();
    if (tables == nullptr) return nullptr;
    auto join = std::make_unique<CJoinInfo>();
    join->SetLeftTable(CatalogTableName(first->GetQualifiedName()));
    join->SetLeftColumn(first->GetName());
    // For any other length the operator stays as the new CJoinInfo has it.
    if (IsJoinOperator(first->GetLength())) join->SetOperator(uint32_t(first->GetLength()));
    const QString secondTable = second != nullptr ? CatalogTableName(second->GetQualifiedName()) : QString();
    // A second column of the same table cannot form the right side, so it is treated as if none
    // had been dropped.
    if (second != nullptr && secondTable != join->GetLeftTable()) {
        join->SetRightTable(secondTable);
        join->SetRightColumn(second->GetName());
    } else if (const CJoinInfo* row = JoinAt(0)) {
        // Takes the side of the first row that is not the dropped table. With a first row of A.x
        // and B.y, dropping A.z joins it to B.y, and dropping C.z joins it to A.x.
        const bool useLeft = row->GetLeftTable() != join->GetLeftTable();
        join->SetRightTable(useLeft ? row->GetLeftTable() : row->GetRightTable());
        join->SetRightColumn(useLeft ? row->GetLeftColumn() : row->GetRightColumn());
    } else {
        // In an empty grid the first other catalog table that has columns becomes the right side;
        // if there is none, the right side stays unset.
        for (const auto& table : *tables) {
            if (table->GetQualifiedName() == join->GetLeftTable() || table->Columns().empty()) continue;
            join->SetRightTable(table->GetQualifiedName());
            join->SetRightColumn(table->Columns().front()->GetName());
            break;
        }
    }
    return join;
}

int CJoinsGridListCtrl::DropColumns(const CDataSourceDragList* payload) {
    if (const std::optional<int> refused = RefusedDrop(payload)) return *refused;
    if (payload->GetTableCount() == 0) return 0;
    setFocus();
    // The payload carries a screen position, while the hit test works in viewport coordinates.
    const int hit = HitTest(viewport()->mapFromGlobal(payload->dropPoint));
    // New rows go in before the row under the pointer, or at the end when there is none.
    int position = hit >= 0 ? hit : RowCount();
    const auto firstColumn = [payload](int index) -> const CColumnInfo* {
        const CTableInfo* table = payload->GetTable(index);
        return table != nullptr && !table->Columns().empty() ? table->Columns().front().get() : nullptr;
    };
    // Tables 0 and 1 form the first join, 2 and 3 the second. JoinFromColumns can do without a
    // second column but reads the first unchecked, so a pair without a first column is skipped
    // whole.
    for (int index = 0; index < payload->GetTableCount(); index += 2) {
        const CColumnInfo* first = firstColumn(index);
        if (first == nullptr) continue;
        std::unique_ptr<CJoinInfo> join = JoinFromColumns(first, firstColumn(index + 1));
        if (join == nullptr) continue;
        // Moving on by one per inserted join keeps the payload's order: two joins dropped on row 2
        // become rows 2 and 3.
        InsertJoin(std::move(join), position++);
    }
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    return 0;
}

std::unique_ptr<CDataSourceDragList> CJoinsGridListCtrl::MakeDragPayload(const QPoint& screenPoint,
                                                                         bool /*ctrl*/) {
    QList<const CJoinInfo*> joins;
    for (int index : SelectedRows())
        if (const CJoinInfo* join = JoinAt(index)) joins << join;
    if (joins.isEmpty()) return nullptr;
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->dropPoint = screenPoint;
    CDSPref source;
    source.Name = GetDataSourceName();
    payload->SetDataSource(&source);
    const auto addSide = [&payload](const QString& tableName, const QString& columnName, int32_t length) {
        // Quotes are taken off before the lookup and before the name is split into owner and
        // table.
        const QString table = Unquoted(tableName);
        const QString name = Unquoted(columnName);
        CTableInfo copy;
        SetPayloadTable(copy, table);
        CColumnInfo column;
        // A column the catalog knows travels with all that CopyFrom takes over; an unknown one has
        // just its name, table and owner.
        if (const CColumnInfo* found = FindCurrentColumn(table, name)) {
            column.CopyFrom(found);
        } else {
            column.SetName(name);
            column.SetTableName(copy.GetName());
            column.SetQualifier(copy.GetOwner());
        }
        // Must come after CopyFrom, so that the operator or the 0 is what the payload finally
        // holds.
        column.SetLength(length);
        payload->AddColumn(&copy, &column, true);
    };
    for (const CJoinInfo* join : joins) {
        // The operator rides in the left column's length field, for a joins grid receiving the rows.
        addSide(join->GetLeftTable(), join->GetLeftColumn(), int32_t(join->GetOperator()));
        // Left before right, the order in which DropColumns pairs the tables. The length 0 is no
        // join operator, so this side carries none.
        addSide(join->GetRightTable(), join->GetRightColumn(), 0);
    }
    return payload;
}

bool CJoinsGridListCtrl::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message != WM_COLUMNS_DROP) return CGridListCtrl::OnWindowMessage(message, wParam, lParam, answer);
    // The message brings the payload as a pointer in lParam, and the drop's result becomes the
    // answer to the sender.
    answer = DropColumns(reinterpret_cast<const CDataSourceDragList*>(lParam));
    return true;
}
