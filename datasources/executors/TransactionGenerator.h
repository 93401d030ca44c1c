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
    // Always 0: a failed commit or rollback shows in the data source's errors.
    int16_t Run() override;

  private:
    uint8_t commit_ = 0;
};
