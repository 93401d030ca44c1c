/*
 * Checks an array of fixed-size records kept in a growable byte buffer, both through the typed
 * CRecordArray and through its untyped base CDynamicArray. Tests build arrays with MakeArray,
 * change them, and compare the ids that are left. Three sizes have to stay in step: the record
 * count, the element capacity and the capacity of the buffer in bytes. Operations report the index
 * they worked on, or -1 when refused, and a refusal must leave the contents unchanged.
 */
#include "foundation/DynamicArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Record {
    int32_t id;
    char name[12];
};

Record MakeRecord(int32_t id) {
    // Zeroes the name first, so the bytes behind the text written by snprintf are defined too.
    Record record{id, {}};
    // Cuts the text to 11 characters and a terminator, which shortens the names of ids with five
    // or more digits.
    std::snprintf(record.name, sizeof record.name, "record %d", id);
    return record;
}

using Records = CRecordArray<Record>;

std::vector<int32_t> Ids(const Records& array) {
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < array.GetCount(); ++i) ids.push_back(array.ElementAt(i)->id);
    return ids;
}

// Adds one record at a time, so the capacity follows the growth steps of Add: five ids end with
// room for eight.
Records MakeArray(std::initializer_list<int32_t> ids) {
    Records array;
    for (int32_t id : ids) array.Add(MakeRecord(id));
    return array;
}

// An array whose byte buffer refuses to grow beyond a limit, to reach the paths where no room is made.
class LimitedArray : public CDynamicArray {
  public:
    LimitedArray(uint32_t recordSize, uint32_t byteLimit) : CDynamicArray(recordSize), byteLimit(byteLimit) {}
    // The limit is in bytes, not records. Growth in the base class reaches this override because
    // the function is virtual.
    bool SetCapacity(uint32_t n) override { return n <= byteLimit && CDynamicArray::SetCapacity(n); }

  private:
    uint32_t byteLimit;
};

TEST(DynamicArrayTest, ElementCapacityGrowsByFourAfterASingleFirstRecord) {
    Records array;
    // Room for one record, then for four, then four more whenever the array is full: the fifth
    // record brings 8 and the ninth 12.
    const uint32_t expected[] = {1, 4, 4, 4, 8, 8, 8, 8, 12};
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(array.Add(MakeRecord(i)), static_cast<int32_t>(i));
        EXPECT_EQ(array.GetElementCapacity(), expected[i]) << "after record " << i + 1;
        EXPECT_EQ(array.GetCount(), i + 1);
        EXPECT_EQ(array.GetLength(), (i + 1) * sizeof(Record));
    }
}

TEST(DynamicArrayTest, SetElementCapacityKeepsSmallShrinksAndRefusesNoChange) {
    CDynamicArray array(10);
    // The steps build on each other, since the result depends on the capacity already held. With
    // room for 8, a request for 6 succeeds without a change, 4 returns false, and 3 shrinks to 4.
    const struct {
        uint32_t request;
        bool result;
        uint32_t elementCapacity;
    } steps[] = {{0, true, 0}, {1, true, 1},  {2, true, 4}, {5, true, 8},
                 {6, true, 8}, {4, false, 8}, {3, true, 4}, {0, false, 4}};
    for (const auto& step : steps) {
        EXPECT_EQ(array.SetElementCapacity(step.request), step.result) << step.request;
        EXPECT_EQ(array.GetElementCapacity(), step.elementCapacity) << step.request;
        EXPECT_GE(array.GetCapacity(), step.elementCapacity * 10u);
    }
}

TEST(DynamicArrayTest, LargeArraysGrowByHalfTheirElementCapacity) {
    CDynamicArray array(16);
    // A request that is itself a multiple of four moves on to the next one, so 4096 gives 4100.
    // These 4100 records of 16 bytes take 65600 bytes, just past 64 KiB, and from there 4101 gives
    // 4100 * 1.5 = 6150 and 6151 gives 9225.
    const struct {
        uint32_t request;
        uint32_t elementCapacity;
    } steps[] = {
        {4096, 4100},  // 4-record steps while the records take less than 64 KiB
        {4101, 6150},  // beyond, at least half again
        {6151, 9225},  //
        {3, 4},        // an explicit shrink stays exact
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(array.SetElementCapacity(step.request)) << step.request;
        EXPECT_EQ(array.GetElementCapacity(), step.elementCapacity) << step.request;
        EXPECT_GE(array.GetCapacity(), step.elementCapacity * 16u);
    }
    // After the shrink the byte buffer is exactly 4 records of 16 bytes.
    EXPECT_EQ(array.GetCapacity(), 64u);
}

TEST(DynamicArrayTest, AppendingNeverHandsStorageBack) {
    Records array;
    uint32_t capacity = 0;
    int reallocations = 0;
    for (int32_t i = 0; i < 100'000; ++i) {
        ASSERT_EQ(array.Add(MakeRecord(i)), i);
        ASSERT_GE(array.GetCapacity(), capacity) << "record " << i;
        ASSERT_GE(array.GetElementCapacity(), array.GetCount());
        // Counts the appends that changed the byte capacity; the comparison adds 1 or 0.
        reallocations += array.GetCapacity() != capacity;
        capacity = array.GetCapacity();
    }
    // 4-record steps while small, then a handful of proportional ones.
    EXPECT_LT(reallocations, 150);
    EXPECT_EQ(array.ElementAt(99'999)->id, 99'999);
    EXPECT_STREQ(array.ElementAt(54'321)->name, "record 5432");  // the name is cut to its 12 bytes
}

TEST(DynamicArrayTest, InsertAndRemoveShiftTheTail) {
    Records array = MakeArray({1, 2, 3});
    // An index beyond the end appends, and the returned index is where the record really went: 3,
    // not 100.
    EXPECT_EQ(array.InsertAt(100, MakeRecord(4)), 3);
    EXPECT_EQ(array.Prepend(MakeRecord(0)), 0);
    EXPECT_EQ(array.InsertAt(2, MakeRecord(9)), 2);
    EXPECT_EQ(Ids(array), (std::vector<int32_t>{0, 1, 9, 2, 3, 4}));

    // Each removal shifts the later indexes down: after 9 and 0 are gone, index 3 is the last
    // record, 4.
    EXPECT_EQ(array.RemoveAt(2), 2);
    EXPECT_EQ(array.RemoveAt(0), 0);
    EXPECT_EQ(array.RemoveAt(3), 3);
    EXPECT_EQ(Ids(array), (std::vector<int32_t>{1, 2, 3}));

    Record copy{};
    EXPECT_EQ(array.GetAt(1, copy), 1);
    EXPECT_STREQ(copy.name, "record 2");
    EXPECT_EQ(array.SetAt(1, MakeRecord(7)), 1);
    EXPECT_EQ(Ids(array), (std::vector<int32_t>{1, 7, 3}));
}

TEST(DynamicArrayTest, IndexesAtOrBeyondTheCountAreRefused) {
    Records array = MakeArray({1, 2, 3});
    Record record = MakeRecord(5);
    // Index 3 is the first one past the end. Unlike InsertAt, these calls do not clamp it.
    for (uint32_t index : {3u, 4u, 1000u}) {
        EXPECT_EQ(array.RemoveAt(index), -1) << index;
        EXPECT_EQ(array.GetAt(index, record), -1) << index;
        EXPECT_EQ(array.SetAt(index, record), -1) << index;
        EXPECT_EQ(array.ElementAt(index), nullptr) << index;
    }
    // The base class takes raw pointers, so a null record can be passed through it.
    CDynamicArray& bytes = array;
    EXPECT_EQ(bytes.SetAt(0, nullptr), -1);
    EXPECT_EQ(bytes.GetAt(0, nullptr), -1);
    EXPECT_EQ(Ids(array), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(record.id, 5);
    // A record size of zero leaves nothing to store, and Add refuses.
    EXPECT_EQ(CDynamicArray(0).Add("x"), -1);
}

TEST(DynamicArrayTest, RemoveAllReleasesTheStorage) {
    Records empty;
    EXPECT_EQ(empty.RemoveAll(), 0u);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetCapacity(), 0u);

    Records array = MakeArray({1, 2, 3, 4, 5});
    EXPECT_EQ(array.RemoveAll(), 5u);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetElementCapacity(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
    // Growth starts over with room for a single record after the storage was released.
    EXPECT_EQ(array.Add(MakeRecord(8)), 0);
    EXPECT_EQ(array.GetElementCapacity(), 1u);

    // Byte-level changes of the buffer keep the count in step.
    array.Clear();
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.ElementAt(0), nullptr);
}

TEST(DynamicArrayTest, RecordsTakenFromTheArrayItselfSurviveGrowth) {
    Records array = MakeArray({1});
    for (int i = 0; i < 40; ++i) {
        // The argument refers into the array's own buffer. Growing may move that buffer, and
        // Prepend also shifts the bytes being read, so the record must be saved before either
        // happens.
        ASSERT_GE(array.Add(*array.ElementAt(array.GetCount() - 1)), 0);
        ASSERT_GE(array.Prepend(*array.ElementAt(0)), 0);
    }
    EXPECT_EQ(array.GetCount(), 81u);
    for (uint32_t i = 0; i < array.GetCount(); ++i) EXPECT_STREQ(array.ElementAt(i)->name, "record 1");
    EXPECT_EQ(array.SetAt(0, *array.ElementAt(0)), 0);
}

TEST(DynamicArrayTest, NullRecordInsertsZeros) {
    Records array = MakeArray({1, 2});
    array.RemoveAt(1);  // leaves the old bytes behind the count
    CDynamicArray& bytes = array;
    EXPECT_EQ(bytes.Add(nullptr), 1);
    const Record zero{};
    // Comparing raw bytes works because Record has no padding: 4 bytes of id and 12 of name.
    EXPECT_EQ(std::memcmp(array.ElementAt(1), &zero, sizeof zero), 0);
}

TEST(DynamicArrayTest, CopiesTakeOverCountRecordSizeAndElementCapacity) {
    const Records source = MakeArray({1, 2, 3, 4, 5});
    Records copied(source);
    EXPECT_EQ(Ids(copied), Ids(source));
    EXPECT_EQ(copied.GetElementCapacity(), 8u);
    EXPECT_NE(copied.GetData(), source.GetData());

    // Starts with another record size, which the assignment must replace along with the contents.
    CDynamicArray other(3);
    other.Add("abc");
    other = source;
    EXPECT_EQ(other.GetRecordSize(), sizeof(Record));
    EXPECT_EQ(other.GetCount(), 5u);
    EXPECT_EQ(other.GetElementCapacity(), 8u);

    // Assigning an array to itself must keep its records.
    Records& alias = copied;
    copied = alias;
    EXPECT_EQ(Ids(copied), Ids(source));
}

TEST(DynamicArrayTest, NoRoomLeavesTheArrayUnchanged) {
    // 32 bytes hold exactly four 8-byte records, so the growth needed for a fifth is refused.
    LimitedArray array(8, 32);
    for (const char* record : {"record1", "record2", "record3", "record4"}) ASSERT_GE(array.Add(record), 0);
    EXPECT_EQ(array.Add("record5"), -1);
    EXPECT_EQ(array.InsertAt(0, "record0"), -1);
    EXPECT_EQ(array.GetCount(), 4u);
    EXPECT_STREQ(static_cast<const char*>(array.ElementAt(0)), "record1");

    CDynamicArray larger(4);
    for (const char* record : {"abc", "def", "ghi", "jkl", "mno", "pqr", "stu", "vwx", "yz!"})
        larger.Add(record);
    // Nine records of 4 bytes need at least 36 bytes, over the limit. The failed assignment must
    // keep the old record size as well, or the old bytes would be read with the wrong stride.
    static_cast<CDynamicArray&>(array) = larger;
    EXPECT_EQ(array.GetRecordSize(), 8u);
    EXPECT_EQ(array.GetCount(), 4u);
    EXPECT_EQ(array.GetElementCapacity(), 4u);
    EXPECT_STREQ(static_cast<const char*>(array.ElementAt(3)), "record4");
}

}  // namespace
