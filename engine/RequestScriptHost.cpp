/*
 * Answers a running script's calls by passing them to the request and to the server's variable
 * store. Variables go back to the script wrapped in small classes that own the Variable they were
 * given. GetVariable tells the request about the text it hands out, and SetVariable later asks the
 * request whether a value meant for an HTTP header carries such text before it assigns. Where this
 * code locks the store itself, it holds the lock for a single store call.
 */
#include "engine/RequestScriptHost.h"

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "engine/JavaScript.h"
#include "model/runtime/VariableServices.h"

namespace {

constexpr int32_t kErrorClassScript = 4;

CText TextOf(std::string_view bytes) {
    CText text;
    text.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return text;
}

// A null pointer gives an empty view whatever the length says, since a view with a length over a
// null pointer must not be read.
std::string_view BytesOf(const char* bytes, uint32_t length) {
    return bytes != nullptr ? std::string_view(bytes, length) : std::string_view();
}

class FoundVariable final : public ScriptVariable {
  public:
    // The kind is settled once, by the cast: array_ stays null for a scalar. It points into the
    // object variable_ owns, so both live equally long.
    explicit FoundVariable(std::unique_ptr<Variable> variable)
        : variable_(std::move(variable)), array_(dynamic_cast<const Array*>(variable_.get())) {}

    bool IsArray() const override { return array_ != nullptr; }
    // The reference cast throws std::bad_cast for an array, so IsArray must be asked first.
    // NoteData does so.
    std::string_view Scalar() const override {
        const auto& scalar = dynamic_cast<const ::Scalar&>(*variable_);
        return BytesOf(scalar.GetData(), scalar.GetLength());
    }
    // Rows, Columns and Cell use array_ unchecked, and may be called just when IsArray is true.
    uint32_t Rows() const override { return array_->GetRows(); }
    uint32_t Columns() const override { return array_->GetColumns(); }
    std::string_view Cell(uint32_t row, uint32_t column) const override {
        const auto r = static_cast<int32_t>(row);
        const auto c = static_cast<int32_t>(column);
        return BytesOf(array_->GetCellData(r, c), array_->GetCellLength(r, c));
    }

  private:
    // Must stay declared before array_: members are initialised in this order, and the initialiser
    // of array_ reads variable_.
    std::unique_ptr<Variable> variable_;
    const Array* array_;
};

class TemporaryArray final : public ScriptArrayVariable {
  public:
    TemporaryArray(TEngineRequestContext& request, std::unique_ptr<Variable> variable)
        : request_(request), variable_(std::move(variable)) {}

    // Takes the store's lock for this one cell, so other users of the store can get in between two
    // cells. False means the store gave an answer other than kStored.
    bool SetCell(uint32_t row, uint32_t column, std::string_view value) override {
        VariableStore& store = request_.GetEngineServerState().LocalStore();
        store.mutex.Lock();
        const int32_t answer =
            store.SetArrayCell(variable_.get(), static_cast<int32_t>(row), static_cast<int32_t>(column),
                               value.data(), static_cast<uint32_t>(value.size()));
        store.mutex.Unlock();
        return answer == VariableStore::kStored;
    }
    std::string Reference() const override { return TextString(request_.MakeObjectReference(*variable_)); }

  private:
    TEngineRequestContext& request_;
    std::unique_ptr<Variable> variable_;
};

}  // namespace

bool RequestScriptHost::EndBlockingCall() {
    return request_.EndBlockingCall();
}

void RequestScriptHost::BeginBlockingCall() {
    request_.BeginBlockingCall();
}

std::unique_ptr<ScriptVariable> RequestScriptHost::GetVariable(std::string_view name,
                                                               std::string_view scope) {
    CText nameText = TextOf(name);
    CText scopeText = TextOf(scope);
    std::unique_ptr<Variable> variable;
    VariableStore* store = nullptr;
    const int16_t status =
        request_.GetEngineServerState().LookupVariable(&request_, nameText, scopeText, &variable, &store);
    if (status != engine_status::kOk || variable == nullptr) return nullptr;
    // Any other kind of variable counts as not found. FoundVariable depends on this, as it takes
    // whatever is not an array for a scalar.
    if (dynamic_cast<const Scalar*>(variable.get()) == nullptr &&
        dynamic_cast<const Array*>(variable.get()) == nullptr)
        return nullptr;
    auto found = std::make_unique<FoundVariable>(std::move(variable));
    // Noted before the script gets the value, so that a header the script sets from it afterwards
    // can be recognised in SetVariable.
    NoteData(*found);
    return found;
}

void RequestScriptHost::NoteData(const ScriptVariable& variable) {
    if (!variable.IsArray()) {
        request_.NoteScriptData(variable.Scalar());
        return;
    }
    // Cells count from 1: an array of 2 rows and 3 columns notes six values, from (1, 1) to (2,
    // 3).
    for (uint32_t row = 1; row <= variable.Rows(); ++row)
        for (uint32_t column = 1; column <= variable.Columns(); ++column)
            request_.NoteScriptData(variable.Cell(row, column));
}

void RequestScriptHost::SetVariable(std::string_view name, std::string_view scope, std::string_view value) {
    const CText nameText = TextOf(name), scopeText = TextOf(scope);
    const HeaderAssignment header = AssignsHttpHeader(nameText, scopeText);
    // The data check applies just to assignments that set a header. A refused value leaves a
    // warning, and the return skips the assignment altogether.
    if (header != HeaderAssignment::kNone &&
        request_.CarriesScriptData(value, header == HeaderAssignment::kConfigured)) {
        request_.WarnHeaderValueLeftOut();
        return;
    }
    request_.GetEngineServerState().AssignVariable(&request_, nameText, scopeText, TextOf(value), nullptr);
}

std::unique_ptr<ScriptArrayVariable> RequestScriptHost::NewArray(uint32_t rows, uint32_t columns) {
    // Widened before the product is taken: 65536 by 65536 would be 0 in 32 bits but is 4294967296
    // here. Counting comes first, so a refused size creates nothing in the store.
    if (!request_.CountArrayCells(uint64_t{rows} * columns)) return nullptr;
    VariableStore& store = request_.GetEngineServerState().LocalStore();
    const CText name = request_.MakeTemporaryName();
    std::unique_ptr<Variable> variable;
    store.mutex.Lock();
    store.GetOrCreateArray(&variable, Chars(name), Chars(request_.GetLocalKey()), rows, columns);
    store.mutex.Unlock();
    if (variable == nullptr) return nullptr;
    return std::make_unique<TemporaryArray>(request_, std::move(variable));
}

void RequestScriptHost::ReportError(int32_t number, const char* detail) {
    request_.ReportError(number, detail);
}

void RequestScriptHost::ReportScriptError(const char* message, const char* sourceLine) {
    request_.ReportErrorDetail(kErrorClassScript, 0, 0, message, sourceLine);
}

bool RequestScriptHost::MustStop() {
    // The script's own time is asked first and ends the run without a report from here; a stop of
    // the request is reported as a script timeout.
    if (javaScript_.RunIsOverTime()) return true;
    if (!request_.MustStop()) return false;
    request_.ReportError(engine_status::kScriptTimeout, nullptr);
    return true;
}

uint64_t RequestScriptHost::MemoryLimit() {
    return memoryLimit_;
}
