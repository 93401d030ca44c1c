#pragma once

#include "controls/DragandDropListBox.h"
#include "controls/OwnerDrawnListBoxes.h"

#include <QString>
#include <cstdint>

class CColumnBaseInfo;
class CSelectionPage;
class IActionItem;
class ISearchCriteriaSheet;

// The column lists of the Search editor's Select page. Their items show row objects of the page, which
// keeps its lists consistent as columns are dropped, inserted, renamed and deleted. Each change first asks
// whether the action may be edited and ends by telling the window the action changed.
class CSearchActionListBox : public CDragandDropListBox {
  public:
    explicit CSearchActionListBox(QWidget* parent = nullptr);

    void SetSheet(ISearchCriteriaSheet* sheet) { sheet_ = sheet; }
    void SetActionItem(IActionItem* item) { actionItem_ = item; }
    // The sheet decides whether the dropped tables may join the action's; refused without a sheet.
    virtual bool AcceptDrop(const CDataSourceDragList* payload);
    virtual int32_t GetRowKind(const CRowObject* row) const;
    // Custom and meta-tag rows named oldText (ignoring case) take the new text.
    void RenameCustomColumn(const QString& oldText, const QString& newText);
    // A double click: the selected custom or meta-tag row's text is edited, and renamed on the whole page.
    void EditCustomColumn();

  protected:
    CSelectionPage* Page() const;
    // Gives the action a dropped data source when the list is empty or the action has none yet.
    void AdoptDropDataSource(const CDataSourceDragList* payload);
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    ISearchCriteriaSheet* sheet_ = nullptr;
    IActionItem* actionItem_ = nullptr;
};

// The selected columns of a Search that does not summarise. A column may be selected more than once.
class CSelColumnsListBox : public CSearchActionListBox {
  public:
    using CSearchActionListBox::CSearchActionListBox;

    int DropColumns(const CDataSourceDragList* payload);
    void OnInsertCommand(uint32_t commandId) override;
    std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool ctrl) override;
    QString GetRowText(CRowObject* row) const override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;
};

// The order-by entries: each names a selected column once and shows its direction as an arrow, which a
// press near the left edge flips.
class CSelOrderbyListBox : public CBitmapListBox {
  public:
    // Presses closer to the left edge than this flip the arrow.
    static constexpr int kArrowZone = 20;

    explicit CSelOrderbyListBox(QWidget* parent = nullptr);

    virtual int32_t GetRowKind(const CRowObject* row) const;
    int DropColumns(const CDataSourceDragList* payload);
    // A press at the viewport point: selects, and near the left edge flips the entry's direction.
    void OnLButtonDownToggling(Qt::KeyboardModifiers keys, const QPoint& point);
    void RenameCustomColumn(const QString& oldText, const QString& newText);
    void EditCustomColumn();

    void OnInsertCommand(uint32_t commandId) override;
    QString GetRowText(CRowObject* row) const override;
    uint32_t GetRowData(CRowObject* row) const override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The group-by columns. A dropped column becomes a selected column too (or, when selected already, loses
// its function); a deleted one gets "MAX" back among the selected columns. Items are not dragged.
class CSelGroupbyListBox : public CSearchActionListBox {
  public:
    using CSearchActionListBox::CSearchActionListBox;

    int DropColumns(const CDataSourceDragList* payload);
    void OnInsertCommand(uint32_t commandId) override;
    QString GetRowText(CRowObject* row) const override;
    // -1 when refused or answered No, else 0.
    int DeleteSelection(uint32_t confirmTextId) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};
