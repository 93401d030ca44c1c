/*
 * Lists, creates, edits and removes ODBC data sources. Lookups walk the driver manager's list
 * through ForEachDsn and compare names as UTF-8 bytes, while changes go to OdbcInstaller in the
 * scope that WritableScope gives. NewDataSource and ModifyDataSource prepare the dialog
 * differently, then share RunDsnDialog, which takes the accepted values out of it and writes them.
 * No list is kept between calls, so each call sees what the driver manager reports at that moment.
 */
#include "browser/ODBCDSrcManager.h"

#include "browser/OdbcDsnDlg.h"
#include "browser/OdbcInstaller.h"
#include "browser/resources/BrowserIds.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"
#include "platform/WindowMessages.h"

#include <functional>
#include <optional>

namespace {

using OdbcInstaller::Scope;

constexpr SQLSMALLINT kNameBufferSize = 512;

// Calls visit with each data source's name and driver description from the first entry of the direction
// on, until visit returns false. False when no environment could be made.
bool ForEachDsn(SQLUSMALLINT firstDirection,
                const std::function<bool(const QByteArray& name, const QByteArray& driver)>& visit) {
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return false;
    // The version must be set before SQLDataSources, which the driver manager refuses on an
    // environment without one.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[kNameBufferSize];
    SQLCHAR driver[kNameBufferSize];
    SQLSMALLINT nameLength = 0, driverLength = 0;
    // SQL_FETCH_NEXT goes on within the set the first call chose: after SQL_FETCH_FIRST_SYSTEM
    // only system data sources follow, after SQL_FETCH_FIRST the user's and the system's. The end
    // of the list and an error both end the loop.
    for (SQLUSMALLINT direction = firstDirection;
         SQL_SUCCEEDED(SQLDataSources(environment, direction, name, kNameBufferSize, &nameLength, driver,
                                      kNameBufferSize, &driverLength));
         direction = SQL_FETCH_NEXT) {
        if (!visit(QByteArray(reinterpret_cast<const char*>(name)),
                   QByteArray(reinterpret_cast<const char*>(driver))))
            break;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return true;
}

// A data source with an empty driver description still counts, because FindOdbcDriver gives a null
// text only for a name that is not listed.
bool IsDsn(const QString& name) {
    return !FindOdbcDriver(name).isNull();
}

QList<OdbcInstaller::Setting> ToInstaller(const QList<COdbcDsnDlg::Setting>& settings) {
    QList<OdbcInstaller::Setting> bytes;
    for (const auto& setting : settings) bytes.append({setting.first.toUtf8(), setting.second.toUtf8()});
    return bytes;
}

// The scope of an existing data source; none, after telling the user why, when it is the system's and its
// file cannot be written.
std::optional<Scope> WritableScope(QWidget* parent, const QString& name) {
    // Any name outside the system list gets the user scope, even one that does not exist, so
    // callers first check that the name is listed.
    if (!IsSystemDsn(name)) return Scope::User;
    if (OdbcInstaller::SystemFileWritable()) return Scope::System;
    NoticeFor(parent,
              QStringLiteral("\"%1\" is a system data source, and the system's ODBC data-source file "
                             "cannot be changed with your rights.")
                  .arg(name),
              MB_ICONSTOP);
    return std::nullopt;
}

// Runs the dialog and writes what it defines; 0 written, -1 cancelled, -3 the installer failed, and
// kDataSourceOwnerGone when the window closed while the dialog was open.
int16_t RunDsnDialog(QWidget* parent, COwnedDialog<COdbcDsnDlg>& dialog, Scope scope) {
    // The fields are read only after acceptance, when COdbcDsnDlg::accept has already passed them
    // through CheckInput.
    const std::optional<int> result = dialog.Exec();
    if (!result) return kDataSourceOwnerGone;
    if (*result != QDialog::Accepted) return -1;
    OdbcInstaller::Setting description{QByteArrayLiteral("Description"), dialog->GetDescription().toUtf8()};
    QList<OdbcInstaller::Setting> settings = ToInstaller(dialog->GetSettings());
    // The description is written as an ordinary setting ahead of the others. An empty one is left
    // out, so clearing the field removes the key when the section is written anew.
    if (!description.second.isEmpty()) settings.prepend(description);
    if (OdbcInstaller::WriteDataSource(scope, dialog->GetName().toUtf8(), dialog->GetDriver().toUtf8(),
                                       settings))
        return 0;
    const QString failure =
        QStringLiteral("The data source \"%1\" could not be written.").arg(dialog->GetName());
    // A false result from NoticeFor is reported as the owner being gone, so the caller knows not
    // to use the parent any more.
    return NoticeFor(parent, failure, MB_ICONSTOP) ? -3 : kDataSourceOwnerGone;
}

}  // namespace

QString FindOdbcDriver(const QString& name) {
    const QByteArray wanted = name.toUtf8();
    QString found;
    ForEachDsn(SQL_FETCH_FIRST, [&](const QByteArray& dsn, const QByteArray& driver) {
        // The comparison is exact, so case counts: "Sales" does not find "sales".
        if (dsn != wanted) return true;
        found = DecodeModelText(driver);
        // A listed data source without a description must stay distinct from an unlisted name, so
        // a null text becomes an empty one here.
        if (found.isNull()) found = QLatin1String("");
        return false;
    });
    return found;
}

bool IsSystemDsn(const QString& name) {
    const QByteArray wanted = name.toUtf8();
    bool found = false;
    ForEachDsn(SQL_FETCH_FIRST_SYSTEM, [&](const QByteArray& dsn, const QByteArray&) {
        // Each entry overwrites the result; a match survives because the walk stops on it.
        found = dsn == wanted;
        return !found;
    });
    return found;
}

TODBCDSrcManager::TODBCDSrcManager()
    : TDSrcTypeManager(FourCC("odbc"), LoadResourceString(BrowserIds::IDS_CATEGORY_ODBC)) {}

std::unique_ptr<TDataSource> TODBCDSrcManager::CreateDataSource(TRequestContext* context, const QString& name,
                                                                const QString& database) {
    CText nameText, databaseText;
    CStringToText(name, nameText);
    CStringToText(database, databaseText);
    return std::make_unique<TODBCDataSource>(context, nameText.GetText(), databaseText.GetText());
}

int16_t TODBCDSrcManager::NewDataSource(QWidget* parent) {
    QStringList taken;
    // Names from both the user's and the system's list count as taken, although the new data
    // source is written for the user only.
    ForEachDsn(SQL_FETCH_FIRST, [&](const QByteArray& dsn, const QByteArray&) {
        taken.append(DecodeModelText(dsn));
        return true;
    });
    COwnedDialog<COdbcDsnDlg> dialog(parent, OdbcInstaller::InstalledDrivers(), QString(), taken);
    return RunDsnDialog(parent, dialog, Scope::User);
}

int16_t TODBCDSrcManager::ModifyDataSource(QWidget* parent, const QString& name) {
    const QString driver = FindOdbcDriver(name);
    // An unlisted name ends here without a dialog and gives the same 0 as a written change.
    if (driver.isNull()) return 0;
    const std::optional<Scope> scope = WritableScope(parent, name);
    if (!scope) return -3;
    // Passing the name makes the name field read-only, so no taken names are needed.
    COwnedDialog<COdbcDsnDlg> dialog(parent, OdbcInstaller::InstalledDrivers(), name, QStringList());
    dialog->SetDriver(driver);
    QList<COdbcDsnDlg::Setting> settings;
    for (const auto& setting : OdbcInstaller::ReadDataSource(*scope, name.toUtf8())) {
        // The description fills its own field and is also appended below; SetSettings then drops
        // it, together with the driver, from the lines shown.
        if (setting.first.compare("Description", Qt::CaseInsensitive) == 0)
            dialog->SetDescription(DecodeModelText(setting.second));
        settings.append({DecodeModelText(setting.first), DecodeModelText(setting.second)});
    }
    dialog->SetSettings(settings);
    return RunDsnDialog(parent, dialog, *scope);
}

int16_t TODBCDSrcManager::RemoveDataSource(const QString& name) {
    if (name.isEmpty()) return -1;
    // Nothing is left to remove for an unlisted name, so that counts as success, unlike an empty
    // name.
    if (!IsDsn(name)) return 0;
    const std::optional<Scope> scope = WritableScope(MainWindow(), name);
    if (!scope) return -3;
    return OdbcInstaller::RemoveDataSource(*scope, name.toUtf8()) ? 0 : -3;
}

int32_t TODBCDSrcManager::EnumerateDataSources(CDSBasicInfoArray& array) {
    int32_t added = 0;
    ForEachDsn(SQL_FETCH_FIRST, [&](const QByteArray& dsn, const QByteArray& driver) {
        auto entry = std::make_unique<CDSBasicInfo>();
        entry->Name = DecodeModelText(dsn);
        entry->Description = DecodeModelText(driver);
        array.push_back(std::move(entry));
        ++added;
        return true;
    });
    return added;
}

int16_t TODBCDSrcManager::LoadDataSource(const QString& name, CDSPref& descriptor) {
    if (!IsDsn(name)) return -1;
    // Any result but 0 from the base class means the login fields are filled with defaults here.
    // Host type and name are set in both cases, so they override whatever was loaded.
    if (TDSrcTypeManager::LoadDataSource(name, descriptor) != 0) {
        descriptor.AskForLogin = 1;
        descriptor.SameDeploymentLogins = 1;
    }
    descriptor.HostType = FourCC("odbc");
    descriptor.HostName = name;
    return 0;
}

QString TODBCDSrcManager::GetDriverDescription(const QString& name) {
    return FindOdbcDriver(name);
}
