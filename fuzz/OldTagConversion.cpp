// fuzz-links: model foundation
// fuzz-dictionary: tags
// The previous version's text converter over arbitrary text, with and without selected columns: the tag
// split and every rewrite must stay inside the text.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/convert/MetaTagConverter.h"
#include "model/specs/SearchSpecification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CSearchColumnArray columnArray;
    SelectColumnRecord column{};
    std::strcpy(column.column, "'a\"b'");
    columnArray.Add(column);
    const CSearchColumnArray* const lists[] = {nullptr, &columnArray};
    MessageQueue messages;
    CV3TagsConverter converter(&messages);
    for (const CSearchColumnArray* list : lists) {
        CText text(input.c_str());
        converter.SetColumnList(list);
        converter.Convert(text);
    }
    return 0;
}
