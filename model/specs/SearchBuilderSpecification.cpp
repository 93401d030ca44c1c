/*
 * Stores the settings of a group that combines a search form, a result list and a detail page, and
 * converts them to and from the application file. Four-letter tags drive everything: a tag leads
 * to a member through RecordList, TextMember or PageFormatMember, and RecordLayoutFor tells how
 * the records of a list are laid out in the file. ReadItem and WriteItems use the same lookups, so
 * both directions agree on which member a tag means. A second numbering, the property ids, lets
 * find and replace step through the texts with NextProperty and reach them with GetProperty and
 * SetProperty. Running the group is left to its tree node's children.
 */
#include "model/specs/SearchBuilderSpecification.h"

#include "model/ApplicationFileFormat.h"
#include "model/ContainerSpecification.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/specs/RecordLayout.h"

using namespace model_status;
namespace property = search_group_property;

namespace {

using SearchColumn = SearchColumnInfoRecord;
// The fixed-width text fields of the record; the numeric fields are listed separately because they
// need their byte order handled.
constexpr TextField kSearchColumnTexts[] = {
    VESSA_TEXT_FIELD(SearchColumn, column),      VESSA_TEXT_FIELD(SearchColumn, table),
    VESSA_TEXT_FIELD(SearchColumn, qualifier),   VESSA_TEXT_FIELD(SearchColumn, label),
    VESSA_TEXT_FIELD(SearchColumn, fixedValue),  VESSA_TEXT_FIELD(SearchColumn, defaultText),
    VESSA_TEXT_FIELD(SearchColumn, checkedValue)};
// Offsets of the numbers that the file holds with the high byte first. A number added to the
// record belongs in this list or in the little-endian one, since the layout knows only the fields
// it is given.
constexpr uint32_t kSearchColumnBigEndian[] = {offsetof(SearchColumn, typeCode),
                                               offsetof(SearchColumn, columnSize),
                                               offsetof(SearchColumn, catalogAttribute),
                                               offsetof(SearchColumn, onForm),
                                               offsetof(SearchColumn, valueSource),
                                               offsetof(SearchColumn, fieldType),
                                               offsetof(SearchColumn, multiLine),
                                               offsetof(SearchColumn, width),
                                               offsetof(SearchColumn, rows),
                                               offsetof(SearchColumn, checkedByDefault),
                                               offsetof(SearchColumn, builderSetting),
                                               offsetof(SearchColumn, operatorCode),
                                               offsetof(SearchColumn, includeIfEmpty)};
// The maximum length is stored low byte first, unlike its neighbours. Taken as a four-byte number,
// 50 is stored as 32 00 00 00 in hex; read with the high byte first it would become 838860800.
constexpr uint32_t kSearchColumnLittleEndian[] = {offsetof(SearchColumn, maxLength)};
// The stored size equals the size in memory, so these records are kept in the file at full length.
constexpr RecordLayout kSearchColumnLayout{.size = sizeof(SearchColumn),
                                           .storedSize = sizeof(SearchColumn),
                                           .texts = kSearchColumnTexts,
                                           .bigEndian = kSearchColumnBigEndian,
                                           .littleEndian = kSearchColumnLittleEndian};

using ListColumn = ListColumnInfoRecord;
constexpr TextField kListColumnTexts[] = {
    VESSA_TEXT_FIELD(ListColumn, column),    VESSA_TEXT_FIELD(ListColumn, table),
    VESSA_TEXT_FIELD(ListColumn, qualifier), VESSA_TEXT_FIELD(ListColumn, label),
    VESSA_TEXT_FIELD(ListColumn, imagePath), VESSA_TEXT_FIELD(ListColumn, decimals)};
constexpr uint32_t kListColumnBigEndian[] = {
    offsetof(ListColumn, typeCode),         offsetof(ListColumn, columnSize),
    offsetof(ListColumn, catalogAttribute), offsetof(ListColumn, displayType),
    offsetof(ListColumn, numberFormat),     offsetof(ListColumn, lineBreaks)};
// No little-endian list is given, as this record's numbers are all declared high byte first.
constexpr RecordLayout kListColumnLayout{.size = sizeof(ListColumn),
                                         .storedSize = sizeof(ListColumn),
                                         .texts = kListColumnTexts,
                                         .bigEndian = kListColumnBigEndian};

using DetailColumn = DetailColumnInfoRecord;
constexpr TextField kDetailColumnTexts[] = {
    VESSA_TEXT_FIELD(DetailColumn, column),      VESSA_TEXT_FIELD(DetailColumn, table),
    VESSA_TEXT_FIELD(DetailColumn, qualifier),   VESSA_TEXT_FIELD(DetailColumn, label),
    VESSA_TEXT_FIELD(DetailColumn, defaultText), VESSA_TEXT_FIELD(DetailColumn, checkedValue),
    VESSA_TEXT_FIELD(DetailColumn, imagePath),   VESSA_TEXT_FIELD(DetailColumn, decimals)};
constexpr uint32_t kDetailColumnBigEndian[] = {offsetof(DetailColumn, typeCode),
                                               offsetof(DetailColumn, columnSize),
                                               offsetof(DetailColumn, catalogAttribute),
                                               offsetof(DetailColumn, allowUpdate),
                                               offsetof(DetailColumn, fieldType),
                                               offsetof(DetailColumn, multiLine),
                                               offsetof(DetailColumn, width),
                                               offsetof(DetailColumn, rows),
                                               offsetof(DetailColumn, checkedByDefault),
                                               offsetof(DetailColumn, builderSetting),
                                               offsetof(DetailColumn, displayType),
                                               offsetof(DetailColumn, numberFormat),
                                               offsetof(DetailColumn, lineBreaks)};
// As in the search columns, the maximum length is the one number stored low byte first.
constexpr uint32_t kDetailColumnLittleEndian[] = {offsetof(DetailColumn, maxLength)};
constexpr RecordLayout kDetailColumnLayout{.size = sizeof(DetailColumn),
                                           .storedSize = sizeof(DetailColumn),
                                           .texts = kDetailColumnTexts,
                                           .bigEndian = kDetailColumnBigEndian,
                                           .littleEndian = kDetailColumnLittleEndian};

using FieldValue = FieldValueInfoRecord;
constexpr TextField kFieldValueTexts[] = {
    VESSA_TEXT_FIELD(FieldValue, column), VESSA_TEXT_FIELD(FieldValue, table),
    VESSA_TEXT_FIELD(FieldValue, qualifier), VESSA_TEXT_FIELD(FieldValue, label),
    VESSA_TEXT_FIELD(FieldValue, value)};
constexpr uint32_t kFieldValueBigEndian[] = {offsetof(FieldValue, selected)};
// Used for the value lists of both the search form and the detail page, so a change here affects
// the tags "sfvt" and "dfvt" alike.
constexpr RecordLayout kFieldValueLayout{.size = sizeof(FieldValue),
                                         .storedSize = sizeof(FieldValue),
                                         .texts = kFieldValueTexts,
                                         .bigEndian = kFieldValueBigEndian};

using SortColumn = SortColumnInfoRecord;
constexpr TextField kSortTexts[] = {VESSA_TEXT_FIELD(SortColumn, column), VESSA_TEXT_FIELD(SortColumn, table),
                                    VESSA_TEXT_FIELD(SortColumn, qualifier)};
constexpr uint32_t kSortBigEndian[] = {offsetof(SortColumn, ascending)};
// Describes one sort column: three texts that name the column, and the direction as a number.
constexpr RecordLayout kSortLayout{.size = sizeof(SortColumn),
                                   .storedSize = sizeof(SortColumn),
                                   .texts = kSortTexts,
                                   .bigEndian = kSortBigEndian};

// Search joins and detail joins share these field lists; their layouts differ only in the stored
// size.
constexpr TextField kJoinTexts[] = {
    VESSA_TEXT_FIELD(JoinInfoRecord, leftColumn), VESSA_TEXT_FIELD(JoinInfoRecord, leftTable),
    VESSA_TEXT_FIELD(JoinInfoRecord, rightColumn), VESSA_TEXT_FIELD(JoinInfoRecord, rightTable),
    VESSA_TEXT_FIELD(JoinInfoRecord, joinType)};
constexpr uint32_t kJoinBigEndian[] = {offsetof(JoinInfoRecord, operatorCode),
                                       offsetof(JoinInfoRecord, sameTable)};
// Search joins share the stored form of the Search action's joins; the file keeps only the two high-order
// bytes of their same-table flag.
constexpr RecordLayout kSearchJoinLayout{.size = sizeof(JoinInfoRecord),
                                         .storedSize = kStoredJoinRecordSize,
                                         .texts = kJoinTexts,
                                         .bigEndian = kJoinBigEndian};
// Detail joins are stored at full size, including the whole same-table flag. The two join layouts
// must not be swapped, because the record size in the file would no longer match.
constexpr RecordLayout kDetailJoinLayout{.size = sizeof(JoinInfoRecord),
                                         .storedSize = sizeof(JoinInfoRecord),
                                         .texts = kJoinTexts,
                                         .bigEndian = kJoinBigEndian};

// Moves for upgrading a join record: five texts of 128 bytes and two numbers of 4 bytes, 648 bytes
// in all. Both offsets in each entry are equal, so no field changes its place, and the last value
// is true for the texts and false for the numbers.
constexpr FieldMove kJoinMoves[] = {{0, 0, 128, true},     {128, 128, 128, true}, {256, 256, 128, true},
                                    {384, 384, 128, true}, {512, 512, 4, false},  {516, 516, 128, true},
                                    {644, 644, 4, false}};

// Lists the record arrays in the order they are written. Each tag here needs a case in RecordList,
// because WriteItems dereferences the result without testing it.
constexpr uint32_t kRecordListTags[] = {FourCC("join"), FourCC("dltj"), FourCC("scit"), FourCC("sfvt"),
                                        FourCC("lcit"), FourCC("lsrt"), FourCC("dcit"), FourCC("dfvt")};
// Each tag needs a case in TextMember for the same reason. The maximum row count is also a text
// member but is not listed here, as WriteItems writes it on its own after the page formats.
constexpr uint32_t kHtmlTags[] = {FourCC("schd"), FourCC("scft"), FourCC("snre"),
                                  FourCC("lchd"), FourCC("lcft"), FourCC("dchd"),
                                  FourCC("dcft"), FourCC("delh"), FourCC("updh")};
// Each tag needs a case in PageFormatMember, whose result WriteItems also dereferences untested.
constexpr uint32_t kPageFormatTags[] = {FourCC("spgf"), FourCC("lpgf"), FourCC("dpgf")};
// The detail table's name and the button titles, written after the flags and just before the base
// class's items.
constexpr uint32_t kTitleTags[] = {FourCC("dtbl"), FourCC("fbtn"), FourCC("srbn"),
                                   FourCC("sbtn"), FourCC("drbn"), FourCC("dbtn")};

// Tells whether an id belongs to a column record and so needs a row number. The range tests rely
// on label, image path and decimals having ids in one unbroken run, for the list and for the
// detail columns.
bool IsRowProperty(int32_t id) {
    return id == property::kSearchColumnLabel ||
           (id >= property::kListColumnLabel && id <= property::kListColumnDecimals) ||
           (id >= property::kDetailColumnLabel && id <= property::kDetailColumnDecimals);
}

// The step through the three per-row properties first, first + 1, first + 2 of count records; false once
// the last row's third property (or a row beyond the count) is passed.
bool StepRowTriple(int32_t& id, int32_t& row, int32_t first, int32_t count) {
    if (row < 1 || row > count) return false;
    if (id < first + 2) {
        ++id;
        return true;
    }
    if (row == count) return false;
    id = first;
    ++row;
    return true;
}

}  // namespace

TSearchGroupSpecification::TSearchGroupSpecification()
    : TSourceSpecification(FourCC("sgrp"), sizeof(TSearchGroupSpecification)) {}

// Gives the base class's record reading and writing the layout for each of this group's lists. A
// tag handled in RecordList needs its layout here too, otherwise the question goes to the base
// class.
const RecordLayout* TSearchGroupSpecification::RecordLayoutFor(uint32_t tag) const {
    switch (tag) {
        case FourCC("join"):
            return &kSearchJoinLayout;
        case FourCC("dltj"):
            return &kDetailJoinLayout;
        case FourCC("scit"):
            return &kSearchColumnLayout;
        case FourCC("sfvt"):
        case FourCC("dfvt"):
            return &kFieldValueLayout;
        case FourCC("lcit"):
            return &kListColumnLayout;
        case FourCC("lsrt"):
            return &kSortLayout;
        case FourCC("dcit"):
            return &kDetailColumnLayout;
        default:
            return TSourceSpecification::RecordLayoutFor(tag);
    }
}

// Null means that the tag is not a record list, and ReadItem relies on that to try the next kind
// of member.
CDynamicArray* TSearchGroupSpecification::RecordList(uint32_t tag) {
    switch (tag) {
        case FourCC("join"):
            return &searchJoins_;
        case FourCC("dltj"):
            return &detailJoins_;
        case FourCC("scit"):
            return &searchColumns_;
        case FourCC("sfvt"):
            return &searchFieldValues_;
        case FourCC("lcit"):
            return &listColumns_;
        case FourCC("lsrt"):
            return &listSortColumns_;
        case FourCC("dcit"):
            return &detailColumns_;
        case FourCC("dfvt"):
            return &detailFieldValues_;
        default:
            return nullptr;
    }
}

// Covers HTML, button titles, the detail table's name and the row limit, which is held as text and
// not as a number. Null sends ReadItem on to the numeric flags.
CText* TSearchGroupSpecification::TextMember(uint32_t tag) {
    switch (tag) {
        case FourCC("schd"):
            return &searchHeaderHtml_;
        case FourCC("scft"):
            return &searchFooterHtml_;
        case FourCC("snre"):
            return &noRecordsHtml_;
        case FourCC("lchd"):
            return &listHeaderHtml_;
        case FourCC("lcft"):
            return &listFooterHtml_;
        case FourCC("dchd"):
            return &detailHeaderHtml_;
        case FourCC("dcft"):
            return &detailFooterHtml_;
        case FourCC("delh"):
            return &deleteHtml_;
        case FourCC("updh"):
            return &updateHtml_;
        case FourCC("mrow"):
            return &maxRows_;
        case FourCC("dtbl"):
            return &detailTable_;
        case FourCC("fbtn"):
            return &findTitle_;
        case FourCC("srbn"):
            return &searchResetTitle_;
        case FourCC("sbtn"):
            return &updateTitle_;
        case FourCC("drbn"):
            return &detailResetTitle_;
        case FourCC("dbtn"):
            return &deleteTitle_;
        default:
            return nullptr;
    }
}

// Connects each of the three pages with its own format record; null means that the tag is no page
// format.
PageFormatRecord* TSearchGroupSpecification::PageFormatMember(uint32_t tag) {
    switch (tag) {
        case FourCC("spgf"):
            return &searchPageFormat_;
        case FourCC("lpgf"):
            return &listPageFormat_;
        case FourCC("dpgf"):
            return &detailPageFormat_;
        default:
            return nullptr;
    }
}

// Only the two join lists have an upgrade of their own; records of other lists go to the base
// class. The fields are copied one by one with kJoinMoves, and nothing happens if either record is
// null.
void TSearchGroupSpecification::UpgradeRecord(uint32_t tag, uint32_t oldSize, const void* oldRecord,
                                              uint32_t newSize, void* newRecord) {
    if (tag != FourCC("join") && tag != FourCC("dltj")) {
        TSourceSpecification::UpgradeRecord(tag, oldSize, oldRecord, newSize, newRecord);
        return;
    }
    if (oldRecord != nullptr && newRecord != nullptr) MoveFields(kJoinMoves, oldRecord, newRecord);
}

// The cast is checked here, so a target of another type skips this block and gets just what the
// base class copies. A member added to the class must be added to this list, or copies of the
// action would lose it.
TQuerySpecification* TSearchGroupSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TSearchGroupSpecification();
    if (auto* group = dynamic_cast<TSearchGroupSpecification*>(target)) {
        group->searchJoins_ = searchJoins_;
        group->detailJoins_ = detailJoins_;
        group->searchColumns_ = searchColumns_;
        group->searchFieldValues_ = searchFieldValues_;
        group->listColumns_ = listColumns_;
        group->listSortColumns_ = listSortColumns_;
        group->detailColumns_ = detailColumns_;
        group->detailFieldValues_ = detailFieldValues_;
        group->searchHeaderHtml_ = searchHeaderHtml_;
        group->searchFooterHtml_ = searchFooterHtml_;
        group->noRecordsHtml_ = noRecordsHtml_;
        group->searchPageFormat_ = searchPageFormat_;
        group->findTitle_ = findTitle_;
        group->searchResetTitle_ = searchResetTitle_;
        group->listHeaderHtml_ = listHeaderHtml_;
        group->listFooterHtml_ = listFooterHtml_;
        group->listPageFormat_ = listPageFormat_;
        group->maxRows_ = maxRows_;
        group->multiplePages_ = multiplePages_;
        group->detailHeaderHtml_ = detailHeaderHtml_;
        group->detailFooterHtml_ = detailFooterHtml_;
        group->deleteHtml_ = deleteHtml_;
        group->updateHtml_ = updateHtml_;
        group->detailPageFormat_ = detailPageFormat_;
        group->allowDelete_ = allowDelete_;
        group->detailTable_ = detailTable_;
        group->updateTitle_ = updateTitle_;
        group->detailResetTitle_ = detailResetTitle_;
        group->deleteTitle_ = deleteTitle_;
    }
    return TSourceSpecification::Clone(target);
}

bool TSearchGroupSpecification::IsEqual(const TQuerySpecification& other) const {
    return TSourceSpecification::IsEqual(other);
}

int16_t TSearchGroupSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    // The kinds of member are tried in turn: list, page format, text, flag, then the base class.
    // Since each lookup answers null for tags it does not know, the order matters only if one tag
    // were given two meanings.
    if (CDynamicArray* list = RecordList(tag)) return ReadRecordArray(*file, tag, offset, length, *list);
    if (PageFormatRecord* format = PageFormatMember(tag)) {
        return ReadPageFormatItem(*file, tag, offset, length, *format);
    }
    if (CText* member = TextMember(tag)) {
        // Read into a local text first, so a failed read leaves the member as it was.
        CText text;
        const int16_t status = file->ReadText(tag, offset, length, text);
        if (status == kOk) *member = text;
        return status;
    }
    if (tag == FourCC("mpgs") || tag == FourCC("adel")) {
        int32_t value = 0;
        const int16_t status = file->ReadLong(tag, offset, length, value);
        // The conditional picks the member itself, not its value, so the assignment stores into
        // the chosen flag.
        if (status == kOk) (tag == FourCC("mpgs") ? multiplePages_ : allowDelete_) = value;
        return status;
    }
    return TSourceSpecification::ReadItem(file, tag, offset, length);
}

// Writes the members in a fixed order, with position carried by reference from each item to the
// next. A failing item is noted and the rest are still attempted.
int16_t TSearchGroupSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    for (uint32_t tag : kRecordListTags) {
        const CDynamicArray& list = *RecordList(tag);
        // The second argument tells whether the list is empty, which is also how a new object
        // starts.
        if (WritesItem(tag, list.GetCount() == 0))
            status.Note(WriteRecordArray(*file, tag, position, *map, list));
    }
    for (uint32_t tag : kHtmlTags) status.Note(WriteTextItem(*file, tag, position, *map, *TextMember(tag)));
    for (uint32_t tag : kPageFormatTags) {
        const PageFormatRecord& format = *PageFormatMember(tag);
        // A format is compared with a newly made record, so a page whose format was never changed
        // counts as default.
        if (WritesItem(tag, PageFormatsEqual(format, PageFormatRecord{})))
            status.Note(WritePageFormatItem(*file, tag, position, *map, format));
    }
    status.Note(WriteTextItem(*file, FourCC("mrow"), position, *map, maxRows_));
    // Both flags are plain numbers with 0 as the default, the value that WritesItem is told about.
    for (auto [tag, flag] :
         {std::pair{FourCC("mpgs"), multiplePages_}, std::pair{FourCC("adel"), allowDelete_}})
        if (WritesItem(tag, flag == 0)) status.Note(WriteLongItem(*file, tag, position, *map, flag));
    for (uint32_t tag : kTitleTags) status.Note(WriteTextItem(*file, tag, position, *map, *TextMember(tag)));
    status.Note(TSourceSpecification::WriteItems(file, position, map));
    return status.Get();
}

// Ignores the request and the branch destination: the next node follows only from the group's own
// node and the node the walk comes from.
ActionTreeNode* TSearchGroupSpecification::NextNode(ActionTreeNode* from, TRequestContext*,
                                                    BranchDestination&) {
    return BuilderGroupNextNode(GetTreeNode(), from);
}

// The group is accepted only if its tree node has a body container; the document is not consulted.
bool TSearchGroupSpecification::CheckChildren(TQueryDocument*) {
    return HasBodyContainer(GetTreeNode());
}

bool TSearchGroupSpecification::IsGroup() const {
    return true;
}

// Finds the texts that exist once per group, so no row number is involved. The maximum row count
// is included although it is not HTML, which lets find and replace treat it like the others.
CText* TSearchGroupSpecification::HtmlProperty(int32_t id) {
    switch (id) {
        case property::kSearchHeaderHtml:
            return &searchHeaderHtml_;
        case property::kSearchFooterHtml:
            return &searchFooterHtml_;
        case property::kNoRecordsHtml:
            return &noRecordsHtml_;
        case property::kListHeaderHtml:
            return &listHeaderHtml_;
        case property::kListFooterHtml:
            return &listFooterHtml_;
        case property::kMaxRows:
            return &maxRows_;
        case property::kDetailHeaderHtml:
            return &detailHeaderHtml_;
        case property::kDetailFooterHtml:
            return &detailFooterHtml_;
        case property::kDeleteHtml:
            return &deleteHtml_;
        case property::kUpdateHtml:
            return &updateHtml_;
        default:
            return nullptr;
    }
}

// Finds the text field of one column record and its width in bytes. Rows count from 1, so row 1 is
// element 0, and row 0 or a row without a record gives null. The pointer leads into the list's own
// record: writing through it changes the specification, and it should be used before the list is
// altered.
char* TSearchGroupSpecification::RowField(int32_t id, int32_t row, uint32_t& width) {
    if (row < 1) return nullptr;
    const auto index = static_cast<uint32_t>(row - 1);
    char* field = nullptr;
    if (id == property::kSearchColumnLabel) {
        if (SearchColumnInfoRecord* column = searchColumns_.ElementAt(index)) field = column->label;
    } else if (id >= property::kListColumnLabel && id <= property::kListColumnDecimals) {
        if (ListColumnInfoRecord* column = listColumns_.ElementAt(index)) {
            field = id == property::kListColumnLabel       ? column->label
                    : id == property::kListColumnImagePath ? column->imagePath
                                                           : column->decimals;
        }
    } else if (id >= property::kDetailColumnLabel && id <= property::kDetailColumnDecimals) {
        if (DetailColumnInfoRecord* column = detailColumns_.ElementAt(index)) {
            field = id == property::kDetailColumnLabel       ? column->label
                    : id == property::kDetailColumnImagePath ? column->imagePath
                                                             : column->decimals;
        }
    }
    // The decimals fields are 32 bytes wide and the others 128. These numbers must agree with the
    // record's arrays, because SetProperty passes the width on as the room it may fill.
    width = id == property::kListColumnDecimals || id == property::kDetailColumnDecimals ? 32 : 128;
    return field;
}

// Visits the base class's properties first, then the search form, the list and the detail page.
// Column properties are inserted where their page's turn comes, and kFailed marks the end of the
// whole sequence.
int16_t TSearchGroupSpecification::NextProperty(int32_t& id, int32_t& row) {
    const int16_t status = TSourceSpecification::NextProperty(id, row);
    // The base class has reached its last property, so this group's own sequence begins.
    if (status == kFailed) {
        id = property::kSearchHeaderHtml;
        row = 0;
        return kOk;
    }
    // An unknown id is one of this group's own and is handled below; any other answer came from
    // the base class and stands.
    if (status != kUnknownProperty) return status;
    const auto searchCount = static_cast<int32_t>(searchColumns_.GetCount());
    const auto listCount = static_cast<int32_t>(listColumns_.GetCount());
    const auto detailCount = static_cast<int32_t>(detailColumns_.GetCount());
    auto moveTo = [&](int32_t nextId, int32_t nextRow) {
        id = nextId;
        row = nextRow;
        return kOk;
    };
    switch (id) {
        case property::kSearchHeaderHtml:
        case property::kSearchFooterHtml:
        case property::kListHeaderHtml:
        case property::kListFooterHtml:
        case property::kDetailHeaderHtml:
        case property::kDetailFooterHtml:
        case property::kDeleteHtml:
            // Relies on consecutive ids: search header, footer and no-records text, then list
            // header, footer and placeholder, then the four detail texts. Giving one of them
            // another number would break the chain.
            return moveTo(id + 1, 0);
        case property::kNoRecordsHtml:
            // With two search columns the labels of rows 1 and 2 follow, then the list header;
            // with none the list header comes at once.
            return searchCount > 0 ? moveTo(property::kSearchColumnLabel, 1)
                                   : moveTo(property::kListHeaderHtml, 0);
        case property::kSearchColumnLabel:
            return row < searchCount ? moveTo(id, row + 1) : moveTo(property::kListHeaderHtml, 0);
        case property::kListPlaceholder:
            // With one list column the sequence goes on with its label, image path and decimals,
            // all in row 1, and then the row limit.
            return listCount > 0 ? moveTo(property::kListColumnLabel, 1) : moveTo(property::kMaxRows, 0);
        case property::kListColumnLabel:
        case property::kListColumnImagePath:
        case property::kListColumnDecimals:
            // StepRowTriple has already moved id and row when it returns true; when it returns
            // false they are set here to the row limit.
            return StepRowTriple(id, row, property::kListColumnLabel, listCount)
                       ? kOk
                       : moveTo(property::kMaxRows, 0);
        case property::kMaxRows:
            return moveTo(property::kDetailHeaderHtml, 0);
        case property::kUpdateHtml:
            return detailCount > 0 ? moveTo(property::kDetailColumnLabel, 1) : kFailed;
        case property::kDetailColumnLabel:
        case property::kDetailColumnImagePath:
        case property::kDetailColumnDecimals:
            // The detail columns come last, so running out of rows ends the sequence here instead
            // of leading to another property.
            return StepRowTriple(id, row, property::kDetailColumnLabel, detailCount) ? kOk : kFailed;
        default:
            return kUnknownProperty;
    }
}

// A column property is valid only while its row has a record, whereas the row is ignored for the
// group's single texts and the placeholder.
bool TSearchGroupSpecification::IsValidProperty(int32_t id, int32_t row) {
    uint32_t width = 0;
    return TSourceSpecification::IsValidProperty(id, row) || HtmlProperty(id) != nullptr ||
           id == property::kListPlaceholder || RowField(id, row, width) != nullptr;
}

int16_t TSearchGroupSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (const CText* html = HtmlProperty(id)) {
        text = *html;
        return kOk;
    }
    if (id == property::kListPlaceholder) {
        text = "";
        return kOk;
    }
    uint32_t width = 0;
    if (const char* field = RowField(id, row, width)) {
        ReadTextField(field, width, text);
        return kOk;
    }
    // A column id that reaches this point has no record in that row, such as row 4 of three
    // columns. It is answered as unknown here and not passed to the base class.
    return IsRowProperty(id) ? kUnknownProperty : TSourceSpecification::GetProperty(text, id, row);
}

int16_t TSearchGroupSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    uint32_t width = 0;
    if (CText* html = HtmlProperty(id)) {
        *html = text;
        return kOk;
    }
    // The field has a fixed width, so the replacement can be refused, which is returned as
    // kFailed; the single texts above have no such limit.
    if (char* field = RowField(id, row, width)) return ReplaceTextField(field, width, text) ? kOk : kFailed;
    // The placeholder reads empty and holds nothing else.
    if (id == property::kListPlaceholder) return text.IsEmpty() ? kOk : kFailed;
    // As in GetProperty, a column id without a record stops here and does not reach the base
    // class.
    if (IsRowProperty(id)) return kUnknownProperty;
    return TSourceSpecification::SetProperty(text, id, row);
}
