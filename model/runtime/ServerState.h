#pragma once

#include <cstdint>

class CText;
class TRequestContext;
class VariableAttributes;

// The server's state as the model and the data sources see it: configuration and variables across
// requests. Implemented by the server's engine; the host operations by the web server that embeds it.
class TServerState {
  public:
    virtual ~TServerState() = default;

    // The text value of a configuration variable (scope "system") or of a variable; empty when unset.
    virtual int16_t GetVariableValue(TRequestContext* context, const CText& name, const CText& scope,
                                     CText& value) = 0;
    // attributes (a cookie's expiry, path, ...) may be null.
    virtual int16_t AssignVariable(TRequestContext* context, const CText& name, const CText& scope,
                                   const CText& value, const VariableAttributes* attributes) = 0;

    // Host: true when memory is short.
    virtual bool IsMemoryLow() = 0;
    // The configured "dataSourceLife" in hours.
    virtual int32_t GetDataSourceLife() = 0;
    // Host: the server's domain name.
    virtual void GetDomainName(CText& name) = 0;
    // Host: the yield threshold of the DLL action in milliseconds.
    virtual int32_t GetYieldThreshold() = 0;
};
