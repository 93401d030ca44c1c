#pragma once
// The Java action's data source: asks the Java server to run a class over a small binary protocol and
// reads the rows it answers with. A connection lasts one execution.

#include <string>

#include "datasources/DataSource.h"
#include "foundation/Socket.h"

class TJavaQueryGenerator;

class TJavaDataSource : public TDataSource, public SocClient {
  public:
    // Checked before anything is sent: the protocol's counts and lengths cannot carry more.
    static constexpr uint32_t kMaximumArguments = 255;
    static constexpr uint32_t kMaximumStringLength = 65535;
    static constexpr uint32_t kMaximumServerMessage = 511;

    TJavaDataSource(TRequestContext* context, const char* name, const char* database);
    ~TJavaDataSource() override;

    // Runs the executor's request through the data source's statement cycle.
    int16_t Run(const TJavaQueryGenerator& request);

    int16_t ExecuteStatement(const char* statement) override;
    int16_t PollExecution() override { return 0; }
    int16_t GetColumnData(char* buffer, uint32_t size, int32_t& length) override;
    bool IsRowComplete() override { return columnIndex_ >= columnCount_; }
    int16_t FetchRow() override;
    void GetTypeName(CText& name) override { name = "JAS"; }
    uint32_t GetKindCode() override;
    int16_t NextErrorRecord(TErrorRecord& record) override;

  private:
    int16_t Request(const TJavaQueryGenerator& request);
    bool IsSendable(const TJavaQueryGenerator& request);
    bool SendInt32(int32_t value);
    bool SendByte(uint8_t value);
    bool SendString(const CText& text);
    bool ReceiveInt32(int32_t& value);
    // Reads a string of length bytes, keeping at most limit of them; the rest is read and dropped.
    bool ReceiveString(int32_t length, uint32_t limit, std::string& value);
    int16_t ReceiveAcknowledgement();
    int16_t Fail(int32_t code, const char* text);
    void CloseConnection();

    const TJavaQueryGenerator* pending_ = nullptr;
    int32_t errorCode_ = 0;
    std::string errorText_;
    int32_t rowsRead_ = 0;
    int32_t columnIndex_ = 0;
    int32_t rowCount_ = 0;
    int32_t columnCount_ = 0;
    bool connected_ = false;
};
