#include "model/WatchedReadFile.h"

#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/SpecificationServer.h"

#include <utility>

CWatchedReadFile::CWatchedReadFile(TDiskFile& file, Watcher watcher)
    : file_(file), watcher_(std::move(watcher)) {}

int16_t CWatchedReadFile::Seek(uint32_t tag, uint32_t offset) {
    if (!watcher_(offset, file_.GetLength())) return model_status::kFailed;
    return file_.Seek(tag, offset);
}

// The reader switches the transform on this object; the file underneath reads the bytes plain and this
// object undoes the transform, as a file read directly would.
int16_t CWatchedReadFile::ReadBytes(uint32_t count, void* bytes) {
    const int16_t status = file_.ReadBytes(count, bytes);
    if (status == model_status::kOk && IsScrambled()) Unscramble(count, static_cast<uint8_t*>(bytes));
    return status;
}

int16_t ReadApplicationFileWatched(TDiskFile& file, TQueryDocument& document,
                                   CWatchedReadFile::Watcher watcher) {
    CWatchedReadFile watched(file, std::move(watcher));
    TQuerySpecificationServer server(0);
    int16_t status;
    try {
        status = document.ReadApplicationFile(&watched, &server, nullptr, false);
    } catch (...) {
        status = model_status::kBadVersion;
    }
    file.Close();
    return status;
}
