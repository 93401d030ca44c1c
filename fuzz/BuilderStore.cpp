// fuzz-links: builder_stores
// The builders' stores: bytes read as the New Record Builder's column and item records and as the Search
// Builder's detail columns and their items, loaded into the page models and stored again. Loading and
// storing what was stored must write the same records: a store/load cycle changes nothing.
// Input: one byte choosing the builder, two bytes giving the length of the columns item, then the columns
// item and the items' item.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builders/DetailsSpec.h"
#include "builders/FormInfo.h"
#include "builders/PageInfo.h"
#include "model/DataFile.h"
#include "model/FourCC.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/SearchBuilderSpecification.h"

namespace {

// Reads the bytes as the specification's item of the tag (a damaged item is refused and stays empty).
void ReadItem(TQuerySpecification& specification, const uint8_t* data, size_t size, const char* tag) {
    auto* image = static_cast<uint8_t*>(std::malloc(size + 1));
    if (size > 0) std::memcpy(image, data, size);
    TDataFile file(image, static_cast<int32_t>(size));
    specification.ReadItem(&file, ReadBigEndian32(tag), 0, static_cast<uint32_t>(size));
    file.Close();
}

template <class Array>
void RequireSameRecords(const Array& first, const Array& second) {
    if (first.GetCount() != second.GetCount()) std::abort();
    for (uint32_t i = 0; i < first.GetCount(); ++i)
        if (std::memcmp(first.ElementAt(i), second.ElementAt(i), sizeof(*first.ElementAt(i))) != 0)
            std::abort();
}

struct NewRecordForm {
    using Specification = TInsertGroupSpecification;
    static constexpr const char* kTags[2] = {"icol", "fval"};
    static void Cycle(const Specification& from, Specification& to) {
        CFormInfo form(nullptr);
        form.LoadFromSpec(from);
        form.StoreToSpec(to);
    }
    static void Compare(const Specification& first, const Specification& second) {
        TInsertColumnInfoArray columns[2];
        TFieldValueInfoArray values[2];
        first.GetColumns(columns[0]);
        second.GetColumns(columns[1]);
        first.GetFieldValues(values[0]);
        second.GetFieldValues(values[1]);
        RequireSameRecords(columns[0], columns[1]);
        RequireSameRecords(values[0], values[1]);
    }
};

struct DetailPage {
    using Specification = TSearchGroupSpecification;
    static constexpr const char* kTags[2] = {"dcit", "dfvt"};
    static void Cycle(const Specification& from, Specification& to) {
        TDetailsInfo details(nullptr);
        int32_t key = 0;
        LoadDetailsFromSpec(from, details, [&key] { return ++key; });
        StoreDetailsToSpec(details, to);
    }
    static void Compare(const Specification& first, const Specification& second) {
        CDetailColumnInfoArray columns[2];
        CFieldValueInfoArray values[2];
        first.GetDetailColumns(columns[0]);
        second.GetDetailColumns(columns[1]);
        first.GetDetailFieldValues(values[0]);
        second.GetDetailFieldValues(values[1]);
        RequireSameRecords(columns[0], columns[1]);
        RequireSameRecords(values[0], values[1]);
    }
};

template <class Builder>
void RoundTrip(const uint8_t* data, size_t size, size_t columnsSize) {
    typename Builder::Specification read, first, second;
    ReadItem(read, data, columnsSize, Builder::kTags[0]);
    ReadItem(read, data + columnsSize, size - columnsSize, Builder::kTags[1]);
    Builder::Cycle(read, first);
    Builder::Cycle(first, second);
    Builder::Compare(first, second);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Field titles remembered by the user are looked up in the preferences: a folder of the run's own.
    static std::string folder = "/tmp/vessa-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) != nullptr) setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1 << 20)) return 0;
    const bool detail = (data[0] & 1) != 0;
    size_t columnsSize = size_t(data[1]) << 8 | data[2];
    data += 3;
    size -= 3;
    if (columnsSize > size) columnsSize = size;
    detail ? RoundTrip<DetailPage>(data, size, columnsSize)
           : RoundTrip<NewRecordForm>(data, size, columnsSize);
    return 0;
}
