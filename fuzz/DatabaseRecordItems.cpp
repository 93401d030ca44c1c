// fuzz-links: model foundation
// Reads arbitrary bytes as each record-list and page-format item of the database actions, then compares
// and clones what was read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "model/DataFile.h"
#include "model/FourCC.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/SearchBuilderSpecification.h"

namespace {

// Reads the bytes as the item tag of a new specification of the class.
template <class Specification>
void ReadAs(const uint8_t* data, size_t size, uint32_t tag) {
    auto* image = static_cast<uint8_t*>(malloc(size + 1));
    if (size > 0) memcpy(image, data, size);
    TDataFile file(image, static_cast<int32_t>(size));
    Specification specification;
    specification.ReadItem(&file, tag, 0, static_cast<uint32_t>(size));
    file.Close();
    std::unique_ptr<TQuerySpecification> clone(specification.Clone(nullptr));
    clone->IsEqual(specification);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    for (const char* tag : {"cols", "slct", "crit", "have", "join", "ordr", "grup", "valu"}) {
        ReadAs<TInsertSpecification>(data, size, ReadBigEndian32(tag));
    }
    for (const char* tag : {"icol", "fval", "frmt"})
        ReadAs<TInsertGroupSpecification>(data, size, ReadBigEndian32(tag));
    for (const char* tag : {"join", "dltj", "scit", "sfvt", "lcit", "lsrt", "dcit", "dfvt", "spgf"}) {
        ReadAs<TSearchGroupSpecification>(data, size, ReadBigEndian32(tag));
    }
    return 0;
}
