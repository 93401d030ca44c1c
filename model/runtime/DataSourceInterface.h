#pragma once

#include <cstdint>

class CText;

// What the model asks of an open data source. The data sources implement it.
class IDataSource {
  public:
    virtual ~IDataSource() = default;

    // The four-character kind code ('odbc', 'oci ', 'dal ', ...).
    virtual uint32_t GetKindCode() = 0;
    // The connection name (ODBC data-source name, Oracle service, DAL host).
    virtual void GetName(CText& name) = 0;
    virtual void GetDatabase(CText& database) = 0;
    virtual void GetLogin(CText& user, CText& password) = 0;
    virtual void SetLogin(const CText& user, const CText& password) = 0;
    virtual bool IsConnected() = 0;
    // Switches the connection to the named database; 0 on success.
    virtual int16_t SelectDatabase(const CText& database) = 0;
    // True when a transaction begun on the connection now would be this data source's alone.
    virtual bool CanBeginTransaction() = 0;
    // Records the transaction settings used by the next BeginTransaction.
    virtual void OpenTransactionState(uint8_t rollbackOnError, int32_t isolation) = 0;
    virtual int16_t BeginTransaction() = 0;
};
