// Opening beneath an open folder: what each path reaches, with the kernel's resolution and with the walk
// component by component, over real folders and links.

#include "foundation/OpenBeneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Builds a folder "root" with files and links in it, and beside it a folder "outside" that paths
// opened beneath root must not reach. Of the links, "inlink" and "filelink" stay inside, while
// "outlink" (absolute) and "up" (relative) lead out.
class OpenBeneathTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart; remove_all clears
        // what an earlier run with the same id may have left.
        base = fs::temp_directory_path() / ("open-beneath-" + std::to_string(getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "root" / "sub");
        fs::create_directories(base / "outside");
        std::ofstream(base / "root" / "f") << "F";
        std::ofstream(base / "root" / "sub" / "g") << "G";
        std::ofstream(base / "outside" / "secret") << "S";
        // A relative link target counts from the folder that holds the link, so "sub" means
        // root/sub here, and "../outside" below means the folder beside root.
        fs::create_directory_symlink("sub", base / "root" / "inlink");
        fs::create_symlink("f", base / "root" / "filelink");
        fs::create_directory_symlink(base / "outside", base / "root" / "outlink");
        fs::create_directory_symlink("../outside", base / "root" / "up");
        root = OpenDescriptor(open((base / "root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(root.IsOpen());
    }
    void TearDown() override { fs::remove_all(base); }

    // The file's first byte, or "errno N".
    static std::string Reached(int descriptor) {
        if (descriptor < 0) return "errno " + std::to_string(errno);
        const OpenDescriptor file(descriptor);
        char byte = 0;
        // A descriptor that opens but yields no byte, such as one for a folder, gives
        // "unreadable", so it cannot pass for a file or for a refusal.
        return read(file.Get(), &byte, 1) == 1 ? std::string(1, byte) : "unreadable";
    }

    fs::path base;
    OpenDescriptor root;
};

std::string Errno(int error) {
    return "errno " + std::to_string(error);
}

TEST_F(OpenBeneathTest, EachPathReachesItsFileOrIsRefused) {
    // Asks the kernel directly whether openat2 works here. Where it does not, OpenBeneath is
    // expected to give the same results as the walk by components.
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const OpenDescriptor probe(static_cast<int>(syscall(SYS_openat2, root.Get(), "f", &how, sizeof how)));
    const bool kernelResolves = probe.IsOpen();
    // The walk refuses a link with ELOOP wherever it leads, while the kernel refuses only those
    // that leave root, with EXDEV. In "sub/../../outside/secret" the first ".." merely returns to
    // root; it is the second that would climb above it.
    struct Case {
        const char* path;
        std::string byComponents;
        std::string byKernel;  // links that stay inside are followed there
    } cases[] = {
        {"f", "F", "F"},
        {"sub/g", "G", "G"},
        {"sub//./g", "G", "G"},
        {"inlink/g", Errno(ELOOP), "G"},
        {"filelink", Errno(ELOOP), "F"},
        {"outlink/secret", Errno(ELOOP), Errno(EXDEV)},
        {"up/secret", Errno(ELOOP), Errno(EXDEV)},
        {"../outside/secret", Errno(EXDEV), Errno(EXDEV)},
        {"sub/../../outside/secret", Errno(EXDEV), Errno(EXDEV)},
        {"/etc/passwd", Errno(EXDEV), Errno(EXDEV)},
        {"missing", Errno(ENOENT), Errno(ENOENT)},
        {"f/x", Errno(ENOTDIR), Errno(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Reached(OpenBeneathByComponents(root.Get(), c.path)), c.byComponents);
        EXPECT_EQ(Reached(OpenBeneath(root.Get(), c.path)), kernelResolves ? c.byKernel : c.byComponents);
    }
}

TEST_F(OpenBeneathTest, AStampTellsARewriteInTheSameSecondAndAReplacementApart) {
    const fs::path file = base / "root" / "f";
    const FileStamp first = StampOfPath(file.c_str());
    ASSERT_EQ(first.size, 1);
    // Moves the time by one nanosecond without leaving the second: 5 becomes 6, and 999,999,999
    // wraps to 0. The first entry sets the access time, the second the modification time.
    const timespec sameSecond[2] = {{first.seconds, (first.nanoseconds + 1) % 1'000'000'000},
                                    {first.seconds, (first.nanoseconds + 1) % 1'000'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), sameSecond, 0), 0);
    const FileStamp touched = StampOfPath(file.c_str());
    EXPECT_EQ(touched.seconds, first.seconds);
    EXPECT_NE(touched, first);
    // Another file of the same size and time renamed over it is another file.
    std::ofstream(base / "root" / "g") << "H";
    // The new file gets the same size, one byte, and the same modification time, so the stamp must
    // differ by something else. Both files exist at once before the rename, so they cannot share
    // an inode number.
    const timespec sameTime[2] = {{touched.seconds, touched.nanoseconds},
                                  {touched.seconds, touched.nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, (base / "root" / "g").c_str(), sameTime, 0), 0);
    fs::rename(base / "root" / "g", file);
    EXPECT_NE(StampOfPath(file.c_str()), touched);
    EXPECT_EQ(StampOfPath((base / "root" / "missing").c_str()), FileStamp{});
}

}  // namespace
