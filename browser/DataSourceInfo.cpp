/*
 * Opens the data source a descriptor describes and reads its tables and columns into CTableInfo
 * lists. Loading lists all tables, narrows them by a dialog or a saved choice, then fetches the
 * columns, marks a default key in each table and qualifies columns when table names repeat. Names
 * are decoded for display, so lookups encode them again in each form the data source may know.
 * Stop() may run beside a load: it sets stopped_, which the loading loops test, and
 * connectionMutex_ guards open_ so that a statement is cancelled only on an open connection.
 */
#include "browser/DataSourceInfo.h"

#include "browser/ChosenTables.h"
#include "browser/DSrcTypeManager.h"
#include "browser/SelectTablesDlg.h"
#include "datasources/DataSource.h"
#include "datasources/variables/ScratchArray.h"
#include "model/FourCC.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"
#include "platform/WindowMessages.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"

#include <QSet>
#include <cstring>

namespace {

using namespace ShellIds;

constexpr int32_t kDefaultTableLimit = 25;
constexpr char kUserTablesFilter[] = "USERTABLES";
constexpr uint32_t kKeyableTypes[] = {FourCC("date"), FourCC("deci"), FourCC("dobl"), FourCC("floa"),
                                      FourCC("lcha"), FourCC("long"), FourCC("mone"), FourCC("shor"),
                                      FourCC("text"), FourCC("time"), FourCC("tims"), FourCC("vcha")};

int32_t GeneralOption(ResourceId name, int32_t defaultValue) {
    // Starting from the default means the result is defined even if the profile call leaves the
    // value alone.
    int32_t value = defaultValue;
    CUserRegistryProfile().GetInt(IDS_REG_GENERAL_OPTIONS, name, defaultValue, &value);
    return value;
}

QString FieldText(const char (&field)[CatalogFieldSize]) {
    // A name that fills the whole field has no terminating zero, so the length is bounded by the
    // field size.
    return DecodeModelText(field, static_cast<qsizetype>(strnlen(field, CatalogFieldSize)));
}

// The stored forms a name shown by the editor may have had: UTF-8, then windows-1252 when that differs.
QList<QByteArray> StoredForms(const QString& text) {
    // For example "é" is C3 A9 in UTF-8 but E9 in windows-1252 and gives two forms, while plain
    // ASCII "ORDERS" gives one. Text that windows-1252 cannot express also gives only the UTF-8
    // form.
    QList<QByteArray> forms{text.toUtf8()};
    QByteArray windows1252;
    if (EncodeModelText(text, TextEncoding::Windows1252, &windows1252) && windows1252 != forms.first())
        forms.append(windows1252);
    return forms;
}

// The forms the data source may know a table by: the owner and name forms of StoredForms paired in order.
std::vector<TTableCatalogRecord> CatalogRecordsOf(const CTableInfo& table) {
    const QList<QByteArray> owners = StoredForms(table.GetOwner());
    const QList<QByteArray> names = StoredForms(table.GetName());
    // The longer of the two lists sets the count, and the shorter one repeats its first form.
    // Owner "DBO" with table "Café" gives two records, both with "DBO", one for each form of the
    // name. If both have two forms, UTF-8 goes with UTF-8 and windows-1252 with windows-1252, so
    // there are never more than two records.
    std::vector<TTableCatalogRecord> records(static_cast<size_t>(std::max(owners.size(), names.size())));
    for (size_t form = 0; form < records.size(); ++form) {
        TTableCatalogRecord& record = records[form];
        record.Clear();
        record.SetOwner(owners.value(static_cast<qsizetype>(form), owners.first()).constData());
        record.SetName(names.value(static_cast<qsizetype>(form), names.first()).constData());
        record.SetType(table.GetType().toUtf8().constData());
    }
    return records;
}

// The column of the record; its table name is the text of the table it was listed for, shared by its columns.
std::unique_ptr<CColumnInfo> ColumnFromRecord(const TColumnCatalogRecord& record, const QString& tableName) {
    auto column = std::make_unique<CColumnInfo>();
    column->SetTableName(tableName);
    column->SetName(FieldText(record.columnName));
    column->SetTypeCode(static_cast<int32_t>(record.typeCode));
    column->SetLength(record.length);
    column->SetNullsAllowed(record.nullsAllowed != 0);
    return column;
}

}  // namespace

bool IsKeyableType(int32_t typeCode) {
    // Columns hold the type code as a signed number, so it is cast back to compare with the
    // unsigned FourCC values.
    return std::find(std::begin(kKeyableTypes), std::end(kKeyableTypes), static_cast<uint32_t>(typeCode)) !=
           std::end(kKeyableTypes);
}

void MarkDefaultKey(CTableInfo& table) {
    // Takes the first column, in list order, whose type can serve as a key. If the first column's
    // type is not in the list and the second is "long", the second is marked; with no suitable
    // column the table gets no key.
    for (const auto& column : table.Columns()) {
        if (!IsKeyableType(column->GetTypeCode())) continue;
        column->SetPrimaryKey(true);
        return;
    }
}

void QualifyDuplicateTableNames(TableList& tables) {
    // One repeated name is enough to qualify every table, not just the ones that clash: A.ORDERS,
    // B.ORDERS and A.ITEMS all get qualifiers. Names are compared with case, so "Orders" and
    // "ORDERS" do not count as repeated.
    QSet<QString> names;
    bool repeated = false;
    for (const auto& table : tables) {
        if (names.contains(table->GetName())) repeated = true;
        names.insert(table->GetName());
    }
    if (!repeated) return;
    for (const auto& table : tables) table->SetColumnQualifiers();
}

CDataSourceInfo::CDataSourceInfo(const CDSPref& descriptor) {
    descriptor_.Assign(descriptor);
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    // If no manager handles the host type, dataSource_ stays null. The public loading methods test
    // for that, and ListAllTables() relies on its callers having done so.
    if (TDSrcTypeManager* manager = FindDSrcTypeManagerByType(managers, descriptor_.HostType))
        dataSource_ = manager->CreateDesignDataSource(descriptor_);
    FreeDSrcTypeManagers(managers);
    includeSystemTables_ = GeneralOption(IDS_REG_INCLUDE_SYSTEM_TABLES, 0) != 0;
    tableLimit_ = GeneralOption(IDS_REG_NUM_OF_TABLES, kDefaultTableLimit);
}

CDataSourceInfo::~CDataSourceInfo() = default;

void CDataSourceInfo::SetLogin(const QString& user, const QString& password) {
    if (!dataSource_) return;
    CText userText, passwordText;
    CStringToText(user, userText);
    CStringToText(password, passwordText);
    dataSource_->SetLogin(userText, passwordText);
}

int16_t CDataSourceInfo::Open() {
    if (!dataSource_ || descriptor_.HostType == FourCC("dal ")) return -1;
    // Connecting can take long, so it runs without the lock and a Stop() from another thread need
    // not wait for it. Only the change of open_ is guarded.
    const int16_t status = dataSource_->ConnectWithRetries(0, 0);
    std::lock_guard lock(connectionMutex_);
    open_ = status == 0;
    return status;
}

int16_t CDataSourceInfo::Close() {
    if (!dataSource_) return -1;
    {
        // open_ is cleared before disconnecting, so a later Stop() no longer tries to cancel a
        // statement on a connection that is going away.
        std::lock_guard lock(connectionMutex_);
        open_ = false;
    }
    dataSource_->DisconnectCounted(1);
    return 0;
}

void CDataSourceInfo::Stop() {
    stopped_ = true;
    std::lock_guard lock(connectionMutex_);
    // Cancelling under the lock makes a concurrent Close() wait, so the connection is not taken
    // down in the middle of the cancel.
    if (open_) dataSource_->CancelStatement();
}

TableList CDataSourceInfo::ListAllTables() {
    CTableCatalogArray records;
    {
        TScratchArray scratch(*dataSource_);
        dataSource_->ListTables(records, includeSystemTables_ ? nullptr : kUserTablesFilter);
    }
    TableList tables;
    tables.reserve(records.GetCount());
    for (uint32_t i = 0; i < records.GetCount(); ++i) {
        const TTableCatalogRecord& record = *records.ElementAt(i);
        auto table = std::make_unique<CTableInfo>();
        table->SetOwner(FieldText(record.owner));
        table->SetName(FieldText(record.name));
        table->SetType(FieldText(record.type));
        tables.push_back(std::move(table));
    }
    // LoadColumnsOfTables() later compares the size of the chosen list with this count to pick its
    // way of reading.
    listedTableCount_ = tables.size();
    return tables;
}

std::unique_ptr<TableList> CDataSourceInfo::RunSelectTablesDialog(TableList& tables) {
    const QString name = descriptor_.Name.isEmpty() ? descriptor_.HostName : descriptor_.Name;
    COwnedDialog<CSelectTablesDlg> dialog(MainWindow(), name, descriptor_.UID, descriptor_.PWD);
    // The dialog works on the caller's list through this pointer, so the list has to stay alive
    // until the chosen tables are taken. A null result means the user cancelled.
    dialog->SetTables(&tables);
    if (!dialog.Accepted()) return nullptr;
    return dialog->TakeChosenTables();
}

std::unique_ptr<TableList> CDataSourceInfo::ChooseFrom(std::unique_ptr<TableList> all) {
    if (all->empty()) return all;
    return RunSelectTablesDialog(*all);
}

std::unique_ptr<TableList> CDataSourceInfo::NarrowTables(const QString& dataSourceName,
                                                         std::unique_ptr<TableList> all) {
    // The limit itself is still allowed: with 25, a list of 25 tables goes through the saved
    // choice and 26 opens the dialog. The signed cast keeps a negative limit from turning into a
    // huge unsigned number.
    if (static_cast<int64_t>(all->size()) > tableLimit_) return RunSelectTablesDialog(*all);
    ApplyTableChoice(dataSourceName, *all);
    return all;
}

int16_t CDataSourceInfo::ChooseTables(std::unique_ptr<TableList>& tables) {
    tables = std::make_unique<TableList>();
    if (!dataSource_) return -1;
    *tables = ListAllTables();
    // After a cancelled dialog the list is null although the status is 0, so callers have to test
    // the pointer as well. LoadTables() returns -1 in that case.
    tables = ChooseFrom(std::move(tables));
    return 0;
}

int16_t CDataSourceInfo::LoadTables(const QString& dataSourceName, std::unique_ptr<TableList>& tables) {
    tables = std::make_unique<TableList>();
    if (!dataSource_) return -1;
    *tables = ListAllTables();
    tables = NarrowTables(dataSourceName, std::move(tables));
    if (!tables) return -1;
    LoadColumnsOfTables(tables.get());
    return 0;
}

void CDataSourceInfo::ApplyTableChoice(const QString& dataSourceName, TableList& tables) {
    if (tables.empty()) return;
    QSet<QString> chosen;
    for (const QString& name : ReadChosenTables(dataSourceName)) chosen.insert(name.toCaseFolded());
    // No saved choice keeps all the tables. A saved one is matched by qualified name without
    // regard to case, and may leave the list empty if none of its tables exist any more.
    if (chosen.isEmpty()) return;
    std::erase_if(tables, [&](const auto& table) {
        return !chosen.contains(table->GetQualifiedName().toCaseFolded());
    });
}

int16_t CDataSourceInfo::LoadColumnsOfTables(TableList* tables) {
    if (tables == nullptr) return -1;
    if (tables->empty()) return 0;
    if (!dataSource_) return -1;
    int16_t status = 0;
    // A few tables of a large catalog are listed one by one, so that loading them reads no more than they
    // hold.
    if (tables->size() * 2 < listedTableCount_) {
        // With 30 tables listed, 14 chosen ones are read one by one (28 < 30), while 15 already go
        // through the combined listing (30 is not less than 30).
        status = LoadColumnsTableByTable(*tables);
    } else {
        CTableCatalogArray records;
        std::vector<CTableInfo*> tableOfRecord;
        for (const auto& table : *tables) {
            table->DeleteColumns();
            for (const TTableCatalogRecord& record : CatalogRecordsOf(*table)) {
                records.Add(record);
                // Entry n here belongs to record n, and the listing reports columns by record
                // number. A table with two stored forms has two entries that point to the same
                // table, so columns found under either form reach it.
                tableOfRecord.push_back(table.get());
            }
        }
        const int32_t listed = dataSource_->ListColumnsOfTables(
            records, [&](uint32_t table, const TColumnCatalogRecord& column) {
                // Tested for every column, so a stop takes effect within a large listing; columns
                // added before it stay in their tables.
                if (stopped_) return false;
                CTableInfo& owner = *tableOfRecord[table];
                owner.AddColumn(ColumnFromRecord(column, owner.GetName()));
                return true;
            });
        if (listed < 0) status = -1;
        for (const auto& table : *tables)
            if (!table->Columns().empty()) MarkDefaultKey(*table);
    }
    QualifyDuplicateTableNames(*tables);
    return status;
}

int16_t CDataSourceInfo::LoadColumnsTableByTable(TableList& tables) {
    int16_t status = 0;
    for (const auto& table : tables) {
        // Here a stop is noticed between tables: those already read keep their columns and the
        // rest are left untouched.
        if (stopped_) return -1;
        status = LoadColumns(table.get());
    }
    return status;
}

int16_t CDataSourceInfo::LoadColumns(CTableInfo* table) {
    if (!dataSource_ || table == nullptr) return -1;
    CColumnCatalogArray records;
    // A name shown from windows-1252 bytes is looked up in that form when the UTF-8 form finds nothing.
    for (const TTableCatalogRecord& record : CatalogRecordsOf(*table)) {
        // The first form that yields columns wins, so a table found by its UTF-8 name is not
        // listed a second time.
        if (records.GetCount() != 0) break;
        TScratchArray scratch(*dataSource_);
        dataSource_->ListColumns(record, records);
    }
    // The old columns are dropped only after listing, and the default key is then chosen from the
    // new ones.
    table->DeleteColumns();
    for (uint32_t i = 0; i < records.GetCount(); ++i)
        table->AddColumn(ColumnFromRecord(*records.ElementAt(i), table->GetName()));
    if (!table->Columns().empty()) MarkDefaultKey(*table);
    return 0;
}
