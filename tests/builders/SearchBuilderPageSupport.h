/*
 * Stands in for the window around the pages: requests from a page are counted or logged in public
 * fields, and the document is handed out through a plain pointer that a test may turn to another
 * document. A data-source name is logged and also passed on to the listed pages. The counters only
 * grow here, so a test compares them with an earlier reading.
 */
#pragma once

// Shared by the Search Builder page tests: the window the pages live in, as a test double that records
// what the pages ask of it and hands them a real document.

#include "browser/common/DataSourceDragList.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderViewInterface.h"
#include "builders/SizablePropPage.h"

#include <QStringList>

class TestSearchBuilderView : public ISearchBuilderView {
  public:
    explicit TestSearchBuilderView(TSearchBuilder* document) : document(document) {}

    TSearchBuilder* GetDocument() const override { return document; }
    bool IsEditable() const override { return editable; }
    void NotifyActionChanged() override { ++changes; }
    // The first source wins: once the document has one, a later call leaves it alone.
    void SetDataSource(const CDSPref& source) override {
        if (document != nullptr && document->dataSource.IsUnset()) document->dataSource.Assign(source);
    }
    void SetDataSourceName(const QString& name) override {
        dataSourceNames << name;
        for (TSizablePropPage* page : pages) page->SetDataSourceName(name);
    }
    bool HandleColumnsDrop(CDataSourceDragList& payload) override {
        ++drops;
        // Goes from the last table down, so that removing one does not shift the indexes still to
        // be visited.
        for (int index = payload.GetTableCount() - 1; index >= 0; --index)
            if (refusedTables.contains(payload.GetTable(index)->GetName())) payload.RemoveTable(index);
        return payload.GetTableCount() > 0;
    }
    bool HasPendingJoinTables() const override { return pendingJoins; }
    void RefreshActivePage() override { ++refreshes; }
    void AddJoinsForNewTables() override { ++joinsAdded; }
    void PageColumnsChanged() override { ++columnChanges; }
    bool HasAnyColumns() const override {
        return document != nullptr &&
               (document->searchInfo.columns.GetCount() > 0 || document->recordsInfo.columns.GetCount() > 0 ||
                document->detailsInfo.columns.GetCount() > 0);
    }
    void OpenHtmlWindow(int32_t pageId) override { htmlPages << pageId; }
    void SetHtmlPageSet(int32_t pageId) override { pageSets << pageId; }

    // Not owned. Point it elsewhere before the document it names is destroyed.
    TSearchBuilder* document;
    // The pages that take the data-source name.
    QList<TSizablePropPage*> pages;
    bool editable = true;
    bool pendingJoins = false;
    QStringList refusedTables;
    QStringList dataSourceNames;
    QList<int32_t> htmlPages;
    QList<int32_t> pageSets;
    int changes = 0;
    int drops = 0;
    int refreshes = 0;
    int joinsAdded = 0;
    int columnChanges = 0;
};
