#pragma once
// A DLL action's executor: expands the action's parameter values and hands them to the library's query.

#include "datasources/dll/ExtEventExecutor.h"
#include "datasources/generators/QueryGenerator.h"

class TNTQuerySpecification;

class TNTQueryGenerator : public TQueryGenerator {
  public:
    TNTQueryGenerator(TRequestContext* context, TNTQuerySpecification* specification,
                      TDataSource* dataSource);

    void Prepare() override;
    int16_t Execute() override;
    // Each value followed by "; ".
    void GetStatementText(CText& text) override;

  private:
    TNTQuerySpecification* dllSpecification_;
    TExtEventExecutor::Parameters values_;
    bool refused_ = false;
};
