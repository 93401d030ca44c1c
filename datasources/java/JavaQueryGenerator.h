#pragma once
// The Java action's executor: expands the class name, server and arguments and hands itself to the Java
// data source, which asks the Java server to run the class.

#include <cstdint>

#include "datasources/generators/QueryGenerator.h"
#include "foundation/ObjectArray.h"

class TJavaQuerySpecification;

// The executor's expanded arguments, which the array owns.
class JArgumentArray : public COwningObjectArray<CText> {};

class TJavaQueryGenerator : public TQueryGenerator {
  public:
    TJavaQueryGenerator(TRequestContext* context, TJavaQuerySpecification* specification,
                        TDataSource* dataSource);

    void Prepare() override;
    int16_t Execute() override;

    const CText& GetClassName() const { return className_; }
    const CText& GetHost() const { return host_; }
    const CText& GetPort() const { return port_; }
    const JArgumentArray& GetArguments() const { return arguments_; }
    bool IsBean() const { return bean_ != 0; }

  private:
    bool IsSwitchedOff(const char* name);

    TJavaQuerySpecification* javaSpecification_;
    CText className_;
    CText host_;
    CText port_;
    JArgumentArray arguments_;
    int32_t bean_ = 0;
    bool refused_ = false;
};
