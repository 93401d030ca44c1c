#pragma once

#include "browser/DataSourceLoad.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "controls/DragTreeCtrl.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CDataSourceDragList;
class CDataSourceInfo;
class CPropertyColumnPage;
class CPropertyDlgPage;
class CPropertyDataSourcePage1;
class CPropertyDataSourcePage2;
class CPropertyDataSourcePage3;
class CPropertyTablePage;
class TDSrcTypeManager;
template <typename Page>
class OwnedPropertyPage;

// The Data Sources pane of the Workspace bar: the configured ODBC and Oracle data sources under a folder
// per kind, each loaded down to its tables and columns when first expanded (asking for a login when its
// settings say so), with the columns the user marked as keys remembered per data source. It is the
// editor's catalog cache: the action editors, the builders and the SQL Query window find their data
// source's tables and columns here, through the browser services it implements. Tables and columns drag
// out of it onto the editors. Catalogs load on a worker (the node says so meanwhile); collapsing the node
// stops its load.
class CDataSourceView : public CDragTreeCtrl, public IWorkspaceTree, public IDataSourceBrowser {
  public:
    // Indexes into the pane's images; an item's selected image is the next one.
    enum Image {
        kFolderImage = 0,
        kTableImage = 2,
        kColumnImage = 4,
        kKeyColumnImage = 6,
        kOdbcImage = 8,
        kOracleImage = 10,
        kDalImage = 12,
    };

    explicit CDataSourceView(QWidget* parent = nullptr);
    ~CDataSourceView() override;

    // ---- the tree of the Workspace bar ----
    QWidget* Widget() override { return this; }
    void ShowSelectionProperties() override;
    void BuildContextMenu(QMenu& menu) override;
    QRect LastSelectedItemRect() const override;
    bool IsItemAt(const QPoint& point) const override;
    void ClearSelection() override { CDragTreeCtrl::ClearSelection(); }
    // Adds the data sources registered since the pane was filled.
    void RefreshDataSources();

    // ---- the browser services ----
    bool IsDataSourceOpen(const CDSPref& descriptor) override;
    // Loads the data source the descriptor names (kind and host) with the descriptor's login, never asking
    // for one, and makes it current, or leaves none current when it cannot. Returns at once; opened learns
    // the answer exactly once: at once when it is known (loaded, unset or unknown descriptor, last load
    // failed and no retry asked), else when the load ends, is stopped or the data source is removed.
    void OpenDataSource(const CDSPref& descriptor, DataSourceOpened opened) override;
    // Makes the loaded data source current.
    void SelectDataSource(const CDSPref& descriptor) override { SetCurrentDataSource(descriptor); }
    const TableList* CurrentTables() override;
    bool ChooseDataSource(QWidget* parent, CDSPref& descriptor) override;
    QString GetDataSourceDescription(const QString& name) override;
    void GetSelectedNames(QStringList& names) override;
    bool GetSelectedDataSource(CDSPref& descriptor) override;
    // The record of the focused item's data source, else the current one; null when there is none.
    const CDSInfo* SelectedDataSource() const;

    void SetCurrentDataSource(const CDSPref& descriptor);
    const CDSInfo* CurrentDataSource() const { return current_; }
    // The current data source's table, "owner.table" or "table" (any owner), ignoring case; null when none.
    CTableInfo* FindTable(const QString& name) const;
    CColumnInfo* FindColumn(const QString& table, const QString& column) const;
    // Finds the record by kind and exact name and copies it into the descriptor, asking for the login first
    // when its settings say so: 0 when there is no such record or the login was cancelled.
    int EnsureLogin(const QString& name, uint32_t kind, CDSPref& descriptor);
    // Remembers or forgets the column as a key of its table and shows it so.
    void StorePrimaryKeyFlag(CColumnInfo* column);

    // The data-source records in the order their nodes were added.
    const std::vector<std::unique_ptr<CDSInfo>>& Records() const { return records_; }
    QTreeWidgetItem* Folder(uint32_t kind) const;
    // The record, table or column an item shows; null for another kind of item.
    CDSInfo* RecordOf(const QTreeWidgetItem* item) const;
    CTableInfo* TableOf(const QTreeWidgetItem* item) const;
    CColumnInfo* ColumnOf(const QTreeWidgetItem* item) const;
    bool IsFolder(const QTreeWidgetItem* item) const;
    bool IsDataSourceNode(const QTreeWidgetItem* item) const;
    bool IsTableItem(const QTreeWidgetItem* item) const;
    bool IsColumnItem(const QTreeWidgetItem* item) const;
    CPropertyColumnPage* ColumnPage() const;
    // The selected items from the first to the last, collapsed ones included.
    QList<QTreeWidgetItem*> SelectedInTreeOrder() const;
    // The normal image of an item.
    static int ImageOf(const QTreeWidgetItem* item);

    // The data source's catalog is loading, or a load waits for a stopped one to let go of the connection.
    bool IsLoading(const CDSInfo& record) const;
    // Stops the record's load; its node offers a new one, which starts once the stopped one has closed the
    // connection.
    void StopLoad(CDSInfo& record);
    // The record's tables are still going into the tree, a slice per turn of the event loop.
    bool IsFilling(const CDSInfo& record) const;
    // The most items (tables and columns) one turn of the event loop puts into the tree.
    static constexpr int kItemsPerFillSlice = 500;

    // ---- the DataSource commands ----
    bool IsCommandEnabled(CommandId id) const;
    bool GetCommandCheck(CommandId id) const;
    void OnDataSourceCommand(CommandId id);
    void OnModifyDataSource();
    // Asks first unless Ctrl is held.
    void OnDeleteDataSource(Qt::KeyboardModifiers keys);
    void OnProperties();
    // The payload of a drag of the selection ending at the screen point; null when the selection is refused.
    std::unique_ptr<CDataSourceDragList> BuildDragPayload(const QPoint& screenPoint) const;
    // Whether the selection may be dragged at all.
    bool IsDragRefused() const;

    void OnRButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnRButtonUp(const QPoint& point) override;
    void OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point) override;

  protected:
    void CopyDrop(const QPoint& screenPoint) override;

  private:
    void ClearCurrentDataSource();
    // The name the pane shows in its messages: the data-source name, else the host.
    static QString DisplayName(const CDSPref& record);
    // "Loading tables of" and the quoted display name: the pane's status and the node's child meanwhile.
    static QString LoadingText(const CDSPref& record);
    void CreateFolders();
    void AddDataSourceNodes();
    QTreeWidgetItem* AddDataSourceNode(TDSrcTypeManager& manager, const QString& name,
                                       const QString& description);
    QTreeWidgetItem* InsertInLabelOrder(QTreeWidgetItem* parent, const QString& label, int image);
    void AddPlaceholder(const CDSInfo& record);
    void OnItemExpanded(QTreeWidgetItem* item);
    // Starts the record's load unless one runs (asking for the login first when askLogin and its settings
    // say so); false when none started.
    bool StartLoad(CDSInfo& record, bool retry, bool askLogin, CDataSourceLoad::Choice choice, bool expand);
    void OnLoadEnded(CDataSourceLoad& load);
    // Shows the tables the load brought, or that it brought none; false when it could not connect.
    bool ShowLoadOutcome(CDSInfo& record, CDataSourceLoad& load, bool expand);
    void ForgetLoad(CDataSourceLoad& load);
    // The tables shown before are gone with their list; the node offers a new load.
    void OfferNewLoad(CDSInfo& record);
    // Lets go of the record's tables; the node shows the placeholder alone.
    void ShowNoTables(CDSInfo& record);
    // Answers the opens waiting for the record's load; a stopped load opened nothing.
    void SettleOpens(const CDSInfo& record, bool stopped);
    void AnswerOpen(const CDSPref& descriptor, bool open, const DataSourceOpened& opened);
    // Runs the login dialog over the catalog access; on OK the record (and, when remembered, its stored
    // settings) take the login. False when cancelled; none when the pane closed while the dialog was open.
    std::optional<bool> RunLogin(CDSInfo& record, const QString& title,
                                 std::shared_ptr<CDataSourceInfo> access);
    // Starts showing the record's tables, the first slice at once.
    void ShowTables(CDSInfo& record);
    // The showing of the tables under way, kept until its last slice is in the tree.
    struct TableFill {
        CDSInfo* record = nullptr;
        uint64_t serial = 0;
        std::vector<CTableInfo*> tables;
        size_t nextTable = 0;
        size_t nextColumn = 0;
        // The item of the table whose columns are under way; null between tables.
        QTreeWidgetItem* tableItem = nullptr;
        QSet<QString> storedKeys;
    };
    void ContinueFill(uint64_t serial);
    bool FillSlice(TableFill& fill);
    void CancelFill(const CDSInfo& record);
    QList<QTreeWidgetItem*> ColumnItems(CTableInfo& table, size_t first, size_t end,
                                        const QSet<QString>& storedKeys);
    void SetImage(QTreeWidgetItem* item, int image);
    void DeleteChildren(QTreeWidgetItem* node);
    // The key under which the data source of the node keeps its key columns, a subkey per table.
    static QString PrimaryKeysPath(const QTreeWidgetItem* node);
    static QString PrimaryKeysPathOf(const QTreeWidgetItem* tableItem, const CColumnInfo& column);
    // The columns stored as keys of the data source's tables, each by StoredKeyName.
    static QSet<QString> ReadStoredPrimaryKeys(const QTreeWidgetItem* node);
    static QString StoredKeyName(const QString& table, const QString& column);
    QTreeWidgetItem* DataSourceNodeAbove(QTreeWidgetItem* item) const;
    QTreeWidgetItem* FocusedItem() const { return currentItem(); }
    bool OneDataSourceNodeFocused() const;
    void RegisterCommands();

    // Commands (DataSourceViewCommands.cpp).
    void OnNewDataSource(CommandId id);
    void RefreshCategory(QTreeWidgetItem* folder);
    void OnSelectTables();
    void OnReload();
    void OnPrimaryKey();
    TDSrcTypeManager* ManagerOfFolder(const std::vector<std::unique_ptr<TDSrcTypeManager>>& managers,
                                      QTreeWidgetItem* folder) const;
    void RemoveRecord(CDSInfo* record);
    // Replaces the record's tables; the column page lets go of a column that goes with them.
    void ReplaceTables(CDSInfo& record, std::unique_ptr<TableList> tables);
    // The Properties pages let go of what belongs to the record (of the record itself when it goes).
    void DetachPages(const CDSInfo& record, bool recordGoes);
    QList<CPropertyDlgPage*> DataSourcePages(CDSInfo* record);
    bool PropertiesEnabledBySelection() const;

    QTreeWidgetItem* odbcFolder_ = nullptr;
    QTreeWidgetItem* oracleFolder_ = nullptr;
    std::vector<std::unique_ptr<CDSInfo>> records_;
    CDSInfo* current_ = nullptr;
    std::unique_ptr<OwnedPropertyPage<CPropertyTablePage>> tablePage_;
    std::unique_ptr<OwnedPropertyPage<CPropertyColumnPage>> columnPage_;
    std::unique_ptr<OwnedPropertyPage<CPropertyDataSourcePage1>> dataSourcePage1_;
    std::unique_ptr<OwnedPropertyPage<CPropertyDataSourcePage2>> dataSourcePage2_;
    std::unique_ptr<OwnedPropertyPage<CPropertyDataSourcePage3>> dataSourcePage3_;
    // The loads running; a stopped one has no record and is kept until its worker has closed the connection.
    struct RunningLoad {
        CDSInfo* record;
        // The record whose data source the load connects to.
        CDSInfo* connectionOf;
        std::unique_ptr<CDataSourceLoad> load;
        bool expand;
        // The load asked for while this stopped one still held the connection.
        std::function<void()> next;
    };
    std::vector<RunningLoad> loads_;
    // The opens waiting for their record's load; dropped unanswered when the pane goes.
    struct PendingOpen {
        const CDSInfo* record;
        CDSPref descriptor;
        DataSourceOpened opened;
    };
    std::vector<PendingOpen> pendingOpens_;
    std::vector<std::unique_ptr<TableFill>> fills_;
    uint64_t fillSerial_ = 0;
};

// The data-source tree of the Workspace bar, installed as the program's data-source browser while it lives.
std::unique_ptr<IWorkspaceTree> CreateDataSourceTree(QWidget* parent);
