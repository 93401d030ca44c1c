#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VariableTestSupport.h"

namespace {

class VariableStoreTest : public ::testing::Test {
  protected:
    // list: 3 rows (Apple, Pear, Plum) x 3 columns (Name, Price, Qty).
    void SetUp() override {
        std::unique_ptr<Variable> copy;
        ASSERT_EQ(1, store.GetOrCreateArray(&copy, "list", "u1", 3, 3));
        const char* cells[4][4] = {{"", "Name", "Price", "Qty"},
                                   {"r1", "apple", "1.5", "10"},
                                   {"r2", "pear", "2", "20"},
                                   {"r3", "plum", "3", "30"}};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                if (*cells[i][j] == '\0') continue;
                ASSERT_EQ(1, store.SetArrayCell(copy.get(), i, j, cells[i][j], strlen(cells[i][j])));
            }
        }
    }

    std::unique_ptr<Variable> Get(const char* name, const char* userReference = "u1") {
        std::unique_ptr<Variable> copy;
        store.GetVariable(name, userReference, &copy);
        return copy;
    }

    ClockedStore store;
};

TEST_F(VariableStoreTest, NamesAndUserReferencesIgnoreCaseAndAreCutTo39Characters) {
    ASSERT_EQ(1, store.SetScalarValue(nullptr, "Name", "User", "v", 1));
    EXPECT_EQ("v", ValueOf(Get("NAME", "user").get()));
    EXPECT_EQ("v", ValueOf(Get("name", "USER").get()));

    std::string longName(45, 'x');
    ASSERT_EQ(1, store.SetScalarValue(nullptr, longName.c_str(), "u", "w", 1));
    auto copy = Get(std::string(39, 'X').c_str(), "u");
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(std::string(39, 'x'), copy->Name());
    EXPECT_EQ("w", ValueOf(copy.get()));

    const std::string longUser = std::string(39, 'U') + "first";
    ASSERT_EQ(1, store.SetScalarValue(nullptr, "Name", longUser.c_str(), "z", 1));
    EXPECT_EQ("z", ValueOf(Get("name", (std::string(39, 'u') + "other").c_str()).get()));
    EXPECT_EQ(nullptr, Get("name", std::string(38, 'u').c_str()));
}

TEST_F(VariableStoreTest, IndexSelectsRowsColumnsAndCells) {
    struct Case {
        const char* name;
        int32_t kind;
        const char* content;  // scalar value or every cell
    };
    const Case cases[] = {
        {"list[2,*]", 2, ",Name,Price,Qty|r2,pear,2,20"},
        {"list[*,Price]", 2, ",Price|r1,1.5|r2,2|r3,3"},
        {"list[ *,\tPRICE ]", 2, ",Price|r1,1.5|r2,2|r3,3"},
        {"list[r3,*]", 2, ",Name,Price,Qty|r3,plum,3,30"},
        {"list[3,Price]", 1, "3"},
        {"list[r1,qty]", 1, "10"},
        {"list[0,2]", 1, "Price"},
        {"list[*,Nothing]", 2, ",|r1,r1|r2,r2|r3,r3"},  // no such column: column 0
        {"list[Nothing,*]", 2, ",Name,Price,Qty|,Name,Price,Qty"},
        {"list[9,*]", 2, ",,,|,,,"},  // beyond the rows: the shape, cells empty
        {"list[7]", 2, ",Name,Price,Qty|r1,apple,1.5,10|r2,pear,2,20|r3,plum,3,30"},
        {"list[*,*]", 2, ",Name,Price,Qty|r1,apple,1.5,10|r2,pear,2,20|r3,plum,3,30"},
        {"list[5,1]", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = Get(c.name);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(c.kind, copy->GetKind());
        EXPECT_EQ(c.kind == 1 ? ValueOf(copy.get()) : CellsOf(copy.get()), c.content);
    }
    EXPECT_EQ("list[2,*]", Get("LIST[2,*]")->Name());
    EXPECT_EQ(nullptr, Get("missing"));
}

TEST_F(VariableStoreTest, ScalarAddressedWithAnIndexFindsButGivesNoCopy) {
    store.SetScalarValue(nullptr, "s", "u1", "x", 1);
    std::unique_ptr<Variable> copy;
    EXPECT_EQ(1, store.GetVariable("s[1,1]", "u1", &copy));
    EXPECT_EQ(nullptr, copy);
}

TEST_F(VariableStoreTest, ArrayGrowsThroughItsWorkingCopy) {
    std::unique_ptr<Variable> copy;
    ASSERT_EQ(1, store.DeleteVariable("list", "u1"));
    ASSERT_EQ(1, store.GetOrCreateArray(&copy, "list", "u1", 0, 0));
    EXPECT_EQ(3, store.SetArrayCell(copy.get(), 1, 1, "a", 1));
    ASSERT_EQ(1, store.AppendColumn(copy.get()));
    ASSERT_EQ(1, store.AppendRow(copy.get()));
    EXPECT_EQ(1, store.SetArrayCell(copy.get(), 1, 1, "a", 1));
    EXPECT_EQ(3, store.SetArrayCell(copy.get(), 2, 1, "b", 1));
    EXPECT_EQ(3, store.SetArrayCell(copy.get(), 1, -1, "b", 1));

    auto stored = Get("list");
    EXPECT_EQ(",|,a", CellsOf(stored.get()));
    EXPECT_EQ(",|,a", CellsOf(copy.get()));
    // The stored cell and the copy's share one buffer.
    EXPECT_EQ(static_cast<const Array*>(stored.get())->GetCellData(1, 1),
              static_cast<const Array*>(copy.get())->GetCellData(1, 1));
}

// A row is written through the working copy as its cells would be one by one: the row and the columns it
// needs are appended, the copy and the stored array both hold it, and a copy taken before keeps its cells.
TEST_F(VariableStoreTest, ARowWrittenThroughACopyGrowsTheArrayAndLeavesEarlierCopiesAlone) {
    std::unique_ptr<Variable> rows;
    ASSERT_EQ(1, store.GetOrCreateArray(&rows, "rows", "u1", 0, 0));
    const std::string_view first[] = {"a", "b"};
    EXPECT_EQ(2u, store.SetArrayRow(rows.get(), 1, 1, first));
    auto before = Get("rows");
    const std::string_view second[] = {"c", "d", "e"};
    EXPECT_EQ(3u, store.SetArrayRow(rows.get(), 2, 1, second));
    const std::string_view changed[] = {"x"};
    EXPECT_EQ(1u, store.SetArrayRow(rows.get(), 1, 2, changed));
    EXPECT_EQ(",,,|,a,x,|,c,d,e", CellsOf(rows.get()));
    EXPECT_EQ(",,,|,a,x,|,c,d,e", CellsOf(Get("rows").get()));
    EXPECT_EQ(",,|,a,b", CellsOf(before.get()));
    // A copy of a selection writes nothing.
    auto row = Get("rows[1,]");
    EXPECT_EQ(0u, store.SetArrayRow(row.get(), 1, 1, first));
    EXPECT_EQ(",,,|,a,x,|,c,d,e", CellsOf(Get("rows").get()));
}

// The working copy of an array of many blocks of rows follows each row written through it, wherever the
// row lies and however the array grows for it: copy and stored array hold the same cells after every write,
// and a copy taken before the writes, sharing the blocks they change, keeps its cells.
TEST_F(VariableStoreTest, AWorkingCopyOfALargeArrayFollowsEveryRowWrittenThroughIt) {
    std::unique_ptr<Variable> rows;
    ASSERT_EQ(1, store.GetOrCreateArray(&rows, "large", "u1", 3000, 3));
    const std::unique_ptr<Variable> earlier = Get("large");
    const std::string earlierCells = CellsOf(earlier.get());
    struct Write {
        int32_t row, first;
        std::vector<std::string_view> cells;
    };
    const Write writes[] = {
        {1, 1, {"a", "b", "c"}},    {1500, 2, {"d"}}, {3000, 1, {"e", "f"}}, {3001, 1, {"g"}},
        {2000, 3, {"h", "i", "j"}}, {4, 0, {"k"}},    {3002, 2, {"l", "m"}}, {1, 1, {"n"}},
    };
    for (const Write& write : writes) {
        ASSERT_EQ(write.cells.size(), store.SetArrayRow(rows.get(), write.row, write.first, write.cells))
            << write.row;
        const auto* copy = static_cast<const Array*>(rows.get());
        const std::unique_ptr<Variable> stored = Get("large");
        ASSERT_EQ(CellsOf(rows.get()), CellsOf(stored.get())) << write.row;
        for (size_t i = 0; i < write.cells.size(); ++i)
            EXPECT_EQ(CellOf(copy, write.row, write.first + static_cast<int32_t>(i)), write.cells[i])
                << write.row;
    }
    EXPECT_TRUE(CellsOf(earlier.get()) == earlierCells) << "a write reached the earlier copy";
}

TEST_F(VariableStoreTest, WritingThroughOneCopyLeavesAnEarlierCopyUnchanged) {
    auto before = Get("list");
    auto writer = Get("list");
    ASSERT_EQ(1, store.SetArrayCell(writer.get(), 1, 1, "quince", 6));
    EXPECT_EQ("apple", CellOf(before.get(), 1, 1));
    EXPECT_EQ("quince", CellOf(writer.get(), 1, 1));
    EXPECT_EQ("quince", CellOf(Get("list").get(), 1, 1));
}

// Copies share the stored array's cells until one of them changes: each change stays with the copy made.
TEST_F(VariableStoreTest, ChangingACopyOfItsOwnLeavesTheStoredArrayAndOtherCopiesUnchanged) {
    const std::function<void(ArrayHeap&)> changes[] = {
        [](ArrayHeap& array) { array.SetCell(1, 1, "quince", 6); },
        [](ArrayHeap& array) { array.AppendRow(); },
        [](ArrayHeap& array) { array.AppendColumn(); },
        [](ArrayHeap& array) { array.Resize(1, 1); },
    };
    for (const auto& change : changes) {
        auto other = Get("list");
        auto copy = Get("list");
        change(static_cast<ArrayHeap&>(*copy));
        EXPECT_NE(CellsOf(Get("list").get()), CellsOf(copy.get()));
        EXPECT_EQ(CellsOf(Get("list").get()), CellsOf(other.get()));
        EXPECT_EQ("apple", CellOf(Get("list").get(), 1, 1));
        EXPECT_EQ(3u, static_cast<Array&>(*Get("list")).GetRows());
    }
}

TEST_F(VariableStoreTest, CopiesOfSelectionsCannotGrowOrWriteTheStoredArray) {
    auto row = Get("list[1,*]");
    EXPECT_EQ(0, store.AppendRow(row.get()));
    EXPECT_EQ(3, store.SetArrayCell(row.get(), 1, 1, "x", 1));
    auto scalar = Get("list[1,1]");
    EXPECT_EQ(0, store.AppendColumn(scalar.get()));
    EXPECT_EQ(3, store.SetArrayCell(scalar.get(), 1, 1, "x", 1));
    EXPECT_EQ(3u, static_cast<Array*>(Get("list").get())->GetRows());
}

TEST_F(VariableStoreTest, ResizingKeepsTheCellsThatStillFit) {
    std::unique_ptr<Variable> copy;
    ASSERT_EQ(1, store.GetOrCreateArray(&copy, "grid", "u1", 5, 3));
    auto array = static_cast<Array*>(copy.get());
    SetCellText(*array, 0, 0, "corner");
    ASSERT_EQ(1, store.StoreVariable(nullptr, *copy));
    ASSERT_EQ(1, store.GetOrCreateArray(&copy, "grid", "u1", 0, 0));
    EXPECT_EQ("corner", CellsOf(copy.get()));
    ASSERT_EQ(1, store.GetOrCreateArray(&copy, "grid", "u1", 1, 1));
    EXPECT_EQ("corner,|,", CellsOf(copy.get()));
    EXPECT_EQ(0, store.GetOrCreateArray(&copy, "grid[1,1]", "u1", 1, 1));
    // A scalar of the name is replaced by an array.
    store.SetScalarValue(nullptr, "s", "u1", "x", 1);
    ASSERT_EQ(1, store.GetOrCreateArray(&copy, "s", "u1", 1, 2));
    EXPECT_EQ(2, copy->GetKind());
}

TEST_F(VariableStoreTest, SetScalarValueResults) {
    store.SetScalarValue(nullptr, "s", "u1", "x", 1);
    struct Case {
        const char* name;
        int32_t result;
    };
    const Case cases[] = {
        {"s[1,1]", 4},         // index on a scalar
        {"list[2,Price]", 1},  // a cell by row number and column name
        {"list[4,1]", 3},      // outside
        {"list[*,1]", 3},      // all rows
        {"absent[1,1]", 2},    // index on a missing variable
        {"fresh", 1},          // a new scalar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, store.SetScalarValue(nullptr, c.name, "u1", "9", 1));
    }
    EXPECT_EQ("9", CellOf(Get("list").get(), 2, 2));
    EXPECT_EQ(nullptr, Get("absent"));
    // Without a usable index the array is replaced by a scalar.
    std::unique_ptr<Variable> copy;
    EXPECT_EQ(1, store.SetScalarValue(&copy, "list", "u1", "flat", 4));
    EXPECT_EQ("flat", ValueOf(copy.get()));
    EXPECT_EQ(1, Get("list")->GetKind());
}

// A scalar written again may take the new bytes into the cell of its value, but only while nothing else
// holds that cell: a copy made before a write keeps the value it was made with.
TEST_F(VariableStoreTest, AScalarWrittenAgainLeavesEveryEarlierCopyOfItsValueAlone) {
    // Shorter, as long, longer and shorter again than the value before.
    const std::string_view values[] = {"first", "ab", "xy", "xyz", "a"};
    for (const bool keepCopies : {false, true}) {
        std::vector<std::unique_ptr<Variable>> copies;
        for (const std::string_view value : values) {
            ASSERT_EQ(1, store.SetScalarValue(nullptr, "s", "u1", value.data(),
                                              static_cast<uint32_t>(value.size())));
            EXPECT_EQ(value, ValueOf(Get("s").get())) << keepCopies;
            if (keepCopies) copies.push_back(Get("s"));
        }
        for (size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(values[i], ValueOf(copies[i].get())) << i;
    }
}

TEST_F(VariableStoreTest, StoreVariableAsWritesWholeArraysRowsAndColumns) {
    auto row = Get("list[2,*]");
    SetCellText(*static_cast<Array*>(row.get()), 1, 1, "peach");
    EXPECT_EQ(1, store.StoreVariable(nullptr, *row));  // its own name list[2,*]
    EXPECT_EQ("peach", CellOf(Get("list").get(), 2, 1));

    auto column = Get("list[*,qty]");
    SetCellText(*static_cast<Array*>(column.get()), 3, 1, "33");
    EXPECT_EQ(1, store.StoreVariableAs(nullptr, "list[*,3]", "u1", *column));
    EXPECT_EQ("33", CellOf(Get("list").get(), 3, 3));

    // The shape must fit the addressed row or column.
    EXPECT_EQ(6, store.StoreVariableAs(nullptr, "list[1,*]", "u1", *column));
    EXPECT_EQ(6, store.StoreVariableAs(nullptr, "list[*,1]", "u1", *row));

    // A whole array replaces the stored cells and dimensions, under another user reference too.
    ArrayHeap small("ignored", "other", nullptr, 1, 1);
    SetCellText(small, 1, 1, "only");
    std::unique_ptr<Variable> copy;
    EXPECT_EQ(1, store.StoreVariableAs(&copy, "list", "u1", small));
    EXPECT_EQ(",|,only", CellsOf(copy.get()));
    EXPECT_EQ("list", copy->Name());
    EXPECT_EQ(",|,only", CellsOf(Get("list").get()));

    // A value of another kind replaces the variable.
    ScalarHeap text("t", "u1", nullptr, "abc", 3);
    EXPECT_EQ(1, store.StoreVariableAs(&copy, "list", "u1", text));
    EXPECT_EQ("abc", ValueOf(Get("list").get()));
    EXPECT_EQ(2, store.StoreVariableAs(nullptr, "bad[name", "u1", text));
}

TEST_F(VariableStoreTest, UpdateScalarWritesThroughACellCopy) {
    auto cell = Get("list[1,Price]");
    ASSERT_EQ(1, store.UpdateScalar(cell.get(), "7.25", 4));
    EXPECT_EQ("7.25", ValueOf(cell.get()));
    EXPECT_EQ("7.25", CellOf(Get("list").get(), 1, 2));

    store.SetScalarValue(nullptr, "s", "u1", "x", 1);
    auto scalar = Get("s");
    ASSERT_EQ(1, store.UpdateScalar(scalar.get(), "y", 1));
    EXPECT_EQ("y", ValueOf(Get("s").get()));

    auto rowCopy = Get("list[1,*]");
    EXPECT_EQ(0, store.UpdateScalar(rowCopy.get(), "z", 1));
    store.DeleteVariable("s", "u1");
    EXPECT_EQ(0, store.UpdateScalar(scalar.get(), "z", 1));
}

TEST_F(VariableStoreTest, UserReferencesExpireAfterTheirIdleTimeOut) {
    // 10 seconds are 11 clock units of 960 ms: a time-out never ends early.
    struct Case {
        int32_t timeoutSeconds;
        uint32_t touchedAt;
        uint32_t purgedAt;
        bool removed;
    };
    const Case cases[] = {
        {10, 100, 110, false},   {10, 100, 111, true},
        {0, 100, 100000, false}, {-1, 100, 100000, false},  // the store's default: none
        {10, 200, 100, true},                               // touched "after" now: idle for a very long time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeoutSeconds << " " << c.touchedAt << " " << c.purgedAt);
        ClockedStore timed;
        timed.SetUserTimeout("user", c.timeoutSeconds);
        timed.clock = c.touchedAt;
        timed.TouchUserReference("user");
        timed.clock = c.purgedAt;
        EXPECT_EQ(1, timed.PurgeExpiredUsers());
        EXPECT_EQ(c.removed ? 0 : 1, timed.HasUserReference("user"));
    }
    ClockedStore withDefault(10);
    withDefault.SetScalarValue(nullptr, "v", "a", "1", 1);
    withDefault.SetScalarValue(nullptr, "v", "b", "1", 1);
    withDefault.SetUserTimeout("b", 0);
    withDefault.clock = 11;
    withDefault.PurgeExpiredUsers();
    EXPECT_EQ(0, withDefault.HasUserReference("a"));
    EXPECT_EQ(1, withDefault.HasUserReference("b"));
    EXPECT_EQ(10, ClockedStore(-1).GetUserTimeout("none") == -1 ? 10 : 0);
}

// Names the variable it reads with its value.
struct NamingReader final : VariableReader {
    void Read(const Variable& variable) override { seen = variable.Name() + "=" + ValueOf(&variable); }
    std::string seen;
};

TEST_F(VariableStoreTest, AReadWithoutACopyFindsWhatAGetFindsAndKeepsItsUserAlive) {
    ClockedStore timed(10);  // 11 clock units
    timed.SetScalarValue(nullptr, "s", "u", "value", 5);
    std::unique_ptr<Variable> list;
    timed.GetOrCreateArray(&list, "list", "u", 2, 2);
    timed.SetArrayCell(list.get(), 2, 1, "cell", 4);
    const struct {
        const char* name;
        int32_t result;
        const char* seen;
    } cases[] = {
        {"S", 1, "s=value"}, {"LIST[2,1]", 1, "list[2,1]=cell"}, {"s[1,1]", 0, ""}, {"absent", 0, ""}};
    for (const auto& c : cases) {
        NamingReader reader;
        EXPECT_EQ(timed.ReadVariable(c.name, "U", reader), c.result) << c.name;
        EXPECT_EQ(reader.seen, c.seen) << c.name;
    }
    timed.clock = 100;
    NamingReader reader;
    timed.ReadVariable("s", "u", reader);
    timed.clock = 110;
    timed.PurgeExpiredUsers();
    EXPECT_EQ(1, timed.HasUserReference("u"));
    timed.clock = 111;
    timed.PurgeExpiredUsers();
    EXPECT_EQ(0, timed.ReadVariable("s", "u", reader));
}

TEST_F(VariableStoreTest, SeveralUserReferencesAndTheirHooks) {
    std::vector<std::string> events;
    auto created = [](void* data, const char* user, VariableStore*) {
        static_cast<std::vector<std::string>*>(data)->push_back(std::string("+") + user);
    };
    auto removed = [](void* data, const char* user, VariableStore*) {
        static_cast<std::vector<std::string>*>(data)->push_back(std::string("-") + user);
    };
    store.SetUserReferenceCreatedHook(created, &events);
    store.SetUserReferenceRemovedHook(removed, &events);
    store.SetScalarValue(nullptr, "a", "U2", "1", 1);
    store.SetScalarValue(nullptr, "b", "u2", "2", 1);
    store.SetUserTimeout("u3", 60);
    EXPECT_EQ(60, store.GetUserTimeout("U3"));
    EXPECT_EQ(-1, store.GetUserTimeout("u2"));
    EXPECT_EQ(3, store.CountUserReferences());
    EXPECT_EQ(2, store.CountVariables("u2"));
    EXPECT_EQ(3, store.CountAllVariables());
    EXPECT_EQ(nullptr, Get("a", "u1"));

    EXPECT_EQ(1, store.DeleteUserReference("U2"));
    EXPECT_EQ(0, store.DeleteUserReference("u2"));
    EXPECT_EQ(0, store.DeleteUserReference(nullptr));
    EXPECT_EQ(1, store.DeleteVariable("LIST", "u1"));
    EXPECT_EQ(0, store.DeleteVariable("list", "u1"));
    EXPECT_EQ(1, store.HasUserReference("u1"));  // an emptied user reference stays
    EXPECT_EQ(0, store.CountAllVariables());
    EXPECT_EQ((std::vector<std::string>{"+U2", "+u3", "-U2"}), events);
}

TEST_F(VariableStoreTest, VariablesByIndexFollowTableOrder) {
    // "a" and "b" hash to buckets 65 and 66; "list" to a later one.
    store.SetScalarValue(nullptr, "b", "u1", "2", 1);
    store.SetScalarValue(nullptr, "a", "u1", "1", 1);
    std::vector<std::string> names;
    std::unique_ptr<Variable> copy;
    for (int32_t i = 1; store.GetVariableByIndex(i, "u1", &copy) == 1; ++i) names.push_back(copy->Name());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "list"}), names);
    EXPECT_EQ(0, store.GetVariableByIndex(0, "u1", &copy));
    EXPECT_EQ(nullptr, copy);
}

// More names and user references than the look-up caches hold, read again and again in either case
// (misses too) while they are added and removed: every read finds exactly what is stored at that moment.
TEST_F(VariableStoreTest, ReadsStayExactWhileMoreNamesThanTheCacheHoldsComeAndGo) {
    const char* names[] = {"k", "k0", "k0x", "k1", "k2", "k3"};  // prefixes of each other too
    const char* users[] = {"u1", "u2"};
    std::map<std::string, std::string> stored;  // "user/name" -> value
    const auto expectStoredValues = [&](int round) {
        for (int repeat = 0; repeat < 2; ++repeat) {
            for (const char* user : users) {
                for (const char* name : names) {
                    const auto it = stored.find(std::string(user) + "/" + name);
                    std::string asked(name);
                    if (repeat == 1) std::transform(asked.begin(), asked.end(), asked.begin(), ::toupper);
                    NamingReader reader;
                    const int32_t found = store.ReadVariable(asked.c_str(), user, reader);
                    EXPECT_EQ(found, it != stored.end() ? 1 : 0) << round << " " << user << " " << name;
                    EXPECT_EQ(reader.seen, it != stored.end() ? std::string(name) + "=" + it->second : "")
                        << round << " " << user << " " << name;
                }
            }
        }
    };
    for (int round = 0; round < 12; ++round) {
        expectStoredValues(round);
        const char* user = users[round % 2];
        const char* name = names[round % 6];
        const std::string key = std::string(user) + "/" + name;
        if (stored.count(key)) {
            ASSERT_EQ(1, store.DeleteVariable(name, user));
            stored.erase(key);
        } else {
            const std::string value = "v" + std::to_string(round);
            ASSERT_EQ(1, store.SetScalarValue(nullptr, name, user, value.c_str(), value.size()));
            stored[key] = value;
        }
        if (round == 7) {
            ASSERT_EQ(1, store.DeleteUserReference("u2"));
            std::erase_if(stored, [](const auto& entry) { return entry.first.starts_with("u2/"); });
        }
    }
    expectStoredValues(12);
}

// A reader that keeps what it read relies on the change count moving with every operation that may change
// what a read finds, and on nothing else moving it.
TEST_F(VariableStoreTest, EveryChangeMovesTheChangeCountAndReadsLeaveIt) {
    store.SetScalarValue(nullptr, "s", "u1", "v", 1);
    std::unique_ptr<Variable> list = Get("list"), cell = Get("list[1,1]");
    std::FILE* saved = std::tmpfile();
    ASSERT_NE(saved, nullptr);
    const struct {
        const char* operation;
        bool changes;
        std::function<void()> run;
    } cases[] = {
        {"SetScalarValue", true, [&] { store.SetScalarValue(nullptr, "s", "u1", "w", 1); }},
        {"StoreVariableAs", true, [&] { store.StoreVariableAs(nullptr, "t", "u1", *Get("s")); }},
        {"StoreVariable", true, [&] { store.StoreVariable(nullptr, *Get("s")); }},
        {"GetOrCreateArray", true, [&] { store.GetOrCreateArray(nullptr, "grid", "u2", 1, 1); }},
        {"UpdateScalar", true, [&] { store.UpdateScalar(cell.get(), "x", 1); }},
        {"SetArrayCell", true, [&] { store.SetArrayCell(list.get(), 2, 2, "y", 1); }},
        {"AppendRow", true, [&] { store.AppendRow(list.get()); }},
        {"AppendColumn", true, [&] { store.AppendColumn(list.get()); }},
        {"SetUserTimeout", true, [&] { store.SetUserTimeout("u3", 5); }},
        {"DeleteVariable", true, [&] { store.DeleteVariable("t", "u1"); }},
        {"DeleteUserReference", true, [&] { store.DeleteUserReference("u3"); }},
        {"PurgeExpiredUsers", true, [&] { store.PurgeExpiredUsers(); }},
        {"GetVariable", false, [&] { Get("s"); }},
        {"ReadVariable", false,
         [&] {
             NamingReader reader, cellReader;
             store.ReadVariable("s", "u1", reader);
             store.ReadVariable("list[1,1]", "u1", cellReader);
         }},
        {"GetVariableByIndex", false, [&] { store.GetVariableByIndex(1, "u1", nullptr); }},
        {"TouchUserReference", false, [&] { store.TouchUserReference("u1"); }},
        {"SaveVariables", false, [&] { store.SaveVariables(saved); }},
        {"LoadVariables", true, [&] { std::rewind(saved), store.LoadVariables(saved); }},
        {"counts", false,
         [&] { store.CountAllVariables(), store.CountVariables("u1"), store.HasUserReference("u1"); }},
    };
    for (const auto& c : cases) {
        const uint64_t before = store.GetChangeCount();
        c.run();
        EXPECT_EQ(store.GetChangeCount() != before, c.changes) << c.operation;
    }
    EXPECT_NE(store.GetChangeCount(), 0u);
    std::fclose(saved);
}

TEST(VariableStoreSerialTest, CountsUpFromZero) {
    VariableHeapStore store(-1);
    EXPECT_EQ(0, store.NextSerial());
    EXPECT_EQ(1, store.NextSerial());
    EXPECT_EQ(2, store.NextSerial());
}

TEST(ArrayHeapTest, CellsOutsideReadEmptyAndRefuseWrites) {
    ArrayHeap array("a", "u", nullptr, 2, 3);
    EXPECT_EQ(0u, array.GetCellLength(2, 3));
    EXPECT_EQ(nullptr, array.GetCellData(3, 1));
    EXPECT_EQ(3, array.SetCell(2, 4, "x", 1));
    EXPECT_EQ(1, array.AppendColumn());
    EXPECT_EQ(1, array.SetCell(2, 4, "x", 1));
    EXPECT_EQ("x", CellOf(&array, 2, 4));
}

// Enough rows for several blocks of the grid at every width used, so that appending, relaying out for a
// wider row and resizing all cross block boundaries.
TEST(ArrayHeapTest, CellsKeepTheirPlaceAsManyRowsAndColumnsComeAndGo) {
    const auto text = [](uint32_t i, uint32_t j) { return std::to_string(i) + "." + std::to_string(j); };
    ArrayHeap array("a", "u", nullptr, 0, 2);
    for (uint32_t i = 1; i <= 1500; ++i) {
        ASSERT_EQ(1, array.AppendRow());
        for (uint32_t j = 0; j <= 2; ++j) SetCellText(array, i, j, text(i, j).c_str());
    }
    const ArrayHeap before(array);
    // Cells up to row and column `filled` hold their own text; every other cell is empty.
    const auto expectCells = [&](const Array& grid, uint32_t rows, uint32_t columns, uint32_t filledRows,
                                 uint32_t filledColumns) {
        ASSERT_EQ(rows, grid.GetRows());
        ASSERT_EQ(columns, grid.GetColumns());
        for (uint32_t i = 0; i <= rows; ++i) {
            for (uint32_t j = 0; j <= columns; ++j) {
                const bool filled = i >= 1 && i <= filledRows && j <= filledColumns;
                ASSERT_EQ(filled ? text(i, j) : "", CellOf(&grid, i, j)) << i << "," << j;
            }
        }
    };
    expectCells(array, 1500, 2, 1500, 2);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(1, array.AppendColumn());
    expectCells(array, 1500, 5, 1500, 2);
    ASSERT_TRUE(array.Resize(700, 1));
    expectCells(array, 700, 1, 700, 1);
    ASSERT_TRUE(array.Resize(1300, 3));
    expectCells(array, 1300, 3, 700, 1);
    ASSERT_EQ(1, array.AppendRow());
    expectCells(array, 1301, 3, 700, 1);
    expectCells(before, 1500, 2, 1500, 2);
}

// Cells written one after another share slabs: each must keep its own bytes and outlive its array as long as
// something refers to it (the sanitizers catch a slab freed too early or never).
TEST(ArrayHeapTest, WrittenCellsKeepTheirBytesAndOutliveTheirArray) {
    // Lengths around the largest cell a slab takes (a 12-byte header, the bytes and a NUL in 512).
    const uint32_t lengths[] = {0, 1, 7, 499, 500, 5000};
    const uint32_t columns = std::size(lengths);
    const auto value = [&](uint32_t i, uint32_t j) {
        std::string text(lengths[j - 1], static_cast<char>('a' + (i + j) % 26));
        const std::string row = std::to_string(i);
        return text.replace(0, std::min(text.size(), row.size()), row, 0, text.size());
    };
    auto array = std::make_unique<ArrayHeap>("a", "u", nullptr, 40, columns);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass lets go of every cell of the first
        for (uint32_t i = 1; i <= 40; ++i) {
            for (uint32_t j = 1; j <= columns; ++j) {
                std::string text = value(i, j);
                if (pass == 0) text += "x";
                ASSERT_EQ(1, array->SetCell(i, j, text.data(), static_cast<uint32_t>(text.size())));
            }
        }
    }
    const CellRef kept = array->CellAt(40, 2);
    auto copy = std::make_unique<ArrayHeap>(*array);
    array.reset();
    for (uint32_t i = 1; i <= 40; ++i) {
        for (uint32_t j = 1; j <= columns; ++j) {
            ASSERT_EQ(value(i, j), CellOf(copy.get(), i, j)) << i << "," << j;
            if (lengths[j - 1] > 0) {
                EXPECT_EQ('\0', copy->GetCellData(i, j)[lengths[j - 1]]);
            }
        }
    }
    copy.reset();
    EXPECT_EQ(value(40, 2), std::string(kept.Data(), kept.Length()));
}

TEST(ArrayHeapTest, FindsNamesOfTheSameLengthIgnoringCase) {
    ArrayHeap array("a", "u", nullptr, 1, 2);
    SetCellText(array, 0, 1, "price ");
    SetCellText(array, 0, 2, "PRICE");
    EXPECT_EQ(2, FindColumnIndex(array, "price"));
    EXPECT_EQ(0, FindRowIndex(array, "price"));
    EXPECT_EQ(-1, FindRowIndex(array, nullptr));
}

// An array of another kind than the store's: its cells are read through the array interface only.
class ForeignArray : public Array {
  public:
    explicit ForeignArray(const ArrayHeap& cells)
        : Array("f", "u", nullptr, cells.GetRows(), cells.GetColumns()), cells_(cells) {}
    const char* GetCellData(int32_t row, int32_t column) const override {
        return cells_.GetCellData(row, column);
    }
    uint32_t GetCellLength(int32_t row, int32_t column) const override {
        return cells_.GetCellLength(row, column);
    }
    int32_t AssignFrom(const Array&, int32_t, int32_t) override { return 3; }
    int32_t SetCellFromScalar(int32_t, int32_t, const Scalar&) override { return 3; }
    int32_t SetCell(int32_t, int32_t, const char*, uint32_t) override { return 3; }
    void ResizeStorage() override {}
    void Dump() const override {}

  private:
    ArrayHeap cells_;
};

// A copy of a selection and an assignment of the same selection take the same cells, from the store's
// arrays (shared) and from any other array (copied); an assignment into the wrong shape changes nothing.
TEST(ArrayHeapTest, SelectionsAndAssignmentsTakeTheSameCellsFromEveryKindOfArray) {
    ArrayHeap heap("a", "u", nullptr, 2, 2);
    const char* cells[3][3] = {{"", "A", "B"}, {"r1", "a1", "b1"}, {"r2", "a2", "b2"}};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) SetCellText(heap, i, j, cells[i][j]);
    const ForeignArray foreign(heap);
    const struct {
        int32_t row, column;              // the selection
        int32_t assignRow, assignColumn;  // the same selection as an assignment names it
        uint32_t rows, columns;
        const char* expected;
    } cases[] = {
        {-1, -1, -1, -1, 2, 2, ",A,B|r1,a1,b1|r2,a2,b2"},
        {-1, 2, 0, 2, 2, 1, ",B|r1,b1|r2,b2"},
        {2, -1, 2, 0, 1, 2, ",A,B|r2,a2,b2"},
    };
    for (const Array* source : {static_cast<const Array*>(&heap), static_cast<const Array*>(&foreign)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(source == &heap ? "heap " : "foreign ") + c.expected);
            const ArrayHeap copy(*source, c.row, c.column);
            EXPECT_EQ(c.expected, CellsOf(&copy));
            ArrayHeap assigned("t", "u", nullptr, c.rows, c.columns);
            EXPECT_EQ(1, assigned.AssignFrom(*source, c.assignRow, c.assignColumn));
            EXPECT_EQ(c.expected, CellsOf(&assigned));
        }
        ArrayHeap wrongShape("t", "u", nullptr, 3, 2);
        EXPECT_EQ(3, wrongShape.AssignFrom(*source, -1, -1));
        EXPECT_EQ(",,|,,|,,|,,", CellsOf(&wrongShape));
    }
    // The store's cells are shared, not copied.
    EXPECT_EQ(heap.GetCellData(1, 1), ArrayHeap(heap, -1, -1).GetCellData(1, 1));
}

TEST(ArrayHeapTest, ToTextJoinsDataCellsWithTheirAffixes) {
    ArrayHeap array("a", "u", nullptr, 1, 2);
    SetCellText(array, 0, 1, "header");
    SetCellText(array, 1, 1, "a");
    array.SetCell(1, 2, "b\0c", 3);
    std::string text;
    ASSERT_EQ(1, array.ToText(text, "R", "S", "P", "Q"));
    EXPECT_EQ(std::string("RPaQPb\0\0QS", 10), text);
    ASSERT_EQ(1, array.ToText(text, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string("ab\0\0", 4), text);
}

}  // namespace
