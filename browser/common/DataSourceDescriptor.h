#pragma once

#include <QString>
#include <cstdint>
#include <memory>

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

// Writes the descriptor into the specification's data-source record; nothing for a specification of an
// action without a data source. A 'dflt' descriptor clears the record but keeps its design-time logins.
void StoreDSPrefInSpec(const CDSPref& descriptor, TQuerySpecification& specification);
// A descriptor of the specification's data-source record as stored ('dflt' gives an unset descriptor);
// null when the specification's action has no data source.
std::unique_ptr<CDSPref> MakeDSPrefFromSpec(TQuerySpecification& specification);
