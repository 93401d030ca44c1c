// The entry of every test program: before any test runs, the user's own folders (home, configuration,
// data, cache, state; the editor's registry file lies in the configuration folder) are replaced by a fresh temporary folder, removed at the
// end, so no test reads the developer's settings or leaves anything in them — whichever fixture it uses,
// and also in the programs and tools a test starts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path MakeUserFolder() {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/vessa-test-user-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("vessa tests: no temporary user folder");
        std::exit(2);
    }
    return pattern;
}

void PointUserFoldersAt(const std::filesystem::path& folder) {
    const std::pair<const char*, const char*> variables[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
    };
    for (const auto& [name, below] : variables) setenv(name, (folder.string() + below).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path userFolder = MakeUserFolder();
    PointUserFoldersAt(userFolder);
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(userFolder, ignored);
    return status;
}
