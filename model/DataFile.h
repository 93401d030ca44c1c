#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "model/DiskFile.h"

class CText;
class ReplacementFile;

// Run-only files rotate every byte after the notice page left by this many bits when written.
inline constexpr unsigned kRunOnlyRotation = 5;

// A file object over a buffered file stream, or over a whole file held in memory (memory mode). Opening
// for reading (mode 1) loads the whole file and switches to memory mode. Opening to replace a file (modes
// 2 and 5) writes a temporary file in the target's folder; Close puts it in the target's place only when
// every write succeeded, so a failed save leaves the old file as it was.
class TDataFile : public TDiskFile {
  public:
    enum OpenMode : int32_t {
        kRead = 1,
        kWrite = 2,
        kAppend = 3,
        kUpdate = 4,
        kWriteFromStart = 5,
        kReadAppend = 6
    };

    explicit TDataFile(FILE* stream = nullptr);
    // Memory mode over image, a block from the C allocator that the object takes over.
    TDataFile(uint8_t* image, int32_t length);
    // Closes what is still open without saving: an unfinished replacement is thrown away.
    ~TDataFile() override;

    void Scramble(uint32_t length, uint8_t* bytes) override;
    void Unscramble(uint32_t length, uint8_t* bytes) override;
    int16_t Open(const CText& path, int32_t mode) override;
    int16_t Flush() override;
    int16_t Close() override;
    int16_t Remove(const CText& path) override;
    int32_t GetFileTime(const CText& path) override;
    uint32_t GetLength() override;
    int16_t Seek(uint32_t tag, uint32_t offset) override;
    int16_t ReadBytes(uint32_t count, void* bytes) override;
    int16_t WriteBytes(uint32_t count, const void* bytes) override;

    // Closes a replacement without putting it in place; the target stays as it was.
    void Discard();

    bool IsMemoryMode() const { return memoryMode_; }
    // The file's bytes as read, in memory mode; empty otherwise.
    std::string_view Image() const { return {reinterpret_cast<const char*>(image_), size_t(length_)}; }

  private:
    int16_t OpenForReading(const char* path);
    int16_t OpenReplacement(const char* path);
    int16_t CommitReplacement();
    void FreeImage();

    FILE* stream_ = nullptr;
    bool memoryMode_ = false;
    uint8_t* image_ = nullptr;
    int32_t length_ = 0;
    int32_t position_ = 0;
    // The new content of the file being replaced, while one is open.
    std::unique_ptr<ReplacementFile> replacement_;
    // Where a replacement's stream stands, so that seeking to it costs nothing; unknown for the other
    // streams (stdio needs a seek between writing and reading) and after a failure.
    static constexpr int64_t kUnknownPosition = -1;
    int64_t streamPosition_ = kUnknownPosition;
};

// Path clean-up: leading separators are dropped when something follows them, and every separator becomes
// '/' ('\' is accepted in stored names).
void NormalizeFilePath(CText& path);
