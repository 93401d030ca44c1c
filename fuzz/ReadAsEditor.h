#pragma once
// Shared by the round-trip targets: reading arbitrary bytes as the editor opens an application file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/QueryDocument.h"
#include "model/SpecificationServer.h"

// Reads bytes into document; false when the editor would refuse the file (damaged, run-only, refused by
// the structure check) or convert it first (the previous version).
inline bool ReadAsEditor(const uint8_t* data, size_t size, TQueryDocument& document) {
    auto* image = static_cast<uint8_t*>(malloc(size + 1));
    if (size > 0) memcpy(image, data, size);
    TDataFile file(image, static_cast<int32_t>(size));
    TQuerySpecificationServer server(0);
    const int16_t status = document.ReadApplicationFile(&file, &server, nullptr, false);
    file.Close();
    return status == 0 && document.GetReadFault() == ReadFault::kNone &&
           document.GetVersionNumber() != kPreviousVersionFormat;
}
