#pragma once

#include "model/DiskFile.h"

#include <cstdint>
#include <functional>

// Reads through another file object and tells a watcher, before each item, how far into the file the
// reading has come. A watcher that answers false fails the item, so a long read ends at its next item
// instead of running to the end.
class CWatchedReadFile : public TDiskFile {
  public:
    using Watcher = std::function<bool(uint32_t offset, uint32_t length)>;

    // file must outlive this object.
    CWatchedReadFile(TDiskFile& file, Watcher watcher);

    void Unscramble(uint32_t length, uint8_t* bytes) override { file_.Unscramble(length, bytes); }
    uint32_t GetLength() override { return file_.GetLength(); }
    int16_t Seek(uint32_t tag, uint32_t offset) override;
    int16_t ReadBytes(uint32_t count, void* bytes) override;

  private:
    TDiskFile& file_;
    Watcher watcher_;
};
