/*
 * Edits a two-column grid of TExternalParam rows, a name and a value each, where mode and
 * IsNumbered() decide what the first column shows and accepts. Row numbers live only in the cells,
 * not in the objects, so they are written again after a deletion or on WM_FIX_CONJUNCTIONS. Other
 * edits are stored in the object first and then shown as GetRowTexts renders them.
 */
#include "controls/ExternalActionListCtrl.h"

CExternalActionListCtrl::CExternalActionListCtrl(QWidget* parent) : CGridListCtrl(parent) {}

TExternalParam* CExternalActionListCtrl::RowAt(int row) const {
    if (rowList == nullptr || row < 0 || row >= rowList->size()) return nullptr;
    return dynamic_cast<TExternalParam*>(rowList->at(row));
}

// Calls the base's SetCellText by name because the override here refuses the first column of a
// numbered grid.
void CExternalActionListCtrl::RenumberRows() {
    if (!IsNumbered()) return;
    for (int row = 0; row < RowCount(); ++row)
        CGridListCtrl::SetCellText(row, kFirstColumn, QString::number(row + 1));
}

void CExternalActionListCtrl::AppendRow() {
    if (rowList == nullptr) return;
    EndCellEdit(true);
    auto* param = new TExternalParam;
    rowList->append(param);
    QStringList texts;
    GetRowTexts(param, texts);
    // Taken before the row is added, so it is the new row's index: with two rows present it is 2
    // and the number shown is 3.
    const int row = RowCount();
    if (IsNumbered()) texts[kFirstColumn] = QString::number(row + 1);
    AddRowTexts(texts, row);
    SelectRow(row, -1);
    // A numbered first column can't be edited, so typing starts in the value there.
    BeginCellEdit(row, IsNumbered() ? kValueColumn : kFirstColumn);
}

bool CExternalActionListCtrl::GetRowTexts(CRowObject* row, QStringList& texts) const {
    auto* param = dynamic_cast<TExternalParam*>(row);
    if (param == nullptr) return false;
    QString first;
    if (mode == kCommandLineMode) {
        // An environment variable's name shows its blanks as underscores; the stored name stays as it is
        // until the cell is edited.
        first = QString(param->name).replace(QLatin1Char(' '), QLatin1Char('_'));
    } else if (mode == kAppleEventMode) {
        // Only the shown text is cut; the object keeps the whole name.
        first = param->name.left(kKeywordLength);
    }
    texts = {first, param->value};
    return true;
}

// A negative row asks about the selected row, so the answer then depends on there being one.
bool CExternalActionListCtrl::IsCellEditable(int column, int row) const {
    if (column < 0 || column >= ColumnCount() || (column == kFirstColumn && IsNumbered())) return false;
    return row < 0 ? GetSelectedRow() >= 0 : row < RowCount();
}

bool CExternalActionListCtrl::SetCellText(int row, int column, const QString& text) {
    TExternalParam* param = RowAt(row);
    if (param == nullptr) return false;
    if (column == kFirstColumn) {
        if (IsNumbered()) return false;
        param->name = text;
    } else if (column == kValueColumn) {
        param->value = text;
    } else {
        return false;
    }
    // The cell shows the stored text as every row shows it.
    QStringList texts;
    // The cell may differ from what was stored: in command line mode "MY VAR" is kept as given and
    // shown as "MY_VAR". Other columns have already returned, so the index fits the two texts.
    GetRowTexts(param, texts);
    return CGridListCtrl::SetCellText(row, column, texts[column]);
}

// Every setting is assigned on each call, before the base opens the editor; otherwise a value cell
// would inherit the restrictions of a name edited before it.
int CExternalActionListCtrl::BeginCellEdit(int row, int column) {
    CHitsEditor& editor = TextEditor();
    const bool name = column == kFirstColumn;
    editor.identifier = name && mode == kCommandLineMode ? 1 : 0;
    editor.leadingDigit = editor.identifier;
    editor.space = editor.identifier;
    editor.SetTextLimit(name && mode == kAppleEventMode ? kKeywordLength : 0);
    return CGridListCtrl::BeginCellEdit(row, column);
}

int CExternalActionListCtrl::DeleteSelection(uint32_t confirmTextId) {
    const int answer = CGridListCtrl::DeleteSelection(confirmTextId);
    // A refused deletion leaves the rows, and so their numbers, as they were.
    if (answer == 0) RenumberRows();
    return answer;
}

bool CExternalActionListCtrl::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam,
                                              LRESULT& answer) {
    if (message == WM_FIX_CONJUNCTIONS) {
        RenumberRows();
        answer = 0;
        return true;
    }
    return CGridListCtrl::OnWindowMessage(message, wParam, lParam, answer);
}
