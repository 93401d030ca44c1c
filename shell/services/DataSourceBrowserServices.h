#pragma once

#include "browser/common/CatalogInfo.h"

#include <QStringList>
#include <functional>

class CDSPref;
class QWidget;

// What the shell, the action tree and the editors need of the data-source browser and its dialogs. The
// browser implements it; the program hands the implementation over at start-up.
// Told whether the data source is open once its open has ended.
using DataSourceOpened = std::function<void(bool open)>;

class IDataSourceBrowser {
  public:
    virtual ~IDataSourceBrowser() = default;

    // The data source is loaded in the browser.
    virtual bool IsDataSourceOpen(const CDSPref& descriptor) = 0;
    // Opens the data source, loading its tables when needed, and makes it current (none when it cannot).
    // Returns at once; opened (may be empty) is called exactly once on the UI thread with the answer.
    virtual void OpenDataSource(const CDSPref& descriptor, DataSourceOpened opened) = 0;
    // Highlights the loaded data source and makes it current.
    virtual void SelectDataSource(const CDSPref& descriptor) = 0;
    // The loaded tables of the current data source; null when none is current or loaded.
    virtual const TableList* CurrentTables() = 0;
    // The Data Source Selection dialog, preselecting the descriptor; true on OK with the choice in it.
    virtual bool ChooseDataSource(QWidget* parent, CDSPref& descriptor) = 0;
    // The description of the configured data source with the name (for ODBC its driver); empty when
    // unknown.
    virtual QString GetDataSourceDescription(const QString& name) = 0;
    // Appends the names of the selected tables and columns, in tree order (for inserting into SQL text).
    virtual void GetSelectedNames(QStringList& /*names*/) {}
    // The data source the user points at: the one of the focused item (a data source, or the table or
    // column of one), else the current one; false when there is none.
    virtual bool GetSelectedDataSource(CDSPref& /*descriptor*/) { return false; }
};

// Null (the default) while no browser exists.
void SetDataSourceBrowser(IDataSourceBrowser* browser);
IDataSourceBrowser* GetDataSourceBrowser();

// The current data source's table named "owner.table" or "table", ignoring case; null without a browser or
// a current data source.
const CTableInfo* FindCurrentTable(const QString& name);
// The column of that table, its name compared ignoring case.
const CColumnInfo* FindCurrentColumn(const QString& table, const QString& column);
