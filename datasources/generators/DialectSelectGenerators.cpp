/*
 * Adapts the SELECT text to databases that write outer joins in different ways. The generators
 * leave the common parts to TSQLSelectGenerator and override hooks for the FROM list, the join
 * operator and the join condition; these have to fit together, since what one leaves out another
 * must supply. One generator marks optional tables in FROM and wraps the statement in a small
 * program, one puts a mark into the condition, and the ODBC one picks its form by the connected
 * database, building join trees when neither older notation applies.
 */
#include "datasources/generators/DialectSelectGenerators.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "datasources/DataSource.h"
#include "datasources/generators/OuterJoinGraph.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/runtime/RequestContext.h"
#include "model/specs/SearchSpecification.h"

namespace {

constexpr uint32_t kEqual = FourCC("iseq");
constexpr uint32_t kLeftOuter = FourCC(" *= ");
constexpr uint32_t kRightOuter = FourCC(" =* ");

bool IsOuterJoin(uint32_t code) {
    return code == kLeftOuter || code == kRightOuter;
}

}  // namespace

void TDALSelectGenerator::Prepare() {
    TSQLSelectGenerator::Prepare();
    if (statement_.IsEmpty()) return;
    statement_ += ";";
    CText startRow;
    searchSpecification_->GetStartRow(startRow);
    // Without a start row one PRINTALL hands over the whole result; the row loop below is only
    // needed to skip rows.
    if (startRow.IsEmpty()) {
        statement_ += "PRINTALL";
        statement_ += ";";
        return;
    }
    // The start row becomes part of the program: only a row number is written.
    statement_ += " INTEGER i = 1, n = ";
    statement_.AppendUnsignedLong(StartRowNumber(startRow));
    // i numbers the row just fetched and is raised after the test. With n = 3, rows 1 and 2 are
    // fetched but not printed, and printing begins at row 3.
    statement_ += "; WHILE ($true) { FETCH NEXT; IF ($sqlcode != 0) BREAK; IF (i >= n) PRINTROW; i++; }";
}

// An outer join gets a plain equals sign in the condition, because ListJoinTable has already
// marked the optional table in FROM.
void TDALSelectGenerator::OperatorText(CText& text, uint32_t code) {
    if (IsOuterJoin(code))
        text += "=";
    else
        TSQLSelectGenerator::OperatorText(text, code);
}

void TDALSelectGenerator::FromJoins() {
    bool first = tableList_.IsEmpty();
    const CJoinCriteriaArray& joins = searchSpecification_->Joins();
    for (uint32_t i = 0; i < joins.GetCount(); ++i) {
        const JoinRecord& join = *joins.ElementAt(i);
        if (join.operatorCode == kEqual) continue;
        // The optional table is the left one for " =* " and the right one for " *= ". Equal joins
        // are skipped above and add no tables here.
        ListJoinTable(FieldText(join.leftTable), join.operatorCode == kRightOuter, first);
        ListJoinTable(FieldText(join.rightTable), join.operatorCode == kLeftOuter, first);
    }
}

void TDALSelectGenerator::ListJoinTable(const CText& table, bool optional, bool& first) {
    CText full, alias;
    // A table that is not registered writes nothing and leaves first alone, so the commas stay
    // right. For orders o *= items i the list becomes "orders o,OUTER items i".
    if (!RegisterJoinTable(table, full, alias)) return;
    if (!first) tableList_ += ",";
    if (optional) tableList_ += "OUTER ";
    tableList_ += full;
    tableList_ += " ";
    tableList_ += alias;
    first = false;
}

void TDALSelectGenerator::CountQuery() {
    TSQLSelectGenerator::CountQuery();
    if (countStatement_.IsEmpty()) return;
    // The count is a program of the same form and needs its own closing PRINTALL.
    countStatement_ += ";";
    countStatement_ += "PRINTALL";
    countStatement_ += ";";
}

// Both outer join codes give the same mark, so the text alone does not tell which side is
// optional; placing it is left to the join condition.
void TOCISelectGenerator::OperatorText(CText& text, uint32_t code) {
    if (IsOuterJoin(code))
        text += "(+)";
    else
        TSQLSelectGenerator::OperatorText(text, code);
}

void TOCISelectGenerator::JoinCondition(CText& text, const JoinRecord& join) {
    AppendOracleJoinCondition(text, join);
}

// These databases get the star operators in the condition, so FromJoins has nothing to add for
// them. This test comes before the one for Oracle wherever both are used.
bool TODBCSelectGenerator::WritesStarJoins() const {
    return dataSource_ != nullptr &&
           (dataSource_->IsHarnelSQL() || dataSource_->IsMicrosoftSQLServer() || dataSource_->IsSQLServer());
}

bool TODBCSelectGenerator::IsOracle() const {
    return dataSource_ != nullptr && dataSource_->IsOracle();
}

void TODBCSelectGenerator::OperatorText(CText& text, uint32_t code) {
    if (!WritesStarJoins() && IsOracle() && IsOuterJoin(code))
        text += "(+)";
    else
        TSQLSelectGenerator::OperatorText(text, code);
}

// For a database that is neither kind, an outer join adds nothing here: FromJoins has already
// written it into the FROM list, and a second condition would filter out the unmatched rows.
void TODBCSelectGenerator::JoinCondition(CText& text, const JoinRecord& join) {
    if (join.operatorCode == kEqual || WritesStarJoins())
        AppendJoinCondition(text, join);
    else if (IsOracle())
        AppendOracleJoinCondition(text, join);
}

void TODBCSelectGenerator::LogAtLevel3(const char* line) {
    if (context_ != nullptr && context_->GetLogLevel() >= 3) context_->WriteLog(line);
}

void TODBCSelectGenerator::FromJoins() {
    if (WritesStarJoins() || IsOracle()) return;
    OuterJoinGraph graph;
    // Every table a join names, in order: a table of refused joins only is listed on its own.
    std::vector<std::pair<uint32_t, CText>> joinTables;
    auto addTable = [&](const CText& full, const CText& alias) {
        const uint32_t id = graph.AddTable(full.GetText(), alias.GetText());
        CText listed = full;
        listed += " ";
        listed += alias;
        // A table named by several joins is listed once, at its first place, as long as the graph
        // gives it the same id.
        if (std::none_of(joinTables.begin(), joinTables.end(), [id](const auto& t) { return t.first == id; }))
            joinTables.emplace_back(id, listed);
        return id;
    };
    const CJoinCriteriaArray& joins = searchSpecification_->Joins();
    for (uint32_t i = 0; i < joins.GetCount(); ++i) {
        const JoinRecord& join = *joins.ElementAt(i);
        if (join.operatorCode == kEqual) continue;
        CText leftFull, leftAlias, rightFull, rightAlias;
        RegisterJoinTable(FieldText(join.leftTable), leftFull, leftAlias);
        RegisterJoinTable(FieldText(join.rightTable), rightFull, rightAlias);
        const OuterJoinGraph::Side left{addTable(leftFull, leftAlias),
                                        graph.AddColumn(FieldText(join.leftColumn).GetText())};
        const OuterJoinGraph::Side right{addTable(rightFull, rightAlias),
                                         graph.AddColumn(FieldText(join.rightColumn).GetText())};
        // A join with neither outer code keeps this starting value and adds no edge.
        int32_t result = 4;
        if (join.operatorCode == kLeftOuter) result = graph.AddEdge(left, right);
        // The sides are swapped for " =* ", so the optional table is the second argument in both
        // calls.
        if (join.operatorCode == kRightOuter) result = graph.AddEdge(right, left);
        // A refused join does not end the loop: it is reported when there is a context, and the
        // remaining joins are still added.
        if (result == OuterJoinGraph::Accepted || context_ == nullptr) continue;
        if (result == OuterJoinGraph::OptionalTableTaken)
            context_->ReportError(-701, "A table specified is an inner table to more than one outer table.");
        else if (result == OuterJoinGraph::Cycle)
            context_->ReportError(-702, "Outer join specified creates cyclic join relationships.");
        else
            context_->ReportError(-700, "Invalid outer join.");
    }
    // The cast gives null for a data source of another kind, and the question about nested joins
    // is then not asked.
    auto odbc = dynamic_cast<TODBCDataSource*>(dataSource_);
    // Two tables need one join; from three on, one join has to stand inside another. This only
    // writes a warning, and the statement is built all the same.
    if (graph.LargestTree() > 2 && odbc != nullptr && !odbc->SupportsNestedOuterJoins())
        LogAtLevel3("[Warning] SQL contains nested ODBC outer join, driver reports nested joins unsupported");
    graph.BuildJoinTrees();
    graph.Rearrange();
    // Counted after Rearrange, so the warning concerns the nesting that rearranging could not
    // remove.
    if (graph.CountLeftNested() > 0) LogAtLevel3("[Warning] ODBC outer join not fully ODBC-syntax compliant");
    tableList_ += graph.GetText(true).c_str();
    for (const auto& [id, listed] : joinTables) {
        // Tables in the graph are already part of its text. If the only join of a and b was
        // refused and the graph does not hold them, both are listed here with commas, so the query
        // can still name them.
        if (graph.HoldsTable(id)) continue;
        if (!tableList_.IsEmpty()) tableList_ += ",";
        tableList_ += listed;
    }
}
