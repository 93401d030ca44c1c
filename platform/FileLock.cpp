/*
 * Ties an exclusive flock to the lifetime of one open descriptor, and creates missing folders from
 * the topmost down.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

FileLock::FileLock(const QString& lockPath, Wait wait) {
    descriptor_ = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0) return;
    int operation = LOCK_EX | (wait == Wait::DontBlock ? LOCK_NB : 0);
    int result;
    // A signal can interrupt the wait, which is then simply resumed.
    do {
        result = ::flock(descriptor_, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(descriptor_);
        // Makes IsHeld false and keeps the destructor from closing the descriptor twice.
        descriptor_ = -1;
    }
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool EnsureFolder(const QString& folder, mode_t mode) {
    QFileInfo info(folder);
    if (info.isDir()) return true;
    if (!EnsureFolder(info.absolutePath(), mode)) return false;
    // EEXIST counts as success because another process may create the folder first.
    return ::mkdir(QFile::encodeName(folder).constData(), mode) == 0 || errno == EEXIST;
}
