#include "foundation/OpenBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Not blocking: opening a pipe someone left in the folder returns at once (reading a file ignores it).
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// -1 with errno ENOSYS (or what a filter answers in its place) where the kernel lacks openat2.
int OpenWithKernelResolution(int root, const std::string& path) {
    open_how how{};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, root, path.c_str(), &how, sizeof how));
}

bool KernelLacksOpenat2(int error) {
    return error == ENOSYS || error == EPERM || error == EINVAL || error == E2BIG;
}

}  // namespace

FileStamp StampOf(const struct stat& status) {
    return {static_cast<int64_t>(status.st_mtim.tv_sec), static_cast<int64_t>(status.st_mtim.tv_nsec),
            static_cast<int64_t>(status.st_size), static_cast<uint64_t>(status.st_dev),
            static_cast<uint64_t>(status.st_ino)};
}

FileStamp StampOfPath(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 ? StampOf(status) : FileStamp{};
}

int OpenBeneath(int root, const std::string& path) {
    if (path.empty() || path.front() == '/') {
        errno = EXDEV;
        return -1;
    }
    const int opened = OpenWithKernelResolution(root, path);
    if (opened >= 0 || !KernelLacksOpenat2(errno)) return opened;
    return OpenBeneathByComponents(root, path);
}

int OpenBeneathByComponents(int root, const std::string& path) {
    if (path.empty() || path.front() == '/') {
        errno = EXDEV;
        return -1;
    }
    int folder = root;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string component = path.substr(start, end == std::string::npos ? end : end - start);
        const bool last = end == std::string::npos;
        int next = -1;
        if (component == "..") {
            errno = EXDEV;
        } else if (component.empty() || component == ".") {
            next = last ? -1 : dup(folder);
            if (last) errno = EISDIR;
        } else {
            next = openat(folder, component.c_str(), kReadFlags | O_NOFOLLOW | (last ? 0 : O_DIRECTORY));
            // A link answers ELOOP at the end, but ENOTDIR on the way, as a file there would.
            struct stat status {};
            if (next < 0 && errno == ENOTDIR &&
                fstatat(folder, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode))
                errno = ELOOP;
        }
        const int error = errno;
        if (folder != root) close(folder);
        errno = error;
        if (next < 0 || last) return next;
        folder = next;
        start = end + 1;
    }
}
