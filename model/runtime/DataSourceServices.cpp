#include "model/runtime/DataSourceServices.h"

#include <atomic>

namespace {
std::atomic<IDataSourceServices*> installedServices{nullptr};
}

void SetDataSourceServices(IDataSourceServices* services) {
    installedServices.store(services);
}

IDataSourceServices* GetDataSourceServices() {
    return installedServices.load();
}
