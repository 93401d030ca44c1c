#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QString>

// Replaces a file's content so that a crash or a failed write never leaves it half written: the bytes go
// to a temporary file in the same folder (a symlink is followed to its target), every write is checked,
// the file is flushed to disk, given the old file's mode (or newFileMode for a new file), renamed over the
// target and the folder is synced. On failure the old file stays as it was and errorText says why.
bool WriteFileAtomically(const QString& path, const QByteArray& content, mode_t newFileMode,
                         QString* errorText = nullptr);

// Renames an already written file over a target in the same folder (mode of the target kept, folder
// synced); on failure both files stay as they were.
bool ReplaceFileWith(const QString& temporaryPath, const QString& targetPath, QString* errorText = nullptr);

// Creates a folder and its parents with the given mode for the new ones; true when it exists afterwards.
bool EnsureFolder(const QString& folder, mode_t mode);

// Holds an exclusive lock on a separate lock file beside a file (a lock on the file itself would be lost
// when the file is replaced by a rename). The lock is released by the destructor.
class FileLock {
  public:
    enum class Wait { Block, DontBlock };
    FileLock(const QString& lockPath, Wait wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool IsHeld() const { return descriptor_ >= 0; }

  private:
    int descriptor_ = -1;
};
