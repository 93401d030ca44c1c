#pragma once
// The worker that makes every call into a DLL action's library. It is a child process of its own, served
// over a socket pair: a fault inside the user's code ends the child, not the caller, and the next call
// gets a fresh child.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TRequestContext;

// The library's entry points, in the order of their call numbers.
namespace ext_call {
inline constexpr int32_t kConnect = 0;
inline constexpr int32_t kDisconnect = 1;
inline constexpr int32_t kExecute = 2;
inline constexpr int32_t kNextRow = 3;
inline constexpr int32_t kNextColumn = 4;
inline constexpr int32_t kErrorCode = 5;
inline constexpr int32_t kCount = 6;
}  // namespace ext_call

// Answers of Load.
namespace ext_load {
inline constexpr int32_t kLoaded = 0;
inline constexpr int32_t kCannotLoad = -1;
inline constexpr int32_t kMissingExport = -2;
}  // namespace ext_load

class TExtEventExecutor {
  public:
    using Parameters = std::vector<std::optional<std::string>>;
    static constexpr int32_t kStopWaitMilliseconds = 3000;

    TExtEventExecutor() = default;
    ~TExtEventExecutor();
    TExtEventExecutor(const TExtEventExecutor&) = delete;
    TExtEventExecutor& operator=(const TExtEventExecutor&) = delete;

    // Starts a child when none is running; false when it cannot be made.
    bool Start();
    bool IsRunning() const { return child_ > 0; }
    // Asks the child to end and ends it by force when it has not after kStopWaitMilliseconds.
    void Stop();
    pid_t GetChildId() const { return child_; }

    // While a call is out, the caller yields to context after each threshold that passes.
    void SetWaitYield(TRequestContext* context, int32_t thresholdMilliseconds);

    // Loads the library in the child and resolves its entry points; one of ext_load.
    int32_t Load(const std::string& path);
    void Unload();
    // Makes call number with the call block's row and column. Execute takes the parameters (null for a
    // value that never held characters); NextColumn fills column with at most bufferSize bytes, the last
    // of them the value's NUL. -1 when the entry failed, faulted or the child was lost.
    int32_t Call(int32_t number, int32_t row, int32_t column, const Parameters* parameters,
                 uint32_t bufferSize, std::string* columnData);

  private:
    bool Exchange(const std::string& request, std::string& reply);
    bool WaitForReply();
    // Closes the connection and collects the child; with wait it is given the stop wait to end.
    void Reap(bool wait);

    pid_t child_ = -1;
    int socket_ = -1;
    TRequestContext* context_ = nullptr;
    int32_t threshold_ = 30;
};
