#include "browser/ChosenTables.h"

#include "platform/FileException.h"
#include "platform/ModelText.h"
#include "shell/PreferencesFile.h"

#include <cstring>

namespace {

// The record name with its terminating zero.
constexpr qsizetype kRecordNameField = 129;
constexpr char kSeparator = '\t';
constexpr int16_t kRecordKind = 1;

// Null when the name cannot be a record name.
QByteArray RecordNameOf(const QString& dataSourceName) {
    const QByteArray name = dataSourceName.toUtf8();
    return name.size() < kRecordNameField ? name : QByteArray();
}

}  // namespace

QStringList ReadChosenTables(const QString& dataSourceName) {
    const QByteArray name = RecordNameOf(dataSourceName);
    QStringList names;
    if (name.isNull()) return names;
    CPreferencesFile preferences;
    if (!preferences.OpenForUser()) return names;
    MemoryHandle block;
    if (preferences.FindNamedRecord(CPreferencesFile::kChosenTablesKey, name, block) &&
        block->size() > kRecordNameField) {
        const QByteArray text = RecordName(block->mid(kRecordNameField));
        const QList<QByteArray> pieces = text.split(kSeparator);
        // What follows the last tab is no name.
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
            if (!pieces[i].isEmpty()) names.append(DecodeModelText(pieces[i]));
    }
    preferences.CloseFile();
    return names;
}

bool WriteChosenTables(const QString& dataSourceName, const QStringList& qualifiedNames) {
    const QByteArray name = RecordNameOf(dataSourceName);
    if (name.isNull()) return false;
    try {
        CPreferencesFile remover;
        remover.RemoveRecord(CPreferencesFile::kChosenTablesKey, name);
    } catch (const FileException&) {
        // The lookup takes the last record of a name, so the new choice still wins over the old one.
    }
    CPreferencesFile preferences;
    if (!preferences.OpenForUser()) return false;
    QByteArray record(kRecordNameField, '\0');
    std::memcpy(record.data(), name.constData(), static_cast<size_t>(name.size()));
    for (const QString& table : qualifiedNames)
        if (!table.isEmpty()) record += table.toUtf8() + kSeparator;
    record += '\0';
    const bool written = preferences.WriteRecord({CPreferencesFile::kChosenTablesKey, kRecordKind, record});
    preferences.CloseFile();
    return written;
}
