#pragma once

// Process-wide settings a test changes, restored when the test ends however it ends.

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

// The C locale (LC_ALL) as it was, restored on destruction.
class ScopedLocale {
  public:
    ScopedLocale() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current != nullptr ? current : "C";
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

  private:
    std::string saved_;
};

// An environment variable as it was (set or not), restored on destruction.
class ScopedEnvironmentVariable {
  public:
    explicit ScopedEnvironmentVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~ScopedEnvironmentVariable() {
        if (saved_)
            setenv(name_.c_str(), saved_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};
