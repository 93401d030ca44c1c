// The actions both builders make, and their name and quoting helpers.

#include "BuilderTestSupport.h"
#include "builders/BuilderActions.h"
#include "controls/QueryPartInfo.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/IfSpecification.h"

namespace {

// Checks the specifications made for conditions, results, custom SQL, else and return actions, and
// the helpers that clean names and escape quotes. Conditions are compared twice, as the text they
// generate and as the rows they give back. Generated SQL action names are checked against fixed
// examples and against a plain reference routine. The name generator remembers what it has given
// out, so its results depend on the order of the calls.
class BuilderActionsTest : public IsolatedUserTest {};

// A CText may have no text pointer, and a std::string must not be made from null, so that case
// reads as empty.
std::string Text(const CText& text) {
    return text.GetText() != nullptr ? text.GetText() : "";
}

CExpressionInfo Row(const char* conjunction, const char* left, const char* code, const char* right) {
    CExpressionInfo row;
    row.SetConjunction(conjunction);
    row.SetLeftOperand(left);
    row.SetOperator(code);
    row.SetRightOperand(right);
    return row;
}

TEST_F(BuilderActionsTest, ConditionTextsOfSingleAndCombinedRows) {
    // The cases show that quotes around a whole operand are dropped before it is quoted again,
    // that a quote inside becomes a meta tag ("it's" gives it<@SQ>s), and that the emptiness
    // operators ignore the right operand.
    const struct {
        const char* left;
        const char* operatorName;
        const char* right;
        const char* text;
    } cases[] = {
        {"<@ARG _function>", "=", "form", "('<@ARG _function>'='form')"},
        {"<@ARG _function>", "iseq", "", "('<@ARG _function>'='')"},
        {"'done'", "isnt", "it's", "('done'!='it<@SQ>s')"},
        {"\"a\"", "Contains", "b", "('a'Contains'b')"},
        {"<@ARG x>", "iemp", "ignored", "(!LEN('<@ARG x>'))"},
        {"<@ARG x>", "nemp", "", "(LEN('<@ARG x>'))"},
    };
    for (const auto& each : cases) {
        auto spec = MakeConditionSpec("IfForm", kIfType, each.left, each.operatorName, each.right);
        ASSERT_NE(spec, nullptr);
        auto& condition = dynamic_cast<TIfSpecification&>(*spec);
        EXPECT_EQ(Text(condition.ConditionText()), each.text) << each.left << each.operatorName;
        TExpressionInfoArray rows;
        condition.GetConditionRows(rows);
        ASSERT_EQ(rows.GetCount(), 1u);
        EXPECT_STREQ(rows.ElementAt(0)->left, each.left) << "rows keep the operands unchanged";
        EXPECT_STREQ(rows.ElementAt(0)->conjunction, "");
    }
    auto equal = MakeConditionSpec("x", kIfType, "a", "=", "b");
    TExpressionInfoArray rows;
    dynamic_cast<TIfSpecification&>(*equal).GetConditionRows(rows);
    // The sign "=" is stored as the code "iseq", which is why both spellings give the same text in
    // the cases above.
    EXPECT_STREQ(rows.ElementAt(0)->operatorCode, "iseq");

    CExpressionInfo first = Row("", "<@ARG _function>", "iseq", "form");
    // The conjunction is padded to four characters in the row but appears as a plain " or "
    // between the two conditions.
    CExpressionInfo second = Row("or  ", "<@ARG _function>", "iemp", "");
    auto combined = MakeConditionSpecFromRows("ElseIfForm", kElseIfType, {&first, &second});
    ASSERT_NE(dynamic_cast<TElseifSpecification*>(combined.get()), nullptr);
    EXPECT_EQ(Text(dynamic_cast<TIfSpecification&>(*combined).ConditionText()),
              "('<@ARG _function>'='form') or (!LEN('<@ARG _function>'))");
    EXPECT_EQ(Text(combined->Name()), "ElseIfForm");
}

TEST_F(BuilderActionsTest, EmptyNamesAndUnknownTypesGiveNoAction) {
    EXPECT_EQ(MakeResultsSpec("", QStringLiteral("<P>")), nullptr);
    EXPECT_EQ(MakeElseSpec(""), nullptr);
    EXPECT_EQ(MakeReturnSpec(""), nullptr);
    EXPECT_EQ(MakeConditionSpec("", kIfType, "a", "=", "b"), nullptr);
    // Any valid name and operands do not help here: a type code that is neither of the two
    // condition types gives no action.
    EXPECT_EQ(MakeConditionSpec("Name", FourCC("whil"), "a", "=", "b"), nullptr);
    EXPECT_EQ(MakeElseSpec("Otherwise")->GetTypeCode(), FourCC("else"));
    EXPECT_EQ(Text(MakeReturnSpec("Stop")->Name()), "Stop");
    // Passing a CText instead of a QString selects the other overload, which makes an action even
    // for an empty name.
    auto results = MakeResultsSpec("", CText("<P>"));
    ASSERT_NE(results, nullptr) << "the stored-text form does not test the name";
    EXPECT_EQ(results->GetTypeCode(), FourCC("null"));
}

TEST_F(BuilderActionsTest, LongNamesAndSqlAreKept) {
    const QString name(300, 'n');
    // Seven characters of "SELECT " and 993 more make the 1000 counted below.
    const QString sql = QStringLiteral("SELECT ") + QString(993, 'x');
    auto custom = MakeCustomSqlSpec(name, sql);
    CText stored;
    dynamic_cast<TCustomSpecification&>(*custom).GetSql(stored);
    EXPECT_EQ(stored.GetCharacterCount(), 1000u);
    EXPECT_EQ(custom->Name().GetCharacterCount(), 300u);
    auto results = MakeResultsSpec(name, QString(2000, 'h'));
    CText html;
    results->GetResultsHtml(html);
    EXPECT_EQ(html.GetCharacterCount(), 2000u);
    EXPECT_EQ(results->Name().GetCharacterCount(), 300u);
}

TEST_F(BuilderActionsTest, NameAndQuoteHelpers) {
    // Letters, digits and underscores stay and other characters are dropped, not replaced. A name
    // may end up empty, and an accented letter is lost rather than turned into its plain form.
    for (auto [text, clean] : {std::pair{"Order Date", "OrderDate"},
                               {"ID#", "ID"},
                               {"#-!", ""},
                               {"a_b9", "a_b9"},
                               {"caf\xc3\xa9", "caf"}}) {
        QString name = QString::fromUtf8(text);
        MakeHTMLName(name);
        EXPECT_EQ(name, clean) << text;
    }
    QString empty;
    EscapeMetaTagQuotes(empty);
    EXPECT_TRUE(empty.isEmpty());
    QString quoted = QStringLiteral("it's \"x\"");
    EscapeMetaTagQuotes(quoted);
    EXPECT_EQ(quoted, "it<@SQ>s <@DQ>x<@DQ>");
}

// The names by their definition: the base's name, else its numbered names tried in turn from 1, the base
// shortened by one after each taken name of 31 characters.
QStringList SqlActionNamesByDefinition(const QStringList& columns) {
    QStringList names;
    QSet<QString> taken;
    for (const QString& column : columns) {
        // The column is cut before it is cleaned, so dropped characters count towards the 27. With
        // "_SQL" the longest first name has 31 characters.
        QString base = HTMLNameOf(column.left(27));
        QString name = base + "_SQL";
        for (int n = 1; taken.contains(name); ++n) {
            // The test looks at the name just found taken. From 27 letters, the 31-character name
            // cuts the base to 26 for "_SQL1", again 31 characters, and if that is taken to 25 for
            // "_SQL2". That name has 30, so the next number keeps the 25.
            if (name.size() == 31) base.chop(1);
            name = base + "_SQL" + QString::number(n);
        }
        taken.insert(name);
        names.append(name);
    }
    return names;
}

TEST_F(BuilderActionsTest, SqlActionNamesOfBasesShortenedAlikeAreTheNamesByDefinition) {
    // 27-character bases differing only after their 23rd character, some repeated, in changing order,
    // with shorter bases of the same start among them: shortened, they number under shared bases.
    const QString start(23, 'p');
    QStringList columns;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 300; ++i) {
            const int each = round == 1 ? 299 - i : i;
            // Round 0 keeps all 300 values, round 1 runs downwards without the multiples of 3, and
            // round 2 keeps those with remainder 2, so values come back once, twice or not at all.
            if (each % 3 < round) continue;
            // The number in base 36 is padded on the left with "z" to four characters, so 0 ends
            // in "zzz0" and 36 in "zz10". Cutting such a base can leave "zzz" or "zz", the very
            // endings of the shorter bases added below.
            columns.append(start + QString::number(each, 36).rightJustified(4, 'z'));
            if (each % 50 == 0) columns.append(start + QString(i % 4, 'z'));
        }
    TSqlActionNames names;
    QStringList taken;
    for (const QString& column : columns) taken.append(names.Take(column));
    EXPECT_EQ(taken, SqlActionNamesByDefinition(columns));
}

TEST_F(BuilderActionsTest, SqlActionNamesAreNumberedPerBaseAndShortenedAtThirtyOneCharacters) {
    const QString a = QStringLiteral("a");
    // One generator takes these in order, so each expected name depends on the rows before it. The
    // 30-letter column finds the names with 27 and 26 letters taken and gets 25 letters with
    // "_SQL2".
    const struct {
        QString column;
        QString name;
    } cases[] = {
        {"name", "name_SQL"},
        {"name", "name_SQL1"},
        {"Order Date", "OrderDate_SQL"},
        {"name", "name_SQL2"},
        {a.repeated(40), a.repeated(27) + "_SQL"},
        {a.repeated(40) + "b", a.repeated(26) + "_SQL1"},
        {a.repeated(30), a.repeated(25) + "_SQL2"},
        // A shorter base meets the names a longer one made when shortened.
        {a.repeated(26), a.repeated(26) + "_SQL"},
        {a.repeated(26), a.repeated(25) + "_SQL3"},
        {"#-!", "_SQL"},
        {"#-!", "_SQL1"},
    };
    TSqlActionNames names;
    for (const auto& each : cases) EXPECT_EQ(names.Take(each.column), each.name) << each.column.toStdString();

    TSqlActionNames many;
    QString last;
    for (int i = 0; i < 3000; ++i) last = many.Take("c");
    // The first name has no number, so the 3000th carries 2999. At nine characters it is far from
    // the limit and the base stays whole.
    EXPECT_EQ(last, "c_SQL2999");
}

}  // namespace
