/*
 * Keeps a bounded list of file paths in memory and mirrors it to registry values. SetStorage has
 * to come first: until it gives a size above zero Add ignores its input, and without a registry
 * key Load leaves the list empty and Save does nothing. Add and Remove save as soon as they have
 * changed the list.
 */
#include "platform/RecentFileList.h"

#include "platform/DocTemplate.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/resources/FrameworkIds.h"

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString EntryName(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

}  // namespace

void RecentFileList::SetStorage(const QString& registryKey, int size) {
    registryKey_ = registryKey;
    size_ = size;
    while (files_.size() > size_) files_.removeLast();
}

void RecentFileList::Add(const QString& path) {
    if (size_ <= 0 || path.isEmpty()) return;
    QString absolute = QFileInfo(path).absoluteFilePath();
    files_.removeIf([&](const QString& file) { return IsSameFile(file, absolute); });
    files_.prepend(absolute);
    while (files_.size() > size_) files_.removeLast();
    Save();
}

void RecentFileList::Remove(int index) {
    if (index < 0 || index >= files_.size()) return;
    files_.removeAt(index);
    Save();
}

void RecentFileList::Load() {
    files_.clear();
    HKEY key = nullptr;
    if (registryKey_.isEmpty() ||
        RegistryOpenKey(HKEY_CURRENT_USER, registryKey_ + QLatin1Char('\\') + kSection, KEY_READ, &key) !=
            ERROR_SUCCESS)
        return;
    for (int index = 0; index < size_; ++index) {
        QString path;
        // An absent or empty value is skipped and later ones move up: with only File1 and File3
        // stored, File3 lands at index 1.
        if (RegistryQueryString(key, EntryName(index), &path) == ERROR_SUCCESS && !path.isEmpty())
            files_ << path;
    }
    RegistryCloseKey(key);
}

void RecentFileList::Save() const {
    HKEY key = nullptr;
    if (registryKey_.isEmpty() ||
        RegistryCreateKey(HKEY_CURRENT_USER, registryKey_ + QLatin1Char('\\') + kSection, KEY_ALL_ACCESS,
                          &key) != ERROR_SUCCESS)
        return;
    // Runs over all size_ slots so that entries of a longer list vanish: with size 4 and two
    // files, File3 and File4 are deleted.
    for (int index = 0; index < size_; ++index) {
        if (index < files_.size())
            RegistrySetString(key, EntryName(index), files_[index]);
        else
            RegistryDeleteValue(key, EntryName(index));
    }
    RegistryCloseKey(key);
}

QString RecentFileList::MenuText(int index) const {
    const QString& path = files_.value(index);
    QString name = QFileInfo(path).fileName();
    int sameName = 0;
    for (const QString& file : files_) sameName += QFileInfo(file).fileName() == name;
    QString shown = sameName > 1 ? path : name;
    // The number goes in before the name, since arg would take a %1 inside a file name for a place
    // marker. Doubling & makes the menu show it instead of a mnemonic.
    return LoadResourceString(FrameworkIds::IDS_RECENT_FILE_ENTRY)
        .arg(index + 1)
        .arg(shown.replace('&', "&&"));
}
