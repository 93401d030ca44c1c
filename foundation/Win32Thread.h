#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "foundation/TIString.h"

class TValidator {
  public:
    virtual ~TValidator() = default;
    virtual void SetInvalid() { valid_ = 0; }
    virtual void SetValid() { valid_ = 1; }
    virtual int32_t IsValid() const { return valid_; }

  private:
    int32_t valid_ = 1;
};

// The security-attributes record threads are created with: no descriptor, inheritable handles.
struct TSecurityAttr {
    uint32_t length = 12;
    void* securityDescriptor = nullptr;
    int32_t inheritHandle = 1;
};

using ThreadCallback = int32_t (*)(int32_t userValue);

// A worker thread whose body is the callback, or Run when there is none. A thread is never killed: Stop
// releases a suspended thread without running its body, and asks a running one to end (bodies that loop
// check StopRequested). A body that does not end in time is left to finish on its own; from then on the
// thread touches only a control block it shares with this object, never the object itself. A subclass
// whose Run uses its own members stops the thread in its own destructor.
class TWin32Thread : public TValidator, public TSecurityAttr {
  public:
    enum State : int32_t { kStateNone = 0, kStateSuspended = 1, kStateFinished = 2, kStateRunning = 3 };
    static constexpr uint32_t kCreateSuspended = 0x00000004;
    static constexpr uint32_t kInfinite = 0xFFFFFFFF;
    static constexpr int32_t kWaitSignaled = 0;
    static constexpr int32_t kWaitTimeout = 258;
    static constexpr int32_t kWaitFailed = -1;
    static constexpr size_t kStackSize = 256 * 1024;
    static constexpr int32_t kStopWaitMilliseconds = 2000;

    explicit TWin32Thread(ThreadCallback callback = nullptr, int32_t userValue = 0);
    ~TWin32Thread() override;
    TWin32Thread(const TWin32Thread&) = delete;
    TWin32Thread& operator=(const TWin32Thread&) = delete;

    virtual int32_t Run();

    TWin32Thread& Start(uint32_t creationFlags);
    // Non-zero when the thread ended (or never ran); 0 when the object was not valid or the body did not end
    // within kStopWaitMilliseconds and was left running.
    int32_t Stop(int32_t exitCode);
    int32_t SetPriority(int32_t priority);
    int32_t Wait(uint32_t milliseconds);

    int32_t GetState() const;
    pid_t ThreadId() const;
    // Asked by a running body, from its own thread: whether the owner wants it to end.
    static bool StopRequested();

  private:
    struct Control;
    static void* ThreadProc(void* argument);

    pthread_t handle_{};
    bool hasHandle_ = false;
    ThreadCallback callback_;
    int32_t userValue_;
    std::shared_ptr<Control> control_;
};

// Stores the calling thread's handle; -1 for a null out, else 0.
int16_t GetCurrentThreadHandle(pthread_t* out);

// Thrown as pointers; whoever catches one deletes it.
class TExError {
  public:
    TExError(int32_t code, const char* data, const char* format, ...) __attribute__((format(printf, 4, 5)));
    virtual ~TExError() = default;
    TExError(const TExError&) = delete;
    TExError& operator=(const TExError&) = delete;

    int32_t code;
    TIString data;
    TIString message;
};

// A fault of the thread's body. Hardware faults cannot become exceptions on this platform, so bodies
// throw it themselves; the fields hold what the fault record gave (0 without one).
class TExWin32Exception : public TExError {
  public:
    explicit TExWin32Exception(uint32_t exceptionCode = 0, uint32_t flags = 0, uint32_t address = 0,
                               uint32_t parameterCount = 0);

    uint32_t exceptionCode;
    uint32_t flags;
    uint32_t address;
    uint32_t parameterCount;
};
