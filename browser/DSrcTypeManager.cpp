/*
 * Supplies the default behaviour shared by the data-source kinds, and builds, searches and frees
 * the list of their managers. Definitions pass between callers and the category's registry store
 * as CDSPref descriptors. CreateDesignDataSource fixes the order of construction first and connect
 * data second, and derived managers change either step by overriding it. The lookups return
 * pointers owned by the array, valid only until it is freed.
 */
#include "browser/DSrcTypeManager.h"

#include "browser/ODBCDSrcManager.h"
#include "browser/resources/BrowserIds.h"
#include "datasources/DataSource.h"
#include "model/FourCC.h"
#include "platform/ModelText.h"

std::unique_ptr<TDataSource> TDSrcTypeManager::CreateDataSource(TRequestContext*, const QString&,
                                                                const QString&) {
    return nullptr;
}

std::unique_ptr<TDataSource> TDSrcTypeManager::CreateDesignDataSource(const CDSPref& descriptor) {
    // No request context is passed, and the data source is created with HostName, not with the
    // definition's own Name.
    std::unique_ptr<TDataSource> dataSource = CreateDataSource(nullptr, descriptor.HostName, descriptor.DataBase);
    if (dataSource) GiveConnectData(*dataSource, descriptor);
    return dataSource;
}

void TDSrcTypeManager::GiveConnectData(TDataSource& dataSource, const CDSPref& descriptor) {
    CText user, password;
    // The login is set only if both texts convert; otherwise this step leaves the data source as
    // it was.
    if (CStringToText(descriptor.UID, user) && CStringToText(descriptor.PWD, password))
        dataSource.SetLogin(user, password);
}

int16_t TDSrcTypeManager::NewDataSource(QWidget*) {
    return 0;
}

int16_t TDSrcTypeManager::ModifyDataSource(QWidget*, const QString&) {
    return 0;
}

int16_t TDSrcTypeManager::RemoveDataSource(const QString& name) {
    store_.DeleteSettings(name);
    return 0;
}

int32_t TDSrcTypeManager::EnumerateDataSources(CDSBasicInfoArray& array) {
    ListDataSources(array);
    return 0;
}

int16_t TDSrcTypeManager::StoreDataSource(const QString& name, const CDSPref& descriptor) {
    store_.WriteSettings(name, descriptor);
    return 0;
}

int16_t TDSrcTypeManager::StoreNewDataSource(const QString& name, const CDSPref& descriptor) {
    return StoreDataSource(name, descriptor);
}

int16_t TDSrcTypeManager::ListDataSources(CDSBasicInfoArray& array) {
    store_.ListNames(array);
    return 0;
}

int16_t TDSrcTypeManager::LoadDataSource(const QString& name, CDSPref& descriptor) {
    const int16_t status = store_.ReadSettings(name, descriptor);
    // Set whatever the status, because the store leaves the name member alone.
    descriptor.Name = name;
    return status;
}

QString TDSrcTypeManager::GetDriverDescription(const QString&) {
    return QString();
}

int16_t TDSrcTypeManager::ReplaceDataSource(const QString& oldName, const QString& newName,
                                            const CDSPref& descriptor) {
    // Writes through the store itself because StoreDataSource answers 0 even on failure, which
    // would let the old definition be removed. Renaming "A" to "B" writes B and then removes A;
    // when "A" stays "A" the removal is skipped, as it would delete what was just written.
    if (store_.WriteSettings(newName, descriptor) == 0 && !oldName.isEmpty() && oldName != newName)
        RemoveDataSource(oldName);
    return 0;
}

TDSrcTypeManagerArray& BuildDSrcTypeManagers(TDSrcTypeManagerArray& array) {
    array.push_back(std::make_unique<TODBCDSrcManager>());
    array.push_back(std::make_unique<TOCIDSrcManager>());
    array.push_back(std::make_unique<TDALDSrcManager>());
    return array;
}

void FreeDSrcTypeManagers(TDSrcTypeManagerArray& array) {
    array.clear();
}

void DestroyDSrcTypeManagers(std::unique_ptr<TDSrcTypeManagerArray> array) {
    if (array) FreeDSrcTypeManagers(*array);
}

TDSrcTypeManager* FindDSrcTypeManagerByName(const TDSrcTypeManagerArray& array, const QString& name) {
    for (const auto& manager : array)
        if (manager && manager->GetName().compare(name, Qt::CaseInsensitive) == 0) return manager.get();
    return nullptr;
}

TDSrcTypeManager* FindDSrcTypeManagerByType(const TDSrcTypeManagerArray& array, uint32_t typeCode) {
    for (const auto& manager : array)
        if (manager && manager->GetTypeCode() == typeCode) return manager.get();
    return nullptr;
}
