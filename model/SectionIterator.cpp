/*
 * Reads a whole section map into memory once, then decodes its big-endian entries one at a time as
 * the caller asks.
 */
#include "model/SectionIterator.h"

#include "model/DiskFile.h"
#include "model/ModelStatus.h"

CQuerySectionIterator::CQuerySectionIterator(TDiskFile& file, uint32_t offset, uint32_t count) {
    const uint64_t size = 4 + uint64_t{kSectionEntrySize} * count;
    const uint64_t fileLength = file.GetLength();
    // The offset is tested first, so the unsigned subtraction cannot wrap.
    if (offset > fileLength || size > fileLength - offset) return;
    block_.resize(size);
    if (file.ReadRaw(FourCC("smap"), offset, static_cast<uint32_t>(size), block_.data()) !=
        model_status::kOk) {
        block_.clear();
        return;
    }
    storedCount_ = static_cast<int32_t>(ReadBigEndian32(block_.data()));
    const int32_t entriesInBlock = static_cast<int32_t>(count);
    // The smaller count wins: 5 stored with 3 expected yields 3.
    remaining_ = storedCount_ < entriesInBlock ? storedCount_ : entriesInBlock;
}

// The pointer leads to the iterator's own entry, which the next successful call overwrites.
const SectionEntry* CQuerySectionIterator::Next() {
    if (remaining_ <= 0) return nullptr;
    const uint8_t* bytes = block_.data() + next_;
    entry_ = {ReadBigEndian32(bytes), ReadBigEndian32(bytes + 4), ReadBigEndian32(bytes + 8)};
    next_ += kSectionEntrySize;
    --remaining_;
    return &entry_;
}
