#pragma once

#include "platform/BackgroundWork.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

// Reads the file from start to end, handing each piece to take; false when it cannot be read whole, or when
// stop (checked between pieces, and now and then while a pipe has nothing to give) ends the read. Opened
// without waiting, so that a pipe with no writer reads as empty instead of waiting for one.
bool ReadFilePieces(const QString& path, const CStopFlag* stop,
                    const std::function<void(QByteArrayView)>& take);

// The bytes of a file that is small by nature (a settings file, a snippet), read where they are asked for:
// only a regular file up to limit is read, so the read is bounded, and a pipe or a device is refused without
// waiting on it. Nullopt for any other file, or one that cannot be read whole.
std::optional<QByteArray> ReadSmallFile(const QString& path, int64_t limit);

// A digest of the file's bytes: a rewrite with other bytes is a change even within the same second and at
// the same size, and a file only touched is none. Empty when the file cannot be read whole, or when stop
// ends the read.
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
        bool regular = false;  // a regular file, not a pipe or a device
        bool operator==(const Stamp&) const = default;
    };
    // The file's stamp; size -1 when it cannot be read.
    static Stamp StampOf(const QString& path);
    // The file's stamp, taken first, and its digest, empty when the file cannot be read whole or changed
    // while it was read; nothing remembered when the file is not there or stop ended the read.
    static CFileContent Digested(const QString& path, const CStopFlag* stop = nullptr);

    // The file's stamp alone, its bytes not yet known.
    static CFileContent Stamped(const QString& path);
    // The bytes just written to the file, under the file's stamp now. Should the file no longer have their
    // size, another writer came between: the bytes go under a stamp the file never has, so that what is
    // there counts as a change.
    static CFileContent Written(const QString& path, const QByteArray& bytes);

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
    // unknown when only a digest of the file can tell. None when nothing is remembered or the file is not
    // there; changed when present could not read it whole.
    Change Compare(const Stamp& now, const CFileContent& present) const;
    // Takes what a later digest of the file tells: the same bytes under a new stamp (a file only touched),
    // or the digest of the remembered stamp when it was not yet taken.
    void Learn(const CFileContent& present);

  private:
    Stamp stamp_;
    QByteArray digest_;
};

// Whether a file on disk still holds the bytes last read or written, and which change on disk the user was
// asked about, without reading the file on the UI thread: the stamp tells where it can, a digest taken off
// the UI thread where only the bytes can (a rewrite at the same size). The owner names the file at each
// question.
class CFileChangeWatch {
  public:
    // A regular file up to this size is digested where the question is asked: reading it takes less time
    // than handing it to a thread and waiting for the answer.
    static constexpr int64_t kDigestedAtOnce = 256 * 1024;

    // The bytes read or written (left as they were when content holds none, for a read still under way).
    // The change asked about is forgotten, and a digest under way drops its waiting callers: they asked
    // about the bytes before these.
    void Take(const CFileContent& content);
    // Whether the file holds other bytes than those taken (false when it cannot be read), or a change the
    // user was not yet asked about: nullopt when only a digest can tell. The digest is then taken off the UI
    // thread and known runs once it is in and no nested loop (question, dialog, chooser, menu) is open,
    // unless Take came meanwhile or the watch has gone.
    std::optional<bool> ChangedAsKnown(const QString& path, std::function<void()> known);
    std::optional<bool> UnaskedChangeAsKnown(const QString& path, std::function<void()> known);
    // The user was asked about the file at that stamp: that change is not offered again, but a save over it
    // still asks first.
    void Keep(const QString& path, const CFileContent::Stamp& asked);
    // Whether the file holds the change kept (false while only a digest could tell).
    bool KeepsChange(const QString& path) const;
    // Before a write over the file: when it changed on disk, asks whether to save over it. False for No, or
    // when the watch went while the question was open; a change made while the question was open is asked
    // about again. Nullopt while only a digest can tell: retry runs once it is in, as for ChangedAsKnown.
    std::optional<bool> ConfirmSaveOver(const QString& path, QWidget* parent, std::function<void()> retry);
    // Learns the bytes of the file taken with its stamp alone: at once for a small regular file, off the UI
    // thread for any other.
    void LearnBytes(const QString& path);
    // Digests the file off the UI thread unless that runs already; known, when given, runs once it is in.
    void AwaitDigest(const QString& path, std::function<void()> known);
    bool IsDigesting() const { return digestWork_.IsRunning(); }

  private:
    // Where only the bytes can tell: takes a small regular file's digest at once; false for any other file.
    bool DigestAtOnce(const QString& path, const CFileContent::Stamp& now);
    void TakeDigest(const CFileContent& digested);
    // What a digest told of the file's bytes now.
    void TakePresent(const CFileContent& present);

    CFileContent disk_;     // as last read or written
    CFileContent kept_;     // the change on disk the user chose not to take
    CFileContent present_;  // the file's bytes as last digested off the UI thread
    CBackgroundWork digestWork_;
    std::vector<std::function<void()>> awaitingDigest_;
    // Counts the Takes; shared, so that callers told of a digest can see whether the watch is still there.
    std::shared_ptr<uint64_t> taken_ = std::make_shared<uint64_t>(0);
};
