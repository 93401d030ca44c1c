/*
 * Carries an action through load, copy, compare and save without understanding its contents.
 * Reading splits the items by tag: those in the base list go to the base class, and the rest are
 * stored as raw bytes with their tags. Writing puts out the stored items first, in the order they
 * were read, and then the base's own. A tag missing from the base list would be kept as bytes and
 * never reach the base reader.
 */
#include "model/specs/UnknownTypeSpecification.h"

#include <algorithm>

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"

using namespace model_status;

namespace {

// The items every action reads and writes itself.
constexpr uint32_t kBaseItems[] = {FourCC("pare"), FourCC("none"), FourCC("rslt"),
                                   FourCC("err "), FourCC("assx"), FourCC("assn"),
                                   FourCC("cmnt"), FourCC("push"), FourCC("expd")};

bool IsBaseItem(uint32_t tag) {
    return std::find(std::begin(kBaseItems), std::end(kBaseItems), tag) != std::end(kBaseItems);
}

}  // namespace

TUnknownTypeSpecification::TUnknownTypeSpecification(uint32_t typeCode)
    : TQuerySpecification(typeCode, sizeof(TUnknownTypeSpecification)) {}

TQuerySpecification* TUnknownTypeSpecification::Clone(TQuerySpecification* target) const {
    // The cast is unchecked, so a target that is given must already be a
    // TUnknownTypeSpecification. A new copy takes this object's type code through its constructor.
    auto* copy = static_cast<TUnknownTypeSpecification*>(
        target != nullptr ? target : new TUnknownTypeSpecification(GetTypeCode()));
    copy->keptItems_ = keptItems_;
    return TQuerySpecification::Clone(copy);
}

bool TUnknownTypeSpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    const auto& unknown = static_cast<const TUnknownTypeSpecification&>(other);
    // Order counts: the same items read in a different sequence compare as unequal.
    return keptItems_ == unknown.keptItems_;
}

int16_t TUnknownTypeSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (IsBaseItem(tag)) return TQuerySpecification::ReadItem(file, tag, offset, length);
    CData item;
    const int16_t status = file->ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    const auto* bytes = reinterpret_cast<const uint8_t*>(item.GetData());
    // Each read appends, so a tag that occurs twice is kept twice, and an item of length 0 is kept
    // with no bytes.
    keptItems_.push_back({tag, std::vector<uint8_t>(bytes, bytes + item.GetLength())});
    return kOk;
}

int16_t TUnknownTypeSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    for (const KeptItem& item : keptItems_)
        status.Note(WriteBytesItem(*file, item.tag, position, *map, item.bytes));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}
