#pragma once
// The Begin and End Transaction actions' executor. Opening is the work of the Begin action's
// specification and data source; this executor ends the request's transaction.

#include "datasources/generators/QueryGenerator.h"

class TSQLTransactionGenerator : public TSQLQueryGenerator {
  public:
    TSQLTransactionGenerator(TRequestContext* context, TQuerySpecification* specification,
                             TDataSource* dataSource);

    void SetCommit(uint8_t flag) { commit_ = flag; }

  protected:
    // End Transaction: -101 when the commit or rollback failed (the data source's errors tell why), so
    // that the action never shows work as kept that the server refused.
    int16_t Run() override;

  private:
    uint8_t commit_ = 0;
};
