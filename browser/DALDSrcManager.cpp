/*
 * Creates, edits and stores DAL data-source definitions on top of the shared manager base. A
 * definition travels as a CDSPref: started empty or loaded from the store, put through the dialog,
 * checked for completeness and handed to the base to be stored. When a data-source object is
 * wanted, the name and database go into its constructor, and the logins follow through
 * GiveConnectData.
 */
#include "browser/DSrcTypeManager.h"
#include "browser/DalDataSourceDlg.h"
#include "browser/resources/BrowserIds.h"
#include "datasources/dal/DALDataSource.h"
#include "model/FourCC.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"

namespace {

bool IsComplete(const CDSPref& descriptor) {
    return !descriptor.Name.isEmpty() && !descriptor.HostName.isEmpty() && !descriptor.DataBase.isEmpty();
}

}  // namespace

TDALDSrcManager::TDALDSrcManager()
    : TDSrcTypeManager(FourCC("dal "), LoadResourceString(BrowserIds::IDS_CATEGORY_DAL)) {}

std::unique_ptr<TDataSource> TDALDSrcManager::CreateDataSource(TRequestContext* context, const QString& name,
                                                               const QString& database) {
    CText nameText, databaseText;
    CStringToText(name, nameText);
    CStringToText(database, databaseText);
    return std::make_unique<TDALDataSource>(context, nameText.GetText(), databaseText.GetText());
}

void TDALDSrcManager::GiveConnectData(TDataSource& dataSource, const CDSPref& descriptor) {
    TDSrcTypeManager::GiveConnectData(dataSource, descriptor);
    auto* dal = dynamic_cast<TDALDataSource*>(&dataSource);
    CText dbms, dbmsUser, dbmsPassword, databaseUser, databasePassword, database;
    // The base has already dealt with the host login. The six conversions all come before the
    // first setter, so a text that fails to convert, or a data source of another class, leaves
    // both the DBMS and the database settings untouched rather than half given.
    if (dal == nullptr || !CStringToText(descriptor.DBMSName, dbms) ||
        !CStringToText(descriptor.DBMSUID, dbmsUser) || !CStringToText(descriptor.DBMSPWD, dbmsPassword) ||
        !CStringToText(descriptor.DBUID, databaseUser) ||
        !CStringToText(descriptor.DBPWD, databasePassword) || !CStringToText(descriptor.DataBase, database))
        return;
    dal->SetDbms(dbms, dbmsUser, dbmsPassword);
    dal->SetDatabase(databaseUser, databasePassword, database);
}

int16_t TDALDSrcManager::NewDataSource(QWidget* parent) {
    COwnedDialog<CDalDataSourceDlg> dialog(parent);
    const std::optional<int> result = dialog.Exec();
    // No result means the parent window closed under the dialog, so this return has to come before
    // any further use of dialog or parent.
    if (!result) return kDataSourceOwnerGone;
    if (*result != QDialog::Accepted) return 0;
    CDSPref descriptor;
    descriptor.HostType = FourCC("dal ");
    dialog->StoreToDescriptor(descriptor);
    if (IsComplete(descriptor)) StoreNewDataSource(descriptor.Name, descriptor);
    return 0;
}

int16_t TDALDSrcManager::ModifyDataSource(QWidget* parent, const QString& name) {
    CDSPref descriptor;
    // The dialog later writes into this loaded descriptor, so members it leaves alone keep their
    // stored values.
    LoadDataSource(name, descriptor);
    COwnedDialog<CDalDataSourceDlg> dialog(parent);
    dialog->LoadFromDescriptor(descriptor);
    const std::optional<int> result = dialog.Exec();
    if (!result) return kDataSourceOwnerGone;
    if (*result != QDialog::Accepted) return -1;
    dialog->StoreToDescriptor(descriptor);
    descriptor.HostType = FourCC("dal ");
    // The old definition goes only when the new one is complete and stored.
    if (IsComplete(descriptor)) ReplaceDataSource(name, descriptor.Name, descriptor);
    return 0;
}

QString TDALDSrcManager::GetDriverDescription(const QString&) {
    return QStringLiteral("DAL");
}
