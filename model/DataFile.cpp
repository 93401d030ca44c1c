/*
 * Gives one file interface over two kinds of storage: a file image held in memory, or a stdio
 * stream, which may belong to a replacement file being written. Open picks the kind from the mode,
 * and Close frees the image, commits the replacement or closes the stream. Most methods choose
 * their branch from memoryMode_, stream_ and replacement_, so these must change together. Run-only
 * bytes are scrambled and unscrambled inside WriteBytes and ReadBytes, so callers handle plain
 * bytes.
 */
#include "model/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/ReplacementFile.h"
#include "foundation/Text.h"
#include "model/ModelStatus.h"

using namespace model_status;

namespace {

const char* PathOf(const CText& path) {
    // An empty path becomes null, which lets Open and Remove refuse it with one test.
    return path.IsEmpty() ? nullptr : path.GetText();
}

uint8_t RotateLeft(uint8_t byte, unsigned bits) {
    // The cast drops the bits shifted above the byte, and the right shift brings them back at the
    // bottom: 0x81 rotated by 5 gives 0x30.
    return static_cast<uint8_t>(byte << bits | byte >> (8 - bits));
}

}  // namespace

TDataFile::TDataFile(FILE* stream) : stream_(stream) {}

// A null image or a length of zero or less gives an empty file that is still in memory mode.
TDataFile::TDataFile(uint8_t* image, int32_t length)
    : memoryMode_(true), image_(image), length_(image != nullptr && length > 0 ? length : 0) {}

TDataFile::~TDataFile() {
    if (memoryMode_) {
        FreeImage();
    } else if (replacement_ != nullptr) {
        Discard();
    } else if (stream_ != nullptr) {
        fclose(stream_);
    }
}

void TDataFile::Scramble(uint32_t length, uint8_t* bytes) {
    for (uint32_t i = 0; i < length; ++i) bytes[i] = RotateLeft(bytes[i], kRunOnlyRotation);
}

void TDataFile::Unscramble(uint32_t length, uint8_t* bytes) {
    // Rotating left by the remaining 3 bits completes a turn of 8 and restores the byte.
    for (uint32_t i = 0; i < length; ++i) bytes[i] = RotateLeft(bytes[i], 8 - kRunOnlyRotation);
}

int16_t TDataFile::Open(const CText& path, int32_t mode) {
    const char* name = PathOf(path);
    // An object that is still open is refused; Close it before opening another file.
    if (memoryMode_ || stream_ != nullptr || name == nullptr) return kFailed;
    switch (mode) {
        case kRead:
            return OpenForReading(name);
        case kWrite:
            return OpenReplacement(name);
        case kAppend:
            stream_ = fopen(name, "ab");
            break;
        case kUpdate:
            stream_ = fopen(name, "r+b");
            break;
        case kReadAppend:
            stream_ = fopen(name, "a+b");
            break;
        default:
            // kWriteFromStart arrives here, and so does a mode outside the enumeration: both
            // replace the file.
            return OpenReplacement(name);
    }
    return stream_ != nullptr ? kOk : kFailed;
}

// Opened without waiting and read only when it is a regular file: a pipe with no writer would hold the
// open, and the thread reading it, until a writer came, and Stop could not end it.
int16_t TDataFile::OpenForReading(const char* path) {
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return kFailed;
    struct stat status {};
    // The test is made on the open descriptor, so it describes the very file that is read. An
    // empty file is refused, and so is one whose size does not fit the 32-bit length_.
    const bool readable = fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
                          status.st_size <= INT32_MAX;
    const size_t length = readable ? static_cast<size_t>(status.st_size) : 0;
    auto* image = readable ? static_cast<uint8_t*>(malloc(length + 1)) : nullptr;
    size_t got = 0;
    while (image != nullptr && got < length) {
        // One read may return fewer bytes than asked for, so the loop goes on from got and repeats
        // a call interrupted by a signal. A return of 0 means the file ended early, which the
        // length test below turns into a failure.
        const ssize_t read = ::read(file, image + got, length - got);
        if (read > 0) {
            got += static_cast<size_t>(read);
        } else if (read == 0 || errno != EINTR) {
            break;
        }
    }
    close(file);
    if (image == nullptr || got != length) {
        free(image);
        return kFailed;
    }
    // The members change only once the image is complete, so a failed read leaves the object
    // closed.
    image_ = image;
    length_ = static_cast<int32_t>(length);
    position_ = 0;
    memoryMode_ = true;
    return kOk;
}

int16_t TDataFile::OpenReplacement(const char* path) {
    replacement_ = std::make_unique<ReplacementFile>(path);
    stream_ = replacement_->Stream();
    if (stream_ == nullptr) {
        replacement_.reset();
        return kFailed;
    }
    // A known position turns on the shortcut in Seek; streams opened by the other modes keep
    // kUnknownPosition.
    streamPosition_ = 0;
    return kOk;
}

int16_t TDataFile::CommitReplacement() {
    const bool committed = replacement_->Commit();
    // The replacement and its stream are let go whether or not the commit worked, so the object
    // can be opened again after a failure.
    replacement_.reset();
    stream_ = nullptr;
    streamPosition_ = kUnknownPosition;
    return committed ? kOk : kFailed;
}

void TDataFile::Discard() {
    if (replacement_ == nullptr) return;
    replacement_.reset();
    stream_ = nullptr;
    streamPosition_ = kUnknownPosition;
}

int16_t TDataFile::Flush() {
    if (memoryMode_ || stream_ == nullptr) return kFailed;
    return fflush(stream_) == 0 ? kOk : kFailed;
}

int16_t TDataFile::Close() {
    if (memoryMode_) {
        FreeImage();
        return kOk;
    }
    if (replacement_ != nullptr) return CommitReplacement();
    if (stream_ == nullptr) return kOk;
    // fclose writes out what is still buffered, so a write can first fail here. The stream is gone
    // in either case, which is why the pointer is cleared before the result is returned.
    const bool failed = fclose(stream_) != 0;
    stream_ = nullptr;
    return failed ? kFailed : kOk;
}

void TDataFile::FreeImage() {
    free(image_);
    image_ = nullptr;
    memoryMode_ = false;
    length_ = 0;
    position_ = 0;
}

int16_t TDataFile::Remove(const CText& path) {
    const char* name = PathOf(path);
    if (name == nullptr) return kFailed;
    return unlink(name) == 0 ? kOk : kFailed;
}

int32_t TDataFile::GetFileTime(const CText&) {
    return 0;
}

uint32_t TDataFile::GetLength() {
    if (memoryMode_) return static_cast<uint32_t>(length_);
    if (stream_ == nullptr) return 0;
    // Measuring moves the stream to its end, so a caller must seek before it goes on elsewhere.
    if (fseeko(stream_, 0, SEEK_END) != 0) {
        streamPosition_ = kUnknownPosition;
        return 0;
    }
    const off_t length = ftello(stream_);
    // Recording the move makes the next Seek go back for real. A failed ftello gives -1, which is
    // also kUnknownPosition.
    if (streamPosition_ != kUnknownPosition) streamPosition_ = length;
    return length < 0 ? 0 : length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
}

int16_t TDataFile::Seek(uint32_t, uint32_t offset) {
    if (memoryMode_) {
        // The end itself is not a valid target: an image of 10 bytes accepts offsets 0 to 9, and
        // an empty one accepts none.
        if (offset >= static_cast<uint32_t>(length_)) return kFailed;
        position_ = static_cast<int32_t>(offset);
        return kOk;
    }
    if (stream_ == nullptr) return kFailed;
    // Moving a stream flushes its buffer; writers go forward item after item, so most seeks stay put.
    if (streamPosition_ == offset) return kOk;
    if (fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        streamPosition_ = kUnknownPosition;
        return kFailed;
    }
    // An unknown position stays unknown, so those streams get a real fseeko on every call.
    if (streamPosition_ != kUnknownPosition) streamPosition_ = offset;
    return kOk;
}

int16_t TDataFile::ReadBytes(uint32_t count, void* bytes) {
    if (bytes == nullptr) return kFailed;
    auto* target = static_cast<uint8_t*>(bytes);
    if (memoryMode_) {
        // Comparing with the bytes left avoids an overflowing sum. At position 7 of 10, a read of
        // 3 succeeds and a read of 4 fails without moving the position.
        if (count > static_cast<uint32_t>(length_ - position_)) return kFailed;
        memcpy(target, image_ + position_, count);
        position_ += static_cast<int32_t>(count);
    } else {
        // A short read is a failure: the item is not all there.
        if (stream_ == nullptr || fread(target, 1, count, stream_) != count) return kFailed;
    }
    // The caller's copy is unscrambled, not the image, so seeking back and reading again gives the
    // same result.
    if (IsScrambled()) Unscramble(count, target);
    return kOk;
}

int16_t TDataFile::WriteBytes(uint32_t count, const void* bytes) {
    if (memoryMode_ || bytes == nullptr || stream_ == nullptr) return kFailed;
    const void* source = bytes;
    std::vector<uint8_t> scrambled;
    if (IsScrambled()) {
        const auto* plain = static_cast<const uint8_t*>(bytes);
        // The caller's bytes are const, so the scrambling is done on a copy.
        scrambled.assign(plain, plain + count);
        Scramble(count, scrambled.data());
        source = scrambled.data();
    }
    // A failed write leaves the stream's error flag set, so the replacement is never put in place.
    if (fwrite(source, 1, count, stream_) != count) {
        streamPosition_ = kUnknownPosition;
        return kFailed;
    }
    // Keeping count lets the next item skip its seek: after 48 bytes written from 0, a Seek to 48
    // returns at once.
    if (streamPosition_ != kUnknownPosition) streamPosition_ += count;
    return kOk;
}

void NormalizeFilePath(CText& path) {
    const uint32_t characters = path.GetCharacterCount();
    const char* text = path.GetText();
    uint32_t separators = 0;
    while (separators < characters && (text[separators] == '/' || text[separators] == '\\')) ++separators;
    // A path made only of separators keeps them, since nothing would be left. For example, "//a\b"
    // becomes "a/b", while a lone "\" becomes "/".
    if (separators > 0 && separators < characters) {
        CText rest;
        // The tail goes through rest because text points into the characters of path, which is
        // about to be assigned.
        rest.Assign(text + separators, characters - separators);
        path = rest;
    }
    for (uint32_t i = 0; i < path.GetCharacterCount(); ++i) {
        if (path.GetText()[i] == '\\') path.GetText()[i] = '/';
    }
}
