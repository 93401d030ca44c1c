#pragma once

#include "builders/ColumnInfo.h"
#include "builders/Dictionary.h"
#include "builders/FormOptions.h"
#include "builders/KeyOrder.h"
#include "model/specs/SearchBuilderSpecification.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CColumnInfo;
class CColumnInfoArray;
class CCriteriaArray;
class COrderInfoArray;
class CSearchColumnArray;
class CTextArray;
class CValueArray;
class ISnippetView;
struct CriterionRecord;

// Key columns made from the catalog for a page; the list owns them.
using KeyColumnList = std::vector<std::unique_ptr<TColumnInfo>>;

// What the three pages of a Search Builder front end share: their columns in display order, tables,
// buttons, table format and texts. The header, footer and other texts come from the builder templates of
// the Snippets pane and stay empty without one. Catalog questions go to the current data source.
class TInfoBase {
  public:
    virtual ~TInfoBase() = default;

    virtual void SetDeleteResponseHtml(const QString& /*html*/) {}
    virtual void SetUpdateResponseHtml(const QString& /*html*/) {}

    // Gives the column a field title no column of another table has, then stores it under the key; a
    // column stored there before is handed back to the caller.
    std::unique_ptr<TColumnInfo> AddColumn(std::unique_ptr<TColumnInfo> column, int32_t key);
    TColumnInfo* GetColumn(int32_t key) const { return columns.Find(key); }
    // The first column of the table and name (ignoring case) in table order; its key when asked.
    TColumnInfo* FindColumn(const QString& qualifiedTable, const QString& column,
                            int32_t* key = nullptr) const;
    bool HasCatalogColumn(const CColumnInfo& catalogColumn) const;
    // The catalog's key flag of the column; false when the catalog lacks it.
    static bool IsKeyInCatalog(const TColumnInfo& column);
    int32_t CountKeyColumns() const;
    // The catalog's key columns of every table of the page, in table and catalog order.
    void CollectKeyColumns(KeyColumnList& list) const;
    // The same for the one catalog table the name stands for.
    void CollectKeyColumnsOfTable(const QString& qualifiedTable, KeyColumnList& list) const;
    // 0 when every table of the page has a key column in the catalog; else 1, with the first table that has
    // none in TABLEWITHOUTKEYS (empty when the page has no table). The window that asked tells the user.
    int32_t CheckPrimaryKeys(QString& tableWithoutKeys) const;
    bool AnyUpdatable() const;
    void GetUpdatableTables(QStringList& list) const;
    void GetAllTables(QStringList& list) const;
    void SetTables(const QStringList& list);
    // The columns in display order, skipping keys without a column.
    QList<TColumnInfo*> ColumnsInOrder() const;

    // HTML of the pages.
    void WriteButtons(QString& output, int32_t excludedTypes) const;
    void BuildDetailLink(const KeyColumnList& keys, QString& output, const QString& function) const;
    void WriteDeleteFields(const KeyColumnList& keys, QString& output) const;
    void WriteTableOpen(QString& output) const;

    // Records of the generated actions.
    void BuildTableList(CTextArray& list) const;
    // The named tables, each owner-qualified and quoted.
    static void BuildTableList(const QStringList& names, CTextArray& list);
    void BuildSelectedColumns(CSearchColumnArray& records) const;
    // Criteria that find the record whose keys the page's links pass (the page given: its tables give the
    // keys).
    static void BuildKeyCriteria(CCriteriaArray& criteria, const TInfoBase& page);
    // One record per column: a column already in the array (names compared ignoring case and quotes) is
    // not added again.
    static void AddColumnRecord(CColumnInfoArray& records, const TColumnInfo& column);
    void AddAllColumnRecords(CColumnInfoArray& records) const;

    QString headerHtml;
    QString footerHtml;
    QString noRecordsHtml;
    // Stored list items that name no column of the page, each with its place among the stored items; they
    // are written back at that place, so that a page stored unedited keeps its bytes.
    std::vector<std::pair<uint32_t, FieldValueInfoRecord>> unattachedFieldValues;
    TKeyOrder columnOrder;
    TDictionary<TColumnInfo> columns;
    std::vector<std::unique_ptr<THtmlButton>> buttons;
    CPageFormat pageFormat;
    QStringList tables;

  protected:
    TInfoBase(const ISnippetView* snippets, int32_t headerSnippet, int32_t footerSnippet);
};

// The search form.
class TSearchInfo : public TInfoBase {
  public:
    explicit TSearchInfo(const ISnippetView* snippets);

    // The field name of each column in display order: its clean name (table_column on a page of more
    // than one table), numbered "%s_%d" where it repeats. The form, the criteria and the values use these.
    QStringList FieldNames() const;
    // Nothing when the visitor enters no value.
    void WriteSearchPage(QString& output, bool startRow, bool toList) const;
    void BuildCriteria(CCriteriaArray& criteria) const;
};

// The record list.
class TRecordsInfo : public TInfoBase {
  public:
    TRecordsInfo(const ISnippetView* snippets, int32_t maximumRows);

    TSortColumn* FindSortColumn(const QString& qualifiedTable, const QString& column,
                                int32_t* key = nullptr) const;
    void WriteRecordList(QString& output) const;
    // One order record per sort column in sort order.
    void BuildOrder(COrderInfoArray& order) const;

    int32_t maximumRows;
    TDictionary<TSortColumn> sortColumns;
    TKeyOrder sortOrder;
    int32_t multiplePages = 0;
    // The Next/Previous buttons written below a list of more than one page.
    QString nextPreviousHtml;
};

// The record detail with its update and delete forms.
class TDetailsInfo : public TInfoBase {
  public:
    explicit TDetailsInfo(const ISnippetView* snippets);

    void SetDeleteResponseHtml(const QString& html) override { deleteResponseHtml = html; }
    void SetUpdateResponseHtml(const QString& html) override { updateResponseHtml = html; }
    QString GetDeleteTable() const { return deleteTable; }

    // The field name of each updatable column in display order, made as the search form's are; the update
    // form and the update values use these.
    QStringList UpdateFieldNames() const;
    void WriteDetailPage(QString& output) const;
    void BuildUpdateCriteria(const QString& qualifiedTable, CCriteriaArray& criteria,
                             CColumnInfoArray& records) const;
    void BuildUpdateValues(const QString& qualifiedTable, CValueArray& values,
                           CColumnInfoArray& records) const;
    void BuildDeleteCriteria(CCriteriaArray& criteria, CColumnInfoArray& records) const;

    int32_t allowDelete = 0;
    QString deleteTable;
    QString deleteResponseHtml;
    QString updateResponseHtml;
};

// Field names made unique: each name taken is the base, or the base followed by "_1", "_2", ... until it is
// not among the names taken before. Only the names taken as asked for are kept, with the last number each
// base reached: a numbered name splits into one base and one number, so the work and memory grow with
// the names asked for, never with the numbers made.
class TUniqueNames {
  public:
    QString Take(const QString& base);

  private:
    bool IsTaken(const QString& name) const;

    QSet<QString> takenAsAsked_;
    // Every name from base_1 to base_N (N the base's number here) is taken: made from the base, or asked for.
    QHash<QString, int> lastNumber_;
};
// True when the names are equal ignoring case, or stand for one table of the current catalog (one of them
// may be owner-qualified where the other is not).
bool IsSameTable(const QString& first, const QString& second);
// A table name without owner, qualified by the owner the current catalog gives it; any other unchanged.
QString OwnerQualifiedTableName(const QString& name);

// Texts written into generated records.
inline constexpr char kRecordTrue[] = "true";
inline constexpr char kRecordFalse[] = "false";
inline constexpr char kFirstConjunction[] = "none";
inline constexpr char kAndConjunction[] = "and ";
inline constexpr char kOrConjunction[] = "or  ";

// A criterion on the column: conjunction (null: "none"), operator (null: "iseq"), column and table quoted
// where SQL needs it, the value as given, the include-if-empty and quote flags.
void FillCriterionRecord(CriterionRecord& record, const TColumnInfo& column, const QString& value,
                         const char* conjunction, const char* operatorCode, bool includeIfEmpty);
