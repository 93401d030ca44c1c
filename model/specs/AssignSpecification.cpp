/*
 * Holds the ordered list of assignments behind the Assign action and moves it between the file,
 * the property calls and the stored tags. Reading appends items decoded from one "agit" file item,
 * and writing packs the whole list back into the same layout; other tags go to the base class.
 * Property calls address an assignment by a row number that starts at 1. A changed name or value
 * makes the tags of all assignments be built again and stored as the results HTML, at once or,
 * between BeginPropertyEdits and EndPropertyEdits, a single time at the end.
 */
#include "model/specs/AssignSpecification.h"

#include <cstring>

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/specs/AssignTags.h"

using namespace model_status;

namespace {

// The bytes of an item besides its value: value length, the five fixed fields and the secure flag.
constexpr uint32_t kFixedItemSize = 4 + 256 + 128 + 128 + 256 + 256 + 4;
// ReadAssignItems checks its bounds with this sum, while TakeField and PutField move by the real
// array widths. A width changed in TAssignItem must be changed here too, or the check no longer
// matches the bytes consumed.
static_assert(kFixedItemSize == 1032);

// The full width is compared, so bytes after the first NUL count: two fields that read as the same
// text can still be unequal.
bool FieldsEqual(const char (&a)[256], const char (&b)[256]) {
    return std::memcmp(a, b, sizeof a) == 0;
}
bool FieldsEqual(const char (&a)[128], const char (&b)[128]) {
    return std::memcmp(a, b, sizeof a) == 0;
}

// The secure flag is compared as a number: 1 and 2 differ here, though BuildAssignTags treats both
// as secure.
bool ItemsEqual(const TAssignItem& a, const TAssignItem& b) {
    return FieldsEqual(a.name, b.name) && a.value.EqualCase(b.value, true) && FieldsEqual(a.scope, b.scope) &&
           FieldsEqual(a.expiry, b.expiry) && FieldsEqual(a.path, b.path) &&
           FieldsEqual(a.domain, b.domain) && a.secure == b.secure;
}

// Reads the next fixed-width field and moves past it.
template <size_t N>
void TakeField(const char*& place, char (&field)[N]) {
    // The width comes from the array type and nothing is checked here; the caller must already
    // know that N bytes remain.
    std::memcpy(field, place, N);
    place += N;
}

template <size_t N>
void PutField(uint8_t*& place, const char (&field)[N]) {
    std::memcpy(place, field, N);
    place += N;
}

}  // namespace

TAssignSpecification::TAssignSpecification()
    : TQuerySpecification(FourCC("asgn"), sizeof(TAssignSpecification)) {}

// A given target must be a TAssignSpecification, since the cast is unchecked. Each item is copied
// into a new object because every array owns its own items; the copies are added after those the
// target already holds. The base class then copies its part into the same object.
TQuerySpecification* TAssignSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TAssignSpecification*>(target != nullptr ? target : new TAssignSpecification());
    for (uint32_t i = 0; i < items_.GetCount(); ++i) copy->items_.Add(new TAssignItem(*items_.GetAt(i)));
    return TQuerySpecification::Clone(copy);
}

// Order matters: the same assignments in another sequence are unequal.
bool TAssignSpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    const TAssignItemArray& otherItems = static_cast<const TAssignSpecification&>(other).items_;
    if (items_.GetCount() != otherItems.GetCount()) return false;
    for (uint32_t i = 0; i < items_.GetCount(); ++i) {
        if (!ItemsEqual(*items_.GetAt(i), *otherItems.GetAt(i))) return false;
    }
    return true;
}

int16_t TAssignSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("agit")) return ReadAssignItems(*file, tag, offset, length);
    return TQuerySpecification::ReadItem(file, tag, offset, length);
}

int16_t TAssignSpecification::ReadAssignItems(TDiskFile& file, uint32_t tag, uint32_t offset,
                                              uint32_t length) {
    CData item;
    const int16_t status = file.ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    if (item.GetLength() < 4) return kFailed;
    // The count is a signed 16-bit number; a negative one is refused, never taken as a large count.
    const auto count = static_cast<int16_t>(ReadBigEndian32(item.GetData()) & 0xFFFF);
    const char* place = item.GetData() + 4;
    const char* const end = item.GetData() + item.GetLength();
    // Items are appended to those already held; an item that does not lie wholly inside the bytes of
    // the file item ends the list there.
    for (int16_t i = 0; i < count; ++i) {
        // This test must come before the subtraction below, which would otherwise wrap to a huge
        // unsigned number. With 1040 bytes left, 1040 - 1032 allows a value of up to 8 bytes.
        if (static_cast<uint32_t>(end - place) < kFixedItemSize) break;
        const uint32_t valueLength = ReadBigEndian32(place);
        if (valueLength > static_cast<uint32_t>(end - place) - kFixedItemSize) break;
        place += 4;
        auto* assignment = new TAssignItem();
        // The value precedes the name in the file, unlike in TAssignItem, and AssignItemBytes must
        // keep this same order.
        assignment->value.Assign(place, valueLength);
        place += valueLength;
        TakeField(place, assignment->name);
        TakeField(place, assignment->scope);
        TakeField(place, assignment->expiry);
        TakeField(place, assignment->path);
        TakeField(place, assignment->domain);
        assignment->secure = static_cast<int32_t>(ReadBigEndian32(place));
        place += 4;
        items_.Add(assignment);
    }
    // A list cut short by the bounds checks still gives kOk, with the items read so far kept.
    return kOk;
}

// The size is summed first so that the buffer is allocated once and the raw writes below fill it
// exactly. Two items with values of 3 and 0 characters take 4 + 1035 + 1032 = 2071 bytes.
std::vector<uint8_t> TAssignSpecification::AssignItemBytes() const {
    size_t size = 4;
    for (uint32_t i = 0; i < items_.GetCount(); ++i) {
        size += kFixedItemSize + items_.GetAt(i)->value.GetCharacterCount();
    }
    std::vector<uint8_t> bytes(size);
    WriteBigEndian32(bytes.data(), items_.GetCount());
    uint8_t* place = bytes.data() + 4;
    for (uint32_t i = 0; i < items_.GetCount(); ++i) {
        const TAssignItem& assignment = *items_.GetAt(i);
        const uint32_t valueLength = assignment.value.GetCharacterCount();
        WriteBigEndian32(place, valueLength);
        place += 4;
        if (valueLength > 0) std::memcpy(place, assignment.value.GetText(), valueLength);
        place += valueLength;
        PutField(place, assignment.name);
        PutField(place, assignment.scope);
        PutField(place, assignment.expiry);
        PutField(place, assignment.path);
        PutField(place, assignment.domain);
        WriteBigEndian32(place, static_cast<uint32_t>(assignment.secure));
        place += 4;
    }
    return bytes;
}

// The base class items are written even when the first write fails, and both writes share the
// position.
int16_t TAssignSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteBytesItem(*file, FourCC("agit"), position, *map, AssignItemBytes()));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

void TAssignSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Assign Action] ";
    detail = "";
}

// Rows below 1 are refused before the cast to unsigned, and a row past the end gives null. Row 1
// is index 0.
TAssignItem* TAssignSpecification::ItemOfRow(int32_t row) const {
    if (row < 1 || static_cast<uint32_t>(row) > items_.GetCount()) return nullptr;
    return items_.GetAt(static_cast<uint32_t>(row - 1));
}

// Steps id and row to the next property to search, with the assignments following the error HTML.
// Two items give (200, 1), (201, 1), (200, 2), (201, 2) and then kFailed, which ends the walk.
int16_t TAssignSpecification::NextProperty(int32_t& id, int32_t& row) {
    if (id == action_property::kComment) {
        // The results HTML is not searched: an Assign action shows none.
        id = action_property::kNoResultsHtml;
        row = 0;
        return kOk;
    }
    if (id == action_property::kErrorHtml) {
        if (items_.GetCount() == 0) return kFailed;
        id = assign_property::kName;
        row = 1;
        return kOk;
    }
    if (id == assign_property::kName) {
        if (ItemOfRow(row) == nullptr) return kFailed;
        id = assign_property::kValue;
        return kOk;
    }
    if (id == assign_property::kValue) {
        if (ItemOfRow(row + 1) == nullptr) return kFailed;
        id = assign_property::kName;
        ++row;
        return kOk;
    }
    return TQuerySpecification::NextProperty(id, row);
}

bool TAssignSpecification::IsValidProperty(int32_t id, int32_t row) {
    if (id == assign_property::kName || id == assign_property::kValue) return ItemOfRow(row) != nullptr;
    // The results HTML is not the Assign action's to search: it shows none.
    return id != action_property::kResultsHtml && TQuerySpecification::IsValidProperty(id, row);
}

int16_t TAssignSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (id != assign_property::kName && id != assign_property::kValue) {
        return TQuerySpecification::GetProperty(text, id, row);
    }
    const TAssignItem* assignment = ItemOfRow(row);
    if (assignment == nullptr) return kUnknownProperty;
    if (id == assign_property::kName) {
        ReadTextField(assignment->name, sizeof assignment->name, text);
    } else {
        text = assignment->value;
    }
    return kOk;
}

int16_t TAssignSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (id != assign_property::kName && id != assign_property::kValue) {
        return TQuerySpecification::SetProperty(text, id, row);
    }
    TAssignItem* assignment = ItemOfRow(row);
    if (assignment == nullptr) return kUnknownProperty;
    // The copy shows whether the write changed anything, so setting the same text again does not
    // rebuild the tags.
    const TAssignItem before = *assignment;
    int16_t status = kOk;
    if (id == assign_property::kValue)
        assignment->value = text;
    else if (!ReplaceTextField(assignment->name, sizeof assignment->name, text))
        status = kFailed;
    if (!ItemsEqual(before, *assignment)) {
        if (editing_)
            tagsStale_ = true;
        else
            RebuildTags();
    }
    return status;
}

void TAssignSpecification::BeginPropertyEdits() {
    editing_ = true;
    tagsStale_ = false;
}

// The rebuild happens only if some write in the run changed an item. Without this call the stored
// tags keep their old text.
void TAssignSpecification::EndPropertyEdits() {
    if (tagsStale_) RebuildTags();
    editing_ = tagsStale_ = false;
}

// Assignments with an empty name produce no tag, but they stay in the list and keep their row.
void TAssignSpecification::BuildAssignTags(CText& tags) const {
    tags = "";
    for (uint32_t index = 0; index < items_.GetCount(); ++index) {
        const TAssignItem& item = *items_.GetAt(index);
        AssignTagFields fields;
        ReadTextField(item.name, sizeof item.name, fields.name);
        if (fields.name.IsEmpty()) continue;
        fields.value = item.value;
        ReadTextField(item.scope, sizeof item.scope, fields.scope);
        ReadTextField(item.expiry, sizeof item.expiry, fields.expiry);
        ReadTextField(item.path, sizeof item.path, fields.path);
        ReadTextField(item.domain, sizeof item.domain, fields.domain);
        fields.secure = item.secure != 0;
        AppendAssignTag(fields, tags);
    }
}

// Replaces the whole results HTML, so text put there by other means is lost.
void TAssignSpecification::RebuildTags() {
    CText tags;
    BuildAssignTags(tags);
    SetResultsHtml(tags);
}
