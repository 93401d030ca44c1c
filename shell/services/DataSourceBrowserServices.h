#pragma once

// What the property pages and the action items need of the data-source browser, which implements it; and
// the data source of a database action as the browser's dialogs take it.

#include <QString>
#include <cstdint>

class QWidget;
class TQuerySpecification;
struct DataSourceRecord;

class IDataSourceBrowser {
  public:
    virtual ~IDataSourceBrowser() = default;

    // The description of the configured data source with the name (for ODBC its driver); empty when
    // unknown.
    virtual QString GetDataSourceDescription(const QString& name) = 0;
    // Runs the data-source selection dialog preselecting the record; on OK opens the chosen source in the
    // browser and copies the choice into the record. False when cancelled or the source cannot be opened.
    virtual bool ChooseDataSource(QWidget* parent, DataSourceRecord& record) = 0;
    // Brings the table names of a Search, Insert, Update or Delete specification in line with the equally
    // named tables of the data source loaded in the browser; nothing for other actions or without tables.
    virtual void RefreshTablesForDataSource(int32_t actionType, TQuerySpecification& specification) = 0;
};

// The program hands its browser over at start-up; null (the default) while there is none.
void SetDataSourceBrowser(IDataSourceBrowser* browser);
IDataSourceBrowser* GetDataSourceBrowser();

// A copy of the data source of a database action; for an action on the application file's default data
// source only that choice (the default kind, every text empty). False for an action without one.
bool GetActionDataSource(TQuerySpecification* specification, DataSourceRecord& record);
