#pragma once

#include "controls/RowObject.h"
#include "model/FourCC.h"
#include "controls/RecordFields.h"
#include "platform/ModelText.h"

#include <QString>
#include <cstdint>

class CColumnInfo;

// The parts of an action's query as the editors list them: a criterion, a selected column, an order-by
// entry, a column value, a join, a condition. The window or page that lists them owns them; grids and
// list boxes only point at them. Texts hold quotes only where they belong to the name.

// A reference to one column of a table, or a row standing in for one (a custom column text, a variable
// tag, a criteria separator).
class CColumnBaseInfo : public CRowObject {
  public:
    // Stores the text without one pair of matching quotes.
    void SetColumnName(const QString& text);
    // A table name, possibly "owner.table": the table part is stored, the owner part only while the row
    // has no owner yet.
    void SetQualifiedName(const QString& text);
    void SetQualifier(const QString& text);
    // The names exactly as a stored record holds them (quotes and points included), so that storing the
    // row again writes the same bytes.
    void SetStoredNames(const QString& column, const QString& table, const QString& owner);
    // "owner.table" with an owner, else the table name.
    QString GetQualifiedName() const;
    // Owner, table, column and type of the catalog column; nothing for null.
    void CopyFromCatalogColumn(const CColumnInfo* column);

    QString GetColumnName() const { return columnName_; }
    int32_t GetTypeCode() const { return typeCode_; }
    void SetTypeCode(int32_t code) { typeCode_ = code; }
    QString GetTableName() const { return tableName_; }
    QString GetQualifier() const { return owner_; }
    // Clears table and owner (a row that names no catalog column).
    void ClearTable();

    // The fields of the record the row was read from, which writing it back keeps where unedited.
    KeptFields readFields;

  private:
    QString columnName_;
    int32_t typeCode_ = -1;
    QString tableName_;
    QString owner_;
};

class CCriteriaInfo : public CColumnBaseInfo {
  public:
    QString GetConjunction() const { return conjunction_; }
    void SetConjunction(const QString& text) { conjunction_ = text; }
    QString GetOperator() const { return operator_; }
    void SetOperator(const QString& code) { operator_ = code; }
    QString GetValue() const { return value_; }
    void SetValue(const QString& text) { value_ = text; }
    // Carried unchanged between the record and the row; never shown.
    QString GetReservedText() const { return reserved_; }
    void SetReservedText(const QString& text) { reserved_ = text; }
    QString GetQuoteValue() const { return quoteValue_; }
    void SetQuoteValue(const QString& flag) { quoteValue_ = flag; }
    QString GetIncludeEmpty() const { return includeEmpty_; }
    void SetIncludeEmpty(const QString& flag) { includeEmpty_ = flag; }

  private:
    QString conjunction_ = QStringLiteral("and ");
    QString operator_ = QStringLiteral("iseq");
    QString value_;
    QString reserved_;
    QString quoteValue_ = QStringLiteral("true");
    QString includeEmpty_ = QStringLiteral("false");
};

// A criterion on a summary column.
class CGroupCriteriaInfo : public CCriteriaInfo {
  public:
    QString GetFunction() const { return function_; }
    void SetFunction(const QString& name) { function_ = name; }

  private:
    QString function_;
};

class COrderInfo : public CColumnBaseInfo {
  public:
    bool IsAscending() const { return ascending_ != 0; }
    void SetAscending(bool ascending) { ascending_ = ascending ? 1 : 0; }
    QString GetSelectedColumnName() const { return selectedColumn_; }
    // Stored without one pair of matching quotes.
    void SetSelectedColumnName(const QString& name);
    QString GetFunction() const { return function_; }
    void SetFunction(const QString& name) { function_ = name; }

  private:
    int32_t ascending_ = 1;
    QString selectedColumn_;
    QString function_;
};

class CSearchColumnInfo : public CColumnBaseInfo {
  public:
    QString GetFunction() const { return function_; }
    void SetFunction(const QString& name) { function_ = name; }
    QString GetResultName() const { return resultName_; }
    void SetResultName(const QString& name) { resultName_ = name; }
    bool IsOrdered() const { return ordered_ != 0; }
    void SetOrdered(bool ordered) { ordered_ = ordered ? 1 : 0; }

  private:
    QString function_;
    QString resultName_;
    int32_t ordered_ = 0;
};

class CValueInfo : public CColumnBaseInfo {
  public:
    QString GetValue() const { return value_; }
    void SetValue(const QString& text) { value_ = text; }
    QString GetQuoteValue() const { return quoteValue_; }
    void SetQuoteValue(const QString& flag) { quoteValue_ = flag; }

  private:
    QString value_;
    QString quoteValue_ = QStringLiteral("true");
};

// One join condition between two columns; the operator is a four-character constant.
class CJoinInfo : public CRowObject {
  public:
    QString GetLeftTable() const { return leftTable_; }
    void SetLeftTable(const QString& name) { leftTable_ = name; }
    QString GetLeftColumn() const { return leftColumn_; }
    void SetLeftColumn(const QString& name) { leftColumn_ = name; }
    QString GetRightTable() const { return rightTable_; }
    void SetRightTable(const QString& name) { rightTable_ = name; }
    QString GetRightColumn() const { return rightColumn_; }
    void SetRightColumn(const QString& name) { rightColumn_ = name; }
    uint32_t GetOperator() const { return operator_; }
    void SetOperator(uint32_t code) { operator_ = code; }
    bool IsOuterJoin() const { return outerJoin_ != 0; }
    void SetOuterJoin(bool outer) { outerJoin_ = outer ? 1 : 0; }
    // A side whose table names no owner gets the owner the current data source's catalog gives its
    // column.
    void QualifyTableNames();

    KeptFields readFields;

  private:
    QString leftTable_;
    QString leftColumn_;
    QString rightTable_;
    QString rightColumn_;
    uint32_t operator_ = FourCC("iseq");
    int32_t outerJoin_ = 0;
};

// One condition row of the If, Else If and While Loop editors.
class CExpressionInfo : public CRowObject {
  public:
    QString GetConjunction() const { return conjunction_; }
    void SetConjunction(const QString& text) { conjunction_ = text; }
    QString GetLeftOperand() const { return left_; }
    void SetLeftOperand(const QString& text) { left_ = text; }
    QString GetOperator() const { return operator_; }
    void SetOperator(const QString& code) { operator_ = code; }
    QString GetRightOperand() const { return right_; }
    void SetRightOperand(const QString& text) { right_ = text; }

  private:
    QString conjunction_;
    QString left_;
    QString operator_;
    QString right_;
};

// The row's type code, or for a row of unknown type without a table the kind its column text makes it:
// '!SEP' for an empty text, '!VAR' for "<@...>", '!CST' for any other; -1 for null.
int32_t GetColumnRowKind(const CColumnBaseInfo* row);
