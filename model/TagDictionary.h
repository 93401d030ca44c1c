#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/TagNames.h"
#include "foundation/Text.h"

class CTagIterator;
class TRequestContext;

// The vocabulary of the meta-tag language: the tag names by number, the handler the run-time engine
// registers for each, a case-insensitive lookup trie over the names, and the keyword tables the engine
// reads by position. Built once, on first use by any thread, only read afterwards, released at exit.

// A tag handler of the run-time engine. The dictionary stores handlers but never calls them; the tag
// expansion calls the handler of a confirmed tag with the scanner standing at the tag and answers true
// when the handler replaced the tag by output.
using MetaTagHandler = bool (*)(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                                int32_t* bodyText, uint8_t* sqlEncode, TRequestContext& context);

// Tag numbers (positions in TagNameTable) that the scanner and other code refer to.
namespace tag_number {
inline constexpr int32_t kVar = 2;
inline constexpr int32_t kIf = 23;
inline constexpr int32_t kIfEqual = 24;
inline constexpr int32_t kIfEmpty = 25;
inline constexpr int32_t kElse = 26;
inline constexpr int32_t kCloseIf = 27;
inline constexpr int32_t kEndIf = 28;
inline constexpr int32_t kCloseIfEqual = 29;
inline constexpr int32_t kElseIf = 119;
inline constexpr int32_t kElseIfEmpty = 120;
inline constexpr int32_t kElseIfEqual = 121;
}  // namespace tag_number

// Entry n is the name of tag n, loaded from the string catalogue; empty until the dictionary is built
// and after it is freed.
extern std::array<CText, kTagNameCount> TagNameTable;

// Entry n is the handler of tag n, or null. Every slot starts empty; the run-time engine fills the slots
// of the names it serves before BuildTagDictionary copies them into the trie.
extern std::array<MetaTagHandler, kTagNameCount> MetaTagHandlerTable;

// A tag name as stored (its letter case kept) with its handler.
struct TagTrieEntry {
    CText name;
    MetaTagHandler handler = nullptr;
};

// A node of the lookup trie. Every character of a name takes two levels: the low nibble of its
// UpperCaseTable entry first, then the high nibble. A node owns its children and its entry.
struct TagTrieNode {
    std::array<std::unique_ptr<TagTrieNode>, 16> child;
    int32_t childCount = 0;
    std::unique_ptr<TagTrieEntry> entry;
};

// The root of the process's trie; it lives (and owns the trie) until the process ends.
extern TagTrieNode TagTrieRoot;

// Keyword tables, filled from the string catalogue in index order and read by position.
extern std::array<CText, 22> RequestVariableNames;
extern std::array<CText, 6> ErrorClassNames;
extern std::array<CText, 91> ConfigVariableNames;  // position 68 holds no text
extern std::array<CText, 94> TagAttributeNames;
extern std::array<CText, 3> DataSourceOptionNames;
extern std::array<CText, 1> ReferenceKeyword;

// Loads the name and keyword tables and builds the trie from the names and MetaTagHandlerTable. A
// second build starts from an empty trie.
void BuildTagDictionary();

// Builds the dictionary unless it was built before; safe to call from any thread. Readers of the tables
// call it first; FindTagEntry(word) does.
void BuildTagDictionaryOnce();

// Empties the name and keyword tables; the trie stays until the process ends.
void FreeTagDictionary();

// Files name with handler under root; a name that folds to the path of an earlier one replaces it.
void InsertTagTrieEntry(TagTrieNode& root, const CText& name, MetaTagHandler handler);

// Collapses every single-child chain that ends in an entry up to the first node that has a second child
// or an entry of its own, bottom-up, node included.
void CompactTagTrie(TagTrieNode& node);

// The candidate entry for word: the entry of the node where the walk over the word's folded characters
// stops, or null. Compaction places entries above the end of their path, so a caller accepts the
// candidate only after comparing the whole word with its name.
const TagTrieEntry* FindTagEntry(const TagTrieNode& root, const char* word);
// The same in the process's trie, built first when it has not been.
const TagTrieEntry* FindTagEntry(const char* word);

// The item names of the server-status tag; the engine keeps one value per item in this order.
inline constexpr int32_t kServerStatusItemCount = 30;
inline constexpr const char* ServerStatusItemNames[kServerStatusItemCount] = {
    "Version",        "ProcessID",       "UpTime",        "ActiveQryThr",    "AvgQryProcTime",
    "LstQryProcTime", "DataSrcCount",    "NumQryServed",  "MinQryProcTime",  "MaxQryProcTime",
    "AvgQryReadTime", "AvgQryWriteTime", "NumAFRead",     "AvgAFReadTime",   "AvgAFSize",
    "QryThrCount",    "ActiveDataSrc",   "NumQryKilled",  "TotlTripRdBytes", "TotlTripRdFiles",
    "TotlTripRdTime", "NumCachedDocs",   "NumCachedIncl", "ProcessSize",     "HeapSize",
    "NumTripBadConn", "NumUsersShared",  "NumVarsShared", "NumUsersLocal",   "NumVarsLocal",
};
using ServerStatusValues = std::array<int32_t, kServerStatusItemCount>;

// The value of the item named name (ASCII case ignored); -1 when name is null or names no item.
int32_t LookupServerStatusValue(const ServerStatusValues& values, const char* name);

// Sets the process-size and heap-size items to 0.
void RefreshMemoryStatus(ServerStatusValues& values);
