// The Search Builder's record-detail page: its part of the group specification, its column options,
// field wizards and delete table, over real catalogues.

#include "BuilderTestSupport.h"
#include "SearchBuilderPageSupport.h"
#include "browser/BrowserTestSupport.h"
#include "browser/DataSourceView.h"
#include "browser/common/CatalogInfo.h"
#include "builders/DetailsPropPage.h"
#include "builders/DetailsSpec.h"
#include "builders/FieldWizardDlgs.h"
#include "builders/ListWizardDlg.h"
#include "builders/SearchBuilder.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "controls/resources/ControlIds.h"
#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

// The specification written to a file and read back from it, item by item.
void ThroughFile(const TSearchGroupSpecification& written, TSearchGroupSpecification& read) {
    // Declared first, so it is destroyed last: the folder is removed after the data file objects
    // below have gone out of scope.
    QTemporaryDir folder;
    const CText path(QFile::encodeName(folder.filePath("group.bin")).constData());
    // Filled by the write with the tag, offset and length of the items written. It is the only
    // index the reading loop has, so an item missing here would stay unread.
    CSectionMap map;
    {
        // The writer lives in its own block, so it is closed and destroyed before the same path is
        // opened for reading. The checks return from this helper alone: after a failed one the
        // calling test still goes on, with a specification that is empty or partly read.
        TDataFile file;
        ASSERT_EQ(file.Open(path, TDataFile::kWrite), 0);
        uint32_t position = 0;
        // The cast is there because the caller passes a const specification. The position starts
        // at 0, the beginning of the new file.
        ASSERT_EQ(const_cast<TSearchGroupSpecification&>(written).WriteItems(&file, position, &map), 0);
        ASSERT_EQ(file.Close(), 0);
    }
    TDataFile file;
    ASSERT_EQ(file.Open(path, TDataFile::kRead), 0);
    for (const SectionEntry& entry : map.GetEntries())
        ASSERT_EQ(read.ReadItem(&file, entry.tag, entry.offset, entry.length), 0) << entry.tag;
}

// Two page models without any window: a test fills one, sends it through a specification and
// compares the other. Both get the same default buttons first, so a loaded caption has a button to
// land on and an unchanged caption can be told from a stored one.
class DetailSpecTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        // The order is relied on by index in the tests: 0 is save, 1 is reset and 2 is delete.
        for (TDetailsInfo* model : {&written, &read})
            for (int32_t type : {THtmlButton::kSave, THtmlButton::kReset, THtmlButton::kDelete})
                model->buttons.push_back(MakeDefaultButton(type));
    }
    // Hands out the keys for loaded columns. The counter is raised before it is returned, so the
    // first key is 101 and the next 102.
    int32_t NextKey() { return ++lastKey; }

    TDetailsInfo written{nullptr};
    TDetailsInfo read{nullptr};
    int32_t lastKey = 100;
};

// Fills four columns with different options, stores them, passes the specification through a real
// file and loads it into the second model. Spreading the options over the columns also shows that
// no column takes its neighbour's settings.
TEST_F(DetailSpecTest, EveryColumnOptionSurvivesAFile) {
    TColumnInfo* name = Add(written, Column("customers", "name", "vcha", 60));
    name->tableQualifier = "main";
    name->allowUpdate = 1;
    name->fieldType = kTextField;
    // In order: scrolling, width, maximum length, height and default value, as the reads below
    // name them.
    name->textOptions = {1, 30, 60, 4, "none"};
    name->builderSetting = 1;
    // No field type or values are set here: a bool column starts out as radio buttons with three
    // values, and the test depends on those defaults being stored.
    TColumnInfo* active = Add(written, Column("customers", "active", "bool", 0, 1));
    active->allowUpdate = 1;
    TColumnInfo* photo = Add(written, Column("customers", "photo", "vcha", 80));
    photo->displayKind = kDisplayImageFile;
    photo->imagePath = "/img/";
    TColumnInfo* total = Add(written, Column("customers", "total", "mone"));
    // The model keeps the four-character code in a signed 32-bit field, hence the cast here and in
    // the comparison after loading.
    total->formatKind = static_cast<int32_t>(FourCC("ccom"));
    total->decimals = "2";
    total->lineBreaks = 1;
    total->checkboxValues = {"Y", 1};
    ASSERT_EQ(active->fieldValues.size(), 3) << "a new bool column has three radio values";
    written.allowDelete = 1;
    written.deleteTable = "main.customers";
    // In order: border, border colour, background colour, cell spacing and cell padding; the last
    // member stays empty.
    written.pageFormat = {"1", "red", "blue", "2", "3", {}};
    // The reset button between these two keeps its default caption, which covers the case of a
    // caption nobody edited.
    written.buttons[0]->caption = "Keep";
    written.buttons[2]->caption = "Drop";
    written.headerHtml = "<H1>";
    written.updateResponseHtml = "Saved";

    TSearchGroupSpecification stored, loaded;
    // Storing takes two calls into one specification, the columns and options first and the HTML
    // texts second; loading below mirrors them. Leaving out the second call of either pair would
    // lose the header and the update response.
    StoreDetailsToSpec(written, stored);
    StoreDetailsHtml(written, stored);
    ThroughFile(stored, loaded);
    // The loader asks the callback for a key per column and returns the columns it made, in
    // display order.
    const QList<TColumnInfo*> columns = LoadDetailsFromSpec(loaded, read, [this] { return NextKey(); });
    LoadDetailsHtml(loaded, read);

    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(read.ColumnsInOrder(), columns);
    // The first key handed out, 100 + 1, belongs to the first column, so keys are drawn in the
    // stored order.
    EXPECT_EQ(read.columnOrder.GetKey(0), 101);
    const TColumnInfo& readName = *columns[0];
    EXPECT_EQ(readName.tableQualifier, "main");
    EXPECT_EQ(readName.allowUpdate, 1);
    EXPECT_EQ(readName.textOptions.scrolling, 1);
    EXPECT_EQ(readName.textOptions.width, 30);
    EXPECT_EQ(readName.textOptions.maxLength, 60);
    EXPECT_EQ(readName.textOptions.height, 4);
    EXPECT_EQ(readName.textOptions.defaultValue, "none");
    EXPECT_EQ(readName.builderSetting, 1);
    EXPECT_EQ(readName.fieldValues.size(), 0);
    const TColumnInfo& readActive = *columns[1];
    EXPECT_EQ(readActive.primaryKey, 1);
    EXPECT_EQ(readActive.fieldType, kRadioButtons);
    ASSERT_EQ(readActive.fieldValues.size(), 3) << "the stored values replace the bool defaults";
    // Compared by index, so the order of the values has to survive as well as their texts.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readActive.fieldValues[i].label, active->fieldValues[i].label);
        EXPECT_EQ(readActive.fieldValues[i].value, active->fieldValues[i].value);
    }
    EXPECT_EQ(columns[2]->displayKind, kDisplayImageFile);
    EXPECT_EQ(columns[2]->imagePath, "/img/");
    EXPECT_EQ(columns[3]->formatKind, static_cast<int32_t>(FourCC("ccom")));
    EXPECT_EQ(columns[3]->decimals, "2");
    EXPECT_EQ(columns[3]->lineBreaks, 1);
    EXPECT_EQ(columns[3]->checkboxValues.checkedValue, "Y");
    EXPECT_EQ(columns[3]->checkboxValues.initiallyChecked, 1);
    EXPECT_EQ(read.allowDelete, 1);
    EXPECT_EQ(read.deleteTable, "main.customers");
    EXPECT_EQ(read.pageFormat.border, "1");
    EXPECT_EQ(read.pageFormat.borderColour, "red");
    EXPECT_EQ(read.pageFormat.backgroundColour, "blue");
    EXPECT_EQ(read.pageFormat.cellSpacing, "2");
    EXPECT_EQ(read.pageFormat.cellPadding, "3");
    EXPECT_EQ(read.buttons[0]->caption, "Keep");
    EXPECT_EQ(read.buttons[1]->caption, "Reset Values") << "an unchanged caption";
    EXPECT_EQ(read.buttons[2]->caption, "Drop");
    // The label belongs to the button's kind and stays as it was although the caption was changed
    // to Drop.
    EXPECT_EQ(read.buttons[2]->label, "&Delete:");
    EXPECT_EQ(read.headerHtml, "<H1>");
    EXPECT_EQ(read.updateResponseHtml, "Saved");

    // A second store shows whether loading piled values up: three defaults plus three stored ones
    // would give six here instead of three.
    TSearchGroupSpecification again;
    StoreDetailsToSpec(read, again);
    CFieldValueInfoArray values;
    again.GetDetailFieldValues(values);
    EXPECT_EQ(values.GetCount(), 3u) << "storing the loaded page keeps three values";
}

// Pins the stored bytes of a column and a value at fixed offsets. A round trip alone would not
// notice a layout that changed in the same way on both sides; this comparison does.
TEST_F(DetailSpecTest, RecordLayoutOfAColumnAndItsValue) {
    TColumnInfo* column = Add(written, Column("orders", "state", "vcha", 8));
    column->tableQualifier = "dbo";
    column->fieldTitle = "State";
    column->allowUpdate = 1;
    column->fieldType = kDropDownList;
    // The negative maximum length is deliberate input: it has to reach the record as the same
    // 32-bit pattern, neither clamped nor set to zero.
    column->textOptions = {0, 5, -3, 2, "d"};
    column->checkboxValues = {"on", 1};
    column->builderSetting = 1;
    column->displayKind = kDisplayHtml;
    column->imagePath = "p";
    column->formatKind = static_cast<int32_t>(FourCC("nnco"));
    // Longer than its slot. The decimals take 32 bytes, from 948 up to 980, so 31 of the 40 digits
    // are kept and the last byte ends the text.
    column->decimals = std::string(40, '9').c_str();
    column->lineBreaks = 1;
    column->fieldValues = {CFieldValue("Open", "o", 1)};
    TSearchGroupSpecification stored;
    StoreDetailsToSpec(written, stored);

    CDetailColumnInfoArray records;
    stored.GetDetailColumns(records);
    ASSERT_EQ(records.GetCount(), 1u);
    // Text slots are 128 bytes wide apart from the decimals, and numbers take 4. So the column
    // name is followed by its type code at 128, and the table at 132 by the qualifier at 132 + 128
    // = 260 and the title at 388.
    RecordBytes expected(984);
    expected.Text(0, "state")
        .Int(128, FourCC("vcha"))
        .Text(132, "orders")
        .Text(260, "dbo")
        .Text(388, "State");
    // These are, in order, the column's length, primary key flag, update flag, field type,
    // scrolling and width.
    expected.Int(516, 8).Int(520, 0).Int(524, 1).Int(528, kDropDownList).Int(532, 0).Int(536, 5);
    // Maximum length, height and default text come first, then the check box's value and initial
    // state at 676 and 804, and the builder setting at 808.
    expected.Int(540, uint32_t(-3)).Int(544, 2).Text(548, "d").Text(676, "on").Int(804, 1).Int(808, 1);
    // Display and format are stored as four-character codes, whatever numbering the model uses for
    // the display kind.
    expected.Int(812, FourCC("html")).Text(816, "p").Int(944, FourCC("nnco")).Text(948, std::string(31, '9'));
    expected.Int(980, 1);
    expected.ExpectEqual(*records.ElementAt(0));

    CFieldValueInfoArray values;
    stored.GetDetailFieldValues(values);
    ASSERT_EQ(values.GetCount(), 1u);
    // Five texts of 128 bytes and one number: 5 * 128 + 4 = 644. The first three texts repeat the
    // column's name, table and qualifier, which is how a value finds its column again.
    RecordBytes value(644);
    value.Text(0, "state").Text(128, "orders").Text(256, "dbo").Text(384, "Open").Text(512, "o").Int(640, 1);
    value.ExpectEqual(*values.ElementAt(0));
}

// Feeds hand-made records to the loader. A flag counts as set when it is above zero, so -1 and -2
// load as 0 while 7, 3 and 5 load as 1. A value joins a column when name, table and qualifier
// agree exactly, case included.
TEST_F(DetailSpecTest, LoadingMatchesValuesExactlyAndReadsFlagsAboveZero) {
    RecordBytes column(984);
    column.Text(0, "qty").Int(128, FourCC("long")).Text(132, "lines").Int(520, uint32_t(-1)).Int(524, 7);
    column.Int(804, uint32_t(-2)).Int(808, 3).Int(980, 0);
    CDetailColumnInfoArray records;
    records.Add(column.As<DetailColumnInfoRecord>());
    // The same column a second time: both are loaded, but the matching value goes to the first of
    // them and the second stays without values.
    records.Add(column.As<DetailColumnInfoRecord>());
    RecordBytes match(644), otherCase(644), otherQualifier(644);
    match.Text(0, "qty").Text(128, "lines").Text(384, "One").Text(512, "1").Int(640, 5);
    // Differs from the column in the case of its name alone, and the next value in its qualifier
    // alone, so each shows one reason for being left out.
    otherCase.Text(0, "QTY").Text(128, "lines").Text(384, "X");
    otherQualifier.Text(0, "qty").Text(128, "lines").Text(256, "dbo").Text(384, "Y");
    CFieldValueInfoArray values;
    for (const RecordBytes* each : {&match, &otherCase, &otherQualifier})
        values.Add(each->As<FieldValueInfoRecord>());
    TSearchGroupSpecification stored;
    stored.SetDetailColumns(&records);
    stored.SetDetailFieldValues(&values);
    // Deleting is off while a table is still named, so the loader has to drop the name.
    stored.SetAllowDelete(0);
    stored.SetDetailTable(CText("lines"));

    const QList<TColumnInfo*> columns = LoadDetailsFromSpec(stored, read, [this] { return NextKey(); });
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0]->primaryKey, 0);
    EXPECT_EQ(columns[0]->allowUpdate, 1);
    EXPECT_EQ(columns[0]->checkboxValues.initiallyChecked, 0);
    EXPECT_EQ(columns[0]->builderSetting, 1);
    ASSERT_EQ(columns[0]->fieldValues.size(), 1) << "only the exact match, on the first such column";
    EXPECT_EQ(columns[0]->fieldValues[0].label, "One");
    EXPECT_EQ(columns[0]->fieldValues[0].selected, 1);
    EXPECT_TRUE(columns[1]->fieldValues.isEmpty());
    EXPECT_EQ(read.deleteTable, "") << "no delete table while deleting is off";

    TSearchGroupSpecification again;
    // The reverse direction: the model names a table while its delete flag is still 0 from the
    // load, and storing must leave the name out.
    read.deleteTable = "lines";
    StoreDetailsToSpec(read, again);
    CText table;
    again.GetDetailTable(table);
    EXPECT_TRUE(table.IsEmpty()) << "a delete table is stored only while deleting is allowed";
}

// Texts with accented single-byte characters are loaded and stored untouched, and the records must
// come back byte for byte. A conversion that lost or widened a character on either way would show
// up here.
TEST_F(DetailSpecTest, AColumnSavedUneditedKeepsItsBytes) {
    RecordBytes column(984);
    // A hex escape swallows the hex digits that follow it, so each one here is followed by a
    // letter outside a to f or by the end of the text.
    column.Text(0, "pr\xE9nom").Int(128, FourCC("vcha")).Text(132, "cl\xE9").Text(388, "Pr\xE9nom");
    column.Int(528, kRadioButtons).Int(812, FourCC("ntxt")).Text(548, "\xE0");
    RecordBytes value(644);
    value.Text(0, "pr\xE9nom").Text(128, "cl\xE9").Text(384, "\xC9t\xE9").Text(512, "e");
    CDetailColumnInfoArray records;
    records.Add(column.As<DetailColumnInfoRecord>());
    CFieldValueInfoArray values;
    values.Add(value.As<FieldValueInfoRecord>());
    TSearchGroupSpecification stored, again;
    stored.SetDetailColumns(&records);
    stored.SetDetailFieldValues(&values);

    const QList<TColumnInfo*> columns = LoadDetailsFromSpec(stored, read, [this] { return NextKey(); });
    ASSERT_EQ(columns.size(), 1);
    // In the model the text is Unicode: the stored byte E9 has become the single character U+00E9.
    EXPECT_EQ(columns[0]->columnName, QString::fromUtf8("pr\u00e9nom"));
    StoreDetailsToSpec(read, again);
    // The arrays still hold the original records. The counts of 1 below therefore also show that
    // reading replaces the contents; appending would give 2.
    again.GetDetailColumns(records);
    again.GetDetailFieldValues(values);
    ASSERT_EQ(records.GetCount(), 1u);
    ASSERT_EQ(values.GetCount(), 1u);
    column.ExpectEqual(*records.ElementAt(0));
    value.ExpectEqual(*values.ElementAt(0));
}

// ---- the page over real catalogues ----

// A catalogue of one kind: its data source in the pane and the prefix of its table names (PostgreSQL
// tables are named apart from those other suites make in the same database).
struct Catalog {
    QString dsn;
    // Empty for SQLite, whose file belongs to one test, and det_ for PostgreSQL.
    QString prefix;
    QString Table(const QString& name) const { return prefix + name; }
};

// The window as the detail page sees it, with the HTML window's tabs.
class DetailTestView : public TestSearchBuilderView, public IDetailResponseTabs {
  public:
    using TestSearchBuilderView::TestSearchBuilderView;
    // Keeps the last state sent for a tab instead of drawing anything.
    void EnableHtmlTab(int32_t index, bool enabled) override { tabs[index] = enabled; }
    // Reading an index that was never set yields false and adds it. A test that wants to see a tab
    // switched on again can therefore clear the map first and expect true.
    std::map<int32_t, bool> tabs;
};

// The sample's customers and orders, and a table whose name begins another's.
// %1 stands for the prefix of the table names.
QStringList CatalogStatements() {
    // The last two names are quoted to keep their capitals, which PostgreSQL would otherwise fold
    // to lower case, and because ORDER by itself is an SQL keyword. Order being the beginning of
    // OrderDetails is what the delete table test needs.
    return {
        QStringLiteral(
            "CREATE TABLE %1customers (customer_id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, "
            "city VARCHAR(40), email VARCHAR(80), since DATE, active BOOLEAN)"),
        QStringLiteral("CREATE TABLE %1orders (order_id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, "
                       "order_date DATE NOT NULL, status VARCHAR(20))"),
        QStringLiteral("CREATE TABLE \"%1OrderDetails\" (order_id INTEGER, line INTEGER)"),
        QStringLiteral("CREATE TABLE \"%1Order\" (order_id INTEGER)")};
}

// Looks at the direct children alone and compares the whole label. A null parent or an unknown
// label gives null, which the callers assert on.
QTreeWidgetItem* ChildLabelled(const QTreeWidgetItem* parent, const QString& label) {
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == label) return parent->child(i);
    return nullptr;
}

// "table=count" of every entry, joined by blanks.
std::string Entries(const QComboBox& list) {
    // The count is the entry's item data, so two customers columns and one orders column read
    // "customers=2 orders=1".
    QStringList entries;
    for (int i = 0; i < list.count(); ++i) entries << list.itemText(i) + "=" + list.itemData(i).toString();
    return entries.join(' ').toStdString();
}

// Runs the real page against a recording window and a real data source pane. Tests drop columns as
// a user would, work the controls, then check the model, the recorded changes and the tabs.
class DetailPageTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        OdbcDriversFolder();
        IsolatedUserTest::SetUp();
        sqlite_ = std::make_unique<SqliteCatalog>(Folder());
        // SQLite tables carry no prefix, so the placeholder is replaced by nothing.
        for (const QString& statement : CatalogStatements()) sqlite_->Run(statement.arg("").toStdString());
        pane_ = std::make_unique<CDataSourceView>();
        // The pane is registered before the page is made, so the page never exists without a
        // browser to turn to.
        SetDataSourceBrowser(pane_.get());
        NewPage();
    }
    // Undoes the set-up in reverse. The page goes first, and the registered pointer is cleared
    // before the pane it points to is destroyed.
    void TearDown() override {
        page.reset();
        SetDataSourceBrowser(nullptr);
        pane_.reset();
        sqlite_.reset();
        IsolatedUserTest::TearDown();
    }
    // Replaces the page but keeps the document, so whatever the model holds carries over to the
    // new page.
    void NewPage() {
        page.reset();
        // The window holds plain pointers to its pages, so the entry of the destroyed page must go
        // before the new one is added.
        view.pages.clear();
        page = std::make_unique<TDetailsPropPage>(&view);
        view.pages << page.get();
        // A fixed size keeps drop points, which are given in list coordinates, independent of the
        // platform's default size.
        page->resize(700, 420);
    }
    Catalog Sqlite() const { return {sqlite_->dsn, QString()}; }
    // The catalogues to run over: SQLite always, PostgreSQL when the server runs.
    std::vector<Catalog> Catalogs() {
        std::vector<Catalog> catalogs{Sqlite()};
        const OdbcDatabase postgres = PostgresDatabase();
        // No user name means no server to test against; the tests then run over SQLite alone.
        if (postgres.user.empty()) return catalogs;
        std::unique_ptr<TODBCDataSource> server = OpenDataSource(postgres);
        const QString prefix = QStringLiteral("det_");
        // The tables outlive a test run on the server, so leftovers are dropped before they are
        // created again.
        server->Execute(
            "DROP TABLE IF EXISTS det_customers, det_orders, \"det_OrderDetails\", \"det_Order\"");
        for (const QString& statement : CatalogStatements())
            EXPECT_EQ(server->Execute(statement.arg(prefix).toUtf8().constData()), 0)
                << statement.toStdString();
        CDSPref login;
        login.HostType = FourCC("odbc");
        login.Name = login.HostName = QString::fromLatin1(postgres.dsn);
        login.UID = QString::fromStdString(postgres.user);
        login.PWD = QString::fromStdString(postgres.password);
        ListEveryTableWithoutAsking();
        // A catalogue that fails to load is recorded as a failure without ending the test, so the
        // SQLite pass still runs.
        if (OpenAndWait(*pane_, login))
            catalogs.push_back({login.Name, prefix});
        else
            ADD_FAILURE() << "PostgreSQL runs but its catalogue did not load";
        return catalogs;
    }
    // The pane's selection of the table's columns dropped on the page at the list's point.
    void Drop(const Catalog& catalog, const QString& table, const QStringList& columns,
              QPoint point = QPoint(5, 300)) {
        // Copied from the pane's record of that name. If none matches, the descriptor stays empty
        // and the opening below is expected to fail the check. A failed check leaves this helper,
        // not the test that called it.
        CDSPref descriptor;
        for (const auto& record : pane_->Records())
            if (record->Name == catalog.dsn) descriptor.Assign(*record);
        ASSERT_TRUE(OpenAndWait(*pane_, descriptor)) << catalog.dsn.toStdString();
        QTreeWidgetItem* node = nullptr;
        QTreeWidgetItem* folder = pane_->Folder(FourCC("odbc"));
        for (int i = 0; i < folder->childCount(); ++i)
            if (pane_->RecordOf(folder->child(i))->Name == catalog.dsn) node = folder->child(i);
        ASSERT_NE(node, nullptr);
        node->setExpanded(true);
        QTreeWidgetItem* tableItem = ChildLabelled(node, catalog.Table(table));
        ASSERT_NE(tableItem, nullptr) << table.toStdString();
        tableItem->setExpanded(true);
        // The payload is built from the pane's selection, so columns still selected from an
        // earlier drop would be dropped again.
        pane_->clearSelection();
        for (const QString& column : columns) {
            QTreeWidgetItem* item = ChildLabelled(tableItem, column);
            ASSERT_NE(item, nullptr) << column.toStdString();
            item->setSelected(true);
        }
        // The point is relative to the list's visible area, while the payload wants it on the
        // screen, hence the mapping.
        std::unique_ptr<CDataSourceDragList> payload =
            pane_->BuildDragPayload(List().viewport()->mapToGlobal(point));
        ASSERT_NE(payload, nullptr);
        // The message carries a bare pointer and ownership stays here: the payload is freed when
        // this method returns, so the page must copy what it keeps.
        SendWindowMessage(page.get(), WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
    }
    // A dropped table's name as the loaded catalogue gives it to its columns: other suites sharing the
    // PostgreSQL cluster may add tables whose names repeat under another owner, and then the pane qualifies
    // every column by its owner.
    static QString ColumnTable(const Catalog& catalog, const QString& table) {
        // Searches the catalogue that is current at the moment of the call, so the table's columns
        // must have been dropped, and its catalogue thereby opened, beforehand.
        const CTableInfo* info = FindCurrentTable(catalog.Table(table));
        if (info == nullptr || info->Columns().empty()) return catalog.Table(table);
        return info->Columns().front()->GetQualifiedName();
    }
    CColsListBox& List() const { return *page->GetColumnList(); }
    TDetailsInfo& Model() { return document.detailsInfo; }
    template <class Control>
    Control& Get(int id) const {
        return *dynamic_cast<Control*>(FindControl(page.get(), id));
    }
    QComboBox& DeleteTables() const { return Get<QComboBox>(TDetailsPropPage::kDeleteTable); }
    // Clears first, so the page passes through an empty selection and is told of a change even
    // when the row was selected already.
    void SelectOnly(int index) {
        List().clearSelection();
        List().item(index)->setSelected(true);
    }
    // Goes by the page's key and not by list row, so it still finds the right column after rows
    // have moved.
    TColumnInfo* Selected() const { return document.detailsInfo.GetColumn(page->GetSelectedKey()); }

    std::unique_ptr<SqliteCatalog> sqlite_;
    std::unique_ptr<CDataSourceView> pane_;
    // The order of these members matters: the document takes the address of the snippets, the view
    // that of the document and the page that of the view. They are built downwards and destroyed
    // upwards.
    TestSnippets snippets;
    TSearchBuilder document{&snippets};
    DetailTestView view{&document};
    std::unique_ptr<TDetailsPropPage> page;
};

// The list under the delete box has an entry per table with the number of its columns on the page.
// The test follows the entries and the chosen table while columns are added and then removed down
// to none, once per catalogue.
TEST_F(DetailPageTest, TheDeleteTableListCountsWholeTableNames) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        // The document is shared by the passes of this loop, so the previous catalogue must be
        // forgotten before columns of the next one are dropped.
        document.dataSource = CDSPref();
        NewPage();
        page->show();
        EXPECT_FALSE(Get<QCheckBox>(TDetailsPropPage::kAllowDelete).isEnabled()) << "no column selected";
        // The drops land below the existing rows, which gives rows 0 and 1 to customers, 2 to
        // orders, 3 to OrderDetails and 4 to Order. The entries of the delete list follow the same
        // order.
        Drop(catalog, "customers", {"customer_id", "name"});
        Drop(catalog, "orders", {"status"});
        Drop(catalog, "OrderDetails", {"line"});
        Drop(catalog, "Order", {"order_id"});
        const QString customers = ColumnTable(catalog, "customers");
        const QString orderDetails = ColumnTable(catalog, "OrderDetails");
        QString order = ColumnTable(catalog, "Order");
        EXPECT_EQ(Entries(DeleteTables()),
                  QStringList({customers + "=2", ColumnTable(catalog, "orders") + "=1", orderDetails + "=1",
                               order + "=1"})
                      .join(' ')
                      .toStdString())
            << "a table whose name begins another's has its own entry";

        SelectOnly(0);
        QCheckBox& allowDelete = Get<QCheckBox>(TDetailsPropPage::kAllowDelete);
        ASSERT_TRUE(allowDelete.isEnabled());
        // Ticking the box also chooses a table, since a page that deletes must name one.
        allowDelete.click();
        EXPECT_EQ(Model().allowDelete, 1);
        EXPECT_EQ(Model().deleteTable, customers) << "the first entry";
        EXPECT_TRUE(view.tabs[IDetailResponseTabs::kDeleteResponseTab]);
        DeleteTables().setCurrentIndex(3);
        EXPECT_EQ(Model().deleteTable, order);

        // Removing the last column of a table removes its entry; the first remaining becomes the table.
        const int changes = view.changes;
        // Row 4 is the last column of Order, the table chosen just above. Its entry disappears, so
        // the choice falls back to entry 0 and the model has to follow.
        page->RemoveColumn(int32_t(List().ItemData(4)));
        EXPECT_EQ(DeleteTables().count(), 3);
        EXPECT_EQ(Model().deleteTable, customers);
        EXPECT_GT(view.changes, changes);
        // Row 0 is customer_id. The name column remains, so the customers entry stays and its
        // count goes from 2 to 1.
        page->RemoveColumn(int32_t(List().ItemData(0)));
        EXPECT_EQ(DeleteTables().itemData(0).toInt(), 1) << "one customers column left";

        // A page without columns deletes from no table.
        while (List().count() > 0) page->RemoveColumn(int32_t(List().ItemData(0)));
        EXPECT_EQ(DeleteTables().count(), 0);
        EXPECT_FALSE(allowDelete.isChecked());
        EXPECT_FALSE(allowDelete.isEnabled());
        EXPECT_EQ(Model().allowDelete, 0) << "the model agrees with the unchecked box";
        EXPECT_EQ(Model().deleteTable, "");
        EXPECT_FALSE(view.tabs[IDetailResponseTabs::kDeleteResponseTab]);
    }
}

// A drop that mixes a known and a new column gives one message for the duplicate and still adds
// the other.
TEST_F(DetailPageTest, DuplicatesAreReportedAndTheOthersAdded) {
    const Catalog sqlite = Sqlite();
    page->show();
    Drop(sqlite, "customers", {"name"});
    // Created after the first drop, so it records the messages of the second one alone.
    MessageRecorder messages;
    // The row's rectangle is in the same list coordinates that Drop expects. Aiming at the middle
    // of row 0 makes city take that row and moves name down.
    Drop(sqlite, "customers", {"name", "city"}, List().visualItemRect(List().item(0)).center());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(), LoadResourceString(ControlIds::IDS_VALUE_COLUMNS_UNIQUE));
    ASSERT_EQ(List().count(), 2);
    EXPECT_EQ(List().item(0)->text(), "customers.city") << "added at the pointer";
    EXPECT_EQ(Entries(DeleteTables()), "customers=2");
}

// Display and format options belong to shown text, while an updated column is shown as a field.
// Ticking the update box therefore sets them back and disables their controls.
TEST_F(DetailPageTest, AllowUpdateResetsDisplayAndFormat) {
    const Catalog sqlite = Sqlite();
    page->show();
    Drop(sqlite, "customers", {"name", "email", "city"});
    SelectOnly(0);
    // Display and line breaks are changes the window must offer to save.
    int changes = view.changes;
    // Entry 5 of the display list is HTML, as the model shows below. It is set first so that the
    // reset has something to undo.
    Get<QComboBox>(TDetailsPropPage::kDisplay).setCurrentIndex(5);
    EXPECT_EQ(view.changes, changes + 1);
    Get<QCheckBox>(TDetailsPropPage::kLineBreaks).click();
    EXPECT_EQ(view.changes, changes + 2);
    TColumnInfo& name = *Selected();
    EXPECT_EQ(name.displayKind, kDisplayHtml);
    EXPECT_EQ(name.lineBreaks, 1);
    EXPECT_FALSE(Get<QComboBox>(TDetailsPropPage::kFormat).isEnabled()) << "only normal text is formatted";

    QCheckBox& allowUpdate = Get<QCheckBox>(TDetailsPropPage::kAllowUpdate);
    allowUpdate.click();
    EXPECT_EQ(name.allowUpdate, 1);
    EXPECT_EQ(name.displayKind, kDisplayNormalText);
    EXPECT_EQ(name.formatKind, 0);
    EXPECT_EQ(name.lineBreaks, 0);
    for (int id : {TDetailsPropPage::kDisplay, TDetailsPropPage::kFormat, TDetailsPropPage::kLineBreaks,
                   TDetailsPropPage::kImagePath, TDetailsPropPage::kDecimals})
        EXPECT_FALSE(FindControl(page.get(), id)->isEnabled()) << id;
    EXPECT_TRUE(Get<QComboBox>(TDetailsPropPage::kFieldType).isEnabled());
    // The list's entries are in the order of the field type numbers, so the index can be compared
    // with the model's type directly.
    EXPECT_EQ(Get<QComboBox>(TDetailsPropPage::kFieldType).currentIndex(), name.fieldType);
    // An index of -1 is Qt's empty combo box: the display kind is still in the model, but none is
    // shown while it has no effect.
    EXPECT_EQ(Get<QComboBox>(TDetailsPropPage::kDisplay).currentIndex(), -1);
    EXPECT_EQ(page->GetUpdateResponseFlag(), 1);
    EXPECT_TRUE(view.tabs[IDetailResponseTabs::kUpdateResponseTab]);
    // With a state object the command reports whether it is available; with a null pointer, as in
    // the command test further down, it is carried out.
    CommandUI state(TDetailsPropPage::kFieldPropertiesCommand);
    page->PageCommand(TDetailsPropPage::kFieldPropertiesCommand, &state);
    EXPECT_TRUE(state.EnableChanged() && state.Enabled());

    // Several selected columns all take the box's state.
    List().item(1)->setSelected(true);
    List().item(2)->setSelected(true);
    EXPECT_FALSE(allowUpdate.isChecked()) << "not every selected column is updated";
    allowUpdate.click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Model().GetColumn(int32_t(List().ItemData(i)))->allowUpdate, 1) << i;
    allowUpdate.click();
    EXPECT_EQ(page->GetUpdateResponseFlag(), 0);
    EXPECT_FALSE(view.tabs[IDetailResponseTabs::kUpdateResponseTab]);
}

TEST_F(DetailPageTest, UpdatedColumnsShowTheirValuesHtmlEncoded) {
    // A value such as "><script> must stay inside the field's attribute, whatever display kind the
    // columns had when several were made updatable at once.
    const Catalog sqlite = Sqlite();
    page->show();
    Drop(sqlite, "customers", {"name", "email"});
    // The columns are set to HTML one at a time, because the case at risk is a display kind that
    // was there before both were made updatable together.
    for (int i = 0; i < 2; ++i) {
        SelectOnly(i);
        Get<QComboBox>(TDetailsPropPage::kDisplay).setCurrentIndex(5);
        ASSERT_EQ(Selected()->displayKind, kDisplayHtml);
    }
    List().selectAll();
    Get<QCheckBox>(TDetailsPropPage::kAllowUpdate).click();
    QString html;
    Model().WriteDetailPage(html);
    // The tag must fill the attribute exactly, from the opening quote to the closing one. An
    // encoding option added to it would break the match.
    for (const char* column : {"name", "email"}) {
        QString tag;
        Model().FindColumn(ColumnTable(sqlite, "customers"), column)->GetColumnTag(tag);
        EXPECT_TRUE(html.contains("VALUE=\"" + tag + "\">")) << column << "\n" << html.toStdString();
    }
    EXPECT_FALSE(html.contains("ENCODING=NONE")) << html.toStdString();
}

// Going to format 6 or 7 from another format starts with two decimals; going between the two, or
// from one of them to format 4, keeps what was typed.
TEST_F(DetailPageTest, CurrencyFormatsStartWithTwoDecimals) {
    const Catalog sqlite = Sqlite();
    page->show();
    Drop(sqlite, "customers", {"customer_id"});
    SelectOnly(0);
    QComboBox& format = Get<QComboBox>(TDetailsPropPage::kFormat);
    QLineEdit& decimals = Get<QLineEdit>(TDetailsPropPage::kDecimals);
    // Format 4 with "5" typed becomes "2" on going to 6; from 6 to 7 the "5" stays; 0 has no
    // decimals and 7 starts with "2"; from 7 to 4 the "3" stays.
    const struct {
        int from;
        const char* typed;
        int to;
        const char* decimals;
    } cases[] = {{4, "5", 6, "2"}, {6, "5", 7, "5"}, {0, "", 7, "2"}, {7, "3", 4, "3"}};
    for (const auto& each : cases) {
        format.setCurrentIndex(each.from);
        // Some formats disable the field, and a user could not type there, so the test does not
        // either.
        if (decimals.isEnabled()) decimals.setText(QString::fromUtf8(each.typed));
        // Read after the starting format and the typing, so the one change counted below is the
        // switch itself, even where it rewrites the decimals too.
        const int changes = view.changes;
        format.setCurrentIndex(each.to);
        EXPECT_EQ(view.changes, changes + 1);
        EXPECT_EQ(Selected()->decimals, each.decimals) << each.from << "->" << each.to;
        EXPECT_EQ(decimals.text(), each.decimals);
    }
    format.setCurrentIndex(1);
    EXPECT_FALSE(decimals.isEnabled()) << "dates have no decimals";
    EXPECT_EQ(decimals.text(), "");
}

// Choosing a field type opens the wizard for it. Accepting keeps the new type and counts as a
// change; cancelling puts both the model and the list back to the type before.
TEST_F(DetailPageTest, EachFieldTypeOpensItsWizardAndCancelRestoresTheType) {
    const Catalog sqlite = Sqlite();
    page->show();
    Drop(sqlite, "customers", {"name", "active"});
    SelectOnly(0);
    Get<QCheckBox>(TDetailsPropPage::kAllowUpdate).click();
    QComboBox& fieldType = Get<QComboBox>(TDetailsPropPage::kFieldType);
    // The cases build on each other, because an accepted type is where the next case starts. The
    // text field is first refused while the column is a list box, leaving it one, and then
    // accepted.
    const struct {
        int type;
        bool ok;
        const char* wizard;
    } cases[] = {{kCheckBox, false, "check box"}, {kCheckBox, true, "check box"},
                 {kRadioButtons, false, "list"},  {kDropDownList, true, "list"},
                 {kListBox, true, "list"},        {kTextField, false, "text"},
                 {kTextField, true, "text"}};
    for (const auto& each : cases) {
        const int16_t before = Selected()->fieldType;
        const int changes = view.changes;
        QString opened;
        bool hidden = false;
        // Choosing a type does not return until the wizard closes, so the answer has to be queued
        // beforehand. The timer fires inside the wizard's own event loop, where the wizard is the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            QWidget* wizard = QApplication::activeModalWidget();
            if (auto* text = dynamic_cast<CEditWizardDlg*>(wizard)) {
                opened = "text";
                hidden = text->hideDefaultValue;
            } else if (auto* list = dynamic_cast<CListWizardDlg*>(wizard)) {
                opened = "list";
                hidden = list->hideSelected;
            } else if (dynamic_cast<CCheckboxWizardDlg*>(wizard) != nullptr) {
                // There is no option to read from this wizard, so the flag is set outright and the
                // shared check below can stay the same for all three.
                opened = "check box";
                hidden = true;
            }
            if (auto* dialog = qobject_cast<QDialog*>(wizard)) each.ok ? dialog->accept() : dialog->reject();
        });
        fieldType.setCurrentIndex(each.type == before ? (each.type + 1) % 5 : each.type);
        if (each.type == before) continue;
        EXPECT_EQ(opened, each.wizard) << each.type;
        EXPECT_TRUE(hidden) << "the page shows the record's value, never a default";
        EXPECT_EQ(Selected()->fieldType, each.ok ? each.type : before) << each.type;
        EXPECT_EQ(fieldType.currentIndex(), Selected()->fieldType);
        EXPECT_EQ(view.changes > changes, each.ok);
    }
}

// Edits a page, stores it and opens the result in a second window with its own document, so
// nothing can be carried over except through the specification.
TEST_F(DetailPageTest, StoreAndLoadThroughThePages) {
    const Catalog sqlite = Sqlite();
    TSearchGroupSpecification specification;
    // Storing takes no argument: the page writes to the specification it is given here, so this
    // comes before the edits.
    page->InitNewAction(&specification);
    page->show();
    Drop(sqlite, "customers", {"name", "active"});
    Drop(sqlite, "orders", {"status"});
    // Row 1 is the active column, row 0 the customer's name.
    SelectOnly(1);
    Get<QCheckBox>(TDetailsPropPage::kAllowUpdate).click();
    EXPECT_EQ(uint32_t(Selected()->typeCode), FourCC("bool"));
    EXPECT_EQ(Selected()->fieldType, kRadioButtons);
    EXPECT_EQ(Selected()->fieldValues.size(), 3) << "a bool column offers three radio values";
    Get<QCheckBox>(TDetailsPropPage::kAllowDelete).click();
    // Entry 1 is orders, on purpose not the entry that ticking the box selects, so the reopened
    // page has to restore a real choice.
    DeleteTables().setCurrentIndex(1);
    SelectOnly(0);
    Get<QLineEdit>(TDetailsPropPage::kTitle).setText("Customer");
    page->StoreToSpec();
    page->StoreTexts();

    TSearchBuilder reopened{&snippets};
    DetailTestView window{&reopened};
    TDetailsPropPage loaded(&window);
    // The model is loaded before the dialog is initialised, so the controls are filled from the
    // stored columns.
    loaded.LoadFromSpec(&specification);
    loaded.LoadTexts();
    loaded.OnInitDialog();
    const TDetailsInfo& model = reopened.detailsInfo;
    const QList<TColumnInfo*> columns = model.ColumnsInOrder();
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0]->fieldTitle, "Customer");
    // Six would mean that the bool column's defaults were kept beside the stored values.
    EXPECT_EQ(columns[1]->fieldValues.size(), 3) << "three radio values, not six";
    EXPECT_EQ(loaded.GetColumnList()->count(), 3);
    EXPECT_EQ(loaded.GetDeleteResponseFlag(), 1);
    EXPECT_EQ(loaded.GetUpdateResponseFlag(), 1);
    auto& deleteTables = *dynamic_cast<QComboBox*>(FindControl(&loaded, TDetailsPropPage::kDeleteTable));
    EXPECT_EQ(Entries(deleteTables), "customers=2 orders=1");
    EXPECT_EQ(deleteTables.currentText(), "orders");
    EXPECT_EQ(model.deleteTable, "orders");
    EXPECT_TRUE(dynamic_cast<QCheckBox*>(FindControl(&loaded, TDetailsPropPage::kAllowDelete))->isChecked());
    ASSERT_EQ(model.buttons.size(), 3u);
    EXPECT_EQ(model.buttons[2]->caption, "Delete");
}

// Looking at columns must not tidy up their options. The records hold combinations the page's own
// controls would prevent, and they must come back unchanged until the update box is clicked.
TEST_F(DetailPageTest, SelectingColumnsChangesNoStoredByteAndAllowUpdateResetsEach) {
    // Stored options the page would not combine itself: an updated column with display options, and
    // formats beside displays that are not formatted.
    const struct {
        const char* column;
        int allowUpdate;
        uint32_t display;
        uint32_t format;
        const char* decimals;
        int lineBreaks;
    } stored[] = {{"name", 1, FourCC("html"), FourCC("ccom"), "3", 1},
                  {"photo", 0, FourCC("imgf"), FourCC("ncom"), "1", 1},
                  {"notes", 0, FourCC("html"), FourCC("date"), "", 1},
                  {"total", 0, FourCC("ntxt"), FourCC("cnco"), "4", 0}};
    CDetailColumnInfoArray records;
    std::vector<RecordBytes> expected;
    for (const auto& each : stored) {
        RecordBytes record(984);
        record.Text(0, each.column).Int(128, FourCC("vcha")).Text(132, "customers").Text(388, "T");
        record.Int(524, each.allowUpdate).Int(812, each.display).Int(944, each.format);
        record.Text(948, each.decimals).Int(980, each.lineBreaks);
        records.Add(record.As<DetailColumnInfoRecord>());
        expected.push_back(record);
    }
    TSearchGroupSpecification specification;
    specification.SetDetailColumns(&records);
    page->LoadFromSpec(&specification);
    page->show();
    ASSERT_EQ(List().count(), int(std::size(stored)));
    // Selecting rows one by one and then together runs the page through single and mixed states.
    // Filling the controls must not be mistaken for input, which would write the shown values back
    // to the columns.
    for (int i = 0; i < List().count(); ++i) SelectOnly(i);
    List().selectAll();
    EXPECT_EQ(view.changes, 0) << "showing a column is no change";
    page->StoreToSpec();
    // Reads back into the array the specification was filled from, so the count also shows that
    // the old records were replaced.
    specification.GetDetailColumns(records);
    ASSERT_EQ(records.GetCount(), std::size(stored));
    for (size_t i = 0; i < std::size(stored); ++i) {
        SCOPED_TRACE(stored[i].column);
        expected[i].ExpectEqual(*records.ElementAt(i));
    }

    // Marking them updatable is the user's edit that starts each one's display over.
    Get<QCheckBox>(TDetailsPropPage::kAllowUpdate).click();
    for (const TColumnInfo* column : Model().ColumnsInOrder()) {
        SCOPED_TRACE(column->columnName.toStdString());
        EXPECT_EQ(column->allowUpdate, 1);
        EXPECT_EQ(column->displayKind, kDisplayNormalText);
        EXPECT_EQ(column->formatKind, 0);
        EXPECT_EQ(column->lineBreaks, 0);
    }
    EXPECT_GT(view.changes, 0);
}

// Search works on titles by their position in the list, counted from 1, so row 2 of a match is
// list row 1.
TEST_F(DetailPageTest, FindAndReplaceReachTitlesByDisplayPosition) {
    const Catalog sqlite = Sqlite();
    page->show();
    Drop(sqlite, "customers", {"name", "city"});
    CActionMatch match;
    page->GetFindContext(match, true);
    EXPECT_EQ(match.GetPropertyId(), TDetailsPropPage::kTitleProperty);
    EXPECT_EQ(match.GetRow(), 1);
    match.SetProperty(TDetailsPropPage::kTitleProperty, 2);
    // Offset 0 and length 2: the "Ci" of City, which the title field then shows selected.
    match.SetMatch(0, 2);
    page->ShowFoundText(match);
    EXPECT_EQ(page->GetSelectedKey(), int32_t(List().ItemData(1)));
    EXPECT_EQ(Get<QLineEdit>(TDetailsPropPage::kTitle).selectedText(), "Ci");
    // The two matched characters give way to the new text and the rest stays: "Town of " + "ty".
    EXPECT_TRUE(page->ReplaceFoundText(match, "Town of "));
    EXPECT_EQ(Selected()->fieldTitle, "Town of ty");
    // The match still points at the second title while the first column is now selected. Replacing
    // must refuse, or the wrong title would be changed.
    SelectOnly(0);
    MessageRecorder boxes;
    EXPECT_FALSE(page->ReplaceFoundText(match, "X"));
    EXPECT_EQ(boxes.texts.size(), 1) << "a refusal says why";
    EXPECT_NE(Model().GetColumn(int32_t(List().ItemData(0)))->fieldTitle.left(1), "X")
        << "only the column at the match";
}

TEST_F(DetailPageTest, CommandsFollowTheResponseFlags) {
    const Catalog sqlite = Sqlite();
    page->show();
    Drop(sqlite, "customers", {"name"});
    // One character per command from 600 to 607: a dash where the page leaves the state alone, 1
    // for enabled, 0 for disabled. In "---0-111" the dashes are 600 to 602 and 604, 603 is
    // disabled and 605 to 607 are enabled.
    const auto states = [this] {
        std::string text;
        for (uint32_t id = 600; id <= 607; ++id) {
            CommandUI state(id);
            page->PageCommand(id, &state);
            text += !state.EnableChanged() ? "-" : state.Enabled() ? "1" : "0";
        }
        return text;
    };
    EXPECT_EQ(states(), "---0-000") << "no delete, no update, no column selected";
    SelectOnly(0);
    Get<QCheckBox>(TDetailsPropPage::kAllowDelete).click();
    Get<QCheckBox>(TDetailsPropPage::kAllowUpdate).click();
    EXPECT_EQ(states(), "---0-111");

    const struct {
        uint32_t id;
        int32_t page;
    } pages[] = {{600, 5020}, {601, 5021}, {605, 5022}, {606, 5023}};
    for (const auto& each : pages) {
        // Emptied before each command, so the tabs checked below must have been set again by the
        // command itself.
        view.tabs.clear();
        page->PageCommand(each.id, nullptr);
        EXPECT_EQ(view.htmlPages.last(), each.page) << each.id;
        EXPECT_TRUE(view.tabs[IDetailResponseTabs::kDeleteResponseTab]) << "the tabs follow the flags";
        EXPECT_TRUE(view.tabs[IDetailResponseTabs::kUpdateResponseTab]);
    }

    // The dialogs report what their OK changed.
    for (uint32_t id : {TDetailsPropPage::kPageFormatCommand, TDetailsPropPage::kButtonTitlesCommand}) {
        for (bool ok : {false, true}) {
            const int changes = view.changes;
            // Queued before the command, which does not return until its dialog is closed.
            QTimer::singleShot(0, [ok] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    ok ? dialog->accept() : dialog->reject();
            });
            page->PageCommand(id, nullptr);
            EXPECT_EQ(view.changes > changes, ok) << id;
        }
    }

    // Returning to the page drops the selection, and with it command 607, while 605 and 606 stay
    // enabled because they depend on the flags.
    page->OnPageActivated();
    EXPECT_TRUE(List().selectedItems().isEmpty());
    EXPECT_EQ(view.pageSets.last(), 5020);
    EXPECT_EQ(states(), "---0-110");
}

// In a read-only window the delete controls are disabled. A disabled box must not be taken for an
// unticked one, neither in the model nor when the page is stored.
TEST_F(DetailPageTest, AReadOnlyWindowKeepsTheDeleteTable) {
    TSearchGroupSpecification specification;
    CDetailColumnInfoArray records;
    // Zeroed first, so the copied texts are terminated and the options not named here are 0.
    DetailColumnInfoRecord column{};
    std::strcpy(column.column, "name");
    std::strcpy(column.table, "customers");
    column.typeCode = FourCC("vcha");
    records.Add(column);
    specification.SetDetailColumns(&records);
    specification.SetAllowDelete(1);
    specification.SetDetailTable(CText("customers"));
    // Set before loading, so the page is filled as a read-only one from the start.
    view.editable = false;
    page->LoadFromSpec(&specification);
    page->show();
    EXPECT_FALSE(Get<QCheckBox>(TDetailsPropPage::kAllowDelete).isEnabled());
    EXPECT_FALSE(DeleteTables().isEnabled());
    EXPECT_EQ(Model().allowDelete, 1);
    EXPECT_EQ(Model().deleteTable, "customers");
    page->StoreToSpec();
    CText table;
    specification.GetDetailTable(table);
    EXPECT_EQ(TextToString(table), "customers") << "showing a read-only group changes nothing stored";
}

}  // namespace
