#include "shell/services/DataSourceBrowserServices.h"

#include "model/specs/SourceSpecification.h"

namespace {
IDataSourceBrowser* dataSourceBrowser = nullptr;
}  // namespace

void SetDataSourceBrowser(IDataSourceBrowser* browser) {
    dataSourceBrowser = browser;
}

IDataSourceBrowser* GetDataSourceBrowser() {
    return dataSourceBrowser;
}

bool GetActionDataSource(TQuerySpecification* specification, DataSourceRecord& record) {
    auto* source = dynamic_cast<TSourceSpecification*>(specification);
    if (!source) return false;
    record = DataSourceRecord{};
    // Reading the record of a default-source action would resolve it and cut it from the document.
    if (source->GetDataSourceType(false) != kDefaultDataSourceKind) record = *source->GetDataSourceRecord();
    return true;
}
