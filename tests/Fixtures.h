#pragma once

// The fixtures folder (tests/fixtures), found at run time through the link the build puts beside the
// test executables: no compile command names the checkout's absolute path, so a fresh clone reuses the
// compiler cache. Every test file sees this header through the precompiled header.

#include <filesystem>
#include <string>

namespace vessa_test {

inline const char* FixturesDir() {
    static const std::string folder =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "fixtures").string();
    return folder.c_str();
}

}  // namespace vessa_test

// Paths are built as std::string(VESSA_FIXTURES_DIR) + "/name".
#define VESSA_FIXTURES_DIR (::vessa_test::FixturesDir())
