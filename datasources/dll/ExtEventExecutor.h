#pragma once
// The worker that makes every call into a DLL action's library. It is a program of its own
// (vessa-library-worker) started as a child process, which shares no memory with the caller but the
// batches, served over a socket pair: a fault inside the user's code ends the child, not the caller, and
// the next call gets a fresh child. Rows are fetched in batches: one request has the child make the row
// and column calls ahead, in the order the caller would make them, into memory it shares with the caller,
// so a round trip carries many rows and a child that dies mid-batch still hands over every answer it
// completed. Once it has handed a batch over, the child makes the next one while the caller stores the
// rows, and the caller asks for that one as soon as it has taken the last: the child is at most one batch
// ahead of the requests, none after the rows run out or a call fails, and one made ahead is dropped by any
// other request (a new query, a disconnect, a stop).

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRequestContext;

// The worker program's file, where it is installed, and the environment variable that names another.
inline constexpr char kLibraryWorkerFile[] = "vessa-library-worker";
inline constexpr char kLibraryWorkerInstallFolder[] = "/usr/local/lib/vessa3";
inline constexpr char kLibraryWorkerVariable[] = "VESSA_LIBRARY_WORKER";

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

// The answers of the row and column calls a worker made ahead, in the order they were made.
class TExtFetchBatch {
  public:
    struct Answer {
        int32_t result = -1;
        // A column's bytes, the last of them the value's NUL; valid until the batch is refilled.
        std::string_view value;
    };
    // The answer to the caller's next call, number (NextRow or NextColumn); the columns of a row the caller
    // left unread are passed over on its way to the next row. -1 for the call a lost child was making.
    // Nothing when every answer has been taken.
    std::optional<Answer> Next(int32_t number);
    void Clear();

  private:
    friend class TExtEventExecutor;
    std::string bytes_;
    size_t position_ = 0;
    bool lost_ = false;
};

class TExtEventExecutor {
  public:
    using Parameters = std::vector<std::optional<std::string>>;
    static constexpr int32_t kStopWaitMilliseconds = 3000;
    // A batch ends once its answers hold this many bytes, or once it has taken this long, so that a Stop
    // between rows is not kept waiting by rows made ahead.
    static constexpr uint32_t kBatchBytes = 256u << 10;
    static constexpr int32_t kBatchMilliseconds = 20;

    // Where a batch starts: the caller's next call (NextRow or NextColumn) with the call block's row and
    // column, and what the caller's column calls take.
    struct BatchStart {
        int32_t number = 0;
        int32_t row = 0;
        int32_t column = 0;
        int32_t columnCount = 0;
        uint32_t bufferSize = 0;
    };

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
    // Makes call number (any but NextColumn) with the call block's row and column. Execute takes the
    // parameters (null for a value that never held characters). -1 when the entry failed, faulted or the
    // child was lost.
    int32_t Call(int32_t number, int32_t row, int32_t column, const Parameters* parameters);
    // Has the child make the row and column calls from start on, as the caller would make them one by one,
    // until the rows run out, a call fails or the batch is full; batch receives their answers. A batch the
    // child made ahead goes on from where the last one stopped, and is handed over instead. A column
    // call's buffer has bufferSize bytes; its value keeps at most that many, the last of them its NUL.
    void FetchBatch(const BatchStart& start, TExtFetchBatch& batch);

  private:
    bool Exchange(const std::string& request, std::string& reply);
    // An exchange after which the child makes nothing ahead (any request but a batch).
    bool ExchangeIdle(const std::string& request, std::string& reply);
    // Empties both regions of the batch memory; only while no child writes them.
    void ForgetBatches();
    bool WaitForReply();
    // Closes the connection and collects the child; with wait it is given the stop wait to end.
    void Reap(bool wait);

    // The memory the children write batches into; made before the first child, kept for every later one.
    char* batchMemory_ = nullptr;
    int memoryFd_ = -1;
    // The region of it the child handed over last; it makes the next batch in the other.
    int32_t handedOver_ = 1;
    // A batch request is out whose answer has not been read.
    bool batchRequested_ = false;
    pid_t child_ = -1;
    int socket_ = -1;
    TRequestContext* context_ = nullptr;
    int32_t threshold_ = 30;
};
