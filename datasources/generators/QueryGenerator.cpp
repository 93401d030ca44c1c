/*
 * Holds the common run of an action's executor and the handling of its fetch window. Prepare
 * clears the last statement and its refusal, a derived class then fills statement_ or calls
 * Refuse, and Execute runs the statement or reports the reason. Values bound on the shared data
 * source belong to one prepared statement, so mayHoldState_ records whether this executor may
 * still have to drop them.
 */
#include "datasources/generators/QueryGenerator.h"

#include "datasources/DataSource.h"
#include "model/TagIterator.h"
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

// The array is only lent to the data source and taken back at the end. Callers must go on with the
// returned pointer, not the one they passed.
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

TSQLQueryGenerator::~TSQLQueryGenerator() {
    // An executor that has run, or was never prepared, leaves the data source alone: another
    // statement may have bound its own values there since.
    if (mayHoldState_) DropStatementState();
}

void TSQLQueryGenerator::DropStatementState() {
    if (dataSource_ != nullptr) {
        dataSource_->DropParameters();
        dataSource_->DropPendingCount();
    }
    mayHoldState_ = false;
}

void TSQLQueryGenerator::Prepare() {
    statement_ = "";
    refusal_ = "";
    // Sets mayHoldState_ to false, so the flag is raised after it. An override has to bind its
    // values after this method, or they are dropped here.
    DropStatementState();
    mayHoldState_ = true;
    if (dataSource_ != nullptr) dataSource_->SetCountWanted(false);
}

int16_t TSQLQueryGenerator::Execute() {
    // A destructor does the clean-up, so it also happens when Run throws.
    struct DropOnExit {
        TSQLQueryGenerator& generator;
        ~DropOnExit() { generator.DropStatementState(); }
    } dropOnExit{*this};
    return Run();
}

int16_t TSQLQueryGenerator::Run() {
    if (RequestStopped(context_)) return kRequestStoppedStatus;
    // Refused statements end here, before their text is handed to the context as the current SQL.
    if (IsRefused()) return FailRefused();
    if (context_ != nullptr) context_->SetCurrentSql(statement_);
    if (dataSource_ == nullptr) return DataSourceStatus::General;
    return dataSource_->Execute(statement_);
}

void TSQLQueryGenerator::GetStatementText(CText& text) {
    text = IsRefused() ? CText() : statement_;
}

void TSQLQueryGenerator::Refuse(const CText& reason) {
    // An empty reason would not refuse anything, since IsRefused looks at this text.
    if (refusal_.IsEmpty()) refusal_ = reason;
}

int16_t TSQLQueryGenerator::Fail(const char* reason) {
    if (context_ != nullptr) context_->ReportError(DataSourceStatus::General, reason);
    return dataSource_ != nullptr ? dataSource_->EndRefusedStatement() : DataSourceStatus::General;
}

bool TSQLQueryGenerator::Expand(CText& text) {
    if (context_ == nullptr || text.IsEmpty()) return false;
    // Looked up before the expansion, which replaces the tags it searches for.
    const bool holdsTag = HoldsMetaTag(text);
    context_->ExpandMetaTags(text, -1, 0, 0, 1, 0);
    return holdsTag;
}

bool HoldsMetaTag(const CText& text) {
    CText scanned = text;
    CTagIterator scanner(scanned);
    return scanner.Next();
}

// " -12 " and "   " pass; "+", "1 2" and "1.5" do not.
bool IsWholeNumberText(const CText& text) {
    const char* bytes = text.GetText();
    const uint32_t count = text.GetCharacterCount();
    uint32_t at = 0;
    while (at < count && bytes[at] == ' ') ++at;
    if (at == count) return true;
    if (bytes[at] == '+' || bytes[at] == '-') ++at;
    const uint32_t digits = at;
    while (at < count && bytes[at] >= '0' && bytes[at] <= '9') ++at;
    if (at == digits) return false;
    while (at < count && bytes[at] == ' ') ++at;
    return at == count;
}

namespace {

// FetchWindowRefusal spells this number out, so the two change together. Being below kNoRowLimit,
// it also keeps a typed number from reading as no limit.
constexpr uint32_t kLargestRow = 0x7FFFFFFFu;
// A blank maximum: every row.
constexpr uint32_t kNoRowLimit = 0xFFFFFFFFu;
constexpr const char* kMaximumRowsName = "The maximum number of rows";

// The row number a fetch-window text gives: its default when blank, 0 when it is no whole number from 1
// to kLargestRow.
uint32_t RowNumber(const CText& text, uint32_t blank) {
    if (!IsWholeNumberText(text)) return 0;
    CText trimmed = text;
    trimmed.TrimSpaces(false);
    trimmed.TrimSpaces(true);
    if (trimmed.IsEmpty()) return blank;
    const char* bytes = trimmed.GetText();
    if (bytes[0] == '-') return 0;
    uint64_t number = 0;
    for (uint32_t i = bytes[0] == '+' ? 1 : 0; i < trimmed.GetCharacterCount(); ++i) {
        number = number * 10 + static_cast<uint32_t>(bytes[i] - '0');
        // Leaving at the first excess keeps the 64-bit number from overflowing, however many
        // digits follow.
        if (number > kLargestRow) return 0;
    }
    return static_cast<uint32_t>(number);
}

CText FetchWindowRefusal(const char* what, const CText& value) {
    CText reason(what);
    reason += " \"";
    reason += value;
    reason += "\" is not a whole number from 1 to 2147483647: the action was not run.";
    return reason;
}

}  // namespace

// Takes a copy, so the stored text stays as it is. A stored start row "0" gives 1, while a "0"
// from the request refuses the statement. The default is returned then too, so callers look at
// IsRefused.
uint32_t TSQLQueryGenerator::WindowRow(CText text, uint32_t blank, const char* what) {
    const bool fromRequest = Expand(text);
    const uint32_t row = RowNumber(text, blank);
    if (row != 0) return row;
    // Saved files hold a start row of 0 and a maximum of 0 or less, read as the first row and no limit.
    if (fromRequest) Refuse(FetchWindowRefusal(what, text));
    return blank;
}

uint32_t TSQLQueryGenerator::StartRowNumber(const CText& startRow) {
    return WindowRow(startRow, 1, "The start row");
}

void TSQLQueryGenerator::ShowStartRow(const CText& startRow) {
    if (context_ == nullptr) return;
    CText row;
    row.AppendUnsignedLong(StartRowNumber(startRow));
    context_->SetStartRow(row);
}

void TSQLQueryGenerator::CheckMaximumRows(const CText& maximum) {
    // The row is not needed, only the refusal it may cause.
    WindowRow(maximum, kNoRowLimit, kMaximumRowsName);
}

void TSQLQueryGenerator::ApplyFetchWindow(const CText& startRow, const CText& maximum) {
    const uint32_t first = StartRowNumber(startRow);
    const uint32_t rows = WindowRow(maximum, kNoRowLimit, kMaximumRowsName);
    // Tested after both texts were read. With two bad values the start row's reason is the one
    // kept.
    if (IsRefused() || dataSource_ == nullptr) return;
    CText firstText, rowsText;
    firstText.AppendUnsignedLong(first);
    if (rows != kNoRowLimit) rowsText.AppendUnsignedLong(rows);
    dataSource_->SetFetchWindow(firstText, rowsText);
}

// Both results are cleared first, so source must be neither of them. Backward at '.', "dbo.Orders"
// gives "dbo" and "Orders", and "Orders" gives "" and "Orders".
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
    // Unlike the forward search this one includes position 0: ".x" gives "" and "x".
    for (uint32_t i = count; i-- > 0;) {
        if (text[i] == separator) return split(i);
    }
}
