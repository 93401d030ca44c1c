// fuzz-links: model foundation
// Record-list items come from application files: any bytes load or are refused, and what loads stores to
// an item that loads to the same records and stores to the same bytes. The first input byte picks the
// action class and item, and whether the item is read as a previous version's (older records converted).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/DynamicArray.h"
#include "model/FourCC.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/RecordLayout.h"
#include "model/specs/SearchBuilderSpecification.h"

namespace {

struct RecordItem {
    TSourceSpecification* specification;
    uint32_t tag;
};

std::vector<RecordItem> AllRecordItems() {
    static TInsertSpecification insert;
    static TInsertGroupSpecification insertGroup;
    static TSearchGroupSpecification searchGroup;
    std::vector<RecordItem> items;
    for (const char* tag : {"cols", "slct", "crit", "have", "join", "ordr", "grup", "valu"})
        items.push_back({&insert, ReadBigEndian32(tag)});
    for (const char* tag : {"icol", "fval"}) items.push_back({&insertGroup, ReadBigEndian32(tag)});
    for (const char* tag : {"join", "dltj", "scit", "sfvt", "lcit", "lsrt", "dcit", "dfvt"})
        items.push_back({&searchGroup, ReadBigEndian32(tag)});
    return items;
}

std::vector<uint8_t> Stored(const RecordLayout& layout, const CDynamicArray& records) {
    std::vector<uint8_t> item(RecordListItemSize(layout, records));
    EncodeRecordList(layout, records, item.data());
    return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    static const std::vector<RecordItem> items = AllRecordItems();
    const RecordItem& chosen = items[data[0] % items.size()];
    const bool previousVersion = (data[0] / items.size()) % 2 == 1;
    const RecordLayout& layout = *chosen.specification->RecordLayoutFor(chosen.tag);
    RecordUpgrade upgrade;
    if (previousVersion) {
        upgrade = [&](uint32_t oldSize, const uint8_t* oldRecord, uint8_t* newRecord) {
            chosen.specification->UpgradeRecord(chosen.tag, oldSize, oldRecord, layout.size, newRecord);
        };
    }
    // The item as it lies in the file, copied so that a read past its end is caught.
    std::vector<uint8_t> item(data + 1, data + size);
    CDynamicArray loaded(layout.size);
    if (!DecodeRecordList(layout, item.data(), static_cast<uint32_t>(item.size()), loaded, upgrade)) return 0;
    const std::vector<uint8_t> first = Stored(layout, loaded);
    // A stored file is of the current version: its records are read without conversion.
    CDynamicArray reloaded(layout.size);
    if (!DecodeRecordList(layout, first.data(), static_cast<uint32_t>(first.size()), reloaded)) std::abort();
    if (!RecordListsEqual(layout, loaded, reloaded)) std::abort();
    if (Stored(layout, reloaded) != first) std::abort();
    return 0;
}
