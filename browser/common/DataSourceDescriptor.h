#pragma once

#include "browser/common/CatalogInfo.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class TQuerySpecification;

// Names one data source everywhere in the editor: its kind, its names, the logins the editor uses while
// designing and the logins the server is to use (deployment). A plain value, copied, never shared.
class CDSPref {
  public:
    virtual ~CDSPref() = default;

    // Kind 0 or no host: no data source chosen yet.
    bool IsUnset() const { return HostType == 0 || HostName.isEmpty(); }
    // Kind, name, host, database, user and password equal, letter case included; false for null.
    bool IsSame(const CDSPref* other) const;
    // Everything but the retry flag.
    CDSPref& Assign(const CDSPref& other);
    // As Assign; nothing for null.
    CDSPref& CopyFrom(const CDSPref* other);
    // Stores kind, names and design-time logins (not the deployment logins, not the flags); loads the
    // database and DBMS items only from a document of schema 14 or later. A failed load leaves the
    // descriptor as it was and returns false.
    bool Serialize(CArchive& archive);

    QString GetName() const { return Name; }
    QString GetHostName() const { return HostName; }
    QString GetUID() const { return UID; }
    QString GetPWD() const { return PWD; }
    QString GetDataBase() const { return DataBase; }
    QString GetDBUID() const { return DBUID; }
    QString GetDBPWD() const { return DBPWD; }
    QString GetDBMSName() const { return DBMSName; }
    QString GetDBMSUID() const { return DBMSUID; }
    QString GetDBMSPWD() const { return DBMSPWD; }
    QString GetSRVUID() const { return SRVUID; }
    QString GetSRVPWD() const { return SRVPWD; }
    QString GetSRVDBUID() const { return SRVDBUID; }
    QString GetSRVDBPWD() const { return SRVDBPWD; }
    QString GetSRVDBMSUID() const { return SRVDBMSUID; }
    QString GetSRVDBMSPWD() const { return SRVDBMSPWD; }

    // 'odbc', 'oci ', 'dal ', 'dflt' (the application file's default), 0 when not set.
    uint32_t HostType = 0;
    QString Name;
    // ODBC: the DSN; Oracle: the connect string; DAL: the host.
    QString HostName;
    QString UID;
    QString PWD;
    QString DataBase;
    QString DBUID;
    QString DBPWD;
    QString DBMSName;
    QString DBMSUID;
    QString DBMSPWD;
    QString SRVUID;
    QString SRVPWD;
    QString SRVDBUID;
    QString SRVDBPWD;
    QString SRVDBMSUID;
    QString SRVDBMSPWD;
    // The browser asks for user and password before it opens the data source.
    int32_t AskForLogin = 1;
    // The deployment logins are the design-time logins.
    int32_t SameDeploymentLogins = 1;
    // Set by a caller whose user chose the data source explicitly: the browser retries one that failed.
    int32_t RetryOpen = 0;
};

// A descriptor with what the data-source browser keeps per data source. It stores itself as a CDSPref.
class CDSInfo : public CDSPref {
  public:
    CDSInfo() = default;
    CDSInfo(const CDSInfo&) = delete;
    CDSInfo& operator=(const CDSInfo&) = delete;

    // Frees the tables held before and keeps the list (null for none); returns it.
    TableList* SetTables(std::unique_ptr<TableList> tables);
    void FreeTables() { tables_.reset(); }
    // Null until loaded.
    TableList* GetTables() const { return tables_.get(); }

    // From the data-source list (ODBC: the driver's description).
    QString Description;
    // The data source's node in the browser's tree.
    void* TreeItem = nullptr;
    int32_t Loaded = 0;
    // The last attempt to open the data source failed.
    int32_t LoadFailed = 0;

  private:
    std::unique_ptr<TableList> tables_;
};

// One entry of a list of configured data sources.
struct CDSBasicInfo {
    QString Name;
    QString Description;
};

using CDSBasicInfoArray = std::vector<std::unique_ptr<CDSBasicInfo>>;

// Writes the descriptor into the specification's data-source record; nothing for a specification of an
// action without a data source. A 'dflt' descriptor clears the record but keeps its design-time logins.
void StoreDSPrefInSpec(const CDSPref& descriptor, TQuerySpecification& specification);
// A descriptor of the specification's data-source record as stored ('dflt' gives an unset descriptor);
// null when the specification's action has no data source.
std::unique_ptr<CDSPref> MakeDSPrefFromSpec(TQuerySpecification& specification);
