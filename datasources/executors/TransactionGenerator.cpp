/*
 * Ends the request's open transaction for an End Transaction action, by commit or by rollback as
 * the commit flag says; for other specifications Run does nothing and returns 0.
 */
#include "datasources/executors/TransactionGenerator.h"

#include "datasources/DataSource.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/runtime/RequestContext.h"

TSQLTransactionGenerator::TSQLTransactionGenerator(TRequestContext* context,
                                                   TQuerySpecification* specification,
                                                   TDataSource* dataSource)
    : TSQLQueryGenerator(context, specification, dataSource) {
    returnsRows_ = false;
}

int16_t TSQLTransactionGenerator::Run() {
    if (specification_ == nullptr || specification_->GetTypeCode() != FourCC("endt")) return 0;
    const bool failed =
        dataSource_ != nullptr && dataSource_->InTransaction() && !dataSource_->EndTransaction(commit_ != 0);
    // The flag is cleared after a failed end too. Having no transaction to end counts as success.
    if (context_ != nullptr) context_->SetTransactionOpen(false);
    return failed ? DataSourceStatus::General : DataSourceStatus::Success;
}
