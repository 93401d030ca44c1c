/*
 * Checks nine kinds of database action by writing them to bytes, reading them back and comparing,
 * and by making each from its four-character code. The Fill helpers load actions with non-empty
 * values, EveryDatabaseAction builds the nine in a fixed order, and HangUnderRoot puts them into a
 * document. Two tests share that list: one compares the written document with its reread copy, the
 * other with a stored fixture, so a value or order changed in the helpers also changes the bytes
 * the fixture must hold. The other tests start from fresh actions made by CreateSpecification.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DatabaseSpecTestSupport.h"
#include "model/ActionTreeCheck.h"
#include "model/SpecificationFactory.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "model/specs/TransactionSpecifications.h"

namespace {

// The Search description shared by Search, Delete, Insert and Update, with every list holding a record.
void FillSearch(TSearchSpecification& search) {
    // This array holds pointers, so its texts are made with new; the record arrays below are given
    // the filled records themselves.
    CTextArray tables;
    tables.Add(new CText("people"));
    tables.Add(new CText("pets"));
    search.SetTables(&tables);

    // The braces zero the record first, so fields not set here, such as flag2 and text2, hold
    // zeros instead of leftovers from the stack. The byte comparisons need content that is the
    // same on each run.
    ColumnRecord column{};
    Put(column.column, "name");
    Put(column.table, "people");
    column.typeCode = FourCC("vcha");
    column.flag1 = 1;
    column.mode = 3;
    Put(column.text1, "t1");
    search.ColumnInfo().Add(column);

    CSearchColumnArray select;
    SelectColumnRecord selected{};
    Put(selected.column, "COUNT(id)");
    Put(selected.table, "main.people");
    Put(selected.alias, "total");
    select.Add(selected);
    search.SetSelectColumns(&select);

    CCriteriaArray criteria;
    CriterionRecord criterion{};
    Put(criterion.operatorCode, "iseq");
    Put(criterion.column, "name");
    Put(criterion.table, "people");
    Put(criterion.value, "<@ARG name>");
    // The yes-or-no settings of a criterion are the texts "true" and "false", unlike the numeric
    // flags of the column record above.
    Put(criterion.nullIfEmpty, "false");
    Put(criterion.includeIfEmpty, "false");
    Put(criterion.quoteValue, "true");
    criteria.Add(criterion);
    search.SetCriteria(&criteria);
    Put(criterion.operatorCode, "gthn");
    Put(criterion.value, "2");
    search.SetHaving(&criteria);

    CJoinCriteriaArray joins;
    JoinRecord join{};
    Put(join.leftColumn, "id");
    Put(join.leftTable, "people");
    Put(join.rightColumn, "owner");
    Put(join.rightTable, "pets");
    // The blanks are part of the four-character code; without them it would be a different code.
    join.operatorCode = FourCC(" *= ");
    Put(join.joinType, "true");
    joins.Add(join);
    search.SetJoins(&joins);

    COrderInfoArray order;
    OrderRecord ordered{};
    Put(ordered.column, "name");
    Put(ordered.table, "people");
    Put(ordered.ascending, "true");
    order.Add(ordered);
    search.SetOrderBy(&order);

    CColumnReferenceArray groupBy;
    GroupByRecord grouped{};
    Put(grouped.column, "name");
    Put(grouped.table, "people");
    groupBy.Add(grouped);
    search.SetGroupBy(&groupBy);

    const CText maxMatches("25");
    search.SetMaxMatches(&maxMatches);
    // The start row is a text, so it can hold a tag as here or a plain number such as the "5"
    // given to the custom action.
    search.SetStartRow("<@ARG _start>");
    search.SetTotalRows(1);
    search.SetDistinctRows(1);
}

// Takes the insert class but also serves the update action, which derives from it. Call it after
// FillSearch or before, since the two set different parts.
void FillValues(TInsertSpecification& insert) {
    CValueArray values;
    ValueRecord value{};
    Put(value.column, "name");
    Put(value.value, "<@ARG name>");
    Put(value.nullIfEmpty, "false");
    Put(value.flagText, "true");
    Put(value.quoteValue, "true");
    values.Add(value);
    insert.SetValues(&values);
    insert.SetCommit(0);
}

// Only the border width varies. The search group asks for "1", "2" and "3" for its three page
// formats, so two formats swapped in the file would not compare equal.
PageFormatRecord PageFormat(const char* border) {
    PageFormatRecord format{};
    Put(format.borderWidth, border);
    Put(format.cellSpacing, "2");
    Put(format.cellPadding, "3");
    Put(format.backgroundColour, "#FFFFFF");
    Put(format.borderColour, "#000000");
    return format;
}

void FillInsertGroup(TInsertGroupSpecification& group) {
    TInsertColumnInfoArray columns;
    InsertColumnRecord column{};
    Put(column.column, "name");
    column.typeCode = FourCC("vcha");
    Put(column.table, "people");
    Put(column.qualifier, "main");
    Put(column.label, "Name");
    column.columnSize = 40;
    column.onForm = 1;
    column.required = 1;
    column.valueSource = 2;
    column.fieldType = 1;
    // A negative number shows whether the sign survives writing and reading.
    column.width = -5;
    column.maxLength = 255;
    column.rows = 3;
    Put(column.defaultText, "anonymous");
    Put(column.checkedValue, "yes");
    column.checkedByDefault = 1;
    columns.Add(column);
    group.SetColumns(&columns);
    TFieldValueInfoArray values;
    InsertFieldValueRecord value{};
    Put(value.column, "name");
    Put(value.label, "Ann");
    Put(value.value, "ann");
    value.selected = 1;
    values.Add(value);
    group.SetFieldValues(&values);
    // The group takes the format record by value from the helper, so no local has to outlive the
    // call.
    group.SetPageFormat(PageFormat("1"));
    group.SetHeaderHtml("<h1>New</h1>");
    group.SetFooterHtml("<hr>");
    group.SetResponseHtml("Thanks");
    group.SetSubmitTitle("Add");
    group.SetResetTitle("Clear");
}

void FillSearchGroup(TSearchGroupSpecification& group) {
    CJoinInfoArray joins;
    JoinInfoRecord join{};
    Put(join.leftColumn, "id");
    Put(join.leftTable, "people");
    Put(join.rightColumn, "owner");
    Put(join.rightTable, "pets");
    join.operatorCode = FourCC("iseq");
    Put(join.joinType, "false");
    joins.Add(join);
    group.SetSearchJoins(&joins);
    join.sameTable = 1;
    group.SetDetailJoins(&joins);

    CSearchColumnInfoArray searchColumns;
    SearchColumnInfoRecord searchColumn{};
    Put(searchColumn.column, "name");
    searchColumn.typeCode = FourCC("vcha");
    Put(searchColumn.label, "Name");
    searchColumn.onForm = 1;
    // 300 does not fit in one byte: a field cut to eight bits would come back as 300 - 256 = 44
    // and fail the comparison.
    searchColumn.maxLength = 300;
    searchColumn.operatorCode = FourCC("usop");
    searchColumn.includeIfEmpty = 1;
    searchColumns.Add(searchColumn);
    group.SetSearchColumns(&searchColumns);

    CFieldValueInfoArray values;
    FieldValueInfoRecord value{};
    Put(value.column, "kind");
    Put(value.label, "Cat");
    Put(value.value, "cat");
    value.selected = 1;
    values.Add(value);
    // The search form and the detail form get the same value list, so this pair cannot reveal a
    // mix-up between the two; the texts further down can.
    group.SetSearchFieldValues(&values);
    group.SetDetailFieldValues(&values);

    CListColumnInfoArray listColumns;
    ListColumnInfoRecord listColumn{};
    Put(listColumn.column, "name");
    Put(listColumn.label, "Name");
    listColumn.displayType = FourCC("ldtl");
    listColumn.numberFormat = FourCC("ncom");
    Put(listColumn.decimals, "2");
    listColumn.lineBreaks = 1;
    listColumns.Add(listColumn);
    group.SetListColumns(&listColumns);

    CSortColumnInfoArray sort;
    SortColumnInfoRecord sorted{};
    Put(sorted.column, "name");
    sorted.ascending = 1;
    sort.Add(sorted);
    group.SetListSortColumns(&sort);

    CDetailColumnInfoArray detailColumns;
    DetailColumnInfoRecord detailColumn{};
    Put(detailColumn.column, "name");
    Put(detailColumn.label, "Name");
    detailColumn.allowUpdate = 1;
    detailColumn.maxLength = 80;
    detailColumn.displayType = FourCC("html");
    Put(detailColumn.imagePath, "/img");
    detailColumns.Add(detailColumn);
    group.SetDetailColumns(&detailColumns);

    // Each of these texts is different, so one stored under another's place shows up as an unequal
    // action or as different bytes.
    group.SetSearchHeaderHtml("sh");
    group.SetSearchFooterHtml("sf");
    group.SetNoRecordsHtml("nothing");
    group.SetListHeaderHtml("lh");
    group.SetListFooterHtml("lf");
    group.SetDetailHeaderHtml("dh");
    group.SetDetailFooterHtml("df");
    group.SetDeleteHtml("deleted");
    group.SetUpdateHtml("updated");
    group.SetSearchPageFormat(PageFormat("1"));
    group.SetListPageFormat(PageFormat("2"));
    group.SetDetailPageFormat(PageFormat("3"));
    group.SetMaxRows("20");
    group.SetMultiplePages(1);
    group.SetAllowDelete(1);
    group.SetDetailTable("people");
    group.SetFindTitle("Find");
    group.SetSearchResetTitle("Reset");
    group.SetUpdateTitle("Save");
    group.SetDetailResetTitle("Undo");
    group.SetDeleteTitle("Delete");
}

// One action of every database class with every field set, named after its class.
std::vector<TQuerySpecification*> EveryDatabaseAction() {
    // The actions are made with new and returned as raw pointers; both callers hand the list
    // straight to HangUnderRoot.
    auto search = new TSearchSpecification();
    FillSearch(*search);
    auto remove = new TDeleteSpecification();
    FillSearch(*remove);
    // A new delete action has the commit flag 1, so 0 is the value that proves the flag was really
    // stored and not just defaulted on reading.
    remove->SetCommit(0);
    auto insert = new TInsertSpecification();
    FillSearch(*insert);
    FillValues(*insert);
    auto update = new TUpdateSpecification();
    // The update action goes through both helpers, so it carries the search lists as well as the
    // column values.
    FillSearch(*update);
    FillValues(*update);
    auto custom = new TCustomSpecification();
    const CText sql("SELECT * FROM people WHERE name = '<@ARG name>'");
    const CText maxMatches("10");
    custom->SetSql(&sql);
    custom->SetMaxMatches(&maxMatches);
    custom->SetStartRow("5");
    auto open = new TTransOpenSpecification();
    open->SetIsolationLevel(TTransOpenSpecification::kReadUncommitted);
    open->SetRollbackOnError(0);
    auto close = new TTransCloseSpecification();
    close->SetEndAction(TTransCloseSpecification::kRollback);
    auto insertGroup = new TInsertGroupSpecification();
    FillInsertGroup(*insertGroup);
    auto searchGroup = new TSearchGroupSpecification();
    FillSearchGroup(*searchGroup);

    // This list and the names below run in parallel: the loop pairs them by index, so an action
    // added to one needs its name at the same position in the other. The order is also the order
    // in the document and thus in the fixture.
    std::vector<TQuerySpecification*> actions = {search, remove, insert,      update,     custom,
                                                 open,   close,  insertGroup, searchGroup};
    const char* names[] = {"Search", "Delete", "Insert", "Update", "Custom",
                           "Begin",  "End",    "NewRec", "Finder"};
    for (size_t i = 0; i < actions.size(); ++i) {
        FillBase(*actions[i], names[i]);
        // The vector holds base pointers, while the data source belongs to TSourceSpecification.
        // The unchecked cast is valid only because the nine classes derive from it, which the
        // factory test confirms with a dynamic_cast.
        FillDataSource(*static_cast<TSourceSpecification*>(actions[i]));
    }
    return actions;
}

// Lists the direct children of the root in sibling order and does not descend into them, which is
// enough for the flat documents built here. The pointers are the document's own actions and may be
// used only while the document lives. The document must have a root.
std::vector<TQuerySpecification*> Actions(const TQueryDocument& document) {
    std::vector<TQuerySpecification*> actions;
    for (ActionTreeNode* node = document.GetRootNode()->firstChild; node != nullptr;
         node = node->nextSibling) {
        actions.push_back(node->specification);
    }
    return actions;
}

Bytes DatabaseFixture() {
    const Bytes bytes =
        ReadFileBytes(std::filesystem::path(VESSA_FIXTURES_DIR) / "db-specs" / "database-actions.vaf");
    // EXPECT is used because ASSERT needs a function returning void. A missing file is therefore
    // reported here and the caller goes on with empty bytes, which then fail its own checks too.
    EXPECT_FALSE(bytes.empty()) << "missing fixture database-actions.vaf";
    return bytes;
}

// Goes through the file form twice: write, read, compare action by action, then write the copy
// again. Comparing the second bytes with the first also catches a difference that IsEqual might
// not look at.
TEST(DatabaseSpecifications, EveryClassRoundTripsThroughAFileByteForByte) {
    TQueryDocument written;
    HangUnderRoot(written, EveryDatabaseAction());
    const Bytes first = WrittenBytes(written);

    TQueryDocument read;
    ASSERT_EQ(ReadDocument(read, first), 0);
    const std::vector<TQuerySpecification*> originals = Actions(written);
    const std::vector<TQuerySpecification*> copies = Actions(read);
    // Stops the test on a lost or extra action, because the loop indexes both lists with one
    // counter.
    ASSERT_EQ(copies.size(), originals.size());
    for (size_t i = 0; i < originals.size(); ++i) {
        EXPECT_EQ(copies[i]->GetTypeCode(), originals[i]->GetTypeCode());
        EXPECT_TRUE(copies[i]->IsEqual(*originals[i])) << Str(originals[i]->Name());
        // The clone is made from the reread action but compared with the original, so it fails if
        // either the reading or the cloning drops a field. It belongs to no document and is freed
        // by the unique_ptr.
        std::unique_ptr<TQuerySpecification> clone(copies[i]->Clone(nullptr));
        EXPECT_TRUE(clone->IsEqual(*originals[i])) << "clone of " << Str(originals[i]->Name());
    }
    // Comparing inside EXPECT_TRUE keeps a failure to this one message instead of a print of both
    // byte lists.
    EXPECT_TRUE(WrittenBytes(read) == first) << "the second write differs from the first";
}

// Tests writer and reader against stored bytes. The round trip above would still pass if both
// sides changed their format in the same way; the fixture would not. When a value in the Fill
// helpers is changed on purpose, the fixture has to be renewed with it.
TEST(DatabaseSpecifications, FixtureInTheWritersFormWritesBackByteForByte) {
    TQueryDocument made;
    HangUnderRoot(made, EveryDatabaseAction());
    const Bytes fixture = DatabaseFixture();
    EXPECT_TRUE(WrittenBytes(made) == fixture) << "the writer no longer produces the fixture";

    // The second half starts from the stored bytes and not from the built document, so it still
    // tells something about the reader when the first expectation has failed.
    TQueryDocument read;
    ASSERT_EQ(ReadDocument(read, fixture), 0);
    EXPECT_TRUE(WrittenBytes(read) == fixture);
}

TEST(DatabaseSpecifications, FactoryMakesEachClassWithItsLabel) {
    // The texts are compared exactly, including the blank after each label and those around " with
    // commit ". That detail shows that a new closing action ends with a commit until told
    // otherwise. The two group rows share one label and differ from the statements in the group
    // flag.
    const struct {
        const char* code;
        const char* label;
        const char* detail;
        bool group;
    } cases[] = {
        {"srch", "[Search Action] ", "", false},
        {"dele", "[Delete Action] ", "", false},
        {"insr", "[Insert Action] ", "", false},
        {"updt", "[Update Action] ", "", false},
        {"cust", "[Direct DBMS Action] ", "", false},
        {"bgnt", "[Open Transaction] ", "", false},
        {"endt", "[Close Transaction] ", " with commit ", false},
        {"igrp", "[Data Source] ", "", true},
        {"sgrp", "[Data Source] ", "", true},
    };
    for (const auto& c : cases) {
        const uint32_t code = CText(c.code).ToFourCC();
        std::unique_ptr<TQuerySpecification> specification(CreateSpecification(code));
        // The cast yields null both for a code the factory does not know and for an action of
        // another class. ASSERT is needed because the lines below use the pointer.
        ASSERT_NE(dynamic_cast<TSourceSpecification*>(specification.get()), nullptr) << c.code;
        EXPECT_EQ(specification->GetTypeCode(), code);
        EXPECT_EQ(specification->IsGroup(), c.group) << c.code;
        CText label, detail;
        specification->GetLabel(label, detail);
        EXPECT_EQ(Str(label), c.label);
        EXPECT_EQ(Str(detail), c.detail);
        // Cloning an untouched action checks the defaults, where the round-trip test clones filled
        // ones.
        std::unique_ptr<TQuerySpecification> clone(specification->Clone(nullptr));
        EXPECT_EQ(clone->GetTypeCode(), code);
        EXPECT_TRUE(clone->IsEqual(*specification)) << c.code;
    }
}

// Every database action walks the base texts with the logins after the comment, then its own texts.
TEST(DatabaseSpecifications, PropertyWalkOfANewActionOfEachClass) {
    // Each entry is a property number and a row. A new action has no records, so only row 0
    // occurs; rows from 1 appear once lists are filled. The expected walk is these seven followed
    // by the class's own, so the search group has 7 + 11 = 18 entries and the transaction actions
    // have just the seven.
    const std::vector<std::string> sourcePart = {"1,0", "2,0", "20,0", "21,0", "3,0", "4,0", "5,0"};
    const struct {
        const char* code;
        std::vector<std::string> own;
    } cases[] = {
        {"srch", {"150,0", "151,0"}},
        {"dele", {"150,0", "151,0"}},
        {"insr", {"150,0", "151,0"}},
        {"updt", {"150,0", "151,0"}},
        {"cust", {"140,0", "141,0", "142,0"}},
        {"bgnt", {}},
        {"endt", {}},
        {"igrp", {"5101,0", "5102,0", "5103,0"}},
        {"sgrp",
         {"5000,0", "5001,0", "5002,0", "5010,0", "5011,0", "5012,0", "5016,0", "5020,0", "5021,0", "5022,0",
          "5023,0"}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TQuerySpecification> specification(CreateSpecification(CText(c.code).ToFourCC()));
        std::vector<std::string> expected = sourcePart;
        expected.insert(expected.end(), c.own.begin(), c.own.end());
        // Whole lists are compared, so a property that is missing, added or out of order fails the
        // case.
        EXPECT_EQ(PropertyWalk(*specification), expected) << c.code;
    }
}

// Statement actions take no child; the builder groups need their body container first.
TEST(DatabaseSpecifications, TreeCheckRules) {
    // childIsContainer counts only when withChild is set. A statement with a child reports -511
    // whatever the child is, while a group reports -512 both for no child and for a first child
    // that is no container.
    const struct {
        const char* code;
        bool withChild;
        bool childIsContainer;
        int32_t reported;
    } cases[] = {
        {"srch", false, false, 0},  {"srch", true, true, -511},   {"insr", true, false, -511},
        {"cust", true, true, -511}, {"bgnt", true, false, -511},  {"endt", true, false, -511},
        {"igrp", true, true, 0},    {"igrp", true, false, -512},  {"igrp", false, false, -512},
        {"sgrp", true, true, 0},    {"sgrp", false, false, -512},
    };
    for (const auto& c : cases) {
        TQueryDocument document;
        TQuerySpecification* action = CreateSpecification(CText(c.code).ToFourCC());
        action->SetName("Action");
        // The empty list gives the document its root without any action. This has to come first,
        // because the node is appended to that root below.
        HangUnderRoot(document, {});
        // Action and node must point to each other: the node is built with the action, and the
        // action is told its node.
        auto* node = new ActionTreeNode(action);
        action->SetTreeNode(node);
        AppendChildNode(document.GetRootNode(), node);
        if (c.withChild) {
            // The child is left without a name, so the expected name "Action" below can only come
            // from its parent.
            TQuerySpecification* child =
                c.childIsContainer ? new TContainerSpecification() : new TQuerySpecification();
            auto* childNode = new ActionTreeNode(child);
            child->SetTreeNode(childNode);
            AppendChildNode(node, childNode);
        }
        ::testing::NiceMock<MockRequestContext> context;
        if (c.reported != 0) {
            EXPECT_CALL(context, ReportError(c.reported, ::testing::StrEq("Action")));
        } else {
            // A NiceMock accepts unexpected calls silently, so the clean cases must forbid the
            // report explicitly.
            EXPECT_CALL(context, ReportError(::testing::_, ::testing::_)).Times(0);
        }
        // The return value says only that the check failed: -510 covers both reasons, and the
        // reported number tells them apart. The group with a plain child, for example, reports
        // -512 and returns -510.
        EXPECT_EQ(CheckActionTree(nullptr, &document, &context), c.reported == 0 ? 0 : -510) << c.code;
    }
}

}  // namespace
