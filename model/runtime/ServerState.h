#pragma once

#include <cstdint>

class CText;
class TRequestContext;

// The server's state as the model and the data sources see it: configuration and variables across
// requests. Implemented by the server's engine.
class TServerState {
  public:
    virtual ~TServerState() = default;

    // The text value of a configuration variable (scope "system") or of a variable; empty when unset.
    virtual int16_t GetVariableValue(TRequestContext* context, const CText& name, const CText& scope,
                                     CText& value) = 0;
    virtual int16_t AssignVariable(TRequestContext* context, const CText& name, const CText& scope,
                                   const CText& value, int32_t option) = 0;

    virtual bool IsLowOnMemory() = 0;
    // The configured "dataSourceLife" in hours.
    virtual int32_t GetDataSourceLife() = 0;
    virtual void GetDomainName(CText& name) = 0;
    // The yield threshold of the DLL action in milliseconds.
    virtual int32_t GetYieldThreshold() = 0;
};
