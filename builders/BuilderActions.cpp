/*
 * Builds the actions that the builders put into their groups, along with the condition texts and
 * names those actions need. The Make functions create a specification, name it through Named and
 * fill in its content; the condition makers all end in MakeConditionSpecFromRows, which stores the
 * rows both as records and as one text from ConditionText. Ownership passes to the caller with the
 * returned pointer. TSqlActionNames keeps state between calls, so one object must serve a whole
 * build if its names are to differ from each other.
 */
#include "builders/BuilderActions.h"

#include "builders/FormOptions.h"
#include "builders/PageInfo.h"
#include "builders/ModelTexts.h"
#include "builders/resources/BuilderIds.h"
#include "controls/OperatorNames.h"
#include "controls/QueryPartInfo.h"
#include "controls/RecordFields.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "shell/WindowUtilities.h"

#include <utility>

namespace {

// Returns the base pointer type whatever class is made, so that two different classes can stand in
// the branches of one ?: expression, as in MakeConditionSpecFromRows.
template <class Specification>
std::unique_ptr<TQuerySpecification> Named(const QString& name) {
    auto specification = std::make_unique<Specification>();
    specification->SetName(NewModelText(name));
    return specification;
}

// The test of one row: "!LEN(left)", "LEN(left)" or left, operator and right, operands quoted.
QString RowTest(const CExpressionInfo& row) {
    // The operands are copied first because QuoteMetaTagValue changes its argument in place; the
    // caller's row stays as it was. The codes "iemp" and "nemp" test only the length of the left
    // operand, so a right operand in such a row has no effect on the text.
    QString left = row.GetLeftOperand();
    QuoteMetaTagValue(left);
    const QString code = row.GetOperator();
    if (code == QLatin1String("iemp")) return QStringLiteral("!LEN(") + left + QLatin1Char(')');
    if (code == QLatin1String("nemp")) return QStringLiteral("LEN(") + left + QLatin1Char(')');
    QString right = row.GetRightOperand();
    QuoteMetaTagValue(right);
    return left + OperatorNameFromCode(code) + right;
}

}  // namespace

// The empty name is caught here, before the HTML is converted; the overload it passes on to makes
// no such test.
std::unique_ptr<TQuerySpecification> MakeResultsSpec(const QString& name, const QString& html) {
    if (name.isEmpty()) return nullptr;
    return MakeResultsSpec(name, NewModelText(html));
}

std::unique_ptr<TQuerySpecification> MakeResultsSpec(const QString& name, const CText& html) {
    std::unique_ptr<TQuerySpecification> specification = Named<TQuerySpecification>(name);
    specification->SetResultsHtml(html);
    return specification;
}

std::unique_ptr<TQuerySpecification> MakeCustomSqlSpec(const QString& name, const QString& sql) {
    std::unique_ptr<TQuerySpecification> specification = Named<TCustomSpecification>(name);
    const CText text = NewModelText(sql);
    // The cast is valid because Named created a TCustomSpecification just above; the pointer type
    // merely hides it.
    static_cast<TCustomSpecification&>(*specification).SetSql(&text);
    return specification;
}

std::unique_ptr<TQuerySpecification> MakeConditionSpec(const QString& name, uint32_t type,
                                                       const QString& left, const QString& operatorName,
                                                       const QString& right) {
    // The row lives on the stack and is passed by address, which is enough because the callee
    // copies its fields into records and text before it returns. No conjunction is set, since a
    // single row has nothing to be joined to.
    CExpressionInfo row;
    row.SetLeftOperand(left);
    row.SetOperator(OperatorCodeFromName(operatorName));
    row.SetRightOperand(right);
    return MakeConditionSpecFromRows(name, type, {&row});
}

std::unique_ptr<TQuerySpecification> MakeConditionSpecFromRows(const QString& name, uint32_t type,
                                                               const QList<CExpressionInfo*>& rows) {
    // The type is tested before anything is made, so below this line anything that isn't kIfType
    // must be kElseIfType. An empty list of rows isn't refused: it gives a specification without
    // condition rows.
    if (name.isEmpty() || (type != kIfType && type != kElseIfType)) return nullptr;
    std::unique_ptr<TQuerySpecification> specification =
        type == kIfType ? Named<TIfSpecification>(name) : Named<TElseifSpecification>(name);
    // Both types pass through this cast, so it relies on TElseifSpecification being derived from
    // TIfSpecification; static_cast doesn't check that at run time.
    auto& condition = static_cast<TIfSpecification&>(*specification);
    TExpressionInfoArray records;
    for (const CExpressionInfo* row : rows) {
        // The braces clear the whole record, so no field starts with leftover stack bytes.
        ExpressionInfoRecord record{};
        WriteField(record.conjunction, row->GetConjunction());
        WriteField(record.left, row->GetLeftOperand());
        WriteField(record.operatorCode, row->GetOperator());
        WriteField(record.right, row->GetRightOperand());
        records.Add(record);
    }
    condition.SetConditionRows(&records);
    // The text is made from the same rows as the records. Whoever changes one of the two must
    // change the other, or the stored rows and the condition text would disagree.
    condition.ConditionText() = NewModelText(ConditionText(rows));
    return specification;
}

std::unique_ptr<TQuerySpecification> MakePostedFunctionSpec(const QString& name, uint32_t type,
                                                            const QString& function) {
    // The function row comes first and has no conjunction; the second row carries the one that
    // joins them. If the rows changed places, the conjunction would have to move too.
    CExpressionInfo functionRow, postedRow;
    functionRow.SetLeftOperand(QStringLiteral("<@ARG _function>"));
    functionRow.SetOperator(QStringLiteral("iseq"));
    functionRow.SetRightOperand(function);
    postedRow.SetConjunction(QLatin1String(kAndConjunction));
    postedRow.SetLeftOperand(FixedValueMetaTag(kMethod));
    postedRow.SetOperator(QStringLiteral("iseq"));
    postedRow.SetRightOperand(QStringLiteral("POST"));
    return MakeConditionSpecFromRows(name, type, {&functionRow, &postedRow});
}

std::unique_ptr<TQuerySpecification> MakeElseSpec(const QString& name) {
    return name.isEmpty() ? nullptr : Named<TElseSpecification>(name);
}

std::unique_ptr<TQuerySpecification> MakeReturnSpec(const QString& name) {
    return name.isEmpty() ? nullptr : Named<TStopSpecification>(name);
}

QString ConditionText(const QList<CExpressionInfo*>& rows) {
    QString text;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString conjunction = rows[i]->GetConjunction();
        // Trailing blanks are cut before one blank is put on each side, so a stored "and " gives
        // "(first) and (second)" and not two blanks in a row.
        if (i > 0 && !conjunction.isEmpty()) {
            while (conjunction.endsWith(QLatin1Char(' '))) conjunction.chop(1);
            conjunction = QLatin1Char(' ') + conjunction + QLatin1Char(' ');
        }
        text += conjunction + QLatin1Char('(') + RowTest(*rows[i]) + QLatin1Char(')');
    }
    return text;
}

// Only ASCII passes, so accented letters, blanks and punctuation are dropped, not replaced: "Unit
// Price" becomes "UnitPrice". Different texts can end up as the same name, and a text without a
// permitted character becomes empty.
void MakeHTMLName(QString& text) {
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return !((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_');
    });
}

QString HTMLNameOf(const QString& text) {
    QString name = text;
    MakeHTMLName(name);
    return name;
}

TSqlActionNames::TSqlActionNames() : suffix_(LoadResourceString(BuilderIds::IDS_SQL_ACTION_SUFFIX)) {}

namespace {

// The number after the run of taken numbers that `number` starts (`number` itself when it is not known
// to be taken). Every number passed is pointed straight at it, so that no run is walked twice.
int PastTakenRun(QHash<int, int>& takenRuns, int number) {
    int past = number;
    // The first loop finds the end of the run, the second walks the same path again and points
    // each number on it at that end. With 1 to 2, 2 to 3 and 3 to 4 recorded, a start at 1 gives 4
    // and leaves 1, 2 and 3 all pointing at 4. std::exchange returns the old target, which is the
    // next number to visit.
    for (auto run = takenRuns.constFind(past); run != takenRuns.cend(); run = takenRuns.constFind(past))
        past = *run;
    while (number != past) number = std::exchange(takenRuns[number], past);
    return past;
}

// Records `taken` (0 for the name without number) as taken under a base and gives the number to try
// next: the first after it not known to be taken. Only names shorter than the longest are recorded, so no
// run passes the number at which the base is shortened.
int NextNumberToTry(QHash<int, int>& takenRuns, int taken) {
    // A number already recorded keeps its entry, because that may point further ahead than taken +
    // 1. For example, with 1 pointing at 3, a call with taken = 0 records nothing, starts at 1 and
    // returns 3.
    if (taken > 0 && !takenRuns.contains(taken)) takenRuns.insert(taken, taken + 1);
    return PastTakenRun(takenRuns, taken + 1);
}

}  // namespace

// Repeated calls for a column "name" give name_SQL, name_SQL1, name_SQL2. For a base of 27
// characters the first name has 27 + 4 = 31 characters; after it come 26 characters with _SQL1, 25
// with _SQL2 and 25 with _SQL3, as that last step starts from a name of only 30.
QString TSqlActionNames::Take(const QString& columnName) {
    constexpr qsizetype kBaseLength = 27;
    constexpr qsizetype kNameLength = 31;
    // The column name is cut before it is cleaned, so the base can be shorter than 27 characters,
    // or even empty.
    const QString base = HTMLNameOf(columnName.left(kBaseLength));
    // The iterator is held through the loop below, so nothing may be inserted into cursors_ there;
    // an insertion could invalidate it.
    auto cursor = cursors_.find(base);
    if (cursor == cursors_.end()) cursor = cursors_.insert(base, Cursor{base, base + suffix_});
    while (taken_.contains(cursor->name)) {
        // At full length another digit might not fit, so the base gives up a character. The number
        // still goes up and doesn't restart at 1.
        if (cursor->name.size() == kNameLength) {
            cursor->base.chop(1);
            ++cursor->number;
        } else {
            cursor->number = NextNumberToTry(takenRuns_[cursor->base], cursor->number);
        }
        cursor->name = cursor->base + suffix_ + QString::number(cursor->number);
    }
    taken_.insert(cursor->name);
    return cursor->name;
}

void EscapeMetaTagQuotes(QString& text) {
    // The replacement texts contain no quotes themselves, so the order of the two lines doesn't
    // matter and a second call changes nothing. "it's" becomes "it<@SQ>s".
    text.replace(QLatin1Char('\''), QStringLiteral("<@SQ>"));
    text.replace(QLatin1Char('"'), QStringLiteral("<@DQ>"));
}
