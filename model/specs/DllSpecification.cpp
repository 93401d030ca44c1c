/*
 * Ties an external action to a user's library by asking the data source services for a data source
 * over the library path and for a generator. LibraryPath is the one place where the path is worked
 * out, so creating a data source and matching an existing one compare the same text. Target and
 * parameters live in the base class, and the list handed out here is a copy built on request.
 */
#include "model/specs/DllSpecification.h"

#include "model/runtime/DataSourceInterface.h"
#include "model/runtime/DataSourceServices.h"
#include "model/runtime/QueryGenerator.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"

namespace {

constexpr uint32_t kDllDataSourceKind = FourCC("aevt");
// Passed as the threshold when there is no request context or the context has no server state.
constexpr int32_t kDataSourceOwnYieldThreshold = -1;

}  // namespace

TNTQuerySpecification::TNTQuerySpecification()
    : TExternalQuerySpecification(FourCC("adll"), sizeof(TNTQuerySpecification)) {}

TIListImp<TNTExternalParameter>& TNTQuerySpecification::GetParameterList() {
    // The list is a member reused by each call, so a second call empties the list an earlier
    // caller still refers to.
    parameterList_.RemoveAll();
    CExternalParameterArray parameters;
    GetParameters(parameters);
    for (uint32_t i = 0; i < parameters.GetCount(); ++i) {
        const ExternalParameter& pair = *parameters.GetAt(i);
        parameterList_.Insert(new TNTExternalParameter{pair.keyword, pair.value});
    }
    return parameterList_;
}

TQuerySpecification* TNTQuerySpecification::Clone(TQuerySpecification* target) const {
    // The new object is made here because the base would otherwise create one of its own class.
    // parameterList_ is not copied, since GetParameterList rebuilds it.
    return TExternalQuerySpecification::Clone(target != nullptr ? target : new TNTQuerySpecification());
}

CText TNTQuerySpecification::LibraryPath(TRequestContext* context) const {
    CText path;
    GetTarget(path);
    if (context != nullptr) context->ExpandMetaTags(path, -1, 0, 0, 1, 0);
    return path;
}

std::unique_ptr<IDataSource> TNTQuerySpecification::CreateDataSource(TRequestContext* context) {
    IDataSourceServices* services = GetDataSourceServices();
    if (services == nullptr) return nullptr;
    int32_t yieldThreshold = kDataSourceOwnYieldThreshold;
    if (context != nullptr && context->GetServerState() != nullptr) {
        yieldThreshold = context->GetServerState()->GetYieldThreshold();
    }
    return services->CreateDllDataSource(context, LibraryPath(context), yieldThreshold);
}

bool TNTQuerySpecification::MatchesDataSource(IDataSource* dataSource, TRequestContext* context) {
    // The kind is tested before the name, so a source of another kind with the same name is no
    // match.
    if (dataSource == nullptr || dataSource->GetKindCode() != kDllDataSourceKind) return false;
    CText library;
    dataSource->GetName(library);
    return library.EqualCase(LibraryPath(context), true);
}

std::unique_ptr<IQueryGenerator> TNTQuerySpecification::CreateGenerator(TRequestContext* context,
                                                                        IDataSource* dataSource) {
    IDataSourceServices* services = GetDataSourceServices();
    return services != nullptr ? services->CreateDllGenerator(context, this, dataSource) : nullptr;
}

void TNTQuerySpecification::GetLabel(CText& label, CText& detail) const {
    label = "[DLL External Action] ";
    detail = "";
}
