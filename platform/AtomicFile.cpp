/*
 * Writes files by filling a temporary file beside the target and renaming it into place, so a
 * reader sees either the old content or the new. WriteFileAtomically prepares and flushes the
 * temporary file, then hands it to ReplaceFileWith, which also serves callers whose file is
 * already written. EnsureFolder makes missing parents, and FileLock ties an flock to the life of
 * an object.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace {

// Reads errno, so call it before anything else can change that value. The constant false lets
// callers return it directly.
bool Fail(QString* errorText, const QString& what) {
    if (errorText) *errorText = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Renaming over a symlink would replace the link itself, so callers work on the path it points to.
QString ResolveTarget(const QString& path) {
    QFileInfo info(path);
    if (info.isSymLink()) {
        QString target = info.symLinkTarget();
        if (!target.isEmpty()) return target;
    }
    return path;
}

bool WriteAll(int descriptor, const QByteArray& content) {
    const char* next = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        // A write may take only part of the bytes: if 6 of 10 go out, next moves on by 6 and 4 are
        // left. Empty content skips the loop and succeeds.
        ssize_t written = ::write(descriptor, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

void SyncFolder(const QString& folder) {
    int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& content, mode_t newFileMode,
                         QString* errorText) {
    const QString target = ResolveTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target).fileName() +
                                           QStringLiteral(".XXXXXX"));
    // mkstemp replaces the X's inside pattern, which from here on holds the real name that unlink
    // needs.
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) return Fail(errorText, QStringLiteral("Cannot create a temporary file in ") + folder);
    const QString temporary = QFile::decodeName(pattern);
    struct stat old {};
    // The mask drops the file type bits: 0100644 becomes 0644. Without the fchmod below, the file
    // would keep the 0600 that mkstemp gives it.
    mode_t mode =
        ::stat(QFile::encodeName(target).constData(), &old) == 0 ? (old.st_mode & 07777) : newFileMode;
    bool written =
        WriteAll(descriptor, content) && ::fchmod(descriptor, mode) == 0 && ::fsync(descriptor) == 0;
    // close and unlink may overwrite errno, so the value is kept for the error text.
    int savedErrno = errno;
    written = (::close(descriptor) == 0) && written;
    if (!written) {
        ::unlink(pattern.constData());
        errno = savedErrno;
        return Fail(errorText, QStringLiteral("Cannot write ") + target);
    }
    if (ReplaceFileWith(temporary, target, errorText)) return true;
    ::unlink(pattern.constData());
    return false;
}

bool ReplaceFileWith(const QString& temporaryPath, const QString& targetPath, QString* errorText) {
    const QString target = ResolveTarget(targetPath);
    const QByteArray temporary = QFile::encodeName(temporaryPath);
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0)
        ::chmod(temporary.constData(), old.st_mode & 07777);
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        return Fail(errorText, QStringLiteral("Cannot replace ") + target);
    SyncFolder(QFileInfo(target).absolutePath());
    return true;
}

// Recurses up to the nearest existing folder and creates downwards: with only /a present, /a/b/c
// makes /a/b, then /a/b/c. EEXIST covers another process making the folder in between.
bool EnsureFolder(const QString& folder, mode_t mode) {
    QFileInfo info(folder);
    if (info.isDir()) return true;
    if (!EnsureFolder(info.absolutePath(), mode)) return false;
    return ::mkdir(QFile::encodeName(folder).constData(), mode) == 0 || errno == EEXIST;
}

FileLock::FileLock(const QString& lockPath, Wait wait) {
    descriptor_ = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0) return;
    int operation = LOCK_EX | (wait == Wait::DontBlock ? LOCK_NB : 0);
    int result;
    do {
        result = ::flock(descriptor_, operation);
    } while (result != 0 && errno == EINTR);
    // With DontBlock, a lock held elsewhere ends up here too; descriptor_ goes back to -1, which
    // is what IsHeld tests.
    if (result != 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}
