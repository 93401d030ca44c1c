/*
 * Holds, stores and serves the parts of a search: tables, columns, selected columns, criteria,
 * having criteria, joins, ordering, grouping and the row limits. A four-letter tag ties each part
 * to its item on file; RecordLayoutFor and RecordList turn a tag into the layout and the member
 * list, ReadItem and WriteItems move the data, and UpgradeRecord widens records of older sizes.
 * The property methods expose the criteria and row limits as numbered texts, with rows counted
 * from 1. CreateGenerator hands the whole description to the data source services, which supply
 * the statement generator. FindSelectColumn resolves a column reference to its position in the
 * select list. Tags and methods not handled here fall through to TSourceSpecification.
 */
#include "model/specs/SearchSpecification.h"

#include <cstring>

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/OperatorText.h"
#include "model/runtime/DataSourceServices.h"
#include "model/runtime/RequestContext.h"
#include "model/specs/RecordLayout.h"

using namespace model_status;

namespace {

constexpr TextField kColumnTexts[] = {
    VESSA_TEXT_FIELD(ColumnRecord, column), VESSA_TEXT_FIELD(ColumnRecord, table),
    VESSA_TEXT_FIELD(ColumnRecord, text1), VESSA_TEXT_FIELD(ColumnRecord, text2)};
constexpr uint32_t kColumnIntegers[] = {offsetof(ColumnRecord, typeCode), offsetof(ColumnRecord, mode)};
constexpr uint32_t kColumnFlags[] = {offsetof(ColumnRecord, flag1), offsetof(ColumnRecord, flag2),
                                     offsetof(ColumnRecord, flag3)};
// A field takes part in reading, writing and comparing through its entry in these tables. An
// integer added to ColumnRecord therefore has to be added to kColumnIntegers as well, and a
// one-byte flag to kColumnFlags.
constexpr RecordLayout kColumnLayout{.size = sizeof(ColumnRecord),
                                     .storedSize = sizeof(ColumnRecord),
                                     .zeroAfterNul = true,
                                     .texts = kColumnTexts,
                                     .bigEndian = kColumnIntegers,
                                     .flagBytes = kColumnFlags};

constexpr TextField kSelectTexts[] = {VESSA_TEXT_FIELD(SelectColumnRecord, column),
                                      VESSA_TEXT_FIELD(SelectColumnRecord, table),
                                      VESSA_TEXT_FIELD(SelectColumnRecord, alias)};
constexpr RecordLayout kSelectLayout = TextRecordLayout<SelectColumnRecord>(kSelectTexts);

// All fields listed for a criterion are texts, the yes/no ones included: UpgradeRecord, for
// instance, fills quoteValue with the word "true". That is why this layout needs no integer or
// flag table.
constexpr TextField kCriterionTexts[] = {
    VESSA_TEXT_FIELD(CriterionRecord, conjunction),    VESSA_TEXT_FIELD(CriterionRecord, operatorCode),
    VESSA_TEXT_FIELD(CriterionRecord, column),         VESSA_TEXT_FIELD(CriterionRecord, table),
    VESSA_TEXT_FIELD(CriterionRecord, value),          VESSA_TEXT_FIELD(CriterionRecord, nullIfEmpty),
    VESSA_TEXT_FIELD(CriterionRecord, includeIfEmpty), VESSA_TEXT_FIELD(CriterionRecord, quoteValue)};
constexpr RecordLayout kCriterionLayout = TextRecordLayout<CriterionRecord>(kCriterionTexts);

constexpr TextField kJoinTexts[] = {
    VESSA_TEXT_FIELD(JoinRecord, leftColumn), VESSA_TEXT_FIELD(JoinRecord, leftTable),
    VESSA_TEXT_FIELD(JoinRecord, rightColumn), VESSA_TEXT_FIELD(JoinRecord, rightTable),
    VESSA_TEXT_FIELD(JoinRecord, joinType)};
constexpr uint32_t kJoinIntegers[] = {offsetof(JoinRecord, operatorCode)};
constexpr uint32_t kJoinFlags[] = {offsetof(JoinRecord, sameTable)};
// The stored size is a constant of its own and not sizeof(JoinRecord), so the record in memory and
// the record on file must not be assumed to have the same length.
constexpr RecordLayout kJoinLayout{.size = sizeof(JoinRecord),
                                   .storedSize = kStoredJoinRecordSize,
                                   .texts = kJoinTexts,
                                   .bigEndian = kJoinIntegers,
                                   .flagBytes = kJoinFlags};

constexpr TextField kOrderTexts[] = {VESSA_TEXT_FIELD(OrderRecord, column),
                                     VESSA_TEXT_FIELD(OrderRecord, table),
                                     VESSA_TEXT_FIELD(OrderRecord, ascending)};
constexpr RecordLayout kOrderLayout = TextRecordLayout<OrderRecord>(kOrderTexts);

constexpr TextField kGroupByTexts[] = {VESSA_TEXT_FIELD(GroupByRecord, column),
                                       VESSA_TEXT_FIELD(GroupByRecord, table)};
constexpr RecordLayout kGroupByLayout = TextRecordLayout<GroupByRecord>(kGroupByTexts);

// Records of the older layout, whose texts were 32-byte fields.
constexpr FieldMove kOldColumnMoves[] = {{0, 0, 32, true},    {32, 128, 32, true}, {64, 256, 4, false},
                                         {68, 260, 3, false}, {72, 264, 4, false}, {76, 268, 32, true},
                                         {108, 396, 32, true}};
// Each move gives the old offset, the new offset, the byte count and whether the bytes are a text.
// {32, 128, 32, true} takes the 32-byte text at 32 to the 128-byte field at 128. The last source
// ends at 416 + 32 = 448, the size that selects this table.
constexpr FieldMove kOldShortCriterionMoves[] = {
    {0, 0, 32, true},     {32, 128, 32, true},  {64, 256, 32, true}, {96, 384, 32, true},
    {128, 512, 32, true}, {384, 640, 32, true}, {416, 768, 32, true}};
// Seven texts of 128 bytes make 7 * 128 = 896, and they already stand at their present offsets, so
// one block copy is enough. Only the eighth text, quoteValue, is absent from such a record.
constexpr FieldMove kOldLongCriterionMoves[] = {{0, 0, 896, false}};
constexpr uint32_t kOldShortCriterionSize = 448;
constexpr uint32_t kOldLongCriterionSize = 896;
constexpr FieldMove kOldGroupByMoves[] = {{0, 0, 32, true}, {32, 128, 32, true}};
// The operator code and the same-table flag are moved as raw bytes. The new offsets follow from
// the wider texts: the code at 4 * 128 = 512, the join type at 512 + 4 = 516 and the flag at 516 +
// 128 = 644.
constexpr FieldMove kOldJoinMoves[] = {{0, 0, 32, true},    {32, 128, 32, true},  {64, 256, 32, true},
                                       {96, 384, 32, true}, {128, 512, 4, false}, {132, 516, 32, true},
                                       {164, 644, 1, false}};
// Shared by the order and select records, which both consist of three texts.
constexpr FieldMove kOldThreeTextMoves[] = {{0, 0, 32, true}, {32, 128, 32, true}, {64, 256, 32, true}};

// The operator codes that a criterion's operator property shows as a symbol.
constexpr const char* kSymbolOperators[] = {"iseq", "isnt", "lthn", "gthn", "lteq", "gteq"};

// A record's text, lower-cased and without a surrounding pair of quotes.
CText CleanName(const char* field, uint32_t width) {
    CText text;
    ReadTextField(field, width, text);
    text.MakeLower();
    text.StripQuotes();
    return text;
}

// A null s equals nothing, not even an empty text, so callers can pass an absent name without
// checking it first.
bool EqualsExactly(const CText& text, const char* s) {
    return s != nullptr && text.EqualBytesCase(s, static_cast<uint32_t>(std::strlen(s)), true);
}

bool IsPresent(const char* s) {
    return s != nullptr && *s != '\0';
}

// The default branch answers for every other id with quoteValue, so callers must first check that
// id lies between kConjunction and kQuoteValue. They also rely on each returned field being 128
// bytes wide.
char* CriterionField(CriterionRecord& criterion, int32_t id) {
    switch (id) {
        case search_property::kConjunction:
            return criterion.conjunction;
        case search_property::kOperator:
            return criterion.operatorCode;
        case search_property::kValue:
            return criterion.value;
        case search_property::kIncludeIfEmpty:
            return criterion.includeIfEmpty;
        default:
            return criterion.quoteValue;
    }
}

// The operator code whose symbol is text; null when text is no operator's symbol.
const char* OperatorCodeOfSymbol(const CText& text) {
    // The symbols are taken from OperatorText, the same source GetProperty uses to show them, so
    // the two directions cannot drift apart. A code left out of kSymbolOperators can be shown but
    // not chosen by its symbol.
    for (const char* code : kSymbolOperators) {
        if (EqualsExactly(text, OperatorText(code))) return code;
    }
    return nullptr;
}

// The first pass of the select-column lookup: the record's column (and, when given on both sides, its table
// and qualifier) equals the reference; a record without table compares its column with the name as written.
bool MatchesReference(const SelectColumnRecord& record, const char* qualifier, const char* table,
                      const char* column, const char* nameAsWritten) {
    const CText name = CleanName(record.column, sizeof record.column);
    if (name.IsEmpty()) return false;
    CText tableText;
    ReadTextField(record.table, sizeof record.table, tableText);
    // With no table in the record, its column text may itself hold a dotted name, so it is
    // compared with the whole reference and not with the column part alone.
    if (tableText.IsEmpty()) return EqualsExactly(name, nameAsWritten);
    if (!EqualsExactly(name, column)) return false;
    // The table text may carry a qualifier: "dbo.orders" splits at offset 3 into "dbo" and
    // "orders". The split comes before the quotes are stripped because each part can have its own
    // pair, as in "dbo"."orders". Without a dot the qualifier stays empty and is not compared
    // below.
    const int32_t dot = tableText.Find(".", 0, true);
    CText recordQualifier;
    CText recordTable = tableText;
    if (dot >= 0) {
        recordQualifier = tableText;
        recordQualifier.SubString(0, static_cast<uint32_t>(dot));
        recordTable.SubString(static_cast<uint32_t>(dot) + 1, tableText.GetCharacterCount());
    }
    for (CText* part : {&recordQualifier, &recordTable}) {
        part->MakeLower();
        part->StripQuotes();
    }
    // Only a null table counts as not given; an empty string is compared and fails against a
    // record that names a table. When either side lacks the table, the column alone decides and
    // the qualifier is ignored.
    if (table == nullptr || recordTable.IsEmpty()) return true;
    return EqualsExactly(recordTable, table) &&
           (qualifier == nullptr || recordQualifier.IsEmpty() || EqualsExactly(recordQualifier, qualifier));
}

}  // namespace

// An empty table accepts the first column with the right name, whichever table it belongs to;
// otherwise the table must match too. With duplicates the earliest record wins, and record is left
// untouched when the result is false.
bool CColumnInfoArray::FindColumn(const CText& table, const CText& column, ColumnRecord& record) const {
    for (uint32_t i = 0; i < GetCount(); ++i) {
        const ColumnRecord* candidate = ElementAt(i);
        CText name;
        ReadTextField(candidate->column, sizeof candidate->column, name);
        if (name != column) continue;
        CText candidateTable;
        ReadTextField(candidate->table, sizeof candidate->table, candidateTable);
        if (table.IsEmpty() || candidateTable == table) {
            record = *candidate;
            return true;
        }
    }
    return false;
}

TSearchSpecification::TSearchSpecification()
    : TSearchSpecification(FourCC("srch"), sizeof(TSearchSpecification)) {}

// Lets a derived type pass its own type code and object size; the default constructor goes through
// here with 'srch'.
TSearchSpecification::TSearchSpecification(uint32_t typeCode, size_t objectSize)
    : TSourceSpecification(typeCode, objectSize) {}

// tables_ holds pointers to texts it owns, so they must be deleted explicitly. The record lists
// hold their records by value and need no such step.
TSearchSpecification::~TSearchSpecification() {
    tables_.DeleteAll();
}

const RecordLayout* TSearchSpecification::RecordLayoutFor(uint32_t tag) const {
    switch (tag) {
        case FourCC("cols"):
            return &kColumnLayout;
        case FourCC("slct"):
            return &kSelectLayout;
        // Criteria and having criteria share one record type, and so one layout; only the tag
        // tells the two lists apart.
        case FourCC("crit"):
        case FourCC("have"):
            return &kCriterionLayout;
        case FourCC("join"):
            return &kJoinLayout;
        case FourCC("ordr"):
            return &kOrderLayout;
        case FourCC("grup"):
            return &kGroupByLayout;
        default:
            return TSourceSpecification::RecordLayoutFor(tag);
    }
}

// Null means that the tag is no record list of this class, which ReadItem uses to go on to the
// single-value items. A new list needs its tag here, in RecordLayoutFor and in the tag list of
// WriteItems.
CDynamicArray* TSearchSpecification::RecordList(uint32_t tag) {
    switch (tag) {
        case FourCC("cols"):
            return &columns_;
        case FourCC("slct"):
            return &selectColumns_;
        case FourCC("crit"):
            return &criteria_;
        case FourCC("have"):
            return &having_;
        case FourCC("join"):
            return &joins_;
        case FourCC("ordr"):
            return &orderBy_;
        case FourCC("grup"):
            return &groupBy_;
        default:
            return nullptr;
    }
}

void TSearchSpecification::UpgradeRecord(uint32_t tag, uint32_t oldSize, const void* oldRecord,
                                         uint32_t newSize, void* newRecord) {
    if (oldRecord == nullptr || newRecord == nullptr) return;
    switch (tag) {
        case FourCC("cols"):
            MoveFields(kOldColumnMoves, oldRecord, newRecord);
            return;
        case FourCC("crit"):
        case FourCC("have"):
            // Criteria have had two earlier sizes, so here the old size picks the move table. A
            // record of any other size is left as the caller prepared it.
            if (oldSize == kOldShortCriterionSize) {
                MoveFields(kOldShortCriterionMoves, oldRecord, newRecord);
            } else if (oldSize == kOldLongCriterionSize) {
                MoveFields(kOldLongCriterionMoves, oldRecord, newRecord);
            } else {
                return;
            }
            // Neither older form has a quoteValue, so upgraded criteria get "true". This has to
            // follow the moves and applies to both sizes.
            WriteTextField(static_cast<CriterionRecord*>(newRecord)->quoteValue, 128, "true");
            return;
        case FourCC("grup"):
            MoveFields(kOldGroupByMoves, oldRecord, newRecord);
            return;
        case FourCC("join"):
            MoveFields(kOldJoinMoves, oldRecord, newRecord);
            return;
        case FourCC("ordr"):
        case FourCC("slct"):
            MoveFields(kOldThreeTextMoves, oldRecord, newRecord);
            return;
        default:
            TSourceSpecification::UpgradeRecord(tag, oldSize, oldRecord, newSize, newRecord);
    }
}

// Copies into target, or into a new search when target is null. A target of another type receives
// just what the base class copies.
TQuerySpecification* TSearchSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TSearchSpecification();
    if (auto* search = dynamic_cast<TSearchSpecification*>(target)) {
        // The tables are pointers and need a deep copy through GetTables; plain assignment of the
        // lists below copies the records themselves.
        GetTables(search->tables_);
        search->columns_ = columns_;
        search->selectColumns_ = selectColumns_;
        search->criteria_ = criteria_;
        search->having_ = having_;
        search->joins_ = joins_;
        search->orderBy_ = orderBy_;
        search->groupBy_ = groupBy_;
        search->maxMatches_ = maxMatches_;
        search->startRow_ = startRow_;
        search->totalRows_ = totalRows_;
        search->distinctRows_ = distinctRows_;
    }
    // By now target is never null, so the base class fills in this object and has no need to
    // create one of its own.
    return TSourceSpecification::Clone(target);
}

bool TSearchSpecification::IsEqual(const TQuerySpecification& other) const {
    const auto* found = dynamic_cast<const TSearchSpecification*>(&other);
    if (found == nullptr || !TSourceSpecification::IsEqual(other)) return false;
    const TSearchSpecification& search = *found;
    if (totalRows_ != search.totalRows_ || distinctRows_ != search.distinctRows_ ||
        !maxMatches_.EqualCase(search.maxMatches_, true) || !startRow_.EqualCase(search.startRow_, true) ||
        tables_.GetCount() != search.tables_.GetCount()) {
        return false;
    }
    for (uint32_t i = 0; i < tables_.GetCount(); ++i) {
        const CText* a = tables_.GetAt(i);
        const CText* b = search.tables_.GetAt(i);
        // Tables are compared by position, so the same names in another order make the searches
        // unequal. Two null entries count as equal, a null and a text do not.
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->EqualCase(*b, true))) return false;
    }
    return RecordListsEqual(kColumnLayout, columns_, search.columns_) &&
           RecordListsEqual(kSelectLayout, selectColumns_, search.selectColumns_) &&
           RecordListsEqual(kOrderLayout, orderBy_, search.orderBy_) &&
           RecordListsEqual(kGroupByLayout, groupBy_, search.groupBy_) &&
           RecordListsEqual(kCriterionLayout, criteria_, search.criteria_) &&
           RecordListsEqual(kCriterionLayout, having_, search.having_) &&
           RecordListsEqual(kJoinLayout, joins_, search.joins_);
}

int16_t TSearchSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (CDynamicArray* list = RecordList(tag)) return ReadRecordArray(*file, tag, offset, length, *list);
    switch (tag) {
        case FourCC("maxm"):
        case FourCC("strr"): {
            CText text;
            const int16_t status = file->ReadText(tag, offset, length, text);
            // Single values are read into a local first and stored only on success, so a failed
            // read keeps the old member.
            if (status == kOk) (tag == FourCC("maxm") ? maxMatches_ : startRow_) = text;
            return status;
        }
        case FourCC("tabl"): {
            CTextArray tables;
            const int16_t status = file->ReadTextArray(tag, offset, length, tables);
            if (status == kOk) SetTables(&tables);
            // After a successful read SetTables has taken the texts and emptied the array, so
            // nothing is left to delete. After a failed read this frees whatever had already been
            // read.
            tables.DeleteAll();
            return status;
        }
        case FourCC("totr"):
        case FourCC("rdro"): {
            int32_t value = 0;
            const int16_t status = file->ReadLong(tag, offset, length, value);
            if (status == kOk) (tag == FourCC("totr") ? totalRows_ : distinctRows_) = value;
            return status;
        }
        default:
            return TSourceSpecification::ReadItem(file, tag, offset, length);
    }
}

// Writes the items one after another from position and enters each one in map under its tag, which
// is what ReadItem is later called with. A failed write is noted in status, but the remaining
// items are still written.
int16_t TSearchSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    uint32_t written = 0;
    status.Note(file->WriteTextArray(FourCC("tabl"), position, written, tables_));
    // The map needs the item's start, so the entry must be made before position moves past it.
    map->Add(FourCC("tabl"), position, written);
    position += written;
    for (uint32_t tag : {FourCC("cols"), FourCC("slct"), FourCC("crit"), FourCC("join"), FourCC("ordr"),
                         FourCC("grup"), FourCC("have")}) {
        // RecordList is dereferenced unchecked, so every tag in this loop must be one that it
        // knows.
        status.Note(WriteRecordArray(*file, tag, position, *map, *RecordList(tag)));
    }
    status.Note(WriteTextItem(*file, FourCC("maxm"), position, *map, maxMatches_));
    status.Note(WriteLongItem(*file, FourCC("totr"), position, *map, totalRows_));
    status.Note(WriteLongItem(*file, FourCC("rdro"), position, *map, distinctRows_));
    status.Note(WriteTextItem(*file, FourCC("strr"), position, *map, startRow_));
    status.Note(TSourceSpecification::WriteItems(file, position, map));
    return status.Get();
}

// The data source type decides which select generator is made. The result is null when there are
// no data source services, and callers have to allow for that.
std::unique_ptr<IQueryGenerator> TSearchSpecification::CreateGenerator(TRequestContext* context,
                                                                       IDataSource* dataSource) {
    IDataSourceServices* services = GetDataSourceServices();
    if (services == nullptr) return nullptr;
    return services->CreateSelectGenerator(GetDataSourceType(true), context, this, dataSource);
}

void TSearchSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Search Action] ";
    detail = "";
}

// The caller's array ends up owning fresh copies; whatever texts it held before are deleted.
uint32_t TSearchSpecification::GetTables(CTextArray& tables) const {
    tables.DeleteAll();
    for (uint32_t i = 0; i < tables_.GetCount(); ++i) {
        if (const CText* table = tables_.GetAt(i)) tables.Add(new CText(*table));
    }
    return tables_.GetCount();
}

// Takes over the texts instead of copying them, leaving the caller's array empty.
void TSearchSpecification::SetTables(CTextArray* tables) {
    if (tables == nullptr) return;
    tables_.DeleteAll();
    for (uint32_t i = 0; i < tables->GetCount(); ++i) tables_.Add(tables->GetAt(i));
    // RemoveAll drops the pointers without deleting the texts. DeleteAll here would destroy the
    // texts that tables_ has just taken over.
    tables->RemoveAll();
}

// Null leaves the list as it is, here and in the setters that follow. To clear a list, pass an
// empty array.
void TSearchSpecification::SetColumnInfo(const CColumnInfoArray* columns) {
    if (columns != nullptr) columns_ = *columns;
}
void TSearchSpecification::SetSelectColumns(const CSearchColumnArray* columns) {
    if (columns != nullptr) selectColumns_ = *columns;
}
void TSearchSpecification::SetCriteria(const CCriteriaArray* criteria) {
    if (criteria != nullptr) criteria_ = *criteria;
}
void TSearchSpecification::SetHaving(const CCriteriaArray* criteria) {
    if (criteria != nullptr) having_ = *criteria;
}
void TSearchSpecification::SetJoins(const CJoinCriteriaArray* joins) {
    if (joins != nullptr) joins_ = *joins;
}
void TSearchSpecification::SetOrderBy(const COrderInfoArray* order) {
    if (order != nullptr) orderBy_ = *order;
}
void TSearchSpecification::SetGroupBy(const CColumnReferenceArray* columns) {
    if (columns != nullptr) groupBy_ = *columns;
}
void TSearchSpecification::SetMaxMatches(const CText* text) {
    if (text != nullptr) maxMatches_ = *text;
}

// Rows count from 1, so row 1 is element 0. The test comes before the cast because row 0 would
// otherwise become index 4294967295.
CriterionRecord* TSearchSpecification::CriterionAt(int32_t row) {
    return row >= 1 ? criteria_.ElementAt(static_cast<uint32_t>(row - 1)) : nullptr;
}

// Steps id and row to the next property: the base class's first, then the criteria row by row,
// then kMaxMatches and kStartRow with row 0. With two criteria the walk runs from kOperator to
// kQuoteValue in row 1, from kConjunction to kQuoteValue in row 2, and then to the two single
// values.
int16_t TSearchSpecification::NextProperty(int32_t& id, int32_t& row) {
    const int16_t status = TSourceSpecification::NextProperty(id, row);
    // kFailed says that the base class has no further property, so the walk starts on this class's
    // own. kUnknownProperty says that id is not the base class's and is to be looked up here. Any
    // other status is final.
    if (status != kFailed && status != kUnknownProperty) return status;
    const auto count = static_cast<int32_t>(criteria_.GetCount());
    if (status == kFailed) {
        // The first criterion's conjunction is always empty and is not visited.
        id = count > 0 ? search_property::kOperator : search_property::kMaxMatches;
        row = count > 0 ? 1 : 0;
        return kOk;
    }
    if (id >= search_property::kConjunction && id <= search_property::kQuoteValue) {
        // Besides the normal end after the last quoteValue, this covers a row that is no longer in
        // the list, for example when criteria were removed during the walk.
        if (row < 1 || row > count || (row == count && id == search_property::kQuoteValue)) {
            id = search_property::kMaxMatches;
            row = 0;
        } else if (id == search_property::kQuoteValue) {
            id = search_property::kConjunction;
            ++row;
        } else {
            // Relies on the criterion ids being consecutive, with kConjunction the lowest and
            // kQuoteValue the highest.
            ++id;
        }
        return kOk;
    }
    if (id == search_property::kMaxMatches) {
        id = search_property::kStartRow;
        row = 0;
        return kOk;
    }
    // Keeps the same contract for a derived class: kFailed after the last property,
    // kUnknownProperty for an id that is not known here.
    return id == search_property::kStartRow ? kFailed : kUnknownProperty;
}

bool TSearchSpecification::IsValidProperty(int32_t id, int32_t row) {
    if (TSourceSpecification::IsValidProperty(id, row)) return true;
    if (id >= search_property::kConjunction && id <= search_property::kQuoteValue) {
        return CriterionAt(row) != nullptr;
    }
    // These two exist once per search, so row is not looked at.
    return id == search_property::kMaxMatches || id == search_property::kStartRow;
}

int16_t TSearchSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (id >= search_property::kConjunction && id <= search_property::kQuoteValue) {
        CriterionRecord* criterion = CriterionAt(row);
        if (criterion == nullptr) return kUnknownProperty;
        if (id == search_property::kOperator) {
            CText code;
            ReadTextField(criterion->operatorCode, 128, code);
            // The record holds an operator code, but the property shows its symbol; SetProperty
            // translates back.
            text = OperatorText(code.IsEmpty() ? "" : code.GetText());
        } else {
            ReadTextField(CriterionField(*criterion, id), 128, text);
        }
        return kOk;
    }
    if (id == search_property::kMaxMatches || id == search_property::kStartRow) {
        text = id == search_property::kMaxMatches ? maxMatches_ : startRow_;
        return kOk;
    }
    return TSourceSpecification::GetProperty(text, id, row);
}

// Accepts an operator only as one of the symbols in kSymbolOperators or as the text currently
// shown. The second case lets a form write back an operator outside that list unchanged. Any other
// text gives kFailed and leaves the stored code alone.
int16_t TSearchSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (id >= search_property::kConjunction && id <= search_property::kQuoteValue) {
        CriterionRecord* criterion = CriterionAt(row);
        if (criterion == nullptr) return kUnknownProperty;
        if (id != search_property::kOperator)
            return ReplaceTextField(CriterionField(*criterion, id), 128, text) ? kOk : kFailed;
        // The symbol shown, written back, changes nothing.
        if (CText shown; GetProperty(shown, id, row) == kOk && shown.EqualCase(text, true)) return kOk;
        // The property shows the symbol; the record keeps the code the generators know.
        const char* code = OperatorCodeOfSymbol(text);
        return code != nullptr && ReplaceTextField(criterion->operatorCode, 128, code) ? kOk : kFailed;
    }
    if (id == search_property::kMaxMatches || id == search_property::kStartRow) {
        (id == search_property::kMaxMatches ? maxMatches_ : startRow_) = text;
        return kOk;
    }
    return TSourceSpecification::SetProperty(text, id, row);
}

// Returns the position in the select list counted from 1, or 0 when nothing fits. The first pass
// is lenient about missing tables and qualifiers, so its answer counts only if exactly one record
// matches; none or several lead to the stricter second pass.
int32_t TSearchSpecification::FindSelectColumn(const char* qualifier, const char* table, const char* column,
                                               const char* nameAsWritten, TRequestContext* context) const {
    if (column == nullptr) return 0;
    int32_t matches = 0;
    int32_t position = 0;
    for (uint32_t i = 0; i < selectColumns_.GetCount(); ++i) {
        if (MatchesReference(*selectColumns_.ElementAt(i), qualifier, table, column, nameAsWritten)) {
            ++matches;
            position = static_cast<int32_t>(i) + 1;
        }
    }
    if (matches == 1) return position;

    // Builds the full dotted name from the parts that are present, so here an empty part is
    // skipped like a null one. For records "orders.id" and "id", the reference id matches both in
    // the first pass; now the wanted name is "id" and only the second record equals it, giving 2.
    CText wanted;
    for (const char* part : {qualifier, table}) {
        if (IsPresent(part)) {
            wanted += part;
            wanted += ".";
        }
    }
    wanted += column;
    for (uint32_t i = 0; i < selectColumns_.GetCount(); ++i) {
        const SelectColumnRecord* record = selectColumns_.ElementAt(i);
        if (record->column[0] == '\0') continue;
        CText name = CleanName(record->table, sizeof record->table);
        CText columnName = CleanName(record->column, sizeof record->column);
        // Names in the select list can contain meta tags whose values are known only during a
        // request. The first pass compares the text as stored, so such a column can be found by
        // its value only here, and only with a context.
        if (context != nullptr) {
            context->ExpandMetaTags(name, -1, 0, 0, 1, 0);
            context->ExpandMetaTags(columnName, -1, 0, 0, 1, 0);
        }
        if (record->table[0] != '\0') name += ".";
        name += columnName;
        // Unlike the first pass, this one takes the earliest of several equal names.
        if (name == wanted) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}
