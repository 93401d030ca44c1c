// fuzz-links: model foundation
// fuzz-fixtures: actions appfile builders convert db-specs editors
// fuzz-fixtures: external-actions external-backends flow-specs
// Reads arbitrary bytes as an application file the editor would open and writes every text property of every
// action back through the property layer, as find and replace do. Writing back the text read must leave the
// action equal, byte for byte in the file; a changed text must be read back as written, or refused whole.
// Its seeds are the application files of tests/fixtures and the editors' sweep file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ReadAsEditor.h"
#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"

namespace {

std::string Written(TQuerySpecification& specification) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&bytes, &size);
    if (stream == nullptr) abort();
    TDataFile file(stream);
    uint32_t position = 0;
    HeadRecord head;
    if (specification.Write(&file, position, head) != 0 || head.Write(file, position) != 0 ||
        file.Close() != 0)
        abort();
    std::string written(bytes, size);
    free(bytes);
    return written;
}

std::string Str(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetText(), text.GetCharacterCount());
}

// What the property walk shows of an action: every property and its text.
std::string PropertyTexts(TQuerySpecification& action) {
    std::string texts;
    int32_t id = 0;
    int32_t row = 0;
    for (int16_t status = action.FirstProperty(id, row); status == 0; status = action.NextProperty(id, row)) {
        CText text;
        action.GetProperty(text, id, row);
        texts += std::to_string(id) + ":" + std::to_string(row) + ":" +
                 std::to_string(text.GetCharacterCount()) + ":" + Str(text);
    }
    return texts;
}

// Every property of a copy of action takes text from change(read text); the copy is handed back.
template <class Change>
std::unique_ptr<TQuerySpecification> WithEveryProperty(const TQuerySpecification& action, Change change) {
    std::unique_ptr<TQuerySpecification> copy(action.Clone(nullptr));
    int32_t id = 0;
    int32_t row = 0;
    for (int16_t status = copy->FirstProperty(id, row); status == 0; status = copy->NextProperty(id, row)) {
        CText text;
        if (copy->GetProperty(text, id, row) != 0) continue;
        change(*copy, text, id, row);
    }
    return copy;
}

int PropertyCount(TQuerySpecification& action) {
    int count = 0;
    int32_t id = 0;
    int32_t row = 0;
    for (int16_t status = action.FirstProperty(id, row); status == 0; status = action.NextProperty(id, row)) ++count;
    return count;
}

// Setting a row's field rebuilds the text of the whole condition, so the check of every property is
// quadratic in an action's rows; a few bytes can declare thousands of rows. Larger actions are left to the
// file round-trip targets.
constexpr int kMostPropertiesChecked = 200;

void CheckAction(TQuerySpecification& action) {
    if (PropertyCount(action) > kMostPropertiesChecked) return;
    const std::string bytes = Written(action);
    const auto unchanged =
        WithEveryProperty(action, [](TQuerySpecification& copy, const CText& text, int32_t id, int32_t row) {
            copy.SetProperty(text, id, row);
        });
    if (!unchanged->IsEqual(action) || Written(*unchanged) != bytes) abort();
    // A replace that lengthens the text: the property then reads as written, or it kept its text; the old
    // text put back shows the action as it was (bytes after a field's NUL that the longer text took may
    // differ).
    const auto restored =
        WithEveryProperty(action, [](TQuerySpecification& copy, const CText& text, int32_t id, int32_t row) {
            CText longer = text;
            longer += "~";
            copy.SetProperty(longer, id, row);
            CText after;
            copy.GetProperty(after, id, row);
            if (Str(after) != Str(longer) && Str(after) != Str(text)) abort();
            copy.SetProperty(text, id, row);
        });
    if (PropertyTexts(*restored) != PropertyTexts(action)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    TQueryDocument document;
    if (!ReadAsEditor(data, size, document)) return 0;
    ActionTreeNode* root = document.GetRootNode();
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root)) {
        if (node->specification != nullptr) CheckAction(*node->specification);
    }
    return 0;
}
