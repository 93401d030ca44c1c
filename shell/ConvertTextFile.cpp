#include "shell/ConvertTextFile.h"

#include "foundation/Data.h"
#include "foundation/Text.h"
#include "model/DataFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/convert/MetaTagConverter.h"
#include "platform/BackgroundWork.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/WindowMessages.h"
#include "shell/FileDigest.h"
#include "shell/resources/FrameCommandIds.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <cstring>
#include <memory>
#include <optional>

using namespace FrameCommandIds;
using model_status::kOk;

namespace {

constexpr uint32_t kConvertTag = FourCC("conv");

// What keeps a file from being converted: the message that tells it (none for a source without text), and
// the name it gives.
struct Refusal {
    ResourceId messageId = 0;
    QString argument;
};
using Outcome = std::optional<Refusal>;

void Tell(const Refusal& refusal) {
    if (refusal.messageId == 0) return;
    NoticeFor(MainWindow(), refusal.messageId, MB_ICONWARNING,
              refusal.argument.isNull() ? QStringList() : QStringList{refusal.argument});
}

// The whole file; a refusal when it cannot be opened or read, or is empty.
Outcome ReadSource(const QString& source, CText& text) {
    TDataFile file;
    if (source.isEmpty() || file.Open(PathText(source), TDataFile::kRead) != kOk || file.GetLength() == 0)
        return Refusal{IDS_CONVERT_CANNOT_OPEN_SOURCE, source};
    const uint32_t length = file.GetLength();
    CData buffer;
    if (!buffer.SetCapacity(length) || !text.SetCapacity(length + 1))
        return Refusal{IDS_CONVERT_NO_MEMORY, source};
    // A partial read never reaches the destination.
    const bool read = file.ReadRaw(kConvertTag, 0, length, buffer.GetData()) == kOk;
    file.Close();
    if (!read) return Refusal{IDS_CONVERT_CANNOT_OPEN_SOURCE, source};
    text.Assign(buffer.GetData(), length);
    return std::nullopt;
}

// Every write is checked; a failure leaves the destination as it was.
Outcome WriteDestination(const QString& destination, const CText& text) {
    TDataFile file;
    bool written = file.Open(PathText(destination), TDataFile::kWriteFromStart) == kOk &&
                   file.WriteRaw(kConvertTag, 0, text.GetCharacterCount(), text.GetText()) == kOk;
    if (written)
        written = file.Close() == kOk;
    else
        file.Discard();
    if (!written) return Refusal{IDS_CONVERT_CANNOT_WRITE, destination};
    return std::nullopt;
}

// Text files hold no NUL byte; application files and other binary files do. A pipe or a device is none:
// it is not read at all. A file that cannot be read is left for the reading step to report.
bool IsTextFile(const QString& path, const CStopFlag& stop) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return false;
    bool nul = false;
    ReadFilePieces(path, &stop, [&nul](QByteArrayView piece) {
        nul = nul || std::memchr(piece.data(), 0, size_t(piece.size())) != nullptr;
    });
    return !nul;
}

// A source without text is refused untold: nothing is written.
Outcome ConvertSource(const QString& source, const QString& destination) {
    CText text;
    if (Outcome refused = ReadSource(source, text)) return refused;
    if (text.IsEmpty()) return Refusal{};
    CV3TagsConverter(nullptr).Convert(text);
    return WriteDestination(destination, text);
}

// What a batch did: how many files it converted, and what stopped it.
struct Batch {
    int converted = 0;
    Outcome stoppedBy;
};

// Stop ends the batch between two files only: a file moved aside always gets its conversion.
Batch ConvertInOrder(const QStringList& paths, const CStopFlag& stop) {
    Batch batch;
    for (const QString& path : paths) {
        if (stop.IsSet()) break;
        const QString backup = TextFileBackupName(path);
        // Renaming over an existing file would replace it silently.
        if (QFileInfo::exists(backup)) {
            batch.stoppedBy = Refusal{IDS_CONVERT_BACKUP_EXISTS, QFileInfo(backup).fileName()};
            break;
        }
        if (!IsTextFile(path, stop)) {
            batch.stoppedBy = Refusal{IDS_CONVERT_NOT_TEXT, QFileInfo(path).fileName()};
            break;
        }
        if (stop.IsSet()) break;
        if (!QFile::rename(path, backup)) {
            batch.stoppedBy = Refusal{IDS_CONVERT_UNKNOWN_ERROR, QString()};
            break;
        }
        batch.stoppedBy = ConvertSource(backup, path);
        if (batch.stoppedBy) break;
        ++batch.converted;
    }
    return batch;
}

void TellBatch(const Batch& batch) {
    if (batch.stoppedBy) Tell(*batch.stoppedBy);
    if (batch.converted > 0)
        NoticeFor(MainWindow(), IDS_CONVERT_DONE, MB_ICONINFORMATION, {QString::number(batch.converted)});
}

// One batch under way, a child of its owner: it goes with the owner, or once it has told the user.
class TextConversion : public QObject {
  public:
    TextConversion(const QStringList& paths, QObject* owner, std::function<void(int)> done)
        : QObject(owner), done_(std::move(done)) {
        auto batch = std::make_shared<Batch>();
        work_.Start([paths, batch](CStopFlag& stop) { *batch = ConvertInOrder(paths, stop); },
                    [this, batch] { Finish(*batch); });
    }

  private:
    void Finish(const Batch& batch) {
        // The messages leave the event loop running: the owner may go meanwhile, and this with it.
        const QPointer<TextConversion> alive(this);
        deleteLater();
        TellBatch(batch);
        if (alive != nullptr && done_) done_(batch.converted);
    }

    CBackgroundWork work_;
    std::function<void(int)> done_;
};

}  // namespace

QString TextFileBackupName(const QString& path) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot >= nameStart ? path.left(dot) : path) + QStringLiteral(".old");
}

int ConvertTextFile(const QString& source, const QString& destination) {
    const Outcome refused = ConvertSource(source, destination);
    if (refused) Tell(*refused);
    return refused ? 1 : 0;
}

void ConvertTextFiles(const QStringList& paths, QObject* owner, std::function<void(int converted)> done) {
    new TextConversion(paths, owner, std::move(done));
}
