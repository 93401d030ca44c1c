#pragma once
// Opening a file beneath a folder that is already open, so that no link or rename made while the path is
// walked can lead the open out of that folder, and the bytes read are those of the file that was checked.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

// What tells one version of a file from another: a rewrite within the same second changes the nanoseconds
// or the size, a replacement the inode.
struct FileStamp {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    int64_t size = -1;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& status);
// The stamp of the file at path (links followed); the empty stamp when it cannot be read.
FileStamp StampOfPath(const char* path);

// Opens path, relative and '/'-separated, for reading beneath the open folder root: with the kernel's own
// resolution held beneath root where it has it, else component by component without following any link.
// The descriptor, or -1 with errno: ENOENT when there is no such file, EXDEV or ELOOP when the path leads
// out of root or through a link that may. Opening does not block, also on a pipe.
int OpenBeneath(int root, const std::string& path);
// The component walk alone: every folder on the way and the file itself are opened without following a
// link, each beneath the one before.
int OpenBeneathByComponents(int root, const std::string& path);

// An open descriptor, closed with its owner.
class OpenDescriptor {
  public:
    explicit OpenDescriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~OpenDescriptor() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    OpenDescriptor(OpenDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    OpenDescriptor& operator=(OpenDescriptor&& other) noexcept {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }

  private:
    int descriptor_;
};
