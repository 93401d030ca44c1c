#pragma once

#include <cstdint>
#include <vector>

#include "model/ApplicationFileFormat.h"

class TDiskFile;

// Runs through a section map of the file. The map's entries are read in one block when the iterator is
// made; a map that does not lie wholly inside the file, or cannot be read, yields no entry.
class CQuerySectionIterator {
  public:
    // The map at offset, expected to hold count entries.
    CQuerySectionIterator(TDiskFile& file, uint32_t offset, uint32_t count);

    // The next entry, or null when none is left. Never more than the expected count are handed out.
    const SectionEntry* Next();

    // The count stored in the map itself (0 when it could not be read).
    int32_t GetStoredCount() const { return storedCount_; }

  private:
    std::vector<uint8_t> block_;
    int32_t storedCount_ = 0;
    int32_t remaining_ = 0;
    uint32_t next_ = 4;
    SectionEntry entry_{};
};
