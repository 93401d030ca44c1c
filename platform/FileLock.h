#pragma once

#include <sys/types.h>
#include <QString>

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

// Creates a folder and its parents with the given mode for the new ones; true when it exists afterwards.
bool EnsureFolder(const QString& folder, mode_t mode);
