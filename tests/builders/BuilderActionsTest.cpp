// The actions both builders make, and their name and quoting helpers.

#include "BuilderTestSupport.h"
#include "builders/BuilderActions.h"
#include "controls/QueryPartInfo.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/IfSpecification.h"

namespace {

class BuilderActionsTest : public IsolatedUserTest {};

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
    EXPECT_STREQ(rows.ElementAt(0)->operatorCode, "iseq");

    CExpressionInfo first = Row("", "<@ARG _function>", "iseq", "form");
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
    EXPECT_EQ(MakeConditionSpec("Name", FourCC("whil"), "a", "=", "b"), nullptr);
    EXPECT_EQ(MakeElseSpec("Otherwise")->GetTypeCode(), FourCC("else"));
    EXPECT_EQ(Text(MakeReturnSpec("Stop")->Name()), "Stop");
    auto results = MakeResultsSpec("", CText("<P>"));
    ASSERT_NE(results, nullptr) << "the stored-text form does not test the name";
    EXPECT_EQ(results->GetTypeCode(), FourCC("null"));
}

TEST_F(BuilderActionsTest, LongNamesAndSqlAreKept) {
    const QString name(300, 'n');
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

TEST_F(BuilderActionsTest, SqlActionNamesAreNumberedPerBaseAndShortenedAtThirtyOneCharacters) {
    const QString a = QStringLiteral("a");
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
    EXPECT_EQ(last, "c_SQL2999");
}

}  // namespace
