/*
 * Keeps an external action's target, two codes, platform and parameters, and moves them between
 * memory, file items and numbered properties. Saving writes the parameters in three record
 * layouts. Loading meets the items one at a time, and parametersRank_ remembers which layout the
 * held pairs came from, so that a fuller one can replace them. Find and replace walks the
 * properties with NextProperty and reads or sets their texts by id and row. Tags and ids not
 * handled here go on to TQuerySpecification.
 */
#include "model/specs/ExternalSpecifications.h"

#include <algorithm>
#include <cstring>

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"

using namespace model_status;
using namespace external_property;

namespace {

// Both codes of a new action start as this value and keep it until an item or a setter replaces
// them.
constexpr uint32_t kUnknownCode = FourCC("????");

// The header shared by the three parameter items.
constexpr uint32_t kTargetOffset = 8;
constexpr uint32_t kTargetSize = 64;
// The header has no gaps: the two codes take bytes 0 to 7, the target 8 to 71, the count 72 to 75,
// and the records start at 76.
constexpr uint32_t kCountOffset = 72;
constexpr uint32_t kHeaderSize = 76;

// The record layout of a parameter item.
struct ParameterLayout {
    uint32_t keywordSize;  // the 'exev' keyword is NUL-terminated; the others are four raw characters
    uint32_t valueSize;
    bool keywordIsCode;

    // Gives 1056 bytes for 'exev', 1028 for 'aevx' and 260 for the current 'aevt'. Reader and
    // writer both step by this size, so changing a field width changes the file format.
    uint32_t RecordSize() const { return keywordSize + valueSize; }
};

constexpr ParameterLayout kDllLayout{32, 1024, false};
constexpr ParameterLayout kCommandLineLayout{4, 1024, true};
constexpr ParameterLayout kAppleEventLayout{4, 256, true};

ParameterLayout LayoutOf(uint32_t tag, int32_t formatVersion) {
    if (tag == FourCC("exev")) return kDllLayout;
    if (tag == FourCC("aevx")) return kCommandLineLayout;
    // Files of the long-assignment version wrote 'aevt' with the command-line records.
    return formatVersion == kLongAssignmentFormat ? kCommandLineLayout : kAppleEventLayout;
}

// How much of the parameters a parameter item holds: 'exev' keeps keywords of up to 32 bytes and long
// values, 'aevx' four-byte keywords and long values, 'aevt' four-byte keywords and short values; 0 for other
// tags.
int ParameterItemRank(uint32_t tag) {
    switch (tag) {
        case FourCC("exev"):
            return 3;
        case FourCC("aevx"):
            return 2;
        case FourCC("aevt"):
            return 1;
        default:
            return 0;
    }
}

// A keyword field without its zero padding: the writer pads a shorter keyword with zero bytes, and a keyword
// that holds a NUL of its own (four raw bytes can) keeps it.
void ReadKeywordField(const char* field, uint32_t size, CText& keyword) {
    while (size > 0 && field[size - 1] == '\0') --size;
    keyword.Assign(field, size);
}

// The four characters of a code, as a text of length 4 whatever the bytes are.
CText CodeText(uint32_t code) {
    char bytes[4];
    WriteBigEndian32(bytes, code);
    CText text;
    text.Assign(bytes, sizeof bytes);
    return text;
}

// Stores text in member when the file field of size bytes holds it whole.
int16_t StoreFitting(CText& member, const CText& text, uint32_t size) {
    // The check comes before the assignment, so a refused text leaves the member as it was.
    if (!FitsTextField(text, size)) return kFailed;
    member = text;
    return kOk;
}

}  // namespace

// Removing the pairs one by one from the back fixes the order in which they are freed, which
// vector::clear does not promise.
void CExternalParameterArray::Clear() {
    while (!pairs_.empty()) pairs_.pop_back();
}

TExternalQuerySpecification::TExternalQuerySpecification()
    : TExternalQuerySpecification(FourCC("aevt"), sizeof(TExternalQuerySpecification)) {}

// Derived classes pass their own type code and object size through this constructor.
TExternalQuerySpecification::TExternalQuerySpecification(uint32_t typeCode, size_t objectSize)
    : TQuerySpecification(typeCode, objectSize), eventClass_(kUnknownCode), eventId_(kUnknownCode) {}

// Pairs are appended to the copy, so a target passed in must hold no parameters yet. Each derived
// class creates its own object and passes it down here, and the base class then copies its part
// into the same object.
TQuerySpecification* TExternalQuerySpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TExternalQuerySpecification*>(
        target != nullptr ? target : new TExternalQuerySpecification());
    copy->eventClass_ = eventClass_;
    copy->eventId_ = eventId_;
    copy->target_ = target_;
    copy->platform_ = platform_;
    for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
        copy->parameters_.Add(parameters_.GetAt(i)->keyword, parameters_.GetAt(i)->value);
    }
    return TQuerySpecification::Clone(copy);
}

bool TExternalQuerySpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    // The cast is unchecked, so other must be an external action by the time this runs.
    const auto& external = static_cast<const TExternalQuerySpecification&>(other);
    if (eventClass_ != external.eventClass_ || eventId_ != external.eventId_ ||
        platform_ != external.platform_ || !target_.EqualCase(external.target_, true) ||
        parameters_.GetCount() != external.parameters_.GetCount()) {
        return false;
    }
    // Order counts: the same pairs in another order make the actions unequal. The counts were
    // compared above, so the index is in range for both arrays.
    for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
        const ExternalParameter& a = *parameters_.GetAt(i);
        const ExternalParameter& b = *external.parameters_.GetAt(i);
        if (!a.keyword.EqualCase(b.keyword, true) || !a.value.EqualCase(b.value, true)) return false;
    }
    return true;
}

int16_t TExternalQuerySpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset,
                                              uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (ParameterItemRank(tag) > 0) return ReadParameterItem(*file, tag, offset, length);
    if (tag == FourCC("plat")) {
        int32_t value = 0;
        const int16_t status = file->ReadLong(tag, offset, length, value);
        // A failed read, or a file without this item, leaves the platform at its earlier value,
        // which is kPlatformOfOlderFiles for a new action.
        if (status == kOk) platform_ = static_cast<uint32_t>(value);
        return status;
    }
    return TQuerySpecification::ReadItem(file, tag, offset, length);
}

// Suppose a file stores 'aevt', 'exev' and 'aevx' in that order, each with two pairs. The 'aevt'
// pairs are taken with rank 1, 'exev' replaces them with rank 3, and 'aevx' with rank 2 is skipped
// unread. All checks come before the first change, so a damaged item returns kFailed and leaves
// the target, codes and pairs already held intact.
int16_t TExternalQuerySpecification::ReadParameterItem(TDiskFile& file, uint32_t tag, uint32_t offset,
                                                       uint32_t length) {
    const int rank = ParameterItemRank(tag);
    // The rank counts only while pairs are held; after an item without pairs, an item of any rank
    // is still read.
    if (parameters_.GetCount() > 0 && rank <= parametersRank_) return kOk;
    CData item;
    const int16_t status = file.ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    // The header must be complete before the count and codes are read from fixed offsets.
    if (item.GetLength() < kHeaderSize) return kFailed;
    const char* bytes = item.GetData();
    // The count is read as signed, so a value with the top bit set is negative and is treated like
    // zero pairs.
    const auto count = static_cast<int32_t>(ReadBigEndian32(bytes + kCountOffset));
    // The format version matters only for 'aevt', whose value field is 1024 or 256 bytes wide
    // depending on it. Dividing the space by the record size, instead of multiplying the count,
    // keeps a huge count from overflowing. An 'exev' item of 2188 bytes has 2112 after its header
    // and so holds at most 2 records.
    const ParameterLayout layout = LayoutOf(tag, GetFormatVersion());
    // The records must lie inside the item; a count that claims more is a damaged item.
    if (count > 0 && static_cast<uint32_t>(count) > (item.GetLength() - kHeaderSize) / layout.RecordSize()) {
        return kFailed;
    }
    // Pairs held stay unless this item holds them more fully.
    if (parameters_.GetCount() > 0 && count <= 0) return kOk;
    // From here on nothing returns an error, so the old pairs are dropped only once the new item
    // has passed its checks.
    parameters_.Clear();
    parametersRank_ = rank;
    eventClass_ = ReadBigEndian32(bytes);
    eventId_ = ReadBigEndian32(bytes + 4);
    ReadTextField(bytes + kTargetOffset, kTargetSize, target_);
    const char* record = bytes + kHeaderSize;
    for (int32_t i = 0; i < count; ++i, record += layout.RecordSize()) {
        CText keyword, value;
        ReadKeywordField(record, layout.keywordSize, keyword);
        ReadTextField(record + layout.keywordSize, layout.valueSize, value);
        parameters_.Add(keyword, value);
    }
    return kOk;
}

// Builds the whole item in memory before writing it. With no parameters it is the 76-byte header
// alone, which still carries the codes and the target.
int16_t TExternalQuerySpecification::WriteParameterItem(TDiskFile& file, uint32_t tag, uint32_t& position,
                                                        CSectionMap& map) const {
    // Saving uses the current version whatever version was loaded, so 'aevt' gets 256-byte values
    // here.
    const ParameterLayout layout = LayoutOf(tag, kCurrentFormat);
    // The vector starts as zeros, which supplies the padding after short keywords.
    std::vector<uint8_t> item(kHeaderSize + parameters_.GetCount() * layout.RecordSize());
    WriteBigEndian32(item.data(), eventClass_);
    WriteBigEndian32(item.data() + 4, eventId_);
    WriteTextField(item.data() + kTargetOffset, kTargetSize, target_);
    WriteBigEndian32(item.data() + kCountOffset, parameters_.GetCount());
    uint8_t* record = item.data() + kHeaderSize;
    for (uint32_t i = 0; i < parameters_.GetCount(); ++i, record += layout.RecordSize()) {
        const ExternalParameter& parameter = *parameters_.GetAt(i);
        // A four-byte code has no room for a closing NUL, so it is copied raw. A longer keyword
        // gives only its first four characters: "filename" is stored as "file" here and stays
        // whole only in 'exev'.
        if (layout.keywordIsCode) {
            // A keyword shorter than four characters leaves zero bytes after it.
            std::memcpy(record, parameter.keyword.GetText() != nullptr ? parameter.keyword.GetText() : "",
                        std::min(parameter.keyword.GetCharacterCount(), layout.keywordSize));
        } else {
            WriteTextField(record, layout.keywordSize, parameter.keyword);
        }
        WriteTextField(record + layout.keywordSize, layout.valueSize, parameter.value);
    }
    return WriteBytesItem(file, tag, position, map, item);
}

int16_t TExternalQuerySpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    // The three items carry the same pairs. Later items are still written when an earlier one
    // fails, and the status collects the results.
    for (const uint32_t tag : {FourCC("exev"), FourCC("aevx"), FourCC("aevt")}) {
        status.Note(WriteParameterItem(*file, tag, position, *map));
    }
    status.Note(WriteLongItem(*file, FourCC("plat"), position, *map, static_cast<int32_t>(platform_)));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

bool TExternalQuerySpecification::MatchesDataSource(IDataSource*, TRequestContext*) {
    return false;
}

void TExternalQuerySpecification::GetLabel(CText& label, CText& detail) const {
    label = "[External Action] ";
    detail = "";
}

// Steps from one property to the next, starting after the base class's kErrorHtml. On the
// Apple-event platform with one parameter the walk is target, event class, event id, keyword 1,
// value 1, then kFailed. On other platforms it goes from the target straight to keyword 1. At the
// end id and row keep their values.
int16_t TExternalQuerySpecification::NextProperty(int32_t& id, int32_t& row) {
    int32_t next = 0;
    int32_t nextRow = 0;
    switch (id) {
        case action_property::kErrorHtml:
            next = kTarget;
            break;
        case kTarget:
        case kEventClass:
            if (platform_ == kAppleEventPlatform) {
                // Relies on the ids of target, event class and event id being consecutive: 114,
                // 115, 116.
                next = id + 1;
            } else {
                next = kKeyword;
                nextRow = 1;
            }
            break;
        case kEventId:
            next = kKeyword;
            nextRow = 1;
            break;
        case kKeyword:
            next = kValue;
            nextRow = row;
            break;
        case kValue:
            next = kKeyword;
            nextRow = row + 1;
            break;
        default:
            return TQuerySpecification::NextProperty(id, row);
    }
    // Ends the walk after the last pair, or before the first when there are none. Row 0 marks a
    // property without rows and passes this test.
    if (nextRow > static_cast<int32_t>(parameters_.GetCount())) return kFailed;
    id = next;
    row = nextRow;
    return kOk;
}

bool TExternalQuerySpecification::IsValidProperty(int32_t id, int32_t row) {
    if (id >= kTarget && id <= kEventId) return true;
    // Valid only when the row names an existing pair, so validity changes as parameters are added
    // or cleared.
    if (id == kKeyword || id == kValue) return ParameterText(id, row) != nullptr;
    return TQuerySpecification::IsValidProperty(id, row);
}

uint32_t* TExternalQuerySpecification::CodeProperty(int32_t id) {
    if (id == kEventClass) return &eventClass_;
    if (id == kEventId) return &eventId_;
    return nullptr;
}

// Rows count from 1 and the array from 0, so row 1 is index 0. Row 0 and below are refused first,
// because the cast to unsigned would turn -1 into a huge index. The pointer refers into the array
// and is good only until pairs are added or cleared.
CText* TExternalQuerySpecification::ParameterText(int32_t id, int32_t row) {
    if (row < 1) return nullptr;
    ExternalParameter* parameter = parameters_.GetAt(static_cast<uint32_t>(row - 1));
    if (parameter == nullptr) return nullptr;
    if (id == kKeyword) return &parameter->keyword;
    if (id == kValue) return &parameter->value;
    return nullptr;
}

int16_t TExternalQuerySpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (id == kTarget) {
        text = target_;
        return kOk;
    }
    if (const uint32_t* code = CodeProperty(id)) {
        text = CodeText(*code);
        return kOk;
    }
    if (id == kKeyword || id == kValue) {
        const CText* member = ParameterText(id, row);
        if (member == nullptr) return kUnknownProperty;
        text = *member;
        return kOk;
    }
    return TQuerySpecification::GetProperty(text, id, row);
}

int16_t TExternalQuerySpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    // Each text must fit the field the file keeps it in, or a save would cut it; a code is four bytes
    // exactly. A text that does not fit is refused and the property keeps its text.
    if (id == kTarget) return StoreFitting(target_, text, kTargetSize);
    if (uint32_t* code = CodeProperty(id)) {
        // Exactly four characters are needed because the next step reads four bytes from the text.
        if (text.GetCharacterCount() != 4) return kFailed;
        *code = ReadBigEndian32(text.GetText());
        return kOk;
    }
    if (id == kKeyword || id == kValue) {
        CText* member = ParameterText(id, row);
        if (member == nullptr) return kUnknownProperty;
        // The limits are those of 'exev', the widest layout and the one preferred on loading. A
        // text that fits there may still be shortened in the 'aevx' and 'aevt' copies.
        return StoreFitting(*member, text, id == kKeyword ? kDllLayout.keywordSize : kDllLayout.valueSize);
    }
    return TQuerySpecification::SetProperty(text, id, row);
}

TUnixQuerySpecification::TUnixQuerySpecification()
    : TExternalQuerySpecification(FourCC("aevt"), sizeof(TUnixQuerySpecification)) {}

TQuerySpecification* TUnixQuerySpecification::Clone(TQuerySpecification* target) const {
    // Making the object here keeps the base from creating a plain TExternalQuerySpecification.
    return TExternalQuerySpecification::Clone(target != nullptr ? target : new TUnixQuerySpecification());
}
