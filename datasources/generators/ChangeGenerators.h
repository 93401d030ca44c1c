#pragma once
// The data-changing statements of the Insert, Update and Delete actions, and the Direct DBMS action's own
// SQL.

#include "datasources/generators/SearchGenerator.h"

class TCustomSpecification;
class TDeleteSpecification;
class TInsertSpecification;
class TUpdateSpecification;
struct ValueRecord;

// What Insert, Update and Delete share: no rows returned, commit after a successful statement when the
// action asks for it.
class TSQLChangeGenerator : public TSQLSearchGenerator {
  public:
    TSQLChangeGenerator(TRequestContext* context, TDeleteSpecification* specification,
                        TDataSource* dataSource);

  protected:
    int16_t Run() override;
    // The column and table of a value record (the table only serves the type lookups).
    void ValueColumn(const ValueRecord& record, CText& column, CText& table);
    // A value as typed, expanded unless quoted, a plain number of a numeric column in the database's form.
    bool PrepareValue(const ValueRecord& record, const CText& column, const CText& table, CText& value,
                      TValueOrigin& origin);
    // A request's statement whose criteria rows all came out empty would change every row: refused.
    bool guardsCriteria_ = false;

  private:
    bool HasCriterionRows() const;
    // A criterion row marked as a key: the action changes the one row a built form showed.
    bool HasKeyCriterion() const;
    // Runs the statement only when its key values name one row at most.
    int16_t ExecuteOnOneRow();
    // The rows the criteria name; -1 when they cannot be counted.
    int32_t CountKeyedRows();

    TDeleteSpecification* deleteSpecification_;
};

class TSQLInsertGenerator : public TSQLChangeGenerator {
  public:
    TSQLInsertGenerator(TRequestContext* context, TInsertSpecification* specification,
                        TDataSource* dataSource);

    void Prepare() override;

  private:
    TInsertSpecification* insertSpecification_;
    CText columnList_;
    CText valueList_;
};

class TSQLUpdateGenerator : public TSQLChangeGenerator {
  public:
    TSQLUpdateGenerator(TRequestContext* context, TUpdateSpecification* specification,
                        TDataSource* dataSource);

    void Prepare() override;

  private:
    TUpdateSpecification* updateSpecification_;
    CText setList_;
};

class TSQLDeleteGenerator : public TSQLChangeGenerator {
  public:
    TSQLDeleteGenerator(TRequestContext* context, TDeleteSpecification* specification,
                        TDataSource* dataSource);

    void Prepare() override;
};

class TSQLCustomGenerator : public TSQLQueryGenerator {
  public:
    TSQLCustomGenerator(TRequestContext* context, TCustomSpecification* specification,
                        TDataSource* dataSource);

    void Prepare() override;

  protected:
    int16_t Run() override;

  private:
    TCustomSpecification* customSpecification_;
};
