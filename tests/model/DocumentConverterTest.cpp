/*
 * Tests the conversion of documents of the previous version into the current form. OldDocument
 * builds such a document in memory or reads one from a fixture, runs the converter on it in place
 * and gathers the messages. Most tests then compare the tree as one line of text from Shape, look
 * up single actions by name, and finish by writing the document and reading it back. Actions must
 * be added parent first, and lookups after the conversion go by the names the converter gives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AppFileTestSupport.h"
#include "model/ActionTree.h"
#include "model/FourCC.h"
#include "model/SpecificationFactory.h"
#include "model/convert/DocumentConverter.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/JumpNodeSpecifications.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "model/specs/SearchSpecification.h"

namespace {

uint32_t CodeOf(const char* text) {
    return CText(text).ToFourCC();
}

// Takes the characters from the highest byte down, the reverse of packing: 0x73726368 gives
// "srch". The final 0 ends the string. Short codes keep their blanks, which is why the expected
// shapes contain "if  " with two of them.
std::string Code(uint32_t code) {
    const char characters[] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                               static_cast<char>(code >> 8), static_cast<char>(code), 0};
    return characters;
}

// A previous-version document built in memory: actions are added in pre-order under a named parent.
class OldDocument {
  public:
    // The root has no parent and must be there first, because later actions go under "Root" unless
    // told otherwise.
    OldDocument() { Add<TQuerySpecification>("cntr", "Root", nullptr); }
    // A hand-made file of the previous version.
    explicit OldDocument(const char* fixture) {
        const Bytes bytes = ReadFileBytes(std::filesystem::path(VESSA_FIXTURES_DIR) / "convert" / fixture);
        EXPECT_EQ(ReadDocument(document, bytes), 0);
        // Makes sure that the fixture really is of the old version; the converter refuses a
        // current one.
        EXPECT_EQ(document.GetVersionNumber(), 0x01000001);
    }

    template <class Specification = TQuerySpecification>
    Specification* Add(const char* code, const char* name, const char* parent = "Root") {
        // The template type must suit the code: a mismatch makes the cast null, and the next line
        // would use it.
        auto* action = dynamic_cast<Specification*>(CreateSpecification(CodeOf(code)));
        action->SetName(CText(name));
        action->SetDocument(&document);
        auto* node = new ActionTreeNode(action);
        action->SetTreeNode(node);
        if (parent == nullptr) {
            document.SetRootNode(node);
        } else {
            action->SetParentName(CText(parent));
            // The parent must have been added already, since it is looked up by name. Appending at
            // the end keeps the order of the Add calls as the order in the tree.
            AppendChildNode(document.FindNodeByName(CText(parent), nullptr), node);
        }
        return action;
    }

    // Builds a jump with its target and one comparison. Empty strings for the target and the
    // comparison give the plain form that the tests use to end a document.
    TControlFlowSpecification* Jump(const char* code, const char* name, const char* target, const char* op,
                                    const char* left, const char* right, const char* parent = "Root") {
        auto* jump = Add<TControlFlowSpecification>(code, name, parent);
        const CText targetName(target);
        jump->SetTargetName(&targetName);
        ComparisonRecord comparison{};
        // The fields have a fixed size and strcpy does not check it, so the texts given by the
        // tests must be short.
        std::strcpy(comparison.operatorCode, op);
        std::strcpy(comparison.left, left);
        std::strcpy(comparison.right, right);
        jump->SetComparison(comparison);
        return jump;
    }

    // The messages stay in the queue after the temporary converter is gone, so the tests can read
    // them later.
    int32_t Convert() { return CV3DocumentConverter(&messages).Convert(&document); }

    TQuerySpecification* Find(const char* name) {
        ActionTreeNode* node = document.FindNodeByName(CText(name), nullptr);
        // A failed search gives the end node and not null. Turning it into null lets callers pass
        // the result to dynamic_cast and skip actions that do not exist.
        return node == EndNode() ? nullptr : node->specification;
    }

    // The tree as name:type[children], children separated by blanks.
    std::string Shape(ActionTreeNode* node = nullptr) {
        // Null stands for the whole tree. The recursion passes real children only, so it never
        // starts again at the root.
        if (node == nullptr) node = document.GetRootNode();
        std::string shape = Str(node->specification->Name()) + ":" + Code(node->specification->GetTypeCode());
        if (node->firstChild == nullptr) return shape;
        shape += "[";
        for (ActionTreeNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
            shape += Shape(child) + (child->nextSibling != nullptr ? " " : "");
        }
        return shape + "]";
    }

    // Writes the document and reads it back: every action comes back equal.
    void ExpectWrittenAndReadBackEqual() {
        TQueryDocument copy;
        ASSERT_EQ(ReadDocument(copy, WrittenBytes(document)), 0);
        ActionTreeNode* mine = document.GetRootNode();
        ActionTreeNode* theirs = copy.GetRootNode();
        // Both trees are walked side by side in the same order, and the root passed to each step
        // keeps the walk inside its own tree.
        while (mine != nullptr && theirs != nullptr) {
            EXPECT_EQ(mine->specification->GetTypeCode(), theirs->specification->GetTypeCode());
            EXPECT_TRUE(mine->specification->IsEqual(*theirs->specification))
                << Str(mine->specification->Name());
            mine = NextSpecificationInTree(mine, document.GetRootNode());
            theirs = NextSpecificationInTree(theirs, copy.GetRootNode());
        }
        // The loop stops when either walk ends; only if both ended together do the trees have the
        // same number of actions.
        EXPECT_TRUE(mine == nullptr && theirs == nullptr);
    }

    std::vector<int32_t> MessageNumbers() const {
        std::vector<int32_t> numbers;
        for (int32_t i = 0; i < messages.GetCount(); ++i) numbers.push_back(messages.GetAt(i)->number);
        return numbers;
    }

    TQueryDocument document;
    MessageQueue messages;
};

std::string Html(const TQuerySpecification* action) {
    CText html;
    action->GetResultsHtml(html);
    return Str(html);
}

void SetAssignments(TQuerySpecification* action,
                    std::initializer_list<std::pair<const char*, const char*>> pairs) {
    CGlobalAssignmentArray array;
    // Keeps the order of the pairs, which the action receives as one list.
    for (const auto& [name, value] : pairs) array.Add(CText(name), CText(value));
    action->SetAssignments(array);
}

TEST(CV3DocumentConverter, MovesHtmlAndAssignmentsIntoActionsOfTheirOwn) {
    OldDocument old;
    TQuerySpecification* find = old.Add("srch", "Find");
    find->SetResultsHtml(CText("<@COL 1>"));
    SetAssignments(find, {{"doc$globalKey", "<@COL 1>"}, {"doc$results", "V"}});
    // A jump without a target ends the run and becomes "stop". Its text moves to End_HTML in front
    // of it, because nothing after the jump would be reached.
    old.Jump("goto", "End", "", "", "", "")->SetResultsHtml(CText("bye <@GLOBAL doc$results>"));
    TQuerySpecification* empty = old.Add("null", "Quiet");
    // This action has assignments but no text, so it turns into the assign action itself and keeps
    // its name, without a second action beside it.
    SetAssignments(empty, {{"sys$globalLife", "\"a'b\""}});

    ASSERT_EQ(old.Convert(), 0);
    EXPECT_EQ(old.Shape(),
              "Root:cntr[Find:srch Find_Assigns:asgn Find_Purge:null End_HTML:null End:stop Quiet:asgn]");
    EXPECT_EQ(Html(old.Find("Find")), "<@COL 1>");
    // Assigning to doc$results becomes a text that purges the results and then writes the value,
    // so it needs an action of its own instead of an assign item.
    EXPECT_EQ(Html(old.Find("Find_Purge")), "<@PURGERESULTS>V");
    EXPECT_EQ(Html(old.Find("End_HTML")), "bye <@RESULTS>");
    // Outside the search the column reference is replaced by an element of resultSet: the row is
    // the number of rows, hence the last one, and the column is 1. In the search's own text <@COL
    // 1> stays.
    EXPECT_EQ(Html(old.Find("Find_Assigns")),
              "<@ASSIGN NAME=local$userKey VALUE='<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 1]>'>");
    // The outer double quotes are dropped, and the inner single quote becomes <@SQ>, as it would
    // otherwise end the quoted value.
    EXPECT_EQ(Html(old.Find("Quiet")), "<@ASSIGN NAME=system$variableTimeout VALUE='a<@SQ>b'>");
    auto* assign = static_cast<TAssignSpecification*>(old.Find("Find_Assigns"));
    // One item and not two, since the second assignment went to Find_Purge.
    ASSERT_EQ(assign->GetAssignItems().GetCount(), 1u);
    EXPECT_STREQ(assign->GetAssignItems().GetAt(0)->name, "local$userKey");
    EXPECT_STREQ(assign->GetAssignItems().GetAt(0)->scope, "Default");
    // The search has no selected columns, so its column reference stays unresolved.
    EXPECT_EQ(old.MessageNumbers(), (std::vector<int32_t>{-501, -102}));
    old.ExpectWrittenAndReadBackEqual();
}

TEST(CV3DocumentConverter, ConvertsEachJumpNodeByWhatItDoesAtRunTime) {
    // An empty operator counts as true and the unknown "xxxx" as false. So "brtr" always jumps on
    // the first and never on the second, and "brfa" the other way round. A jump that always
    // happens becomes a plain branch, one that never happens an empty action with message -103.
    // Real conditions become an if whose branch sits in the true part, or in the false part for
    // "brfa". Comparing with an empty text turns into a length test, and "ISNT" shows that
    // capitals are accepted.
    const struct {
        const char* code;
        const char* op;
        const char* right;
        const char* shape;
        const char* condition;
        std::vector<int32_t> messages;
    } cases[] = {
        {"brtr",
         "iseq",
         "",
         "If_Check:if  [If_Check_true:cntr[Check:bran] If_Check_false:cntr]",
         "(!LEN('X'))",
         {}},
        {"brtr",
         "ISNT",
         "",
         "If_Check:if  [If_Check_true:cntr[Check:bran] If_Check_false:cntr]",
         "(LEN('X'))",
         {}},
        {"brfa",
         "gthn",
         "5",
         "If_Check:if  [If_Check_true:cntr If_Check_false:cntr[Check:bran]]",
         "('X'>'5')",
         {}},
        {"goto",
         "lteq",
         "5",
         "If_Check:if  [If_Check_true:cntr[Check:bran] If_Check_false:cntr]",
         "('X'<='5')",
         {}},
        {"goto", "iseq", "5", "Check:bran", "", {}},
        {"goto", "", "", "Check:bran", "", {}},
        {"brtr", "", "", "Check:bran", "", {}},
        {"brfa", "xxxx", "5", "Check:bran", "", {}},
        {"brfa", "", "", "Check:null", "", {-103}},
        {"brtr", "xxxx", "5", "Check:null", "", {-103}},
        {"goto", "none", "5", "Check:bran", "", {}},
    };
    for (const auto& c : cases) {
        OldDocument old;
        old.Jump(c.code, "Check", "Next", c.op, "X", c.right);
        // The target has a text, so its own text action is put in front of it. The branch must
        // then lead to Next_HTML; going to Next would skip the text.
        old.Jump("goto", "Next", "", "", "", "")->SetResultsHtml(CText("next"));
        ASSERT_EQ(old.Convert(), 0);
        const std::string where = std::string(c.code) + " " + c.op;
        EXPECT_EQ(old.Shape(), std::string("Root:cntr[") + c.shape + " Next_HTML:null Next:stop]") << where;
        EXPECT_EQ(old.MessageNumbers(), c.messages) << where;
        // Cases that end in an empty action have no branch, and plain branches have no if, so each
        // block runs only where its action exists.
        if (auto* branch = dynamic_cast<TBranchSpecification*>(old.Find("Check"))) {
            EXPECT_EQ(Str(branch->DestinationAction()), "Next_HTML") << where;
        }
        if (auto* ifAction = dynamic_cast<TIfSpecification*>(old.Find("If_Check"))) {
            EXPECT_EQ(Str(ifAction->ConditionText()), c.condition) << where;
        }
        old.ExpectWrittenAndReadBackEqual();
    }
}

TEST(CV3DocumentConverter, MakesNamesUnique) {
    OldDocument old;
    // The text stays on this action, so it needs no Act_HTML, and the action already bearing that
    // name keeps it.
    old.Add("null", "Act")->SetResultsHtml(CText("a"));
    old.Add("null", "Act_HTML");
    old.Add("null", "If_Check");
    // An error text alone is enough to create Check_HTML before the jump.
    old.Jump("brtr", "Check", "Act", "gthn", "X", "1")->SetErrorHtml(CText("e"));
    // The name is already 31 characters long. To add "_Assigns", which has 8, the converter keeps
    // the first 23 letters, giving 31 again.
    old.Add("null", std::string(31, 'L').c_str());
    SetAssignments(old.Find(std::string(31, 'L').c_str()), {{"x", "1"}});
    old.Find(std::string(31, 'L').c_str())->SetResultsHtml(CText("keep"));

    ASSERT_EQ(old.Convert(), 0);
    // If_Check is taken, so the new action becomes If_Check1, and its two containers are named
    // after that.
    EXPECT_EQ(old.Shape(),
              "Root:cntr[Act:null Act_HTML:null If_Check:null Check_HTML:null "
              "If_Check1:if  [If_Check1_true:cntr[Check:bran] If_Check1_false:cntr] " +
                  std::string(31, 'L') + ":null " + std::string(23, 'L') + "_Assigns:asgn]");
    old.ExpectWrittenAndReadBackEqual();
}

TEST(CV3DocumentConverter, ReportsConditionsOnAssignedVariables) {
    OldDocument old;
    // The jump assigns the same variable that its condition reads. After the conversion the
    // assignment is a separate action ahead of the if, which is what message -101 points out.
    SetAssignments(old.Jump("brtr", "Check", "Next", "iseq", "<@GLOBAL total>", "1"), {{"total", "2"}});
    old.Add("null", "Next");
    ASSERT_EQ(old.Convert(), 0);
    EXPECT_EQ(
        old.Shape(),
        "Root:cntr[Check_Assigns:asgn If_Check:if  [If_Check_true:cntr[Check:bran] If_Check_false:cntr] "
        "Next:null]");
    EXPECT_EQ(old.MessageNumbers(), std::vector<int32_t>{-101});
    EXPECT_EQ(Str(old.messages.GetAt(0)->action), "Check");
}

// A converted text too long for its fixed field keeps the old text, and the conversion names the field.
TEST(CV3DocumentConverter, ReportsAFieldTooShortForItsConvertedText) {
    // The long value has 115 + 8 = 123 characters and fits as it stands. The converted tag has 17,
    // so the result would need 132, more than the 127 the field can hold.
    OldDocument old;
    auto* search = old.Add<TSearchSpecification>("srch", "Find");
    const std::string tooLong = std::string(115, 'x') + "<@VAR a>";  // converted, it passes 127 bytes
    CCriteriaArray criteria;
    for (const std::string& value : {tooLong, std::string("<@VAR a>")}) {
        CriterionRecord criterion{};
        // Copying one byte less than the size into a zeroed record leaves the closing zero in
        // place.
        std::strncpy(criterion.value, value.c_str(), sizeof criterion.value - 1);
        criteria.Add(criterion);
    }
    search->SetCriteria(&criteria);

    ASSERT_EQ(old.Convert(), 0);
    CText value;
    // Rows count from 1: the first criterion keeps its old text, while the second is converted, so
    // one failure does not stop the others.
    ASSERT_EQ(search->GetProperty(value, search_property::kValue, 1), 0);
    EXPECT_EQ(Str(value), tooLong);
    ASSERT_EQ(search->GetProperty(value, search_property::kValue, 2), 0);
    EXPECT_EQ(Str(value), "<@ACTIONRESULT a>");
    ASSERT_EQ(old.MessageNumbers(), std::vector<int32_t>{conversion_message::kFieldNotConverted});
    const MessageObject* message = old.messages.GetAt(0);
    // The message carries the property number as its detail, and the row only within its text.
    EXPECT_EQ(message->detail, search_property::kValue);
    EXPECT_EQ(Str(message->action), "Find");
    EXPECT_NE(Str(message->text).find("row 1"), std::string::npos) << Str(message->text);
}

// Type and database match those of the test document, so host, user and password decide whether
// the source counts as the default one.
void SetSource(TSearchSpecification* search, const char* host, const char* user) {
    search->SetDataSourceType(FourCC("odbc"));
    search->SetHost(CText(host));
    search->SetUser(CText(user));
    search->SetDatabase(CText("db"));
}

TEST(CV3DocumentConverter, GivesDatabaseActionsAnExplicitDataSource) {
    OldDocument old;
    old.document.SetHostType(FourCC("odbc"));
    old.document.SetHost(CText("shop"));
    old.document.SetDatabase(CText("db"));
    old.document.SetUser(CText("clerk"));
    old.document.SetPassword(CText("secret"));
    auto* byDefault = old.Add<TSearchSpecification>("srch", "ByDefault");
    auto* sameAsDefault = old.Add<TSearchSpecification>("srch", "Same");
    // Host, user and password differ from the document's in capitals only. The converter treats
    // this as the default source, and the record ends up with the document's spelling.
    SetSource(sameAsDefault, "SHOP", "CLERK");
    sameAsDefault->SetPassword(CText("Secret"));
    auto* own = old.Add<TSearchSpecification>("srch", "Own");
    SetSource(own, "warehouse", "keeper");

    ASSERT_EQ(old.Convert(), 0);
    // Pointers taken before the conversion are still used here: a search is changed in place, not
    // replaced.
    for (TSearchSpecification* search : {byDefault, sameAsDefault}) {
        DataSourceRecord* record = search->GetDataSourceRecord();
        EXPECT_EQ(record->kind, FourCC("odbc"));
        EXPECT_EQ(Str(record->host), "shop");
        EXPECT_EQ(Str(record->dataSourceName), "shop");
        EXPECT_EQ(Str(record->password), "secret");
        EXPECT_EQ(Str(record->deploymentUser), "clerk");
    }
    DataSourceRecord* ownRecord = own->GetDataSourceRecord();
    EXPECT_EQ(Str(ownRecord->host), "warehouse");
    EXPECT_EQ(Str(ownRecord->dataSourceName), "warehouse");
    // The source that differs keeps its own host and user, and these also fill the name and the
    // deployment user.
    EXPECT_EQ(Str(ownRecord->deploymentUser), "keeper");
    CText host;
    old.document.GetHost(host);
    // With the source now held by each action, the document's own is emptied and its type is reset
    // to "dflt".
    EXPECT_TRUE(host.IsEmpty());
    EXPECT_EQ(old.document.GetHostType(), FourCC("dflt"));
    old.ExpectWrittenAndReadBackEqual();
}

TEST(CV3DocumentConverter, ConvertsAPreviousVersionFile) {
    OldDocument old("previous-shop.vaf");
    ASSERT_EQ(old.Convert(), 0);
    // Shows the rules of the tests above together in one file: texts placed before jumps,
    // assignments after ordinary actions, a true and a false jump, one that always happens and one
    // that never does.
    EXPECT_EQ(old.Shape(),
              "Root:cntr[Welcome:null Welcome_Assigns:asgn Welcome_Purge:null Find:srch Find_Assigns:asgn "
              "Check_HTML:null If_Check:if  [If_Check_true:cntr[Check:bran] If_Check_false:cntr] "
              "If_Skip:if  [If_Skip_true:cntr If_Skip_false:cntr[Skip:bran]] Always:bran Never:null "
              "Done_HTML:null Done:stop]");
    EXPECT_EQ(Html(old.Find("Welcome")), "<@ACTIONRESULT 'it<@SQ>s'> see list.vaf, now");
    EXPECT_EQ(Html(old.Find("Welcome_Assigns")), "<@ASSIGN NAME=local$userKey VALUE='<@ARG id>'>");
    EXPECT_EQ(Html(old.Find("Find")), "<@ROWS><@COL 1></@ROWS>");
    EXPECT_EQ(Html(old.Find("Find_Assigns")),
              "<@ASSIGN NAME=total VALUE='<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 2]>'>");
    EXPECT_EQ(Html(old.Find("Done_HTML")), "bye <@RESULTS>");
    EXPECT_EQ(Str(static_cast<TIfSpecification*>(old.Find("If_Check"))->ConditionText()),
              "('<@VAR total>'>'5')");
    EXPECT_EQ(Str(static_cast<TIfSpecification*>(old.Find("If_Skip"))->ConditionText()),
              "(!LEN('<@ARG x>'))");
    // The three jumps aimed at Done must all lead to Done_HTML, so that its text is still shown.
    for (const char* name : {"Check", "Skip", "Always"}) {
        EXPECT_EQ(Str(static_cast<TBranchSpecification*>(old.Find(name))->DestinationAction()), "Done_HTML");
    }
    DataSourceRecord* record = old.Find("Find")->GetDataSourceRecord();
    EXPECT_EQ(record->kind, FourCC("odbc"));
    EXPECT_EQ(Str(record->dataSourceName), "db1");
    EXPECT_EQ(Str(record->deploymentPassword), "s3cret");
    EXPECT_EQ(old.document.GetHostType(), FourCC("dflt"));
    // -103 belongs to Never, the jump that cannot happen.
    EXPECT_EQ(old.MessageNumbers(), (std::vector<int32_t>{-501, -103}));
    old.ExpectWrittenAndReadBackEqual();
}

// Record lists of the older layout, whose texts were 32-byte fields, keep every field.
TEST(CV3DocumentConverter, UpgradesOlderRecordLists) {
    OldDocument old("previous-search-records.vaf");
    ASSERT_EQ(old.Convert(), 0);
    auto* search = dynamic_cast<TSearchSpecification*>(old.Find("Find"));
    ASSERT_NE(search, nullptr);
    // Joining the fields with bars checks them in one comparison. An empty field leaves nothing
    // between its bars, as at the start of the criterion text, where the conjunction is empty.
    const auto text = [](const char* field) { return std::string(field); };

    const ColumnRecord* column = search->ColumnInfo().ElementAt(0);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(text(column->column) + "|" + text(column->table) + "|" + text(column->text1) + "|" +
                  text(column->text2),
              "price|items|t1|t2");
    EXPECT_EQ(column->typeCode, FourCC("vcha"));
    EXPECT_EQ(std::vector<int>({column->flag1, column->flag2, column->flag3, column->mode}),
              std::vector<int>({1, 0, 1, 2}));

    CSearchColumnArray selected;
    search->GetSelectColumns(selected);
    // The counts are checked before elements are used, as an upgrade that loses a record would
    // otherwise be read past its end.
    ASSERT_EQ(selected.GetCount(), 2u);
    EXPECT_EQ(text(selected.ElementAt(0)->column) + "|" + text(selected.ElementAt(0)->table) + "|" +
                  text(selected.ElementAt(0)->alias) + "|" + text(selected.ElementAt(1)->column),
              "price|items|cost|name");

    CCriteriaArray criteria;
    search->GetCriteria(criteria);
    ASSERT_EQ(criteria.GetCount(), 1u);
    const CriterionRecord& criterion = *criteria.ElementAt(0);
    EXPECT_EQ(text(criterion.conjunction) + "|" + text(criterion.operatorCode) + "|" +
                  text(criterion.column) + "|" + text(criterion.table) + "|" + text(criterion.value) + "|" +
                  text(criterion.nullIfEmpty) + "|" + text(criterion.includeIfEmpty) + "|" +
                  text(criterion.quoteValue),
              "|gthn|price|items|10|true|false|true");

    CJoinCriteriaArray joins;
    search->GetJoins(joins);
    ASSERT_EQ(joins.GetCount(), 1u);
    const JoinRecord& join = *joins.ElementAt(0);
    EXPECT_EQ(text(join.leftColumn) + "|" + text(join.leftTable) + "|" + text(join.rightColumn) + "|" +
                  text(join.rightTable) + "|" + text(join.joinType),
              "id|items|item|stock|left");
    // The operator code and sameTable are numbers and are checked apart from the joined texts.
    EXPECT_EQ(join.operatorCode, FourCC(" *= "));
    EXPECT_EQ(join.sameTable, 1);

    COrderInfoArray order;
    search->GetOrderBy(order);
    CColumnReferenceArray groupBy;
    search->GetGroupBy(groupBy);
    ASSERT_EQ(order.GetCount(), 1u);
    ASSERT_EQ(groupBy.GetCount(), 1u);
    EXPECT_EQ(text(order.ElementAt(0)->column) + "|" + text(order.ElementAt(0)->table) + "|" +
                  text(order.ElementAt(0)->ascending) + "|" + text(groupBy.ElementAt(0)->column) + "|" +
                  text(groupBy.ElementAt(0)->table),
              "name|items|true|name|items");

    // The old column reference resolves against the upgraded select list: its expression field.
    EXPECT_EQ(Html(search), "<@COLUMN \"cost\">");
    // With a select list present the reference is resolved, so no message is left, in contrast to
    // the search without columns in the first test.
    EXPECT_TRUE(old.MessageNumbers().empty());
    old.ExpectWrittenAndReadBackEqual();
}

TEST(CV3DocumentConverter, LeavesCurrentDocumentsAlone) {
    TQueryDocument current;
    ASSERT_EQ(ReadDocument(current, Fixture("shop.vaf")), 0);
    // Taken from the writer and not from the fixture, so the comparison shows only what the
    // converter did, whatever form the file itself has.
    const Bytes before = WrittenBytes(current);
    MessageQueue messages;
    // A current document is refused with -100 and stays untouched, while a null document counts as
    // nothing to do and gives 0.
    EXPECT_EQ(CV3DocumentConverter(&messages).Convert(&current), -100);
    EXPECT_EQ(WrittenBytes(current), before);
    EXPECT_EQ(CV3DocumentConverter(&messages).Convert(nullptr), 0);
}

}  // namespace
