#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// A digest of the file's bytes: a rewrite with other bytes is a change even within the same second and at
// the same size, and a file only touched is none. Empty when the file cannot be read.
QByteArray FileDigest(const QString& path);

// The bytes of a file as they were once, told apart from later ones cheaply: every write changes the file's
// stamp (its size, modification and change times to the nanosecond, its inode), so the file is read and
// digested again only once its stamp has changed.
class CFileContent {
  public:
    // Takes the file's present bytes as the ones to compare with; false, with nothing taken, when the file
    // cannot be read.
    bool Remember(const QString& path);
    void Forget() { *this = CFileContent(); }
    bool IsRemembered() const { return !digest_.isEmpty(); }
    // The file's bytes differ from the remembered ones; false when nothing is remembered or the file cannot
    // be read.
    bool Differs(const QString& path) const;

    struct Stamp {
        int64_t size = -1;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The file's stamp; size -1 when it cannot be read.
    static Stamp StampOf(const QString& path);
    // Takes bytes read off the UI thread as the ones to compare with, without reading the file again: the
    // file's stamp taken before the read, then the bytes read.
    void Remember(const Stamp& stamp, const QByteArray& bytes);

  private:
    mutable Stamp stamp_;  // taken again when a touched file's bytes proved the same
    QByteArray digest_;
};
