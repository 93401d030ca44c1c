#pragma once
// The data source of kind 'oci ': an Oracle server through the version 7 call interface of the client
// library loaded at run time. One cursor in non-blocking mode serves every statement; the data source
// describes and defines the select-list items itself and lists tables and columns from the catalog views.

#include <cstdint>
#include <memory>
#include <vector>

#include "datasources/DataSource.h"
#include "platform/oci/OciInterface.h"

// True when the client library and its entry points are loaded.
bool IsOciLibraryLoaded();
// Unloads the client library (at exit); the next data source loads it again.
void FreeOciLibrary();

// One logon: logs on when constructed, off when destroyed.
class TOCIConnection {
  public:
    explicit TOCIConnection(const CText& connectString);
    virtual ~TOCIConnection();
    TOCIConnection(const TOCIConnection&) = delete;
    TOCIConnection& operator=(const TOCIConnection&) = delete;

    bool IsLoggedOn() const { return loggedOn_; }
    OciLogonDataArea* GetLogon() { return &logon_; }

  private:
    OciLogonDataArea logon_{};
    uint8_t hostArea_[kOciHostDataAreaSize] = {};
    CText connectString_;
    bool loggedOn_ = false;
};

// The output buffers of one select-list item; either may be null.
class OCIDefine {
  public:
    OCIDefine() = default;
    virtual ~OCIDefine() = default;
    void FreeBuffers();

    std::unique_ptr<uint8_t[]> shortValue;
    std::unique_ptr<uint8_t[]> longValue;
    uint32_t longSize = 0;   // bytes of the long buffer, with its length prefix
    uint32_t shortSize = 0;  // bytes of the short buffer
};

class TOCIDataSource : public TDataSource {
  public:
    // Loads the client library when the process has none yet.
    TOCIDataSource(TRequestContext* context, const char* name, const char* database);
    ~TOCIDataSource() override;

    int16_t Connect(bool inTransaction) override;
    int16_t Disconnect(int32_t argument) override;
    int16_t ExecuteStatement(const char* statement) override;
    int16_t ExecuteCountStatement(const char* statement) override;
    int16_t Commit() override;
    int16_t Rollback() override;
    int16_t GetColumnData(char* buffer, uint32_t size, int32_t& length) override;
    bool IsRowComplete() override;
    int16_t FinishCount() override;
    int16_t FetchRow() override;
    void EndStatement(int16_t status) override;
    bool CanBeginTransaction() override;
    bool CheckConnection() override;
    void SetFetchWindow(const CText& firstRow, const CText& maximumRows) override;
    void CancelStatement() override;
    void AppendNullLiteral(CText& text) override;
    void ResetStatement() override;
    void OpenTransactionState(uint8_t mode, int32_t isolation) override;
    bool RestoreTransactionMode() override;
    int16_t BeginTransaction() override;
    bool BindParameter(CText& value, uint32_t typeCode) override;
    void MakeDateLiteral(CText& value, const CText& format) override;
    void MakeTimeLiteral(CText& value, const CText& format) override;
    void MakeTimestampLiteral(CText& value, const CText& format) override;
    void GetTypeName(CText& name) override;
    uint32_t GetKindCode() override;
    void GetDbmsName(CText& name) override;
    int16_t NextErrorRecord(TErrorRecord& record) override;
    int32_t GetAffectedRows() override;
    int32_t ListTables(CTableCatalogArray& tables, const char* filter) override;
    int32_t ListColumns(const TTableCatalogRecord& table, CColumnCatalogArray& columns) override;
    int32_t DescribeResultColumns(CColumnCatalogArray& columns) override;
    bool IsConnected() override;

    // Closes the cursor and logs off.
    int16_t Logoff();
    // Parses, binds, describes and defines, and executes a statement.
    int16_t ExecuteOCI(const char* statement);
    // The column type code of an Oracle type name ('vcha' for any unknown name).
    static uint32_t TypeCodeFromName(const CText& name);

  private:
    // ExecuteOCI's work, the statement's own literals bound after the values bound before it.
    int16_t ParseBindAndExecute(const char* statement);

    struct DescribeRecord {
        int32_t databaseSize = 0;
        int16_t internalType = 0;
        char name[200] = {};
        int32_t nameLength = 200;
        int32_t displaySize = 0;
        int16_t precision = 0;
        int16_t scale = 0;
        int16_t nullsAllowed = 0;
    };
    struct DefineRecord {
        OCIDefine define;
        uint8_t date[7] = {};
        int16_t indicator = 0;
        uint16_t returnedLength = 0;
        uint16_t returnCode = 0;
    };

    // Repeats a call while the server answers that it would block, letting a request context run meanwhile.
    template <typename Call>
    int Repeat(Call call) {
        int result;
        while ((result = call()) == -OciCode::WouldBlock) YieldOrBreak();
        return result;
    }
    void YieldOrBreak();
    OciLogonDataArea* Logon();
    int16_t ExecuteImmediately(const char* statement);
    int16_t ReadVersion();
    void FetchErrorMessage(int32_t returnCode);
    void BindLongLiterals(CText& statement);
    int16_t BindParameters();
    int16_t DescribeAndDefine();
    int16_t DefineItem(int position, DescribeRecord& describe, DefineRecord& define);
    // 0 a row, 100 no more rows, -1 a failure, -100 no entry.
    int16_t FetchOneRow();
    int16_t CountSelectItems();
    int16_t ReadDefinedItem(int32_t position, char* buffer, uint32_t size, int32_t& length);
    int32_t FormatDate(char* buffer, uint32_t size);
    // Fetches a catalog query into the attached array; its row count, 0 when it failed.
    int32_t FetchCatalogRows(const CText& statement);
    bool ResolveSynonym(const TTableCatalogRecord& table, CText& owner, CText& name);

    CText statementText_;
    CText dbmsName_;
    CText dbmsVersion_;
    int16_t columnCount_ = -1;
    int16_t columnPosition_ = 0;
    std::unique_ptr<TOCIConnection> connection_;
    OciCursorDataArea cursor_{};
    int32_t definedItemCount_ = 0;
    bool statementActive_ = false;
    char errorMessage_[512] = {};
    int32_t errorMessageLength_ = 0;
    int32_t errorCode_ = 0;
    std::vector<DescribeRecord> describes_;
    std::vector<std::unique_ptr<DefineRecord>> defines_;
    bool loggedOn_ = false;
    bool cursorOpen_ = false;
    uint32_t firstRow_ = 0;
    uint32_t maximumRows_ = 0;
};
