/*
 * Checks how the data file object reads from memory, writes to disk and replaces existing files.
 * Files opened for reading are held in memory as a whole, so limits and positions are tested
 * against the image's length. Written data reaches its target only at Close, which the replacing,
 * link and failed-save tests rely on. Further tests cover the scrambled form, typed items at fixed
 * offsets and the cleaning of paths.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "AppFileTestSupport.h"
#include "ThreadWaits.h"
#include "foundation/TextArray.h"
#include "model/DataFile.h"
#include "model/FourCC.h"

namespace {

TEST(TDataFile, MemoryImageBoundsSeeksAndReads) {
    std::unique_ptr<TDataFile> file(MemoryFile({1, 2, 3, 4, 5, 6}));
    uint8_t bytes[4] = {};
    // The offset has to lie inside the image: with six bytes, 5 is the last one allowed.
    EXPECT_EQ(file->Seek(0, 6), -1);
    ASSERT_EQ(file->Seek(0, 3), 0);
    EXPECT_EQ(file->ReadBytes(4, bytes), -1);  // only 3 bytes left
    EXPECT_EQ(file->ReadBytes(3, bytes), 0);   // the failed read left the position where it was
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(file->ReadBytes(1, nullptr), -1);
    // Offset 1 plus 0xFFFFFFFF wraps to 0 in 32 bits, so a limit check on that sum would let this
    // read through.
    EXPECT_EQ(file->ReadRaw(0, 1, 0xFFFFFFFFu, bytes), -1);
    EXPECT_EQ(file->WriteBytes(1, bytes), -1);  // an image is never written
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(file->GetLength(), 0u);
}

// A pipe is refused at once: opened to be read whole, it would wait for a writer that may never come, and its
// reader could not be stopped meanwhile.
TEST(TDataFile, RefusesAPipeWithoutWaitingForAWriter) {
    TemporaryFolder folder;
    const std::string pipe = (folder / "held").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    TDataFile file;
    int16_t status = 0;
    EXPECT_TRUE(ReturnsWithoutWaitingForWriter(pipe.c_str(), [&] {
        status = file.Open(CText(pipe.c_str()), TDataFile::kRead);
    }));
    EXPECT_EQ(status, -1);
}

TEST(TDataFile, OpensWholeFileIntoMemoryAndRefusesEmptyOnes) {
    TemporaryFolder folder;
    WriteFileBytes(folder / "one", {0x41});
    WriteFileBytes(folder / "empty", {});
    TDataFile file;
    ASSERT_EQ(file.Open(CText((folder / "one").c_str()), TDataFile::kRead), 0);
    EXPECT_TRUE(file.IsMemoryMode());
    EXPECT_EQ(file.GetLength(), 1u);
    EXPECT_EQ(file.Seek(0, 1), -1);
    EXPECT_EQ(file.Seek(0, 0), 0);
    // The object still holds the first file's image; it has to be closed before another Open can
    // work.
    EXPECT_EQ(file.Open(CText("other"), TDataFile::kRead), -1);  // memory mode opens nothing
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Open(CText((folder / "empty").c_str()), TDataFile::kRead), -1);
    EXPECT_EQ(file.Open(CText((folder / "absent").c_str()), TDataFile::kRead), -1);
    EXPECT_EQ(file.Open(CText(), TDataFile::kWrite), -1);
}

TEST(TDataFile, ScrambledBytesRoundTripAndLeaveTheCallersBufferAlone) {
    TemporaryFolder folder;
    const std::string path = folder / "scrambled";
    const Bytes plain = {0x00, 0x01, 0x80, 0xFF, 'a', 'Z'};
    TDataFile writer;
    ASSERT_EQ(writer.Open(CText(path.c_str()), TDataFile::kWrite), 0);
    // The flag is set after Open and before the first write. The reader has to set it as well, or
    // it would get the stored bytes as they are.
    writer.SetScrambled(true);
    Bytes buffer = plain;
    ASSERT_EQ(writer.WriteBytes(static_cast<uint32_t>(buffer.size()), buffer.data()), 0);
    EXPECT_EQ(buffer, plain);
    ASSERT_EQ(writer.Close(), 0);

    const Bytes stored = ReadFileBytes(path);
    ASSERT_EQ(stored.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        // Each stored byte is the plain one rotated left. The shift works on an int, so the cast
        // drops the bits above the eighth, and the right shift brings them back at the low end.
        // 0x80 shows the wrap, while 0x00 and 0xFF look the same under any rotation.
        EXPECT_EQ(stored[i],
                  static_cast<uint8_t>(plain[i] << kRunOnlyRotation | plain[i] >> (8 - kRunOnlyRotation)));
    }
    TDataFile reader;
    ASSERT_EQ(reader.Open(CText(path.c_str()), TDataFile::kRead), 0);
    reader.SetScrambled(true);
    Bytes back(plain.size());
    ASSERT_EQ(reader.ReadRaw(0, 0, static_cast<uint32_t>(back.size()), back.data()), 0);
    EXPECT_EQ(back, plain);
}

TEST(TDataFile, TypedItemsReadAsWritten) {
    TemporaryFolder folder;
    const std::string path = folder / "items";
    CTextArray names;
    names.Add(new CText("one"));
    names.Add(new CText());
    names.Add(new CText("three"));
    uint32_t written = 0;
    TDataFile writer;
    ASSERT_EQ(writer.Open(CText(path.c_str()), TDataFile::kWrite), 0);
    // The last argument decides whether the closing NUL is written: "abc" takes four bytes with it
    // and three without. Reading gives "abc" either way.
    ASSERT_EQ(writer.WriteText(0, 0, written, CText("abc"), true), 0);
    EXPECT_EQ(written, 4u);
    ASSERT_EQ(writer.WriteText(0, 4, written, CText("abc"), false), 0);
    EXPECT_EQ(written, 3u);
    // The offsets follow from the sizes before them: texts at 0 to 3 and 4 to 6, the number at 7
    // to 10, the array from 11 to 25.
    ASSERT_EQ(writer.WriteLong(0, 7, written, -2), 0);
    ASSERT_EQ(writer.WriteTextArray(0, 11, written, names), 0);
    // Four bytes of count, then "one" with its NUL (4), the empty text (1) and "three" with its
    // NUL (6) make 15.
    EXPECT_EQ(written, 4u + 4 + 1 + 6);
    // A text without storage is refused when written alone, yet inside the array above it became a
    // single NUL.
    EXPECT_EQ(writer.WriteText(0, 26, written, CText(), true), -1);  // no storage to write
    ASSERT_EQ(writer.Close(), 0);
    names.DeleteAll();

    TDataFile reader;
    ASSERT_EQ(reader.Open(CText(path.c_str()), TDataFile::kRead), 0);
    CText with, without;
    ASSERT_EQ(reader.ReadText(0, 0, 4, with), 0);
    ASSERT_EQ(reader.ReadText(0, 4, 3, without), 0);
    EXPECT_EQ(Str(with), "abc");
    EXPECT_EQ(Str(without), "abc");
    int32_t value = 0;
    ASSERT_EQ(reader.ReadLong(0, 7, 4, value), 0);
    EXPECT_EQ(value, -2);
    CTextArray back;
    ASSERT_EQ(reader.ReadTextArray(0, 11, 15, back), 0);
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(Str(*back.GetAt(0)), "one");
    EXPECT_EQ(Str(*back.GetAt(1)), "");
    EXPECT_EQ(Str(*back.GetAt(2)), "three");
    back.DeleteAll();
    // A count that promises more texts than the item holds, and an item longer than the file.
    EXPECT_EQ(reader.ReadTextArray(0, 11, 10, back), -1);
    // Ten bytes held the count, the first two texts and just the first letter of "three", so a
    // count of 3 could not be met. Whatever texts that read stored are released here.
    back.DeleteAll();
    EXPECT_EQ(reader.ReadText(0, 11, 0x7FFFFFFF, with), -1);
}

TEST(TDataFile, ReplacingWritesNeedCloseAndModeFiveTruncates) {
    TemporaryFolder folder;
    const std::string path = folder / "target";
    WriteFileBytes(path, {'o', 'l', 'd', '!', '!'});
    TDataFile file;
    ASSERT_EQ(file.Open(CText(path.c_str()), TDataFile::kWriteFromStart), 0);
    // Three bytes go over a file of five. The result must be "new" and not "new!!", so the old
    // tail has to go.
    ASSERT_EQ(file.WriteRaw(0, 0, 3, "new"), 0);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'o', 'l', 'd', '!', '!'}));  // nothing replaced before Close
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'n', 'e', 'w'}));
    // Only the target is left in the folder, with no working file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(TDataFile, SymbolicLinkStaysALinkWhenItsTargetIsReplaced) {
    TemporaryFolder folder;
    WriteFileBytes(folder / "real", {'x'});
    std::filesystem::create_symlink(folder / "real", folder / "link");
    TDataFile file;
    ASSERT_EQ(file.Open(CText((folder / "link").c_str()), TDataFile::kWrite), 0);
    ASSERT_EQ(file.WriteRaw(0, 0, 1, "y"), 0);
    ASSERT_EQ(file.Close(), 0);
    // Putting a new file at the link's own path would turn the link into a plain file, so the
    // replacement has to happen at its target.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(ReadFileBytes(folder / "real"), (Bytes{'y'}));
}

TEST(TDataFile, FailedSaveLeavesTheOldFileUntouched) {
    TemporaryFolder folder;
    const std::string path = folder / "app.vaf";
    const Bytes old = {'o', 'l', 'd'};
    WriteFileBytes(path, old);
    TQueryDocument document;
    // The comment alone is four times the limit of 1024 bytes set below, so the save cannot fit.
    document.SetComment(CText(std::string(4096, 'c').c_str()));
    // A file-size limit makes the writes fail as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Passing the limit raises SIGXFSZ, which ends the process by default. Once it is ignored, the
    // write returns an error instead.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the old value can be restored without
    // privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int16_t status = document.SaveApplicationFile(CText(path.c_str()), false);
    // The limit holds for the whole process, so it is lifted before the checks and before any
    // other test writes a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_NE(status, 0);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(NormalizeFilePath, DropsLeadingSeparatorsAndUsesSlashes) {
    // Backslashes are doubled by C++ escaping, so "\\/" is two characters. Leading separators are
    // dropped when a name follows; a path of separators alone keeps its length and only turns into
    // slashes.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"//dir/file.vaf", "dir/file.vaf"},
        {"\\\\dir\\file.vaf", "dir/file.vaf"},
        {"/", "/"},
        {"\\", "/"},
        {"\\/", "//"},
        {"a\\b/c", "a/b/c"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        CText path(c.in);
        NormalizeFilePath(path);
        EXPECT_EQ(Str(path), c.out) << c.in;
    }
}

}  // namespace
