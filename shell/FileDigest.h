#pragma once

#include <QByteArray>
#include <QString>

// A digest of the file's bytes: a rewrite with other bytes is a change even within the same second and at
// the same size, and a file only touched is none. Empty when the file cannot be read.
QByteArray FileDigest(const QString& path);
