/*
 * Keeps a grid of criteria in which each row is both a line of cells and a record in the row list,
 * and the two must change together. Dropped columns become records in CreateRowFromColumn,
 * GetRowTexts turns records into cells, and SetCellText writes edits back into the record.
 * Operators are shown by name but stored as short codes, which also decide the cells that can be
 * edited. Conjunctions depend on a row's position, so they are repaired after drops and deletions.
 * The search variant leaves the acceptance of drops to its sheet.
 */
#include "controls/CriteriaGridListCtrl.h"

#include "browser/common/CatalogInfo.h"
#include "controls/ColumnTypes.h"
#include "controls/OperatorNames.h"
#include "controls/QueryPartInfo.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "shell/WindowUtilities.h"

namespace {

using namespace ControlIds;

constexpr ResourceId kConjunctions[] = {IDS_CONJUNCTION_AND, IDS_CONJUNCTION_OR};
constexpr ResourceId kOperators[] = {
    IDS_OPERATOR_EQUAL,      IDS_OPERATOR_NOT_EQUAL,     IDS_OPERATOR_LESS,     IDS_OPERATOR_GREATER,
    IDS_OPERATOR_LESS_EQUAL, IDS_OPERATOR_GREATER_EQUAL, IDS_OPERATOR_CONTAINS, IDS_OPERATOR_BEGINS_WITH,
    IDS_OPERATOR_ENDS_WITH,  IDS_OPERATOR_IS_IN,         IDS_OPERATOR_IS_NULL,  IDS_OPERATOR_IS_NOT_NULL};
constexpr ResourceId kFlags[] = {IDS_FLAG_FALSE, IDS_FLAG_TRUE};
constexpr ResourceId kTextOperators[] = {IDS_OPERATOR_CONTAINS, IDS_OPERATOR_BEGINS_WITH,
                                         IDS_OPERATOR_ENDS_WITH};
// A cell's text is stored in a 128-byte record field: 127 bytes and its end.
constexpr int32_t kCellLimit = 127;

// The flags are kept as these words, in the cells as well as in the records.
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

bool TestsNull(const QString& code) {
    return code == QLatin1String("inul") || code == QLatin1String("nnul");
}

QString AndConjunction() {
    return LoadResourceString(IDS_CONJUNCTION_AND);
}

}  // namespace

const QString CCriteriaGridListCtrl::kNoConjunction = QStringLiteral("none");

CCriteriaGridListCtrl::CCriteriaGridListCtrl(QWidget* parent) : CGridListCtrl(parent) {
    customColumnMenu = 1;
    metaTagMenu = 1;
    separatorMenu = 1;
    insertEnabled = 0;
    SetComboStyle(2);
}

bool CCriteriaGridListCtrl::InsertCriteriaColumns(const QList<int>& widths) {
    // The titles must stay in the order of the Column enumeration, whose values serve as column
    // numbers.
    return InsertColumns({IDS_COLUMN_CONJUNCTION, IDS_COLUMN_COLUMN, IDS_COLUMN_OPERATOR, IDS_COLUMN_VALUE,
                          IDS_COLUMN_INCLUDE_EMPTY, IDS_COLUMN_QUOTE_VALUE},
                         widths);
}

int CCriteriaGridListCtrl::Logical(int column) const {
    if (column <= kConjunction) return column;
    // With one leading column, list column 0 stays the conjunction, 1 belongs to the subclass and
    // gives -1, and 2 becomes kColumn. Without leading columns the numbers are unchanged.
    return column > leadingColumns_ ? column - leadingColumns_ : -1;
}

CCriteriaInfo* CCriteriaGridListCtrl::RowAt(int row) const {
    // Null for a row out of range, a missing row list or a row object of another class, so callers
    // test the result.
    return rowList != nullptr && row >= 0 && row < rowList->size()
               ? dynamic_cast<CCriteriaInfo*>(rowList->at(row))
               : nullptr;
}

int32_t CCriteriaGridListCtrl::RowKindAt(int row) const {
    const CCriteriaInfo* info = RowAt(row);
    return info != nullptr ? GetRowKind(info) : -1;
}

QString CCriteriaGridListCtrl::NewRowIncludeEmpty() const {
    return kTrue;
}

std::unique_ptr<CRowObject> CCriteriaGridListCtrl::CreateRowFromColumn(const CColumnInfo* column) {
    if (column == nullptr) return nullptr;
    const bool separator = IsSeparatorColumnType(column->GetTypeCode());
    // Only a separator may come without a name; any other nameless column yields no row.
    if (!separator && column->GetName().isEmpty()) return nullptr;
    auto row = std::make_unique<CCriteriaInfo>();
    row->CopyFromCatalogColumn(column);
    row->SetConjunction(AndConjunction());
    if (separator) {
        row->SetOperator(QString());
        row->SetValue(QString());
        row->SetIncludeEmpty(QString());
        row->SetQuoteValue(QString());
        return row;
    }
    row->SetOperator(QStringLiteral("iseq"));
    row->SetValue(QString());
    // A "long" column starts unquoted, a "vcha" column quoted, and so does any type outside the
    // numeric list.
    row->SetQuoteValue(IsNumericColumnType(column->GetTypeCode()) ? kFalse : kTrue);
    row->SetIncludeEmpty(NewRowIncludeEmpty());
    return row;
}

void CCriteriaGridListCtrl::CheckFirstRowConjunction(CCriteriaInfo* row) const {
    const qsizetype index = rowList != nullptr ? rowList->indexOf(row) : -1;
    // A separator directly below another separator keeps its conjunction. A row that is not in the
    // list has index -1 and is treated like one in the middle: "none" becomes the AND conjunction.
    const bool belowSeparator = index > 0 && IsSeparatorColumnType(RowKindAt(int(index - 1))) &&
                                !IsSeparatorColumnType(GetRowKind(row));
    if (index == 0 || belowSeparator)
        row->SetConjunction(kNoConjunction);
    else if (row->GetConjunction() == kNoConjunction)
        row->SetConjunction(AndConjunction());
}

bool CCriteriaGridListCtrl::GetRowTexts(CRowObject* object, QStringList& texts) const {
    auto* row = dynamic_cast<CCriteriaInfo*>(object);
    if (row == nullptr || rowList == nullptr) return false;
    // Reading the texts can change the row object, because its conjunction is first brought in
    // line with its position. The stored "none" is then shown as an empty cell.
    CheckFirstRowConjunction(row);
    const QString conjunction = row->GetConjunction() == kNoConjunction ? QString() : row->GetConjunction();
    const QString column = row->GetTableName().isEmpty()
                               ? row->GetColumnName()
                               : row->GetTableName() + QLatin1Char('.') + row->GetColumnName();
    texts = {conjunction,
             column,
             OperatorNameFromCode(row->GetOperator()),
             row->GetValue(),
             row->GetIncludeEmpty(),
             row->GetQuoteValue()};
    return true;
}

bool CCriteriaGridListCtrl::IsComboColumn(int column) const {
    // A subclass's own columns count as combo columns too, since Logical answers -1 for them.
    return Logical(column) != kValue;
}

bool CCriteriaGridListCtrl::IsCellReadOnly(int row, int column) const {
    const CCriteriaInfo* info = RowAt(row);
    if (info == nullptr) return false;
    const QString code = info->GetOperator();
    const int32_t kind = GetRowKind(info);
    switch (Logical(column)) {
        case kValue:
            // A null test compares with no value, so value, include-empty and quote-value are all
            // locked for it.
            return TestsNull(code);
        case kIncludeEmpty:
            // "cont" and "swth" lock the include-empty flag for every column type, "ewth" only for
            // text-like ones.
            return code == QLatin1String("cont") || code == QLatin1String("swth") || TestsNull(code) ||
                   (code == QLatin1String("ewth") && IsTextLikeColumnType(kind));
        case kQuoteValue:
            return kind == int32_t(FourCC("bool")) || TestsNull(code);
        default:
            return false;
    }
}

bool CCriteriaGridListCtrl::IsCellEditable(int column, int row) const {
    if (row < 0) row = GetSelectedRow();
    if (SelectedRows().size() > 1 || column == Cell(kColumn) || column < 0 || column >= ColumnCount() ||
        RowAt(row) == nullptr)
        return false;
    // The order of these tests matters. The first row never has an editable conjunction, even when
    // it is a separator; further down a separator offers its conjunction and nothing else, also
    // when another separator stands above it.
    if (row == 0 && column == kConjunction) return false;
    if (IsCellReadOnly(row, column)) return false;
    if (IsSeparatorColumnType(RowKindAt(row))) return column == kConjunction;
    return !(column == kConjunction && IsSeparatorColumnType(RowKindAt(row - 1)));
}

void CCriteriaGridListCtrl::PrepareColumnEditor(int column) {
    switch (Logical(column)) {
        case kConjunction:
            ComboList().SetChoices(kConjunctions);
            break;
        case kOperator:
            ComboList().SetChoices(kOperators);
            break;
        case kIncludeEmpty:
        case kQuoteValue:
            ComboList().SetChoices(kFlags);
            break;
        default:
            break;
    }
    SetCellTextLimit(column);
}

void CCriteriaGridListCtrl::SetCellTextLimit(int column) {
    if (Logical(column) == kValue)
        TextEditor().SetTextLimit(kCellLimit);
    else
        ComboList().SetTextLimit(kCellLimit);
}

void CCriteriaGridListCtrl::FillCellChoices(int row, int column) {
    // The three text operators stay in the list but turn grey for columns that are not text-like,
    // and also when the row has no record.
    if (Logical(column) != kOperator || IsTextLikeColumnType(RowKindAt(row))) return;
    for (ResourceId text : kTextOperators) ComboList().SetItemGrey(LoadResourceString(text), true);
}

bool CCriteriaGridListCtrl::SetCellText(int row, int column, const QString& text) {
    CCriteriaInfo* info = RowAt(row);
    // The base sets the cell first; if it refuses, the record stays as it was.
    if (info == nullptr || !CGridListCtrl::SetCellText(row, column, text)) return false;
    switch (Logical(column)) {
        case kConjunction:
            info->SetConjunction(text);
            break;
        case kOperator: {
            const QString code = OperatorCodeFromName(text);
            info->SetOperator(code);
            if (TestsNull(code)) {
                info->SetIncludeEmpty(kTrue);
                info->SetQuoteValue(kFalse);
                // The base version is called directly because the records were set just above and
                // only the cells remain to be filled.
                CGridListCtrl::SetCellText(row, Cell(kIncludeEmpty), kTrue);
                CGridListCtrl::SetCellText(row, Cell(kQuoteValue), kFalse);
            }
            // Value and flags turn grey or back.
            viewport()->update(RowRect(row));
            break;
        }
        case kValue:
            info->SetValue(text);
            break;
        case kIncludeEmpty:
            info->SetIncludeEmpty(text);
            break;
        case kQuoteValue:
            info->SetQuoteValue(text);
            break;
        default:
            break;
    }
    return true;
}

void CCriteriaGridListCtrl::FixConjunctions() {
    if (RowCount() == 0) return;
    if (!GetCellText(0, kConjunction).isEmpty() ||
        (RowAt(0) && RowAt(0)->GetConjunction() != kNoConjunction)) {
        // The base version again: the override would store the empty text in the record, where a
        // missing conjunction has to be "none".
        CGridListCtrl::SetCellText(0, kConjunction, QString());
        if (CCriteriaInfo* first = RowAt(0)) first->SetConjunction(kNoConjunction);
    }
    for (int row = 1; row < RowCount(); ++row) {
        CCriteriaInfo* info = RowAt(row);
        // An empty column cell is what marks the row above as a separator here. If the separator
        // between two criteria is deleted, the lower one has an empty conjunction and gets AND; an
        // OR already chosen is left alone.
        const bool separatorAbove = GetCellText(row - 1, Cell(kColumn)).isEmpty();
        const bool empty = GetCellText(row, kConjunction).isEmpty();
        if (separatorAbove && !empty) {
            CGridListCtrl::SetCellText(row, kConjunction, QString());
            if (info) info->SetConjunction(kNoConjunction);
        } else if (!separatorAbove && empty) {
            CGridListCtrl::SetCellText(row, kConjunction, AndConjunction());
            if (info) info->SetConjunction(AndConjunction());
        }
    }
}

void CCriteriaGridListCtrl::OnColumnsDropped() {
    FixConjunctions();
}

int CCriteriaGridListCtrl::DeleteSelection(uint32_t confirmTextId) {
    const int answer = CGridListCtrl::DeleteSelection(confirmTextId);
    // A non-zero answer means that no row was deleted, so the conjunctions still fit.
    if (answer == 0) FixConjunctions();
    return answer;
}

bool CCriteriaGridListCtrl::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        // Lets a repair be requested by message; true reports it as handled, and other messages go
        // to the base.
        case WM_FIX_CONJUNCTIONS:
            FixConjunctions();
            answer = 0;
            return true;
        default:
            return CGridListCtrl::OnWindowMessage(message, wParam, lParam, answer);
    }
}

// ---- the Search action's criteria ----

bool CSearchCriteriaListCtrl::AcceptDroppedDataSource(const CDataSourceDragList* payload) {
    return AcceptDrop(payload);
}

bool CSearchCriteriaListCtrl::AcceptDrop(const CDataSourceDragList* payload) {
    // The sheet is asked last, only once there is both a payload and a sheet to ask.
    return payload != nullptr && sheet_ != nullptr && sheet_->AcceptDroppedTables(payload);
}

QString CSearchCriteriaListCtrl::NewRowIncludeEmpty() const {
    return kFalse;
}

void CSearchCriteriaListCtrl::OnColumnsDropped() {
    // The conjunctions are fixed before the sheet may switch to its Joins page.
    CCriteriaGridListCtrl::OnColumnsDropped();
    if (sheet_ != nullptr) sheet_->ActivateJoinsPageIfPending();
}
