// The Delete, Insert, Update and Direct DBMS editors filled by drops from the Data Sources pane over real
// catalogs: a SQLite database (tables without owner) and, when the test script runs the server,
// PostgreSQL (tables owned by a schema; named apart from those other suites make in the same database).

#include "EditorWindowTestSupport.h"
#include "browser/BrowserTestSupport.h"

#include "actions/CustomSQLActionWindow.h"
#include "actions/DeleteActionWindow.h"
#include "actions/InsertActionWindow.h"
#include "actions/SQLActionPages.h"
#include "actions/SQLEdit.h"
#include "actions/UpdateActionWindow.h"
#include "browser/DataSourceView.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/ValueGridListCtrl.h"
#include "controls/resources/ControlIds.h"
#include "model/SearchEngine.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "platform/DialogControls.h"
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

namespace {

using namespace AppIds;

// A catalog of one kind: its data source in the pane and the owner its tables get.
struct Catalog {
    QString dsn;
    QString owner;  // empty for SQLite
    QString Qualified(const QString& table) const { return owner.isEmpty() ? table : owner + "." + table; }
};

// Delivers the messages posted so far (a table name the grids report, a drop).
void DeliverPosted() {
    QCoreApplication::sendPostedEvents(nullptr, 0);
}

QTreeWidgetItem* ChildLabelled(const QTreeWidgetItem* parent, const QString& label) {
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == label) return parent->child(i);
    return nullptr;
}

// The program with the editor registered, shop.vaf open, and the Data Sources pane over a SQLite catalog
// (and PostgreSQL when running) and a second SQLite catalog as the program's data-source browser.
template <typename Editor>
class DatabaseEditorTest : public EditorWindowTest<Editor> {
  protected:
    using Base = EditorWindowTest<Editor>;
    explicit DatabaseEditorTest(ResourceId id) : Base(id) {}

    void SetUp() override {
        OdbcDriversFolder();
        Base::SetUp();
        sqlite_ = std::make_unique<SqliteCatalog>(this->Folder());
        sqlite_->Run("CREATE TABLE members (id INTEGER, name VARCHAR(40), city VARCHAR(30))");
        sqlite_->Run("CREATE TABLE bookings (number INTEGER, customer INTEGER)");
        ASSERT_TRUE(QDir(this->Folder()).mkdir("other"));
        other_ = std::make_unique<SqliteCatalog>(this->Folder() + "/other");
        other_->Run("CREATE TABLE suppliers (id INTEGER)");
        pane_ = std::make_unique<CDataSourceView>();
        SetDataSourceBrowser(pane_.get());
    }
    void TearDown() override {
        Base::TearDown();
        SetDataSourceBrowser(nullptr);
        pane_.reset();
        other_.reset();
        sqlite_.reset();
    }

    // The catalogs to run over: SQLite always, PostgreSQL when the server runs.
    std::vector<Catalog> Catalogs() {
        std::vector<Catalog> catalogs{{sqlite_->dsn, QString()}};
        const OdbcDatabase postgres = PostgresDatabase();
        if (postgres.user.empty()) return catalogs;
        std::unique_ptr<TODBCDataSource> server = OpenDataSource(postgres);
        server->Execute(
            "CREATE TABLE IF NOT EXISTS members (id INTEGER, name VARCHAR(40), city VARCHAR(30))");
        server->Execute("CREATE TABLE IF NOT EXISTS bookings (number INTEGER, customer INTEGER)");
        CDSPref login;
        login.HostType = FourCC("odbc");
        login.Name = login.HostName = QString::fromLatin1(postgres.dsn);
        login.UID = QString::fromStdString(postgres.user);
        login.PWD = QString::fromStdString(postgres.password);
        if (pane_->OpenByDescriptor(login) == 1)
            catalogs.push_back({login.Name, QStringLiteral("public")});
        else
            ADD_FAILURE() << "PostgreSQL runs but its catalog did not load";
        return catalogs;
    }

    CDSPref Descriptor(const Catalog& catalog) const {
        for (const auto& record : pane_->Records())
            if (record->Name == catalog.dsn) return CDSPref().Assign(*record);
        return CDSPref();
    }
    // Makes the catalog's data source current (loading it) as opening an action of it would.
    void MakeCurrent(const Catalog& catalog) {
        CDSPref descriptor = Descriptor(catalog);
        ASSERT_TRUE(pane_->OpenDataSource(descriptor)) << catalog.dsn.toStdString();
    }
    // Selects columns of a table in the pane (a whole table for no columns).
    void SelectInPane(const Catalog& catalog, const QString& table, const QStringList& columns) {
        MakeCurrent(catalog);
        QTreeWidgetItem* node = nullptr;
        QTreeWidgetItem* folder = pane_->Folder(FourCC("odbc"));
        for (int i = 0; i < folder->childCount(); ++i)
            if (pane_->RecordOf(folder->child(i))->Name == catalog.dsn) node = folder->child(i);
        ASSERT_NE(node, nullptr);
        node->setExpanded(true);
        QTreeWidgetItem* tableItem = ChildLabelled(node, table);
        ASSERT_NE(tableItem, nullptr) << table.toStdString();
        tableItem->setExpanded(true);
        pane_->clearSelection();
        if (columns.isEmpty()) tableItem->setSelected(true);
        for (const QString& column : columns) {
            QTreeWidgetItem* item = ChildLabelled(tableItem, column);
            ASSERT_NE(item, nullptr) << column.toStdString();
            item->setSelected(true);
        }
    }
    // The pane's drag of its selection dropped on the target at the point, as the drop protocol delivers it.
    LRESULT DropOn(QWidget* target, QPoint point = QPoint(5, 5)) {
        std::unique_ptr<CDataSourceDragList> payload = pane_->BuildDragPayload(target->mapToGlobal(point));
        EXPECT_NE(payload, nullptr);
        const LRESULT answer =
            SendWindowMessage(target, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
        DeliverPosted();
        return answer;
    }
    void DropColumns(QWidget* target, const Catalog& catalog, const QString& table,
                     const QStringList& columns) {
        SelectInPane(catalog, table, columns);
        DropOn(target, QPoint(5, 200));
    }
    // Saved, and closed before its file is: the editors below activate the program's window, which would
    // activate an editor left open on the closed file's action.
    CActionItem* SaveCloseAndReopen(Editor* editor, const QString& name) {
        EXPECT_TRUE(RunCommand(editor, FrameworkIds::ID_FILE_SAVE));
        editor->CloseFrame();
        FlushDeletes();
        return this->Reopen(name);
    }
    // Focus is real only while the program's window is active, which it becomes by a queued event.
    bool Focus(QWidget* widget) {
        this->frame_->activateWindow();
        widget->setFocus();
        return WaitFor([widget] { return QApplication::focusWidget() == widget; });
    }
    static QString DataSourceOf(CActionItem* item) { return item->GetDataSourceName(); }
    static QStringList GridColumn(const CGridListCtrl* grid, int column) {
        QStringList texts;
        for (int row = 0; row < grid->RowCount(); ++row) texts << grid->GetCellText(row, column);
        return texts;
    }
    static QString TableText(CTableActionWindow* editor) {
        return static_cast<QLabel*>(FindControl(editor, CTableActionWindow::kTableLabel))->text();
    }
    static QStringList StoredTables(CActionItem* item) {
        CTextArray tables;
        dynamic_cast<TSearchSpecification*>(item->GetSpecification())->GetTables(tables);
        QStringList names;
        for (uint32_t i = 0; i < tables.GetCount(); ++i) names << TextToString(*tables.GetAt(i));
        tables.DeleteAll();
        return names;
    }
    static QStringList StoredCatalog(CActionItem* item) {
        CColumnInfoArray& columns =
            dynamic_cast<TSearchSpecification*>(item->GetSpecification())->ColumnInfo();
        QStringList names;
        for (uint32_t i = 0; i < columns.GetCount(); ++i)
            names << QString::fromUtf8(columns.ElementAt(i)->table) + "." +
                         QString::fromUtf8(columns.ElementAt(i)->column);
        return names;
    }
    static QString Stored(CActionItem* item, int32_t property, int32_t row) {
        CText text;
        item->GetSpecification()->GetProperty(text, property, row);
        return QString::fromUtf8(text.GetText(), text.GetCharacterCount());
    }

    std::unique_ptr<SqliteCatalog> sqlite_;
    std::unique_ptr<SqliteCatalog> other_;  // another data source the pane may be on
    std::unique_ptr<CDataSourceView> pane_;
};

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

TEST_F(DeleteEditorTest, DroppedColumnsFillTheCriteriaAndGiveTheActionTheirTableAndDataSource) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        boxes_.texts.clear();
        const QString name = "Remove_" + catalog.dsn;
        CDeleteActionWindow* editor = Open(Add(action_type::kDelete, name));
        ASSERT_NE(editor, nullptr);
        DropColumns(editor->Grid(), catalog, "members", {"id", "city"});
        EXPECT_EQ(GridColumn(editor->Grid(), CCriteriaGridListCtrl::kColumn),
                  (QStringList{"members.id", "members.city"}));
        EXPECT_EQ(GridColumn(editor->Grid(), CCriteriaGridListCtrl::kConjunction), (QStringList{"", "and "}));
        EXPECT_EQ(GridColumn(editor->Grid(), CCriteriaGridListCtrl::kQuoteValue),
                  (QStringList{"false", "true"}));
        EXPECT_EQ(TableText(editor), catalog.Qualified("members"));
        EXPECT_EQ(DataSourceOf(editor->GetActionItem()), catalog.dsn);

        // A second table, and another data source, are refused.
        DropColumns(editor->Grid(), catalog, "bookings", {"number"});
        ASSERT_EQ(boxes_.texts.size(), 1);
        EXPECT_EQ(boxes_.texts[0], "This action may be performed on only one table at a time.");
        SelectInPane(catalog, "members", {"name"});
        std::unique_ptr<CDataSourceDragList> payload =
            pane_->BuildDragPayload(editor->Grid()->mapToGlobal(QPoint(5, 5)));
        CDSPref foreign;
        foreign.HostType = FourCC("odbc");
        foreign.Name = foreign.HostName = "VessaOtherSource";
        payload->SetDataSource(&foreign);
        SendWindowMessage(editor->Grid(), WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
        ASSERT_EQ(boxes_.texts.size(), 2);
        EXPECT_TRUE(boxes_.texts[1].startsWith("Cannot make a join from the two different data sources"));
        EXPECT_EQ(editor->Grid()->RowCount(), 2);

        // Saved: the owner-qualified table, the criteria and the typed catalog.
        editor->Grid()->SetCellText(0, CCriteriaGridListCtrl::kValue, "<@ARG id>");
        CActionItem* reopened = SaveCloseAndReopen(editor, name);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(StoredTables(reopened), QStringList{catalog.Qualified("members")});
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
        EXPECT_EQ(dynamic_cast<CCriteriaInfo*>(again->Rows()[0])->GetQualifier(), catalog.owner);

        // Deleting every row clears the table and the action's data source.
        ASSERT_TRUE(Focus(again->Grid()));
        again->Grid()->SetRowSelected(-1, true);
        boxes_.answer = IDYES;
        ASSERT_EQ(again->Grid()->DeleteSelection(0), 0);
        DeliverPosted();
        boxes_.answer = IDNO;
        EXPECT_EQ(TableText(again), "");
        EXPECT_EQ(DataSourceOf(reopened), "");
        again->CloseFrame();
        FlushDeletes();
    }
}

TEST_F(DeleteEditorTest, StoringWithAnotherDataSourceKeepsTableAndCatalogAndTrimsSeparators) {
    const Catalog catalog = Catalogs()[0];
    CDeleteActionWindow* editor = Open(Add(action_type::kDelete, "Purge"));
    ASSERT_NE(editor, nullptr);
    DropColumns(editor->Grid(), catalog, "members", {"id", "name"});
    CCriteriaGridListCtrl* grid = editor->Grid();
    grid->SelectRow(1, -1);
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);
    grid->clearSelection();
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);  // a trailing one
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_TRUE(RunCommand(editor, FrameworkIds::ID_FILE_SAVE));
    EXPECT_EQ(grid->RowCount(), 3) << "the grid shows the rows that remain";
    EXPECT_EQ(editor->Rows().size(), 3);
    EXPECT_EQ(GridColumn(grid, CCriteriaGridListCtrl::kColumn),
              (QStringList{"members.id", "", "members.name"}));
    CActionItem* item = editor->GetActionItem();
    EXPECT_EQ(StoredTables(item), QStringList{"members"});

    // The browser on another data source: the criteria are stored, 'tabl' and 'cols' stay.
    CDSPref otherSource = other_->Descriptor();
    ASSERT_TRUE(pane_->OpenDataSource(otherSource));
    grid->SetCellText(0, CCriteriaGridListCtrl::kValue, "7");
    editor->SaveAction();
    EXPECT_EQ(StoredTables(item), QStringList{"members"});
    const QStringList catalogNames = StoredCatalog(item);
    ASSERT_EQ(catalogNames.size(), 3);
    EXPECT_EQ(catalogNames[0], "members.id");
    EXPECT_EQ(Stored(item, search_property::kValue, 1), "7");
}

TEST_F(InsertEditorTest, ValuesComeFromDropsOnceEachAndAreStored) {
    const Catalog catalog = Catalogs().back();
    CActionItem* item = Add(action_type::kInsert, "Add_customer");
    CInsertActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    DropColumns(editor->Grid(), catalog, "members", {"id", "name"});
    DropColumns(editor->Grid(), catalog, "members", {"id", "name", "city"});
    EXPECT_EQ(GridColumn(editor->Grid(), CValueGridListCtrl::kColumn), (QStringList{"id", "name", "city"}));
    EXPECT_EQ(std::count(boxes_.texts.begin(), boxes_.texts.end(),
                         "Columns dragged into the list must be unique in the list."),
              1);
    EXPECT_EQ(TableText(editor), catalog.Qualified("members"));
    editor->Grid()->SetCellText(1, CValueGridListCtrl::kValue, "<@ARG name>");

    CActionMatch match;
    match.SetProperty(value_property::kQuoteValue, 3);
    editor->ShowFoundText(match);
    EXPECT_EQ(editor->Grid()->CurrentRow(), 2);
    editor->ReplaceFoundText(match, "false", "false");
    EXPECT_EQ(editor->Grid()->GetCellText(2, CValueGridListCtrl::kQuoteValue), "false");

    CActionItem* reopened = SaveAndReopen(editor, "Add_customer");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(StoredTables(reopened), QStringList{catalog.Qualified("members")});
    EXPECT_EQ(Stored(reopened, value_property::kValue, 2), "<@ARG name>");
    EXPECT_EQ(Stored(reopened, value_property::kQuoteValue, 1), "false");
    EXPECT_EQ(Stored(reopened, value_property::kQuoteValue, 3), "false");
    EXPECT_EQ(StoredCatalog(reopened).size(), 3);
}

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
        DropColumns(editor->ValueGrid(), catalog, "bookings", {"number"});
        EXPECT_EQ(editor->ValueGrid()->RowCount(), 2) << "one table";

        // The focused grid decides what a find searches.
        CActionMatch match;
        ASSERT_TRUE(Focus(editor->CriteriaGrid()));
        ASSERT_TRUE(editor->GetFindContext(match, true));
        EXPECT_EQ(match.GetPropertyId(), search_property::kConjunction);
        ASSERT_TRUE(Focus(editor->ValueGrid()));
        ASSERT_TRUE(editor->GetFindContext(match, true));
        EXPECT_EQ(match.GetPropertyId(), value_property::kValue);

        CActionItem* reopened = SaveCloseAndReopen(editor, name);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(StoredTables(reopened), QStringList{catalog.Qualified("members")});
        EXPECT_EQ(StoredCatalog(reopened).size(), 3);
        MakeCurrent(catalog);
        CUpdateActionWindow* again = Open(reopened);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->CriteriaRows().size(), 1);
        EXPECT_EQ(again->ValueRows().size(), 2);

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

TEST_F(DirectDbmsEditorTest, SqlIsStoredWithCrAndShownWithCrLf) {
    CActionItem* item = Add(action_type::kDirectDbms, "Raw");
    auto* custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
    const CText sql("select id\rfrom members");
    custom->SetSql(&sql);
    // Not following shop.vaf's default data source (which has a name): an ODBC action naming none.
    custom->SetDataSourceType(FourCC("odbc"));
    ModalAnswer<QDialog> choose([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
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

TEST_F(DirectDbmsEditorTest, OverwriteModeReplacesInsideALineAndEnterMovesOn) {
    CActionItem* item = Add(action_type::kDirectDbms, "Typed");
    ModalAnswer<QDialog> choose([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    CSQLEditField* edit = editor->Sheet()->SqlPage()->Edit();
    edit->setPlainText("abcd\nefgh");
    const auto key = [edit](int code, const QString& text = QString(), Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(edit, &press);
    };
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
    caret(4);
    key(Qt::Key_Y, "y");
    EXPECT_EQ(edit->toPlainText(), "axcdy\nefgh") << "appends at its end";
    caret(2);
    key(Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(), "axcdy\nefgh") << "no line break";
    EXPECT_EQ(edit->textCursor().blockNumber(), 1);
    EXPECT_EQ(edit->textCursor().positionInBlock(), 0);
    QApplication::clipboard()->clear();  // what earlier tests copied would be pasted
    key(Qt::Key_Insert, QString(), Qt::ShiftModifier);
    EXPECT_FALSE(edit->Edit()->IsInsertMode()) << "Shift+Insert pastes";
    key(Qt::Key_Insert);
    EXPECT_TRUE(edit->Edit()->IsInsertMode());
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
    at.setPosition(7);
    const QPoint point = edit->cursorRect(at).center();

    SelectInPane(catalog, "members", {"id", "name"});
    // The pane posts the drop to the field under the pointer and each of its parents; the window takes it.
    DropOn(editor, edit->viewport()->mapTo(editor, point));
    EXPECT_EQ(edit->toPlainText(), "select id,name from members");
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
    SendWindowMessage(editor, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
    EXPECT_EQ(DataSourceOf(item), catalog.dsn);
}

TEST_F(DirectDbmsEditorTest, ResultLimitsAndTheStartRow) {
    CActionItem* item = Add(action_type::kDirectDbms, "Limited");
    auto* custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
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
        page->Load(custom);
        EXPECT_EQ(page->StartEdit()->text(), start.shown) << start.stored;
    }
    const CText limit("25");
    custom->SetMaxMatches(&limit);
    page->Load(custom);
    EXPECT_EQ(page->LimitEdit()->text(), "25");
    EXPECT_TRUE(page->IsLimited());
    static_cast<QRadioButton*>(FindControl(page, CSQLActionResultsPage::kNoMaximumButton))->click();
    EXPECT_EQ(page->LimitEdit()->text(), "");
    EXPECT_FALSE(page->LimitEdit()->isEnabled());
    editor->SaveAction();
    CText stored;
    custom->GetMaxMatches(stored);
    EXPECT_TRUE(stored.IsEmpty());
}

TEST_F(DirectDbmsEditorTest, AReadOnlyFileKeepsTheStoredStartRow) {
    CActionItem* item = Add(action_type::kDirectDbms, "Kept");
    auto* custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
    custom->SetStartRow(CText("<@ARG first>"));
    ModalAnswer<QDialog> choose([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    CActionItem* saved = SaveAndReopen(editor, "Kept");
    ASSERT_NE(saved, nullptr);
    MakeFileReadOnly();
    ModalAnswer<QDialog> none([](QDialog& dialog) { dialog.reject(); });
    CCustomSQLActionWindow* viewer = Open(saved);
    ASSERT_NE(viewer, nullptr);
    viewer->RefreshEditable(false);
    viewer->Sheet()->SetActivePage(CCustomSQLActionSheet::kResultsPage);
    EXPECT_EQ(viewer->Sheet()->ResultsPage()->StartEdit()->text(), "") << "shows nothing";
    viewer->SaveAction();
    CText start;
    dynamic_cast<TCustomSpecification*>(saved->GetSpecification())->GetStartRow(start);
    EXPECT_EQ(TextToString(start), "<@ARG first>");
}

}  // namespace
