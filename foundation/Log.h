#pragma once
// The process-wide diagnostic log: one line per entry on a file descriptor (standard error by default),
// "[ident] yyyy-mm-dd hh:mm:ss TAG        message.", written only while the log switch is on.
//
// The switch starts off unless the environment variable VESSA_LOG is set to a non-empty value. The switch,
// the identifier, the descriptor and the hook may be changed from any thread while others write.

#include <cstdarg>
#include <cstdint>

// Called after every message with its tag, the formatted message (without the prefix and the final
// period) and the user value given with the hook.
using LogHook = void (*)(const char* tag, const char* message, void* userValue);

// Bytes of the buffer a message is formatted into; longer messages are cut to one byte less.
inline constexpr unsigned LogMessageBufferSize = 512;

bool GetLogSwitch();
void SetLogSwitch(bool on);

uint32_t GetLogIdentifier();
void SetLogIdentifier(uint32_t identifier);

// Sets the descriptor entries are written to and returns the previous one.
int SetLogDescriptor(int descriptor);

// Installs a hook (null removes it). Once this returns, the previous hook is no longer called. Hooks run
// one at a time; a hook may itself log.
void SetLogHook(LogHook hook, void* userValue);

// "[%5u] %04d-%02d-%02d %02d:%02d:%02d " with the identifier and the local date and time.
void WriteLogPrefix();

// The tag cut or padded to ten characters and a blank, the formatted message, ".\n"; then the hook.
void WriteLogMessage(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLogMessageV(const char* tag, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));

// One whole entry (prefix and message) when the switch is on; nothing otherwise.
void WriteLog(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
