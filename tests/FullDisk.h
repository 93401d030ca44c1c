#pragma once

// While it lives no file of the process may grow past a few bytes: every write beyond fails, on any thread,
// as on a full disk.

#include <sys/resource.h>

#include <csignal>

class FullDisk {
  public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = previous_;
        full.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};
