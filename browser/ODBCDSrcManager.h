#pragma once

#include "browser/DSrcTypeManager.h"

// ODBC data sources: the driver manager lists them; the editor's own dialog defines, changes and removes
// them through the ODBC installer, in the user's odbc.ini (or the system's, for a system data source
// whose file this user may write).
class TODBCDSrcManager : public TDSrcTypeManager {
  public:
    TODBCDSrcManager();

    std::unique_ptr<TDataSource> CreateDataSource(TRequestContext* context, const QString& name,
                                                  const QString& database) override;
    int16_t NewDataSource(QWidget* parent) override;
    int16_t ModifyDataSource(QWidget* parent, const QString& name) override;
    // Only the data source goes: settings stored under its name stay.
    int16_t RemoveDataSource(const QString& name) override;
    int32_t EnumerateDataSources(CDSBasicInfoArray& array) override;
    // -1 when the name is no data source of the driver manager, whatever is stored under it.
    int16_t LoadDataSource(const QString& name, CDSPref& descriptor) override;
    QString GetDriverDescription(const QString& name) override;
};

// The driver description of the data source of exactly that name; a null text when there is none.
QString FindOdbcDriver(const QString& name);
// The driver manager lists the data source among the system's.
bool IsSystemDsn(const QString& name);
