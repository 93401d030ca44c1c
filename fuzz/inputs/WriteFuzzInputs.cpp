// Writes the fuzz targets' inputs that are made rather than kept as files: the dictionary of the meta-tag
// language, from the tables the engine builds its own tag dictionary from (a new tag reaches the targets
// without a list to keep up), and binary seeds written by the code that writes such files.
//   write_fuzz_inputs CORPUS OUTPUT    CORPUS: fuzz/corpus; OUTPUT gets tags.dict and seeds/NAME/

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "datasources/variables/VariableHeapStore.h"
#include "model/TagDictionary.h"

namespace fs = std::filesystem;

namespace {

// One dictionary entry: the token in quotes; quotes, backslashes and control characters escaped.
void WriteEntry(std::ofstream& out, const std::string& token) {
    out << '"';
    for (const char c : token) {
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
            out << escaped;
        } else {
            out << c;
        }
    }
    out << "\"\n";
}

// Every tag's opener and closer, every attribute name, and the characters that delimit them.
void WriteTagDictionary(const fs::path& file) {
    BuildTagDictionary();
    std::ofstream out(file);
    for (const CText& name : TagNameTable) {
        if (name.IsEmpty()) continue;
        const std::string tag(name.GetText());
        for (const std::string& token : {"<" + tag + " ", "<" + tag + ">", "</" + tag + ">"})
            WriteEntry(out, token);
    }
    for (const CText& attribute : TagAttributeNames)
        if (!attribute.IsEmpty()) WriteEntry(out, " " + std::string(attribute.GetText()) + "=");
    for (const char* token : {"\"", "'", "<@", "@@", "\r\n"}) WriteEntry(out, token);
    FreeTagDictionary();
}

// Store files as the store saves them: a user's scalar and array beside a variable of no user.
void WriteStoreSeeds(const fs::path& folder) {
    VariableHeapStore store(-1);
    std::unique_ptr<Variable> variable;
    store.SetScalarValue(&variable, "greeting", "visitor", "hello", 5);
    store.GetOrCreateArray(&variable, "rows", "visitor", 2, 2);
    for (int32_t row = 1; row <= 2; ++row)
        for (int32_t column = 1; column <= 2; ++column)
            store.SetArrayCell(variable.get(), row, column, "cell", 4);
    store.SetScalarValue(&variable, "counter", "", "42", 2);
    std::FILE* file = std::fopen((folder / "user-scalar-array").c_str(), "wb");
    if (file == nullptr) return;
    store.SaveVariables(file);
    std::fclose(file);
}

// The database actions' items read whole: the record-list round trip's seeds without the byte that picks
// the item there.
void WriteRecordItemSeeds(const fs::path& corpus, const fs::path& folder) {
    for (const fs::directory_entry& seed : fs::directory_iterator(corpus / "RecordListRoundTrip")) {
        std::ifstream in(seed.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.size() < 2) continue;
        std::ofstream(folder / seed.path().filename(), std::ios::binary)
            .write(bytes.data() + 1, bytes.size() - 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CORPUS OUTPUT\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1], output = argv[2];
    const fs::path storeSeeds = output / "seeds" / "VariableStoreFile";
    const fs::path recordSeeds = output / "seeds" / "DatabaseRecordItems";
    fs::create_directories(storeSeeds);
    fs::create_directories(recordSeeds);
    WriteTagDictionary(output / "tags.dict");
    WriteStoreSeeds(storeSeeds);
    WriteRecordItemSeeds(corpus, recordSeeds);
    return 0;
}
