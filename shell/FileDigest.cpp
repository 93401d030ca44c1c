#include "shell/FileDigest.h"

#include <sys/stat.h>
#include <QCryptographicHash>
#include <QFile>

CFileContent::Stamp CFileContent::StampOf(const QString& path) {
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    constexpr int64_t kNsPerSecond = 1'000'000'000;
    return {status.st_size, status.st_mtim.tv_sec * kNsPerSecond + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * kNsPerSecond + status.st_ctim.tv_nsec, status.st_ino};
}

QByteArray FileDigest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    return hash.result();
}

bool CFileContent::Remember(const QString& path) {
    const Stamp stamp = StampOf(path);
    const QByteArray digest = FileDigest(path);
    if (stamp.size < 0 || digest.isEmpty()) return false;
    stamp_ = stamp;
    digest_ = digest;
    return true;
}

void CFileContent::Remember(const Stamp& stamp, const QByteArray& bytes) {
    stamp_ = stamp;
    digest_ = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool CFileContent::Differs(const QString& path) const {
    if (!IsRemembered()) return false;
    const Stamp stamp = StampOf(path);
    if (stamp.size < 0 || stamp == stamp_) return false;
    if (stamp.size != stamp_.size) return true;
    const QByteArray digest = FileDigest(path);
    if (digest.isEmpty()) return false;
    if (digest != digest_) return true;
    stamp_ = stamp;
    return false;
}
