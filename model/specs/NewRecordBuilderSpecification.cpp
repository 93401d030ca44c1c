/*
 * Holds the form description of a generated record-insertion group and moves it between memory, a
 * tagged file and a list of numbered properties. Columns and list items are fixed-size records
 * described by the layout tables at the top; the page format is a record of texts alone, and the
 * HTML and button titles are plain text items. ReadItem and WriteItems use the same eight tags, so
 * a new item needs a place in both as well as in Clone. Tags and property ids that are not handled
 * here go to the base class. In the run-time walk the group only passes control down to its child
 * and back out to its parent.
 */
#include "model/specs/NewRecordBuilderSpecification.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/Data.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/ContainerSpecification.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/specs/RecordLayout.h"

using namespace model_status;

namespace {

constexpr TextField kPageFormatTexts[] = {
    VESSA_TEXT_FIELD(PageFormatRecord, borderWidth), VESSA_TEXT_FIELD(PageFormatRecord, cellSpacing),
    VESSA_TEXT_FIELD(PageFormatRecord, cellPadding), VESSA_TEXT_FIELD(PageFormatRecord, backgroundColour),
    VESSA_TEXT_FIELD(PageFormatRecord, borderColour)};
// No integers are listed, so byte order plays no part for this record: only its texts are
// terminated and compared.
constexpr RecordLayout kPageFormatLayout = TextRecordLayout<PageFormatRecord>(kPageFormatTexts);

constexpr TextField kColumnTexts[] = {
    VESSA_TEXT_FIELD(InsertColumnRecord, column),      VESSA_TEXT_FIELD(InsertColumnRecord, table),
    VESSA_TEXT_FIELD(InsertColumnRecord, qualifier),   VESSA_TEXT_FIELD(InsertColumnRecord, fixedValue),
    VESSA_TEXT_FIELD(InsertColumnRecord, label),       VESSA_TEXT_FIELD(InsertColumnRecord, defaultText),
    VESSA_TEXT_FIELD(InsertColumnRecord, checkedValue)};
// Each 32-bit integer of the record belongs in this list or the next. One left out of both would
// stay in machine order when SwapRecordIntegers runs, and RecordsEqual would skip it.
constexpr uint32_t kColumnBigEndian[] = {
    offsetof(InsertColumnRecord, typeCode),        offsetof(InsertColumnRecord, columnSize),
    offsetof(InsertColumnRecord, onForm),          offsetof(InsertColumnRecord, required),
    offsetof(InsertColumnRecord, fieldType),       offsetof(InsertColumnRecord, multiLine),
    offsetof(InsertColumnRecord, width),           offsetof(InsertColumnRecord, rows),
    offsetof(InsertColumnRecord, checkedByDefault)};
// These two lie among big-endian neighbours, at offsets 656 and 672 of the 940-byte record.
constexpr uint32_t kColumnLittleEndian[] = {offsetof(InsertColumnRecord, valueSource),
                                            offsetof(InsertColumnRecord, maxLength)};
// zeroAfterNul keeps its default of false, so EncodeRecordList stores whatever bytes follow a
// text's NUL.
constexpr RecordLayout kColumnLayout{.size = sizeof(InsertColumnRecord),
                                     .storedSize = sizeof(InsertColumnRecord),
                                     .texts = kColumnTexts,
                                     .bigEndian = kColumnBigEndian,
                                     .littleEndian = kColumnLittleEndian};

constexpr TextField kFieldValueTexts[] = {VESSA_TEXT_FIELD(InsertFieldValueRecord, column),
                                          VESSA_TEXT_FIELD(InsertFieldValueRecord, label),
                                          VESSA_TEXT_FIELD(InsertFieldValueRecord, value)};
constexpr uint32_t kFieldValueBigEndian[] = {offsetof(InsertFieldValueRecord, selected)};
constexpr RecordLayout kFieldValueLayout{.size = sizeof(InsertFieldValueRecord),
                                         .storedSize = sizeof(InsertFieldValueRecord),
                                         .texts = kFieldValueTexts,
                                         .bigEndian = kFieldValueBigEndian};

}  // namespace

// A short item overwrites just the leading bytes of format: one of 256 bytes replaces borderWidth
// and cellSpacing, and the other three keep their text. After a failed read format is unchanged.
int16_t ReadPageFormatItem(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length,
                           PageFormatRecord& format) {
    CData item;
    const int16_t status = file.ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    // The test keeps memcpy away from the data pointer of an empty item, and the minimum stops a
    // longer item from running past the record.
    if (item.GetLength() > 0)
        std::memcpy(&format, item.GetData(), std::min<uint32_t>(item.GetLength(), sizeof format));
    // The copied bytes may fill a field completely, leaving no NUL inside it.
    TerminateTexts(kPageFormatLayout, &format);
    return kOk;
}

int16_t WritePageFormatItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map,
                            const PageFormatRecord& format) {
    // The record consists of char arrays, so its 640 bytes can go out as they lie, without byte
    // swapping.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&format);
    return WriteBytesItem(file, tag, position, map, std::vector<uint8_t>(bytes, bytes + sizeof format));
}

// Bytes behind a NUL do not count, so two formats can be equal here and still be written as
// different bytes.
bool PageFormatsEqual(const PageFormatRecord& a, const PageFormatRecord& b) {
    return RecordsEqual(kPageFormatLayout, &a, &b);
}

// The walk's direction is read from the parent of from. If that is this node, the walk is coming
// back up, from whichever child, and goes on to this node's parent. A null from, or one that is
// not a child, means entering: the first child is next, or the parent at once when there is no
// child.
ActionTreeNode* BuilderGroupNextNode(ActionTreeNode* node, ActionTreeNode* from) {
    if (node == nullptr) return EndNode();
    const bool backFromChild = from != nullptr && from != node && from->parent == node;
    if (backFromChild || node->firstChild == nullptr) return node->parent;
    return node->firstChild;
}

TInsertGroupSpecification::TInsertGroupSpecification()
    : TSourceSpecification(FourCC("igrp"), sizeof(TInsertGroupSpecification)) {}

// These are the two tags that ReadItem and WriteItems treat as record lists. The pointers refer to
// constants of static storage, so they outlive the specification.
const RecordLayout* TInsertGroupSpecification::RecordLayoutFor(uint32_t tag) const {
    switch (tag) {
        case FourCC("icol"):
            return &kColumnLayout;
        case FourCC("fval"):
            return &kFieldValueLayout;
        default:
            return TSourceSpecification::RecordLayoutFor(tag);
    }
}

// A null target makes a new group. When target is of another class, the members of this class are
// skipped and the base class is still handed the target.
TQuerySpecification* TInsertGroupSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TInsertGroupSpecification();
    if (auto* group = dynamic_cast<TInsertGroupSpecification*>(target)) {
        group->columns_ = columns_;
        group->fieldValues_ = fieldValues_;
        group->pageFormat_ = pageFormat_;
        group->headerHtml_ = headerHtml_;
        group->footerHtml_ = footerHtml_;
        group->responseHtml_ = responseHtml_;
        group->submitTitle_ = submitTitle_;
        group->resetTitle_ = resetTitle_;
    }
    return TSourceSpecification::Clone(target);
}

bool TInsertGroupSpecification::IsEqual(const TQuerySpecification& other) const {
    const auto* found = dynamic_cast<const TInsertGroupSpecification*>(&other);
    if (found == nullptr || !TSourceSpecification::IsEqual(other)) return false;
    const TInsertGroupSpecification& group = *found;
    return headerHtml_.EqualCase(group.headerHtml_, true) && footerHtml_.EqualCase(group.footerHtml_, true) &&
           responseHtml_.EqualCase(group.responseHtml_, true) &&
           submitTitle_.EqualCase(group.submitTitle_, true) &&
           resetTitle_.EqualCase(group.resetTitle_, true) &&
           PageFormatsEqual(pageFormat_, group.pageFormat_) &&
           fieldValues_.GetCount() == group.fieldValues_.GetCount();
}

// Record lists and the page format return from their own case; a text tag only picks its member
// and shares the read after the switch.
int16_t TInsertGroupSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    CText* text = nullptr;
    switch (tag) {
        case FourCC("icol"):
            return ReadRecordArray(*file, tag, offset, length, columns_);
        case FourCC("fval"):
            return ReadRecordArray(*file, tag, offset, length, fieldValues_);
        case FourCC("frmt"):
            return ReadPageFormatItem(*file, tag, offset, length, pageFormat_);
        case FourCC("head"):
            text = &headerHtml_;
            break;
        case FourCC("foot"):
            text = &footerHtml_;
            break;
        case FourCC("resp"):
            text = &responseHtml_;
            break;
        case FourCC("sbtn"):
            text = &submitTitle_;
            break;
        case FourCC("rbtn"):
            text = &resetTitle_;
            break;
        default:
            return TSourceSpecification::ReadItem(file, tag, offset, length);
    }
    // Reading into a local first keeps the member's old text when the read fails.
    CText value;
    const int16_t status = file->ReadText(tag, offset, length, value);
    if (status == kOk) *text = value;
    return status;
}

// Each write is attempted even after an earlier one has failed, because the calls are evaluated as
// arguments of Note; the status is looked at only at the end.
int16_t TInsertGroupSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteRecordArray(*file, FourCC("icol"), position, *map, columns_));
    status.Note(WriteRecordArray(*file, FourCC("fval"), position, *map, fieldValues_));
    status.Note(WritePageFormatItem(*file, FourCC("frmt"), position, *map, pageFormat_));
    status.Note(WriteTextItem(*file, FourCC("head"), position, *map, headerHtml_));
    status.Note(WriteTextItem(*file, FourCC("foot"), position, *map, footerHtml_));
    status.Note(WriteTextItem(*file, FourCC("resp"), position, *map, responseHtml_));
    status.Note(WriteTextItem(*file, FourCC("sbtn"), position, *map, submitTitle_));
    status.Note(WriteTextItem(*file, FourCC("rbtn"), position, *map, resetTitle_));
    status.Note(TSourceSpecification::WriteItems(file, position, map));
    return status.Get();
}

ActionTreeNode* TInsertGroupSpecification::NextNode(ActionTreeNode* from, TRequestContext*,
                                                    BranchDestination&) {
    return BuilderGroupNextNode(GetTreeNode(), from);
}

bool TInsertGroupSpecification::CheckChildren(TQueryDocument*) {
    return HasBodyContainer(GetTreeNode());
}

bool TInsertGroupSpecification::IsGroup() const {
    return true;
}

// Null leaves the present columns in place; an empty array clears them.
void TInsertGroupSpecification::SetColumns(const TInsertColumnInfoArray* columns) {
    if (columns != nullptr) columns_ = *columns;
}

void TInsertGroupSpecification::SetFieldValues(const TFieldValueInfoArray* values) {
    if (values != nullptr) fieldValues_ = *values;
}

// Null means that id is none of the three HTML texts, which sends callers on to the label and base
// class cases. Otherwise the pointer leads into this object, and SetProperty writes through it.
CText* TInsertGroupSpecification::HtmlMember(int32_t id) {
    switch (id) {
        case insert_group_property::kHeaderHtml:
            return &headerHtml_;
        case insert_group_property::kFooterHtml:
            return &footerHtml_;
        case insert_group_property::kResponseHtml:
            return &responseHtml_;
        default:
            return nullptr;
    }
}

// With two columns the steps after the base class's properties are (5100, 1), (5100, 2), (5101,
// 0), (5102, 0), (5103, 0), and then kFailed.
int16_t TInsertGroupSpecification::NextProperty(int32_t& id, int32_t& row) {
    const int16_t status = TSourceSpecification::NextProperty(id, row);
    const auto count = static_cast<int32_t>(columns_.GetCount());
    // kFailed from the base class is taken as the end of its properties, and the walk goes on with
    // the ones here. Without columns there is no label row 1, so it starts at the header HTML.
    if (status == kFailed) {
        id = count > 0 ? insert_group_property::kColumnLabel : insert_group_property::kHeaderHtml;
        row = count > 0 ? 1 : 0;
        return kOk;
    }
    // The switch relies on id and row still being what the caller passed when the base class does
    // not know the id.
    if (status != kUnknownProperty) return status;
    switch (id) {
        case insert_group_property::kColumnLabel:
            if (row < count) {
                ++row;
            } else {
                id = insert_group_property::kHeaderHtml;
                row = 0;
            }
            return kOk;
        case insert_group_property::kHeaderHtml:
        case insert_group_property::kFooterHtml:
            // Stepping by one needs the header, footer and response ids to stay consecutive.
            ++id;
            row = 0;
            return kOk;
        case insert_group_property::kResponseHtml:
            return kFailed;
        default:
            return kUnknownProperty;
    }
}

// The row is not checked for the HTML ids. Label rows count from 1: with two columns, rows 1 and 2
// are valid, 0 and 3 are not.
bool TInsertGroupSpecification::IsValidProperty(int32_t id, int32_t row) {
    if (TSourceSpecification::IsValidProperty(id, row) || HtmlMember(id) != nullptr) return true;
    return id == insert_group_property::kColumnLabel && row >= 1 &&
           static_cast<uint32_t>(row) <= columns_.GetCount();
}

int16_t TInsertGroupSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (const CText* html = HtmlMember(id)) {
        text = *html;
        return kOk;
    }
    if (id != insert_group_property::kColumnLabel) return TSourceSpecification::GetProperty(text, id, row);
    // Row 1 is element 0. The row is tested first because row 0 would become index 4294967295 in
    // the cast.
    const InsertColumnRecord* column =
        row >= 1 ? columns_.ElementAt(static_cast<uint32_t>(row - 1)) : nullptr;
    if (column == nullptr) return kUnknownProperty;
    ReadTextField(column->label, sizeof column->label, text);
    return kOk;
}

int16_t TInsertGroupSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (CText* html = HtmlMember(id)) {
        *html = text;
        return kOk;
    }
    if (id != insert_group_property::kColumnLabel) return TSourceSpecification::SetProperty(text, id, row);
    // The element is edited in place, so the new label lands in columns_ without a write back.
    InsertColumnRecord* column = row >= 1 ? columns_.ElementAt(static_cast<uint32_t>(row - 1)) : nullptr;
    if (column == nullptr) return kUnknownProperty;
    return ReplaceTextField(column->label, sizeof column->label, text) ? kOk : kFailed;
}
