#pragma once
// Search-family actions built record by record, a request context whose meta tags the test defines, and
// a data source that answers as a chosen DBMS, for the SQL generators' tests.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "VariableRequestContext.h"
#include "model/FieldTestSupport.h"
#include "datasources/DataSource.h"
#include "model/ApplicationFileFormat.h"
#include "model/FourCC.h"
#include "model/runtime/QueryGenerator.h"
#include "model/runtime/ServerState.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/SearchSpecification.h"

// The table list is read out, extended and set again, so earlier tables stay and the order of
// calls is the order of the list.
inline void AddTable(TSearchSpecification& spec, const char* table) {
    CTextArray tables;
    spec.GetTables(tables);
    tables.Add(new CText(table));
    spec.SetTables(&tables);
}

inline void AddColumnInfo(TSearchSpecification& spec, const char* table, const char* column, uint32_t type) {
    // The braces zero the record, so the fields not set here hold zero instead of leftover memory.
    // The other Add functions rely on the same.
    ColumnRecord record{};
    Put(record.table, table);
    Put(record.column, column);
    record.typeCode = type;
    spec.ColumnInfo().Add(record);
}

inline void AddSelect(TSearchSpecification& spec, const char* column, const char* table,
                      const char* alias = "") {
    SelectColumnRecord record{};
    Put(record.column, column);
    Put(record.table, table);
    Put(record.alias, alias);
    spec.SelectColumns().Add(record);
}

// A criterion row; a row with an empty column is a group separator.
struct Criterion {
    // The flags are the texts true and false, as the records hold them, not booleans. By default a
    // value is quoted, an empty one does not become null and an empty criterion is not included.
    const char* conjunction;
    const char* operatorCode;
    const char* column;
    const char* table;
    const char* value;
    const char* nullIfEmpty = "false";
    const char* includeIfEmpty = "false";
    const char* quoteValue = "true";
};

// Kept apart from AddCriterion so that a test can also get a record without adding it to a
// specification.
inline CriterionRecord MakeCriterion(const Criterion& c) {
    CriterionRecord record{};
    Put(record.conjunction, c.conjunction);
    Put(record.operatorCode, c.operatorCode);
    Put(record.column, c.column);
    Put(record.table, c.table);
    Put(record.value, c.value);
    Put(record.nullIfEmpty, c.nullIfEmpty);
    Put(record.includeIfEmpty, c.includeIfEmpty);
    Put(record.quoteValue, c.quoteValue);
    return record;
}

inline void AddCriterion(TSearchSpecification& spec, const Criterion& c) {
    spec.Criteria().Add(MakeCriterion(c));
}

inline void AddJoin(TSearchSpecification& spec, const char* leftTable, const char* leftColumn,
                    uint32_t operatorCode, const char* rightTable, const char* rightColumn) {
    JoinRecord record{};
    Put(record.leftTable, leftTable);
    Put(record.leftColumn, leftColumn);
    Put(record.rightTable, rightTable);
    Put(record.rightColumn, rightColumn);
    record.operatorCode = operatorCode;
    // Derived from the two names through CText's own comparison, so a caller cannot pass a flag
    // that contradicts the tables.
    record.sameTable = CText(leftTable) == CText(rightTable) ? 1 : 0;
    spec.Joins().Add(record);
}

// ascending is text like the criterion flags. The order list is read out and set again as in
// AddTable, so the first call gives the first sort column.
inline void AddOrder(TSearchSpecification& spec, const char* column, const char* table,
                     const char* ascending) {
    COrderInfoArray order;
    spec.GetOrderBy(order);
    OrderRecord record{};
    Put(record.column, column);
    Put(record.table, table);
    Put(record.ascending, ascending);
    order.Add(record);
    spec.SetOrderBy(&order);
}

struct Value {
    const char* column;
    const char* value;
    const char* nullIfEmpty = "false";
    const char* quoteValue = "true";
};

inline void AddValue(TInsertSpecification& spec, const Value& v) {
    CValueArray values;
    spec.GetValues(values);
    ValueRecord record{};
    Put(record.column, v.column);
    Put(record.value, v.value);
    Put(record.nullIfEmpty, v.nullIfEmpty);
    // Fixed for every value; the two flags a test can vary are nullIfEmpty and quoteValue.
    Put(record.flagText, "true");
    Put(record.quoteValue, v.quoteValue);
    values.Add(record);
    spec.SetValues(&values);
}

// Prepares the executor and gives its statement.
inline std::string Prepared(IQueryGenerator& generator) {
    // Prepare has to come first, since the statement is asked for afterwards. A null text becomes
    // an empty string, because building a std::string from a null pointer is undefined.
    generator.Prepare();
    CText text;
    generator.GetStatementText(text);
    return text.GetText() ? text.GetText() : "";
}

// A request whose meta tags the test defines: each tag text is replaced by its value. An array tag
// expands to its reference where array values stay references, and to its rendering elsewhere.
class GeneratorContext : public VariableRequestContext {
  public:
    std::map<std::string, std::string> tags;
    struct ArrayTag {
        std::string reference;
        std::string rendering;
    };
    std::map<std::string, ArrayTag> arrayTags;
    std::vector<std::string> log;
    // Gets one entry per ExpandMetaTags call, in call order, so a test can tell which expansions
    // asked for SQL encoding.
    std::vector<uint8_t> sqlEncodeFlags;
    int32_t logLevel = 0;
    // Only dbDecimalChar starts with a value; a test that needs the other settings has to fill
    // them in.
    std::string dateFormat, decimalChar, thousandsChar, dbDecimalChar = ".", currentSql, startRow;
    SystemSettingsServer server;

    void ExpandMetaTags(CText& text, int32_t, uint8_t, uint8_t, int32_t bodyText,
                        uint8_t sqlEncode) override {
        sqlEncodeFlags.push_back(sqlEncode);
        // The map goes through its tags in key order on the same text, so a value that contains a
        // later tag is expanded in turn.
        for (const auto& [tag, value] : tags) text.ReplaceAll(tag, value, true);
        // These follow the plain tags, so a plain value may bring in an array tag. A nonzero
        // bodyText selects the rendering, zero the reference.
        for (const auto& [tag, array] : arrayTags)
            text.ReplaceAll(tag.c_str(), (bodyText != 0 ? array.rendering : array.reference).c_str(), true);
    }
    void WriteLog(const char* line) override { log.emplace_back(line); }
    int32_t GetLogLevel() override { return logLevel; }
    void GetDateFormat(CText& text) override { text = dateFormat.c_str(); }
    void GetDBDecimalChar(CText& text) override { text = dbDecimalChar.c_str(); }
    void GetDecimalChar(CText& text) override { text = decimalChar.c_str(); }
    void GetThousandsChar(CText& text) override { text = thousandsChar.c_str(); }
    void SetCurrentSql(const CText& sql) override { currentSql = sql.GetText() ? sql.GetText() : ""; }
    void SetStartRow(const CText& row) override { startRow = row.GetText() ? row.GetText() : ""; }
    TServerState* GetServerState() override { return &server; }

    // Keeps just the number of each recorded error, in the order of reporting, so that a test need
    // not repeat the message texts.
    std::vector<int32_t> ErrorNumbers() const {
        std::vector<int32_t> numbers;
        for (const auto& error : errors) numbers.push_back(error.first);
        return numbers;
    }
};

// A data source that answers the DBMS tests as the named DBMS and records the fetch window.
class DbmsDataSource : public TDataSource {
  public:
    // With the default empty name all four DBMS tests below answer false.
    explicit DbmsDataSource(std::string dbms = "")
        : TDataSource(nullptr, nullptr, nullptr), dbms_(std::move(dbms)) {}
    // The names are compared in full, so at most one of the four answers is true: a source named
    // Microsoft SQL Server does not also count as SQL Server.
    bool IsHarnelSQL() override { return dbms_ == "Harnel SQL"; }
    bool IsMicrosoftSQLServer() override { return dbms_ == "Microsoft SQL Server"; }
    bool IsSQLServer() override { return dbms_ == "SQL Server"; }
    bool IsOracle() override { return dbms_ == "Oracle"; }
    // Keeps the latest window only. A null text is stored as empty, so it looks the same as a
    // window that was never set.
    void SetFetchWindow(const CText& first, const CText& maximum) override {
        firstRow = first.GetText() ? first.GetText() : "";
        maximumRows = maximum.GetText() ? maximum.GetText() : "";
    }
    void AppendNullLiteral(CText& text) override { text += "NULL"; }

    std::string firstRow, maximumRows;

  private:
    std::string dbms_;
};
