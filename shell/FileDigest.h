#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class CStopFlag;

// A digest of the file's bytes: a rewrite with other bytes is a change even within the same second and at
// the same size, and a file only touched is none. Empty when the file cannot be read whole, or when stop
// (checked between pieces, and now and then while a pipe has nothing to give) ends the read.
QByteArray FileDigest(const QString& path, const CStopFlag* stop = nullptr);

// The bytes of a file as they were once, told apart from later ones cheaply: every write changes the file's
// stamp (its size, modification and change times to the nanosecond, its inode), so the file needs digesting
// again only once its stamp has changed at the same size.
class CFileContent {
  public:
    struct Stamp {
        int64_t size = -1;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The file's stamp; size -1 when it cannot be read.
    static Stamp StampOf(const QString& path);
    // The file's stamp, taken first, and its digest; nothing remembered when it cannot be read whole. Bytes
    // that changed while read go under a stamp the file no longer has, so they are never compared with.
    static CFileContent Digested(const QString& path, const CStopFlag* stop = nullptr);

    // Takes the file's present bytes as the ones to compare with; false, with nothing taken, when the file
    // cannot be read.
    bool Remember(const QString& path);
    // Takes bytes read off the UI thread as the ones to compare with, without reading the file again: the
    // file's stamp taken before the read, then the bytes read.
    void Remember(const Stamp& stamp, const QByteArray& bytes);
    // Takes the bytes of a stamp by their digest; without one (not yet taken) the bytes count as unknown.
    void RememberDigest(const Stamp& stamp, const QByteArray& digest);
    void Forget() { *this = CFileContent(); }
    bool IsRemembered() const { return stamp_.size >= 0; }
    // The digest taken at the stamp; empty for another stamp or when none was taken.
    QByteArray DigestAt(const Stamp& stamp) const { return stamp == stamp_ ? digest_ : QByteArray(); }

    enum class Change { kNone, kChanged, kUnknown };
    // Whether the file at its present stamp holds other bytes than the remembered ones, told by the stamps
    // and by present (the file's latest digest with its stamp) when that was taken at the same stamp;
    // unknown when only a digest of the file can tell. None when nothing is remembered or the file cannot
    // be read.
    Change Compare(const Stamp& now, const CFileContent& present) const;
    // Takes what a later digest of the file tells: the same bytes under a new stamp (a file only touched),
    // or the digest of the remembered stamp when it was not yet taken.
    void Learn(const CFileContent& present);

  private:
    Stamp stamp_;
    QByteArray digest_;
};
