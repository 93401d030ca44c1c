#include "model/QuerySpecification.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/SectionIterator.h"
#include "model/runtime/DataSourceInterface.h"
#include "model/runtime/QueryGenerator.h"

using namespace model_status;

namespace {

constexpr uint32_t kAssignmentNameSize = 32;
constexpr uint32_t kShortValueSize = 256;  // 'assn' records
constexpr uint32_t kLongValueSize = 1024;  // 'assx' records, and 'assn' at the long-assignment version
// The pair counter is a signed 16-bit number.
constexpr int32_t kMostAssignmentPairs = 32767;

// Holds what a writer writes, at the file offsets it gives, so that the items can be put in another order.
class CItemCapture : public TDiskFile {
  public:
    void Start(uint32_t start) {
        start_ = start;
        cursor_ = 0;
        bytes_.clear();
    }
    int16_t Seek(uint32_t, uint32_t offset) override {
        if (offset < start_) return kFailed;
        cursor_ = offset - start_;
        return kOk;
    }
    int16_t WriteBytes(uint32_t count, const void* bytes) override {
        if (count == 0) return kOk;
        if (bytes == nullptr) return kFailed;
        const auto* source = static_cast<const uint8_t*>(bytes);
        if (cursor_ == bytes_.size()) {
            bytes_.insert(bytes_.end(), source, source + count);
        } else {
            if (bytes_.size() < cursor_ + count) bytes_.resize(cursor_ + count);
            std::memcpy(bytes_.data() + cursor_, source, count);
        }
        cursor_ += count;
        return kOk;
    }
    // Everything written, from the start.
    std::vector<uint8_t>& Bytes() { return bytes_; }
    // The bytes of an item of at least one byte that was written.
    const uint8_t* Item(const SectionEntry& entry) const { return bytes_.data() + (entry.offset - start_); }
    // Lets go of the room once it is larger than limit.
    void TrimTo(size_t limit) {
        if (bytes_.capacity() > limit) std::vector<uint8_t>().swap(bytes_);
    }

  private:
    uint32_t start_ = 0;
    size_t cursor_ = 0;
    std::vector<uint8_t> bytes_;
};

// What writing one action needs besides its items' bytes, kept from one action to the next so that a file
// of many actions is written without allocating for each.
struct ActionWriteScratch {
    CItemCapture items;
    CSectionMap written;
    // (tag, index) of the items read and of the entries written, and (place, index) of the entries.
    std::vector<std::pair<uint32_t, size_t>> readTags;
    std::vector<std::pair<uint32_t, size_t>> writtenTags;
    std::vector<std::pair<size_t, size_t>> ranked;
    CSectionMap map;
    std::vector<uint8_t> out;

    // A large action's room is not kept.
    void Trim() {
        constexpr size_t kKeptRoom = size_t(1) << 20;
        items.TrimTo(kKeptRoom);
        if (out.capacity() > kKeptRoom) std::vector<uint8_t>().swap(out);
    }
};

// The indices of the entries in the order the file they were read from held them: the n-th entry of a tag
// takes the place of the n-th item of that tag read, so a repeated tag stays where each of its items stood.
// Entries beyond what was read follow, in writing order.
void RankInStoredOrder(const std::vector<SectionEntry>& entries, const std::vector<uint32_t>& read,
                       ActionWriteScratch& scratch) {
    std::vector<std::pair<size_t, size_t>>& ranked = scratch.ranked;
    ranked.clear();
    const bool asRead = std::equal(entries.begin(), entries.end(), read.begin(), read.end(),
                                   [](const SectionEntry& entry, uint32_t tag) { return entry.tag == tag; });
    for (size_t index = 0; index < entries.size(); ++index)
        ranked.emplace_back(read.empty() || asRead ? index : read.size(), index);
    if (read.empty() || asRead) return;
    // Both sides sorted by tag, each tag's items in their own order: the n-th of a tag meets the n-th.
    scratch.readTags.clear();
    scratch.writtenTags.clear();
    for (size_t place = 0; place < read.size(); ++place) scratch.readTags.emplace_back(read[place], place);
    for (size_t index = 0; index < entries.size(); ++index)
        scratch.writtenTags.emplace_back(entries[index].tag, index);
    std::sort(scratch.readTags.begin(), scratch.readTags.end());
    std::sort(scratch.writtenTags.begin(), scratch.writtenTags.end());
    auto place = scratch.readTags.begin();
    for (const auto& [tag, index] : scratch.writtenTags) {
        while (place != scratch.readTags.end() && place->first < tag) ++place;
        if (place != scratch.readTags.end() && place->first == tag) ranked[index].first = (place++)->second;
    }
    std::sort(ranked.begin(), ranked.end());
}

}  // namespace

bool CGlobalAssignmentArray::IsEqual(const CGlobalAssignmentArray& other) const {
    return std::equal(pairs_.begin(), pairs_.end(), other.pairs_.begin(), other.pairs_.end(),
                      [](const AssignmentPair& a, const AssignmentPair& b) {
                          return a.name.EqualCase(b.name, true) && a.value.EqualCase(b.value, true);
                      });
}

TQuerySpecification::TQuerySpecification()
    : TQuerySpecification(FourCC("null"), sizeof(TQuerySpecification)) {}

TQuerySpecification::TQuerySpecification(uint32_t typeCode, size_t objectSize)
    : sizeEstimate_(static_cast<int32_t>(objectSize)), typeCode_(typeCode) {}

TQuerySpecification::~TQuerySpecification() {
    assignments_.FreeAll();
}

void TQuerySpecification::UpgradeRecord(uint32_t, uint32_t, const void*, uint32_t, void*) {}

TQuerySpecification* TQuerySpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TQuerySpecification();
    target->document_ = document_;
    target->errorHtml_ = errorHtml_;
    target->noResultsHtml_ = noResultsHtml_;
    target->resultsHtml_ = resultsHtml_;
    target->name_ = name_;
    target->typeCode_ = typeCode_;
    target->formatVersion_ = formatVersion_;
    target->comment_ = comment_;
    target->parentName_ = parentName_;
    target->treeNode_ = treeNode_;
    target->pushFlag_ = pushFlag_;
    target->expandedFlag_ = expandedFlag_;
    target->itemsRead_ = itemsRead_;
    for (uint32_t i = 0; i < assignments_.GetCount(); ++i) {
        target->assignments_.Add(assignments_.GetAt(i)->name, assignments_.GetAt(i)->value);
    }
    return target;
}

int32_t TQuerySpecification::GetSizeEstimate() const {
    return sizeEstimate_;
}

void TQuerySpecification::NoteItemRead(uint32_t tag) {
    itemsRead_.push_back(tag);
}

bool TQuerySpecification::WritesItem(uint32_t tag, bool holdsReaderDefault) const {
    // Every action read from a file has items of its own (its parent, its flags), so an empty list means
    // a specification made here.
    return !holdsReaderDefault || itemsRead_.empty() ||
           std::find(itemsRead_.begin(), itemsRead_.end(), tag) != itemsRead_.end();
}

void TQuerySpecification::AddToSizeEstimate(uint64_t bytes) {
    const uint64_t sum = static_cast<uint64_t>(sizeEstimate_) + bytes;
    sizeEstimate_ = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

bool TQuerySpecification::IsEqual(const TQuerySpecification& other) const {
    return typeCode_ == other.typeCode_ && resultsHtml_.EqualCase(other.resultsHtml_, true) &&
           errorHtml_.EqualCase(other.errorHtml_, true) &&
           noResultsHtml_.EqualCase(other.noResultsHtml_, true) &&
           (IsContainer() || name_.Equal(other.name_)) && comment_.EqualCase(other.comment_, true) &&
           pushFlag_ == other.pushFlag_ && expandedFlag_ == other.expandedFlag_ &&
           assignments_.IsEqual(other.assignments_);
}

int16_t TQuerySpecification::Read(TDiskFile* file, const HeadRecord& head) {
    if (file == nullptr) return kNoFile;
    formatVersion_ = head.version;
    AddToSizeEstimate(name_.GetCharacterCount());
    CQuerySectionIterator map(*file, head.mapOffset, head.mapCount);
    if (map.GetStoredCount() != static_cast<int32_t>(head.mapCount)) return kOk;
    while (const SectionEntry* entry = map.Next()) {
        NoteItemRead(entry->tag);
        const int16_t status = ReadItem(file, entry->tag, entry->offset, entry->length);
        if (status != kOk) return status;
        AddToSizeEstimate(entry->length);
    }
    return kOk;
}

CText* TQuerySpecification::TextProperty(int32_t id) {
    switch (id) {
        case action_property::kName:
            return &name_;
        case action_property::kComment:
            return &comment_;
        case action_property::kResultsHtml:
            return &resultsHtml_;
        case action_property::kNoResultsHtml:
            return &noResultsHtml_;
        case action_property::kErrorHtml:
            return &errorHtml_;
        default:
            return nullptr;
    }
}

int16_t TQuerySpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    CText* member = nullptr;
    uint8_t* flag = nullptr;
    switch (tag) {
        case FourCC("assx"):
        case FourCC("assn"):
            return ReadAssignments(*file, tag, offset, length);
        case FourCC("cmnt"):
            member = &comment_;
            break;
        case FourCC("err "):
            member = &errorHtml_;
            break;
        case FourCC("none"):
            member = &noResultsHtml_;
            break;
        case FourCC("pare"):
            member = &parentName_;
            break;
        case FourCC("rslt"):
            member = &resultsHtml_;
            break;
        case FourCC("push"):
            flag = &pushFlag_;
            break;
        case FourCC("expd"):
            flag = &expandedFlag_;
            break;
        default:
            return kOk;  // an item of a class the reader did not make
    }
    if (member != nullptr) {
        CText text;
        const int16_t status = file->ReadText(tag, offset, length, text);
        if (status == kOk) *member = text;
        return status;
    }
    int32_t value = 0;
    const int16_t status = file->ReadLong(tag, offset, length, value);
    if (status == kOk) *flag = value > 0;
    return status;
}

int16_t TQuerySpecification::ReadAssignments(TDiskFile& file, uint32_t tag, uint32_t offset,
                                             uint32_t length) {
    // Both items carry the same pairs and 'assx' wins, its values not being cut: an 'assn' read after it
    // is skipped, and an 'assx' read after an 'assn' replaces its pairs. Either order gives one copy.
    const bool longItem = tag == FourCC("assx");
    if (!longItem && assignments_.GetCount() > 0) return kOk;
    CData item;
    const int16_t status = file.ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    if (item.GetLength() < 4) return kFailed;
    int32_t count = static_cast<int32_t>(ReadBigEndian32(item.GetData()));
    if (count <= 0) return kOk;
    const bool longValues = longItem || formatVersion_ == kLongAssignmentFormat;
    const uint32_t valueSize = longValues ? kLongValueSize : kShortValueSize;
    const uint32_t recordSize = kAssignmentNameSize + valueSize;
    if (static_cast<uint32_t>(count) > (item.GetLength() - 4) / recordSize) return kFailed;
    if (count > kMostAssignmentPairs) count = kMostAssignmentPairs;
    assignments_.FreeAll();
    const char* record = item.GetData() + 4;
    for (int32_t i = 0; i < count; ++i, record += recordSize) {
        AssignmentPair pair;
        ReadTextField(record, kAssignmentNameSize, pair.name);
        ReadTextField(record + kAssignmentNameSize, valueSize, pair.value);
        assignments_.Add(pair.name, pair.value);
    }
    return kOk;
}

int16_t TQuerySpecification::Write(TDiskFile* file, uint32_t& position, HeadRecord& head) const {
    if (file == nullptr) return kNoFile;
    head = HeadRecord();
    head.version = kCurrentFormat;
    head.type = typeCode_;
    head.SetName(name_);
    thread_local ActionWriteScratch scratch;
    // The items go where the file they were read from had them, so that an unchanged action keeps its bytes;
    // they and their map after them reach the file in one write.
    scratch.items.Start(position);
    scratch.written.Clear();
    uint32_t end = position;
    CWriteStatus status;
    status.Note(WriteItems(&scratch.items, end, &scratch.written));
    const std::vector<SectionEntry>& entries = scratch.written.GetEntries();
    RankInStoredOrder(entries, itemsRead_, scratch);
    scratch.map.Clear();
    uint32_t at = position;
    // Usually the items stand in the capture one after another in their stored order, and the map follows
    // them there; otherwise they are put in that order in a buffer of their own.
    bool inPlace = true;
    for (const auto& [place, index] : scratch.ranked) {
        const SectionEntry& entry = entries[index];
        inPlace = inPlace && (entry.length == 0 || entry.offset == at);
        scratch.map.Add(entry.tag, at, entry.length);
        at += entry.length;
    }
    inPlace = inPlace && scratch.items.Bytes().size() == at - position;
    if (!inPlace) {
        scratch.out.clear();
        for (const auto& [place, index] : scratch.ranked) {
            const SectionEntry& entry = entries[index];
            if (entry.length == 0) continue;
            const uint8_t* bytes = scratch.items.Item(entry);
            scratch.out.insert(scratch.out.end(), bytes, bytes + entry.length);
        }
    }
    std::vector<uint8_t>& out = inPlace ? scratch.items.Bytes() : scratch.out;
    head.mapOffset = at;
    head.mapCount = scratch.map.GetCount();
    scratch.map.AppendTo(out);
    status.Note(file->WriteRaw(FourCC("smap"), position, uint32_t(out.size()), out.data()));
    position += uint32_t(out.size());
    scratch.Trim();
    return status.Get();
}

int16_t TQuerySpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteTextItem(*file, FourCC("pare"), position, *map, parentName_));
    status.Note(WriteTextItem(*file, FourCC("none"), position, *map, noResultsHtml_));
    status.Note(WriteTextItem(*file, FourCC("rslt"), position, *map, resultsHtml_));
    status.Note(WriteTextItem(*file, FourCC("err "), position, *map, errorHtml_));
    if (assignments_.GetCount() > 0) {
        // Both forms, so that a reader that knows only 'assn' still finds the pairs.
        status.Note(WriteBytesItem(*file, FourCC("assx"), position, *map, AssignmentItem(kLongValueSize)));
        status.Note(WriteBytesItem(*file, FourCC("assn"), position, *map, AssignmentItem(kShortValueSize)));
    }
    status.Note(WriteTextItem(*file, FourCC("cmnt"), position, *map, comment_));
    if (WritesItem(FourCC("push"), pushFlag_ == 0))
        status.Note(WriteLongItem(*file, FourCC("push"), position, *map, pushFlag_));
    if (WritesItem(FourCC("expd"), expandedFlag_ == 0))
        status.Note(WriteLongItem(*file, FourCC("expd"), position, *map, expandedFlag_));
    return status.Get();
}

std::vector<uint8_t> TQuerySpecification::AssignmentItem(uint32_t valueSize) const {
    const uint32_t recordSize = kAssignmentNameSize + valueSize;
    std::vector<uint8_t> bytes(4 + recordSize * assignments_.GetCount());
    WriteBigEndian32(bytes.data(), assignments_.GetCount());
    uint8_t* record = bytes.data() + 4;
    for (uint32_t i = 0; i < assignments_.GetCount(); ++i, record += recordSize) {
        WriteTextField(record, kAssignmentNameSize, assignments_.GetAt(i)->name);
        WriteTextField(record + kAssignmentNameSize, valueSize, assignments_.GetAt(i)->value);
    }
    return bytes;
}

std::unique_ptr<IDataSource> TQuerySpecification::CreateDataSource(TRequestContext*) {
    return nullptr;
}

bool TQuerySpecification::MatchesDataSource(IDataSource*, TRequestContext*) {
    return true;
}

void TQuerySpecification::DataSourceHook(IDataSource*, TRequestContext*) {}

std::unique_ptr<IQueryGenerator> TQuerySpecification::CreateGenerator(TRequestContext*, IDataSource*) {
    return nullptr;
}

ActionTreeNode* TQuerySpecification::NextNode(ActionTreeNode*, TRequestContext*, BranchDestination&) {
    return treeNode_ != nullptr ? treeNode_->parent : EndNode();
}

bool TQuerySpecification::CheckChildren(TQueryDocument*) {
    return treeNode_ == nullptr || treeNode_->firstChild == nullptr;
}

bool TQuerySpecification::IsContainer() const {
    return false;
}
bool TQuerySpecification::IsGroup() const {
    return false;
}
bool TQuerySpecification::IsLoop() const {
    return false;
}

void TQuerySpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Results Action] ";
    detail = "";
}

DataSourceRecord* TQuerySpecification::GetDataSourceRecord() {
    return nullptr;
}

int16_t TQuerySpecification::FirstProperty(int32_t& id, int32_t& row) {
    id = action_property::kName;
    row = 0;
    return kOk;
}

int16_t TQuerySpecification::NextProperty(int32_t& id, int32_t& row) {
    if (id < 0 || id > action_property::kErrorHtml) return kUnknownProperty;
    row = 0;
    if (id == action_property::kErrorHtml) return kFailed;
    id = id == 0 ? action_property::kComment : id + 1;
    return kOk;
}

bool TQuerySpecification::IsValidProperty(int32_t id, int32_t) {
    return TextProperty(id) != nullptr;
}

int16_t TQuerySpecification::GetProperty(CText& text, int32_t id, int32_t) {
    const CText* member = TextProperty(id);
    if (member == nullptr) return kUnknownProperty;
    text = *member;
    return kOk;
}

int16_t TQuerySpecification::SetProperty(const CText& text, int32_t id, int32_t) {
    CText* member = TextProperty(id);
    if (member == nullptr) return kUnknownProperty;
    *member = text;
    return kOk;
}
