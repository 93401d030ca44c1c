#include "EditorSweepSupport.h"
#include "shell/HeldWrites.h"
#include "model/FieldTestSupport.h"
#include "browser/BrowserTestSupport.h"
#include "browser/DataSourcePaneSupport.h"

#include "actions/CustomSQLActionWindow.h"
#include "actions/DeleteActionWindow.h"
#include "actions/InsertActionWindow.h"
#include "actions/SearchActionWindow.h"
#include "actions/UpdateActionWindow.h"
#include "app/ActionEditors.h"
#include "browser/DataSourceView.h"
#include "browser/resources/BrowserIds.h"
#include "controls/JoinDialogs.h"
#include "model/ApplicationFileFormat.h"
#include "model/FourCC.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "shell/DocTemplates.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <functional>

namespace {

const QSet<int32_t> kDatabaseActionTypes{action_type::kSearch, action_type::kInsert, action_type::kUpdate,
                                         action_type::kDelete, action_type::kDirectDbms};

SelectColumnRecord Selected(const char* column, const char* table, const char* alias = "") {
    SelectColumnRecord record{};
    Put(record.column, column);
    Put(record.table, table);
    Put(record.alias, alias);
    return record;
}

CriterionRecord Criterion(const char* conjunction, const char* column, const char* table, const char* code,
                          const char* value) {
    CriterionRecord record{};
    Put(record.conjunction, conjunction);
    Put(record.column, column);
    Put(record.table, table);
    Put(record.operatorCode, code);
    Put(record.value, value);
    Put(record.nullIfEmpty, "false");
    Put(record.includeIfEmpty, "false");
    Put(record.quoteValue, "true");
    return record;
}

OrderRecord Ordered(const char* column, const char* table, const char* ascending) {
    OrderRecord record{};
    Put(record.column, column);
    Put(record.table, table);
    Put(record.ascending, ascending);
    return record;
}

GroupByRecord Grouped(const char* column, const char* table) {
    GroupByRecord record{};
    Put(record.column, column);
    Put(record.table, table);
    return record;
}

ValueRecord Value(const char* column, const char* value) {
    ValueRecord record{};
    Put(record.column, column);
    Put(record.value, value);
    Put(record.nullIfEmpty, "false");
    Put(record.flagText, "true");
    Put(record.quoteValue, "true");
    return record;
}

void SetTables(TSearchSpecification& search, std::initializer_list<const char*> names) {
    CTextArray tables;
    for (const char* name : names) tables.Add(new CText(name));
    search.SetTables(&tables);
}

void SetCriteria(TSearchSpecification& search, std::initializer_list<CriterionRecord> records) {
    CCriteriaArray criteria;
    for (const CriterionRecord& record : records) criteria.Add(record);
    search.SetCriteria(&criteria);
}

void SetSelect(TSearchSpecification& search, std::initializer_list<SelectColumnRecord> records) {
    CSearchColumnArray select;
    for (const SelectColumnRecord& record : records) select.Add(record);
    search.SetSelectColumns(&select);
}

void SetValues(TInsertSpecification& insert, std::initializer_list<ValueRecord> records) {
    CValueArray values;
    for (const ValueRecord& record : records) values.Add(record);
    insert.SetValues(&values);
}

// The program with its action editors registered as it registers them.
class DatabaseEditorsSweepTest : public StartedAppTest {
  protected:
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        InstallActionEditors();
        StartedAppTest::SetUp();
        RegisterAppFileResources();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        RemoveActionEditors();
        SetApplicationFileViewFactory({});
    }

    MessageBoxRecorder boxes_;
    AcceptShownDialogs<CNotJoinedTablesDlg> unjoinedTables_;
    // Runs while each visited editor is open.
    std::function<void()> whileOpen_;
    CWinQueryDocument* Open(const QString& path) {
        return dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path));
    }
    static CActionsWindow* ActionsOf(CWinQueryDocument* file) {
        return dynamic_cast<CActionsWindow*>(file->GetView());
    }
    // The bytes the program saves the file with after its actions' editors were visited (or not).
    QByteArray SavedAfterVisits(const QString& path, bool visit, QStringList* visited = nullptr) {
        CWinQueryDocument* file = Open(path);
        EXPECT_NE(file, nullptr) << path.toStdString();
        if (file == nullptr) return {};
        if (visit) {
            const QStringList names =
                VisitEditorsWithoutEdits(*ActionsOf(file), *file, kDatabaseActionTypes, whileOpen_);
            if (visited != nullptr) *visited = names;
        }
        EXPECT_TRUE(file->DoFileSave()) << path.toStdString();
        EXPECT_TRUE(AllWritesEnded());
        file->OnCloseDocument();
        FlushDeletes();
        return FileBytes(path);
    }
    // Sweeps a copy of the file: the saved bytes are those a save without any visit gives (the original's,
    // unless the file format itself rewrites something). False when it holds no database action.
    bool Sweep(const QString& source) {
        const QString name = QFileInfo(source).fileName();
        const QString plain = WriteFile("plain-" + name, FileBytes(source));
        const QString swept = WriteFile("swept-" + name, FileBytes(source));
        const QByteArray expected = SavedAfterVisits(plain, false);
        QStringList visited;
        const QByteArray saved = SavedAfterVisits(swept, true, &visited);
        EXPECT_TRUE(saved == expected)
            << name.toStdString() << " changed by visiting " << visited.join(", ").toStdString();
        return !visited.isEmpty();
    }

    // The actions over tables no data source here can look up.
    QString MakeUnresolvableTablesFile() {
        return MakeTableActionsFile("unresolvable.vaf", "sales.orders", [](TSourceSpecification&) {});
    }
    // The actions of MakeTableActionsFile on the ODBC data source of the name, inserting into "orders".
    QString MakeTableActionsFileOn(const QString& name, const QString& dataSource) {
        const CText dsn(dataSource.toUtf8().constData());
        return MakeTableActionsFile(name, "orders", [&dsn](TSourceSpecification& action) {
            action.SetDataSourceType(FourCC("odbc"));
            action.SetDataSourceName(dsn);
            action.SetHost(dsn);
        });
    }
    // Actions of every database type (transactions too), with Search records of every select type and of
    // stored forms the editors would not write themselves, each placed on its data source by `place`. The
    // Insert goes into the insert table.
    QString MakeTableActionsFile(const QString& name, const char* insertTable,
                                 const std::function<void(TSourceSpecification&)>& place) {
        const QString path = WriteFile(name, FileBytes(ActionFixture("shop.vaf").c_str()));
        CWinQueryDocument* file = Open(path);
        EXPECT_NE(file, nullptr);
        CActionsWindow& actions = *ActionsOf(file);
        const auto specification = [&actions, &place](int32_t type, const char* name) {
            auto* made = dynamic_cast<TSourceSpecification*>(
                AddAction(actions, type, QString::fromLatin1(name))->GetSpecification());
            place(*made);
            return made;
        };

        auto* remove = dynamic_cast<TDeleteSpecification*>(specification(action_type::kDelete, "DeleteOld"));
        SetTables(*remove, {"customers"});
        SetCriteria(*remove, {Criterion("", "id", "customers", "iseq", "<@ARG id>"),
                              Criterion("or  ", "name", "customers", "nemp", "")});

        auto* insert =
            dynamic_cast<TInsertSpecification*>(specification(action_type::kInsert, "InsertOrder"));
        SetTables(*insert, {insertTable});
        SetValues(*insert, {Value("amount", "<@ARG amount>"), Value("region", "North")});

        auto* update = dynamic_cast<TUpdateSpecification*>(specification(action_type::kUpdate, "UpdateName"));
        SetTables(*update, {"customers"});
        SetCriteria(*update, {Criterion("", "id", "customers", "iseq", "<@ARG id>")});
        SetValues(*update, {Value("name", "<@ARG name>")});

        auto* normal = dynamic_cast<TSearchSpecification*>(specification(action_type::kSearch, "Listing"));
        SetTables(*normal, {"orders", "customers"});
        SetSelect(*normal, {Selected("amount", "orders"), Selected("name", "customers", "who")});
        SetCriteria(*normal, {Criterion("", "amount", "orders", "gthn", "<@ARG least>"),
                              Criterion("and ", "", "", "", ""),
                              Criterion("or  ", "region", "orders", "iseq", "North")});
        COrderInfoArray order;
        order.Add(Ordered("1", "", "false"));
        order.Add(Ordered("region", "orders", "true"));
        normal->SetOrderBy(&order);
        CJoinCriteriaArray joins;
        JoinRecord join{};
        Put(join.leftColumn, "customer");
        Put(join.leftTable, "orders");
        Put(join.rightColumn, "id");
        Put(join.rightTable, "customers");
        join.operatorCode = FourCC(" *= ");
        Put(join.joinType, "true");
        joins.Add(join);
        normal->SetJoins(&joins);
        const CText limit("25");
        normal->SetMaxMatches(&limit);
        normal->SetStartRow(CText("<@ARG _start>"));
        // Results naming a column the action does not select: a store that changes neither says nothing.
        normal->SetResultsHtml(CText("<@COLUMN NAME='orders.notes'>"));

        // A summary beside a plain column, and an order the summary type leaves out.
        auto* summary = dynamic_cast<TSearchSpecification*>(specification(action_type::kSearch, "Totals"));
        SetTables(*summary, {"orders"});
        SetSelect(*summary, {Selected("SUM(amount)", ""), Selected("region", "orders"),
                             Selected("COUNT(id)", "main.orders", "total")});
        order.RemoveAll();
        order.Add(Ordered("region", "orders", "true"));
        summary->SetOrderBy(&order);

        // Groups naming a column that is not selected, and a group criterion.
        auto* groups = dynamic_cast<TSearchSpecification*>(specification(action_type::kSearch, "ByRegion"));
        SetTables(*groups, {"orders"});
        SetSelect(*groups, {Selected("region", "orders"), Selected("COUNT(DISTINCT orders.id)", "")});
        CColumnReferenceArray grouped;
        grouped.Add(Grouped("region", "orders"));
        grouped.Add(Grouped("city", "orders"));
        groups->SetGroupBy(&grouped);
        CCriteriaArray having;
        having.Add(Criterion("", "SUM(orders.amount)", "", "gthn", "100"));
        groups->SetHaving(&having);
        order.RemoveAll();
        order.Add(Ordered("2", "", "false"));
        groups->SetOrderBy(&order);

        auto* custom = dynamic_cast<TCustomSpecification*>(specification(action_type::kDirectDbms, "Raw"));
        const CText sql("SELECT * FROM customers WHERE id = <@ARG id>");
        custom->SetSql(&sql);
        custom->SetStartRow(CText("<@ARG _start>"));

        specification(action_type::kBeginTransaction, "Begin");
        specification(action_type::kEndTransaction, "Commit");

        EXPECT_TRUE(file->DoFileSave());
        EXPECT_TRUE(AllWritesEnded());
        file->OnCloseDocument();
        FlushDeletes();
        return path;
    }
};

// The fixtures of the current version that hold database actions (older versions are converted by any save).
TEST_F(DatabaseEditorsSweepTest, UneditedDatabaseActionsOfEveryFixtureKeepTheirBytes) {
    for (const char* fixture : {"db-specs/database-actions.vaf", "builders/new-customer.vaf"})
        EXPECT_TRUE(Sweep(QString(VESSA_FIXTURES_DIR) + "/" + fixture))
            << fixture << " holds no database action";
    const QString original = QString(VESSA_FIXTURES_DIR) + "/db-specs/database-actions.vaf";
    const QString copy = WriteFile("again-database-actions.vaf", FileBytes(original));
    EXPECT_TRUE(SavedAfterVisits(copy, true) == FileBytes(original)) << "database-actions.vaf changed";
}

TEST_F(DatabaseEditorsSweepTest, UneditedActionsOverTablesNoDataSourceHasKeepTheirBytes) {
    const QString path = MakeUnresolvableTablesFile();
    const QByteArray original = FileBytes(path);
    ASSERT_FALSE(original.isEmpty());
    QStringList visited;
    const QByteArray saved = SavedAfterVisits(path, true, &visited);
    EXPECT_EQ(visited.size(), 7);
    EXPECT_TRUE(saved == original) << "changed by visiting " << visited.join(", ").toStdString();
}

// The sweeps with the Data Sources pane, which lists a user data source of the SQLite driver the test adds.
class PaneSweepTest : public DatabaseEditorsSweepTest {
  protected:
    void SetUp() override {
        OdbcDriversFolder();
        DatabaseEditorsSweepTest::SetUp();
    }
    void TearDown() override {
        DatabaseEditorsSweepTest::TearDown();
        SetDataSourceBrowser(nullptr);
        pane_.reset();
        if (!listed_.isEmpty()) OdbcInstaller::RemoveDataSource(OdbcInstaller::Scope::User, listed_);
    }
    // Lists the data source and shows a new pane.
    void ListDataSource(const QByteArray& name, const QList<OdbcInstaller::Setting>& settings) {
        listed_ = name;
        ASSERT_TRUE(OdbcInstaller::WriteDataSource(OdbcInstaller::Scope::User, name, "SQLite3", settings));
        ShowNewPane();
    }
    // A new pane, which has tried no data source yet.
    void ShowNewPane() {
        pane_ = std::make_unique<CDataSourceView>();
        SetDataSourceBrowser(pane_.get());
    }

    QByteArray listed_;
    std::unique_ptr<CDataSourceView> pane_;
};

// The Data Sources pane over a SQLite database that holds the tables and columns of the actions made here
// and of database-actions.vaf, under the catalog's name and the one that file's actions name ("shop-dsn"):
// every editor looks its tables up.
class ResolvableTablesSweepTest : public PaneSweepTest {
  protected:
    void SetUp() override {
        PaneSweepTest::SetUp();
        catalog_ = std::make_unique<SqliteCatalog>(Folder());
        catalog_->Run("CREATE TABLE customers (id INTEGER, name VARCHAR(40), city VARCHAR(30))");
        catalog_->Run(
            "CREATE TABLE orders (id INTEGER, customer INTEGER, amount NUMERIC, region VARCHAR(20), "
            "city VARCHAR(30))");
        catalog_->Run("CREATE TABLE people (id INTEGER, name VARCHAR(40))");
        catalog_->Run("CREATE TABLE pets (id INTEGER, owner INTEGER, name VARCHAR(40))");
        ListDataSource(kFixtureDataSource, {{"Database", (Folder() + "/catalog.db").toUtf8()}});
        // Each editor stays open until the tables it asked for have arrived.
        whileOpen_ = [this] { WaitForLoads(*pane_); };
    }
    void TearDown() override {
        PaneSweepTest::TearDown();
        catalog_.reset();
    }
    // Visits the editors of a copy of the file, which must keep its bytes, and shows that the visits
    // looked the tables up in the data source's catalog.
    void SweepResolvable(const QString& path, int actions) {
        const QByteArray original = FileBytes(path);
        ASSERT_FALSE(original.isEmpty());
        QStringList visited;
        const QByteArray saved = SavedAfterVisits(path, true, &visited);
        EXPECT_EQ(visited.size(), actions);
        EXPECT_TRUE(saved == original) << "changed by visiting " << visited.join(", ").toStdString();
        EXPECT_NE(pane_->CurrentTables(), nullptr) << "the editors made the actions' data source current";
    }

    QString MakeResolvableTablesFile() { return MakeTableActionsFileOn("resolvable.vaf", catalog_->dsn); }

    static constexpr const char* kFixtureDataSource = "shop-dsn";
    std::unique_ptr<SqliteCatalog> catalog_;
};

TEST_F(ResolvableTablesSweepTest, UneditedActionsOverTablesTheDataSourceHasKeepTheirBytes) {
    SweepResolvable(MakeResolvableTablesFile(), 7);
    EXPECT_NE(FindCurrentColumn("customers", "city"), nullptr);
}

TEST_F(ResolvableTablesSweepTest, UneditedDatabaseActionsFixtureKeepsItsBytes) {
    const QString original = QString(VESSA_FIXTURES_DIR) + "/db-specs/database-actions.vaf";
    SweepResolvable(WriteFile("database-actions.vaf", FileBytes(original)), 5);
    EXPECT_NE(FindCurrentColumn("pets", "owner"), nullptr);
}

// Editors opened while their data source's tables are still on their way read them once they arrive: each
// row then has its column's type. Neither the wait nor the reading changes the file.
TEST_F(ResolvableTablesSweepTest, EditorsOpenedBeforeTheTablesArriveReadThemOnceTheyDo) {
    const QString path = MakeResolvableTablesFile();
    const QByteArray original = FileBytes(path);
    CWinQueryDocument* file = Open(path);
    ASSERT_NE(file, nullptr);
    using Rows = std::function<const RowObjectList&(CActionWindow&)>;
    const std::vector<std::pair<const char*, Rows>> editors = {
        {"DeleteOld",
         [](CActionWindow& window) -> const RowObjectList& {
             return dynamic_cast<CDeleteActionWindow&>(window).Rows();
         }},
        {"InsertOrder",
         [](CActionWindow& window) -> const RowObjectList& {
             return dynamic_cast<CInsertActionWindow&>(window).Rows();
         }},
        {"UpdateName",
         [](CActionWindow& window) -> const RowObjectList& {
             return dynamic_cast<CUpdateActionWindow&>(window).ValueRows();
         }},
        {"Listing",
         [](CActionWindow& window) -> const RowObjectList& {
             return dynamic_cast<CSearchActionWindow&>(window).Sheet()->SelectionPage()->SelectedColumns();
         }},
    };
    const auto typed = [](const RowObjectList& rows) {
        return !rows.isEmpty() && std::none_of(rows.begin(), rows.end(), [](CRowObject* row) {
            auto* column = dynamic_cast<CColumnBaseInfo*>(row);
            return column != nullptr && column->GetTypeCode() == -1;
        });
    };
    QList<CActionWindow*> opened;
    for (const auto& [name, rows] : editors) {
        ActionsOf(file)->OpenAction(ActionNamed(file, name));
        opened << ActionNamed(file, name)->GetEditorWindow();
        ASSERT_NE(opened.last(), nullptr) << name;
        EXPECT_FALSE(typed(rows(*opened.last()))) << name << " read tables the browser did not have yet";
    }
    WaitForLoads(*pane_);
    for (int index = 0; index < opened.size(); ++index)
        EXPECT_TRUE(typed(editors[index].second(*opened[index]))) << editors[index].first;
    EXPECT_FALSE(file->IsModified());
    for (CActionWindow* editor : opened) editor->CloseFrame();
    FlushDeletes();
    EXPECT_FALSE(file->IsModified());
    ASSERT_TRUE(file->DoFileSave());
    EXPECT_TRUE(AllWritesEnded());
    file->OnCloseDocument();
    FlushDeletes();
    EXPECT_TRUE(FileBytes(path) == original);
}

// Rows the user changed before the tables arrived stay as the user left them, and are stored.
TEST_F(ResolvableTablesSweepTest, AnEditMadeBeforeTheTablesArriveIsKept) {
    CWinQueryDocument* file = Open(MakeResolvableTablesFile());
    ASSERT_NE(file, nullptr);
    CActionItem* item = ActionNamed(file, "DeleteOld");
    ActionsOf(file)->OpenAction(item);
    auto* editor = dynamic_cast<CDeleteActionWindow*>(item->GetEditorWindow());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Grid()->SetCellText(0, CCriteriaGridListCtrl::kValue, "7"));
    const CRowObject* edited = editor->Rows().front();
    WaitForLoads(*pane_);
    EXPECT_EQ(editor->Rows().front(), edited) << "the edited rows were read again";
    editor->CloseFrame();
    FlushDeletes();
    CText value;
    item->GetSpecification()->GetProperty(value, search_property::kValue, 1);
    EXPECT_EQ(QByteArray(value.GetText(), value.GetCharacterCount()), "7");
    file->SetModified(false);
    file->OnCloseDocument();
    FlushDeletes();
}

// An editor closed while its data source still loads is gone when the tables arrive: nothing reaches it.
TEST_F(ResolvableTablesSweepTest, AnEditorClosedBeforeTheTablesArriveIsLeftAlone) {
    CWinQueryDocument* file = Open(MakeResolvableTablesFile());
    ASSERT_NE(file, nullptr);
    for (const char* name : {"Listing", "DeleteOld"}) {
        ActionsOf(file)->OpenAction(ActionNamed(file, name));
        ASSERT_NE(ActionNamed(file, name)->GetEditorWindow(), nullptr);
        ActionNamed(file, name)->GetEditorWindow()->CloseFrame();
        FlushDeletes();
    }
    WaitForLoads(*pane_);
    EXPECT_NE(pane_->CurrentTables(), nullptr);
    EXPECT_FALSE(file->IsModified());
    file->OnCloseDocument();
    FlushDeletes();
}

// The actions' data source is listed but cannot be reached: its database's folder is missing.
class UnreachableDataSourceSweepTest : public PaneSweepTest {
  protected:
    void SetUp() override {
        PaneSweepTest::SetUp();
        RegisterBrowserResources();
        ListDataSource(kUnreachable,
                       {{"Database", (Folder() + "/missing/shop.db").toUtf8()}, {"NoCreat", "1"}});
    }

    static constexpr const char* kUnreachable = "unreachable-dsn";
};

// Every database action editor opened and closed untouched over a data source that is listed but cannot be
// reached, or not listed at all, with its load ended while the editor is open or after it closed: at most
// one box says the data source cannot be reached, none comes on closing, and the file keeps its bytes.
TEST_F(UnreachableDataSourceSweepTest, UntouchedEditorsShowOneBoxAtMostAndNoneOnClosing) {
    const QSet<int32_t> types =
        kDatabaseActionTypes + QSet<int32_t>{action_type::kBeginTransaction, action_type::kEndTransaction};
    for (const char* source : {kUnreachable, "unlisted-dsn"}) {
        for (const bool loadWhileOpen : {true, false}) {
            SCOPED_TRACE(std::string(source) + (loadWhileOpen ? ", load ends while open" : ", closed first"));
            const QString path =
                MakeTableActionsFileOn(source + QString(loadWhileOpen ? "-open.vaf" : ".vaf"), source);
            const QByteArray original = FileBytes(path);
            CWinQueryDocument* file = Open(path);
            ASSERT_NE(file, nullptr);
            boxes_.texts.clear();
            int visited = 0;
            for (CActionItem* item : ActionsOf(file)->GetActionItemList()) {
                if (!types.contains(item->GetType())) continue;
                SCOPED_TRACE(item->GetName().toStdString());
                ++visited;
                ActionsOf(file)->OpenAction(item);
                CActionWindow* editor = item->GetEditorWindow();
                ASSERT_NE(editor, nullptr);
                if (loadWhileOpen) WaitForLoads(*pane_);
                const qsizetype boxesBeforeClosing = boxes_.texts.size();
                const int dialogsBeforeClosing = unjoinedTables_.shown;
                editor->CloseFrame();
                FlushDeletes();
                EXPECT_EQ(unjoinedTables_.shown, dialogsBeforeClosing) << "closing asked about joins";
                if (loadWhileOpen) {
                    EXPECT_EQ(boxes_.texts.size(), boxesBeforeClosing) << "a box on closing";
                } else {
                    WaitForLoads(*pane_);
                }
                EXPECT_FALSE(file->IsModified());
            }
            EXPECT_EQ(visited, 9);
            const QStringList expected =
                source == std::string(kUnreachable)
                    ? QStringList{LoadResourceString(BrowserIds::IDS_CANNOT_CONNECT).arg(source)}
                    : QStringList{};
            EXPECT_EQ(boxes_.texts, expected);
            ASSERT_TRUE(file->DoFileSave());
            EXPECT_TRUE(AllWritesEnded());
            file->OnCloseDocument();
            FlushDeletes();
            EXPECT_TRUE(FileBytes(path) == original);
            ShowNewPane();  // the next round finds the data source not yet tried
        }
    }
}

}  // namespace
