/*
 * Stores tagged records in the user's preferences file through a POSIX descriptor, under a lock
 * held for as long as the file is open. Record methods open the file on demand, and it stays open
 * until CloseFile, RemoveRecord or the destructor. They share one file position: ReadRecord and
 * FindRecord go on from it, appending leaves it at the end, and FindNamedRecord and RemoveRecord
 * first go back to the start. A forward search after an append therefore finds nothing until the
 * position is reset.
 */
#include "shell/PreferencesFile.h"

#include "foundation/ReplacementFile.h"
#include "platform/FileException.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/UserFolders.h"
#include "platform/WindowMessages.h"
#include "shell/resources/ShellIds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>

using namespace ShellIds;

namespace {

// Four bytes of key, two of kind and four of payload length, at offsets 0, 4 and 6. EncodeRecord
// and ReadRecord both depend on this layout.
constexpr qsizetype kHeaderSize = 10;
constexpr int kMaxLoginName = 254;

// The string table writes file names with a leading backslash for the folder separator.
QString FileNameFromString(ResourceId id) {
    QString name = LoadResourceString(id);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// A read may deliver fewer bytes than asked for, so it repeats until the count is met. An
// interrupted call is retried; the end of the file before that counts as failure, with the
// position already moved past what was read.
bool ReadExactly(int descriptor, char* buffer, qsizetype count) {
    while (count > 0) {
        ssize_t got = ::read(descriptor, buffer, size_t(count));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buffer += got;
        count -= got;
    }
    return true;
}

// On failure part of the buffer may already be in the file; WriteRecord cuts it off again.
bool WriteExactly(int descriptor, const char* buffer, qsizetype count) {
    while (count > 0) {
        ssize_t written = ::write(descriptor, buffer, size_t(count));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        buffer += written;
        count -= written;
    }
    return true;
}

// The length field counts the payload alone: 5 bytes of payload give a length of 5 and a record of
// 15 bytes.
QByteArray EncodeRecord(const PreferencesRecord& record) {
    QByteArray bytes(kHeaderSize, '\0');
    qToLittleEndian(record.key, bytes.data());
    qToLittleEndian(record.kind, bytes.data() + 4);
    qToLittleEndian(uint32_t(record.payload.size()), bytes.data() + 6);
    return bytes + record.payload;
}

bool CanOpenForReading(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

}  // namespace

QByteArray RecordName(const QByteArray& payload) {
    qsizetype end = payload.indexOf('\0');
    return end < 0 ? payload : payload.left(end);
}

CPreferencesFile::CPreferencesFile() = default;

CPreferencesFile::~CPreferencesFile() {
    CloseFile();
}

QString CPreferencesFile::GetFolder() {
    if (folder_.isEmpty()) folder_ = UserProfileFolder();
    return folder_;
}

QString CPreferencesFile::FileNameForUser(const QString& login) {
    // The limit is on UTF-8 bytes, not characters: 200 characters of two bytes each make 400 and
    // get the default name.
    if (login.isEmpty() || login.toUtf8().size() > kMaxLoginName)
        return FileNameFromString(IDS_DEFAULT_PREFS_NAME);
    return FileNameFromString(IDS_USER_PREFS_FORMAT).replace(QStringLiteral("%s"), login);
}

QString CPreferencesFile::UserFilePath() {
    return GetFolder() + FileNameForUser(UserLoginName());
}

bool CPreferencesFile::OpenForUser() {
    // An open file keeps its position, which lets the record methods call this before each step
    // without losing their place.
    if (IsOpen()) return true;
    if (path_.isEmpty()) path_ = UserFilePath();
    if (!EnsureFolder(QFileInfo(path_).absolutePath(), 0700)) return false;
    // The lock is taken before the file is touched, and without waiting: when another instance
    // holds it, the open fails at once. It stays in a local until the file is open, so a failed
    // open leaves no lock behind in the instance.
    auto lock = std::make_unique<FileLock>(path_ + QStringLiteral(".lock"), FileLock::Wait::DontBlock);
    if (!lock->IsHeld()) return false;
    descriptor_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0) return false;
    lock_ = std::move(lock);
    return true;
}

// The data is flushed and the file closed before the lock goes, so the next holder finds finished
// records. A second call does nothing, as the descriptor is then -1.
void CPreferencesFile::CloseFile() {
    if (descriptor_ >= 0) {
        ::fsync(descriptor_);
        ::close(descriptor_);
    }
    descriptor_ = -1;
    lock_.reset();
}

bool CPreferencesFile::SeekToStart() {
    return OpenForUser() && ::lseek(descriptor_, 0, SEEK_SET) == 0;
}

std::optional<PreferencesRecord> CPreferencesFile::ReadRecord() {
    if (!OpenForUser()) return std::nullopt;
    char header[kHeaderSize];
    if (!ReadExactly(descriptor_, header, kHeaderSize)) return std::nullopt;
    PreferencesRecord record;
    record.key = qFromLittleEndian<int32_t>(header);
    record.kind = qFromLittleEndian<int16_t>(header + 4);
    uint32_t length = qFromLittleEndian<uint32_t>(header + 6);
    // The length is checked against the bytes that are there before anything is allocated.
    struct stat info {};
    // The header has been read, so this is where the payload starts. In a file of 100 bytes with a
    // header at 40 the position is 50: a length of 50 passes and 51 is refused.
    off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    if (::fstat(descriptor_, &info) != 0 || position < 0 || off_t(length) > info.st_size - position)
        return std::nullopt;
    record.payload.resize(qsizetype(length));
    if (!ReadExactly(descriptor_, record.payload.data(), qsizetype(length))) return std::nullopt;
    return record;
}

bool CPreferencesFile::WriteRecord(const PreferencesRecord& record) {
    if (!OpenForUser()) return false;
    // The old end is kept as the size to cut back to if the write fails.
    off_t end = ::lseek(descriptor_, 0, SEEK_END);
    if (end < 0) return false;
    QByteArray bytes = EncodeRecord(record);
    if (WriteExactly(descriptor_, bytes.constData(), bytes.size())) return true;
    // A record that could not be written whole leaves no trace.
    [[maybe_unused]] int ignored = ::ftruncate(descriptor_, end);
    return false;
}

// Searches on from the current position, so repeated calls step through all records of a key. The
// outputs are cleared first and stay empty when nothing is found. A record that is not whole ends
// the search like the end of the file.
bool CPreferencesFile::FindRecord(int32_t key, MemoryHandle& block, int16_t& kind) {
    kind = 0;
    block.reset();
    if (!OpenForUser()) return false;
    while (std::optional<PreferencesRecord> record = ReadRecord()) {
        if (record->key != key) continue;
        block = std::make_unique<QByteArray>(record->payload);
        // The extra zero byte lets text in the payload be used as a terminated string; it is not
        // part of the stored record.
        block->append('\0');
        kind = record->kind;
        return true;
    }
    return false;
}

void CPreferencesFile::AppendRecord(int32_t key, const MemoryHandle& block, int16_t kind) {
    if (!OpenForUser() || !block || block->isEmpty()) return;
    WriteRecord(PreferencesRecord{key, kind, *block});
}

bool CPreferencesFile::FindNamedRecord(int32_t key, const QByteArray& name, MemoryHandle& block) {
    block.reset();
    if (!SeekToStart()) return false;
    MemoryHandle found;
    int16_t kind = 0;
    // The search runs to the end instead of stopping at the first match. Records are only
    // appended, so of two with the same name the later one is the newer and replaces the earlier
    // in the result.
    while (FindRecord(key, found, kind))
        if (RecordName(*found) == name) block = std::move(found);
    return block != nullptr;
}

bool CPreferencesFile::RemoveRecord(int32_t key, const QByteArray& name) {
    if (!SeekToStart()) return false;
    // The new content goes to a temporary file renamed over this one while this file is still locked.
    ReplacementFile replacement(QFile::encodeName(path_).constData());
    if (!replacement.Stream()) {
        CloseFile();
        return false;
    }
    bool written = true;
    while (std::optional<PreferencesRecord> record = ReadRecord()) {
        // Every record with this key and name is left out, older duplicates included; otherwise
        // FindNamedRecord would find an earlier one again.
        if (record->key == key && RecordName(record->payload) == name) continue;
        QByteArray bytes = EncodeRecord(*record);
        // After one failed write nothing more is written, and the flag then keeps the incomplete
        // copy from being committed.
        written = written && replacement.Write(bytes.constData(), size_t(bytes.size()));
    }
    bool replaced = written && replacement.Commit();
    // After the rename the descriptor still refers to the replaced file, so it must not be used
    // again. Closing before the throw also frees the lock when the rewrite failed.
    CloseFile();
    if (!replaced) throw FileException(path_, QStringLiteral("Cannot rewrite"));
    return true;
}

void CPreferencesFile::ConvertOldPrefs() {
    QString old = GetFolder() + QStringLiteral("/Vessa_Editor_Prefs");
    // Without a readable old file there is nothing to convert, and the user is not asked.
    if (!CanOpenForReading(old)) return;
    if (path_.isEmpty()) path_ = UserFilePath();
    const std::optional<int> answer =
        AskFor(MainWindow(), IDP_CONVERT_OLD_PREFS, MB_YESNO | MB_ICONINFORMATION);
    if (answer == IDYES) {
        // Unlike OpenForUser this waits for the lock, so the rename cannot happen while another
        // instance has the current file open.
        FileLock lock(path_ + QStringLiteral(".lock"), FileLock::Wait::Block);
        // The rename replaces a current file in one step.
        if (::rename(QFile::encodeName(old).constData(), QFile::encodeName(path_).constData()) != 0)
            throw FileException(path_, QStringLiteral("Cannot rename ") + old + QStringLiteral(" to"));
    } else if (!QFile::remove(old)) {
        throw FileException(old, QStringLiteral("Cannot delete"));
    }
}
