// The Search Builder's Search and Record List pages filled by drops from the Data Sources pane over real
// catalogs: the sample's tables in a SQLite database and, when the test script runs the server, in
// PostgreSQL (tables owned by a schema, named apart from those other suites make in the same database).

#include "BuilderTestSupport.h"
#include "SearchBuilderPageSupport.h"
#include "browser/BrowserTestSupport.h"
#include "browser/DataSourceView.h"
#include "builders/FieldWizardDlgs.h"
#include "builders/ListWizardDlg.h"
#include "builders/PageFormatDlg.h"
#include "builders/RecordsPropPage.h"
#include "builders/SearchPropPage.h"
#include "controls/ControlsTestSupport.h"
#include "controls/GreyItemsComboBox.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "controls/resources/ControlIds.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidgetItem>

#include <cstring>

namespace {

// A catalog of one kind: its data source in the pane and the owner its tables get.
struct Catalog {
    // The pane lists the source under this name, and SelectInPane finds its record by it.
    QString dsn;
    QString owner;  // empty for SQLite
    // Table names differ between the catalogs, so tests that run over all of them build the
    // expected texts from these two fields.
    QString customers;
    QString orders;
};

// Texts in row order, so comparing the result checks the order as well as the content.
QStringList Items(const QListWidget& list) {
    QStringList items;
    for (int index = 0; index < list.count(); ++index) items << list.item(index)->text();
    return items;
}

// Typing, as the edit receives it from the keyboard.
void TypeInto(QLineEdit* edit, const QString& text) {
    // One event per character lets a length limit in the edit act on each one, and gives the
    // edit's signals for user edits, which setText would not. The key code can be 0 because the
    // edit inserts the event's text. Typing goes in at the cursor and does not clear the field
    // first.
    for (QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(edit, &press);
    }
}

// Looks at direct children only and compares the whole label in column 0. A null parent or an
// absent label gives null, so the callers assert on the result.
QTreeWidgetItem* ChildLabelled(const QTreeWidgetItem* parent, const QString& label) {
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == label) return parent->child(i);
    return nullptr;
}

// Holds SQLite catalogs on disk, the pane over them, and one document whose two pages share the
// view double. A drop runs from the pane's selection through a drag payload and a window message
// into a page, which fills the document's searchInfo or recordsInfo. The tests then compare the
// widgets with that model.
class SearchBuilderPagesTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        OdbcDriversFolder();
        // A folder for each SQLite source keeps the two databases apart, and it is made before the
        // catalog that is put in it.
        ASSERT_TRUE(QDir(Folder()).mkdir("sample"));
        sqlite_ = std::make_unique<SqliteCatalog>(Folder() + "/sample");
        // The types matter to the tests: integer and text columns allow different operators, and
        // the boolean column brings field values of its own.
        sqlite_->Run(
            "CREATE TABLE customers (customer_id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, city "
            "VARCHAR(40), email VARCHAR(80), since DATE, active BOOLEAN)");
        // The text "orders.status" is also the beginning of "orders.status_note", which the test
        // that deletes a display column relies on.
        sqlite_->Run(
            "CREATE TABLE orders (order_id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, order_date "
            "DATE "
            "NOT NULL, status VARCHAR(20), status_note VARCHAR(40))");
        ASSERT_TRUE(QDir(Folder()).mkdir("other"));
        other_ = std::make_unique<SqliteCatalog>(Folder() + "/other");
        // A table that belongs to the second source alone, for the drop that a document already
        // bound to the first source has to refuse.
        other_->Run("CREATE TABLE suppliers (id INTEGER)");
        pane_ = std::make_unique<CDataSourceView>();
        SetDataSourceBrowser(pane_.get());
        Restart();
    }
    void TearDown() override {
        // A responder may hold references to locals of the test that set it, so it must not stay
        // installed after that test.
        SetMessageBoxResponder({});
        // Runs against the order of SetUp: pages, then pane, then databases. GoogleTest calls
        // TearDown even when an ASSERT ended SetUp early, and resetting a null pointer does
        // nothing.
        records_.reset();
        search_.reset();
        // The pane was registered by raw pointer, so the registration is cleared before the pane
        // is destroyed.
        SetDataSourceBrowser(nullptr);
        pane_.reset();
        other_.reset();
        sqlite_.reset();
        IsolatedUserTest::TearDown();
    }

    // The catalogs to run over: SQLite always, PostgreSQL when the server runs.
    std::vector<Catalog> Catalogs() {
        // SQLite stays first, because the tests that need just one catalog take the front of this
        // list and expect the tables made in SetUp.
        std::vector<Catalog> catalogs{{sqlite_->dsn, QString(), "customers", "orders"}};
        const OdbcDatabase postgres = PostgresDatabase();
        // An empty user name means that no server was set up for this run.
        if (postgres.user.empty()) return catalogs;
        std::unique_ptr<TODBCDataSource> server = OpenDataSource(postgres);
        // These tables outlive the test, unlike the SQLite files, hence IF NOT EXISTS. A table
        // left from an earlier run is kept as it is, so a column added here does not appear until
        // the old table has been dropped.
        server->Execute(
            "CREATE TABLE IF NOT EXISTS pages_customers (customer_id INTEGER PRIMARY KEY, name VARCHAR(60) "
            "NOT "
            "NULL, city VARCHAR(40), email VARCHAR(80), since DATE, active BOOLEAN)");
        // There is no status_note here, so a test that needs this column has to use the SQLite
        // catalog.
        server->Execute(
            "CREATE TABLE IF NOT EXISTS pages_orders (order_id INTEGER PRIMARY KEY, customer_id INTEGER NOT "
            "NULL, "
            "order_date DATE NOT NULL, status VARCHAR(20))");
        CDSPref login;
        login.HostType = FourCC("odbc");
        // The same name is returned as the catalog's dsn, by which SelectInPane later finds the
        // record in the pane.
        login.Name = login.HostName = QString::fromLatin1(postgres.dsn);
        login.UID = QString::fromStdString(postgres.user);
        login.PWD = QString::fromStdString(postgres.password);
        ListEveryTableWithoutAsking();
        // A catalog that does not load marks the test as failed without ending it: the list goes
        // back without PostgreSQL and the test still runs over SQLite.
        if (OpenAndWait(*pane_, login))
            catalogs.push_back({login.Name, QStringLiteral("public"), "pages_customers", "pages_orders"});
        else
            ADD_FAILURE() << "PostgreSQL runs but its catalog did not load";
        return catalogs;
    }
    // A fresh document and pages for the next catalog.
    void Restart() {
        // The pages reach the document through view_, so they go before the assignment below
        // destroys the old document.
        records_.reset();
        search_.reset();
        document_ = std::make_unique<TSearchBuilder>(&snippets_);
        document_->OnNewDocument();
        // view_ itself stays the same object, so its counters, its logs and the editable flag
        // carry over from before the restart. Only its document and its pages are set anew.
        view_.document = document_.get();
        search_ = std::make_unique<TSearchPropPage>(&view_);
        records_ = std::make_unique<TRecordsPropPage>(&view_);
        view_.pages = {search_.get(), records_.get()};
        // The two pointers have different types, and a braced list in a range-for needs one
        // element type, hence the casts.
        for (QWidget* page : {static_cast<QWidget*>(search_.get()), static_cast<QWidget*>(records_.get())}) {
            // A fixed size and a shown page give the lists real geometry, which the drop points
            // and the item rectangles are computed from.
            page->resize(640, 420);
            page->show();
        }
    }

    // Leaves exactly the given columns of one table selected in the pane. A failing ASSERT returns
    // from this helper only, so the caller goes on with whatever was selected up to then.
    void SelectInPane(const QString& dsn, const QString& table, const QStringList& columns) {
        CDSPref descriptor;
        // The last record of that name wins, as in the search for the tree item below. Without a
        // match the descriptor stays at its defaults.
        for (const auto& record : pane_->Records())
            if (record->Name == dsn) descriptor = CDSPref().Assign(*record);
        ASSERT_TRUE(OpenAndWait(*pane_, descriptor)) << dsn.toStdString();
        QTreeWidgetItem* node = nullptr;
        QTreeWidgetItem* folder = pane_->Folder(FourCC("odbc"));
        for (int i = 0; i < folder->childCount(); ++i)
            if (pane_->RecordOf(folder->child(i))->Name == dsn) node = folder->child(i);
        ASSERT_NE(node, nullptr);
        node->setExpanded(true);
        QTreeWidgetItem* tableItem = ChildLabelled(node, table);
        ASSERT_NE(tableItem, nullptr) << table.toStdString();
        tableItem->setExpanded(true);
        // A selection left by an earlier drop would otherwise be dragged along with the new
        // columns.
        pane_->clearSelection();
        for (const QString& column : columns) {
            QTreeWidgetItem* item = ChildLabelled(tableItem, column);
            ASSERT_NE(item, nullptr) << column.toStdString();
            item->setSelected(true);
        }
    }
    // The pane's drag of the columns dropped on the list of the page at the point of its viewport (by
    // default below its items).
    void Drop(TSizablePropPage& page, QListWidget& list, const QString& dsn, const QString& table,
              const QStringList& columns, QPoint point = QPoint()) {
        SelectInPane(dsn, table, columns);
        // isNull is true for (0, 0), so a drop exactly on the viewport's corner cannot be asked
        // for. The default point, 3 pixels above the lower edge, is below the items only while
        // they do not fill the list.
        if (point.isNull()) point = QPoint(5, list.viewport()->height() - 3);
        // The pointer travels inside the payload in global coordinates, since the message carries
        // nothing but the payload.
        std::unique_ptr<CDataSourceDragList> payload =
            pane_->BuildDragPayload(list.viewport()->mapToGlobal(point));
        ASSERT_NE(payload, nullptr);
        // The payload stays owned by this function and the page gets a plain pointer, so it must
        // not keep or delete it.
        SendWindowMessage(&page, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
        // Delivers what the drop has only posted, so that the checks after it see the settled
        // state.
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    void DropOnSearch(const Catalog& catalog, const QStringList& columns, QPoint point = QPoint()) {
        Drop(*search_, *search_->GetColumnList(), catalog.dsn, catalog.customers, columns, point);
    }
    void DropOnDisplay(const Catalog& catalog, const QString& table, const QStringList& columns) {
        Drop(*records_, *records_->GetColumnList(), catalog.dsn, table, columns);
    }
    // The message goes to the page for either of its lists. Only the drop point tells Order By
    // from the display columns.
    void DropOnOrderBy(const Catalog& catalog, const QString& table, const QStringList& columns) {
        Drop(*records_, *records_->GetOrderByList(), catalog.dsn, table, columns);
    }
    // The lists can hold several selected rows, so the old selection is cleared first. The row
    // must exist, because item() gives null past the end.
    static void SelectOnly(QListWidget& list, int row) {
        list.clearSelection();
        list.item(row)->setSelected(true);
    }

    // Gives null when the control is of another class than the one asked for. The control belongs
    // to the current page, so a pointer to it must not be kept across Restart.
    template <typename Control>
    Control* SearchControl(int id) {
        return dynamic_cast<Control*>(FindControl(search_.get(), id));
    }
    template <typename Control>
    Control* RecordsControl(int id) {
        return dynamic_cast<Control*>(FindControl(records_.get(), id));
    }
    CGreyItemsComboBox* Operator() { return SearchControl<CGreyItemsComboBox>(TSearchPropPage::kOperator); }
    // The user picks the operator of the text as the box delivers it.
    void ChooseOperator(ResourceId text) {
        // Looks the operator up by its displayed text, so a caller names the string resource and
        // not a position in the box.
        const int index = Operator()->findText(LoadResourceString(text));
        ASSERT_GE(index, 0);
        Operator()->setCurrentIndex(index);
        // setCurrentIndex only moves the box; this call makes it the user's choice. A greyed
        // operator is taken back, and the posted events are run so that the caller sees the final
        // state.
        Operator()->OnSelChange(index);
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    // The item data of a row is the key of its column in searchInfo. The lookup uses document_ and
    // search_, so it does not serve a second page loaded into another document. The column belongs
    // to the document.
    TColumnInfo* SearchColumn(int row) {
        return document_->searchInfo.GetColumn(int32_t(search_->GetColumnList()->ItemData(row)));
    }

    std::unique_ptr<SqliteCatalog> sqlite_;
    std::unique_ptr<SqliteCatalog> other_;
    std::unique_ptr<CDataSourceView> pane_;
    // Declared before the document, which is given its address, and so destroyed after it.
    TestSnippets snippets_;
    // Has to be declared before view_, whose initializer takes this pointer: members are built in
    // the order of their declaration.
    std::unique_ptr<TSearchBuilder> document_ = std::make_unique<TSearchBuilder>(&snippets_);
    TestSearchBuilderView view_{document_.get()};
    std::unique_ptr<TSearchPropPage> search_;
    std::unique_ptr<TRecordsPropPage> records_;
};

// ---- drops ----

TEST_F(SearchBuilderPagesTest, DroppedColumnsLandAtThePointerAndAnotherDataSourceIsRefused) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        // A document keeps its first data source, so each catalog needs a new one. Otherwise the
        // second catalog would be refused like the foreign table at the end of this test.
        Restart();
        DropOnSearch(catalog, {"customer_id", "email"});
        CColsListBox& list = *search_->GetColumnList();
        ASSERT_EQ(list.count(), 2);
        EXPECT_NE(list.ItemData(0), list.ItemData(1)) << "two columns of one drop have keys of their own";
        // The centre of row 1, in the viewport coordinates that Drop expects. The dropped columns
        // go in before that row: customer_id, email becomes customer_id, name, city, email.
        const QPoint second = list.visualItemRect(list.item(1)).center();
        DropOnSearch(catalog, {"name", "city"}, second);
        const QString t = catalog.customers + ".";
        EXPECT_EQ(Items(list), QStringList({t + "customer_id", t + "name", t + "city", t + "email"}));
        // Of the two new columns only the first stays selected, at row 1, where email was before
        // the drop.
        EXPECT_EQ(list.selectedItems().size(), 1);
        EXPECT_TRUE(list.item(1)->isSelected()) << "the entry under the pointer";
        EXPECT_EQ(document_->dataSource.Name, catalog.dsn);
        EXPECT_EQ(records_->GetColumnList()->dataSourceName, catalog.dsn) << "the window names every pane";

        MessageRecorder messages;
        // The source was set by a drop on the Search page, yet the Record List page refuses the
        // foreign table: the two pages share one document and so one source. The refusal is a
        // single box that names the other source.
        Drop(*records_, *records_->GetColumnList(), other_->dsn, "suppliers", {"id"});
        EXPECT_EQ(records_->GetColumnList()->count(), 0);
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts.first().contains(other_->dsn)) << messages.texts.first().toStdString();
    }
}

// ---- the Search page ----

TEST_F(SearchBuilderPagesTest, OperatorsAreGreyedByTheColumnType) {
    // Copied by value, because the vector is a temporary and a reference to its front would
    // dangle. Catalogs still prepares the PostgreSQL tables when the server runs, even though they
    // are not used here.
    const Catalog catalog = Catalogs().front();
    DropOnSearch(catalog, {"customer_id", "name"});
    // Row 0 is the integer column and row 1 the text column. The last field says whether the
    // choice is expected to stick.
    const struct {
        int row;
        ResourceId text;
        bool taken;
    } cases[] = {
        {0, ControlIds::IDS_OPERATOR_CONTAINS, false},   {0, ControlIds::IDS_OPERATOR_IS_NULL, false},
        {0, ControlIds::IDS_OPERATOR_GREATER, true},     {1, ControlIds::IDS_OPERATOR_CONTAINS, true},
        {1, ControlIds::IDS_OPERATOR_ENDS_WITH, true},   {1, ControlIds::IDS_OPERATOR_USER_ENTERS, true},
        {1, ControlIds::IDS_OPERATOR_IS_NOT_NULL, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(LoadResourceString(each.text).toStdString() + " on row " + std::to_string(each.row));
        SelectOnly(*search_->GetColumnList(), each.row);
        // Starts each case from an operator that both columns accept, so a refused choice has a
        // known one to fall back to. The beeps are counted only after this step.
        ChooseOperator(ControlIds::IDS_OPERATOR_EQUAL);
        const int beeps = MessageBeepCount();
        ChooseOperator(each.text);
        const QString shown =
            each.taken ? LoadResourceString(each.text) : LoadResourceString(ControlIds::IDS_OPERATOR_EQUAL);
        EXPECT_EQ(Operator()->currentText(), shown);
        // Equal is not among the cases, so finding it in the model means the choice was refused.
        // For "contains" on row 0 the comparison is true and taken is false, so both sides agree.
        EXPECT_EQ(SearchColumn(each.row)->operatorCode == FourCC("iseq"), !each.taken);
        EXPECT_EQ(MessageBeepCount() - beeps, each.taken ? 0 : 1);
    }
}

TEST_F(SearchBuilderPagesTest, ValueOptionsFollowTheOperatorAndTheValueSource) {
    const Catalog catalog = Catalogs().front();
    DropOnSearch(catalog, {"name"});
    SelectOnly(*search_->GetColumnList(), 0);
    TColumnInfo& column = *SearchColumn(0);
    // These pointers stay good through the whole test, since the page is not replaced: the same
    // widgets change their state and content as the options change.
    auto* userEnters = SearchControl<QRadioButton>(TSearchPropPage::kUserEnters);
    auto* fixed = SearchControl<QRadioButton>(TSearchPropPage::kFixedValue);
    auto* include = SearchControl<QCheckBox>(TSearchPropPage::kIncludeIfEmpty);
    auto* type = SearchControl<QComboBox>(TSearchPropPage::kType);
    auto* value = SearchControl<QLineEdit>(TSearchPropPage::kValue);
    auto* label = SearchControl<QLabel>(TSearchPropPage::kTypeLabel);
    // A text column that was just dropped starts with this operator, before anything is chosen.
    EXPECT_EQ(Operator()->currentText(), LoadResourceString(ControlIds::IDS_OPERATOR_BEGINS_WITH));

    ChooseOperator(ControlIds::IDS_OPERATOR_EQUAL);
    include->click();
    EXPECT_EQ(column.includeIfEmpty, 1);
    EXPECT_TRUE(userEnters->isChecked());
    // One label and one box serve two purposes: the type of the form field while the visitor
    // enters the value, and the kind of value once it is fixed.
    EXPECT_EQ(label->text(), "Field T&ype:");
    EXPECT_EQ(type->currentText(), "Text");
    EXPECT_FALSE(value->isEnabled());

    ChooseOperator(ControlIds::IDS_OPERATOR_CONTAINS);
    EXPECT_FALSE(include->isChecked()) << "a text operator never includes an empty value";
    EXPECT_FALSE(include->isEnabled());

    ChooseOperator(ControlIds::IDS_OPERATOR_USER_ENTERS);
    // Switching to a text operator unchecked and locked the box. click does nothing on a disabled
    // button, so this step also needs the new operator to have unlocked it. The checked state left
    // here is the one expected back after the fixed value.
    include->click();
    fixed->click();
    EXPECT_EQ(column.visitorEntersValue, 0);
    EXPECT_EQ(column.operatorCode, int32_t(FourCC("iseq"))) << "a fixed value leaves no operator to choose";
    EXPECT_EQ(Operator()->currentText(), "=");
    EXPECT_TRUE(Operator()->IsItemGrey(
        Operator()->findText(LoadResourceString(ControlIds::IDS_OPERATOR_USER_ENTERS))));
    EXPECT_EQ(label->text(), "Va&lue:");
    // The box has been refilled with the kinds of fixed value, and a value typed by the user is
    // the one chosen at first.
    EXPECT_EQ(type->count(), 14);
    EXPECT_EQ(type->currentIndex(), int(kValueEntered));
    EXPECT_TRUE(value->isEnabled());
    EXPECT_TRUE(include->isChecked() && !include->isEnabled());

    // A kind with a text of its own writes it into the column and locks the edit; the last two
    // leave the value empty and the edit open. The order counts: the SQL statement after the
    // client address shows that the generated text is cleared, and ending on an entered value
    // allows the typing below.
    const struct {
        FixedValueKind kind;
        QString text;
        bool editable;
    } kinds[] = {{kCurrentDate, "<@CURRENTDATE>", false},
                 {kClientIpAddress, "<@CGIPARAM CLIENT_IP>", false},
                 {kSqlStatement, "", true},
                 {kValueEntered, "", true}};
    for (const auto& each : kinds) {
        type->setCurrentIndex(each.kind);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the signal
        // is sent by hand.
        emit type->activated(each.kind);
        EXPECT_EQ(column.fixedValueKind, each.kind);
        EXPECT_EQ(column.fixedValue, each.text) << each.kind;
        EXPECT_EQ(value->isEnabled(), each.editable) << each.kind;
    }
    TypeInto(value, "Leeds");
    EXPECT_EQ(column.fixedValue, "Leeds");

    // Going back to the visitor drops the fixed value just typed, so "Leeds" does not linger in
    // the column.
    userEnters->click();
    EXPECT_EQ(column.visitorEntersValue, 1);
    EXPECT_TRUE(column.fixedValue.isEmpty());
    EXPECT_EQ(column.includeIfEmpty, 1) << "the include state from before the fixed value comes back";

    ChooseOperator(ControlIds::IDS_OPERATOR_IS_NULL);
    EXPECT_EQ(column.visitorEntersValue, 0);
    // This operator compares with no value, so neither source applies: both buttons are unchecked,
    // although visitorEntersValue is 0 just as it is for a fixed value.
    EXPECT_FALSE(userEnters->isChecked() || fixed->isChecked());
    EXPECT_FALSE(userEnters->isEnabled() || fixed->isEnabled() || type->isEnabled() || value->isEnabled());
    EXPECT_TRUE(include->isChecked() && !include->isEnabled());
    EXPECT_EQ(column.includeIfEmpty, 1);
}

TEST_F(SearchBuilderPagesTest, FixedValueTakesWhatItsRecordFieldKeeps) {
    const Catalog catalog = Catalogs().front();
    DropOnSearch(catalog, {"city"});
    SelectOnly(*search_->GetColumnList(), 0);
    TColumnInfo& column = *SearchColumn(0);
    SearchControl<QRadioButton>(TSearchPropPage::kFixedValue)->click();
    auto* value = SearchControl<QLineEdit>(TSearchPropPage::kValue);
    // The field as stored: empty (a new text is UTF-8) or one windows-1252 character.
    const struct {
        const char* stored;
        // How many of the 200 typed characters stay. The letter takes two bytes in UTF-8 and one
        // in windows-1252. With room for 127 bytes, 63 letters take 126 and a 64th would need 128,
        // while in windows-1252 all 127 bytes hold a letter.
        int characters;
    } cases[] = {{"", 63}, {"\xE9", 127}};
    for (const auto& each : cases) {
        // Zeroed as a whole, so the bytes after the copied text are zero as well.
        SearchColumnInfoRecord record{};
        std::strcpy(record.fixedValue, each.stored);
        // Starts from empty kept fields, so that nothing read in the previous case influences the
        // encoding chosen in this one.
        column.storedFields = KeptFields();
        column.storedFields.Read(record, &SearchColumnInfoRecord::fixedValue);
        column.fixedValue.clear();
        // The model was changed without the page knowing. Showing the column again empties the
        // edit, which would otherwise still hold the 63 letters of the first case when the second
        // begins.
        search_->ShowCurrentColumn();
        TypeInto(value, QString(200, QChar(0xE9)));
        EXPECT_EQ(column.fixedValue, QString(each.characters, QChar(0xE9)));
    }
}

TEST_F(SearchBuilderPagesTest, SelectingASearchColumnChangesNoStoredByteAndChoosingIsNullTakesTheValue) {
    // Stored options the page would not combine itself: a value the visitor enters for an operator that
    // takes none, empty values included beside text operators and excluded beside a fixed value, no
    // operator at all, and a fixed value in windows-1252.
    const struct {
        const char* column;
        uint32_t type;
        int onForm;
        const char* fixedValue;
        uint32_t operatorCode;
        int includeIfEmpty;
    } stored[] = {{"city", FourCC("vcha"), 1, "", FourCC("inul"), 0},
                  {"name", FourCC("vcha"), 1, "", FourCC("cont"), 1},
                  {"email", FourCC("vcha"), 0, "a@b", FourCC("swth"), 1},
                  {"status", FourCC("vcha"), 1, "", FourCC("noop"), 1},
                  {"since", FourCC("date"), 0, "caf\xE9", FourCC("iseq"), 0}};
    CSearchColumnInfoArray records;
    std::vector<RecordBytes> expected;
    for (const auto& each : stored) {
        RecordBytes record(sizeof(SearchColumnInfoRecord));
        // The first argument is a byte position in the record. Building the bytes this way, and
        // not through the record's named fields, lets the comparison notice a field that has
        // moved.
        record.Text(0, each.column).Int(128, each.type).Text(132, "customers").Text(388, each.column);
        record.Int(524, each.onForm).Text(532, each.fixedValue);
        record.Int(944, each.operatorCode).Int(948, each.includeIfEmpty);
        records.Add(record.As<SearchColumnInfoRecord>());
        expected.push_back(record);
    }
    TSearchGroupSpecification spec;
    spec.SetSearchColumns(&records);
    search_->LoadFromSpec(&spec);
    // Read after the load, so that only changes reported by selecting a column are held against
    // the page.
    const int changes = view_.changes;
    CColsListBox& list = *search_->GetColumnList();
    ASSERT_EQ(list.count(), int(std::size(stored)));
    // Each selection makes the page fill its controls from the column. That is the moment when it
    // could replace a stored combination with one it would have made itself.
    for (int row = 0; row < list.count(); ++row) SelectOnly(list, row);
    EXPECT_EQ(view_.changes, changes) << "showing a column is no change";
    search_->StoreToSpec();
    // The array that served as input is filled again with the result, which is why the bytes to
    // compare with are kept apart in expected.
    spec.GetSearchColumns(records);
    ASSERT_EQ(records.GetCount(), std::size(stored));
    for (size_t i = 0; i < std::size(stored); ++i) {
        SCOPED_TRACE(stored[i].column);
        expected[i].ExpectEqual(*records.ElementAt(i));
    }

    SelectOnly(list, 0);
    CommandUI noField(607);
    // With a CommandUI the call only asks whether the command is enabled; with null it runs the
    // command. Row 0 was stored with a value the visitor enters, so it is the operator that
    // disables the command here.
    search_->PageCommand(607, &noField);
    EXPECT_FALSE(noField.Enabled()) << "an operator that takes no value has no form field";

    // Choosing such an operator is the user's edit that leaves the visitor no value to enter.
    SelectOnly(list, 1);
    // Row 1 was stored with both flags at 1, so it is the drop of visitorEntersValue to 0 that
    // shows the edit took place.
    ChooseOperator(ControlIds::IDS_OPERATOR_IS_NULL);
    EXPECT_EQ(SearchColumn(1)->visitorEntersValue, 0);
    EXPECT_EQ(SearchColumn(1)->includeIfEmpty, 1);
    EXPECT_GT(view_.changes, changes);
}

TEST_F(SearchBuilderPagesTest, FieldPropertiesRunTheWizardOfTheChosenTypeWhichStays) {
    const Catalog catalog = Catalogs().front();
    DropOnSearch(catalog, {"name"});
    SelectOnly(*search_->GetColumnList(), 0);
    TColumnInfo& column = *SearchColumn(0);
    auto* type = SearchControl<QComboBox>(TSearchPropPage::kType);
    // Picks a field type as the user would. While the visitor enters the value, the position in
    // the box equals the value of HtmlFieldType.
    const auto choose = [&](HtmlFieldType fieldType) {
        type->setCurrentIndex(fieldType);
        emit type->activated(fieldType);
    };
    {
        // The dialog runs inside the choice below, so its answer has to be in place before. The
        // block ends it before the next dialog needs another one.
        ModalAnswer<CCheckboxWizardDlg> answer([](CCheckboxWizardDlg& dialog) { dialog.reject(); });
        const int changes = view_.changes;
        choose(kCheckBox);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(view_.changes, changes + 1) << "a dialog shown counts as a change";
    }
    EXPECT_EQ(column.fieldType, kCheckBox) << "Cancel keeps the chosen type";
    {
        // OnNew adds one item and accept keeps it, which gives the single field value checked
        // after the block.
        ModalAnswer<CListWizardDlg> answer([](CListWizardDlg& dialog) {
            dialog.OnNew();
            dialog.accept();
        });
        choose(kRadioButtons);
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(column.fieldType, kRadioButtons);
    EXPECT_EQ(column.fieldValues.size(), 1);
    {
        ModalAnswer<CEditWizardDlg> answer([](CEditWizardDlg& dialog) { dialog.reject(); });
        CommandUI state(607);
        // Asking for the state opens nothing: the one dialog counted below comes from the choice
        // that follows.
        search_->PageCommand(607, &state);
        EXPECT_TRUE(state.Enabled());
        choose(kTextField);
        EXPECT_EQ(answer.shown, 1);
    }
    {
        ModalAnswer<CListWizardDlg> answer([](CListWizardDlg& dialog) { dialog.reject(); });
        // Set in the model only, while the box still shows the text field. The list dialog can
        // therefore only come from the type of the column.
        column.fieldType = kDropDownList;
        search_->PageCommand(607, nullptr);
        EXPECT_EQ(answer.shown, 1) << "Field Properties runs the dialog of the column's type";
    }
    view_.editable = false;
    // The flag is a plain field of the double and tells nobody, so the page has to be made to read
    // it again.
    search_->EnableControls();
    CommandUI readOnly(607);
    search_->PageCommand(607, &readOnly);
    EXPECT_FALSE(readOnly.Enabled()) << "a read-only action keeps its fields";
    EXPECT_FALSE(SearchControl<QLineEdit>(TSearchPropPage::kTitle)->isEnabled());
    // The page must be editable again before the click below, since click does nothing on a
    // disabled button.
    view_.editable = true;
    search_->EnableControls();
    SearchControl<QRadioButton>(TSearchPropPage::kFixedValue)->click();
    CommandUI state(607);
    search_->PageCommand(607, &state);
    EXPECT_FALSE(state.Enabled()) << "a fixed value has no form field";
}

TEST_F(SearchBuilderPagesTest, StoredSearchPageLoadsAsItWasAndBoolKeepsThreeItems) {
    const Catalog catalog = Catalogs().front();
    // StoreToSpec takes no argument: the page writes to the specification it was last loaded from,
    // which must still exist at that call. This is why the page is loaded from an empty one first.
    TSearchGroupSpecification spec;
    search_->LoadFromSpec(&spec);  // the window loads before the user drops
    DropOnSearch(catalog, {"customer_id", "name", "active"});
    TColumnInfo* active = SearchColumn(2);
    ASSERT_EQ(static_cast<uint32_t>(active->typeCode), FourCC("bool"));
    // The drop itself gives a boolean column its three items; nothing in this test adds them.
    ASSERT_EQ(active->fieldValues.size(), 3);
    SelectOnly(*search_->GetColumnList(), 1);
    // The edit already shows the title "Name", made from the column's name. Typing continues at
    // its end, which gives "Name of customer".
    TypeInto(SearchControl<QLineEdit>(TSearchPropPage::kTitle), " of customer");
    ChooseOperator(ControlIds::IDS_OPERATOR_ENDS_WITH);
    SelectOnly(*search_->GetColumnList(), 0);
    SearchControl<QRadioButton>(TSearchPropPage::kFixedValue)->click();
    TypeInto(SearchControl<QLineEdit>(TSearchPropPage::kValue), "7");
    // Buttons and the page format belong to the page and not to a column. They are set straight in
    // the model to show that they are stored along with the columns.
    document_->searchInfo.buttons[0]->caption = "Search now";
    document_->searchInfo.pageFormat.border = "2";

    search_->StoreToSpec();
    CFieldValueInfoArray values;
    spec.GetSearchFieldValues(values);
    // All three belong to the boolean column, so the other two columns have stored none.
    EXPECT_EQ(values.GetCount(), 3u);

    TSearchBuilder loaded(&snippets_);
    loaded.OnNewDocument();
    // A page finds its document through the view, so the view is turned to the second document
    // before the new page loads. Until it is turned back, search_ would reach that document too,
    // so only its list is read in between. The view must be turned back before loaded goes out of
    // scope.
    view_.document = &loaded;
    TSearchPropPage page(&view_);
    page.LoadFromSpec(&spec);
    // The columns are paired by their position in the list and not by their keys.
    const QList<TColumnInfo*> before = document_->searchInfo.ColumnsInOrder();
    const QList<TColumnInfo*> after = loaded.searchInfo.ColumnsInOrder();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(Items(*page.GetColumnList()), Items(*search_->GetColumnList()));
    for (int index = 0; index < after.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(after[index]->fieldTitle, before[index]->fieldTitle);
        EXPECT_EQ(after[index]->operatorCode, before[index]->operatorCode);
        EXPECT_EQ(after[index]->visitorEntersValue, before[index]->visitorEntersValue);
        EXPECT_EQ(after[index]->fixedValue, before[index]->fixedValue);
        EXPECT_EQ(after[index]->fieldType, before[index]->fieldType);
        EXPECT_EQ(after[index]->includeIfEmpty, before[index]->includeIfEmpty);
        EXPECT_EQ(after[index]->fieldValues.size(), before[index]->fieldValues.size());
    }
    EXPECT_EQ(after[1]->fieldTitle, "Name of customer");
    EXPECT_EQ(after[0]->fixedValue, "7");
    EXPECT_EQ(loaded.searchInfo.buttons[0]->caption, "Search now");
    EXPECT_EQ(loaded.searchInfo.pageFormat.border, "2");
    view_.document = document_.get();
}

TEST_F(SearchBuilderPagesTest, ColumnsOverOneDatabaseColumnKeepTheirOwnListItems) {
    // The columns dropped in order (city twice, for a range) and the items of each, "" for none.
    const struct {
        std::vector<const char*> columns;
        std::vector<const char*> items;
    } cases[] = {
        {{"city", "city"}, {"North,South", "East"}},
        {{"city", "city"}, {"", "East"}},
        {{"city", "city"}, {"North", ""}},
        {{"city", "name", "city", "city"}, {"North", "Ann", "", "West"}},
    };
    const Catalog catalog = Catalogs().front();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.items.size());
        Restart();
        TSearchGroupSpecification spec;
        search_->LoadFromSpec(&spec);
        // Dropped one at a time, because a selection in the pane can hold city only once. The
        // default point puts each column after those already there, which keeps the order of the
        // case.
        for (const char* column : each.columns) DropOnSearch(catalog, {column});
        ASSERT_EQ(search_->GetColumnList()->count(), int(each.columns.size()));
        for (size_t i = 0; i < each.items.size(); ++i) {
            // Removes whatever items came with the drop, so a column has exactly those of the
            // case.
            SearchColumn(int(i))->fieldValues.clear();
            // Skipping empty parts turns "" into no item at all, not one with a blank label.
            // "North,South" gives two items, labelled North and South, with the values north and
            // south.
            for (const QString& item : QString(each.items[i]).split(',', Qt::SkipEmptyParts))
                SearchColumn(int(i))->fieldValues.append(CFieldValue(item, item.toLower()));
        }
        search_->StoreToSpec();
        // Fetched now, because the second page is loaded from the same specification and stores
        // over it further down.
        CFieldValueInfoArray stored;
        spec.GetSearchFieldValues(stored);

        TSearchBuilder loaded(&snippets_);
        loaded.OnNewDocument();
        view_.document = &loaded;
        TSearchPropPage page(&view_);
        page.LoadFromSpec(&spec);
        const QList<TColumnInfo*> columns = loaded.searchInfo.ColumnsInOrder();
        ASSERT_EQ(columns.size(), qsizetype(each.items.size()));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            QStringList labels;
            for (const CFieldValue& value : columns[i]->fieldValues) labels << value.label;
            // Joining the labels gives back the text of the case. In the second case the first
            // city must come back empty, although the other column over the same database column
            // holds East.
            EXPECT_EQ(labels.join(','), each.items[size_t(i)]) << i;
        }
        page.StoreToSpec();
        CFieldValueInfoArray again;
        spec.GetSearchFieldValues(again);
        ASSERT_EQ(again.GetCount(), stored.GetCount());
        // Comparing the raw records also covers the bytes behind the end of a short text, which a
        // comparison of the texts would miss.
        for (uint32_t i = 0; i < again.GetCount(); ++i)
            EXPECT_EQ(std::memcmp(again.ElementAt(i), stored.ElementAt(i), sizeof(FieldValueInfoRecord)), 0)
                << "stored back as read: record " << i;
        // The second document ends with this pass of the loop, so the view must not go on pointing
        // to it.
        view_.document = document_.get();
    }
}

// ---- the Record List page ----

TEST_F(SearchBuilderPagesTest, OrderByTakesDisplayColumnsOnceAndFlipsDirections) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        Restart();
        DropOnDisplay(catalog, catalog.customers, {"customer_id", "name", "city"});
        COrderbyListBox& orderBy = *records_->GetOrderByList();
        MessageRecorder messages;
        // Both columns are already display columns, which is what lets them into the Order By list
        // without a message.
        DropOnOrderBy(catalog, catalog.customers, {"name", "city"});
        EXPECT_TRUE(messages.texts.isEmpty());
        EXPECT_EQ(Items(orderBy), QStringList({catalog.customers + ".name", catalog.customers + ".city"}));
        // Neither of these is a display column, so both are refused. The two refusals share one
        // box.
        DropOnOrderBy(catalog, catalog.orders, {"order_id", "status"});
        EXPECT_EQ(messages.texts, QStringList({LoadResourceString(61324)})) << "once per drop";
        // city is a display column but is already in the sort list, so this refusal has a text of
        // its own and the list keeps its two entries.
        DropOnOrderBy(catalog, catalog.customers, {"city"});
        EXPECT_EQ(messages.texts.size(), 2);
        EXPECT_EQ(messages.texts.last(), LoadResourceString(61306));
        EXPECT_EQ(orderBy.count(), 2);

        TRecordsInfo& model = document_->recordsInfo;
        ASSERT_EQ(model.sortOrder.GetCount(), 2);
        // The model keeps order and content apart: sortOrder gives the key at a position, and
        // sortColumns finds the sort column for that key.
        const int32_t key = model.sortOrder.GetKey(0);
        EXPECT_EQ(model.sortColumns.Find(key)->direction, TSortColumn::kAscending);
        // A point near the left edge at the height of the first row, where a click is expected to
        // hit the direction arrow.
        const QPoint arrow(4, orderBy.visualItemRect(orderBy.item(0)).center().y());
        // One flip takes a press and a release at the same point. The second pair below shows that
        // the direction goes back to ascending and does not stay descending.
        orderBy.OnLButtonDownFlipping(Qt::NoModifier, arrow);
        orderBy.OnLButtonUp(Qt::NoModifier, arrow);
        EXPECT_EQ(model.sortColumns.Find(key)->direction, TSortColumn::kDescending);
        orderBy.OnLButtonDownFlipping(Qt::NoModifier, arrow);
        orderBy.OnLButtonUp(Qt::NoModifier, arrow);
        EXPECT_EQ(model.sortColumns.Find(key)->direction, TSortColumn::kAscending);
    }
}

TEST_F(SearchBuilderPagesTest, DeletingADisplayColumnTakesItsSortColumnAlong) {
    const Catalog catalog = Catalogs().front();
    TSearchGroupSpecification spec;
    records_->LoadFromSpec(&spec);
    DropOnDisplay(catalog, catalog.orders, {"order_id", "status", "status_note"});
    DropOnOrderBy(catalog, catalog.orders, {"order_id", "status"});
    ASSERT_EQ(records_->GetOrderByList()->count(), 2);
    // The sort column goes with its display column even while another display column's text begins
    // with its own.
    CColsListBox& display = *records_->GetColumnList();
    // Row 1 is status, while status_note stays in the display list.
    SelectOnly(display, 1);
    EXPECT_TRUE(records_->DeleteSelectedColumns(true));
    EXPECT_EQ(Items(*records_->GetOrderByList()), QStringList({"orders.order_id"}));
    TRecordsInfo& model = document_->recordsInfo;
    EXPECT_EQ(model.sortColumns.GetCount(), 1);
    ASSERT_EQ(model.sortOrder.GetCount(), 1);
    // The list, the order and the map must shrink together. The key left in the order still has to
    // lead to a sort column, and that one to order_id.
    EXPECT_EQ(model.sortColumns.Find(model.sortOrder.GetKey(0))->column->columnName, "order_id");

    records_->StoreToSpec();
    CSortColumnInfoArray sorts;
    spec.GetListSortColumns(sorts);
    EXPECT_EQ(sorts.GetCount(), 1u);
    {
        TSearchBuilder loaded(&snippets_);
        loaded.OnNewDocument();
        // The second page must find the second document when it loads. The block destroys that
        // page before its document, and the view is turned back before either of them goes.
        view_.document = &loaded;
        TRecordsPropPage page(&view_);
        page.LoadFromSpec(&spec);
        EXPECT_EQ(Items(*page.GetColumnList()), Items(display));
        EXPECT_EQ(Items(*page.GetOrderByList()), Items(*records_->GetOrderByList()));
        EXPECT_EQ(loaded.recordsInfo.maximumRows, document_->recordsInfo.maximumRows);
        view_.document = document_.get();
    }

    // The Delete command over the focused Order By list takes its selected columns after asking.
    COrderbyListBox& orderBy = *records_->GetOrderByList();
    SelectOnly(display, 0);  // the Order By list is open while one display column is
    records_->activateWindow();
    // The window may become active only after some events, so the focus is requested again on each
    // try until the list has it.
    ASSERT_TRUE(WaitFor([&] {
        orderBy.setFocus();
        return orderBy.hasFocus();
    })) << "focus comes with the window's activation";
    orderBy.item(0)->setSelected(true);
    int answer = IDNO;
    // Reads answer by reference at the time of the box, so changing the variable is enough to say
    // No to the first request and Yes to the second.
    SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        EXPECT_EQ(request.text, LoadResourceString(63610));
        return answer;
    });
    // Answered with No, so the entry has to stay in the list.
    SendWindowMessage(records_.get(), WM_DELETE_SELECTION);
    EXPECT_EQ(orderBy.count(), 1);
    answer = IDYES;
    SendWindowMessage(records_.get(), WM_DELETE_SELECTION);
    EXPECT_EQ(orderBy.count(), 0);
    EXPECT_EQ(model.sortColumns.GetCount(), 0);
    EXPECT_EQ(model.sortOrder.GetCount(), 0);
    EXPECT_EQ(display.count(), 2) << "the display columns stay";
}

TEST_F(SearchBuilderPagesTest, SelectingADisplayColumnChangesNoStoredByte) {
    // Formats stored beside displays that are not formatted: shown unformatted, stored as read.
    const struct {
        const char* column;
        uint32_t display;
        uint32_t format;
        const char* decimals;
        int lineBreaks;
    } stored[] = {{"total", FourCC("html"), FourCC("ccom"), "3", 1},
                  {"logo", FourCC("imgu"), FourCC("date"), "", 0}};
    CListColumnInfoArray records;
    std::vector<RecordBytes> expected;
    for (const auto& each : stored) {
        RecordBytes record(sizeof(ListColumnInfoRecord));
        // The numbers are byte positions, as in the matching test of the Search page.
        record.Text(0, each.column).Int(128, FourCC("vcha")).Text(132, "orders").Text(388, "T");
        record.Int(524, each.display)
            .Int(656, each.format)
            .Text(660, each.decimals)
            .Int(692, each.lineBreaks);
        records.Add(record.As<ListColumnInfoRecord>());
        expected.push_back(record);
    }
    TSearchGroupSpecification spec;
    spec.SetListColumns(&records);
    records_->LoadFromSpec(&spec);
    const int changes = view_.changes;
    CColsListBox& display = *records_->GetColumnList();
    ASSERT_EQ(display.count(), int(std::size(stored)));
    // Choosing HTML as a user clears the format, as the next test shows. Merely showing such a
    // column must not do so, or the format and the decimals stored with it would be lost on the
    // next save.
    for (int row = 0; row < display.count(); ++row) SelectOnly(display, row);
    EXPECT_EQ(view_.changes, changes) << "showing a column is no change";
    records_->StoreToSpec();
    spec.GetListColumns(records);
    ASSERT_EQ(records.GetCount(), std::size(stored));
    for (size_t i = 0; i < std::size(stored); ++i) {
        SCOPED_TRACE(stored[i].column);
        expected[i].ExpectEqual(*records.ElementAt(i));
    }
}

TEST_F(SearchBuilderPagesTest, DisplayFormatAndMaximumMatches) {
    const Catalog catalog = Catalogs().front();
    DropOnDisplay(catalog, catalog.customers, {"customer_id"});
    CColsListBox& display = *records_->GetColumnList();
    SelectOnly(display, 0);
    TColumnInfo& column = *document_->recordsInfo.GetColumn(int32_t(display.ItemData(0)));
    auto* format = RecordsControl<QComboBox>(TRecordsPropPage::kFormat);
    auto* decimals = RecordsControl<QLineEdit>(TRecordsPropPage::kDecimals);
    const struct {
        int format;
        QString decimals;
    } formats[] = {{6, "2"}, {7, "2"}, {4, "2"}, {0, ""}};
    // Emptied first, so that the "2" after the first format is supplied by the page and is not
    // left over in the column.
    column.decimals.clear();
    for (const auto& each : formats) {
        records_->OnFormatChosen(each.format);
        EXPECT_EQ(decimals->text(), each.decimals) << each.format;
    }
    EXPECT_TRUE(format->isEnabled());
    // The loop ended on format 0. Without a number format chosen again, the formatKind of 0
    // checked below would prove nothing about HTML.
    records_->OnFormatChosen(6);
    const int changes = view_.changes;
    records_->OnDisplayChosen(6);  // HTML
    EXPECT_GT(view_.changes, changes) << "a changed display kind is saved";
    EXPECT_FALSE(format->isEnabled());
    EXPECT_EQ(column.formatKind, 0) << "HTML is not formatted";
    EXPECT_EQ(column.decimals, "2") << "kept for a return to a number format";

    TRecordsInfo& model = document_->recordsInfo;
    // A new document starts with this limit, before the test has touched any of the controls.
    EXPECT_EQ(RecordsControl<QLineEdit>(TRecordsPropPage::kLimitEdit)->text(), "100");
    RecordsControl<QCheckBox>(TRecordsPropPage::kMultiplePages)->click();
    EXPECT_EQ(model.multiplePages, 1);
    RecordsControl<QRadioButton>(TRecordsPropPage::kNoMaximum)->click();
    // A maximum of 0 stands for no limit. Removing the limit also takes back the multiple pages
    // switched on just before.
    EXPECT_EQ(model.maximumRows, 0);
    EXPECT_EQ(model.multiplePages, 0);
    RecordsControl<QRadioButton>(TRecordsPropPage::kLimit)->click();
    auto* limit = RecordsControl<QLineEdit>(TRecordsPropPage::kLimitEdit);
    EXPECT_TRUE(limit->isEnabled());
    // Returning to a limit does not bring the 100 back: the field opens empty and waits for a
    // number.
    EXPECT_TRUE(limit->text().isEmpty());
    // The letter adds nothing to the number, so the model ends at 25.
    TypeInto(limit, "25x");
    EXPECT_EQ(model.maximumRows, 25);
}

TEST_F(SearchBuilderPagesTest, FindShowsAndReplacesInTheColumnOfTheMatch) {
    const Catalog catalog = Catalogs().front();
    DropOnSearch(catalog, {"customer_id", "name"});
    DropOnDisplay(catalog, catalog.customers, {"customer_id", "email"});
    // One set of steps serves both pages. The property tells the title columns of the two pages
    // apart, and the model gives the columns to check.
    const struct {
        TSizablePropPage* page;
        int32_t property;
        int titleEdit;
        TInfoBase* model;
    } cases[] = {{search_.get(), 5003, TSearchPropPage::kTitle, &document_->searchInfo},
                 {records_.get(), 5013, TRecordsPropPage::kTitle, &document_->recordsInfo}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.property);
        CActionMatch match;
        ASSERT_TRUE(each.page->GetFindContext(match, true));
        EXPECT_EQ(match.GetPropertyId(), each.property);
        match.SetProperty(each.property, 2);  // the second column: the property's rows count from 1
        // Position 0 and length 2, the first two characters of the title.
        match.SetMatch(0, 2);
        each.page->ShowFoundText(match);
        auto* title = dynamic_cast<QLineEdit*>(FindControl(each.page, each.titleEdit));
        EXPECT_EQ(title->selectedText(), title->text().left(2));
        // On the Search page the second column is name, so replacing "Na" turns the title "Name"
        // into "Emme". The model and the edit must both have the new text.
        each.page->ReplaceFoundText(match, "Em");
        const QList<TColumnInfo*> columns = each.model->ColumnsInOrder();
        EXPECT_TRUE(columns[1]->fieldTitle.startsWith("Em")) << columns[1]->fieldTitle.toStdString();
        EXPECT_EQ(columns[1]->fieldTitle, title->text());
        // The page still shows the second column, so a match in the first one must be refused and
        // its title left as it was.
        match.SetProperty(each.property, 1);
        MessageRecorder boxes;
        EXPECT_FALSE(each.page->ReplaceFoundText(match, "Never"));
        EXPECT_FALSE(columns[0]->fieldTitle.contains("Never")) << "only in the column shown";
    }
}

// Find counts the stored bytes of a title; its field counts characters: a match or a caret after an
// accented letter lands where it is in both.
TEST_F(SearchBuilderPagesTest, FindPlacesInATitleCountItsStoredBytes) {
    const Catalog catalog = Catalogs().front();
    DropOnSearch(catalog, {"customer_id", "name"});
    DropOnDisplay(catalog, catalog.customers, {"customer_id", "email"});
    const struct {
        TSizablePropPage* page;
        int32_t property;
        int titleEdit;
        TInfoBase* model;
    } cases[] = {{search_.get(), 5003, TSearchPropPage::kTitle, &document_->searchInfo},
                 {records_.get(), 5013, TRecordsPropPage::kTitle, &document_->recordsInfo}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.property);
        // In bytes the text is N at 0, the accented letter at 1 and 2, the space at 3 and "Em"
        // from 4. In characters "Em" starts at 3.
        each.model->ColumnsInOrder()[1]->fieldTitle = QString::fromUtf8("N\xC3\xA9 Email");
        CActionMatch match;
        match.SetProperty(each.property, 2);
        match.SetMatch(4, 2);  // "Em", after the two bytes of the accented letter
        each.page->ShowFoundText(match);
        auto* title = dynamic_cast<QLineEdit*>(FindControl(each.page, each.titleEdit));
        ASSERT_EQ(title->text(), QString::fromUtf8("N\xC3\xA9 Email"));
        EXPECT_EQ(title->selectedText(), "Em");
        // The way back: character 3 in the edit has to be reported as byte 4. The row again counts
        // from 1, so the second column is 2.
        title->setCursorPosition(3);
        ASSERT_TRUE(each.page->GetFindContext(match, false));
        EXPECT_EQ(match.GetRow(), 2);
        EXPECT_EQ(match.GetPosition(), 4);
    }
}

TEST_F(SearchBuilderPagesTest, PageCommandsOpenTheirHtmlPagesAndActivationSwitchesThePageSet) {
    const struct {
        TSizablePropPage* page;
        uint32_t command;
        int32_t htmlPage;
    } cases[] = {{search_.get(), 600, 5000},
                 {search_.get(), 601, 5001},
                 {search_.get(), 603, 5002},
                 {records_.get(), 600, 5010},
                 {records_.get(), 601, 5011}};
    for (const auto& each : cases) {
        // Emptied for each case, so the list compared below holds only what this command opened. A
        // state query that opened the page as well would show up as a second entry.
        view_.htmlPages.clear();
        CommandUI state(each.command);
        each.page->PageCommand(each.command, &state);
        EXPECT_TRUE(state.Enabled());
        each.page->PageCommand(each.command, nullptr);
        EXPECT_EQ(view_.htmlPages, QList<int32_t>({each.htmlPage})) << each.command;
    }
    CommandUI deleteResponse(605);
    records_->PageCommand(605, &deleteResponse);
    EXPECT_FALSE(deleteResponse.Enabled());
    // Each page asks for its own set when it becomes active, named by the same number as the page
    // its command 600 opens.
    search_->OnPageActivated();
    records_->OnPageActivated();
    EXPECT_EQ(view_.pageSets, QList<int32_t>({5000, 5010}));
    {
        // The dialog is accepted without an edit, and that alone counts as one change.
        ModalAnswer<CPageFormatDlg> answer([](CPageFormatDlg& dialog) { dialog.accept(); });
        const int changes = view_.changes;
        records_->PageCommand(602, nullptr);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(view_.changes, changes + 1);
    }
}

}  // namespace
