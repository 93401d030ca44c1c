/*
 * Runs ReplacementFile against real files, with a new temporary folder for each test. Content goes
 * in through Write and takes the place of the old file once Commit succeeds; an object destroyed
 * before that leaves the old file as it was. The results are read back from disk with standard
 * calls, and counting the folder's entries shows whether a temporary file stayed behind.
 */
#include "foundation/ReplacementFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/replacementXXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    static void WriteText(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path folder_;
};

TEST_F(ReplacementFileTest, CommitReplacesContentAndKeepsMode) {
    const fs::path target = folder_ / "settings.ini";
    WriteText(target, "old");
    // chmod is not subject to the umask, so the mode is exactly 0640 and a replacement that fell
    // back to a default mode would show.
    chmod(target.c_str(), 0640);
    {
        ReplacementFile file(target.c_str());
        ASSERT_TRUE(file.Write("new content", 11));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Read(target), "new content");
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ReplacementFileTest, AbandonedReplacementLeavesOldFileAndNoTemporary) {
    const fs::path target = folder_ / "settings.ini";
    WriteText(target, "old");
    {
        // The inner block ends without Commit, so the destructor has run before the folder is
        // examined.
        ReplacementFile file(target.c_str());
        ASSERT_TRUE(file.Write("half", 4));
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ReplacementFileTest, SymbolicLinkIsReplacedAtItsTarget) {
    const fs::path target = folder_ / "real.ini";
    const fs::path link = folder_ / "link.ini";
    WriteText(target, "old");
    fs::create_symlink(target, link);
    ReplacementFile file(link.c_str());
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    // is_symlink looks at the link itself, so renaming the new file over link.ini would fail here.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "new");
}

TEST_F(ReplacementFileTest, MissingFolderFailsWithoutCreatingAnything) {
    const fs::path target = folder_ / "absent" / "settings.ini";
    ReplacementFile file(target.c_str());
    // The constructor cannot return a failure, so a null stream reports it, and the later calls
    // return false.
    EXPECT_EQ(file.Stream(), nullptr);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(fs::exists(folder_ / "absent"));
}

}  // namespace
