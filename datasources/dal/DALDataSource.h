#pragma once
// The data source of kind 'dal ': DAL hosts through the DAL client library. A host of the host file
// "Hosts.Dal" is logged on to, then a DBMS ("brand") and a database, each with a script of the built-in
// catalogue; SQL goes to the host as script text and comes back item by item.

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "datasources/DataSource.h"
#include "foundation/DynamicArray.h"
#include "foundation/FixedText.h"

// One host, DBMS or database name of at most 255 characters.
struct DalNameRecord {
    char text[256];
};

// The host names of the host file, in file order.
class CHostListArray : public CRecordArray<DalNameRecord> {
  public:
    CHostListArray() = default;
    CHostListArray(const CHostListArray&) = delete;
    CHostListArray& operator=(const CHostListArray&) = delete;
    ~CHostListArray() override;
    // The host names of a host file's bytes.
    void Parse(const char* bytes, size_t size);
};

// Names listed by ListDbms and ListDatabases.
using CDBMSListArray = CRecordArray<DalNameRecord>;
using CDBListArray = CRecordArray<DalNameRecord>;

class TDALDataSource : public TDataSource {
  public:
    // Loads the client library (counted) and reads the host file.
    TDALDataSource(TRequestContext* context, const char* host, const char* database);
    ~TDALDataSource() override;

    int16_t Connect(bool inTransaction) override;
    int16_t Disconnect(int32_t argument) override;
    int16_t ExecuteStatement(const char* statement) override;
    int16_t ExecuteCountStatement(const char* statement) override;
    int16_t Commit() override;
    int16_t Rollback() override;
    void OpenTransactionState(uint8_t mode, int32_t isolation) override;
    int16_t BeginTransaction() override;
    int32_t GetAffectedRows() override;
    int16_t PollExecution() override;
    int16_t GetColumnData(char* buffer, uint32_t size, int32_t& length) override;
    bool IsRowComplete() override;
    bool Exists(const CText& name) override;
    int16_t FinishCount() override;
    int32_t GetCount() override;
    int16_t FetchRow() override;
    bool CheckConnection() override;
    int16_t SelectDatabase(const CText& database) override;
    void SetFetchWindow(const CText& firstRow, const CText& maximumRows) override;
    void CancelStatement() override;
    void DropPendingCount() override;
    void AppendNullLiteral(CText& text) override;
    void MakeDateLiteral(CText& value, const CText& format) override;
    void MakeTimeLiteral(CText& value, const CText& format) override;
    void MakeTimestampLiteral(CText& value, const CText& format) override;
    void GetTypeName(CText& name) override;
    uint32_t GetKindCode() override;
    void GetDbmsName(CText& name) override;
    int16_t NextErrorRecord(TErrorRecord& record) override;
    int32_t ListTables(CTableCatalogArray& tables, const char* filter) override;
    int32_t ListColumns(const TTableCatalogRecord& table, CColumnCatalogArray& columns) override;
    // The columns of the last result as the library names them (none when it cannot); the types stay
    // unknown.
    int32_t DescribeResultColumns(CColumnCatalogArray& columns) override;
    bool IsConnected() override;

    // Logon and set-up without the DBMS and database steps.
    int16_t OpenSession();
    int32_t ListDbms(CDBMSListArray& names);
    int32_t ListDatabases(CDBListArray& names);
    int16_t OpenDbms(const CText& name, const CText& user, const CText& password);
    int16_t CloseDbms(const CText& name);
    int16_t OpenDatabase(const CText& database, const CText& user, const CText& password);
    void SetDbms(const CText& name, const CText& user, const CText& password);
    void GetDbmsLogin(CText& name, CText& user, CText& password) const;
    void GetDbmsBrand(CText& name) const { name = dbmsName_; }
    void SetDatabase(const CText& user, const CText& password, const CText& name);
    // Sets the database name the next OpenDatabase and the lists use.
    void SetDatabaseName(const CText& name) { databaseName_ = name; }
    void GetDatabase(CText& database) override;
    const CHostListArray& GetHostList() const { return hosts_; }
    int32_t GetSession() const { return session_; }
    bool IsDbmsOpen() const { return dbmsOpen_; }

    // The column type code of a DAL data type number; -1 when unknown.
    static uint32_t MapDalType(int32_t dalType);

  private:
    void ReadHostFile();
    // Submits and runs a statement; ExecuteStatement also shows the rows it changed.
    int16_t Run(const char* statement);
    // Logs on and runs the set-up script.
    int16_t LogOn();
    // A catalogue script with its placeholders replaced; false (nothing built) when a value would end a
    // quoted value of the script or the script would not fit its 255 characters.
    bool BuildScript(int16_t index, std::initializer_list<std::pair<const char*, const CText*>> values,
                     CText255& script);
    int16_t ExecuteScript(int16_t index, std::initializer_list<std::pair<const char*, const CText*>> values);
    int32_t ConvertItem(int16_t type, int16_t scale, char* buffer, uint32_t size, int32_t delivered);
    int32_t FormatTimeItem(int16_t type, char* buffer, uint32_t size);
    int32_t ListNames(int16_t script, CRecordArray<DalNameRecord>& names);

    int32_t session_ = 0;
    int16_t itemFlags_ = 0;
    CText dbmsName_;
    CText dbmsUser_;
    CText dbmsPassword_;
    CText databaseUser_;
    CText databasePassword_;
    CText databaseName_;
    CHostListArray hosts_;
    bool dbmsOpen_ = false;
    bool databaseOpen_ = false;
    bool errorTaken_ = false;
    bool libraryLoaded_ = false;
    // A count script waits to run with the next statement: the fetch window must not drop it. The end of
    // the statement it was made for does, when that statement did not carry it.
    bool countSubmitted_ = false;
};
