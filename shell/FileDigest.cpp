#include "shell/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

QByteArray FileDigest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    return hash.result();
}
