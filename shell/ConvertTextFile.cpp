#include "shell/ConvertTextFile.h"

#include "foundation/Data.h"
#include "foundation/Text.h"
#include "model/DataFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/convert/MetaTagConverter.h"
#include "platform/MessageBox.h"
#include "shell/resources/FrameCommandIds.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

using namespace FrameCommandIds;
using model_status::kOk;

namespace {

constexpr uint32_t kConvertTag = FourCC("conv");

CText PathText(const QString& path) {
    return CText(QFile::encodeName(path).constData());
}

void Tell(ResourceId messageId, const QString& argument = QString()) {
    ShowMessageBox(messageId, MB_OK | MB_ICONWARNING,
                   argument.isNull() ? QStringList() : QStringList{argument});
}

// The whole file; false (told) when it cannot be opened or read, or is empty.
bool ReadSource(const QString& source, CText& text) {
    TDataFile file;
    if (source.isEmpty() || file.Open(PathText(source), TDataFile::kRead) != kOk || file.GetLength() == 0) {
        Tell(IDS_CONVERT_CANNOT_OPEN_SOURCE, source);
        return false;
    }
    const uint32_t length = file.GetLength();
    CData buffer;
    if (!buffer.SetCapacity(length) || !text.SetCapacity(length + 1)) {
        Tell(IDS_CONVERT_NO_MEMORY, source);
        return false;
    }
    // A partial read never reaches the destination.
    const bool read = file.ReadRaw(kConvertTag, 0, length, buffer.GetData()) == kOk;
    file.Close();
    if (!read) {
        Tell(IDS_CONVERT_CANNOT_OPEN_SOURCE, source);
        return false;
    }
    text.Assign(buffer.GetData(), length);
    return true;
}

// Every write is checked; a failure leaves the destination as it was.
bool WriteDestination(const QString& destination, const CText& text) {
    TDataFile file;
    bool written = file.Open(PathText(destination), TDataFile::kWriteFromStart) == kOk &&
                   file.WriteRaw(kConvertTag, 0, text.GetCharacterCount(), text.GetText()) == kOk;
    if (written)
        written = file.Close() == kOk;
    else
        file.Discard();
    if (!written) Tell(IDS_CONVERT_CANNOT_WRITE, destination);
    return written;
}

// Text files hold no NUL byte; application files and other binary files do.
bool IsTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return true;  // left for the reading step to report
    while (!file.atEnd()) {
        if (file.read(65536).contains('\0')) return false;
    }
    return true;
}

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

QString TextFileBackupName(const QString& path) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot >= nameStart ? path.left(dot) : path) + QStringLiteral(".old");
}

int ConvertTextFile(const QString& source, const QString& destination) {
    CText text;
    if (!ReadSource(source, text)) return 1;
    if (text.IsEmpty()) return 1;
    CV3TagsConverter(nullptr).Convert(text);
    return WriteDestination(destination, text) ? 0 : 1;
}

int ConvertTextFiles(const QStringList& paths) {
    int converted = 0;
    for (const QString& path : paths) {
        WaitCursor wait;
        const QString backup = TextFileBackupName(path);
        // Renaming over an existing file would replace it silently.
        if (QFileInfo::exists(backup)) {
            Tell(IDS_CONVERT_BACKUP_EXISTS, QFileInfo(backup).fileName());
            break;
        }
        if (!IsTextFile(path)) {
            Tell(IDS_CONVERT_NOT_TEXT, QFileInfo(path).fileName());
            break;
        }
        if (!QFile::rename(path, backup)) {
            Tell(IDS_CONVERT_UNKNOWN_ERROR);
            break;
        }
        if (ConvertTextFile(backup, path) != 0) break;
        ++converted;
    }
    if (converted > 0)
        ShowMessageBox(IDS_CONVERT_DONE, MB_OK | MB_ICONINFORMATION, {QString::number(converted)});
    return converted;
}
