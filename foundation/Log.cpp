/*
 * Formats diagnostic entries and writes them to a descriptor, then passes each message to an
 * optional hook. WriteLog checks the switch, writes the prefix and hands over to WriteLogMessageV,
 * which does the formatting for both variadic functions. Switch, identifier and descriptor are
 * atomics, while the hook and its user value change together under one lock.
 */
#include "foundation/Log.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

bool SwitchFromEnvironment() {
    const char* value = std::getenv("VESSA_LOG");
    return value != nullptr && value[0] != '\0';
}

// Function-local statics so that code running during static initialisation sees a ready state.
std::atomic<bool>& Switch() {
    static std::atomic<bool> on{SwitchFromEnvironment()};
    return on;
}

std::atomic<uint32_t> identifier{0};
std::atomic<int> descriptor{2};

struct HookState {
    // Recursive so that a hook may itself log or replace the hook.
    std::recursive_mutex lock;
    LogHook hook = nullptr;
    void* userValue = nullptr;
};

HookState& Hook() {
    static HookState state;
    return state;
}

// Writes all bytes, retrying after signals and partial writes; a failing descriptor drops the rest.
void WriteAll(const char* bytes, size_t count) {
    // Read once, so a descriptor change midway cannot split these bytes between two targets.
    const int fd = descriptor.load();
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

void CallHook(const char* tag, const char* message) {
    HookState& state = Hook();
    // Held during the call, so SetLogHook on another thread waits until a running hook returns.
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.hook != nullptr) state.hook(tag, message, state.userValue);
}

}  // namespace

bool GetLogSwitch() {
    return Switch().load();
}

void SetLogSwitch(bool on) {
    Switch().store(on);
}

uint32_t GetLogIdentifier() {
    return identifier.load();
}

void SetLogIdentifier(uint32_t value) {
    identifier.store(value);
}

int SetLogDescriptor(int value) {
    return descriptor.exchange(value);
}

void SetLogHook(LogHook hook, void* userValue) {
    HookState& state = Hook();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.hook = hook;
    state.userValue = userValue;
}

void WriteLogPrefix() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char prefix[96];
    const int length = snprintf(prefix, sizeof prefix, "[%5u] %04d-%02d-%02d %02d:%02d:%02d ",
                                identifier.load(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec);
    // snprintf returns the length it wanted, not what it stored, so the count is capped at the
    // buffer less its terminator.
    if (length > 0) WriteAll(prefix, std::min<size_t>(static_cast<size_t>(length), sizeof prefix - 1));
}

void WriteLogMessageV(const char* tag, const char* format, va_list arguments) {
    if (tag == nullptr) tag = "";
    // Starts empty so that a null format still gives a valid line.
    char message[LogMessageBufferSize] = "";
    if (format != nullptr) vsnprintf(message, sizeof message, format, arguments);

    // The longest line is 10 + 1 + 511 + 2 = 524 characters plus the terminator, which fits in
    // 528.
    char line[16 + LogMessageBufferSize];
    const int length = snprintf(line, sizeof line, "%-10.10s %s.\n", tag, message);
    if (length > 0) WriteAll(line, std::min<size_t>(static_cast<size_t>(length), sizeof line - 1));
    CallHook(tag, message);
}

void WriteLogMessage(const char* tag, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteLogMessageV(tag, format, arguments);
    va_end(arguments);
}

void WriteLog(const char* tag, const char* format, ...) {
    // Only this function tests the switch; the prefix and message functions write regardless.
    if (!GetLogSwitch()) return;
    WriteLogPrefix();
    va_list arguments;
    va_start(arguments, format);
    WriteLogMessageV(tag, format, arguments);
    va_end(arguments);
}
