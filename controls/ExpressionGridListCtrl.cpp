/*
 * Keeps a grid of comparisons and the row objects behind it in step, and joins those objects into
 * one condition string. Each grid row stands for the CExpressionInfo at the same index of rowList,
 * so the list must be set before rows can be added, edited or read. Edits pass through
 * SetCellText, which changes the cell first and the object after it. Operators are shown by name
 * but stored as codes, and the two are converted wherever text crosses between cell and object.
 * GetConditionText reads only the objects, never the cells.
 */
#include "controls/ExpressionGridListCtrl.h"

#include "controls/OperatorNames.h"
#include "controls/QueryPartInfo.h"
#include "controls/resources/ControlIds.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"

namespace {

using namespace ControlIds;

constexpr ResourceId kConjunctions[] = {IDS_CONJUNCTION_AND, IDS_CONJUNCTION_OR};
constexpr ResourceId kExpressionOperators[] = {IDS_OPERATOR_EQUAL,    IDS_OPERATOR_NOT_EQUAL,    IDS_OPERATOR_IS_EMPTY,
                                     IDS_OPERATOR_IS_NOT_EMPTY, IDS_OPERATOR_LESS,     IDS_OPERATOR_GREATER,
                                     IDS_OPERATOR_LESS_EQUAL,   IDS_OPERATOR_GREATER_EQUAL};
// An operand is stored in a 128-byte field: 127 bytes and its end.
constexpr int32_t kOperandLimit = 127;

// For these two codes the condition is built from the left operand alone, which is why the right
// operand's cell is locked while one of them is set.
bool TestsEmptiness(const QString& code) {
    return code == QLatin1String("iemp") || code == QLatin1String("nemp");
}

// Takes its argument by value because the quoting is done in place; the operand stored in the row
// stays unquoted.
QString QuotedOperand(QString text) {
    QuoteMetaTagValue(text);
    return text;
}

}  // namespace

CExpressionGridListCtrl::CExpressionGridListCtrl(QWidget* parent) : CGridListCtrl(parent) {
    contextPopup = AppIds::kExpGridListPopup;
    SetComboStyle(3);
}

bool CExpressionGridListCtrl::InsertConditionColumns(const QList<int>& widths) {
    return InsertColumns({IDS_COLUMN_CONJUNCTION, IDS_COLUMN_VALUE, IDS_COLUMN_OPERATOR, IDS_COLUMN_VALUE}, widths);
}

// One null answer covers a missing list, an index out of range and a row object of another class,
// so callers need a single test.
CExpressionInfo* CExpressionGridListCtrl::RowAt(int row) const {
    return rowList != nullptr && row >= 0 && row < rowList->size() ? dynamic_cast<CExpressionInfo*>(rowList->at(row))
                                                                   : nullptr;
}

void CExpressionGridListCtrl::AppendCondition() {
    if (rowList == nullptr) return;
    EndCellEdit(true);
    auto* row = new CExpressionInfo;
    // Tested before the append below, so an empty list here means that the new row becomes the
    // first one and gets no conjunction.
    row->SetConjunction(rowList->isEmpty() ? QString() : LoadResourceString(IDS_CONJUNCTION_AND));
    row->SetOperator(QStringLiteral("iseq"));
    rowList->append(row);
    AddRowTexts({row->GetConjunction(), QString(), OperatorNameFromCode(row->GetOperator()), QString()}, RowCount());
    SelectRow(RowCount() - 1, kLeftOperand);
    BeginCellEdit(RowCount() - 1, kLeftOperand);
}

// Although const, this writes to the row object: the first one loses its conjunction and a later
// one without any gets the default. An object that is not in the list has index -1 and is treated
// as a later row.
bool CExpressionGridListCtrl::GetRowTexts(CRowObject* object, QStringList& texts) const {
    auto* row = dynamic_cast<CExpressionInfo*>(object);
    if (row == nullptr || rowList == nullptr) return false;
    if (rowList->indexOf(object) == 0) {
        row->SetConjunction(QString());
    } else if (row->GetConjunction().isEmpty()) {
        row->SetConjunction(LoadResourceString(IDS_CONJUNCTION_AND));
    }
    texts = {row->GetConjunction(), row->GetLeftOperand(), OperatorNameFromCode(row->GetOperator()),
             row->GetRightOperand()};
    return true;
}

bool CExpressionGridListCtrl::IsComboColumn(int column) const {
    return column == kConjunction || column == kOperator;
}

// Both combo columns are filled through the same ComboList(), so the choices have to be set for
// the column about to be edited.
void CExpressionGridListCtrl::PrepareColumnEditor(int column) {
    if (column == kConjunction) ComboList().SetChoices(kConjunctions);
    if (column == kOperator) ComboList().SetChoices(kExpressionOperators);
}

void CExpressionGridListCtrl::SetCellTextLimit(int /*column*/) {
    TextEditor().SetTextLimit(kOperandLimit);
    ComboList().SetTextLimit(kOperandLimit);
}

bool CExpressionGridListCtrl::SetCellText(int row, int column, const QString& text) {
    CExpressionInfo* info = RowAt(row);
    // The base goes first: when it refuses the text, the row object keeps its old value and cell
    // and object still agree.
    if (info == nullptr || !CGridListCtrl::SetCellText(row, column, text)) return false;
    switch (column) {
        case kConjunction:
            info->SetConjunction(text);
            break;
        case kLeftOperand:
            info->SetLeftOperand(text);
            break;
        case kOperator:
            // The cell holds the operator's name while the object needs its code, which
            // IsCellReadOnly and GetConditionText compare.
            info->SetOperator(OperatorCodeFromName(text));
            // The right operand turns grey or back.
            viewport()->update(RowRect(row));
            break;
        case kRightOperand:
            info->SetRightOperand(text);
            break;
        default:
            break;
    }
    return true;
}

bool CExpressionGridListCtrl::IsCellReadOnly(int row, int column) const {
    const CExpressionInfo* info = RowAt(row);
    return column == kRightOperand && info != nullptr && TestsEmptiness(info->GetOperator());
}

// The column comes first here, unlike in IsCellReadOnly. A negative row stands for the selected
// one, and the answer is no if nothing is selected. With several rows selected no cell can be
// edited, nor can the conjunction of row 0 at any time.
bool CExpressionGridListCtrl::IsCellEditable(int column, int row) const {
    if (row < 0) row = GetSelectedRow();
    if (SelectedRows().size() > 1 || column < 0 || column >= ColumnCount() || row < 0 || rowList == nullptr ||
        row >= rowList->size())
        return false;
    return !IsCellReadOnly(row, column) && !(row == 0 && column == kConjunction);
}

// Goes through SetCellText so that cells and row objects change together. Only empty conjunctions
// are filled in: if the first of three rows with "", "and" and "or" is deleted, the new row 0 is
// cleared and the "or" after it stays.
void CExpressionGridListCtrl::FixConjunctions() {
    if (RowCount() == 0) return;
    if (!GetCellText(0, kConjunction).isEmpty()) SetCellText(0, kConjunction, QString());
    const QString conjunction = LoadResourceString(IDS_CONJUNCTION_AND);
    for (int row = 1; row < RowCount(); ++row) {
        if (GetCellText(row, kConjunction).isEmpty()) SetCellText(row, kConjunction, conjunction);
    }
}

int CExpressionGridListCtrl::DeleteSelection(uint32_t confirmTextId) {
    const int answer = CGridListCtrl::DeleteSelection(confirmTextId);
    if (answer == 0) FixConjunctions();
    return answer;
}

bool CExpressionGridListCtrl::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_FIX_CONJUNCTIONS:
            FixConjunctions();
            answer = 0;
            return true;
        default:
            return CGridListCtrl::OnWindowMessage(message, wParam, lParam, answer);
    }
}

QString CExpressionGridListCtrl::GetConditionText() const {
    QString condition;
    if (rowList == nullptr) return condition;
    for (const CRowObject* object : *rowList) {
        const auto* row = dynamic_cast<const CExpressionInfo*>(object);
        if (row == nullptr) continue;
        // Trailing blanks are cut so that exactly one blank stands on each side of the word: a
        // stored "or " is added as " or ". An empty conjunction adds nothing, so the text of the
        // first row starts with its parenthesis.
        QString conjunction = row->GetConjunction();
        while (conjunction.endsWith(QLatin1Char(' '))) conjunction.chop(1);
        if (!conjunction.isEmpty()) condition += QLatin1Char(' ') + conjunction + QLatin1Char(' ');
        const QString left = QuotedOperand(row->GetLeftOperand());
        const QString code = row->GetOperator();
        QString test;
        // The emptiness tests ignore the right operand, even if the row still holds one from an
        // earlier operator. With left operand y, "iemp" gives (!LEN('y')) and "nemp" gives
        // (LEN('y')).
        if (code == QLatin1String("iemp")) {
            test = QStringLiteral("!LEN(") + left + QLatin1Char(')');
        } else if (code == QLatin1String("nemp")) {
            test = QStringLiteral("LEN(") + left + QLatin1Char(')');
        } else {
            test = left + OperatorNameFromCode(code) + QuotedOperand(row->GetRightOperand());
        }
        condition += QLatin1Char('(') + test + QLatin1Char(')');
    }
    return condition;
}
