/*
 * Two database actions that open and close a transaction, each adding its own integers to the
 * items of the source specification. The opening action passes its isolation level and rollback
 * flag to the data source, whether that source is newly made or an open one is reused. The closing
 * action works on the data source of the request's transaction instead. Both get their generators
 * from the same data-source services. Reading, writing and cloning deal with the own fields here
 * and hand the rest to the base.
 */
#include "model/specs/TransactionSpecifications.h"

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/runtime/DataSourceInterface.h"
#include "model/runtime/DataSourceServices.h"
#include "model/runtime/RequestContext.h"

using namespace model_status;

namespace {

// Reads into a local, so a failed read leaves the member as it was: an isolation level of 2 stays
// 2.
int16_t ReadLongInto(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length, int32_t& member) {
    int32_t value = 0;
    const int16_t status = file.ReadLong(tag, offset, length, value);
    if (status == kOk) member = value;
    return status;
}

// Gives null when there are no data-source services, so callers must expect to get no generator.
// The commit value is 1 only for a closing action that commits; opening and rolling back both pass
// 0.
std::unique_ptr<IQueryGenerator> MakeTransactionGenerator(TRequestContext* context,
                                                          TQuerySpecification* specification,
                                                          IDataSource* dataSource, int32_t commit) {
    IDataSourceServices* services = GetDataSourceServices();
    if (services == nullptr) return nullptr;
    return services->CreateTransactionGenerator(context, specification, dataSource, commit);
}

}  // namespace

TTransOpenSpecification::TTransOpenSpecification()
    : TSourceSpecification(FourCC("bgnt"), sizeof(TTransOpenSpecification)) {}

TQuerySpecification* TTransOpenSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TTransOpenSpecification();
    // A target of another class skips the own fields and is still handed to the base Clone for the
    // shared part.
    if (auto* open = dynamic_cast<TTransOpenSpecification*>(target)) {
        open->isolationLevel_ = isolationLevel_;
        open->rollbackOnError_ = rollbackOnError_;
    }
    return TSourceSpecification::Clone(target);
}

bool TTransOpenSpecification::IsEqual(const TQuerySpecification& other) const {
    const auto* open = dynamic_cast<const TTransOpenSpecification*>(&other);
    return open != nullptr && TSourceSpecification::IsEqual(other) &&
           isolationLevel_ == open->isolationLevel_ && rollbackOnError_ == open->rollbackOnError_;
}

int16_t TTransOpenSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("ilvl")) return ReadLongInto(*file, tag, offset, length, isolationLevel_);
    if (tag == FourCC("rber")) return ReadLongInto(*file, tag, offset, length, rollbackOnError_);
    return TSourceSpecification::ReadItem(file, tag, offset, length);
}

int16_t TTransOpenSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    // The position is passed by reference through each write, so the own items come before the
    // base's. Later writes are attempted even when an earlier one failed.
    status.Note(WriteLongItem(*file, FourCC("ilvl"), position, *map, isolationLevel_));
    status.Note(WriteLongItem(*file, FourCC("rber"), position, *map, rollbackOnError_));
    status.Note(TSourceSpecification::WriteItems(file, position, map));
    return status.Get();
}

std::unique_ptr<IDataSource> TTransOpenSpecification::CreateDataSource(TRequestContext* context) {
    std::unique_ptr<IDataSource> dataSource = TSourceSpecification::CreateDataSource(context);
    if (dataSource != nullptr) dataSource->OpenTransactionState(GetRollbackOnError(), isolationLevel_);
    return dataSource;
}

// An open data source serves the transaction only when its connection would be the transaction's alone:
// another request sharing it would run its statements inside this one's work.
bool TTransOpenSpecification::MatchesDataSource(IDataSource* dataSource, TRequestContext* context) {
    if (!TSourceSpecification::MatchesDataSource(dataSource, context) || !dataSource->IsConnected() ||
        !dataSource->CanBeginTransaction()) {
        return false;
    }
    // A match changes the source: when this returns true the transaction has already begun, so
    // calling it merely to ask would start one. The settings go in first so that they are in place
    // when it begins.
    dataSource->OpenTransactionState(GetRollbackOnError(), isolationLevel_);
    dataSource->BeginTransaction();
    return true;
}

std::unique_ptr<IQueryGenerator> TTransOpenSpecification::CreateGenerator(TRequestContext* context,
                                                                          IDataSource* dataSource) {
    return MakeTransactionGenerator(context, this, dataSource, 0);
}

void TTransOpenSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Open Transaction] ";
    detail = "";
}

TTransCloseSpecification::TTransCloseSpecification()
    : TSourceSpecification(FourCC("endt"), sizeof(TTransCloseSpecification)) {}

TQuerySpecification* TTransCloseSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TTransCloseSpecification();
    if (auto* close = dynamic_cast<TTransCloseSpecification*>(target)) close->endAction_ = endAction_;
    return TSourceSpecification::Clone(target);
}

bool TTransCloseSpecification::IsEqual(const TQuerySpecification& other) const {
    const auto* close = dynamic_cast<const TTransCloseSpecification*>(&other);
    return close != nullptr && TSourceSpecification::IsEqual(other) && endAction_ == close->endAction_;
}

int16_t TTransCloseSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("eact")) return ReadLongInto(*file, tag, offset, length, endAction_);
    if (tag != FourCC("plat")) return TSourceSpecification::ReadItem(file, tag, offset, length);
    // A platform code stands in for the end action: only 'mac ' commits.
    int32_t platform = 0;
    const int16_t status = ReadLongInto(*file, tag, offset, length, platform);
    // WriteItems stores the field as 'eact', so an action read from a 'plat' of 'mac ' is saved
    // with end action 1 and one from any other platform with 2. If a file holds both tags, the one
    // read last decides.
    if (status == kOk) endAction_ = static_cast<uint32_t>(platform) == FourCC("mac ") ? kCommit : kRollback;
    return status;
}

int16_t TTransCloseSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteLongItem(*file, FourCC("eact"), position, *map, endAction_));
    status.Note(TSourceSpecification::WriteItems(file, position, map));
    return status.Get();
}

std::unique_ptr<IQueryGenerator> TTransCloseSpecification::CreateGenerator(TRequestContext* context,
                                                                           IDataSource*) {
    // The source passed in is ignored; without a context the generator is asked for with a null
    // source. The end action becomes a flag: kCommit (1) gives 1, while kRollback (2) or any other
    // stored value gives 0.
    IDataSource* transaction = context != nullptr ? context->GetTransaction() : nullptr;
    return MakeTransactionGenerator(context, this, transaction, IsCommit() ? 1 : 0);
}

void TTransCloseSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Close Transaction] ";
    detail = IsCommit() ? " with commit " : " with rollback ";
}
