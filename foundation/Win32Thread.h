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

// A thread's body with the state it works on. The thread shares ownership of it with the object that
// starts it, so a body left running after a stop gave up waiting still owns everything it touches.
class TThreadBody {
  public:
    virtual ~TThreadBody() = default;
    virtual int32_t Run() = 0;
};

// A worker thread whose body is the callback or a shared body object (-1 without either). A thread is
// never killed: Stop releases a suspended thread without running its body, and asks a running one to end
// (bodies that loop check StopRequested). A body that does not end in time is left to finish on its own;
// the thread then touches only what it shares with this object (a control block and the body object),
// never the object itself, so the object may go at once.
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
    explicit TWin32Thread(std::shared_ptr<TThreadBody> body);
    ~TWin32Thread() override;
    TWin32Thread(const TWin32Thread&) = delete;
    TWin32Thread& operator=(const TWin32Thread&) = delete;

    TWin32Thread& Start(uint32_t creationFlags);
    // Non-zero when the thread ended (or never ran); 0 when the object was not valid or the body did not end
    // within the stop wait and was left running.
    int32_t Stop(int32_t exitCode);
    // How long Stop waits for a running body to end; kStopWaitMilliseconds unless set.
    void SetStopWait(uint32_t milliseconds) { stopWaitMilliseconds_ = milliseconds; }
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
    ThreadCallback callback_ = nullptr;
    int32_t userValue_ = 0;
    std::shared_ptr<TThreadBody> body_;
    uint32_t stopWaitMilliseconds_ = kStopWaitMilliseconds;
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
