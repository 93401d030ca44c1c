/*
 * Turns the action's parameters into the values the library's query receives, then starts that
 * query. Prepare has to run before Execute, since it fills values_ and also decides refused_,
 * which makes Execute fail without reaching the library. GetStatementText shows the same expanded
 * values as text.
 */
#include "datasources/dll/NTQueryGenerator.h"

#include "datasources/DataSource.h"
#include "datasources/dll/NTDataSource.h"
#include "datasources/executors/ExecutorText.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"
#include "model/specs/DllSpecification.h"

TNTQueryGenerator::TNTQueryGenerator(TRequestContext* context, TNTQuerySpecification* specification,
                                     TDataSource* dataSource)
    : TQueryGenerator(context, specification, dataSource), dllSpecification_(specification) {}

void TNTQueryGenerator::Prepare() {
    values_.clear();
    refused_ = false;
    TServerState* server = context_ != nullptr ? context_->GetServerState() : nullptr;
    // Without a server state the switch is not read and the action goes ahead.
    if (server != nullptr) {
        CText value;
        server->GetVariableValue(context_, CText("externalSwitch"), CText("system"), value);
        if (value.EqualCase(CText("off"), true) || value.EqualCase(CText("OFF"), true)) {
            context_->ReportError(DataSourceStatus::ActionDisabled, "External action not available");
            refused_ = true;
            return;
        }
    }
    TIListImp<TNTExternalParameter>& parameters = dllSpecification_->GetParameterList();
    for (uint32_t i = 0; i < parameters.GetCount(); ++i) {
        CText value = parameters.GetAt(i)->value;
        // An empty value has no tags to expand and keeps its state: one with text is sent as an
        // empty string, one without as null.
        if (!value.IsEmpty() && context_ != nullptr) context_->ExpandMetaTags(value, -1, 0, 1, 1, 0);
        // A value that never held characters reaches the library as a null pointer.
        if (value.GetText() == nullptr)
            values_.emplace_back(std::nullopt);
        else
            values_.emplace_back(Bytes(value));
    }
}

int16_t TNTQueryGenerator::Execute() {
    auto* library = dynamic_cast<TNTDataSource*>(dataSource_);
    if (library == nullptr || refused_) return DataSourceStatus::General;
    if (RequestStopped(context_)) return kRequestStoppedStatus;
    return library->Run(values_);
}

void TNTQueryGenerator::GetStatementText(CText& text) {
    std::string statement;
    // A null value shows as an empty one: "a" followed by null gives "a; ; ".
    for (const auto& value : values_) statement += value.value_or(std::string()) + "; ";
    text = ToText(statement);
}
