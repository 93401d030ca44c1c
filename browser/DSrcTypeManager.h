#pragma once

#include "browser/DSrcRegistry.h"
#include "browser/common/DataSourceDescriptor.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
class TDataSource;
class TRequestContext;

// What New and Modify answer when their parent window closed while their dialog was open: nothing was
// stored, and nothing of that window may be used.
constexpr int16_t kDataSourceOwnerGone = -2;

// What one kind of data source offers the browser: creating its data-source objects, creating, changing
// and removing definitions, listing them, and loading and storing a definition as a descriptor. The base
// keeps definitions in the stored settings of its category and creates no data source.
class TDSrcTypeManager {
  public:
    TDSrcTypeManager(uint32_t typeCode, const QString& name)
        : typeCode_(typeCode), name_(name), store_(name) {}
    virtual ~TDSrcTypeManager() = default;
    TDSrcTypeManager(const TDSrcTypeManager&) = delete;
    TDSrcTypeManager& operator=(const TDSrcTypeManager&) = delete;

    uint32_t GetTypeCode() const { return typeCode_; }
    // The category name: "ODBC", "Oracle", "DAL".
    const QString& GetName() const { return name_; }

    // A new, unconnected data source; null when the kind creates none.
    virtual std::unique_ptr<TDataSource> CreateDataSource(TRequestContext* context, const QString& name,
                                                          const QString& database);
    // A new, unconnected data source of the definition for the editor, with all it needs to connect (the
    // design-time login, and what the kind adds); null when the kind creates none.
    std::unique_ptr<TDataSource> CreateDesignDataSource(const CDSPref& descriptor);
    // Statuses: 0 done (or nothing to do), -1 cancelled or no such definition, -3 the installer failed,
    // kDataSourceOwnerGone the parent window closed while the dialog was open (nothing stored).
    virtual int16_t NewDataSource(QWidget* parent);
    virtual int16_t ModifyDataSource(QWidget* parent, const QString& name);
    virtual int16_t RemoveDataSource(const QString& name);
    // Appends the definitions of the kind; the number appended by the ODBC manager, else 0.
    virtual int32_t EnumerateDataSources(CDSBasicInfoArray& array);
    // Store failures are not passed on: always 0.
    virtual int16_t StoreDataSource(const QString& name, const CDSPref& descriptor);
    virtual int16_t StoreNewDataSource(const QString& name, const CDSPref& descriptor);
    virtual int16_t ListDataSources(CDSBasicInfoArray& array);
    // The stored settings into the descriptor, named by the name; the store's status.
    virtual int16_t LoadDataSource(const QString& name, CDSPref& descriptor);
    // The description shown beside the definition (ODBC: its driver); a null text when none.
    virtual QString GetDriverDescription(const QString& name);

  protected:
    // Hands the definition's connect data beyond its name and database to a new data source of the kind:
    // the base the login.
    virtual void GiveConnectData(TDataSource& dataSource, const CDSPref& descriptor);
    TDSrcRegistry& Store() { return store_; }
    // Stores the definition under its new name, and only once that succeeded removes the old name (when it
    // changed): a failing store never loses the definition. Always 0.
    int16_t ReplaceDataSource(const QString& oldName, const QString& newName, const CDSPref& descriptor);

  private:
    uint32_t typeCode_;
    QString name_;
    TDSrcRegistry store_;
};

// Oracle definitions: a name and a connect string, made with the Oracle Data Source dialog.
class TOCIDSrcManager : public TDSrcTypeManager {
  public:
    TOCIDSrcManager();

    // Null when the Oracle client library is not loaded.
    std::unique_ptr<TDataSource> CreateDataSource(TRequestContext* context, const QString& name,
                                                  const QString& database) override;
    int16_t NewDataSource(QWidget* parent) override;
    int16_t ModifyDataSource(QWidget* parent, const QString& name) override;
    QString GetDriverDescription(const QString& name) override;
};

// DAL definitions: a host with its login, a DBMS with its login and a database, made with the DAL Data
// Source dialog.
class TDALDSrcManager : public TDSrcTypeManager {
  public:
    TDALDSrcManager();

    std::unique_ptr<TDataSource> CreateDataSource(TRequestContext* context, const QString& name,
                                                  const QString& database) override;
    int16_t NewDataSource(QWidget* parent) override;
    int16_t ModifyDataSource(QWidget* parent, const QString& name) override;
    QString GetDriverDescription(const QString& name) override;

  protected:
    // The host login, and the DBMS with its login and the database login.
    void GiveConnectData(TDataSource& dataSource, const CDSPref& descriptor) override;
};

// The managers of one command, built, used and freed within it.
using TDSrcTypeManagerArray = std::vector<std::unique_ptr<TDSrcTypeManager>>;

// Appends the ODBC, Oracle and DAL managers, in that order.
TDSrcTypeManagerArray& BuildDSrcTypeManagers(TDSrcTypeManagerArray& array);
void FreeDSrcTypeManagers(TDSrcTypeManagerArray& array);
void DestroyDSrcTypeManagers(std::unique_ptr<TDSrcTypeManagerArray> array);
// The first manager of the name, ignoring letter case; null when none.
TDSrcTypeManager* FindDSrcTypeManagerByName(const TDSrcTypeManagerArray& array, const QString& name);
TDSrcTypeManager* FindDSrcTypeManagerByType(const TDSrcTypeManagerArray& array, uint32_t typeCode);
