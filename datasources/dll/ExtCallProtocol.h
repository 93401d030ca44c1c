#pragma once
// What the DLL action's data source and its worker process say to each other: framed requests and replies
// over a socket pair, and the batch memory they share, where the worker writes the answers of the row and
// column calls it makes ahead.

#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "datasources/dll/ExtEventExecutor.h"

namespace ext_protocol {

enum Operation : int32_t { kLoad = 1, kUnload = 2, kCall = 3, kStop = 4, kBatch = 5 };

// A column value cannot be larger than this, whatever the caller's buffer.
constexpr uint32_t kMaximumColumnBuffer = 16u << 20;

// The batch memory: two regions, the child making a batch in one while the caller takes the other. A
// region holds how many bytes of whole answers the child has written, then the answers, each a call number,
// its result and a value's length followed by the value's bytes. A column is written where its answer goes,
// so a region holds a full batch and one largest value after it.
constexpr size_t kAnswersAt = 64;
constexpr size_t kAnswerHeader = 3 * sizeof(int32_t);
constexpr size_t kRegionSize =
    kAnswersAt + TExtEventExecutor::kBatchBytes + kAnswerHeader + kMaximumColumnBuffer;
constexpr int32_t kRegionCount = 2;
constexpr size_t kBatchMemorySize = kRegionCount * kRegionSize;

inline char* Region(char* memory, int32_t region) {
    return memory + static_cast<size_t>(region) * kRegionSize;
}

inline std::atomic_ref<uint32_t> WrittenBytes(char* region) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(region));
}

inline void PutInt32(std::string& out, int32_t value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void PutBytes(std::string& out, const std::string& bytes) {
    PutInt32(out, static_cast<int32_t>(bytes.size()));
    out += bytes;
}

// Reads a message's fields in order; a short message reads as zeros and empty texts.
class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    int32_t Int32() {
        int32_t value = 0;
        if (position_ + sizeof value <= bytes_.size())
            std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }
    std::string Bytes() {
        const int32_t size = Int32();
        if (size < 0 || position_ + static_cast<size_t>(size) > bytes_.size()) return {};
        std::string bytes = bytes_.substr(position_, static_cast<size_t>(size));
        position_ += static_cast<size_t>(size);
        return bytes;
    }

  private:
    const std::string& bytes_;
    size_t position_ = 0;
};

inline bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

inline bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t read = recv(fd, data, size, 0);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        data += read;
        size -= static_cast<size_t>(read);
    }
    return true;
}

inline bool WriteFrame(int fd, const std::string& payload) {
    const auto size = static_cast<uint32_t>(payload.size());
    return WriteAll(fd, reinterpret_cast<const char*>(&size), sizeof size) &&
           WriteAll(fd, payload.data(), payload.size());
}

inline bool ReadFrame(int fd, std::string& payload) {
    uint32_t size = 0;
    if (!ReadAll(fd, reinterpret_cast<char*>(&size), sizeof size) || size > kMaximumColumnBuffer * 2)
        return false;
    payload.resize(size);
    return ReadAll(fd, payload.data(), size);
}

// The worker's descriptors: the socket it is served over and the batch memory.
inline constexpr int kWorkerSocket = 3;
inline constexpr int kWorkerMemory = 4;

}  // namespace ext_protocol
