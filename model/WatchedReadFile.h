#pragma once

#include "model/DiskFile.h"

#include <cstdint>
#include <functional>

class TQueryDocument;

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

// Reads an application file into document through a watcher, as the editor reads one: the reader's status, a
// fault the reader throws counting as a file of an unknown version. Closes the file.
int16_t ReadApplicationFileWatched(TDiskFile& file, TQueryDocument& document,
                                   CWatchedReadFile::Watcher watcher);
