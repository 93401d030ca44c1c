#include "browser/DataSourceInfo.h"

#include "browser/ChosenTables.h"
#include "browser/DSrcTypeManager.h"
#include "browser/SelectTablesDlg.h"
#include "datasources/DataSource.h"
#include "datasources/variables/VariableHeapStore.h"
#include "model/FourCC.h"
#include "platform/ModelText.h"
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
    int32_t value = defaultValue;
    CUserRegistryProfile().GetInt(IDS_REG_GENERAL_OPTIONS, name, defaultValue, &value);
    return value;
}

QString FieldText(const char (&field)[CatalogFieldSize]) {
    return DecodeModelText(field, static_cast<qsizetype>(strnlen(field, CatalogFieldSize)));
}

// The stored forms a name shown by the editor may have had: UTF-8, then windows-1252 when that differs.
QList<QByteArray> StoredForms(const QString& text) {
    QList<QByteArray> forms{text.toUtf8()};
    QByteArray windows1252;
    if (EncodeModelText(text, TextEncoding::Windows1252, &windows1252) && windows1252 != forms.first())
        forms.append(windows1252);
    return forms;
}

// A scratch array variable of the catalog store attached to the data source while it lives; the variable
// is deleted before and after.
class ScratchArray {
  public:
    ScratchArray(TDataSource& source, const char* name, const char* user)
        : source_(source), name_(name), user_(user) {
        Locked([&](VariableStore& store) { store.DeleteVariable(name_, user_); });
        Locked([&](VariableStore& store) { store.GetOrCreateArray(&copy_, name_, user_, 0, 0); });
        source_.AttachArray(static_cast<Array*>(copy_.get()));
    }
    ~ScratchArray() {
        source_.AttachArray(nullptr);
        copy_.reset();
        Locked([&](VariableStore& store) { store.DeleteVariable(name_, user_); });
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

  private:
    template <typename Call>
    static void Locked(Call call) {
        VariableStore& store = CatalogStore();
        store.mutex.Lock();
        call(store);
        store.mutex.Unlock();
    }

    TDataSource& source_;
    const char* name_;
    const char* user_;
    std::unique_ptr<Variable> copy_;
};

}  // namespace

VariableStore& CatalogStore() {
    static VariableHeapStore store(-1);
    return store;
}

bool IsKeyableType(int32_t typeCode) {
    return std::find(std::begin(kKeyableTypes), std::end(kKeyableTypes), static_cast<uint32_t>(typeCode)) !=
           std::end(kKeyableTypes);
}

void MarkDefaultKey(CTableInfo& table) {
    for (const auto& column : table.Columns()) {
        if (!IsKeyableType(column->GetTypeCode())) continue;
        column->SetPrimaryKey(true);
        return;
    }
}

void QualifyDuplicateTableNames(TableList& tables) {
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
    if (TDSrcTypeManager* manager = FindDSrcTypeManagerByType(managers, descriptor_.HostType))
        dataSource_ = manager->CreateDesignDataSource(descriptor_);
    FreeDSrcTypeManagers(managers);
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
    return dataSource_->ConnectWithRetries(0, 0);
}

int16_t CDataSourceInfo::Close() {
    if (!dataSource_) return -1;
    dataSource_->DisconnectCounted(1);
    return 0;
}

TableList CDataSourceInfo::ListAllTables() {
    const char* filter = GeneralOption(IDS_REG_INCLUDE_SYSTEM_TABLES, 0) != 0 ? nullptr : kUserTablesFilter;
    CTableCatalogArray records;
    {
        ScratchArray scratch(*dataSource_, "name", "user");
        dataSource_->ListTables(records, filter);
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
    return tables;
}

std::unique_ptr<TableList> CDataSourceInfo::RunSelectTablesDialog(TableList& tables) {
    const QString name = descriptor_.Name.isEmpty() ? descriptor_.HostName : descriptor_.Name;
    CSelectTablesDlg dialog(name, descriptor_.UID, descriptor_.PWD, MainWindow());
    dialog.SetTables(&tables);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return dialog.TakeChosenTables();
}

int16_t CDataSourceInfo::ChooseTables(std::unique_ptr<TableList>& tables) {
    tables = std::make_unique<TableList>();
    if (!dataSource_) return -1;
    *tables = ListAllTables();
    if (!tables->empty()) tables = RunSelectTablesDialog(*tables);
    return 0;
}

int16_t CDataSourceInfo::LoadTables(const QString& dataSourceName, std::unique_ptr<TableList>& tables) {
    tables = std::make_unique<TableList>();
    if (!dataSource_) return -1;
    *tables = ListAllTables();
    int16_t status = 0;
    if (static_cast<int64_t>(tables->size()) > GeneralOption(IDS_REG_NUM_OF_TABLES, kDefaultTableLimit)) {
        tables = RunSelectTablesDialog(*tables);
        if (!tables) status = -1;
    } else {
        ApplyTableChoice(dataSourceName, *tables);
    }
    if (tables) {
        LoadColumnsOfTables(tables.get());
        QualifyDuplicateTableNames(*tables);
    }
    return status;
}

void CDataSourceInfo::ApplyTableChoice(const QString& dataSourceName, TableList& tables) {
    if (tables.empty()) return;
    QSet<QString> chosen;
    for (const QString& name : ReadChosenTables(dataSourceName)) chosen.insert(name.toCaseFolded());
    if (chosen.isEmpty()) return;
    std::erase_if(tables, [&](const auto& table) {
        return !chosen.contains(table->GetQualifiedName().toCaseFolded());
    });
}

int16_t CDataSourceInfo::LoadColumnsOfTables(TableList* tables) {
    if (tables == nullptr) return -1;
    int16_t status = 0;
    for (const auto& table : *tables) status = LoadColumns(table.get());
    return status;
}

int16_t CDataSourceInfo::LoadColumns(CTableInfo* table) {
    if (!dataSource_ || table == nullptr) return -1;
    CColumnCatalogArray records;
    const QList<QByteArray> owners = StoredForms(table->GetOwner());
    const QList<QByteArray> names = StoredForms(table->GetName());
    // A name shown from windows-1252 bytes is looked up in that form when the UTF-8 form finds nothing.
    for (qsizetype form = 0; form < std::max(owners.size(), names.size()) && records.GetCount() == 0;
         ++form) {
        TTableCatalogRecord record;
        record.Clear();
        record.SetOwner(owners.value(form, owners.first()).constData());
        record.SetName(names.value(form, names.first()).constData());
        record.SetType(table->GetType().toUtf8().constData());
        ScratchArray scratch(*dataSource_, "name1", "user1");
        dataSource_->ListColumns(record, records);
    }
    table->DeleteColumns();
    for (uint32_t i = 0; i < records.GetCount(); ++i) {
        const TColumnCatalogRecord& record = *records.ElementAt(i);
        auto column = std::make_unique<CColumnInfo>();
        column->SetTableName(FieldText(record.tableName));
        column->SetName(FieldText(record.columnName));
        column->SetTypeCode(static_cast<int32_t>(record.typeCode));
        column->SetLength(record.length);
        column->SetNullsAllowed(record.nullsAllowed != 0);
        table->AddColumn(std::move(column));
    }
    if (!table->Columns().empty()) MarkDefaultKey(*table);
    return 0;
}
