#include "foundation/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

constexpr size_t kBufferBytes = size_t(1) << 16;

// The file a write through path lands in: a symbolic link is followed to its target.
std::string ResolveTarget(const char* path) {
    struct stat status;
    if (lstat(path, &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* resolved = realpath(path, nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
    }
    return path;
}

void SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace

ReplacementFile::ReplacementFile(const char* path) : target_(ResolveTarget(path)) {
    static std::atomic<unsigned> counter{0};
    struct stat old;
    const bool exists = stat(target_.c_str(), &old) == 0;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary_ = target_ + ".tmp" + std::to_string(getpid()) + '-' + std::to_string(counter++);
        descriptor = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (descriptor < 0 && errno != EEXIST) return;
    }
    if (descriptor < 0) return;
    if (exists) fchmod(descriptor, old.st_mode & 07777);
    stream_ = fdopen(descriptor, "w");
    if (!stream_) {
        close(descriptor);
        unlink(temporary_.c_str());
        return;
    }
    // Writers hand over many small items: a larger buffer than stdio's page takes them in fewer calls. The
    // C library takes the size only with a buffer of the caller's; without one it keeps a page.
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    std::setvbuf(stream_, buffer_.get(), _IOFBF, kBufferBytes);
}

ReplacementFile::~ReplacementFile() {
    if (!stream_) return;
    std::fclose(stream_);
    unlink(temporary_.c_str());
}

bool ReplacementFile::Write(const void* bytes, size_t n) {
    return stream_ && (n == 0 || std::fwrite(bytes, 1, n, stream_) == n);
}

bool ReplacementFile::Commit() {
    if (!stream_) return false;
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    written = std::fclose(stream_) == 0 && written;
    stream_ = nullptr;
    if (written && std::rename(temporary_.c_str(), target_.c_str()) == 0) {
        SyncFolderOf(target_);
        return true;
    }
    unlink(temporary_.c_str());
    return false;
}
