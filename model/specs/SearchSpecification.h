#pragma once

#include <cstdint>

#include "foundation/DynamicArray.h"
#include "foundation/TextArray.h"
#include "model/specs/SourceSpecification.h"

// Records of the Search action's lists. Every text is a 128-byte field holding at most 127 characters and a
// NUL; integers are kept in the machine's order and stored big-endian.

// A column the action refers to, with the data type the data source reported for it.
struct ColumnRecord {
    char column[128];
    char table[128];
    uint32_t typeCode;  // 'vcha', 'date', ...; '!CST' for a column that is not in the catalog
    uint8_t flag1;
    uint8_t flag2;
    uint8_t flag3;
    uint8_t padding;
    int32_t mode;
    char text1[128];
    char text2[128];
};
static_assert(sizeof(ColumnRecord) == 524);

// A column (or an expression over one) of the select list, with its alias.
struct SelectColumnRecord {
    char column[128];
    char table[128];  // may be qualified: qualifier.table
    char alias[128];
};
static_assert(sizeof(SelectColumnRecord) == 384);

// A WHERE or HAVING criterion. The three flags are texts compared with "true" after meta-tag expansion.
struct CriterionRecord {
    char conjunction[128];  // "and " or "or  "; empty in the first criterion
    char operatorCode[128];
    char column[128];
    char table[128];
    char value[128];
    char nullIfEmpty[128];
    char includeIfEmpty[128];
    char quoteValue[128];
};
static_assert(sizeof(CriterionRecord) == 1024);
// The null-test text of a criterion that names rows by their key: an empty value names no row.
inline constexpr char kKeyCriterionMark[] = "key";

// A join between two columns; its last two bytes are not stored on file.
struct JoinRecord {
    char leftColumn[128];
    char leftTable[128];
    char rightColumn[128];
    char rightTable[128];
    uint32_t operatorCode;  // an operator code, ' *= ' (left outer join) or ' =* ' (right outer join)
    char joinType[128];
    uint8_t sameTable;  // 1 when both tables are the same; no join condition is built from it
    uint8_t padding[3];
};
static_assert(sizeof(JoinRecord) == 648);

struct OrderRecord {
    char column[128];
    char table[128];
    char ascending[128];  // "true" sorts ascending
};
static_assert(sizeof(OrderRecord) == 384);

struct GroupByRecord {
    char column[128];
    char table[128];
};
static_assert(sizeof(GroupByRecord) == 256);

class CColumnInfoArray : public CRecordArray<ColumnRecord> {
  public:
    // The first record whose column equals column ignoring ASCII case and, when table is not empty, whose
    // table equals table the same way; false when there is none.
    bool FindColumn(const CText& table, const CText& column, ColumnRecord& record) const;
};
class CSearchColumnArray : public CRecordArray<SelectColumnRecord> {};
class CCriteriaArray : public CRecordArray<CriterionRecord> {};
class CJoinCriteriaArray : public CRecordArray<JoinRecord> {};
class COrderInfoArray : public CRecordArray<OrderRecord> {};
class CColumnReferenceArray : public CRecordArray<GroupByRecord> {};

// Numbered text properties of the Search action: per WHERE criterion (row = criterion number from 1) the
// conjunction, the operator symbol, the value and two flags; then the maximum matches and the start row.
namespace search_property {
inline constexpr int32_t kConjunction = 50;
inline constexpr int32_t kOperator = 51;
inline constexpr int32_t kValue = 52;
inline constexpr int32_t kIncludeIfEmpty = 53;
inline constexpr int32_t kQuoteValue = 54;
inline constexpr int32_t kMaxMatches = 150;
inline constexpr int32_t kStartRow = 151;
}  // namespace search_property

// The Search action: tables, columns, criteria, joins, order, grouping, summaries and the rows wanted. It
// keeps the description; the SELECT generators build the SQL from it. Also the base of Delete, Insert and
// Update.
class TSearchSpecification : public TSourceSpecification {
  public:
    TSearchSpecification();
    ~TSearchSpecification() override;

    void UpgradeRecord(uint32_t tag, uint32_t oldSize, const void* oldRecord, uint32_t newSize,
                       void* newRecord) override;
    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;
    const RecordLayout* RecordLayoutFor(uint32_t tag) const override;

    // Empties tables (deleting its texts) and appends a copy of every table name; returns the count.
    uint32_t GetTables(CTextArray& tables) const;
    // Takes over the texts of tables, which is left empty; null is ignored.
    void SetTables(CTextArray* tables);
    CColumnInfoArray& ColumnInfo() { return columns_; }
    void SetColumnInfo(const CColumnInfoArray* columns);
    CSearchColumnArray& SelectColumns() { return selectColumns_; }
    void GetSelectColumns(CSearchColumnArray& columns) const { columns = selectColumns_; }
    void SetSelectColumns(const CSearchColumnArray* columns);
    CCriteriaArray& Criteria() { return criteria_; }
    void GetCriteria(CCriteriaArray& criteria) const { criteria = criteria_; }
    void SetCriteria(const CCriteriaArray* criteria);
    void GetHaving(CCriteriaArray& criteria) const { criteria = having_; }
    void SetHaving(const CCriteriaArray* criteria);
    CJoinCriteriaArray& Joins() { return joins_; }
    void GetJoins(CJoinCriteriaArray& joins) const { joins = joins_; }
    void SetJoins(const CJoinCriteriaArray* joins);
    void GetOrderBy(COrderInfoArray& order) const { order = orderBy_; }
    void SetOrderBy(const COrderInfoArray* order);
    void GetGroupBy(CColumnReferenceArray& columns) const { columns = groupBy_; }
    void SetGroupBy(const CColumnReferenceArray* columns);
    void GetMaxMatches(CText& text) const { text = maxMatches_; }
    void SetMaxMatches(const CText* text);
    void GetStartRow(CText& text) const { text = startRow_; }
    void SetStartRow(const CText& text) { startRow_ = text; }
    int32_t GetTotalRows() const { return totalRows_; }
    void SetTotalRows(int32_t flag) { totalRows_ = flag; }
    int32_t GetDistinctRows() const { return distinctRows_; }
    void SetDistinctRows(int32_t flag) { distinctRows_ = flag; }

    // The 1-based position in the select list of a column reference of a results page (lower-cased and
    // split by the caller; qualifier and table may be null), 0 when none or ambiguous.
    int32_t FindSelectColumn(const char* qualifier, const char* table, const char* column,
                             const char* nameAsWritten, TRequestContext* context) const;

  protected:
    TSearchSpecification(uint32_t typeCode, size_t objectSize);

  private:
    CDynamicArray* RecordList(uint32_t tag);
    const CDynamicArray* RecordList(uint32_t tag) const {
        return const_cast<TSearchSpecification*>(this)->RecordList(tag);
    }
    CriterionRecord* CriterionAt(int32_t row);

    CTextArray tables_;
    CColumnInfoArray columns_;
    CSearchColumnArray selectColumns_;
    CCriteriaArray criteria_;
    CCriteriaArray having_;
    CJoinCriteriaArray joins_;
    COrderInfoArray orderBy_;
    CColumnReferenceArray groupBy_;
    CText maxMatches_;
    CText startRow_;
    int32_t totalRows_ = 0;
    int32_t distinctRows_ = 0;
};
