/*
 * Runs a callback or a body object on a POSIX thread that its owner can start, stop, wait for and
 * reprioritise. Start fills a Control block, hands ThreadProc a shared reference to it and blocks
 * until the new thread has recorded its id. From then on both sides meet through that block, whose
 * mutex and condition variable carry the started, stop and ended signals. Stopping is cooperative:
 * a body has to poll StopRequested and return by itself.
 */
#include "foundation/Win32Thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

// Shared by the object and its thread; whichever lets go last frees it, so a thread that outlives its
// object still has somewhere to write.
struct TWin32Thread::Control {
    std::mutex mutex;
    std::condition_variable changed;
    // Atomic because GetState reads it, and ThreadProc sets kStateFinished, without holding the
    // mutex.
    std::atomic<int32_t> state{kStateNone};
    std::atomic<bool> stopRequested{false};
    bool started = false;
    bool ended = false;
    pid_t id = 0;
    ThreadCallback callback = nullptr;
    int32_t userValue = 0;
    std::shared_ptr<TThreadBody> body;
};

namespace {

// Points into the Control of the thread it belongs to; null on threads not started through
// ThreadProc, where StopRequested answers false.
thread_local const std::atomic<bool>* currentStopRequest = nullptr;

// Stands in for the debugger output channel.
void DebugOutput(const char* text) {
    std::fputs(text, stderr);
}

void ReportFault(const TExWin32Exception* fault) {
    if (!fault) {
        DebugOutput("TExWin32Exception with no information\n");
        return;
    }
    TIString line;
    line.Format("%s -- Code: 0x%08x -- Flags: 0x%08x -- Address: 0x%08x\n",
                fault->message.Text() ? fault->message.Text() : "", fault->exceptionCode, fault->flags,
                fault->address);
    DebugOutput(line.Text());
}

// Nice values for the relative priorities -2 (lowest) to 2 (highest) and beyond.
int NiceForPriority(int32_t priority) {
    // Priority 2 gives nice -10 and -2 gives 10; 5 would give -25 and is clamped to -20.
    return std::clamp(-5 * priority, -20, 19);
}

// The body's result; an exception escaping it is reported and gives -1.
int32_t RunBody(ThreadCallback callback, int32_t userValue, TThreadBody* body) {
    try {
        // A callback takes precedence over a body; with neither, the result is -1.
        if (callback) return callback(userValue);
        // Faults are thrown as heap pointers, so each typed handler below deletes its own.
        // TExWin32Exception derives from TExError and must be caught first, or its codes would go
        // unreported.
        return body ? body->Run() : -1;
    } catch (TExWin32Exception* fault) {
        ReportFault(fault);
        delete fault;
    } catch (TExError* error) {
        DebugOutput("Unhandled exception in TWin32Thread\n");
        delete error;
    } catch (...) {
        DebugOutput("Unhandled exception in TWin32Thread\n");
    }
    return -1;
}

}  // namespace

TWin32Thread::TWin32Thread(ThreadCallback callback, int32_t userValue)
    : callback_(callback), userValue_(userValue) {
    SetInvalid();
}

TWin32Thread::TWin32Thread(std::shared_ptr<TThreadBody> body) : body_(std::move(body)) {
    SetInvalid();
}

TWin32Thread::~TWin32Thread() {
    Stop(-1);
}

TWin32Thread& TWin32Thread::Start(uint32_t creationFlags) {
    if (hasHandle_) Stop(-1);
    SetValid();
    auto control = std::make_shared<Control>();
    control->callback = callback_;
    control->userValue = userValue_;
    control->body = body_;
    control->state = creationFlags & kCreateSuspended ? kStateSuspended : kStateRunning;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::max<size_t>(kStackSize, PTHREAD_STACK_MIN));
    // pthread_create passes only a raw pointer, so a heap-allocated shared_ptr carries the
    // thread's reference. ThreadProc deletes it, or the failure branch below does when no thread
    // came to be.
    auto* argument = new std::shared_ptr<Control>(control);
    if (pthread_create(&handle_, &attributes, ThreadProc, argument) == 0) {
        hasHandle_ = true;
        control_ = control;
        std::unique_lock lock(control->mutex);
        // Once started is set the id is final, which lets ThreadId and SetPriority read it without
        // the lock.
        control->changed.wait(lock, [&] { return control->started; });
    } else {
        delete argument;
        SetInvalid();
    }
    pthread_attr_destroy(&attributes);
    return *this;
}

void* TWin32Thread::ThreadProc(void* argument) {
    auto* handed = static_cast<std::shared_ptr<Control>*>(argument);
    const std::shared_ptr<Control> control = std::move(*handed);
    delete handed;
    currentStopRequest = &control->stopRequested;
    bool runBody = false;
    {
        std::unique_lock lock(control->mutex);
        control->id = gettid();
        control->started = true;
        control->changed.notify_all();
        // Nothing resumes a suspended thread: it only waits to be released by Stop.
        control->changed.wait(lock,
                              [&] { return control->state != kStateSuspended || control->stopRequested; });
        // False only when Stop released a suspended thread: its body never runs and its state
        // never becomes kStateFinished.
        runBody = !control->stopRequested;
    }
    if (runBody) {
        RunBody(control->callback, control->userValue, control->body.get());
        control->state = kStateFinished;
    }
    // Declared after control, so the mutex is unlocked before this thread drops its reference,
    // which may be the last one.
    std::lock_guard lock(control->mutex);
    control->ended = true;
    control->changed.notify_all();
    currentStopRequest = nullptr;
    return nullptr;
}

bool TWin32Thread::StopRequested() {
    return currentStopRequest && currentStopRequest->load();
}

// A thread cannot be ended from outside here, so the exit code it would have been given goes unused.
int32_t TWin32Thread::Stop(int32_t /*exitCode*/) {
    if (!IsValid()) return 0;
    bool ended = true;
    if (hasHandle_) {
        std::unique_lock lock(control_->mutex);
        control_->stopRequested = true;
        control_->changed.notify_all();
        // Waiting gives up the mutex, which the thread needs in order to set ended.
        ended = control_->changed.wait_for(lock, std::chrono::milliseconds(stopWaitMilliseconds_),
                                           [&] { return control_->ended; });
        lock.unlock();
        if (ended) {
            pthread_join(handle_, nullptr);
        } else {
            // The thread overran the wait and keeps running on its own Control reference;
            // detaching lets the system reclaim it when it returns.
            pthread_detach(handle_);
        }
        hasHandle_ = false;
    }
    control_.reset();
    SetInvalid();
    return ended ? 1 : 0;
}

int32_t TWin32Thread::SetPriority(int32_t priority) {
    if (!hasHandle_) return 0;
    // On Linux a thread id given here changes that thread alone. Raising the priority lowers the
    // nice value, which usually needs a privilege, so 0 is a normal outcome.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(control_->id), NiceForPriority(priority)) == 0 ? 1 : 0;
}

int32_t TWin32Thread::Wait(uint32_t milliseconds) {
    if (!hasHandle_) return kWaitFailed;
    std::unique_lock lock(control_->mutex);
    const auto ended = [&] { return control_->ended; };
    // Handled apart because wait_for would take kInfinite as a finite number of milliseconds.
    if (milliseconds == kInfinite) {
        control_->changed.wait(lock, ended);
        return kWaitSignaled;
    }
    return control_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended) ? kWaitSignaled
                                                                                            : kWaitTimeout;
}

int32_t TWin32Thread::GetState() const {
    // Stop drops the Control, so a finished thread reports kStateNone afterwards; read the state
    // before stopping.
    return control_ ? control_->state.load() : kStateNone;
}

pid_t TWin32Thread::ThreadId() const {
    return control_ ? control_->id : 0;
}

int16_t GetCurrentThreadHandle(pthread_t* out) {
    if (!out) return -1;
    *out = pthread_self();
    return 0;
}

TExError::TExError(int32_t code, const char* data, const char* format, ...) : code(code) {
    if (format) {
        va_list arguments;
        va_start(arguments, format);
        message.FormatList(format, arguments);
        va_end(arguments);
    }
    // The parameter hides the member of the same name, hence this->.
    this->data.Assign(data);
}

TExWin32Exception::TExWin32Exception(uint32_t exceptionCode, uint32_t flags, uint32_t address,
                                     uint32_t parameterCount)
    : TExError(0, nullptr, "General Protection Fault"),
      exceptionCode(exceptionCode),
      flags(flags),
      address(address),
      parameterCount(parameterCount) {}
