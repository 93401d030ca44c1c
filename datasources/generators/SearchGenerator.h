#pragma once
// What the executors that build SQL from a Search-family action share: the table list with its aliases,
// the WHERE text built from criteria rows, values turned into SQL literals by column type and dialect, and
// the fetch window of a result.

#include <cstdint>

#include "datasources/generators/QueryGenerator.h"
#include "datasources/generators/TableAliasArray.h"
#include "model/FourCC.h"

class CCriteriaArray;
class SqlTextReader;
class TSearchSpecification;
struct CriterionRecord;
class Array;

// Four-character codes compared after lower-casing each byte.
uint32_t LowerCaseFourCC(const CText& text);

// What the run-time knows of a value the generator is about to write: whether meta-tag expansion produced
// it, and whether it is then safe to write without quotes (one plain number, or a literal or parameter
// marker that the data source made). Text the developer stored is never second-guessed.
struct TValueOrigin {
    bool expanded = false;
    bool safe = false;
    bool MustQuote() const { return expanded && !safe; }
};

class TSQLSearchGenerator : public TSQLQueryGenerator {
  public:
    TSQLSearchGenerator(TRequestContext* context, TSearchSpecification* specification,
                        TDataSource* dataSource);

    // Appends the comparison of a join operator code.
    virtual void OperatorText(CText& text, uint32_t code);
    // Builds the table-list text from the specification's tables.
    virtual void TableList(bool withAliases);
    // Hands the start row and the maximum rows to the data source.
    virtual void FetchWindow();

  protected:
    int16_t Run() override;
    void ResetAliases();
    void MakeAlias(const CText& bareName, CText& alias);
    void AddAlias(const CText& bareName, const CText& fullName, const CText& alias);
    // Without an alias, alias becomes a copy of name.
    bool FindAlias(const CText& name, CText& alias) const;
    void AppendTableQualifier(CText& text, const CText& table) const;
    bool FindFullTableName(const CText& bareName, CText& fullName) const;
    // An unqualified column given as prefix.column takes its table from the prefix when the column list
    // knows it; only while table is empty.
    void ResolveColumnReference(CText& column, CText& table) const;
    void BuildCriteria(const CCriteriaArray& criteria, bool qualify, CText& out);
    // True when the value is to be written as it stands (already quoted or a typed literal).
    bool FormatCriterionValue(CText& value, bool quote, uint32_t columnType, uint32_t operatorCode,
                              const CriterionRecord& row, TValueOrigin& origin);
    // True when the value became a literal of the column's type (origin learns whether it is safe bare).
    bool MakeTypedLiteral(const CText& column, const CText& table, CText& value, bool textCounts,
                          TValueOrigin* origin);
    void AppendOperatorAndValue(CText& text, uint32_t operatorCode, CText& value, bool literal);
    void AppendConjunction(CText& text, uint32_t code) const;
    void AppendNullTest(CText& text, uint32_t operatorCode) const;
    void ReplaceQualifiers(CText& text);

    // Expands a column name for the request: a name that expansion produced must be a plain name of one of
    // the action's columns, or the statement is refused.
    void ExpandColumnName(CText& column);
    bool IsRequestColumnName(const CText& column) const;
    // The column list's type of (table, column); 0 when the list lacks it.
    uint32_t ColumnType(const CText& table, const CText& column) const;
    // Expands a value for the request. A developer's plain number on a numeric column takes the database's
    // form; a request's number (never on a text column) is rewritten from the site's form into SQL's and
    // marked safe to write bare, and anything else on a numeric column refuses the statement.
    void ExpandValue(CText& value, uint32_t columnType, TValueOrigin& origin);
    // The CALC number test with the request's number characters.
    bool IsPlainNumber(const CText& value);
    // A number in the site's form (its decimal and thousands characters) rewritten as SQL writes it.
    bool ToSqlNumber(CText& value);
    // The database's decimal character in a number written with a point.
    void MakeDatabaseNumber(CText& value);
    // Keeps the statement from running because of a value, shown cut short.
    void RefuseValue(const CText& value, const char* why);
    bool RefuseDateTime(const CText& value);
    // Whether the connection reads a backslash in a text literal as an escape; when it cannot tell, the
    // statement is refused. Without a request (the statement is only shown) the text stands as written.
    bool ReadsBackslashEscapes();
    // Whether text holds a backslash that the connection reads as an escape.
    bool ReadsBackslashEscapesIn(const CText& text);
    // Refuses the statement for a value holding a NUL byte (a statement is a C string, and a bound value
    // would be cut or rejected by the driver); true then.
    bool RefuseNulByte(const CText& value);
    // Binds value as a parameter of a column type the data source binds; false when it is to be written.
    bool BindValue(CText& value, uint32_t type);
    // Makes value a text literal the connection reads back as the same bytes: quote characters doubled,
    // backslashes too where they are escapes. A value holding a NUL byte refuses the statement.
    void QuoteValue(CText& value);
    // A request's text that is already one quoted literal, and reads as one on this connection.
    bool IsSafeQuotedLiteral(const CText& text);
    bool IsHarnelSQL() const;

    static bool IsCharacterType(uint32_t type);
    static bool IsNumericType(uint32_t type);
    // The column types whose values the data source can bind as parameters.
    static bool IsBoundType(uint32_t type);
    // Character and binary columns: a value is compared as its bytes, never read as a number.
    static bool IsTextType(uint32_t type);
    static bool IsKeyCriterion(const CriterionRecord& row);
    static bool ReadsTrue(const CText& text) { return LowerCaseFourCC(text) == FourCC("true"); }

    CTableAliasArray aliases_;
    int32_t aliasCounter_ = 0;
    TSearchSpecification* searchSpecification_;
    CText tableList_;
    CText where_;
    char quote_ = '\'';

  private:
    // Appends one criterion row to the group; false when the row is dropped as empty.
    bool AppendCriterion(const CriterionRecord& row, CText column, bool qualify, bool& firstInGroup,
                         CText& group);
    // What a criterion's column text gives when the action lists no type for it.
    enum class ExpressionValues { ColumnsOwn, Numbers, Typed, Unknown };
    ExpressionValues ValuesOfExpression(const CText& column) const;
    // True when a number compared with a column text of no listed type is written bare; refuses a request's
    // value that is no number where a number must come.
    bool WritesNumberBare(const CText& column, uint32_t operatorCode, CText& value, TValueOrigin& origin);
    // The value of an IN criterion: the cells of an array the request names, or the items of the text.
    // The developer's text without the quote flag stands as typed; otherwise each item is a quoted literal
    // already, a number, a bound parameter or a quoted text of its own. True when the items came from the
    // request.
    bool BuildInList(CText& value, bool quote, uint32_t columnType);
    // The end (a comma or the end of the text) of the list item that starts at start; reader reads bytes.
    uint32_t ListItemEnd(const SqlTextReader& reader, const char* bytes, uint32_t start) const;
    void ListArrayCells(const Array& array, uint32_t columnType, CText& list);
    // A request's list item written as the quoted literal it is.
    bool IsRequestListLiteral(const CText& item, uint32_t columnType);
    void WriteListItem(CText& item, uint32_t columnType, bool fromRequest);
    // A LIKE comparison that matches the value itself at the operator's place.
    void AppendPattern(CText& text, uint32_t operatorCode, CText& value);
    // A text expanded from a field of the specification.
    CText ExpandedField(const char (&field)[128]);
};

// A text field of a record (NUL-terminated within its width).
CText FieldText(const char (&field)[128]);
// Exactly one literal in single quotes whose inner quotes are all doubled.
bool IsQuotedLiteral(const CText& text);
// A number in the site's form (optional sign, digits with optional thousands characters between groups of
// three, the decimal character, an exponent; blanks around) rewritten as SQL writes it; false, value
// unchanged, otherwise.
bool SiteNumberToSql(CText& value, char decimal, char thousands);
// Whether value reads completely as a valid date, time or timestamp (by type) in format; true when there is
// no value or no format to read it with.
bool ReadsAsDateTime(const CText& value, const CText& format, uint32_t type);
// A call of MAX, MIN, SUM, AVG or COUNT.
bool IsAggregateCall(const CText& column);
// Letters, digits and '_' in parts joined by points, each part starting with no digit: a name in every
// dialect, never a quoted name, a dollar quote or a parameter.
bool IsPlainSqlName(const CText& text);
