// Reading an application file through a watched file: the document is the one a direct read gives, run-only
// files included; the watcher sees the reading move through the file; a watcher that says stop ends the
// read at the next item.

#include "AppFileTestSupport.h"

#include "model/ModelStatus.h"
#include "model/WatchedReadFile.h"

#include <memory>

namespace {

struct WatchedRead {
    int16_t status = 0;
    uint32_t lastOffset = 0;
    uint32_t length = 0;
    int items = 0;
};

// Reads bytes through a watched file whose watcher says stop once it has seen stopAfter items.
WatchedRead ReadWatched(TQueryDocument& document, const Bytes& bytes, bool allowRunOnly, int stopAfter = -1) {
    WatchedRead read;
    std::unique_ptr<TDataFile> file(MemoryFile(bytes));
    CWatchedReadFile watched(*file, [&read, stopAfter](uint32_t offset, uint32_t length) {
        read.lastOffset = std::max(read.lastOffset, offset);
        read.length = length;
        return read.items++ != stopAfter;
    });
    TQuerySpecificationServer server(0);
    read.status = document.ReadApplicationFile(&watched, &server, nullptr, allowRunOnly);
    file->Close();
    return read;
}

TEST(WatchedReadFileTest, GivesTheDocumentOfADirectRead) {
    for (const char* name : {"shop.vaf", "shop-run-only.vaf", "shop-windows-1252.vaf"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = Fixture(name);
        TQueryDocument direct;
        ASSERT_EQ(ReadDocument(direct, bytes, true), model_status::kOk);
        TQueryDocument watched;
        const WatchedRead read = ReadWatched(watched, bytes, true);
        ASSERT_EQ(read.status, model_status::kOk);
        EXPECT_TRUE(watched.IsEqual(direct));
        EXPECT_EQ(read.length, bytes.size());
        EXPECT_GT(read.lastOffset, read.length / 2) << "the watcher follows the reading through the file";
    }
}

TEST(WatchedReadFileTest, AWatcherThatSaysStopEndsTheRead) {
    const Bytes bytes = Fixture("shop.vaf");
    TQueryDocument document;
    const WatchedRead read = ReadWatched(document, bytes, false, 3);
    EXPECT_NE(read.status, model_status::kOk);
    EXPECT_EQ(read.items, 4) << "nothing is read after the stop";
}

}  // namespace
