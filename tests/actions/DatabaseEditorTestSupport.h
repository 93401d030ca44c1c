#pragma once

// The program with an editor registered, shop.vaf open and the Data Sources pane over real catalogs: a
// SQLite database (tables without owner) and, when the test script runs the server, PostgreSQL (tables
// owned by a schema; named apart from those other suites make in the same database).

#include "EditorWindowTestSupport.h"
#include "shell/HeldWrites.h"
#include "browser/BrowserTestSupport.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"

#include "actions/TableActionWindow.h"
#include "browser/DataSourceView.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/DragProtocol.h"
#include "controls/GridListCtrl.h"
#include "model/specs/SearchSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"

#include <QDir>
#include <QLabel>

// A catalog of one kind: its data source in the pane and the owner its tables get.
struct Catalog {
    QString dsn;
    QString owner;  // empty for SQLite
    QString Qualified(const QString& table) const { return owner.isEmpty() ? table : owner + "." + table; }
};

// Delivers the messages posted so far (a table name the grids report, a drop).
inline void DeliverPosted() {
    QCoreApplication::sendPostedEvents(nullptr, 0);
}

inline QTreeWidgetItem* ChildLabelled(const QTreeWidgetItem* parent, const QString& label) {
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
        ListEveryTableWithoutAsking();
        if (OpenAndWait(*pane_, login))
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
        ASSERT_TRUE(OpenAndWait(*pane_, descriptor)) << catalog.dsn.toStdString();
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
    void DropOn(QWidget* target, QPoint point = QPoint(5, 5)) {
        std::unique_ptr<CDataSourceDragList> payload = pane_->BuildDragPayload(target->mapToGlobal(point));
        EXPECT_NE(payload, nullptr);
        PostColumnsDrop(target, std::move(payload));
        // The drop first, so that an answer waiting for the question it asks finds that question open.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        DeliverPosted();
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
        EXPECT_TRUE(AllWritesEnded());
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
