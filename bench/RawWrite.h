#pragma once

// The peer of the save benchmarks: the same bytes written on the calling thread through a replacement file
// (write, fsync, rename, folder sync), timed on the wall clock. A peer that fails makes the run worthless.

#include "bench/BenchClock.h"
#include "foundation/ReplacementFile.h"

#include <cstddef>
#include <cstdlib>

inline double RawWriteSeconds(const char* path, const char* bytes, size_t size) {
    return Seconds([&] {
        ReplacementFile file(path);
        if (!file.Write(bytes, size) || !file.Commit()) std::abort();
    });
}
