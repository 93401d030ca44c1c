#pragma once
// The Mail action's data source: one SMTP dialogue per execution; each reply line the server sent
// becomes a result row of one column.

#include <string>
#include <vector>

#include "datasources/DataSource.h"
#include "foundation/Socket.h"

class TEmailQueryGenerator;

class TEmailDataSource : public TDataSource, public SocClient {
  public:
    TEmailDataSource(TRequestContext* context, const char* name, const char* database);
    ~TEmailDataSource() override;

    // Holds the dialogue for mail through the data source's statement cycle.
    int16_t Send(const TEmailQueryGenerator& mail);

    // The dialogue of the mail handed to Send; 0 without one.
    int16_t ExecuteStatement(const char* statement) override;
    int16_t GetColumnData(char* buffer, uint32_t size, int32_t& length) override;
    bool IsRowComplete() override { return columnsRead_ > 0; }
    int16_t FetchRow() override;
    void GetTypeName(CText& name) override { name = "EMail"; }
    uint32_t GetKindCode() override;

    const std::vector<std::string>& GetReplies() const { return replies_; }

  private:
    int16_t Converse(const TEmailQueryGenerator& mail);
    bool OpenConnection(const TEmailQueryGenerator& mail);
    // Sends a command (unless null) and reads one reply line; true when it carries expected or a 2xx/3xx
    // code.
    bool Exchange(const std::string* command, int32_t expected);
    int16_t FailConnection(const TEmailQueryGenerator& mail);

    const TEmailQueryGenerator* pending_ = nullptr;
    bool connected_ = false;
    uint32_t rowsRead_ = 0;
    int32_t columnsRead_ = 0;
    std::vector<std::string> replies_;
    bool finished_ = false;
};
