/*
 * Lets the user define and edit Oracle data sources and creates the source objects for them. New
 * and Modify both run COCIDataSourceDlg and pass its values on in a CDSPref, where HostName holds
 * the connect string. The int16_t results steer the calling pane: 0 lets it go on, and anything
 * else makes it stop.
 */
#include "browser/DSrcTypeManager.h"
#include "browser/OCIDataSourceDlg.h"
#include "browser/resources/BrowserIds.h"
#include "datasources/oci/OCIDataSource.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"

namespace {
constexpr const char* kProbeName = "dumy";
}

TOCIDSrcManager::TOCIDSrcManager()
    : TDSrcTypeManager(FourCC("oci "), LoadResourceString(BrowserIds::IDS_CATEGORY_ORACLE)) {}

std::unique_ptr<TDataSource> TOCIDSrcManager::CreateDataSource(TRequestContext* context, const QString& name,
                                                               const QString& database) {
    CText nameText, databaseText;
    CStringToText(name, nameText);
    CStringToText(database, databaseText);
    // The library check comes after construction, so it reflects whatever the constructor did; on
    // failure the new object is destroyed here and the caller gets nullptr.
    auto source = std::make_unique<TOCIDataSource>(context, nameText.GetText(), databaseText.GetText());
    if (!IsOciLibraryLoaded()) return nullptr;
    return source;
}

int16_t TOCIDSrcManager::NewDataSource(QWidget* parent) {
    // The definition can be made without the client; the user learns that it cannot be used yet.
    if ((CreateDataSource(nullptr, kProbeName, kProbeName) == nullptr || !IsOciLibraryLoaded()) &&
        !NoticeFor(parent, BrowserIds::IDS_OCI_NOT_LOADED, MB_ICONWARNING))
        return kDataSourceOwnerGone;
    COwnedDialog<COCIDataSourceDlg> dialog(parent);
    const std::optional<int> result = dialog.Exec();
    if (!result) return kDataSourceOwnerGone;
    // Cancel counts as 0 here but as -1 in ModifyDataSource, where the caller would otherwise go
    // on to reload and reassign the record.
    if (*result != QDialog::Accepted) return 0;
    CDSPref descriptor;
    descriptor.HostType = FourCC("oci ");
    descriptor.HostName = dialog->GetConnectString();
    StoreNewDataSource(dialog->GetDataSourceName(), descriptor);
    return 0;
}

int16_t TOCIDSrcManager::ModifyDataSource(QWidget* parent, const QString& name) {
    CDSPref descriptor;
    // Loading first keeps the descriptor's other fields, since the dialog supplies just the name
    // and connect string.
    LoadDataSource(name, descriptor);
    COwnedDialog<COCIDataSourceDlg> dialog(parent);
    dialog->SetDataSourceName(name);
    dialog->SetConnectString(descriptor.HostName);
    const std::optional<int> result = dialog.Exec();
    if (!result) return kDataSourceOwnerGone;
    if (*result != QDialog::Accepted) return -1;
    descriptor.HostType = FourCC("oci ");
    descriptor.HostName = dialog->GetConnectString();
    descriptor.Name = dialog->GetDataSourceName();
    return ReplaceDataSource(name, dialog->GetDataSourceName(), descriptor);
}

QString TOCIDSrcManager::GetDriverDescription(const QString&) {
    return QStringLiteral("OCI");
}
