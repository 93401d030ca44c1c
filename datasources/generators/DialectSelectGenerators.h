#pragma once
// The SELECT generators of the dialects that write outer joins their own way: DAL lists the optional
// table with OUTER and ends the statement with a short program, Oracle marks the optional side with
// "(+)", ODBC follows the driver's DBMS (the outer-join escape in the FROM list for most drivers).

#include "datasources/generators/SelectGenerator.h"

class TDALSelectGenerator : public TSQLSelectGenerator {
  public:
    using TSQLSelectGenerator::TSQLSelectGenerator;

    void Prepare() override;
    void OperatorText(CText& text, uint32_t code) override;
    void FromJoins() override;
    void CountQuery() override;

  private:
    void ListJoinTable(const CText& table, bool optional, bool& first);
};

class TOCISelectGenerator : public TSQLSelectGenerator {
  public:
    using TSQLSelectGenerator::TSQLSelectGenerator;

    void OperatorText(CText& text, uint32_t code) override;
    void JoinCondition(CText& text, const JoinRecord& join) override;
};

class TODBCSelectGenerator : public TSQLSelectGenerator {
  public:
    using TSQLSelectGenerator::TSQLSelectGenerator;

    void OperatorText(CText& text, uint32_t code) override;
    void FromJoins() override;
    void JoinCondition(CText& text, const JoinRecord& join) override;

  private:
    // The DBMSs that take " *= " and " =* " in the WHERE clause.
    bool WritesStarJoins() const;
    bool IsOracle() const;
    void LogAtLevel3(const char* line);
};
