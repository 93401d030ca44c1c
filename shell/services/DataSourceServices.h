#pragma once

// What the shell and the action editors need of the data-source browser and the SQL Query window. The
// browser implements it; the program hands the implementation over at start-up.

class IActionItem;
class TQuerySpecification;

class IDataSourceServices {
  public:
    virtual ~IDataSourceServices() = default;

    // Makes the browser connect to, load and select the specification's data source; true on success.
    virtual bool OpenDataSourceOfSpec(TQuerySpecification* specification) = 0;
    // Selects the specification's data source in the browser without loading it.
    virtual void SelectDataSourceOfSpec(TQuerySpecification* specification) = 0;
    // Hands a database action to the open SQL Query window and activates that window.
    virtual void SendActionToSqlQuery(IActionItem* item) = 0;
};

// Null (the default) while there is no browser.
void SetDataSourceServices(IDataSourceServices* services);
IDataSourceServices* GetDataSourceServices();
