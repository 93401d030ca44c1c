/*
 * Tells whether a file on disk still holds the bytes last read or written, at the least cost. A
 * stat gives a stamp, and equal stamps or different sizes settle the question; a SHA-256 digest is
 * taken when the size is the same but the stamp is not. The watch compares the file with two
 * remembered contents, the one taken and the one the user declined, using the latest digest as
 * evidence. Small files are digested on the spot; for others the question returns nullopt and the
 * caller's callback runs later, normally to ask again.
 */
#include "shell/FileDigest.h"

#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "shell/resources/AppIds.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <vector>

// Seconds and nanoseconds are joined into one number, so 2 s and 5 ns become 2000000005. A failed
// stat returns the default stamp, whose size of -1 marks the file as absent.
CFileContent::Stamp CFileContent::StampOf(const QString& path) {
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    constexpr int64_t kNsPerSecond = 1'000'000'000;
    return {status.st_size, status.st_mtim.tv_sec * kNsPerSecond + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * kNsPerSecond + status.st_ctim.tv_nsec, status.st_ino,
            S_ISREG(status.st_mode)};
}

// Pieces reach take before it is known whether the read will succeed, so a caller must discard
// what it gathered when this returns false.
bool ReadFilePieces(const QString& path, const CStopFlag* stop,
                    const std::function<void(QByteArrayView)>& take) {
    constexpr size_t kPiece = 1 << 16;
    constexpr int kStopLookMs = 100;
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    std::vector<char> piece(kPiece);
    bool whole = false;
    while (stop == nullptr || !stop->IsSet()) {
        const ssize_t got = read(file, piece.data(), piece.size());
        if (got > 0) {
            // The view points into the buffer that the next read overwrites, so take must use or
            // copy the bytes before it returns.
            take(QByteArrayView(piece.data(), got));
        } else if (got == 0) {
            // Only end of file makes the read whole; a stop or an error leaves the loop with
            // false.
            whole = true;
            break;
        } else if (errno == EAGAIN) {
            // An open pipe has no data yet. Whether data comes or 100 ms pass, the loop goes round
            // and looks at stop again.
            pollfd waiting{file, POLLIN, 0};
            poll(&waiting, 1, kStopLookMs);
        } else if (errno != EINTR) {
            break;
        }
    }
    close(file);
    return whole;
}

std::optional<QByteArray> ReadSmallFile(const QString& path, int64_t limit) {
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    struct stat status {};
    QByteArray bytes;
    bool whole = false;
    // The check uses the open descriptor rather than the path, so the file examined is the one
    // that is read, even if the path is replaced meanwhile.
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= limit) {
        // Room for a byte more than the file holds: a file that grew meanwhile is not read whole.
        bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype got = 0;
        // A 10-byte file gets an 11-byte buffer: one read gives 10, the next gives 0 and proves
        // the end. If it grew to 12, the buffer fills without meeting the end and the result is
        // nullopt. An empty file gives an empty array, not nullopt.
        while (got < bytes.size()) {
            const ssize_t part = read(file, bytes.data() + got, size_t(bytes.size() - got));
            if (part == 0) whole = true;
            if (part == 0 || (part < 0 && errno != EINTR)) break;
            got += std::max<ssize_t>(part, 0);
        }
        bytes.truncate(got);
    }
    close(file);
    return whole ? std::optional<QByteArray>(std::move(bytes)) : std::nullopt;
}

// Even an empty file has a 32-byte digest, so an empty result can only mean that the read failed
// or was stopped.
QByteArray FileDigest(const QString& path, const CStopFlag* stop) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!ReadFilePieces(path, stop, [&hash](QByteArrayView piece) { hash.addData(piece); })) return {};
    return hash.result();
}

CFileContent CFileContent::Digested(const QString& path, const CStopFlag* stop) {
    const Stamp before = StampOf(path);
    CFileContent content;
    QByteArray digest = FileDigest(path, stop);
    // Bytes that changed while they were read are not those of the stamp.
    if (StampOf(path) != before) digest.clear();
    // A failed read still keeps the stamp with an empty digest, which Compare takes as changed. A
    // stop remembers nothing, so an interrupted read is not mistaken for an unreadable file.
    if (before.size >= 0 && (stop == nullptr || !stop->IsSet())) content.RememberDigest(before, digest);
    return content;
}

CFileContent CFileContent::Stamped(const QString& path) {
    CFileContent content;
    content.RememberDigest(StampOf(path), QByteArray());
    return content;
}

CFileContent CFileContent::Written(const QString& path, const QByteArray& bytes) {
    Stamp stamp = StampOf(path);
    // If 100 bytes were written but the file now has 120, the stamp keeps size 100 with zero
    // times, and Compare finds the sizes different.
    if (stamp.size != bytes.size()) stamp = Stamp{.size = bytes.size()};
    CFileContent content;
    content.Remember(stamp, bytes);
    return content;
}

void CFileContent::Remember(const Stamp& stamp, const QByteArray& bytes) {
    RememberDigest(stamp, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

void CFileContent::RememberDigest(const Stamp& stamp, const QByteArray& digest) {
    stamp_ = stamp;
    digest_ = digest;
}

// The checks run from cheap to dear: stamps, then sizes, then digests. Going from 100 to 120 bytes
// is a change without any digest, while 100 bytes under a new stamp need one taken at exactly that
// stamp.
CFileContent::Change CFileContent::Compare(const Stamp& now, const CFileContent& present) const {
    if (!IsRemembered() || now.size < 0 || now == stamp_) return Change::kNone;
    // A change kept before its bytes were digested cannot be told from a later one.
    if (now.size != stamp_.size || digest_.isEmpty()) return Change::kChanged;
    if (present.stamp_ != now) return Change::kUnknown;
    // Bytes that cannot be read whole are not shown to be the same.
    return present.digest_ == digest_ ? Change::kNone : Change::kChanged;
}

void CFileContent::Learn(const CFileContent& present) {
    if (!IsRemembered() || !present.IsRemembered()) return;
    // At the same stamp only a missing digest is filled in. At another stamp, equal size and
    // digest mean the file was merely touched, and moving the stamp forward lets the next Compare
    // answer without a digest.
    if (present.stamp_ == stamp_) {
        if (digest_.isEmpty()) digest_ = present.digest_;
    } else if (present.stamp_.size == stamp_.size && !digest_.isEmpty() && present.digest_ == digest_) {
        stamp_ = present.stamp_;
    }
}

void CFileChangeWatch::Take(const CFileContent& content) {
    if (content.IsRemembered()) disk_ = content;
    kept_.Forget();
    digestWork_.Abandon();
    awaitingDigest_.clear();
    // Callbacks already handed on by TakeDigest are no longer in the list cleared above; the new
    // count is what makes them give up.
    ++*taken_;
}

// True means that evidence was taken, not that the question is settled: if the file changed after
// now was read, the stamps differ and Compare still says unknown.
bool CFileChangeWatch::DigestAtOnce(const QString& path, const CFileContent::Stamp& now) {
    if (!now.regular || now.size > kDigestedAtOnce) return false;
    const CFileContent digested = CFileContent::Digested(path);
    if (!digested.IsRemembered()) return false;
    TakePresent(digested);
    return true;
}

void CFileChangeWatch::TakePresent(const CFileContent& present) {
    present_ = present;
    disk_.Learn(present_);
    kept_.Learn(present_);
}

std::optional<bool> CFileChangeWatch::ChangedAsKnown(const QString& path, std::function<void()> known) {
    using Change = CFileContent::Change;
    const CFileContent::Stamp now = CFileContent::StampOf(path);
    Change changed = disk_.Compare(now, present_);
    if (changed == Change::kUnknown && DigestAtOnce(path, now)) changed = disk_.Compare(now, present_);
    if (changed != Change::kUnknown) return changed == Change::kChanged;
    // The callback is used only on this path; when an answer is returned, known is dropped without
    // being called.
    AwaitDigest(path, std::move(known));
    return std::nullopt;
}

std::optional<bool> CFileChangeWatch::UnaskedChangeAsKnown(const QString& path, std::function<void()> known) {
    using Change = CFileContent::Change;
    const CFileContent::Stamp now = CFileContent::StampOf(path);
    // Nothing kept: every change is unasked.
    const auto compare = [&](Change& changed, Change& unasked) {
        changed = disk_.Compare(now, present_);
        unasked = kept_.IsRemembered() ? kept_.Compare(now, present_) : Change::kChanged;
    };
    Change changed, unasked;
    compare(changed, unasked);
    if ((changed == Change::kUnknown || unasked == Change::kUnknown) && DigestAtOnce(path, now))
        compare(changed, unasked);
    // One kNone settles the answer even while the other comparison is unknown; true needs both to
    // be certain changes.
    if (changed == Change::kNone || unasked == Change::kNone) return false;
    if (changed == Change::kChanged && unasked == Change::kChanged) return true;
    AwaitDigest(path, std::move(known));
    return std::nullopt;
}

void CFileChangeWatch::Keep(const QString& path, const CFileContent::Stamp& asked) {
    if (asked.size < 0 || disk_.Compare(asked, present_) == CFileContent::Change::kNone) return;
    // The digest is empty unless the latest one was taken at the very stamp the user was asked
    // about.
    kept_.RememberDigest(asked, present_.DigestAt(asked));
    // A change told by its size alone: its digest follows, so that a later touch is not taken for another.
    if (kept_.DigestAt(asked).isEmpty()) AwaitDigest(path, {});
}

bool CFileChangeWatch::KeepsChange(const QString& path) const {
    return kept_.IsRemembered() &&
           kept_.Compare(CFileContent::StampOf(path), present_) == CFileContent::Change::kNone;
}

std::optional<bool> CFileChangeWatch::ConfirmSaveOver(const QString& path, QWidget* parent,
                                                      std::function<void()> retry) {
    const std::weak_ptr<uint64_t> watch = taken_;
    for (;;) {
        const CFileContent::Stamp asked = CFileContent::StampOf(path);
        // retry is copied, not moved, because the loop may need it again.
        const std::optional<bool> changed = ChangedAsKnown(path, retry);
        if (!changed.has_value()) return std::nullopt;
        if (!*changed) return true;
        const QString text =
            LoadResourceString(AppIds::IDS_SAVE_OVER_CHANGED).arg(QFileInfo(path).fileName());
        // The question's event loop may end the watch's owner.
        if (AskFor(parent, text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES || watch.expired())
            return false;
        // Yes answers for the file as it was shown.
        if (CFileContent::StampOf(path) == asked) return true;
    }
}

void CFileChangeWatch::LearnBytes(const QString& path) {
    if (!DigestAtOnce(path, CFileContent::StampOf(path))) AwaitDigest(path, {});
}

void CFileChangeWatch::AwaitDigest(const QString& path, std::function<void()> known) {
    if (known) awaitingDigest_.push_back(std::move(known));
    // Callers arriving during a digest join the list and share its result, so one run serves them
    // all.
    if (digestWork_.IsRunning()) return;
    auto digested = std::make_shared<CFileContent>();
    // The work captures no this: it fills a shared result that both functions keep alive, and the
    // members change only in TakeDigest.
    digestWork_.Start([path, digested](CStopFlag& stop) { *digested = CFileContent::Digested(path, &stop); },
                      [this, digested] { TakeDigest(*digested); });
}

void CFileChangeWatch::TakeDigest(const CFileContent& digested) {
    // The list is emptied first, so a callback that needs another digest queues for the next run.
    std::vector<std::function<void()>> waiting = std::exchange(awaitingDigest_, {});
    // A file gone meanwhile tells no digest; its callers see it gone.
    if (digested.IsRemembered()) TakePresent(digested);
    // Each may ask a question (a save over the change, a reload) that may close windows: none is asked over
    // another question, dialog, chooser or menu. A question's event loop may end the owner or have it take
    // the file again: the others asked about the bytes before that.
    const std::weak_ptr<uint64_t> watch = taken_;
    const uint64_t asked = *taken_;
    WhenNoNestedLoop(QCoreApplication::instance(), [watch, asked, waiting = std::move(waiting)] {
        for (const std::function<void()>& known : waiting) {
            // Checked before each callback, since the one before it may have destroyed the watch
            // or called Take.
            if (const std::shared_ptr<uint64_t> taken = watch.lock(); taken == nullptr || *taken != asked)
                return;
            known();
        }
    });
}
