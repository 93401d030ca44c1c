#pragma once

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QMap>
#include <QStringList>

// A data-source browser with one current data source whose tables the test adds; it installs itself for
// the test's lifetime.
class FakeDataSourceBrowser : public IDataSourceBrowser {
  public:
    FakeDataSourceBrowser() { SetDataSourceBrowser(this); }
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
        return tables.back().get();
    }

    bool IsDataSourceOpen(const CDSPref& descriptor) override { return open.IsSame(&descriptor); }
    bool OpenDataSource(CDSPref& descriptor) override {
        opened << descriptor.Name;
        if (!openSucceeds) return false;
        open.Assign(descriptor);
        return true;
    }
    void SelectDataSource(const CDSPref& descriptor) override { selected << descriptor.Name; }
    const TableList* CurrentTables() override { return tables.empty() ? nullptr : &tables; }
    bool ChooseDataSource(QWidget*, CDSPref& descriptor) override {
        ++dialogsShown;
        if (!choice) return false;
        descriptor.Assign(*choice);
        return true;
    }

    QString GetDataSourceDescription(const QString& name) override { return descriptions.value(name); }

    TableList tables;
    QMap<QString, QString> descriptions;
    CDSPref open;
    bool openSucceeds = true;
    const CDSPref* choice = nullptr;
    QStringList opened, selected;
    int dialogsShown = 0;
};
