// fuzz-links: model foundation
// fuzz-fixtures: actions appfile builders convert db-specs editors
// fuzz-fixtures: external-actions external-backends flow-specs
// Reads arbitrary bytes as an application file, run-only allowed, and compares what was read. Its seeds are
// the application files of tests/fixtures and, in corpus/ApplicationFileReader/, the shop file cut before its
// document map, which was once read as a whole file without actions.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/DataFile.h"
#include "model/QueryDocument.h"
#include "model/SpecificationServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    auto* image = static_cast<uint8_t*>(malloc(size + 1));
    if (size > 0) memcpy(image, data, size);
    TDataFile file(image, static_cast<int32_t>(size));
    TQuerySpecificationServer server(0);
    TQueryDocument document;
    document.ReadApplicationFile(&file, &server, nullptr, true);
    file.Close();
    TQueryDocument copy;
    copy.IsEqual(document);
    return 0;
}
