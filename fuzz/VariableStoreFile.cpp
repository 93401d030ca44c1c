// fuzz-links: datasources model foundation
// Store files are read from disk: any bytes must load or be refused without harm, and whatever loads must
// save again.

#include <cstdint>
#include <cstdio>

#include "datasources/variables/VariableHeapStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    VariableHeapStore store(-1);
    store.LoadVariables(file);
    std::fclose(file);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (sink) {
        store.SaveVariables(sink);
        std::fclose(sink);
    }
    return 0;
}
