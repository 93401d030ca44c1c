#pragma once

#include <cstdint>

#include "foundation/DynamicArray.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/SourceSpecification.h"

// Records of the Search Builder's column model. Texts are 128-byte fields unless a width is given;
// integers are big-endian on file except the maximum lengths, which are stored little-endian; 16-bit values
// of the builder are widened with their sign. "Catalog attribute" and "builder setting" are values of the
// builder's column model that are only stored.

// A column of the search form.
struct SearchColumnInfoRecord {
    char column[128];
    uint32_t typeCode;
    char table[128];
    char qualifier[128];
    char label[128];
    int32_t columnSize;
    int32_t catalogAttribute;
    int32_t onForm;       // 1: the user enters the value; 0: a fixed value
    int32_t valueSource;  // of a fixed value: 0 the fixed text, 2 the column's SQL action, higher generated
    char fixedValue[128];
    int32_t fieldType;  // 0 text field, 1 drop-down list, 2 list box, 3 check box, 4 radio buttons
    int32_t multiLine;
    int32_t width;
    int32_t maxLength;  // little-endian on file
    int32_t rows;
    char defaultText[128];
    char checkedValue[128];
    int32_t checkedByDefault;
    int32_t builderSetting;
    uint32_t operatorCode;  // an operator code, or 'usop' when the user picks the operator on the form
    int32_t includeIfEmpty;
};
static_assert(sizeof(SearchColumnInfoRecord) == 952);

// A column of the record list.
struct ListColumnInfoRecord {
    char column[128];
    uint32_t typeCode;
    char table[128];
    char qualifier[128];
    char label[128];
    int32_t columnSize;
    int32_t catalogAttribute;
    uint32_t displayType;  // 'ntxt', 'ldtl', 'lurl', 'leml', 'imgf', 'imgu', 'html'
    char imagePath[128];
    uint32_t numberFormat;  // 0, 'date', 'time', 'stmp', 'ncom', 'nnco', 'ccom', 'cnco'
    char decimals[32];
    int32_t lineBreaks;
};
static_assert(sizeof(ListColumnInfoRecord) == 696);

// A column of the detail page, shown and possibly updated.
struct DetailColumnInfoRecord {
    char column[128];
    uint32_t typeCode;
    char table[128];
    char qualifier[128];
    char label[128];
    int32_t columnSize;
    int32_t catalogAttribute;
    int32_t allowUpdate;
    int32_t fieldType;
    int32_t multiLine;
    int32_t width;
    int32_t maxLength;  // little-endian on file
    int32_t rows;
    char defaultText[128];
    char checkedValue[128];
    int32_t checkedByDefault;
    int32_t builderSetting;
    uint32_t displayType;
    char imagePath[128];
    uint32_t numberFormat;
    char decimals[32];
    int32_t lineBreaks;
};
static_assert(sizeof(DetailColumnInfoRecord) == 984);

// An item of a drop-down list, list box or radio group of the search form or the detail page.
struct FieldValueInfoRecord {
    char column[128];
    char table[128];
    char qualifier[128];
    char label[128];
    char value[128];
    int32_t selected;
};
static_assert(sizeof(FieldValueInfoRecord) == 644);

struct SortColumnInfoRecord {
    char column[128];
    char table[128];
    char qualifier[128];
    int32_t ascending;  // 1 ascending, any other value descending
};
static_assert(sizeof(SortColumnInfoRecord) == 388);

// A join of the builder: the Search action's join record with a 32-bit same-table flag. Search joins are
// stored without their last two bytes, detail joins whole.
struct JoinInfoRecord {
    char leftColumn[128];
    char leftTable[128];
    char rightColumn[128];
    char rightTable[128];
    uint32_t operatorCode;
    char joinType[128];
    int32_t sameTable;
};
static_assert(sizeof(JoinInfoRecord) == 648);

class CSearchColumnInfoArray : public CRecordArray<SearchColumnInfoRecord> {};
class CListColumnInfoArray : public CRecordArray<ListColumnInfoRecord> {};
class CDetailColumnInfoArray : public CRecordArray<DetailColumnInfoRecord> {};
class CFieldValueInfoArray : public CRecordArray<FieldValueInfoRecord> {};
class CSortColumnInfoArray : public CRecordArray<SortColumnInfoRecord> {};
class CJoinInfoArray : public CRecordArray<JoinInfoRecord> {};

// Numbered text properties of the Search Builder; they also name the builder's HTML tabs. Per-row ids take
// the record number from 1, the others row 0.
namespace search_group_property {
inline constexpr int32_t kSearchHeaderHtml = 5000;
inline constexpr int32_t kSearchFooterHtml = 5001;
inline constexpr int32_t kNoRecordsHtml = 5002;
inline constexpr int32_t kSearchColumnLabel = 5003;
inline constexpr int32_t kListHeaderHtml = 5010;
inline constexpr int32_t kListFooterHtml = 5011;
inline constexpr int32_t kListPlaceholder = 5012;  // always empty
inline constexpr int32_t kListColumnLabel = 5013;
inline constexpr int32_t kListColumnImagePath = 5014;
inline constexpr int32_t kListColumnDecimals = 5015;
inline constexpr int32_t kMaxRows = 5016;
inline constexpr int32_t kDetailHeaderHtml = 5020;
inline constexpr int32_t kDetailFooterHtml = 5021;
inline constexpr int32_t kDeleteHtml = 5022;
inline constexpr int32_t kUpdateHtml = 5023;
inline constexpr int32_t kDetailColumnLabel = 5024;
inline constexpr int32_t kDetailColumnImagePath = 5025;
inline constexpr int32_t kDetailColumnDecimals = 5026;
}  // namespace search_group_property

// The head of the group of actions the Search Builder generates: the whole description of its search
// form, record list, detail page and responses, so that the builder can regenerate the group. It runs no
// statement of its own.
class TSearchGroupSpecification : public TSourceSpecification {
  public:
    TSearchGroupSpecification();

    void UpgradeRecord(uint32_t tag, uint32_t oldSize, const void* oldRecord, uint32_t newSize,
                       void* newRecord) override;
    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    // Only the data source is compared.
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;
    bool IsGroup() const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;
    const RecordLayout* RecordLayoutFor(uint32_t tag) const override;

    void GetSearchJoins(CJoinInfoArray& joins) const { joins = searchJoins_; }
    void SetSearchJoins(const CJoinInfoArray* joins) { CopyIfGiven(searchJoins_, joins); }
    void GetDetailJoins(CJoinInfoArray& joins) const { joins = detailJoins_; }
    void SetDetailJoins(const CJoinInfoArray* joins) { CopyIfGiven(detailJoins_, joins); }
    void GetSearchColumns(CSearchColumnInfoArray& columns) const { columns = searchColumns_; }
    void SetSearchColumns(const CSearchColumnInfoArray* columns) { CopyIfGiven(searchColumns_, columns); }
    void GetSearchFieldValues(CFieldValueInfoArray& values) const { values = searchFieldValues_; }
    void SetSearchFieldValues(const CFieldValueInfoArray* values) { CopyIfGiven(searchFieldValues_, values); }
    void GetListColumns(CListColumnInfoArray& columns) const { columns = listColumns_; }
    void SetListColumns(const CListColumnInfoArray* columns) { CopyIfGiven(listColumns_, columns); }
    void GetListSortColumns(CSortColumnInfoArray& columns) const { columns = listSortColumns_; }
    void SetListSortColumns(const CSortColumnInfoArray* columns) { CopyIfGiven(listSortColumns_, columns); }
    void GetDetailColumns(CDetailColumnInfoArray& columns) const { columns = detailColumns_; }
    void SetDetailColumns(const CDetailColumnInfoArray* columns) { CopyIfGiven(detailColumns_, columns); }
    void GetDetailFieldValues(CFieldValueInfoArray& values) const { values = detailFieldValues_; }
    void SetDetailFieldValues(const CFieldValueInfoArray* values) { CopyIfGiven(detailFieldValues_, values); }

    void GetSearchHeaderHtml(CText& text) const { text = searchHeaderHtml_; }
    void SetSearchHeaderHtml(const CText& text) { searchHeaderHtml_ = text; }
    void GetSearchFooterHtml(CText& text) const { text = searchFooterHtml_; }
    void SetSearchFooterHtml(const CText& text) { searchFooterHtml_ = text; }
    void GetNoRecordsHtml(CText& text) const { text = noRecordsHtml_; }
    void SetNoRecordsHtml(const CText& text) { noRecordsHtml_ = text; }
    void GetListHeaderHtml(CText& text) const { text = listHeaderHtml_; }
    void SetListHeaderHtml(const CText& text) { listHeaderHtml_ = text; }
    void GetListFooterHtml(CText& text) const { text = listFooterHtml_; }
    void SetListFooterHtml(const CText& text) { listFooterHtml_ = text; }
    void GetDetailHeaderHtml(CText& text) const { text = detailHeaderHtml_; }
    void SetDetailHeaderHtml(const CText& text) { detailHeaderHtml_ = text; }
    void GetDetailFooterHtml(CText& text) const { text = detailFooterHtml_; }
    void SetDetailFooterHtml(const CText& text) { detailFooterHtml_ = text; }
    void GetDeleteHtml(CText& text) const { text = deleteHtml_; }
    void SetDeleteHtml(const CText& text) { deleteHtml_ = text; }
    void GetUpdateHtml(CText& text) const { text = updateHtml_; }
    void SetUpdateHtml(const CText& text) { updateHtml_ = text; }
    // The decimal number of rows the list shows at most, "0" for no maximum.
    void GetMaxRows(CText& text) const { text = maxRows_; }
    void SetMaxRows(const CText& text) { maxRows_ = text; }
    void GetDetailTable(CText& text) const { text = detailTable_; }
    void SetDetailTable(const CText& text) { detailTable_ = text; }
    void GetFindTitle(CText& text) const { text = findTitle_; }
    void SetFindTitle(const CText& text) { findTitle_ = text; }
    void GetSearchResetTitle(CText& text) const { text = searchResetTitle_; }
    void SetSearchResetTitle(const CText& text) { searchResetTitle_ = text; }
    void GetUpdateTitle(CText& text) const { text = updateTitle_; }
    void SetUpdateTitle(const CText& text) { updateTitle_ = text; }
    void GetDetailResetTitle(CText& text) const { text = detailResetTitle_; }
    void SetDetailResetTitle(const CText& text) { detailResetTitle_ = text; }
    void GetDeleteTitle(CText& text) const { text = deleteTitle_; }
    void SetDeleteTitle(const CText& text) { deleteTitle_ = text; }
    int32_t GetMultiplePages() const { return multiplePages_; }
    void SetMultiplePages(int32_t flag) { multiplePages_ = flag; }
    int32_t GetAllowDelete() const { return allowDelete_; }
    void SetAllowDelete(int32_t flag) { allowDelete_ = flag; }
    const PageFormatRecord& SearchPageFormat() const { return searchPageFormat_; }
    void SetSearchPageFormat(const PageFormatRecord& format) { searchPageFormat_ = format; }
    const PageFormatRecord& ListPageFormat() const { return listPageFormat_; }
    void SetListPageFormat(const PageFormatRecord& format) { listPageFormat_ = format; }
    const PageFormatRecord& DetailPageFormat() const { return detailPageFormat_; }
    void SetDetailPageFormat(const PageFormatRecord& format) { detailPageFormat_ = format; }

  private:
    template <class Array>
    static void CopyIfGiven(Array& member, const Array* array) {
        if (array != nullptr) member = *array;
    }
    CDynamicArray* RecordList(uint32_t tag);
    CText* TextMember(uint32_t tag);
    PageFormatRecord* PageFormatMember(uint32_t tag);
    const CDynamicArray* RecordList(uint32_t tag) const {
        return const_cast<TSearchGroupSpecification*>(this)->RecordList(tag);
    }
    const CText* TextMember(uint32_t tag) const {
        return const_cast<TSearchGroupSpecification*>(this)->TextMember(tag);
    }
    const PageFormatRecord* PageFormatMember(uint32_t tag) const {
        return const_cast<TSearchGroupSpecification*>(this)->PageFormatMember(tag);
    }
    CText* HtmlProperty(int32_t id);
    // The text field of a per-row property, with its width; null when the row does not exist.
    char* RowField(int32_t id, int32_t row, uint32_t& width);

    CJoinInfoArray searchJoins_;
    CJoinInfoArray detailJoins_;
    CSearchColumnInfoArray searchColumns_;
    CFieldValueInfoArray searchFieldValues_;
    CListColumnInfoArray listColumns_;
    CSortColumnInfoArray listSortColumns_;
    CDetailColumnInfoArray detailColumns_;
    CFieldValueInfoArray detailFieldValues_;
    CText searchHeaderHtml_;
    CText searchFooterHtml_;
    CText noRecordsHtml_;
    PageFormatRecord searchPageFormat_{};
    CText findTitle_;
    CText searchResetTitle_;
    CText listHeaderHtml_;
    CText listFooterHtml_;
    PageFormatRecord listPageFormat_{};
    CText maxRows_;
    int32_t multiplePages_ = 0;
    CText detailHeaderHtml_;
    CText detailFooterHtml_;
    CText deleteHtml_;
    CText updateHtml_;
    PageFormatRecord detailPageFormat_{};
    int32_t allowDelete_ = 0;
    CText detailTable_;
    CText updateTitle_;
    CText detailResetTitle_;
    CText deleteTitle_;
};
