#pragma once

#include "controls/DragandDropListBox.h"

class CColumnInfo;
class CDSPref;
class CNRFormColumnInfo;

// What the New Record Builder window does for its column list.
class INewRecordColsOwner {
  public:
    virtual ~INewRecordColsOwner() = default;
    // A drop's data source; the window takes it when its document has none yet.
    virtual void AdoptDataSource(const CDSPref& source) = 0;
    // False while the action is read-only: drops change nothing.
    virtual bool AcceptsColumnDrops() const = 0;
    // The list has added dropped columns to the row list.
    virtual void ColumnsDropped() = 0;
};

// The form columns of the New Record Builder: columns of one table dropped from the Data Sources pane
// become new form columns at the drop point. The window owns the row list (CNRFormColumnInfo objects, in
// item order) and the columns the list adds to it.
class CNewRecordColsListBox : public CDragandDropListBox {
  public:
    explicit CNewRecordColsListBox(QWidget* parent = nullptr);

    INewRecordColsOwner* owner = nullptr;

    // "table.column", or the column alone without a table.
    QString GetRowText(CRowObject* row) const override;
    // Handles WM_COLUMNS_DROP (answering 0); everything else goes to the base.
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    // A new form column for a catalog column; null for null and for the custom, separator and variable rows.
    static CNRFormColumnInfo* MakeFormColumn(const CColumnInfo* column);

  private:
    void OnColumnsDrop(const CDataSourceDragList* payload);
};
