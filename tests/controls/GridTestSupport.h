/*
 * Gives the grid tests a concrete grid and a window to run it in. GridFixture owns the list of row
 * objects, and its grid reads the same list through a pointer, so a test that changes the list
 * must call ReloadRows before it looks at the cells. GetRowTexts turns an object into cell texts,
 * and SetCellText carries an edit back into the object. The mouse and key helpers send events
 * directly, and keys go to whichever widget has the focus.
 */
#pragma once

// A small grid of criteria rows for the grid tests: the column name (text editor), the operator
// (drop-down of three operators, "<" grey), the value (text editor) and a note column whose drop-down has
// no choices.

#include "ControlsTestSupport.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/GridListCtrl.h"
#include "controls/OperatorNames.h"
#include "controls/QueryPartInfo.h"
#include "controls/resources/ControlIds.h"

#include <QMouseEvent>

class TestGrid : public CGridListCtrl {
  public:
    using CGridListCtrl::CGridListCtrl;

    // The caller takes ownership of the new row. Null means that the column is refused and gets no
    // row.
    std::unique_ptr<CRowObject> CreateRowFromColumn(const CColumnInfo* column) override {
        if (column->GetName().startsWith('x')) return nullptr;  // refused
        auto row = std::make_unique<CCriteriaInfo>();
        row->CopyFromCatalogColumn(column);
        return row;
    }
    bool GetRowTexts(CRowObject* object, QStringList& texts) const override {
        auto* row = dynamic_cast<CCriteriaInfo*>(object);
        // An object of another class leaves the texts untouched.
        if (row == nullptr) return false;
        texts = {row->GetColumnName(), OperatorNameFromCode(row->GetOperator()), row->GetValue(), QString()};
        return true;
    }
    bool IsCellEditable(int column, int row) const override {
        // A negative row stands for the selected one; if it is still negative afterwards, the cell
        // is not editable.
        if (row < 0) row = GetSelectedRow();
        return row >= 0 && row < RowCount() && column >= 0 && (column < 3 || noteEditable);
    }
    bool IsComboColumn(int column) const override { return column == 1 || column == 3; }
    int GetColumnNameColumn() const override { return 0; }
    void PrepareColumnEditor(int column) override {
        // Static storage keeps the span valid after this call has returned. The note column gets
        // an empty span instead.
        static constexpr ResourceId kChoices[] = {ControlIds::IDS_OPERATOR_EQUAL, ControlIds::IDS_OPERATOR_NOT_EQUAL,
                                                  ControlIds::IDS_OPERATOR_LESS};
        ComboList().SetChoices(column == 1 ? std::span<const ResourceId>(kChoices) : std::span<const ResourceId>());
    }
    void FillCellChoices(int, int column) override {
        if (column == 1) ComboList().SetItemGrey("<", true);
    }
    void SetCellTextLimit(int) override { TextEditor().SetTextLimit(127); }
    bool SetCellText(int row, int column, const QString& text) override {
        auto* info = dynamic_cast<CCriteriaInfo*>(rowList->value(row));
        // The object changes only after the base class has accepted the text, so cell and object
        // stay in step. A row without a criteria object is refused before its cell is touched.
        if (info == nullptr || !CGridListCtrl::SetCellText(row, column, text)) return false;
        if (column == 0) info->SetColumnName(text);
        // The cell shows the operator's text while the object stores its code, such as "=" and
        // "iseq".
        if (column == 1) info->SetOperator(OperatorCodeFromName(text));
        if (column == 2) info->SetValue(text);
        return true;
    }

    bool noteEditable = false;
};

// The grid in a shown, active window that answers the editable question, over a row list of its own.
template <class Grid>
class GridFixture {
  public:
    GridFixture() : grid(new Grid(&window)) {
        window.resize(420, 200);
        grid->setGeometry(10, 10, 400, 180);
        grid->rowList = &rows;
        grid->InsertColumns({0, 0, 0, 0}, {80, 80, 80, 80});
        window.show();
        window.activateWindow();
        // Keys are sent to the focus widget, and Qt has none unless a window of the application is
        // active. The check is not fatal because a constructor cannot use the ASSERT macros.
        EXPECT_TRUE(WaitFor([this] { return window.isActiveWindow(); }));
    }
    ~GridFixture() { qDeleteAll(rows); }

    void AddRows(const QStringList& names) {
        for (const QString& name : names) {
            auto* row = new CCriteriaInfo;
            row->SetColumnName(name);
            // A row with a table counts as a plain column, not as a variable.
            row->SetQualifiedName("orders");
            rows << row;
        }
        grid->ReloadRows();
    }
    template <class Row = CCriteriaInfo>
    Row* RowAt(int index) const {
        // Gives null for an index outside the list as well as for a row of another class.
        return dynamic_cast<Row*>(rows.value(index));
    }
    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < grid->RowCount(); ++row) names << grid->GetCellText(row, 0);
        return names;
    }
    QPoint CellCentre(int row, int column) const {
        QRect cell;
        grid->GetCellRect(&cell, row, column);
        // One pixel below the centre puts the point in the lower half of the cell.
        return cell.center() + QPoint(0, 1);
    }
    void Click(int row, int column) {
        const QPoint point = CellCentre(row, column);
        // The release names the left button as its cause but reports none held, as Qt does for a
        // real click. Both go to the viewport, where item views take their mouse input.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, grid->viewport()->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &event);
        }
    }
    // A key to the focus widget (the open editor or the grid), as the keyboard delivers it.
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
    }

    // Declared before the grid because the grid is built with its address. As the parent it also
    // deletes the grid.
    EditableParent window;
    Grid* grid;
    RowObjectList rows;
};
