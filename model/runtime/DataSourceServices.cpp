/*
 * Keeps the installed data source services in one atomic pointer and gives the External actions'
 * factory methods default bodies that make nothing.
 */
#include "model/runtime/DataSourceServices.h"

#include <atomic>

namespace {
std::atomic<IDataSourceServices*> installedDataSourceServices{nullptr};
}

// Only the pointer is swapped: the previous object is not deleted, and callers that already
// fetched it go on using it.
void SetDataSourceServices(IDataSourceServices* services) {
    installedDataSourceServices.store(services);
}

IDataSourceServices* GetDataSourceServices() {
    return installedDataSourceServices.load();
}

// Not pure virtual, so an implementation without this back end need not override it; callers must
// test the result for null.
std::unique_ptr<IDataSource> IDataSourceServices::CreateDllDataSource(TRequestContext*, const CText&,
                                                                      int32_t) {
    return nullptr;
}

std::unique_ptr<IQueryGenerator> IDataSourceServices::CreateDllGenerator(TRequestContext*,
                                                                         TNTQuerySpecification*,
                                                                         IDataSource*) {
    return nullptr;
}

std::unique_ptr<IDataSource> IDataSourceServices::CreateJavaDataSource(TRequestContext*) {
    return nullptr;
}

std::unique_ptr<IQueryGenerator> IDataSourceServices::CreateJavaGenerator(TRequestContext*,
                                                                          TJavaQuerySpecification*,
                                                                          IDataSource*) {
    return nullptr;
}
