#pragma once

// The benchmarks' files live in a folder of this run's own inside the system's temporary folder ($TMPDIR when
// set): two runs never meet, and nothing stays behind when the run ends.

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& PrivateBenchFolder() {
    static const std::string& folder = *new std::string([] {
        std::string path = (std::filesystem::temp_directory_path() / "vessa-bench-XXXXXX").string();
        if (mkdtemp(path.data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(PrivateBenchFolder()); });
        return path;
    }());
    return folder;
}
