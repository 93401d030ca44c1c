#pragma once

// What the action tree and the action editors need of the data-source browser: picking a data source for
// an action and carrying one action's data source over to others. The browser implements it; the program
// hands the implementation over at start-up.

#include <QWidget>
#include <cstdint>
#include <memory>

class TQuerySpecification;

// A data-source descriptor; only the browser reads what it holds.
class IDataSourcePref {
  public:
    virtual ~IDataSourcePref() = default;
};

class IDataSourceServices {
  public:
    virtual ~IDataSourceServices() = default;

    // Runs the Data Source Selection dialog preselecting the specification's data source; on OK opens the
    // choice in the browser and writes it into the specification. True when the specification holds a
    // data source afterwards; with onlyWhenUnset, one that already holds a data source answers true at
    // once. Cancel or a failed open answers false and leaves the specification unchanged.
    virtual bool PickDataSource(QWidget* parent, TQuerySpecification& specification, bool onlyWhenUnset) = 0;
    // A descriptor of the specification's data source (the file's default one for 'dflt'); null when none
    // can be made.
    virtual std::unique_ptr<IDataSourcePref> MakeDSPrefFromSpec(const TQuerySpecification& specification) = 0;
    // Writes the descriptor into the specification when the browser has its data source open, else an
    // empty one; the browser then selects that data source.
    virtual void ApplyDataSource(const IDataSourcePref* descriptor, TQuerySpecification& specification) = 0;
    // Qualifies the table names of a Search, Insert, Update or Delete specification ("owner.table") from
    // the catalogue of the browser's current data source and records their columns; nothing when that
    // catalogue is not loaded or the descriptor is null.
    virtual void QualifyTablesFromCatalog(const IDataSourcePref* descriptor, int32_t actionType,
                                          TQuerySpecification& specification) = 0;
};

// Null (the default) while no browser is installed.
void SetDataSourceServices(IDataSourceServices* services);
IDataSourceServices* GetDataSourceServices();
