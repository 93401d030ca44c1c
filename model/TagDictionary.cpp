/*
 * Loads the tag names and keyword tables from the string catalogue and files the names, with their
 * handlers, in a trie that is compacted once all are in. Lookups by word go through
 * BuildTagDictionaryOnce, which lets one thread build while others wait, and then walk the trie
 * without a lock. Handlers must be registered before the build, since the trie keeps its own copy
 * of each pointer.
 */
#include "model/TagDictionary.h"

#include "foundation/Ascii.h"
#include "foundation/FixedText.h"
#include "foundation/StringCatalogue.h"

#include <atomic>
#include <mutex>

std::array<CText, kTagNameCount> TagNameTable;
std::array<MetaTagHandler, kTagNameCount> MetaTagHandlerTable{};
TagTrieNode TagTrieRoot;

std::array<CText, 22> RequestVariableNames;
std::array<CText, 6> ErrorClassNames;
std::array<CText, 91> ConfigVariableNames;
std::array<CText, 94> TagAttributeNames;
std::array<CText, 3> DataSourceOptionNames;
std::array<CText, 1> ReferenceKeyword;

namespace {

// Set by the first build and never cleared: a build on first use happens once, and freeing the tables at
// exit never makes a reader rebuild the trie under another.
std::atomic<bool> dictionaryBuilt{false};
std::mutex firstBuild;

// Entry i of the table becomes catalogue text (group, i + 1); a missing text leaves it empty.
template <size_t N>
void LoadCatalogueTexts(std::array<CText, N>& table, int16_t group) {
    // Catalogue items count from 1, so entry 0 is item 1. A fresh text per pass keeps one entry's
    // characters out of the next.
    for (size_t i = 0; i < N; ++i) {
        CText255 text;
        LoadBuiltInString(group, static_cast<int16_t>(i + 1), text);
        table[i] = text;
    }
}

template <size_t N>
void FreeTexts(std::array<CText, N>& table) {
    for (CText& text : table) text.Free();
}

int32_t LowNibble(char c) {
    return UpperCaseTable[static_cast<unsigned char>(c)] & 15;
}

int32_t HighNibble(char c) {
    return (UpperCaseTable[static_cast<unsigned char>(c)] >> 4) & 15;
}

TagTrieNode& ChildOrNew(TagTrieNode& node, int32_t nibble) {
    std::unique_ptr<TagTrieNode>& slot = node.child[nibble];
    if (!slot) {
        slot = std::make_unique<TagTrieNode>();
        // Counts filled slots; CompactTagTrie relies on it to recognise single-child nodes and
        // leaves.
        ++node.childCount;
    }
    return *slot;
}

void ClearTagTrie(TagTrieNode& node) {
    for (std::unique_ptr<TagTrieNode>& slot : node.child) slot.reset();
    node.childCount = 0;
    node.entry.reset();
}

}  // namespace

void InsertTagTrieEntry(TagTrieNode& root, const CText& name, MetaTagHandler handler) {
    TagTrieNode* node = &root;
    const char* characters = name.GetText();
    // 'A' is 0x41, so it takes child 1 and then child 4; 'a' folds to the same path.
    for (uint32_t i = 0; i < name.GetCharacterCount(); ++i) {
        node = &ChildOrNew(*node, LowNibble(characters[i]));
        node = &ChildOrNew(*node, HighNibble(characters[i]));
    }
    node->entry = std::make_unique<TagTrieEntry>(TagTrieEntry{name, handler});
}

void CompactTagTrie(TagTrieNode& node) {
    std::unique_ptr<TagTrieNode>* onlyChild = nullptr;
    for (std::unique_ptr<TagTrieNode>& slot : node.child) {
        if (!slot) continue;
        // Children go first, so a chain has already shrunk to one leaf when its parent is
        // examined.
        CompactTagTrie(*slot);
        onlyChild = &slot;
    }
    // An entry moves up only from a sole child that is a leaf, into a node without an entry. With
    // just ABC and ABD stored, each entry rises to the node where their paths part and no further.
    if (node.childCount != 1 || node.entry || (*onlyChild)->childCount != 0) return;
    node.entry = std::move((*onlyChild)->entry);
    node.childCount = 0;
    onlyChild->reset();
}

const TagTrieEntry* FindTagEntry(const TagTrieNode& root, const char* word) {
    const TagTrieNode* node = &root;
    for (const char* c = word; c != nullptr && *c != '\0'; ++c) {
        const TagTrieNode* low = node->child[LowNibble(*c)].get();
        if (low == nullptr) break;
        const TagTrieNode* high = low->child[HighNibble(*c)].get();
        if (high == nullptr) {
            // The walk may stop between the two levels of a character, because compaction can
            // leave an entry on a low-nibble node.
            node = low;
            break;
        }
        node = high;
    }
    return node->entry.get();
}

const TagTrieEntry* FindTagEntry(const char* word) {
    BuildTagDictionaryOnce();
    return FindTagEntry(TagTrieRoot, word);
}

void BuildTagDictionary() {
    LoadCatalogueTexts(TagNameTable, kStringGroupTagNames);
    ClearTagTrie(TagTrieRoot);
    for (int32_t n = 0; n < kTagNameCount; ++n)
        InsertTagTrieEntry(TagTrieRoot, TagNameTable[n], MetaTagHandlerTable[n]);
    // Must follow the last insertion: a name added below a lifted entry would lead later walks
    // past that entry.
    CompactTagTrie(TagTrieRoot);

    LoadCatalogueTexts(RequestVariableNames, kStringGroupRequestVariables);
    LoadCatalogueTexts(ErrorClassNames, kStringGroupErrorClasses);
    LoadCatalogueTexts(ConfigVariableNames, kStringGroupConfigVariables);
    LoadCatalogueTexts(TagAttributeNames, kStringGroupTagAttributes);
    LoadCatalogueTexts(DataSourceOptionNames, kStringGroupDataSourceOptions);
    LoadCatalogueTexts(ReferenceKeyword, kStringGroupReferenceKeywords);
    // Set last, with release order, so a thread that sees true without the lock also sees the
    // filled tables and trie.
    dictionaryBuilt.store(true, std::memory_order_release);
}

void BuildTagDictionaryOnce() {
    if (dictionaryBuilt.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> lock(firstBuild);
    // Checked again under the lock, as another thread may have finished the build while this one
    // waited.
    if (!dictionaryBuilt.load(std::memory_order_relaxed)) BuildTagDictionary();
}

// The built flag stays set, so BuildTagDictionaryOnce does not refill these tables afterwards.
void FreeTagDictionary() {
    FreeTexts(TagNameTable);
    FreeTexts(RequestVariableNames);
    FreeTexts(ErrorClassNames);
    FreeTexts(ConfigVariableNames);
    FreeTexts(TagAttributeNames);
    FreeTexts(DataSourceOptionNames);
    FreeTexts(ReferenceKeyword);
}

int32_t LookupServerStatusValue(const ServerStatusValues& values, const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < kServerStatusItemCount; ++i)
        if (AsciiCompareNoCase(ServerStatusItemNames[i], name) == 0) return values[i];
    return -1;
}

void RefreshMemoryStatus(ServerStatusValues& values) {
    // Positions of ProcessSize and HeapSize in ServerStatusItemNames; they must move with that
    // list.
    constexpr int32_t kProcessSize = 23;
    constexpr int32_t kHeapSize = 24;
    values[kProcessSize] = 0;
    values[kHeapSize] = 0;
}
