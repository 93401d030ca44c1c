#pragma once
// The SELECT statement of a Search action and, when total rows are asked for, its count statement; the
// generic dialect, base of the dialects that write outer joins their own way.

#include "datasources/generators/SearchGenerator.h"

struct JoinRecord;

class TSQLSelectGenerator : public TSQLSearchGenerator {
  public:
    TSQLSelectGenerator(TRequestContext* context, TSearchSpecification* specification,
                        TDataSource* dataSource);

    void Prepare() override;

    // Writes outer-joined tables into the table-list text before the other tables; nothing here.
    virtual void FromJoins() {}
    virtual void CountQuery();
    virtual void JoinCondition(CText& text, const JoinRecord& join);

    // The count statement of the last Prepare (Execute runs it when total rows are asked for).
    const CText& GetCountStatement() const { return countStatement_; }

  protected:
    int16_t Run() override;
    // The generic join condition: (left table's alias.column operator right table's alias.column).
    void AppendJoinCondition(CText& text, const JoinRecord& join);
    // The Oracle form: "(+)" after the optional side's column.
    void AppendOracleJoinCondition(CText& text, const JoinRecord& join);
    // WHERE criteria and join conditions, as both statements append them.
    void AppendWhere(CText& statement) const;
    // The statement up to its ORDER BY clause.
    void AppendUnorderedSelect(CText& statement) const;
    // Gives a join's table its alias (made when it has none yet): full becomes its listed name. True
    // when the alias was made now.
    bool RegisterJoinTable(const CText& table, CText& full, CText& alias);

    CText selectList_;
    CText joinConditions_;
    CText orderBy_;
    CText groupBy_;
    CText having_;
    CText distinct_;
    CText countStatement_;

  private:
    void BuildSelectList();
    void BuildJoinConditions();
    void BuildOrderBy();
    void BuildGroupBy();
    // Logs, once per Prepare, that a minimum-conformance ODBC driver may lack an aggregate function.
    void WarnAboutAggregate(const CText& column);
    // A column of ORDER BY or GROUP BY, qualified by alias, appended to list.
    void AppendColumnReference(CText& list, const char (&columnField)[128], const char (&tableField)[128]);

    bool aggregateWarned_ = false;
};
