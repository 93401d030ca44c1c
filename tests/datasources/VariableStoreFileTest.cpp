#include <gtest/gtest.h>

#include <cstdio>

#include "VariableTestSupport.h"

namespace {

std::string Save(VariableStore& store) {
    std::FILE* file = std::tmpfile();
    EXPECT_EQ(1, store.SaveVariables(file));
    std::string bytes;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
}

int32_t Load(VariableStore& store, const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    int32_t result = store.LoadVariables(file);
    std::fclose(file);
    return result;
}

TEST(VariableStoreFileTest, WritesTheDocumentedRecords) {
    ClockedStore store;
    store.clock = 7;
    store.SetScalarValue(nullptr, "n", "u", "ab", 2);
    EXPECT_EQ("0\nu\n-1\n7\n1\nn\n2\nab\n", Save(store));

    ClockedStore arrays;
    std::unique_ptr<Variable> copy;
    arrays.GetOrCreateArray(&copy, "a", "u", 2, 3);
    arrays.SetArrayCell(copy.get(), 2, 3, "z", 1);
    std::string expected = "0\nu\n-1\n0\n2\na\n2\n3\n";
    for (int cell = 0; cell < 11; ++cell) expected += "0\n\n";
    expected += "1\nz\n";
    EXPECT_EQ(expected, Save(arrays));
}

TEST(VariableStoreFileTest, SavedStoreLoadsBackByteIdentical) {
    ClockedStore store;
    store.clock = 12345;
    std::string awkward("line\nfeed\0nul\n", 14);
    store.SetScalarValue(nullptr, "text", "alice", awkward.data(), awkward.size());
    store.SetScalarValue(nullptr, "empty", "alice", nullptr, 0);
    store.SetUserTimeout("alice", 30);
    std::unique_ptr<Variable> copy;
    store.GetOrCreateArray(&copy, "rows", "bob", 2, 2);
    store.SetArrayCell(copy.get(), 0, 1, "Name", 4);
    store.SetArrayCell(copy.get(), 2, 2, awkward.data(), awkward.size());
    store.clock = 99;
    store.TouchUserReference("bob");
    std::string saved = Save(store);

    ClockedStore loaded;
    loaded.clock = 5000;
    ASSERT_EQ(1, Load(loaded, saved));
    EXPECT_EQ(saved, Save(loaded));
    EXPECT_EQ(30, loaded.GetUserTimeout("alice"));
    std::unique_ptr<Variable> text;
    loaded.GetVariable("text", "alice", &text);
    EXPECT_EQ(awkward, ValueOf(text.get()));
    // Loading does not refresh the last access: bob (99, not 5000) idles longer than 100 units.
    loaded.SetUserTimeout("bob", 96);
    loaded.clock = 5050;
    loaded.PurgeExpiredUsers();
    EXPECT_EQ(0, loaded.HasUserReference("bob"));
}

TEST(VariableStoreFileTest, LoadingKeepsExistingVariables) {
    ClockedStore source;
    source.SetScalarValue(nullptr, "v", "u", "new", 3);
    source.SetScalarValue(nullptr, "w", "u", "added", 5);
    ClockedStore target;
    target.SetScalarValue(nullptr, "v", "u", "old", 3);
    ASSERT_EQ(1, Load(target, Save(source)));
    std::unique_ptr<Variable> copy;
    target.GetVariable("v", "u", &copy);
    EXPECT_EQ("old", ValueOf(copy.get()));
    target.GetVariable("w", "u", &copy);
    EXPECT_EQ("added", ValueOf(copy.get()));
}

TEST(VariableStoreFileTest, DamagedFilesLoadNothing) {
    const std::string user = "0\nu\n-1\n7\n";
    const char* damaged[] = {
        "1\nn\n2\nab\n",                                     // a variable before any user reference
        "3\nu\n",                                            // unknown record kind
        "x\nu\n-1\n7\n",                                     // not a number
        "0\nu\n-1\n",                                        // user reference record cut short
        "0\nu\n-1\n7",                                       // no line feed after the last number
        "0\nu\n-1\n99999999999\n",                           // beyond 32 bits
        "0\nu\n-1\n7\n1\nn\n5\nab\n",                        // value longer than the bytes left
        "0\nu\n-1\n7\n1\nn\n-2\nab\n",                       // negative length
        "0\nu\n-1\n7\n2\na\n2000000000\n2000000000\n0\n\n",  // dimensions beyond the file
        "0\nu\n-1\n7\n2\na\n1\n1\n0\n\n0\n\n0\n\n",          // array cut short
        "0\nu\n-1\n7\n2\na\n-1\n1\n",                        // negative rows
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        ClockedStore store;
        EXPECT_EQ(0, Load(store, std::string(bytes)));
        EXPECT_EQ(0, store.CountUserReferences());
    }
    ClockedStore store;
    EXPECT_EQ(1, Load(store, ""));
    EXPECT_EQ(1, Load(store, user + "1\nn\n0\n\n"));
    EXPECT_EQ(1, store.CountVariables("u"));
    EXPECT_EQ(0, store.LoadVariables(nullptr));
}

}  // namespace
