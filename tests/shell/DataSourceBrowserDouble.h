/*
 * Plays the data-source browser for tests, which fill its tables, set its public switches and
 * afterwards read the names and counts it recorded. An open is packed into a callable that either
 * runs at once or stays in the waiting list until FinishOpens, so a test can look at the state in
 * between.
 */
#pragma once

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <vector>

// A data-source browser with one current data source whose tables the test adds; it installs itself for
// the test's lifetime.
class FakeDataSourceBrowser : public IDataSourceBrowser {
  public:
    FakeDataSourceBrowser() { SetDataSourceBrowser(this); }
    // This clears the installed browser instead of putting back an earlier one, so two of these
    // must not be alive at the same time.
    ~FakeDataSourceBrowser() override { SetDataSourceBrowser(nullptr); }

    CTableInfo* AddTable(const QString& owner, const QString& name, const QStringList& columns = {}) {
        auto table = std::make_unique<CTableInfo>();
        table->SetOwner(owner);
        table->SetName(name);
        for (const QString& column : columns) {
            auto info = std::make_unique<CColumnInfo>();
            info->SetName(column);
            info->SetTableName(name);
            info->SetTypeCode(0x76636861);  // 'vcha'
            table->AddColumn(std::move(info));
        }
        tables.push_back(std::move(table));
        // The list keeps ownership. Adding more tables moves the owning pointers but not the
        // tables, so the returned pointer stays good while the table is in the list.
        return tables.back().get();
    }

    bool IsDataSourceOpen(const CDSPref& descriptor) override { return open.IsSame(&descriptor); }
    // Answers at once, or when the test calls FinishOpens while opensWait is set; an open that answers
    // at once leaves those that wait waiting.
    void OpenDataSource(const CDSPref& descriptor, DataSourceOpened answer) override {
        opened << descriptor.Name;
        // The callable may run long after the caller's descriptor is gone, so it captures a copy.
        CDSPref requested;
        requested.Assign(descriptor);
        std::function<void()> finish = [this, requested, answer = std::move(answer)] {
            // The switch is read when the open finishes, not when it is requested. A failed open
            // leaves the previously open data source in place.
            if (openSucceeds) open.Assign(requested);
            if (answer) answer(openSucceeds);
        };
        if (opensWait)
            waiting.push_back(std::move(finish));
        else
            finish();
    }
    void FinishOpens() {
        std::vector<std::function<void()>> finishing;
        // Emptying the list before running the callables lets an answer request another open: that
        // one joins the fresh list and waits for the next FinishOpens.
        finishing.swap(waiting);
        for (const auto& finish : finishing) finish();
    }
    void SelectDataSource(const CDSPref& descriptor) override { selected << descriptor.Name; }
    const TableList* CurrentTables() override { return tables.empty() ? nullptr : &tables; }
    bool ChooseDataSource(QWidget*, CDSPref& descriptor) override {
        ++dialogsShown;
        // Without a choice the dialog acts as cancelled: it is counted, but the descriptor stays
        // untouched.
        if (!choice) return false;
        descriptor.Assign(*choice);
        return true;
    }

    QString GetDataSourceDescription(const QString& name) override { return descriptions.value(name); }

    TableList tables;
    QMap<QString, QString> descriptions;
    CDSPref open;
    bool openSucceeds = true;
    bool opensWait = false;
    std::vector<std::function<void()>> waiting;
    const CDSPref* choice = nullptr;
    QStringList opened, selected;
    int dialogsShown = 0;
};
