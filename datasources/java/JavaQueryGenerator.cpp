/*
 * Turns a Java action's specification into a ready request and starts it. Prepare first checks two
 * server switches and then stores expanded copies of the class name, host, port and arguments in
 * the members; Execute passes the whole object to the data source. Prepare must therefore run
 * before Execute, and its refusal is carried over in refused_.
 */
#include "datasources/java/JavaQueryGenerator.h"

#include "datasources/DataSource.h"
#include "datasources/java/JavaDataSource.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"
#include "model/specs/JavaSpecification.h"

TJavaQueryGenerator::TJavaQueryGenerator(TRequestContext* context, TJavaQuerySpecification* specification,
                                         TDataSource* dataSource)
    : TQueryGenerator(context, specification, dataSource), javaSpecification_(specification) {}

// Without a server state nothing counts as switched off.
bool TJavaQueryGenerator::IsSwitchedOff(const char* name) {
    TServerState* server = context_->GetServerState();
    if (server == nullptr) return false;
    CText value;
    server->GetVariableValue(context_, CText(name), CText("system"), value);
    return value.EqualCase(CText("off"), true) || value.EqualCase(CText("OFF"), true);
}

void TJavaQueryGenerator::Prepare() {
    refused_ = IsSwitchedOff("javaSwitch") || IsSwitchedOff("externalSwitch");
    if (refused_) {
        context_->ReportError(DataSourceStatus::ActionDisabled, "Java action not available");
        return;
    }
    javaSpecification_->GetClassName(className_);
    context_->ExpandMetaTags(className_, -1, 0, 0, 1, 0);
    bean_ = javaSpecification_->GetKind() == kJavaBeanKind ? 1 : 0;
    CText text;
    javaSpecification_->GetHost(text);
    context_->ExpandMetaTags(text, -1, 0, 0, 1, 0);
    // An empty expansion leaves the earlier host in place, and the port follows the same rule.
    if (!text.IsEmpty()) host_ = text;
    javaSpecification_->GetPort(text);
    context_->ExpandMetaTags(text, -1, 0, 0, 1, 0);
    if (!text.IsEmpty()) port_ = text;
    CTextArray arguments;
    javaSpecification_->GetArguments(arguments);
    // Clears the arguments of an earlier Prepare, which would otherwise stay ahead of the new
    // ones.
    arguments_.DeleteAll();
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) {
        auto* argument = new CText(*arguments.GetAt(i));
        context_->ExpandMetaTags(*argument, -1, 0, 0, 1, 0);
        arguments_.Add(argument);
    }
    arguments.DeleteAll();
}

int16_t TJavaQueryGenerator::Execute() {
    auto* server = dynamic_cast<TJavaDataSource*>(dataSource_);
    // The cast yields null when the data source is of another kind.
    if (server == nullptr || refused_) return DataSourceStatus::General;
    if (RequestStopped(context_)) return kRequestStoppedStatus;
    return server->Run(*this);
}
