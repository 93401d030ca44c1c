/*
 * Maps a CDSPref descriptor to registry values and back, and keeps a list key beside the data
 * sources' own keys. Two tables pair the name of a text value with its descriptor member, so
 * reading and writing loop over the same rows. Operations on a named data source check the name
 * first, open a key into key_, work on it through the helpers and close it. Since key_ holds a
 * single handle, an operation needing two keys closes or sets aside the first.
 */
#include "browser/DSrcRegistry.h"

#include "browser/resources/BrowserIds.h"
#include "foundation/CipherText.h"
#include "platform/ModelText.h"

#include <utility>

namespace {

using namespace BrowserIds;

// Buffers of the stored values: a text longer than its buffer counts as missing.
constexpr uint32_t kTextBufferSize = 256;
// Bound of the list in bytes: a name must stay below 260, its data may reach 260, and a
// description is cut to 259.
constexpr qsizetype kListBufferSize = 260;

// One row ties a value name to a member pointer; password marks the texts that pass through the
// cipher. A text added to a table is read and written without further code.
struct StoredText {
    ResourceId name;
    QString CDSPref::*member;
    bool password;
};

// Design-time texts, in stored order.
constexpr StoredText kDesignTexts[] = {
    {IDS_REG_UID, &CDSPref::UID, false},           {IDS_REG_PWD, &CDSPref::PWD, true},
    {IDS_REG_DATABASE, &CDSPref::DataBase, false}, {IDS_REG_DB_UID, &CDSPref::DBUID, false},
    {IDS_REG_DB_PWD, &CDSPref::DBPWD, true},       {IDS_REG_DBMS_NAME, &CDSPref::DBMSName, false},
    {IDS_REG_DBMS_UID, &CDSPref::DBMSUID, false},  {IDS_REG_DBMS_PWD, &CDSPref::DBMSPWD, true},
};

// Deployment texts, in stored order.
constexpr StoredText kDeploymentTexts[] = {
    {IDS_REG_SRV_UID, &CDSPref::SRVUID, false},          {IDS_REG_SRV_PWD, &CDSPref::SRVPWD, true},
    {IDS_REG_SRV_DBMS_UID, &CDSPref::SRVDBMSUID, false}, {IDS_REG_SRV_DBMS_PWD, &CDSPref::SRVDBMSPWD, true},
    {IDS_REG_SRV_DB_UID, &CDSPref::SRVDBUID, false},     {IDS_REG_SRV_DB_PWD, &CDSPref::SRVDBPWD, true},
};

QString Text(ResourceId id) {
    return LoadResourceString(id);
}

// Empty input is returned as it is, so an empty password is stored as an empty text. Both
// directions must use the same cipher mode, or stored passwords can no longer be read.
QByteArray Cipher(const QByteArray& bytes, bool encipher) {
    if (bytes.isEmpty()) return bytes;
    CCipherText text;
    text.Assign(bytes.constData(), static_cast<uint32_t>(bytes.size()));
    encipher ? text.Encrypt(CipherBitRoll, nullptr) : text.Decrypt(CipherBitRoll, nullptr);
    return QByteArray(text.GetText(), static_cast<qsizetype>(text.GetCharacterCount()));
}

LSTATUS WriteText(HKEY key, ResourceId name, const QString& value, bool password) {
    // The terminator is added after enciphering, and ReadText cuts it off before deciphering, so
    // it does not pass through the cipher.
    QByteArray bytes = password ? Cipher(value.toUtf8(), true) : value.toUtf8();
    bytes.append('\0');
    return RegistrySetValue(key, Text(name), REG_SZ, bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

// The text of a string value read into the buffer of the stored layout; false when it is missing or does
// not fit.
bool ReadText(HKEY key, ResourceId name, bool password, QString& value) {
    // WriteText stores the terminator too, so a plain text of 255 bytes fills the 256-byte buffer
    // exactly, while one of 256 bytes needs 257 and reads as missing.
    char buffer[kTextBufferSize];
    uint32_t size = sizeof buffer;
    uint32_t type = REG_NONE;
    if (RegistryQueryValue(key, Text(name), &type, buffer, &size) != ERROR_SUCCESS) return false;
    QByteArray bytes(buffer, static_cast<qsizetype>(size));
    bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    value = DecodeModelText(password ? Cipher(bytes, false) : bytes);
    return true;
}

// Deletes a key with every subkey below it.
LSTATUS DeleteKeyTree(HKEY parent, const QString& name) {
    HKEY key = nullptr;
    if (RegistryOpenKey(parent, name, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        QString subKey;
        // Index 0 is asked for each time because a deletion moves the next subkey to the front:
        // with A and B, removing A makes B the first. A failed deletion must leave the loop, since
        // the same subkey would come up again without end.
        while (RegistryEnumKey(key, 0, &subKey) == ERROR_SUCCESS)
            if (DeleteKeyTree(key, subKey) != ERROR_SUCCESS) break;
        RegistryCloseKey(key);
    }
    return RegistryDeleteKey(parent, name);
}

int16_t Status(LSTATUS status) {
    return static_cast<int16_t>(status);
}

}  // namespace

bool TDSrcRegistry::IsValidName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('\\'));
}

// For the category "DAL" and the subkey "Sales" the path ends in DAL\Sales; an empty subkey gives
// the path ending in DAL. The list key is a subkey at the same level as the data sources' keys.
QString TDSrcRegistry::KeyPath(const QString& subKey) const {
    QString path = Text(IDS_REG_DATA_SOURCES_KEY) + QLatin1Char('\\') + category_;
    if (!subKey.isEmpty()) path += QLatin1Char('\\') + subKey;
    return path;
}

// Callers test key_ for success, not the return value. A handle already in key_ is overwritten
// without being closed, so close it or take it out first.
int16_t TDSrcRegistry::OpenKey(HKEY root, const QString& subKey) {
    if (RegistryCreateKey(root, KeyPath(subKey), KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) key_ = nullptr;
    return 0;
}

bool TDSrcRegistry::OpenExistingKey(HKEY root, const QString& subKey) {
    if (RegistryOpenKey(root, KeyPath(subKey), KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) key_ = nullptr;
    return key_ != nullptr;
}

void TDSrcRegistry::CloseKey() {
    if (key_ != nullptr) RegistryCloseKey(key_);
    key_ = nullptr;
}

int16_t TDSrcRegistry::ReadSettings(const QString& name, CDSPref& descriptor) {
    if (!IsValidName(name)) return kInvalidName;
    OpenKey(HKEY_CURRENT_USER, name);
    if (key_ == nullptr) return Status(ERROR_FILE_NOT_FOUND);
    const int16_t status = ReadTexts(descriptor);
    CloseKey();
    return status;
}

int16_t TDSrcRegistry::ReadTexts(CDSPref& descriptor) {
    uint32_t hostType = 0;
    // Host type and host name go together: with no stored type, both keep what the caller put in
    // the descriptor.
    if (RegistryQueryDword(key_, Text(IDS_REG_HOST_TYPE), &hostType) == ERROR_SUCCESS) {
        descriptor.HostType = hostType;
        ReadText(key_, IDS_REG_HOST_NAME, false, descriptor.HostName);
    }
    for (const StoredText& text : kDesignTexts) {
        // A fresh text each round, so a missing value clears its member instead of leaving the
        // previous one.
        QString value;
        const bool present = ReadText(key_, text.name, text.password, value);
        // A database that is not stored keeps the one the caller knows.
        if (present || text.member != &CDSPref::DataBase) descriptor.*text.member = value;
    }
    uint32_t flag = 0;
    // The flag is stored inverted: a stored 1 gives AskForLogin 0, and a stored 0 gives 1. When it
    // is missing, the member is left alone.
    if (RegistryQueryDword(key_, Text(IDS_REG_REMEMBER), &flag) == ERROR_SUCCESS)
        descriptor.AskForLogin = flag == 0 ? 1 : 0;
    const LSTATUS status = RegistryQueryDword(key_, Text(IDS_REG_DEPLOYMENT), &flag);
    if (status == ERROR_SUCCESS) descriptor.SameDeploymentLogins = flag == 0 ? 1 : 0;
    for (const StoredText& text : kDeploymentTexts) {
        QString value;
        ReadText(key_, text.name, text.password, value);
        descriptor.*text.member = value;
    }
    return Status(status);
}

int16_t TDSrcRegistry::WriteListEntry(const QString& name, const QString& description) {
    if (!IsValidName(name)) return kInvalidName;
    OpenKey(HKEY_CURRENT_USER, Text(IDS_REG_LIST_KEY));
    if (key_ == nullptr) return Status(ERROR_FILE_NOT_FOUND);
    const LSTATUS status = SetListValue(name, description);
    CloseKey();
    return Status(status);
}

LSTATUS TDSrcRegistry::SetListValue(const QString& name, const QString& description) {
    const QByteArray bytes = description.toUtf8();
    return RegistrySetValue(key_, name, REG_SZ, bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

int16_t TDSrcRegistry::WriteSettings(const QString& name, const CDSPref& descriptor) {
    if (!IsValidName(name)) return kInvalidName;
    OpenKey(HKEY_CURRENT_USER, Text(IDS_REG_LIST_KEY));
    if (key_ == nullptr) return Status(ERROR_FILE_NOT_FOUND);
    // The list value's data is a single zero byte.
    if (const LSTATUS listed = SetListValue(name, QString(QChar(0))); listed != ERROR_SUCCESS) {
        CloseKey();
        return Status(listed);
    }
    // The list key is closed once the members are set too: every close writes the store to disk, so the
    // list value and the members go to it in one write.
    const HKEY list = std::exchange(key_, nullptr);
    OpenKey(HKEY_CURRENT_USER, name);
    // ReplaceDataSource removes an old definition only on a 0 from here, so a failure to open or
    // write must reach the caller.
    const int16_t status = key_ == nullptr ? Status(ERROR_FILE_NOT_FOUND) : WriteValues(descriptor);
    CloseKey();
    RegistryCloseKey(list);
    return status;
}

// After the first failure the remaining writes are skipped and its status is returned; values
// written before it stay in the key.
int16_t TDSrcRegistry::WriteValues(const CDSPref& descriptor) {
    LSTATUS status = RegistrySetDword(key_, Text(IDS_REG_HOST_TYPE), descriptor.HostType);
    if (status == ERROR_SUCCESS) status = WriteText(key_, IDS_REG_HOST_NAME, descriptor.HostName, false);
    for (const StoredText& text : kDesignTexts)
        if (status == ERROR_SUCCESS)
            status = WriteText(key_, text.name, descriptor.*text.member, text.password);
    if (status == ERROR_SUCCESS)
        status = RegistrySetDword(key_, Text(IDS_REG_REMEMBER), descriptor.AskForLogin == 0 ? 1 : 0);
    if (status == ERROR_SUCCESS)
        status =
            RegistrySetDword(key_, Text(IDS_REG_DEPLOYMENT), descriptor.SameDeploymentLogins == 0 ? 1 : 0);
    for (const StoredText& text : kDeploymentTexts)
        if (status == ERROR_SUCCESS)
            status = WriteText(key_, text.name, descriptor.*text.member, text.password);
    return Status(status);
}

int16_t TDSrcRegistry::DeleteSettings(const QString& name) {
    if (!IsValidName(name)) return kInvalidName;
    // DeleteKeyTree removes a child by name from its parent, so the kind's key is opened here, not
    // the data source's own.
    if (OpenExistingKey(HKEY_CURRENT_USER, QString())) DeleteKeyTree(key_, name);
    CloseKey();
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    if (OpenExistingKey(HKEY_CURRENT_USER, Text(IDS_REG_LIST_KEY))) status = RegistryDeleteValue(key_, name);
    CloseKey();
    return Status(status);
}

void TDSrcRegistry::ListNames(CDSBasicInfoArray& array) {
    if (!OpenExistingKey(HKEY_CURRENT_USER, Text(IDS_REG_LIST_KEY))) return;
    QString name;
    for (uint32_t index = 0; RegistryEnumValue(key_, index, &name) == ERROR_SUCCESS; ++index) {
        QByteArray data;
        if (name.toUtf8().size() >= kListBufferSize ||
            RegistryQueryValue(key_, name, nullptr, &data) != ERROR_SUCCESS || data.size() > kListBufferSize)
            break;
        // WriteSettings stores a single zero byte as list data, so its entries get an empty
        // description here.
        const qsizetype end = data.indexOf('\0');
        auto entry = std::make_unique<CDSBasicInfo>();
        entry->Name = name;
        entry->Description =
            DecodeModelText(data.left(std::min(end < 0 ? data.size() : end, kListBufferSize - 1)));
        array.push_back(std::move(entry));
    }
    CloseKey();
}
