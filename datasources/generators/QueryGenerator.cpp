#include "datasources/generators/QueryGenerator.h"

#include "datasources/DataSource.h"
#include "model/runtime/RequestContext.h"

TQueryGenerator::TQueryGenerator(TRequestContext* context, TQuerySpecification* specification,
                                 TDataSource* dataSource)
    : context_(context), specification_(specification), dataSource_(dataSource) {}

int16_t TQueryGenerator::Execute() {
    return DataSourceStatus::General;
}

void TQueryGenerator::GetStatementText(CText& text) {
    text = "";
}

Array* TQueryGenerator::FetchResultsInto(Array* variable) {
    if (dataSource_ == nullptr) return variable;
    dataSource_->AttachArray(variable);
    dataSource_->FetchAll();
    // The store may have replaced the array while growing it.
    Array* fetched = dataSource_->GetAttachedArray();
    dataSource_->AttachArray(nullptr);
    return fetched;
}

TSQLQueryGenerator::TSQLQueryGenerator(TRequestContext* context, TQuerySpecification* specification,
                                       TDataSource* dataSource)
    : TQueryGenerator(context, specification, dataSource) {}

void TSQLQueryGenerator::Prepare() {
    statement_ = "";
    if (dataSource_ != nullptr) dataSource_->SetCountWanted(false);
}

int16_t TSQLQueryGenerator::Execute() {
    if (context_ != nullptr) context_->SetCurrentSql(statement_);
    if (dataSource_ == nullptr) return DataSourceStatus::General;
    return dataSource_->Execute(statement_.GetText() ? statement_.GetText() : "");
}

bool TSQLQueryGenerator::ApplyFetchWindow(CText startRow, CText& maximum) {
    if (context_ != nullptr && !startRow.IsEmpty()) context_->ExpandMetaTags(startRow, -1, 0, 0, 1, 0);
    if (startRow.ToUnsigned() == 0) startRow = "1";
    if (context_ != nullptr && !maximum.IsEmpty()) context_->ExpandMetaTags(maximum, -1, 0, 0, 1, 0);
    const bool accepted = maximum.ToUnsigned() < 0x80000000u;
    if (!accepted) maximum = "";
    if (dataSource_ != nullptr) dataSource_->SetFetchWindow(startRow, maximum);
    return accepted;
}

void SplitAtChar(const CText& source, CText& first, CText& second, char separator, bool forward) {
    first = "";
    second = "";
    const uint32_t count = source.GetCharacterCount();
    const char* text = source.GetText();
    auto split = [&](uint32_t at) {
        first.Assign(text, at);
        second.Assign(text + at + 1, count - at - 1);
    };
    if (forward) {
        first = source;
        for (uint32_t i = 1; i < count; ++i) {
            if (text[i] == separator) return split(i);
        }
        return;
    }
    second = source;
    for (uint32_t i = count; i-- > 0;) {
        if (text[i] == separator) return split(i);
    }
}
