#pragma once

#include <cstdio>
#include <memory>
#include <string>

// A new content for a file, written beside it and renamed over it only when every write, the flush,
// the fsync and the close succeeded, so a failed save leaves the old file as it was. A path that is a
// symbolic link is replaced at its target; the new file keeps the old one's mode. The folder is synced
// after the rename so the replacement survives a crash.
class ReplacementFile {
  public:
    explicit ReplacementFile(const char* path);
    // Abandons the replacement when Commit was not called: the temporary file is removed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Null when the temporary file could not be created.
    std::FILE* Stream() const { return stream_; }
    // Writes all n bytes; false when the file could not be created or a write failed.
    bool Write(const void* bytes, size_t n);
    // True when the new content is in place.
    bool Commit();

  private:
    std::string target_;
    std::string temporary_;
    // The stream's buffer, freed after the stream is closed.
    std::unique_ptr<char[]> buffer_;
    std::FILE* stream_ = nullptr;
};
