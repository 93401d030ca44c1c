#include "shell/FileDigest.h"

#include "platform/BackgroundWork.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <vector>

CFileContent::Stamp CFileContent::StampOf(const QString& path) {
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    constexpr int64_t kNsPerSecond = 1'000'000'000;
    return {status.st_size, status.st_mtim.tv_sec * kNsPerSecond + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * kNsPerSecond + status.st_ctim.tv_nsec, status.st_ino};
}

// Opened without waiting, so that a pipe with no writer reads as empty and one whose writer sends nothing
// still hears the stop.
QByteArray FileDigest(const QString& path, const CStopFlag* stop) {
    constexpr size_t kPiece = 1 << 16;
    constexpr int kStopLookMs = 100;
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> piece(kPiece);
    bool whole = false;
    while (stop == nullptr || !stop->IsSet()) {
        const ssize_t got = read(file, piece.data(), piece.size());
        if (got > 0) {
            hash.addData(QByteArrayView(piece.data(), got));
        } else if (got == 0) {
            whole = true;
            break;
        } else if (errno == EAGAIN) {
            pollfd waiting{file, POLLIN, 0};
            poll(&waiting, 1, kStopLookMs);
        } else if (errno != EINTR) {
            break;
        }
    }
    close(file);
    return whole ? hash.result() : QByteArray();
}

CFileContent CFileContent::Digested(const QString& path, const CStopFlag* stop) {
    const Stamp before = StampOf(path);
    CFileContent content;
    const QByteArray digest = FileDigest(path, stop);
    if (before.size >= 0 && !digest.isEmpty()) content.RememberDigest(before, digest);
    return content;
}

bool CFileContent::Remember(const QString& path) {
    CFileContent read = Digested(path);
    if (!read.IsRemembered()) return false;
    *this = read;
    return true;
}

void CFileContent::Remember(const Stamp& stamp, const QByteArray& bytes) {
    RememberDigest(stamp, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

void CFileContent::RememberDigest(const Stamp& stamp, const QByteArray& digest) {
    stamp_ = stamp;
    digest_ = digest;
}

CFileContent::Change CFileContent::Compare(const Stamp& now, const CFileContent& present) const {
    if (!IsRemembered() || now.size < 0 || now == stamp_) return Change::kNone;
    // A change kept before its bytes were digested cannot be told from a later one.
    if (now.size != stamp_.size || digest_.isEmpty()) return Change::kChanged;
    const QByteArray digest = present.DigestAt(now);
    if (digest.isEmpty()) return Change::kUnknown;
    return digest == digest_ ? Change::kNone : Change::kChanged;
}

void CFileContent::Learn(const CFileContent& present) {
    if (!IsRemembered() || !present.IsRemembered()) return;
    if (present.stamp_ == stamp_) {
        if (digest_.isEmpty()) digest_ = present.digest_;
    } else if (present.stamp_.size == stamp_.size && present.digest_ == digest_) {
        stamp_ = present.stamp_;
    }
}
