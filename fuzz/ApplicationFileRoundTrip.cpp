// fuzz-links: model foundation
// fuzz-fixtures: actions appfile builders convert db-specs editors
// fuzz-fixtures: external-actions external-backends flow-specs
// Reads arbitrary bytes as an application file the editor would open, saves it, reads the saved bytes and
// saves them again: the second read must equal the first and the second save must repeat the first byte for
// byte. Its seeds are the application files of tests/fixtures and the editors' sweep file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ReadAsEditor.h"
#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/QueryDocument.h"

namespace {

// Takes what a writer writes at the offsets it gives.
class MemoryFile : public TDiskFile {
  public:
    int16_t Seek(uint32_t, uint32_t offset) override {
        position_ = offset;
        return 0;
    }
    int16_t WriteBytes(uint32_t count, const void* bytes) override {
        if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
        if (count > 0) memcpy(bytes_.data() + position_, bytes, count);
        position_ += count;
        return 0;
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
    size_t position_ = 0;
};

std::string Saved(TQueryDocument& document) {
    MemoryFile file;
    if (document.WriteApplicationFile(&file, false) != 0) abort();
    return file.Bytes();
}

const uint8_t* BytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    TQueryDocument opened;
    if (!ReadAsEditor(data, size, opened)) return 0;
    const std::string first = Saved(opened);
    TQueryDocument reopened;
    if (!ReadAsEditor(BytesOf(first), first.size(), reopened)) abort();
    // A file of another accepted version is saved in the current one; the version is all that may differ.
    if (opened.GetVersionNumber() == kCurrentFormat && !reopened.IsEqual(opened)) abort();
    if (Saved(reopened) != first) abort();
    return 0;
}
