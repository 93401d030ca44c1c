#pragma once

#include "platform/WindowMessages.h"
#include "shell/services/BuilderServices.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>

#include <QWidget>

class CActionMatch;
class CColsListBox;
class CColumnInfo;
class CDataSourceDragList;
class CommandUI;
class ISearchBuilderView;
class TColumnInfo;
class TInfoBase;
class TSearchBuilder;
class TSearchGroupSpecification;

// The common base of the Search Builder's pages: a resizable page that owns a list of the page's columns
// kept in step with the page model (each item "table.column" with the column's key as item data), takes
// columns dropped from the Data Sources pane, deletes the selected columns and lays itself out again when
// resized. The derived pages create their controls, attach their column list and give their model.
class TSizablePropPage : public QWidget, public IMessageHandler, public IBuilderListPage {
  public:
    // Long edit texts are read through a buffer of this many bytes.
    static constexpr int kTextBufferSize = 64000;

    TSizablePropPage(int32_t dialogId, ISearchBuilderView* view, QWidget* parent = nullptr);
    ~TSizablePropPage() override;

    int32_t GetDialogId() const { return dialogId_; }
    ISearchBuilderView* GetView() const { return view_; }
    CColsListBox* GetColumnList() const { return columnList_; }

    // The operations the pages override.
    // Inserts the payload's columns at the list item under its drop point (the end when none).
    virtual void InsertDroppedColumns(const CDataSourceDragList& payload);
    virtual void LayOut() {}
    // The list item, the model's column under the key and the key of the model's order; reported.
    virtual void RemoveColumn(int32_t key);
    virtual void EnableControls() {}
    // With a state object: the command's state (the base disables it); without one: runs it (the base
    // shows the current column).
    virtual void PageCommand(uint32_t id, CommandUI* state);
    // Adds one dropped catalog column at the list index (-1: the end).
    virtual void AddDroppedColumn(const CColumnInfo& /*column*/, int /*index*/) {}
    virtual void ShowCurrentColumn() {}
    virtual TInfoBase* GetPageModel() const = 0;
    // Tells the window that the page changed its columns.
    virtual void ViewChanged();

    // What the window asks of every page.
    virtual void LoadFromSpec(TSearchGroupSpecification* /*spec*/) {}
    virtual void InitNewAction(TSearchGroupSpecification* spec) { LoadFromSpec(spec); }
    virtual void StoreToSpec() {}
    virtual void StoreTexts() {}
    virtual void LoadTexts() {}
    // Writes what an edit holds but has not yet given the model.
    virtual void CommitEdits() {}
    virtual void SetDataSourceName(const QString& name);
    virtual void OnPageActivated() {}
    // Find and replace over the page's texts: false when the page takes no part.
    virtual bool GetFindContext(CActionMatch& /*match*/, bool /*fromStart*/) { return false; }
    virtual void ShowFoundText(const CActionMatch& /*match*/) {}
    // true when the page's field took the replacement; a refusal tells the user why.
    virtual bool ReplaceFoundText(const CActionMatch& /*match*/, const QString& /*replacement*/) {
        return false;
    }

    // The key of the single selected column (the current one in a single-selection list); -1 for none or
    // several, or without a document.
    int32_t GetSelectedKey() const;
    // A key no other column of this run has: the millisecond tick count, moved past the last key given so
    // that keys made within one tick differ without waiting.
    static int32_t NewColumnKey();
    // The key that follows the last one given for a tick count (the largest 32-bit value gives 0).
    static uint32_t NextColumnKey(uint32_t tick, uint32_t lastKey, bool anyGiven);
    static std::unique_ptr<TColumnInfo> MakeColumn(const CColumnInfo& catalogColumn);
    // Inserts the column's item at the list index (-1: the end, else counted from the top item); returns
    // its position.
    int InsertColumnItem(const TColumnInfo& column, int32_t key, int index);
    // A new model column from the catalog column with its item; null when the item can not be inserted.
    TColumnInfo* AddColumn(const CColumnInfo& catalogColumn, int32_t key, int index);
    // Refills the list from the model's column order.
    void FillColumnList();
    // The model's column of the name, table and qualifier (exact comparisons); null when none.
    TColumnInfo* FindPageColumn(const QString& column, const QString& table, const QString& qualifier,
                                int32_t* key = nullptr) const;
    // Deletes the selected columns, asking 63610 first unless Ctrl is held; true when some were removed.
    bool DeleteSelectedColumns(bool ctrlHeld);
    void SetCheck(int id, bool checked);
    bool IsChecked(int id) const;
    void FocusControl(int id);
    void FocusList();

    // The list's view of the page.
    int32_t GetSortDirection(uint32_t /*key*/) const override { return 0; }
    bool SetSortDirection(uint32_t /*key*/, int32_t /*direction*/) override { return false; }
    int32_t LoadKeyOrder(const QList<uint32_t>& keys) override;
    const CColumnInfo* FindColumn(uint32_t key) const override;
    bool DragsColumnsOut() const override { return false; }
    const CDSPref* GetDataSource() const override;

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    // The page's column list becomes the base's (the page creates it).
    void AttachColumnList(CColsListBox* list);
    TSearchBuilder* GetDocument() const;
    bool IsEditable() const;
    void NotifyActionChanged();
    // The text of the edit control, cut to what the page's text buffer holds.
    QString ReadEditText(int id) const;
    // Handles a drop: false when it was not for this page.
    virtual bool OnColumnsDrop(CDataSourceDragList* payload);
    // Handles WM_DELETE_SELECTION; true when columns were deleted.
    virtual bool OnDeleteSelection();
    bool IsCtrlHeld() const;

    void resizeEvent(QResizeEvent* event) override;

    // Placing by hand: the height of a row holding the controls, each as high as its text needs in the
    // page's font but never less than the row the page was drawn with; the widest of the controls' texts.
    static int RowHeight(std::initializer_list<const QWidget*> controls);
    static int WidestText(std::initializer_list<const QWidget*> controls);
    // The top of the first row inside the group box, below its title.
    static int GroupTitleHeight(const QWidget* group);

  private:
    int32_t dialogId_;
    ISearchBuilderView* view_;
    CColsListBox* columnList_ = nullptr;
    bool forwardingDelete_ = false;
    // Catalog copies of the columns the list asks about.
    mutable std::map<uint32_t, std::unique_ptr<CColumnInfo>> catalogCopies_;
};
