// The Search action's editor over real catalogs: columns of the Data Sources pane dropped on its pages,
// the join asked for a second table, and what storing writes into the action.

#include "DatabaseEditorTestSupport.h"
#include "shell/HeldWrites.h"
#include "OpenQuestion.h"

#include "actions/SearchActionWindow.h"
#include "actions/SearchColumnListBoxes.h"
#include "actions/SearchCriteriaPage.h"
#include "actions/SearchJoinsPage.h"
#include "actions/SearchResultsPage.h"
#include "actions/SearchSelectionPage.h"
#include "browser/SampleDataSource.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/JoinDialogs.h"
#include "controls/JoinsGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/RecordFields.h"
#include "controls/resources/ControlIds.h"
#include "model/SearchEngine.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace AppIds;

// Accepts every list of tables lacking a join while it lives: editors a test leaves with such tables list
// them once more as the program closes them.
class AcceptUnjoinedTables : public QObject {
  public:
    // Installed on the application object, the filter sees the events of every object in the main
    // thread, so it finds the dialog without knowing which editor opens it.
    AcceptUnjoinedTables() { qApp->installEventFilter(this); }
    ~AcceptUnjoinedTables() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The accept is queued because the Show event arrives before the dialog's own event loop
        // runs; an accept made at once would have no loop to end. Returning false lets the event
        // go on to the dialog.
        if (event->type() == QEvent::Show)
            if (auto* dialog = dynamic_cast<CNotJoinedTablesDlg*>(watched))
                QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        return false;
    }
};

class SearchEditorTest : public DatabaseEditorTest<CSearchActionWindow> {
  protected:
    SearchEditorTest() : DatabaseEditorTest(IDR_SEARCH_ACTION) {}
    void TearDown() override {
        // Declared before the base call, the filter lives until that call has returned and so
        // covers the closing of the editors.
        AcceptUnjoinedTables accept;
        DatabaseEditorTest::TearDown();
    }

    CSearchActionWindow* OpenNew(const QString& name) {
        CSearchActionWindow* editor = Open(Add(action_type::kSearch, name));
        // What opening the editor posted is delivered before a test acts on it. A failed open
        // comes back as null, which the callers assert against.
        if (editor != nullptr) DeliverPosted();
        return editor;
    }
    static TSearchSpecification* SpecOf(CSearchActionWindow* editor) { return editor->Specification(); }
    // Drops columns on the Criteria page's grid, the join prompt (when it comes) answered by the button.
    void DropCriteria(CSearchActionWindow* editor, const Catalog& catalog, const QString& table,
                      const QStringList& columns) {
        // The page is brought to the front before the drop, as a user would have to do. A drop
        // that proposes a join leaves the Joins page in front, so the next call turns back here
        // first.
        CSearchActionSheet* sheet = editor->Sheet();
        sheet->ActivatePage(sheet->CriteriaPage());
        DropColumns(sheet->CriteriaPage()->Grid(), catalog, table, columns);
    }
    // The prompt's next showing answered with the button of the id (1 Define, 2 Cancel, 1107 Later).
    static std::unique_ptr<ModalAnswer<CPromptJoinDlg>> AnswerPrompt(int buttonId) {
        // The answer works while the returned object lives, so a caller has to hold it across the
        // drop. Its shown count also serves to prove that no prompt came.
        return std::make_unique<ModalAnswer<CPromptJoinDlg>>([buttonId](CPromptJoinDlg& prompt) {
            // Events run while the prompt is open and before the click, so the drop is tested with
            // other work happening in the middle of it.
            RunEventsWhileAsking();
            static_cast<QPushButton*>(FindControl(&prompt, buttonId))->click();
        });
    }
    // A drop of a known column beside one of a table the data source lacks.
    void DropUnknownTable(QWidget* target, const Catalog& catalog) {
        SelectInPane(catalog, "members", {"name"});
        // The pane builds a payload with the known members.name, and ghosts.id is added to it by
        // hand, since the pane has no such table to select.
        std::unique_ptr<CDataSourceDragList> payload =
            pane_->BuildDragPayload(target->mapToGlobal(QPoint(5, 200)));
        ASSERT_NE(payload, nullptr);
        // The payload is given the addresses of these two locals, which live until the drop has
        // been delivered below.
        CTableInfo ghost;
        ghost.SetName("ghosts");
        CColumnInfo column;
        column.SetName("id");
        column.SetTableName("ghosts");
        payload->AddColumn(&ghost, &column, true);
        PostColumnsDrop(target, std::move(payload));
        // The calls queued on the application object are delivered first, then the rest of the
        // posted work, so the drop has been handled when this returns.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        DeliverPosted();
    }
    static QStringList JoinRow(const CJoinsGridListCtrl* grid, int row) {
        QStringList texts;
        for (int column = 0; column < CJoinsGridListCtrl::kColumnCount; ++column)
            texts << grid->GetCellText(row, column);
        return texts;
    }
};

TEST_F(SearchEditorTest, ASecondTableAsksOnceAndDefineProposesItsJoin) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        // The recorded messages are cleared for each catalog, so the check at the end of the loop
        // speaks of this round alone.
        boxes_.texts.clear();
        const QString name = "Find_" + catalog.dsn;
        CSearchActionWindow* editor = OpenNew(name);
        ASSERT_NE(editor, nullptr);
        CSearchActionSheet* sheet = editor->Sheet();
        ASSERT_EQ(sheet->GetActivePage(), sheet->SelectionPage()) << "the Select page comes first";

        // The answer is set up although no prompt is expected: its count of 0 is the proof, and a
        // prompt that came by mistake would be answered instead of holding up the run.
        auto unasked = AnswerPrompt(1);
        DropCriteria(editor, catalog, "members", {"id"});
        EXPECT_EQ(unasked->shown, 0) << "the first table needs no join";
        EXPECT_EQ(sheet->JoinsPage()->Tables(), QStringList{catalog.Qualified("members")});
        EXPECT_EQ(DataSourceOf(editor->GetActionItem()), catalog.dsn);

        auto define = AnswerPrompt(1);
        DropCriteria(editor, catalog, "bookings", {"number"});
        EXPECT_EQ(define->shown, 1);
        EXPECT_EQ(sheet->CriteriaPage()->Rows().size(), 2);
        ASSERT_EQ(sheet->GetActivePage(), sheet->JoinsPage()) << "the join is proposed at once";
        CJoinsGridListCtrl* grid = sheet->JoinsPage()->Grid();
        ASSERT_EQ(grid->RowCount(), 1);
        // The proposed row may still have a cell open for editing, so the edit is ended before the
        // texts are read.
        grid->EndCellEdit(true);
        // The new table's dropped column is proposed on the left and the column already there on
        // the right: bookings.number against members.id. The operator text includes its leading
        // space.
        EXPECT_EQ(JoinRow(grid, 0), (QStringList{catalog.Qualified("bookings"), "number", " =",
                                                 catalog.Qualified("members"), "id"}));

        // The table combos list the catalog; picking the other side's table turns the join round.
        grid->SelectRow(0, -1);
        ASSERT_EQ(grid->BeginCellEdit(0, CJoinsGridListCtrl::kLeftTable), 1);
        QStringList choices;
        for (int i = 0; i < grid->ComboList().count(); ++i) choices << grid->ComboList().itemText(i);
        QStringList tables;
        for (const auto& table : *pane_->CurrentTables()) tables << table->GetQualifiedName();
        // The combo lists its tables sorted without regard to case, so the pane's own list is put
        // in that order before the two are compared.
        tables.sort(Qt::CaseInsensitive);
        EXPECT_EQ(choices, tables);
        EXPECT_TRUE(choices.contains(catalog.Qualified("bookings")) &&
                    choices.contains(catalog.Qualified("members")));
        grid->EndCellEdit(false);
        // Both sides change from this one cell: members moves to the left with its column id, and
        // bookings with number goes to the right. Otherwise the row would join members to itself.
        grid->SetCellText(0, CJoinsGridListCtrl::kLeftTable, catalog.Qualified("members"));
        EXPECT_EQ(JoinRow(grid, 0), (QStringList{catalog.Qualified("members"), "id", " =",
                                                 catalog.Qualified("bookings"), "number"}));

        // A third drop of known tables asks nothing; stored: both tables and a typed catalog.
        auto again = AnswerPrompt(1);
        DropCriteria(editor, catalog, "bookings", {"customer"});
        EXPECT_EQ(again->shown, 0);
        // Set up before the store to show that the list of unjoined tables does not come. Should
        // it come, it is accepted and the count reports it.
        ModalAnswer<CNotJoinedTablesDlg> unjoined([](CNotJoinedTablesDlg& dialog) { dialog.accept(); });
        CActionItem* reopened = SaveCloseAndReopen(editor, name);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(unjoined.shown, 0) << "every table is joined";
        // The tables are stored in the order they were dropped, not sorted, and the second
        // bookings column adds a catalog entry but no second table.
        EXPECT_EQ(StoredTables(reopened),
                  (QStringList{catalog.Qualified("members"), catalog.Qualified("bookings")}));
        EXPECT_EQ(StoredCatalog(reopened), (QStringList{catalog.Qualified("members") + ".id",
                                                        catalog.Qualified("bookings") + ".number",
                                                        catalog.Qualified("bookings") + ".customer"}));
        EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('|').toStdString();
    }
}

TEST_F(SearchEditorTest, LaterListsTheTableAtTheStoreCancelRefusesItAndAnUnknownTableIsNamed) {
    const Catalog catalog = Catalogs().back();
    CSearchActionWindow* editor = OpenNew("Later");
    ASSERT_NE(editor, nullptr);
    CSearchActionSheet* sheet = editor->Sheet();
    DropCriteria(editor, catalog, "members", {"id"});
    auto later = AnswerPrompt(CPromptJoinDlg::kLaterButton);
    DropCriteria(editor, catalog, "bookings", {"number"});
    EXPECT_EQ(later->shown, 1);
    // Later takes the column, as the two rows show, but turns no page. The missing join comes up
    // again at the store.
    EXPECT_EQ(sheet->GetActivePage(), sheet->CriteriaPage()) << "nothing waits for a join";
    EXPECT_EQ(sheet->CriteriaPage()->Rows().size(), 2);
    QStringList listed;
    // The names are copied while the dialog is open, because its list is not at hand once it has
    // been accepted. Both tables are listed, not just the one put off, since neither has a join.
    ModalAnswer<CNotJoinedTablesDlg> unjoined([&listed](CNotJoinedTablesDlg& dialog) {
        for (int i = 0; i < dialog.TableList()->count(); ++i) listed << dialog.TableList()->item(i)->text();
        dialog.accept();
    });
    editor->SaveAction();
    EXPECT_EQ(unjoined.shown, 1);
    EXPECT_EQ(listed, (QStringList{catalog.Qualified("bookings"), catalog.Qualified("members")})) << "sorted";

    // Cancel keeps the new table's columns out.
    CSearchActionWindow* other = OpenNew("Cancelled");
    ASSERT_NE(other, nullptr);
    DropCriteria(other, catalog, "members", {"id"});
    // Button 2 is Cancel: the prompt is shown once and the page keeps the single row it had.
    auto cancel = AnswerPrompt(2);
    DropCriteria(other, catalog, "bookings", {"number"});
    EXPECT_EQ(cancel->shown, 1);
    EXPECT_EQ(other->Sheet()->CriteriaPage()->Rows().size(), 1);

    // A table the current data source lacks is refused by name.
    CCriteriaPage* page = other->Sheet()->CriteriaPage();
    boxes_.texts.clear();
    DropUnknownTable(page->Grid(), catalog);
    ASSERT_EQ(boxes_.texts.size(), 1);
    // The text is compared whole, so the double spaces and the space inside the quotes count; a
    // change to the message has to be made here too.
    EXPECT_EQ(boxes_.texts[0],
              "Cannot make a join  because  the table \" ghosts\"  is not found in the current database.");
    // The payload held members.name beside ghosts.id: refusing one column does not drop the other,
    // so the rows go from 1 to 2.
    EXPECT_EQ(page->Rows().size(), 2) << "the known table's column is taken";
}

// The control of the page, its page in front as when a user drops on it.
template <class Page, class Control>
QWidget* Shown(CSearchActionSheet& sheet, Page* page, Control* (Page::*control)() const) {
    // Turning the page comes before fetching the control, so the drop lands on a visible list. The
    // control is named by a pointer to member, which lets one helper serve pages of different
    // classes.
    sheet.ActivatePage(page);
    return (page->*control)();
}

using ListOf = QWidget* (*)(CSearchActionSheet&);
using Select = CSelectionPage;
// The lambda captures nothing and so converts to a plain function pointer. That lets the table
// below hold it, and it can be called anew for each editor.
const ListOf kColumnsList = [](CSearchActionSheet& s) {
    return Shown(s, s.SelectionPage(), &Select::ColumnsList);
};
const ListOf kGroupList = [](CSearchActionSheet& s) {
    return Shown(s, s.SelectionPage(), &Select::GroupList);
};
const ListOf kOrderList = [](CSearchActionSheet& s) {
    return Shown(s, s.SelectionPage(), &Select::OrderList);
};

// The lists of the editor whose drops may bring a table the action lacks.
const struct {
    // The name goes into the trace and the question text, so a failing row tells which list it
    // was.
    const char* list;
    ListOf of;
} kTableDropTargets[] = {
    {"select columns", kColumnsList},
    {"group by", kGroupList},
    {"summaries", [](CSearchActionSheet& s) { return Shown(s, s.SelectionPage(), &Select::SummaryGrid); }},
    {"group criteria",
     [](CSearchActionSheet& s) { return Shown(s, s.SelectionPage(), &Select::GroupCriteriaGrid); }},
    {"criteria", [](CSearchActionSheet& s) { return Shown(s, s.CriteriaPage(), &CCriteriaPage::Grid); }},
};

// Every list of the editor that takes dropped columns, sent a real drop of a second table: the join
// question is answered while the drop is handled, and what the drop carries is read after the answer.
TEST_F(SearchEditorTest, EveryDropThatAsksForAJoinIsHandledWholeAfterTheAnswer) {
    const Catalog catalog = Catalogs().front();
    AcceptUnjoinedTables accept;
    // The counter gives each editor's action a name of its own: five targets with two answers each
    // make Drop_1 to Drop_10 in the same file.
    int opened = 0;
    for (const auto& target : kTableDropTargets) {
        for (const bool later : {false, true}) {
            SCOPED_TRACE(std::string(target.list) + (later ? ", later" : ", define"));
            CSearchActionWindow* editor = OpenNew(QStringLiteral("Drop_%1").arg(++opened));
            ASSERT_NE(editor, nullptr);
            CSearchActionSheet& sheet = *editor->Sheet();
            DropColumns(target.of(sheet), catalog, "members", {"id"});
            auto answer = AnswerPrompt(later ? CPromptJoinDlg::kLaterButton : 1);
            // The target is looked up again rather than kept, because the lookup also turns back
            // to its page.
            DropColumns(target.of(sheet), catalog, "bookings", {"number"});
            EXPECT_EQ(answer->shown, 1);
            // With Later the Joins page lists bookings as a table still to be joined; with Define
            // it is not listed, as its join is in the grid. Together with the active page this
            // tells the two answers apart.
            EXPECT_EQ(sheet.JoinsPage()->Tables().contains(catalog.Qualified("bookings")), later);
            EXPECT_EQ(sheet.GetActivePage() == sheet.JoinsPage(), !later) << "a defined join is proposed";
            editor->CloseFrame();
            FlushDeletes();
        }
    }
}

// Every question a drop on the editor's lists asks, the editor closed while it is open: the drop ends there
// without touching the closed editor, and the action keeps what the drops before it brought.
TEST_F(SearchEditorTest, AnEditorClosedWhileADropAsksEndsTheDrop) {
    // The list is a function and not a widget because the cases are built before any editor
    // exists.
    struct Drop {
        ListOf on;
        const char* table;  // "ghosts": a table the data source lacks, beside a known column
        const char* column;
    };
    // The drops before the last are meant to go through without a question; they bring the state
    // in which the last one has something to ask.
    struct Case {
        std::string question;
        std::vector<Drop> drops;  // the last one asks
    };
    std::vector<Case> cases = {
        {"repeated group column", {{kGroupList, "members", "id"}, {kGroupList, "members", "id"}}},
        {"order column not selected", {{kColumnsList, "members", "id"}, {kOrderList, "members", "name"}}},
        {"repeated order column",
         {{kColumnsList, "members", "id"}, {kOrderList, "members", "id"}, {kOrderList, "members", "id"}}},
    };
    // Two cases are added for each of the five targets, one asking through the join prompt and one
    // through a message box. With the three above that makes thirteen.
    for (const auto& target : kTableDropTargets) {
        cases.push_back({std::string("join on ") + target.list,
                         {{target.of, "members", "id"}, {target.of, "bookings", "number"}}});
        cases.push_back({std::string("unknown table on ") + target.list,
                         {{target.of, "members", "id"}, {target.of, "ghosts", "id"}}});
    }
    const Catalog catalog = Catalogs().front();
    AcceptUnjoinedTables accept;
    CSearchActionWindow* editor = nullptr;
    int asked = 0;
    // Each question is answered once the editor has closed and the events have run.
    const auto closeEditor = [&] {
        ++asked;
        // The pointer is cleared before the close, so a second question would be counted without
        // closing the same editor again. The loop also reads it to see whether the editor is still
        // open.
        if (CSearchActionWindow* closing = std::exchange(editor, nullptr)) closing->CloseFrame();
        RunEventsWhileAsking();
    };
    // Message boxes and the join prompt both lead to closeEditor, so a single count covers either
    // kind of question. The earlier responder is kept and put back at the end of the test.
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        closeEditor();
        return IDOK;
    });
    int opened = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.question);
        editor = OpenNew(QStringLiteral("Closed_%1").arg(++opened));
        ASSERT_NE(editor, nullptr);
        // The item is fetched while the editor is open, since the checks after the close need it
        // and the editor pointer is null by then.
        CActionItem* item = editor->GetActionItem();
        asked = 0;
        // Replaced before each drop of a known table, so the answer in force belongs to the drop
        // about to be made.
        std::optional<ModalAnswer<CPromptJoinDlg>> join;
        for (const Drop& drop : each.drops) {
            ASSERT_NE(editor, nullptr) << "closed before its last drop";
            QWidget* list = drop.on(*editor->Sheet());
            if (QString(drop.table) == "ghosts") {
                DropUnknownTable(list, catalog);
                // The unknown table is refused through a message box, so this drop needs no answer
                // for the join prompt.
                continue;
            }
            SelectInPane(catalog, drop.table, {drop.column});
            // Posted now, so that the answer finds the question this drop asks open.
            join.emplace([&](CPromptJoinDlg& prompt) {
                // Closing the editor and running events may destroy the prompt. The guarded
                // pointer turns null in that case, and accept is called just when the prompt is
                // still there.
                const QPointer<CPromptJoinDlg> open(&prompt);
                closeEditor();
                if (open != nullptr) open->accept();
            });
            DropOn(list, QPoint(5, 200));
        }
        // Exactly one question in the whole case: it shows that the earlier drops asked nothing
        // and that the last one asked nothing more after the editor was gone.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(item->GetEditorWindow(), nullptr);
        FlushDeletes();
        // At most what the drops before the question brought.
        for (const QString& table : StoredTables(item)) EXPECT_EQ(table, catalog.Qualified("members"));
        for (const QString& column : StoredCatalog(item))
            EXPECT_EQ(column, catalog.Qualified("members") + ".id");
    }
    SetMessageBoxResponder(previous);
}

TEST_F(SearchEditorTest, AnotherDataSourceKeepsTablesAndCatalogAndTheLastColumnGoneClearsTheDataSource) {
    const Catalog catalog = Catalogs().back();
    CSearchActionWindow* editor = OpenNew("Kept");
    ASSERT_NE(editor, nullptr);
    DropCriteria(editor, catalog, "members", {"id", "name"});
    CActionItem* item = editor->GetActionItem();
    editor->SaveAction();
    ASSERT_EQ(StoredTables(item), QStringList{catalog.Qualified("members")});
    // Kept for comparison: the store made under the other data source has to leave exactly these
    // two names.
    const QStringList catalogNames = StoredCatalog(item);
    ASSERT_EQ(catalogNames.size(), 2);

    CDSPref otherSource = other_->Descriptor();
    ASSERT_TRUE(OpenAndWait(*pane_, otherSource));
    CCriteriaGridListCtrl* grid = editor->Sheet()->CriteriaPage()->Grid();
    // The edit gives the next store something to write while the other data source is current. The
    // value arrives as 7 though the tables and the catalog stay as they were.
    grid->SetCellText(0, CCriteriaGridListCtrl::kValue, "7");
    editor->SaveAction();
    EXPECT_EQ(StoredTables(item), QStringList{catalog.Qualified("members")});
    EXPECT_EQ(StoredCatalog(item), catalogNames);
    // Stored rows count from 1 and grid rows from 0, so grid row 0 is read back as row 1.
    EXPECT_EQ(Stored(item, search_property::kValue, 1), "7");

    // Deleting every criterion, with no column selected, frees the action from its data source.
    MakeCurrent(catalog);
    ASSERT_TRUE(Focus(grid));
    // Row -1 stands for all rows, so the one deletion below empties the grid.
    grid->SetRowSelected(-1, true);
    // The deletion asks for confirmation, so the answer is Yes around it and goes back to No
    // afterwards, for any question that follows.
    boxes_.answer = IDYES;
    ASSERT_EQ(grid->DeleteSelection(0), 0);
    DeliverPosted();
    boxes_.answer = IDNO;
    // No SaveAction comes between the deletion and this check: the data source is released by the
    // deletion and the posted work that follows it.
    EXPECT_EQ(DataSourceOf(item), "");
    EXPECT_TRUE(editor->Sheet()->JoinsPage()->Tables().isEmpty());
}

// Catalog entries of a table the data source lacks would be stored as custom columns: with any table
// missing, 'tabl' and 'cols' stay as stored, whichever table comes last.
TEST_F(SearchEditorTest, AMissingTableLeavesTablesAndCatalogEvenWhenTheLastTableIsFound) {
    const Catalog catalog = Catalogs()[0];
    MakeCurrent(catalog);  // the rows take their tables from the catalog as they load
    CActionItem* item = Add(action_type::kSearch, "Partly");
    auto* specification = dynamic_cast<TSearchSpecification*>(item->GetSpecification());
    CCriteriaArray criteria;
    // The missing table comes first and the found one last, so a check that went by the last table
    // alone would wrongly let the store rewrite the lists.
    for (const auto& [table, column] : {std::pair{"ghosts", "id"}, std::pair{"members", "id"}}) {
        CriterionRecord record{};
        WriteField(record.column, column);
        WriteField(record.table, table);
        WriteField(record.operatorCode, "iseq");
        criteria.Add(record);
    }
    specification->SetCriteria(&criteria);
    // The stored table old is used by no criterion. A list rebuilt from the criteria would lose
    // it, which makes it a marker for whether the list was left alone.
    CTextArray tables;
    tables.Add(new CText("old"));
    specification->SetTables(&tables);
    // The catalog gives the unknown table's row its table as it loads.
    AddFieldValue(specification->ColumnInfo(), "ghosts", "id", int32_t(FourCC("vcha")));
    AddFieldValue(specification->ColumnInfo(), "old", "kept", -1);
    CSearchActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    MakeCurrent(catalog);
    // An edited criterion has the query stored: its tables are checked and kept.
    ASSERT_TRUE(editor->Sheet()->ActivatePage(editor->Sheet()->CriteriaPage()));
    editor->Sheet()->CriteriaPage()->Grid()->SetCellText(0, CCriteriaGridListCtrl::kValue, "7");
    // The two tables have no join, so the store lists them. The list is accepted to let the store
    // go on to the part under test.
    ModalAnswer<CNotJoinedTablesDlg> unjoined([](CNotJoinedTablesDlg& dialog) { dialog.accept(); });
    editor->SaveAction();
    EXPECT_EQ(unjoined.shown, 1);
    EXPECT_EQ(Stored(item, search_property::kValue, 1), "7");
    EXPECT_EQ(StoredTables(item), QStringList{"old"});
    // The catalog still lacks members.id although a criterion uses that column, and still holds
    // old.kept although none does: the edited value was stored and the catalog was not rebuilt.
    EXPECT_EQ(StoredCatalog(item), (QStringList{"ghosts.id", "old.kept"}));
}

TEST_F(SearchEditorTest, ResultsHtmlNamingUnselectedColumnsWarnsOncePerStore) {
    const Catalog catalog = Catalogs()[0];
    CSearchActionWindow* editor = OpenNew("Listed");
    ASSERT_NE(editor, nullptr);
    SelectInPane(catalog, "members", {"id"});
    DropOn(editor->Sheet()->SelectionPage()->ColumnsList());
    ASSERT_EQ(editor->Sheet()->SelectionPage()->SelectedColumns().size(), 1);
    // With members.id alone selected, a reference matches whatever its case. The second row names
    // two unselected columns and still warns once, and a column tag without a name counts as
    // unknown.
    const struct {
        const char* html;
        int warnings;
    } cases[] = {
        {"<@COLUMN NAME='Members.ID'>", 0},
        {"<@COLUMN 'members.id'> <@COLUMN NAME='members.name'> <@COLUMN NAME='members.city'>", 1},
        {"<@COLUMN>", 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.html);
        // The HTML goes straight into the specification, past the editor, so the check has to read
        // it from there at the store.
        SpecOf(editor)->SetResultsHtml(CText(each.html));
        boxes_.texts.clear();
        editor->SaveAction();
        EXPECT_EQ(boxes_.texts.size(), each.warnings);
        if (!boxes_.texts.isEmpty()) {
            EXPECT_TRUE(
                boxes_.texts[0].startsWith("There were unknown column references in the Results HTML"));
        }
    }
}

TEST_F(SearchEditorTest, CriteriaPageTrimsSeparatorsAndMapsFindHits) {
    const Catalog catalog = Catalogs()[0];
    CSearchActionWindow* editor = OpenNew("Trimmed");
    ASSERT_NE(editor, nullptr);
    DropCriteria(editor, catalog, "members", {"id", "name"});
    CCriteriaGridListCtrl* grid = editor->Sheet()->CriteriaPage()->Grid();
    grid->SelectRow(1, -1);
    // With row 1 selected the separator goes in above it, between the two criteria. Once the
    // selection is cleared, the next two are added at the end, giving five rows in all.
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);  // between
    grid->clearSelection();
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);  // two trailing
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);
    ASSERT_EQ(grid->RowCount(), 5);
    editor->SaveAction();
    // The store removes the two trailing separators from the grid itself, not just from what is
    // stored, and leaves the one between the criteria. Five rows become three.
    EXPECT_EQ(GridColumn(grid, CCriteriaGridListCtrl::kColumn),
              (QStringList{"members.id", "", "members.name"}));
    EXPECT_EQ(editor->Sheet()->CriteriaPage()->Rows().size(), 3);
    // Row 3 is the last criterion once the separators are gone, and its conjunction is stored
    // empty.
    EXPECT_EQ(Stored(editor->GetActionItem(), search_property::kConjunction, 3), "");

    // A hit in an operator shows on the Criteria page, one in the start row on the Results page.
    CActionMatch hit;
    // The hit names stored row 3, counted from 1 with the separator included, which is grid row 2.
    hit.SetProperty(search_property::kOperator, 3);
    // Another page is put in front first; otherwise the check could pass without ShowFoundText
    // turning any page.
    editor->Sheet()->ActivatePage(editor->Sheet()->JoinsPage());
    editor->ShowFoundText(hit);
    EXPECT_EQ(editor->Sheet()->GetActivePage(), editor->Sheet()->CriteriaPage());
    EXPECT_EQ(grid->CurrentRow(), 2);
    hit.SetProperty(search_property::kStartRow, -1);
    // The match covers one character from position 0, which in the field's default start row is
    // the whole text.
    hit.SetMatch(0, 1);
    editor->ShowFoundText(hit);
    EXPECT_EQ(editor->Sheet()->GetActivePage(), editor->Sheet()->ResultsPage());
    EXPECT_EQ(editor->Sheet()->ResultsPage()->StartEdit()->selectedText(), "1");
    CActionMatch match;
    editor->Sheet()->ActivatePage(editor->Sheet()->SelectionPage());
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetPropertyId(), search_property::kConjunction);
}

TEST_F(SearchEditorTest, ResultsPageNormalisesTheStartRowAndSummariesTurnOffRowsAndFlags) {
    const Catalog catalog = Catalogs()[0];
    CSearchActionWindow* editor = OpenNew("Limits");
    ASSERT_NE(editor, nullptr);
    TSearchSpecification* specification = SpecOf(editor);
    CSearchActionSheet* sheet = editor->Sheet();
    CResultsPage* page = sheet->ResultsPage();
    ASSERT_TRUE(sheet->ActivatePage(page));
    // An empty start row and one of nothing but zeros show as 1, and spaces around a number go.
    // Text that is not a number, such as the argument tag, is shown as it stands.
    const struct {
        const char* stored;
        const char* shown;
    } starts[] = {{"", "1"}, {"000", "1"}, {" 25 ", "25"}, {"<@ARG s>", "<@ARG s>"}};
    for (const auto& start : starts) {
        specification->SetStartRow(CText(start.stored));
        // The page is loaded directly, so each row tests the reading of the stored value without a
        // store in between.
        page->LoadSpecification(specification);
        EXPECT_EQ(page->StartEdit()->text(), start.shown) << start.stored;
    }

    // No Maximum empties and disables the number; an empty number stores no maximum.
    const CText limit("25");
    specification->SetMaxMatches(&limit);
    page->LoadSpecification(specification);
    EXPECT_TRUE(page->IsLimited());
    static_cast<QRadioButton*>(FindControl(page, CResultsPage::kNoMaximumButton))->click();
    EXPECT_EQ(page->LimitEdit()->text(), "");
    EXPECT_FALSE(page->LimitEdit()->isEnabled());
    static_cast<QCheckBox*>(FindControl(page, CResultsPage::kDistinctCheck))->click();
    static_cast<QCheckBox*>(FindControl(page, CResultsPage::kTotalCheck))->click();
    editor->SaveAction();
    CText stored;
    specification->GetMaxMatches(stored);
    EXPECT_TRUE(stored.IsEmpty());
    // Both flags are stored as 1 here, so the zeros expected at the end of the test can come from
    // nothing but the second store.
    EXPECT_EQ(specification->GetDistinctRows(), 1);
    EXPECT_EQ(specification->GetTotalRows(), 1);

    // Summaries of groups over a selected column: start row, distinct and total are off and stored 0.
    sheet->ActivatePage(sheet->SelectionPage());
    SelectInPane(catalog, "members", {"city"});
    DropOn(sheet->SelectionPage()->ColumnsList());
    sheet->SelectionPage()->ChooseSelectType(CSelectionPage::kSummariesOfGroups);
    // The select type is chosen on another page, so the Results page is turned to again before its
    // controls are looked at.
    ASSERT_TRUE(sheet->ActivatePage(page));
    EXPECT_FALSE(page->StartEdit()->isEnabled());
    EXPECT_EQ(page->StartEdit()->text(), "");
    EXPECT_FALSE(FindControl(page, CResultsPage::kDistinctCheck)->isEnabled());
    EXPECT_FALSE(FindControl(page, CResultsPage::kTotalCheck)->isEnabled());
    editor->SaveAction();
    // The loop above left an argument tag as the start row, so an empty text here means the store
    // cleared it and did not merely find nothing to write.
    specification->GetStartRow(stored);
    EXPECT_TRUE(stored.IsEmpty());
    EXPECT_EQ(specification->GetDistinctRows(), 0);
    EXPECT_EQ(specification->GetTotalRows(), 0);
}

TEST_F(SearchEditorTest, TurningThePagesNeverMarksTheFileModified) {
    CActionItem* item = Add(action_type::kSearch, "Quiet");
    auto* specification = dynamic_cast<TSearchSpecification*>(item->GetSpecification());
    // The start row and the maximum are set to values other than the defaults, so a page that
    // wrote its defaults back on being shown would be noticed.
    specification->SetStartRow(CText("5"));
    const CText limit("10");
    specification->SetMaxMatches(&limit);
    CSearchActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    // The save clears the modified mark that adding the action and filling it may have left, so
    // the page turns begin from an unmodified file.
    ASSERT_TRUE(RunCommand(editor, FrameworkIds::ID_FILE_SAVE));
    EXPECT_TRUE(AllWritesEnded());
    ASSERT_FALSE(owner_->IsModified());
    CSearchActionSheet* sheet = editor->Sheet();
    for (CSearchActionPage* page : sheet->Pages()) ASSERT_TRUE(sheet->ActivatePage(page));
    sheet->ActivatePage(sheet->SelectionPage());
    EXPECT_FALSE(owner_->IsModified());
    sheet->ActivatePage(sheet->ResultsPage());
    // QLineEdit's setText emits textChanged but not textEdited, so this check covers an editor
    // that marks the file on textChanged.
    sheet->ResultsPage()->StartEdit()->setText("6");
    EXPECT_TRUE(owner_->IsModified()) << "the user's edit does";
}

TEST_F(SearchEditorTest, AReadOnlyFileKeepsTheStoredStartRow) {
    CActionItem* item = Add(action_type::kSearch, "Viewed");
    // The start row is an argument tag rather than a number, so a default or a shown text stored
    // in its place could not be mistaken for it.
    dynamic_cast<TSearchSpecification*>(item->GetSpecification())->SetStartRow(CText("<@ARG first>"));
    CSearchActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    CActionItem* saved = SaveCloseAndReopen(editor, "Viewed");
    ASSERT_NE(saved, nullptr);
    // The file turns read-only before this editor is opened, so the page is loaded for viewing
    // from the start.
    MakeFileReadOnly();
    CSearchActionWindow* viewer = Open(saved);
    ASSERT_NE(viewer, nullptr);
    viewer->RefreshEditable(false);
    viewer->Sheet()->ActivatePage(viewer->Sheet()->ResultsPage());
    EXPECT_EQ(viewer->Sheet()->ResultsPage()->StartEdit()->text(), "");
    // IsCreated is asked first because a page that was not turned to may have no grid yet. The
    // check holds for such a page as well as for one whose grid is disabled.
    EXPECT_FALSE(viewer->Sheet()->CriteriaPage()->IsCreated() &&
                 viewer->Sheet()->CriteriaPage()->Grid()->isEnabled());
    // The field is empty while the specification holds the tag. A store that took the field's text
    // would erase the start row, so this save has to leave it alone.
    viewer->SaveAction();
    CText start;
    dynamic_cast<TSearchSpecification*>(saved->GetSpecification())->GetStartRow(start);
    EXPECT_EQ(TextToString(start), "<@ARG first>");
}

TEST(SearchSummaryColumn, SplitsTheSummaryFunctionsOnly) {
    // This test has no fixture behind it, so it registers the control resources itself before the
    // splitting is called.
    RegisterControlResources();
    // The text after the last dot is the column and what stands before it the table, with a
    // leading DISTINCT dropped. A table passed in is kept: orders stays and does not become
    // dbo.orders. A function that is no summary, a lower-case name and a bare bracket leave both
    // texts unchanged.
    const struct {
        const char* column;
        const char* table;
        const char* splitColumn;
        const char* splitTable;
    } cases[] = {
        {"SUM(DISTINCT dbo.orders.amount)", "", "amount", "dbo.orders"},
        {"COUNT(orders.id)", "", "id", "orders"},
        {"MAX(dbo.orders.amount)", "orders", "amount", "orders"},
        {"LEN(name)", "", "LEN(name)", ""},
        {"sum(orders.amount)", "", "sum(orders.amount)", ""},
        {"(amount)", "", "(amount)", ""},
    };
    for (const auto& each : cases) {
        // The split rewrites both strings in place, so each row works on its own copies and the
        // table of cases stays as it is.
        QString column = each.column, table = each.table;
        CSearchActionWindow::SplitSummaryColumn(column, table);
        EXPECT_EQ(column, each.splitColumn) << each.column;
        EXPECT_EQ(table, each.splitTable) << each.column;
    }
}

// A new user's editor with the sample data source, for the picture of a Search over two joined tables.
class SearchSampleTest : public SearchEditorTest {
  protected:
    void SetUp() override {
        OdbcDriversFolder();
        ASSERT_TRUE(user_.isValid());
        // The new user and the sample data source are in place before the base fixture is set up,
        // so what that starts finds them.
        newUser_.emplace(user_.path());
        ASSERT_TRUE(OfferSampleDataSource());
        SearchEditorTest::SetUp();
    }
    void TearDown() override {
        // The base fixture is taken down while the new user is still in force, and the user is
        // given up afterwards, in the reverse order of SetUp.
        SearchEditorTest::TearDown();
        newUser_.reset();
    }

    // Declared before newUser_, the folder is destroyed after it, so it outlasts the object that
    // was given its path.
    QTemporaryDir user_;
    std::optional<NewOdbcUser> newUser_;
};

// Run by hand under Xvfb, alone, with VESSA_SCREENSHOT naming the image and with HOME, ODBCINI and the XDG
// folders in a temporary folder.
TEST_F(SearchSampleTest, DISABLED_ScreenshotOfSummariesOverTwoJoinedTables) {
    const Catalog sample{QString::fromLatin1(kSampleDataSourceName), QString()};
    // The picture is taken from the screen and not from the widget, so a splash still open could
    // appear in it.
    application_->Splash().Close();
    frame_->showNormal();
    frame_->setGeometry(0, 0, 900, 600);
    CSearchActionWindow* editor = OpenNew("Orders_by_city");
    ASSERT_NE(editor, nullptr);
    editor->ParentFrame()->setGeometry(10, 10, 620, 430);
    CSearchActionSheet* sheet = editor->Sheet();
    CSelectionPage* select = sheet->SelectionPage();
    SelectInPane(sample, "customers", {"city"});
    DropOn(select->ColumnsList());
    auto define = AnswerPrompt(1);
    SelectInPane(sample, "orders", {"order_id"});
    DropOn(select->ColumnsList());
    ASSERT_EQ(define->shown, 1);
    CJoinsGridListCtrl* joins = sheet->JoinsPage()->Grid();
    // The proposal puts the newly dropped order_id on the left. The edit is ended first, then the
    // column is changed to customer_id.
    joins->EndCellEdit(true);
    joins->SetCellText(0, CJoinsGridListCtrl::kLeftColumn, "customer_id");
    sheet->ActivatePage(select);
    select->ChooseSelectType(CSelectionPage::kSummariesOfGroups);
    select->SummaryGrid()->SetCellText(0, 0, "COUNT");
    select->SummaryGrid()->SetCellText(1, 0, "NONE");
    // A window that has not been exposed has nothing on the screen to grab, so the test waits for
    // that and for the Select page, then lets the pending painting happen.
    ASSERT_TRUE(WaitFor([&] { return frame_->windowHandle()->isExposed() && select->isVisible(); }));
    QCoreApplication::processEvents();
    const QRect shown = frame_->frameGeometry();
    // Window 0 is the whole screen, so the rectangle is in screen coordinates; frameGeometry
    // includes the title bar and borders.
    const QPixmap screen =
        frame_->screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
    // The image format follows from the file name's ending, so the variable has to name a file
    // with a known one. A failed save fails the test.
    ASSERT_TRUE(screen.save(qEnvironmentVariable("VESSA_SCREENSHOT")));
}

}  // namespace
