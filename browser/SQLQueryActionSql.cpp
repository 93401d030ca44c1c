// The SQL of a database action in the query tool: the action's executor builds its statement on the
// tool's data source and is deleted without running.

#include "actions/ActionItem.h"
#include "browser/SQLQueryDocument.h"
#include "browser/resources/SQLQueryIds.h"
#include "datasources/DataSource.h"
#include "model/QuerySpecification.h"
#include "model/runtime/QueryGenerator.h"
#include "platform/MessageBox.h"

namespace {

constexpr qsizetype kMostNameCharacters = 255;

}  // namespace

void CSQLQueryDocument::GenerateActionSql(TQuerySpecification* specification, ActionSqlReady ready) {
    if (IsRunning()) {
        // The data source belongs to the running statement.
        MessageBeep();
        return;
    }
    if (specification == nullptr) return;
    const std::unique_ptr<CDSPref> descriptor = MakeDSPrefFromSpec(*specification);
    if (!descriptor || descriptor->IsUnset() || descriptor->IsSame(&descriptor_))
        return BuildActionSql(*specification, ready);
    // The switch may wait for a commit, during which the action (or the drop that brought it) can go.
    std::shared_ptr<TQuerySpecification> copy(CloneUnlinked(*specification));
    if (!copy) return;
    SetDataSource(*descriptor, [this, copy, ready = std::move(ready)] { BuildActionSql(*copy, ready); });
}

void CSQLQueryDocument::BuildActionSql(TQuerySpecification& specification, const ActionSqlReady& ready) {
    statementText_.clear();
    statementEncoding_ = TextEncoding::Utf8;
    LogActionHeader(specification);
    if (std::unique_ptr<IQueryGenerator> executor = CreateActionExecutor(specification)) {
        executor->Prepare();
        CText statement;
        executor->GetStatementText(statement);
        statementText_ = TextToString(statement);
        statementEncoding_ = EncodingOf(statement);
        if (!statementText_.isEmpty()) AddLogLine(statementText_);
    }
    ready(statementText_, statementEncoding_);
}

void CSQLQueryDocument::LogActionHeader(TQuerySpecification& specification) {
    CText name;
    specification.GetName(name);
    actionName_ = TextToString(name).left(kMostNameCharacters);
    AddLogLine(LoadResourceString(SQLQueryIds::IDS_LOG_ACTION_HEADER).arg(actionName_));
}

std::unique_ptr<IQueryGenerator> CSQLQueryDocument::CreateActionExecutor(TQuerySpecification& specification) {
    if (!dataSource_) {
        AddError(-4);
        return nullptr;
    }
    return specification.CreateGenerator(nullptr, dataSource_.get());
}
