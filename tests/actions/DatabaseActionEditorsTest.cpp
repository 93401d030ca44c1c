// The Delete, Insert, Update and Direct DBMS editors filled by drops from the Data Sources pane over real
// catalogs: a SQLite database (tables without owner) and, when the test script runs the server,
// PostgreSQL (tables owned by a schema; named apart from those other suites make in the same database).

#include "DatabaseEditorTestSupport.h"
#include "shell/HeldWrites.h"
#include "OpenQuestion.h"

#include "actions/CustomSQLActionWindow.h"
#include "actions/DeleteActionWindow.h"
#include "actions/InsertActionWindow.h"
#include "actions/SQLActionPages.h"
#include "actions/SQLEdit.h"
#include "actions/UpdateActionWindow.h"
#include "actions/resources/ActionIds.h"
#include "browser/DataSourceView.h"
#include "browser/SQLQueryTextView.h"
#include "browser/SQLQueryWindow.h"
#include "browser/common/DataSourceDescriptor.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/ValueGridListCtrl.h"
#include "controls/resources/ControlIds.h"
#include "datasources/DataSourceFactory.h"
#include "model/SearchEngine.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "platform/DialogControls.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/ModelText.h"
#include "shell/resources/AppIds.h"

#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <algorithm>
#include <utility>

namespace {

using namespace AppIds;

// This fixture and the next three only tie an editor window class to the resource id its template
// is registered under; drops, catalogs and reading back stored values come from the shared base.
class DeleteEditorTest : public DatabaseEditorTest<CDeleteActionWindow> {
  protected:
    DeleteEditorTest() : DatabaseEditorTest(IDR_DELETE_ACTION) {}
};
class InsertEditorTest : public DatabaseEditorTest<CInsertActionWindow> {
  protected:
    InsertEditorTest() : DatabaseEditorTest(IDR_INSERT_ACTION) {}
};
class UpdateEditorTest : public DatabaseEditorTest<CUpdateActionWindow> {
  protected:
    UpdateEditorTest() : DatabaseEditorTest(IDR_UPDATE_ACTION) {}
};
class DirectDbmsEditorTest : public DatabaseEditorTest<CCustomSQLActionWindow> {
  protected:
    DirectDbmsEditorTest() : DatabaseEditorTest(IDR_DIRECT_DBMS_ACTION) {}
};
// The program started with its SQL Query window, whose actions make their statements on its data source.
class SqlQueryOfEditorTest : public DirectDbmsEditorTest {
  protected:
    // The data source services and the SQL Query window are put in place before the base class
    // sets up, so that the program finds them when it starts.
    void SetUp() override {
        SetDataSourceServices(&executors_);
        InstallSqlQueryWindow();
        DirectDbmsEditorTest::SetUp();
    }
    // Undone in the reverse order of SetUp. The services pointer is reset while executors_ still
    // exists, since it would otherwise outlive the fixture that owns the factory.
    void TearDown() override {
        DirectDbmsEditorTest::TearDown();
        RemoveSqlQueryWindow();
        SetDataSourceServices(nullptr);
    }
    TDataSourceFactory executors_;
};

// Runs the whole life of a Delete action once per catalog: fill by dropping, refuse foreign
// columns, save, reopen, and empty again. The data source name is part of the action's name, so
// that the passes don't share an action.
TEST_F(DeleteEditorTest, DroppedColumnsFillTheCriteriaAndGiveTheActionTheirTableAndDataSource) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        // The counts of 1 and 2 below are for one pass, so the messages of the previous catalog
        // must go.
        boxes_.texts.clear();
        const QString name = "Remove_" + catalog.dsn;
        CDeleteActionWindow* editor = Open(Add(action_type::kDelete, name));
        ASSERT_NE(editor, nullptr);
        DropColumns(editor->Grid(), catalog, "members", {"id", "city"});
        EXPECT_EQ(GridColumn(editor->Grid(), CCriteriaGridListCtrl::kColumn),
                  (QStringList{"members.id", "members.city"}));
        // The first row has nothing to join to, so its conjunction is empty; a following row
        // starts with "and ".
        EXPECT_EQ(GridColumn(editor->Grid(), CCriteriaGridListCtrl::kConjunction), (QStringList{"", "and "}));
        EXPECT_EQ(GridColumn(editor->Grid(), CCriteriaGridListCtrl::kQuoteValue),
                  (QStringList{"false", "true"}));
        // The label shows the owner only where the catalog has one, which Qualified takes care of:
        // plain "members" for SQLite, with the schema in front for PostgreSQL.
        EXPECT_EQ(TableText(editor), catalog.Qualified("members"));
        EXPECT_EQ(DataSourceOf(editor->GetActionItem()), catalog.dsn);

        // A second table, and another data source, are refused.
        DropColumns(editor->Grid(), catalog, "bookings", {"number"});
        ASSERT_EQ(boxes_.texts.size(), 1);
        EXPECT_EQ(boxes_.texts[0], "This action may be performed on only one table at a time.");
        // The payload is built from a real selection in the pane, and then only its data source is
        // exchanged. The table is the accepted one, so the refusal can come from the data source
        // alone.
        SelectInPane(catalog, "members", {"name"});
        std::unique_ptr<CDataSourceDragList> payload =
            pane_->BuildDragPayload(editor->Grid()->mapToGlobal(QPoint(5, 5)));
        CDSPref foreign;
        foreign.HostType = FourCC("odbc");
        foreign.Name = foreign.HostName = "VessaOtherSource";
        payload->SetDataSource(&foreign);
        // The message is sent, not posted, so the refusal can be checked on the next line. The
        // payload remains owned by this test and only its address is passed.
        SendWindowMessage(editor->Grid(), WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
        ASSERT_EQ(boxes_.texts.size(), 2);
        EXPECT_TRUE(boxes_.texts[1].startsWith("Cannot make a join from the two different data sources"));
        // Both refused drops leave the rows as they were.
        EXPECT_EQ(editor->Grid()->RowCount(), 2);

        // Saved: the owner-qualified table, the criteria and the typed catalog.
        editor->Grid()->SetCellText(0, CCriteriaGridListCtrl::kValue, "<@ARG id>");
        CActionItem* reopened = SaveCloseAndReopen(editor, name);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(StoredTables(reopened), QStringList{catalog.Qualified("members")});
        // Stored rows are counted from 1, so row 1 here is grid row 0 above.
        EXPECT_EQ(Stored(reopened, search_property::kValue, 1), "<@ARG id>");
        EXPECT_EQ(Stored(reopened, search_property::kConjunction, 2), "and ");
        EXPECT_EQ(StoredCatalog(reopened), (QStringList{catalog.Qualified("members") + ".id",
                                                        catalog.Qualified("members") + ".city"}));

        // Reopened with the table's data source current: owner-qualified label, the owner in the rows.
        MakeCurrent(catalog);
        CDeleteActionWindow* again = Open(reopened);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(TableText(again), catalog.Qualified("members"));
        ASSERT_EQ(again->Rows().size(), 2);
        // The owner belongs to the row itself, not just to the label; for a catalog without owner
        // the expected text is the catalog's own owner value.
        EXPECT_EQ(dynamic_cast<CCriteriaInfo*>(again->Rows()[0])->GetQualifier(), catalog.owner);

        // Deleting every row clears the table and the action's data source.
        ASSERT_TRUE(Focus(again->Grid()));
        // Row -1 stands for all rows.
        again->Grid()->SetRowSelected(-1, true);
        boxes_.answer = IDYES;
        // The grid asks before it deletes, hence the Yes set just above. A result of 0 means the
        // deletion was carried out.
        ASSERT_EQ(again->Grid()->DeleteSelection(0), 0);
        // Posted messages are run before the label and the data source are checked, and only then
        // is the answer set back to No for the next catalog.
        DeliverPosted();
        boxes_.answer = IDNO;
        EXPECT_EQ(TableText(again), "");
        EXPECT_EQ(DataSourceOf(reopened), "");
        again->CloseFrame();
        FlushDeletes();
    }
}

// Separators group criteria, so one at the end separates nothing and is dropped on save, while the
// one between two criteria stays. The second half saves while the browser shows another data
// source, from which this action's table can't be looked up.
TEST_F(DeleteEditorTest, StoringWithAnotherDataSourceKeepsTableAndCatalogAndTrimsSeparators) {
    const Catalog catalog = Catalogs()[0];
    CDeleteActionWindow* editor = Open(Add(action_type::kDelete, "Purge"));
    ASSERT_NE(editor, nullptr);
    DropColumns(editor->Grid(), catalog, "members", {"id", "name"});
    CCriteriaGridListCtrl* grid = editor->Grid();
    // With row 1 selected the separator goes in front of "name"; with the selection cleared, the
    // next one goes to the end. That makes four rows: id, separator, name, separator.
    grid->SelectRow(1, -1);
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);
    grid->clearSelection();
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);  // a trailing one
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_TRUE(RunCommand(editor, FrameworkIds::ID_FILE_SAVE));
    // The save may still be writing when the command returns, so the test waits for it before
    // looking at the result.
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_EQ(grid->RowCount(), 3) << "the grid shows the rows that remain";
    // The editor's own list has to shrink together with the grid, or row numbers would no longer
    // match between them.
    EXPECT_EQ(editor->Rows().size(), 3);
    EXPECT_EQ(GridColumn(grid, CCriteriaGridListCtrl::kColumn),
              (QStringList{"members.id", "", "members.name"}));
    CActionItem* item = editor->GetActionItem();
    EXPECT_EQ(StoredTables(item), QStringList{"members"});

    // The browser on another data source: the criteria are stored, 'tabl' and 'cols' stay.
    CDSPref otherSource = other_->Descriptor();
    ASSERT_TRUE(OpenAndWait(*pane_, otherSource));
    // A changed value gives the save something new to store, so that the last check can tell a
    // real save from one that was skipped.
    grid->SetCellText(0, CCriteriaGridListCtrl::kValue, "7");
    editor->SaveAction();
    EXPECT_EQ(StoredTables(item), QStringList{"members"});
    const QStringList catalogNames = StoredCatalog(item);
    // Three entries for two dropped columns, as many as the grid has rows with its separator.
    ASSERT_EQ(catalogNames.size(), 3);
    EXPECT_EQ(catalogNames[0], "members.id");
    EXPECT_EQ(Stored(item, search_property::kValue, 1), "7");
}

// An Insert can set a column only once, so a repeated column is refused while new ones in the same
// drop are taken.
TEST_F(InsertEditorTest, ValuesComeFromDropsOnceEachAndAreStored) {
    const Catalog catalog = Catalogs().back();
    CActionItem* item = Add(action_type::kInsert, "Add_customer");
    CInsertActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    DropColumns(editor->Grid(), catalog, "members", {"id", "name"});
    // Repeats id and name and adds city. The result is id, name, city, and the two repeats
    // together cause a single message.
    DropColumns(editor->Grid(), catalog, "members", {"id", "name", "city"});
    EXPECT_EQ(GridColumn(editor->Grid(), CValueGridListCtrl::kColumn), (QStringList{"id", "name", "city"}));
    EXPECT_EQ(std::count(boxes_.texts.begin(), boxes_.texts.end(),
                         "Columns dragged into the list must be unique in the list."),
              1);
    EXPECT_EQ(TableText(editor), catalog.Qualified("members"));
    editor->Grid()->SetCellText(1, CValueGridListCtrl::kValue, "<@ARG name>");

    CActionMatch match;
    // Row 3 of a match is grid row 2, the city column. ShowFoundText has to move there first, as
    // the check of the current row confirms.
    match.SetProperty(value_property::kQuoteValue, 3);
    editor->ShowFoundText(match);
    EXPECT_EQ(editor->Grid()->CurrentRow(), 2);
    editor->ReplaceFoundText(match, "false", "false");
    EXPECT_EQ(editor->Grid()->GetCellText(2, CValueGridListCtrl::kQuoteValue), "false");

    CActionItem* reopened = SaveAndReopen(editor, "Add_customer");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(StoredTables(reopened), QStringList{catalog.Qualified("members")});
    EXPECT_EQ(Stored(reopened, value_property::kValue, 2), "<@ARG name>");
    // Row 1 (id) is unquoted from the drop, whereas row 3 (city) is so because of the replacement
    // above.
    EXPECT_EQ(Stored(reopened, value_property::kQuoteValue, 1), "false");
    EXPECT_EQ(Stored(reopened, value_property::kQuoteValue, 3), "false");
    EXPECT_EQ(StoredCatalog(reopened).size(), 3);
}

// Two grids share one table here. The table must hold as long as either has rows, and must be
// released together with the data source when both are empty.
TEST_F(UpdateEditorTest, TheTableComesFromTheValuesElseTheCriteriaAndStaysWhileEitherHasRows) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        const QString name = "Change_" + catalog.dsn;
        CUpdateActionWindow* editor = Open(Add(action_type::kUpdate, name));
        ASSERT_NE(editor, nullptr);
        DropColumns(editor->CriteriaGrid(), catalog, "members", {"id"});
        DropColumns(editor->ValueGrid(), catalog, "members", {"name", "city"});
        EXPECT_EQ(TableText(editor), catalog.Qualified("members"));
        EXPECT_EQ(DataSourceOf(editor->GetActionItem()), catalog.dsn);
        // The values come from "members" already, so a column of "bookings" is refused and the two
        // rows remain.
        DropColumns(editor->ValueGrid(), catalog, "bookings", {"number"});
        EXPECT_EQ(editor->ValueGrid()->RowCount(), 2) << "one table";

        // The focused grid decides where a find starts; from the start it is the criteria grid.
        CActionMatch match;
        // Focus is set explicitly because the find context depends on it, and the checks fail to
        // mean anything if the grid did not get it.
        ASSERT_TRUE(Focus(editor->CriteriaGrid()));
        ASSERT_TRUE(editor->GetFindContext(match, false));
        EXPECT_EQ(match.GetPropertyId(), search_property::kConjunction);
        ASSERT_TRUE(Focus(editor->ValueGrid()));
        ASSERT_TRUE(editor->GetFindContext(match, false));
        EXPECT_EQ(match.GetPropertyId(), value_property::kValue);
        // True asks for the start of the whole action, so the criteria grid is reported although
        // the value grid has the focus.
        ASSERT_TRUE(editor->GetFindContext(match, true));
        EXPECT_EQ(match.GetPropertyId(), search_property::kConjunction);

        CActionItem* reopened = SaveCloseAndReopen(editor, name);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(StoredTables(reopened), QStringList{catalog.Qualified("members")});
        // One criterion and two values make three entries; the columns of both grids go into the
        // same catalog.
        EXPECT_EQ(StoredCatalog(reopened).size(), 3);
        MakeCurrent(catalog);
        CUpdateActionWindow* again = Open(reopened);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->CriteriaRows().size(), 1);
        EXPECT_EQ(again->ValueRows().size(), 2);

        // The grids are emptied one after the other, criteria first, so that the state in between,
        // with values only, can be checked. The answer must be Yes for both deletions.
        boxes_.answer = IDYES;
        ASSERT_TRUE(Focus(again->CriteriaGrid()));
        again->CriteriaGrid()->SetRowSelected(-1, true);
        ASSERT_EQ(again->CriteriaGrid()->DeleteSelection(0), 0);
        DeliverPosted();
        EXPECT_EQ(TableText(again), catalog.Qualified("members")) << "values remain";
        EXPECT_EQ(DataSourceOf(reopened), catalog.dsn);
        ASSERT_TRUE(Focus(again->ValueGrid()));
        again->ValueGrid()->SetRowSelected(-1, true);
        ASSERT_EQ(again->ValueGrid()->DeleteSelection(0), 0);
        DeliverPosted();
        boxes_.answer = IDNO;
        EXPECT_EQ(TableText(again), "");
        EXPECT_EQ(DataSourceOf(reopened), "");
        again->CloseFrame();
        FlushDeletes();
    }
}

// Every question the Update editor's grids ask, the editor closed while it is open: the drop or the
// deletion ends there without touching the closed editor.
TEST_F(UpdateEditorTest, AnEditorClosedWhileAGridAsksEndsWhatAsked) {
    const Catalog catalog = Catalogs().front();
    // Shared with the responder below by reference. It is set before a case acts and is null again
    // once the responder has closed the window.
    CUpdateActionWindow* editor = nullptr;
    int asked = 0;
    // Takes the place of the usual answers for this test. The exchange clears editor before
    // closing, so a second question would not close the window twice but would still be counted.
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        ++asked;
        if (CUpdateActionWindow* closing = std::exchange(editor, nullptr)) closing->CloseFrame();
        // Events run while the question is still open, so the closing can take its full effect
        // before the grid's code gets its answer.
        RunEventsWhileAsking();
        // Yes is the harder answer: it tells the grid to go on, so only noticing that the editor
        // is gone can stop it.
        return IDYES;
    });
    using GridOf = CGridListCtrl* (*)(CUpdateActionWindow&);
    // The return type is spelled out because a lambda returning the derived grid type would not
    // convert to the GridOf function pointer.
    const GridOf values = [](CUpdateActionWindow& e) -> CGridListCtrl* { return e.ValueGrid(); };
    const GridOf criteria = [](CUpdateActionWindow& e) -> CGridListCtrl* { return e.CriteriaGrid(); };
    // The first three cases provoke a question by a second drop that is not acceptable, and the
    // last two by deleting rows. A null table marks the deletions.
    const struct {
        const char* question;
        GridOf grid;
        const char* table;  // of the second drop; none: the rows of the first are deleted
        const char* column;
    } cases[] = {
        {"repeated value column", values, "members", "name"},
        {"another table for the values", values, "bookings", "number"},
        {"another table for the criteria", criteria, "bookings", "number"},
        {"deleting values", values, nullptr, nullptr},
        {"deleting criteria", criteria, nullptr, nullptr},
    };
    int opened = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.question);
        editor = Open(Add(action_type::kUpdate, QStringLiteral("Closed_%1").arg(++opened)));
        ASSERT_NE(editor, nullptr);
        CGridListCtrl* grid = each.grid(*editor);
        // Gives the grid a row and the action a table. This drop must raise no question, as the
        // responder would close the editor too early.
        DropColumns(grid, catalog, "members", {"name"});
        asked = 0;
        if (each.table != nullptr) {
            DropColumns(grid, catalog, each.table, {each.column});
        } else {
            ASSERT_TRUE(Focus(grid));
            grid->SetRowSelected(-1, true);
            // -1 reports that the deletion was given up, in contrast to the 0 of a completed one.
            // The grid is not used after this point, since its window has been closed.
            EXPECT_EQ(grid->DeleteSelection(0), -1);
        }
        // Exactly one question: none was missed, and nothing went on asking after the editor had
        // closed.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(editor, nullptr);
        FlushDeletes();
    }
    // The responder refers to local variables of this test, so it must not stay installed after
    // the test returns.
    SetMessageBoxResponder(previous);
}

// The specification separates lines with \r alone, while the edit field works with \n. Both
// directions are covered: a stored \r shows as a line break, and a line appended in the field is
// stored with \r.
TEST_F(DirectDbmsEditorTest, SqlIsStoredWithCrAndShownWithCrLf) {
    CActionItem* item = Add(action_type::kDirectDbms, "Raw");
    auto* custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
    const CText sql("select id\rfrom members");
    custom->SetSql(&sql);
    // Not following shop.vaf's default data source (which has a name): an ODBC action naming none.
    custom->SetDataSourceType(FourCC("odbc"));
    // Set up before the editor opens, so that the dialog asking for a data source is rejected and
    // does not block the test.
    ModalAnswer<QDialog> choose([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    // The dialog is expected only once posted messages have run, so its count is checked after
    // this.
    DeliverPosted();
    EXPECT_EQ(choose.shown, 1) << "a new action without data source asks once";
    CSQLEditField* edit = editor->Sheet()->SqlPage()->Edit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), "select id\nfrom members");
    edit->appendPlainText("where id = 1");
    editor->SaveAction();
    CText stored;
    custom->GetSql(stored);
    EXPECT_EQ(TextToString(stored), "select id\rfrom members\rwhere id = 1");
}

// Follows one text through overwrite mode: the caret is placed, one key is sent, and the result is
// the starting point of the next step.
TEST_F(DirectDbmsEditorTest, OverwriteModeReplacesInsideALineAndEnterMovesOn) {
    CActionItem* item = Add(action_type::kDirectDbms, "Typed");
    ModalAnswer<QDialog> choose([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    CSQLEditField* edit = editor->Sheet()->SqlPage()->Edit();
    edit->setPlainText("abcd\nefgh");
    // The event is sent straight to the field, so the test does not depend on which widget has the
    // focus.
    const auto key = [edit](int code, const QString& text = QString(), Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(edit, &press);
    };
    // The cursor that the field hands out is a copy and has to be set back to move the caret.
    const auto caret = [edit](int position) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    };
    key(Qt::Key_Insert);
    EXPECT_FALSE(edit->Edit()->IsInsertMode());
    caret(1);
    key(Qt::Key_X, "x");
    EXPECT_EQ(edit->toPlainText(), "axcd\nefgh") << "replaces inside the line";
    // Position 4 is the end of "axcd". Replacing the next character here would remove the line
    // break and join the lines, so typing has to insert instead.
    caret(4);
    key(Qt::Key_Y, "y");
    EXPECT_EQ(edit->toPlainText(), "axcdy\nefgh") << "appends at its end";
    caret(2);
    // Enter leaves the text alone and goes from the middle of the first line to the start of the
    // second, block 1, column 0.
    key(Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(), "axcdy\nefgh") << "no line break";
    EXPECT_EQ(edit->textCursor().blockNumber(), 1);
    EXPECT_EQ(edit->textCursor().positionInBlock(), 0);
    QApplication::clipboard()->clear();  // what earlier tests copied would be pasted
    key(Qt::Key_Insert, QString(), Qt::ShiftModifier);
    EXPECT_FALSE(edit->Edit()->IsInsertMode()) << "Shift+Insert pastes";
    key(Qt::Key_Insert);
    EXPECT_TRUE(edit->Edit()->IsInsertMode());
    // Back in insert mode, the same kind of key press pushes the text aside: "axcdy" becomes
    // "azxcdy" and no letter is lost.
    caret(1);
    key(Qt::Key_Z, "z");
    EXPECT_EQ(edit->toPlainText(), "azxcdy\nefgh");
}

TEST_F(DirectDbmsEditorTest, DroppedNamesLandAtThePointerOnTheSqlPageOnly) {
    const Catalog catalog = Catalogs().back();
    CActionItem* item = Add(action_type::kDirectDbms, "Names");
    ModalAnswer<QDialog> choose([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    CSQLEditField* edit = editor->Sheet()->SqlPage()->Edit();
    edit->setPlainText("select  from members");
    QTextCursor at(edit->document());
    // Position 7 follows "select " and lies between the two blanks, so the dropped names end up
    // with a blank on either side.
    at.setPosition(7);
    const QPoint point = edit->cursorRect(at).center();

    SelectInPane(catalog, "members", {"id", "name"});
    // The pane posts the drop to the field under the pointer and each of its parents; the window takes it.
    DropOn(editor, edit->viewport()->mapTo(editor, point));
    EXPECT_EQ(edit->toPlainText(), "select id,name from members");
    // The drop also sets the action's data source, which was missing because the dialog was
    // rejected.
    EXPECT_EQ(DataSourceOf(item), catalog.dsn);

    // On the Results page only the data source is taken.
    editor->Sheet()->SetActivePage(CCustomSQLActionSheet::kResultsPage);
    DropOn(editor);
    EXPECT_EQ(edit->toPlainText(), "select id,name from members");

    // A payload naming a data source the browser does not have open leaves the action's alone.
    std::unique_ptr<CDataSourceDragList> payload = pane_->BuildDragPayload(editor->mapToGlobal(QPoint(5, 5)));
    CDSPref foreign;
    foreign.Name = "VessaNotOpen";
    payload->SetDataSource(&foreign);
    // The data source is compared with the one taken from the earlier drop, so a change to the
    // foreign name or to nothing would both show up.
    SendWindowMessage(editor, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
    EXPECT_EQ(DataSourceOf(item), catalog.dsn);
}

TEST_F(DirectDbmsEditorTest, ResultLimitsAndTheStartRow) {
    CActionItem* item = Add(action_type::kDirectDbms, "Limited");
    auto* custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
    // An empty start row and one made up of zeros, with or without blanks around it, are shown as
    // 1, the first row. Other numbers and tags such as <@ARG s> pass through as stored.
    const struct {
        const char* stored;
        const char* shown;
    } starts[] = {{"", "1"}, {"000", "1"}, {" 0 ", "1"}, {"5", "5"}, {"<@ARG s>", "<@ARG s>"}};
    ModalAnswer<QDialog> choose([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    editor->Sheet()->SetActivePage(CCustomSQLActionSheet::kResultsPage);
    CSQLActionResultsPage* page = editor->Sheet()->ResultsPage();
    for (const auto& start : starts) {
        custom->SetStartRow(CText(start.stored));
        // The specification is changed behind the editor's back, so the page has to load it again
        // to show the new value.
        page->Load(custom);
        EXPECT_EQ(page->StartEdit()->text(), start.shown) << start.stored;
    }
    const CText limit("25");
    custom->SetMaxMatches(&limit);
    page->Load(custom);
    EXPECT_EQ(page->LimitEdit()->text(), "25");
    EXPECT_TRUE(page->IsLimited());
    // Choosing no maximum clears the number as well as disabling the field. The 25 is therefore
    // not kept, and the save below stores an empty limit.
    static_cast<QRadioButton*>(FindControl(page, CSQLActionResultsPage::kNoMaximumButton))->click();
    EXPECT_EQ(page->LimitEdit()->text(), "");
    EXPECT_FALSE(page->LimitEdit()->isEnabled());
    editor->SaveAction();
    CText stored;
    custom->GetMaxMatches(stored);
    EXPECT_TRUE(stored.IsEmpty());

    // Limit To clicked, nothing typed yet: the field stays open when the window is activated again.
    static_cast<QRadioButton*>(FindControl(page, CSQLActionResultsPage::kLimitButton))->click();
    EXPECT_TRUE(page->LimitEdit()->isEnabled());
    // With the field still empty, its text can't tell a limit from no limit. The state has to
    // follow the chosen button, or the field would close before anything could be typed.
    page->EnableControls();
    EXPECT_TRUE(page->LimitEdit()->isEnabled());
}

// The SQL Query window shows the SQL an open editor holds, whichever command asks: Ctrl+Q and the SQL
// Query command of the tree with the action selected there, and the editor's own SQL Query command. An
// unedited editor shows the stored SQL and leaves the file unmodified.
TEST_F(SqlQueryOfEditorTest, SqlQueryShowsTheSqlTheOpenEditorHolds) {
    CActionItem* item = Add(action_type::kDirectDbms, "Shown");
    auto* custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
    const CText stored("select id from members");
    custom->SetSql(&stored);
    CDSPref sqlite;
    sqlite.HostType = FourCC("odbc");
    // With a data source stored, opening the editor asks for none, so this test needs no answer
    // for a dialog.
    sqlite.Name = sqlite.HostName = sqlite_->dsn;
    StoreDSPrefInSpec(sqlite, *custom);
    // Cleared after the setup so that the check below shows whether displaying the SQL changed the
    // file.
    owner_->SetModified(false);
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    // Looks the window up at each call, as it exists only after the command has run. Without an
    // open window the text is empty, and the contains checks fail with that.
    const auto shownSql = [this] {
        DocTemplate* sqlQuery = application_->SqlQueryTemplate();
        if (sqlQuery->Documents().isEmpty()) return QString();
        auto* window = dynamic_cast<CSQLQueryWindow*>(sqlQuery->Documents().first()->FirstFrame());
        return window != nullptr ? window->TextView()->Edit()->toPlainText() : QString();
    };

    // The tree's commands act on the selected action, so the item must be the only one selected;
    // this is repeated for the routes below.
    actions_->Tree().SelectOnly(item->GetTreeNode());
    ASSERT_TRUE(actions_->OnCmdMsg(ID_SQL_QUERY, CommandPass::Run, nullptr));
    EXPECT_TRUE(shownSql().contains("select id from members")) << shownSql().toStdString();
    EXPECT_FALSE(owner_->IsModified()) << "showing an unedited editor changes nothing";

    // Each route gets its own SQL, so text left in the window by the route before can't satisfy
    // the check.
    const struct {
        CommandTarget* target;
        CommandId command;
        const char* sql;
    } routes[] = {
        {actions_, ID_SQL_QUERY, "select name from members"},
        {actions_, ActionIds::ID_SQL_QUERY_ACTION, "select city from members"},
        {editor, ActionIds::ID_SQL_QUERY_ACTION, "select id, city from members"},
    };
    for (const auto& route : routes) {
        // The text is only typed into the editor and not saved first, so finding it in the query
        // window shows that it came from the open editor and not from the stored action.
        editor->Sheet()->SqlPage()->Edit()->setPlainText(QString::fromLatin1(route.sql));
        actions_->Tree().SelectOnly(item->GetTreeNode());
        ASSERT_TRUE(route.target->OnCmdMsg(route.command, CommandPass::Run, nullptr)) << route.sql;
        EXPECT_TRUE(shownSql().contains(QString::fromLatin1(route.sql))) << shownSql().toStdString();
    }
}

// A read-only view leaves the start row field empty instead of showing the stored tag. Saving such
// a view must not carry the empty field back into the specification.
TEST_F(DirectDbmsEditorTest, AReadOnlyFileKeepsTheStoredStartRow) {
    CActionItem* item = Add(action_type::kDirectDbms, "Kept");
    auto* custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
    custom->SetStartRow(CText("<@ARG first>"));
    ModalAnswer<QDialog> choose([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    CActionItem* saved = SaveAndReopen(editor, "Kept");
    ASSERT_NE(saved, nullptr);
    // The file becomes read-only after the first save and before the second editor opens, so the
    // page loads in that state from the beginning.
    MakeFileReadOnly();
    ModalAnswer<QDialog> none([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* viewer = Open(saved);
    ASSERT_NE(viewer, nullptr);
    viewer->RefreshEditable(false);
    viewer->Sheet()->SetActivePage(CCustomSQLActionSheet::kResultsPage);
    EXPECT_EQ(viewer->Sheet()->ResultsPage()->StartEdit()->text(), "") << "shows nothing";
    // Calls the save directly, although the file can't be changed, to see that the stored value
    // stays untouched even then.
    viewer->SaveAction();
    CText start;
    dynamic_cast<TCustomSpecification*>(saved->GetSpecification())->GetStartRow(start);
    EXPECT_EQ(TextToString(start), "<@ARG first>");
}

}  // namespace
