#pragma once

#include <QString>
#include <cstdint>

class CDataSourceDragList;
class CDSPref;
class TSearchBuilder;

// The Search Builder window as its pages see it: the document they edit, the editable state, the data
// source and tables of a drop, the joins waiting for a dropped table, and the action's HTML window. The
// window implements it; the pages never reach past it.
class ISearchBuilderView {
  public:
    virtual ~ISearchBuilderView() = default;

    // The builder's document; null when the window has none.
    virtual TSearchBuilder* GetDocument() const = 0;
    // Whether the action may be edited (the window's answer to WM_QUERY_EDITABLE).
    virtual bool IsEditable() const = 0;
    // After each change a page makes: the action and its ancestors are marked changed.
    virtual void NotifyActionChanged() = 0;

    // The document takes the data source when it has none yet.
    virtual void SetDataSource(const CDSPref& dataSource) = 0;
    // Every pane's lists take the data-source name (the first drop names it for the whole window).
    virtual void SetDataSourceName(const QString& name) = 0;
    // Checks the dropped tables against the tables of the pane in front, asking about unjoined ones; it
    // removes refused tables from the payload and answers whether any table remains.
    virtual bool HandleColumnsDrop(CDataSourceDragList& payload) = 0;
    // Whether the last drop left tables for which the user chose to define a join now.
    virtual bool HasPendingJoinTables() const = 0;
    // Brings the General tab of the pane in front forward.
    virtual void RefreshActivePage() = 0;
    // The Joins page of the pane in front adds a row for each table waiting for a join.
    virtual void AddJoinsForNewTables() = 0;
    // A page added or removed columns: the window updates its tables.
    virtual void PageColumnsChanged() = 0;
    // Whether any page still has a column.
    virtual bool HasAnyColumns() const = 0;

    // Opens the action's HTML window on the page, or brings the open one forward on it.
    virtual void OpenHtmlWindow(int32_t pageId) = 0;
    // An open HTML window of the action shows the pair of pages starting at the id; nothing when closed.
    virtual void SetHtmlPageSet(int32_t pageId) = 0;
};
