// fuzz-links: foundation
// Configuration files are read from disk: any bytes load or are refused, and what loads saves to a file that
// loads again and saves to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/ConfigFile.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t count;
        while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
        std::fclose(file);
    }
    return text;
}

std::string SavedAfterLoading(const std::string& path) {
    ConfigFile file(path.c_str(), "dir");
    if (!file.Load()) std::abort();  // what was saved must load
    if (!file.Save(false, 0)) std::abort();
    return ReadAll(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const std::string path = "/tmp/vessa-config-fuzz-" + std::to_string(getpid()) + ".ini";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    ConfigFile original(path.c_str(), "dir");
    if (original.Load() && original.Save(false, 0)) {
        // A file of no stanza saves empty, and an empty file is one that does not load.
        const std::string first = ReadAll(path);
        if (!first.empty() && SavedAfterLoading(path) != first) std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
