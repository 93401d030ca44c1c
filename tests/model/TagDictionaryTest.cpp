/*
 * Checks the tag dictionary, the trie beneath it and the server status lookup against known names,
 * positions and handlers. The dictionary tests share global tables: a fixture fills two handler
 * slots, builds the dictionary, and afterwards frees it and clears the slots. The trie tests work
 * on local roots instead, inserting names, compacting and then looking words up. One test runs in
 * a fresh process, because it needs a dictionary that nothing has built yet.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "AppFileTestSupport.h"
#include "FreshProcess.h"
#include "model/TagDictionary.h"

namespace {

// Serves as a recognisable non-null handler: the tests compare its address and do not call it.
bool KeepTag(uint8_t, CText&, CTagIterator&, uint8_t*, int32_t*, uint8_t*, TRequestContext&) {
    return false;
}

// Changes ASCII capitals only, so the "@" and "/" in tag names pass through unchanged.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The dictionary built with a handler for @COL and @IF only, as an engine would fill the slots it serves.
class TagDictionary : public testing::Test {
  protected:
    void SetUp() override {
        // The slots are filled before the build because the build puts the handlers into the
        // entries; slot 1 belongs to @COL.
        MetaTagHandlerTable[1] = KeepTag;
        MetaTagHandlerTable[tag_number::kIf] = KeepTag;
        BuildTagDictionary();
    }
    void TearDown() override {
        // This may be the second free in a row, since one test frees the dictionary itself.
        FreeTagDictionary();
        MetaTagHandlerTable.fill(nullptr);
    }
};

TEST_F(TagDictionary, EveryNameIsTheCandidateOfItselfInAnyLetterCase) {
    for (const char* name : BuiltInTagNames) {
        for (const std::string& word : {std::string(name), Lower(name)}) {
            const TagTrieEntry* entry = FindTagEntry(word.c_str());
            ASSERT_NE(entry, nullptr) << word;
            EXPECT_EQ(Str(entry->name), name) << word;
        }
    }
}

// A lookup yields a candidate, not a proven match: "@COLX" gives the entry of "@COL". A caller
// that needs an exact name has to compare the entry's name with its word.
TEST_F(TagDictionary, WordsThatAreNoNameYieldNoCandidateOrAnotherName) {
    const struct {
        const char* word;
        const char* candidate;  // null: no entry at all
    } cases[] = {
        {"", nullptr},         {"@IFE", nullptr},  // a prefix shared by @IFEQUAL and @IFEMPTY
        {"@COLX", "@COL"},                         // continues past a name
        {"@CRYPTO", "@CRYPT"}, {"@IFEQUALS", "@IFEQUAL"},
    };
    for (const auto& c : cases) {
        const TagTrieEntry* entry = FindTagEntry(c.word);
        if (c.candidate == nullptr) {
            EXPECT_EQ(entry, nullptr) << c.word;
        } else {
            ASSERT_NE(entry, nullptr) << c.word;
            EXPECT_EQ(Str(entry->name), c.candidate) << c.word;
        }
    }
}

TEST_F(TagDictionary, EntriesCarryTheHandlerOfTheirTagNumber) {
    // A null handler is not a failed lookup: "FORM" has an entry, but its slot was left empty.
    // "/@IF" has a slot apart from that of "@IF", so it stays null too.
    const struct {
        const char* word;
        MetaTagHandler handler;
    } cases[] = {
        {"@col", KeepTag}, {"@If", KeepTag}, {"/@IF", nullptr}, {"@IFEQUAL", nullptr}, {"FORM", nullptr}};
    for (const auto& c : cases) {
        const TagTrieEntry* entry = FindTagEntry(c.word);
        ASSERT_NE(entry, nullptr) << c.word;
        EXPECT_EQ(entry->handler, c.handler) << c.word;
    }
}

TEST_F(TagDictionary, LoadsTheNameAndKeywordTablesByPosition) {
    EXPECT_EQ(Str(TagNameTable[0]), "FORM");
    EXPECT_EQ(Str(TagNameTable[tag_number::kVar]), "@VAR");
    EXPECT_EQ(Str(TagNameTable[tag_number::kIf]), "@IF");
    EXPECT_EQ(Str(TagNameTable[172]), "@CRYPT");
    EXPECT_EQ(Str(RequestVariableNames[21]), "SERVER_DIRECTORY_PATH");
    EXPECT_EQ(Str(ErrorClassNames[4]), "JavaScript");
    EXPECT_EQ(Str(ConfigVariableNames[24]), "Set-Cookie: Vessa_UserReference=<@USERREFERENCE>; path=/\r\n");
    EXPECT_EQ(Str(ConfigVariableNames[67]), "maxActions");
    // Position 68 is an empty placeholder; dropping it would shift "queryTimeout" and the names
    // after it.
    EXPECT_TRUE(ConfigVariableNames[68].IsEmpty());
    EXPECT_EQ(Str(ConfigVariableNames[69]), "queryTimeout");
    EXPECT_EQ(Str(ConfigVariableNames[90]), "monitorPassword");
    EXPECT_EQ(Str(TagAttributeNames[13]), "NUM");
    // "NUM" stands at both 13 and 91, so a name alone does not identify a position.
    EXPECT_EQ(Str(TagAttributeNames[91]), "NUM");
    EXPECT_EQ(Str(TagAttributeNames[93]), "SMART");
    EXPECT_EQ(Str(DataSourceOptionNames[2]), "SINGLETHREADED");
    EXPECT_EQ(Str(ReferenceKeyword[0]), "@__REF");
}

TEST_F(TagDictionary, FreeingEmptiesTheTablesButKeepsTheTrie) {
    FreeTagDictionary();
    EXPECT_TRUE(TagNameTable[1].IsEmpty());
    EXPECT_TRUE(TagAttributeNames[0].IsEmpty());
    ASSERT_NE(FindTagEntry("@COL"), nullptr);
    EXPECT_EQ(Str(FindTagEntry("@COL")->name), "@COL");
}

TEST_F(TagDictionary, RebuildingLeavesOneEntryPerName) {
    // SetUp has already built the dictionary with a handler here, so a null handler after the
    // second build shows that the old entry was replaced.
    MetaTagHandlerTable[1] = nullptr;
    BuildTagDictionary();
    EXPECT_EQ(FindTagEntry("@COL")->handler, nullptr);
    EXPECT_EQ(Str(FindTagEntry("@COLUMN")->name), "@COLUMN");
}

// A process that never built the dictionary builds it at the first lookup of any of its threads, once: every
// thread finds the same entry, with the handler the engine filled in, and the keyword tables are loaded.
TEST(TagDictionaryFirstUse, TheFirstLookupOfAnyThreadBuildsItOnce) {
    InFreshProcess([] {
        MetaTagHandlerTable[tag_number::kIf] = KeepTag;
        std::array<const TagTrieEntry*, 4> found{};
        std::vector<std::thread> readers;
        // Each thread writes its own array element, so no lock is needed. The captured reference
        // names that element, which outlives the loop step; the joins below must finish before the
        // results are read.
        for (const TagTrieEntry*& entry : found) readers.emplace_back([&entry] { entry = FindTagEntry("@if"); });
        for (std::thread& reader : readers) reader.join();
        ASSERT_NE(found[0], nullptr);
        EXPECT_EQ(found[0]->handler, KeepTag);
        for (const TagTrieEntry* entry : found) EXPECT_EQ(entry, found[0]);
        EXPECT_EQ(Str(ConfigVariableNames[67]), "maxActions");
    });
}

// A trie of its own, to see where compaction leaves the entries.
TEST(TagTrie, CompactionLiftsEntriesToTheirShallowestUniqueNode) {
    TagTrieNode root;
    InsertTagTrieEntry(root, CText("ab"), nullptr);
    // Both names run through "a" and "b", so "a" leads to two entries and can hold neither, which
    // is why looking up "a" gives null.
    InsertTagTrieEntry(root, CText("abcd"), nullptr);
    CompactTagTrie(root);
    const struct {
        const char* word;
        const char* candidate;
    } cases[] = {
        {"ab", "ab"},                       // keeps its own node: that node has a child
        {"abcd", "abcd"}, {"abc", "abcd"},  // the chain below "ab" collapsed into its first node
        {"abx", "ab"},                      // no branch for x: the walk stops at "ab"
        {"a", nullptr},
    };
    for (const auto& c : cases) {
        const TagTrieEntry* entry = FindTagEntry(root, c.word);
        if (c.candidate == nullptr) {
            EXPECT_EQ(entry, nullptr) << c.word;
        } else {
            ASSERT_NE(entry, nullptr) << c.word;
            EXPECT_EQ(Str(entry->name), c.candidate) << c.word;
        }
    }
}

TEST(TagTrie, ASingleNameCollapsesIntoTheRoot) {
    TagTrieNode root;
    InsertTagTrieEntry(root, CText("@X"), nullptr);
    CompactTagTrie(root);
    // With one name there is nothing to tell apart, so no branch remains and the letters survive
    // only in the entry's name.
    EXPECT_EQ(root.childCount, 0);
    ASSERT_NE(root.entry, nullptr);
    EXPECT_EQ(Str(root.entry->name), "@X");
}

TEST(TagTrie, ANameInsertedAgainInAnyCaseReplacesTheEarlierEntry) {
    TagTrieNode root;
    InsertTagTrieEntry(root, CText("@abc"), nullptr);
    // The later insert must win as a whole: its spelling and its handler both replace the earlier
    // ones.
    InsertTagTrieEntry(root, CText("@ABC"), KeepTag);
    CompactTagTrie(root);
    const TagTrieEntry* entry = FindTagEntry(root, "@Abc");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Str(entry->name), "@ABC");
    EXPECT_EQ(entry->handler, KeepTag);
}

TEST(ServerStatus, LooksItemsUpByNameIgnoringCase) {
    ServerStatusValues values{};
    // Each value encodes its index, so a result shows which item was found: 124 for "HEAPSIZE"
    // means item 24. Values from 100 up cannot be mistaken for the -1 of a failed lookup.
    for (int32_t i = 0; i < kServerStatusItemCount; ++i) values[i] = 100 + i;
    const struct {
        const char* name;
        int32_t value;
    } cases[] = {{"Version", 100}, {"numvarslocal", 129}, {"HEAPSIZE", 124}, {"Versio", -1},
                 {"", -1},         {nullptr, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(LookupServerStatusValue(values, c.name), c.value) << (c.name ? c.name : "null");
}

TEST(ServerStatus, RefreshingClearsOnlyTheMemoryItems) {
    ServerStatusValues values;
    // A non-zero fill makes clearing visible: items 23 and 24 must become 0 while the others keep
    // 7.
    values.fill(7);
    RefreshMemoryStatus(values);
    for (int32_t i = 0; i < kServerStatusItemCount; ++i)
        EXPECT_EQ(values[i], i == 23 || i == 24 ? 0 : 7) << ServerStatusItemNames[i];
}

}  // namespace
