#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/Text.h"

// Switches the diagnostic log on for one test, sends its lines to /dev/null and keeps
// every entry the log hook sees as "TAG|message"; restores the log state afterwards.
class LogCapture {
  public:
    LogCapture() : wasOn_(GetLogSwitch()), sink_(open("/dev/null", O_WRONLY)) {
        previousDescriptor_ = SetLogDescriptor(sink_);
        SetLogHook(&LogCapture::Collect, this);
        SetLogSwitch(true);
    }
    ~LogCapture() {
        SetLogSwitch(wasOn_);
        SetLogHook(nullptr, nullptr);
        SetLogDescriptor(previousDescriptor_);
        close(sink_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Entries() const { return entries_; }

  private:
    static void Collect(const char* tag, const char* message, void* self) {
        static_cast<LogCapture*>(self)->entries_.push_back(std::string(tag) + "|" + message);
    }

    bool wasOn_;
    int sink_;
    int previousDescriptor_ = 2;
    std::vector<std::string> entries_;
};

// The characters of a text as bytes (embedded NULs included).
inline std::string TextBytes(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetText(), text.GetCharacterCount());
}

// Makes text hold exactly these bytes.
inline void SetBytes(CText& text, const std::string& bytes) {
    text.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
