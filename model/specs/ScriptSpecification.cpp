/*
 * Holds the settings of a server-side script and runs it for a request. The specification stores
 * language, text, scope and block flag, and makes a generator that points back to it. The
 * generator's steps depend on their order through one shared buffer, workingText_: Prepare fills
 * it with the expanded script, Execute hands it to the script runner, and FetchResultsInto stores
 * what it then holds in the result variable. Calling Execute without Prepare finds an empty buffer
 * and runs nothing.
 */
#include "model/specs/ScriptSpecification.h"

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/VariableServices.h"
#include "model/specs/FlowSteps.h"
#include "model/specs/SpecItems.h"

using namespace model_status;

namespace {

// Execute returns this both for a language other than JavaScript and for scripts that are switched
// off.
constexpr int16_t kFeatureDisabled = -401;
// The number reported to the request when the result could not be put in its cell.
constexpr int32_t kCellNotStored = -603;
// The SetArrayCell status that FetchResultsInto turns into a reported error and a null result.
constexpr int32_t kCellOutsideArray = 3;

// Only these two spellings switch scripts off; any other value, or none, allows them.
bool ScriptsSwitchedOff(const CText& value) {
    return value.EqualCase(CText("off"), true) || value.EqualCase(CText("OFF"), true);
}

}  // namespace

TScriptSpecification::TScriptSpecification()
    : TQuerySpecification(FourCC("scrp"), sizeof(TScriptSpecification)) {}

// A target passed in must be a Script action, because the cast is unchecked.
TQuerySpecification* TScriptSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TScriptSpecification*>(target != nullptr ? target : new TScriptSpecification());
    copy->language_ = language_;
    copy->scriptText_ = scriptText_;
    copy->scope_ = scope_;
    copy->block_ = block_;
    return TQuerySpecification::Clone(copy);
}

bool TScriptSpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    const auto& script = static_cast<const TScriptSpecification&>(other);
    return language_ == script.language_ && block_ == script.block_ &&
           scriptText_.EqualCase(script.scriptText_, true) && scope_.EqualCase(script.scope_, true);
}

int16_t TScriptSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    // Numbers are read into this local first, so a failed read leaves the member with the value it
    // had.
    int32_t value = 0;
    int16_t status = kOk;
    switch (tag) {
        case FourCC("blok"):
            status = file->ReadLong(tag, offset, length, value);
            // Any nonzero number counts as set, although WriteItems stores just 1 or 0.
            if (status == kOk) block_ = value != 0;
            return status;
        case FourCC("flav"):
            status = file->ReadLong(tag, offset, length, value);
            if (status == kOk) language_ = static_cast<uint32_t>(value);
            return status;
        case FourCC("scop"):
            return ReadTextMember(*file, tag, offset, length, scope_);
        case FourCC("scrp"):
            return ReadTextMember(*file, tag, offset, length, scriptText_);
        default:
            return TQuerySpecification::ReadItem(file, tag, offset, length);
    }
}

int16_t TScriptSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    // The second argument tells whether the value equals the one a new object starts with. If such
    // an item is left out of the file, reading gives the same value back, so this test must follow
    // the member's default in the class.
    if (WritesItem(FourCC("flav"), language_ == kJavaScriptLanguage))
        status.Note(WriteLongItem(*file, FourCC("flav"), position, *map, static_cast<int32_t>(language_)));
    status.Note(WriteTextItem(*file, FourCC("scrp"), position, *map, scriptText_));
    status.Note(WriteTextItem(*file, FourCC("scop"), position, *map, scope_));
    if (WritesItem(FourCC("blok"), !block_))
        status.Note(WriteLongItem(*file, FourCC("blok"), position, *map, block_ ? 1 : 0));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

// The generator keeps the pointer to this specification without owning it, so the specification
// has to outlive the generator.
std::unique_ptr<IQueryGenerator> TScriptSpecification::CreateGenerator(TRequestContext* context,
                                                                       IDataSource* dataSource) {
    return std::make_unique<TScriptQueryGenerator>(context, this, dataSource);
}

void TScriptSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Script Action] ";
    detail = "";
}

// The script text is put after the error HTML and ends the sequence, with kFailed as the end mark.
// An id that the base class would place after the error HTML is therefore not visited.
int16_t TScriptSpecification::NextProperty(int32_t& id, int32_t& row) {
    if (id == action_property::kErrorHtml) {
        id = script_property::kScriptText;
        row = 0;
        return kOk;
    }
    if (id == script_property::kScriptText) return kFailed;
    return TQuerySpecification::NextProperty(id, row);
}

bool TScriptSpecification::IsValidProperty(int32_t id, int32_t row) {
    return id == script_property::kScriptText || TQuerySpecification::IsValidProperty(id, row);
}

int16_t TScriptSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (id != script_property::kScriptText) return TQuerySpecification::GetProperty(text, id, row);
    text = scriptText_;
    return kOk;
}

int16_t TScriptSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (id != script_property::kScriptText) return TQuerySpecification::SetProperty(text, id, row);
    scriptText_ = text;
    return kOk;
}

TScriptQueryGenerator::TScriptQueryGenerator(TRequestContext* context, TScriptSpecification* specification,
                                             IDataSource* dataSource)
    : context_(context), specification_(specification), dataSource_(dataSource) {}

// Starts again from the stored script each time, so tags are expanded in a copy and the
// specification keeps its unexpanded text for the next request.
void TScriptQueryGenerator::Prepare() {
    workingText_ = "";
    if (specification_ == nullptr) return;
    specification_->GetScriptText(workingText_);
    // A value written into the script is the text of a string, never code.
    if (context_ != nullptr) context_->ExpandMetaTags(workingText_, -1, 0, kScriptSourceEncoding, 1, 0);
}

// Returns kOk when nothing forbade the run, which includes an empty script that is not run at all.
// The language and the switch are tested before the text, so a disabled script gives -401 even
// when it is empty.
int16_t TScriptQueryGenerator::Execute() {
    if (specification_ == nullptr) return kOk;
    if (RequestStopped(context_)) return kRequestStoppedStatus;
    CText switchValue;
    GetRequestVariable(context_, CText("javaScriptSwitch"), "system", switchValue);
    if (specification_->GetLanguage() != kJavaScriptLanguage) return kFeatureDisabled;
    if (ScriptsSwitchedOff(switchValue)) return kFeatureDisabled;
    if (!workingText_.IsEmpty() && context_ != nullptr) {
        CText scope;
        specification_->GetScope(scope);
        // The buffer is both input and output: it goes in as the script and holds the result
        // afterwards. Prepare has to fill it again before another Execute, or the old result would
        // be taken for a script.
        context_->RunScript(workingText_, scope, specification_->GetBlockFlag());
    }
    return kOk;
}

void TScriptQueryGenerator::GetStatementText(CText& text) {
    text = workingText_;
}

// True even for an empty result, because FetchResultsInto still adds a row and a column.
bool TScriptQueryGenerator::ReturnsRows() {
    return true;
}

// For an array with no rows and no columns the two appends make it 1 by 1, and the result goes
// into cell (1, 1). An empty result leaves that cell unwritten. A null variable, or one without a
// store, is returned as it came, so null can also mean that null was passed in.
Array* TScriptQueryGenerator::FetchResultsInto(Array* variable) {
    VariableStore* store = variable != nullptr ? variable->GetStore() : nullptr;
    if (store == nullptr) return variable;
    // One call at a time under the store's mutex, so that requests sharing the store see all or none of it.
    const auto locked = [store](auto change) {
        store->mutex.Lock();
        const int32_t status = change();
        store->mutex.Unlock();
        return status;
    };
    // The lock is taken and released for each call separately, so it is not held across the three
    // steps.
    locked([&] { return store->AppendColumn(variable); });
    locked([&] { return store->AppendRow(variable); });
    if (workingText_.IsEmpty()) return variable;
    const int32_t status = locked([&] {
        return store->SetArrayCell(variable, 1, 1, workingText_.GetText(), workingText_.GetCharacterCount());
    });
    // Status 3 alone leads to the error report and the null result; with other statuses the caller
    // gets the variable back.
    if (status != kCellOutsideArray) return variable;
    if (context_ != nullptr) context_->ReportError(kCellNotStored, "row = 1 col = 1");
    return nullptr;
}
