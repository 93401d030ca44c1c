/*
 * Keeps, loads, saves, copies and compares the data of the Delete, Insert and Update actions, and
 * asks the data source services for the generator of each. The classes form a chain: Delete adds a
 * commit flag to the Search description, Insert adds value records to Delete, and Update changes
 * only the type code, label and generator of Insert. An override deals with the tag, field or
 * property id of its own level and hands the rest to its base class. The property walk runs the
 * other way round: the base properties come first, then the value rows.
 */
#include "model/specs/DeleteInsertUpdateSpecifications.h"

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/runtime/DataSourceServices.h"
#include "model/specs/RecordLayout.h"

using namespace model_status;

namespace {

// The five texts in the order of the struct. Both IsEqual and RecordLayoutFor work from this list,
// so a field added to ValueRecord has to be entered here as well.
constexpr TextField kValueTexts[] = {
    VESSA_TEXT_FIELD(ValueRecord, column), VESSA_TEXT_FIELD(ValueRecord, value),
    VESSA_TEXT_FIELD(ValueRecord, nullIfEmpty), VESSA_TEXT_FIELD(ValueRecord, flagText),
    VESSA_TEXT_FIELD(ValueRecord, quoteValue)};
constexpr RecordLayout kValueLayout = TextRecordLayout<ValueRecord>(kValueTexts);

// The older value record: a 32-byte column, a 256-byte value and two 32-byte texts.
constexpr FieldMove kOldValueMoves[] = {
    {0, 0, 32, true}, {32, 128, 256, true}, {288, 256, 32, true}, {320, 384, 32, true}};

}  // namespace

TDeleteSpecification::TDeleteSpecification()
    : TDeleteSpecification(FourCC("dele"), sizeof(TDeleteSpecification)) {}

// Derived classes pass their own type code and object size through here, so that the base is built
// with those of the real class and not with Delete's.
TDeleteSpecification::TDeleteSpecification(uint32_t typeCode, size_t objectSize)
    : TSearchSpecification(typeCode, objectSize) {}

// The most derived Clone creates the object when target is null. Each level then copies its own
// fields and passes the same target on, so the base never has to create a plain Search object.
TQuerySpecification* TDeleteSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TDeleteSpecification();
    // Insert and Update targets pass this cast too. A target outside the Delete family gets no
    // commit flag, but the base still copies its part into it.
    if (auto* remove = dynamic_cast<TDeleteSpecification*>(target)) remove->commit_ = commit_;
    return TSearchSpecification::Clone(target);
}

bool TDeleteSpecification::IsEqual(const TQuerySpecification& other) const {
    const auto* remove = dynamic_cast<const TDeleteSpecification*>(&other);
    // The null test must come first, because commit_ is read through the cast pointer. The cast
    // alone doesn't tell a Delete from an Insert or Update, which derive from it.
    return remove != nullptr && TSearchSpecification::IsEqual(other) && commit_ == remove->commit_;
}

int16_t TDeleteSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag != FourCC("cmit")) return TSearchSpecification::ReadItem(file, tag, offset, length);
    int32_t value = 0;
    const int16_t status = file->ReadLong(tag, offset, length, value);
    // A failed read sets the flag to 1, the value of a new object, instead of keeping the earlier
    // one; the caller still gets the failing status. Of a value that was read, only the low byte
    // is kept.
    commit_ = status == kOk ? static_cast<uint8_t>(value) : 1;
    return status;
}

int16_t TDeleteSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    // Each write is attempted even when an earlier one failed; the result comes from the noted
    // statuses.
    CWriteStatus status;
    status.Note(WriteLongItem(*file, FourCC("cmit"), position, *map, commit_));
    status.Note(TSearchSpecification::WriteItems(file, position, map));
    return status.Get();
}

std::unique_ptr<IQueryGenerator> TDeleteSpecification::CreateGenerator(TRequestContext* context,
                                                                       IDataSource* dataSource) {
    // Without registered services there is no generator, so callers must expect a null result.
    IDataSourceServices* services = GetDataSourceServices();
    return services != nullptr ? services->CreateDeleteGenerator(context, this, dataSource) : nullptr;
}

void TDeleteSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Delete Action] ";
    detail = "";
}

TInsertSpecification::TInsertSpecification()
    : TInsertSpecification(FourCC("insr"), sizeof(TInsertSpecification)) {}

TInsertSpecification::TInsertSpecification(uint32_t typeCode, size_t objectSize)
    : TDeleteSpecification(typeCode, objectSize) {}

const RecordLayout* TInsertSpecification::RecordLayoutFor(uint32_t tag) const {
    return tag == FourCC("valu") ? &kValueLayout : TDeleteSpecification::RecordLayoutFor(tag);
}

// Converts a value record of the older, smaller form. newRecord must have room for a whole
// ValueRecord, since the last text written starts at byte 512 of its 640.
void TInsertSpecification::UpgradeRecord(uint32_t tag, uint32_t oldSize, const void* oldRecord,
                                         uint32_t newSize, void* newRecord) {
    if (tag != FourCC("valu")) {
        TDeleteSpecification::UpgradeRecord(tag, oldSize, oldRecord, newSize, newRecord);
        return;
    }
    if (oldRecord == nullptr || newRecord == nullptr) return;
    // The old texts at bytes 0, 32, 288 and 320 go to column, value, nullIfEmpty and flagText, at
    // bytes 0, 128, 256 and 384.
    MoveFields(kOldValueMoves, oldRecord, newRecord);
    // The old form has no quoteValue, so an upgraded record gets "true": its value is written as a
    // quoted literal.
    WriteTextField(static_cast<ValueRecord*>(newRecord)->quoteValue, 128, "true");
}

TQuerySpecification* TInsertSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TInsertSpecification();
    // An Update target is accepted here as well, which lets TUpdateSpecification reuse this method
    // for its values.
    if (auto* insert = dynamic_cast<TInsertSpecification*>(target)) insert->values_ = values_;
    return TDeleteSpecification::Clone(target);
}

bool TInsertSpecification::IsEqual(const TQuerySpecification& other) const {
    const auto* insert = dynamic_cast<const TInsertSpecification*>(&other);
    return insert != nullptr && TDeleteSpecification::IsEqual(other) &&
           RecordListsEqual(kValueLayout, values_, insert->values_);
}

int16_t TInsertSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("valu")) return ReadRecordArray(*file, tag, offset, length, values_);
    return TDeleteSpecification::ReadItem(file, tag, offset, length);
}

int16_t TInsertSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    // Items go out from the most derived level down to the base: the values, then the commit flag,
    // then the items of Search. The shared position and map are handed along the whole way.
    status.Note(WriteRecordArray(*file, FourCC("valu"), position, *map, values_));
    status.Note(TDeleteSpecification::WriteItems(file, position, map));
    return status.Get();
}

std::unique_ptr<IQueryGenerator> TInsertSpecification::CreateGenerator(TRequestContext* context,
                                                                       IDataSource* dataSource) {
    IDataSourceServices* services = GetDataSourceServices();
    return services != nullptr ? services->CreateInsertGenerator(context, this, dataSource) : nullptr;
}

void TInsertSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Insert Action] ";
    detail = "";
}

void TInsertSpecification::SetValues(const CValueArray* values) {
    // Null leaves the present values alone; to clear them, pass an empty array.
    if (values != nullptr) values_ = *values;
}

// Rows count from 1. Row 0 or below is refused before the subtraction, as row 0 would otherwise
// turn into index 4294967295.
ValueRecord* TInsertSpecification::ValueAt(int32_t row) {
    return row >= 1 ? values_.ElementAt(static_cast<uint32_t>(row - 1)) : nullptr;
}

// Continues the base walk with two properties per value record. With two records the steps are
// (71, 1), (72, 1), (71, 2), (72, 2), then kFailed.
int16_t TInsertSpecification::NextProperty(int32_t& id, int32_t& row) {
    const int16_t status = TDeleteSpecification::NextProperty(id, row);
    const auto count = static_cast<int32_t>(values_.GetCount());
    // kFailed from the base means its own properties are used up, so the values begin here. This
    // relies on the base answering kUnknownProperty for ids 71 and 72; a kFailed for them would
    // start the walk at row 1 again.
    if (status == kFailed) {
        if (count == 0) return kFailed;
        id = value_property::kValue;
        row = 1;
        return kOk;
    }
    if (status != kUnknownProperty) return status;
    if (id != value_property::kValue && id != value_property::kQuoteValue) return kUnknownProperty;
    // The walk ends after the quote flag of the last record. A row outside the list also ends it,
    // for instance when records were removed during the walk; id and row then stay as they were.
    if (row < 1 || row > count || (row == count && id == value_property::kQuoteValue)) return kFailed;
    if (id == value_property::kQuoteValue) {
        id = value_property::kValue;
        ++row;
    } else {
        id = value_property::kQuoteValue;
    }
    return kOk;
}

bool TInsertSpecification::IsValidProperty(int32_t id, int32_t row) {
    if (TDeleteSpecification::IsValidProperty(id, row)) return true;
    // The row matters as much as the id: 71 and 72 are valid only where a value record exists.
    return (id == value_property::kValue || id == value_property::kQuoteValue) && ValueAt(row) != nullptr;
}

int16_t TInsertSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (id != value_property::kValue && id != value_property::kQuoteValue) {
        return TDeleteSpecification::GetProperty(text, id, row);
    }
    // A row without a value record has no field to read, as it has none to write.
    const ValueRecord* value = ValueAt(row);
    if (value == nullptr) return kUnknownProperty;
    if (id == value_property::kValue) {
        ReadTextField(value->value, sizeof value->value, text);
    } else {
        ReadTextField(value->quoteValue, sizeof value->quoteValue, text);
    }
    return kOk;
}

int16_t TInsertSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (id != value_property::kValue && id != value_property::kQuoteValue) {
        return TDeleteSpecification::SetProperty(text, id, row);
    }
    ValueRecord* value = ValueAt(row);
    if (value == nullptr) return kUnknownProperty;
    // The fields have a fixed size, so storing can fail; the caller then gets kFailed.
    const bool stored = id == value_property::kValue
                            ? ReplaceTextField(value->value, sizeof value->value, text)
                            : ReplaceTextField(value->quoteValue, sizeof value->quoteValue, text);
    return stored ? kOk : kFailed;
}

TUpdateSpecification::TUpdateSpecification()
    : TInsertSpecification(FourCC("updt"), sizeof(TUpdateSpecification)) {}

TQuerySpecification* TUpdateSpecification::Clone(TQuerySpecification* target) const {
    // The new object must be made here, because the Insert version would answer a null target with
    // an Insert. Update has no fields of its own, so the rest is left to the base.
    return TInsertSpecification::Clone(target != nullptr ? target : new TUpdateSpecification());
}

std::unique_ptr<IQueryGenerator> TUpdateSpecification::CreateGenerator(TRequestContext* context,
                                                                       IDataSource* dataSource) {
    // This override is what makes an Update run as one: the inherited method would ask for an
    // Insert generator.
    IDataSourceServices* services = GetDataSourceServices();
    return services != nullptr ? services->CreateUpdateGenerator(context, this, dataSource) : nullptr;
}

void TUpdateSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Update Action] ";
    detail = "";
}
