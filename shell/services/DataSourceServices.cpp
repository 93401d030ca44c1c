/*
 * Keeps one non-owning pointer: setting replaces the previous one, which is not deleted here.
 */
#include "shell/services/DataSourceServices.h"

namespace {
IDataSourceServices* dataSourceServices = nullptr;
}  // namespace

void SetDataSourceServices(IDataSourceServices* services) {
    dataSourceServices = services;
}

IDataSourceServices* GetDataSourceServices() {
    return dataSourceServices;
}
