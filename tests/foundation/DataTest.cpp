#include "foundation/Data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/Text.h"

namespace {

std::string Bytes(const CData& data) {
    return data.GetLength() > 0 ? std::string(data.GetData(), data.GetLength()) : std::string();
}

CData Filled(const std::string& bytes) {
    CData data;
    data.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return data;
}

// A buffer whose allocations can be made to fail, to see that failed operations change nothing.
class RefusingData : public CData {
  public:
    bool refuse = false;
    bool SetCapacity(uint32_t n) override { return !refuse && CData::SetCapacity(n); }
};

TEST(CDataTest, CapacityFollowsTheGrowthRule) {
    struct Case {
        uint32_t initial;  // first allocation, exact
        uint32_t request;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 10, 10},              // the first allocation is exact
        {10, 15, 16},             // growth steps 16 bytes ...
        {16, 19, 32},             // ... always past the request
        {16, 32, 48},             // a request on a step boundary still adds a step
        {4096, 4097, 4112},       // up to 4096 bytes the step stays 16
        {5000, 5001, 8192},       // beyond it the step is 4096
        {61440, 61441, 65536},    // ... up to 64 KiB
        {65536, 65537, 98304},    // from 64 KiB growth adds half the capacity
        {69632, 69633, 106496},   // ... rounded up to the 4096 step
        {65536, 200000, 200704},  // a larger request still gets a step beyond it
        {98304, 65536, 65536},    // shrinking stays exact
        {100, 80, 100},           // a shrink by fewer than 32 bytes keeps the block
        {100, 68, 68},            // a shrink by 32 or more reallocates exactly
        {100, 60, 60},
        {100, 100, 100},
        {100, 0, 0},  // shrinking to nothing frees the block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << " -> " << c.request);
        CData data(c.initial);
        ASSERT_EQ(data.GetCapacity(), c.initial);
        EXPECT_TRUE(data.SetCapacity(c.request));
        EXPECT_EQ(data.GetCapacity(), c.expected);
        EXPECT_EQ(data.GetData() == nullptr, c.expected == 0);
    }
}

TEST(CDataTest, ShrinkingCutsTheLengthAndKeepsTheBytes) {
    CData data = Filled(std::string(100, 'x') + "tail");
    ASSERT_TRUE(data.SetCapacity(50));
    EXPECT_EQ(data.GetLength(), 50u);
    EXPECT_EQ(Bytes(data), std::string(50, 'x'));
}

TEST(CDataTest, ClearKeepsTheBlockAndFreeReleasesIt) {
    CData data = Filled("abc");
    const char* block = data.GetData();
    data.Clear();
    EXPECT_EQ(data.GetLength(), 0u);
    EXPECT_EQ(data.GetData(), block);
    EXPECT_EQ(data.GetData()[0], '\0');
    data.Free();
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_EQ(data.GetCapacity(), 0u);
}

TEST(CDataTest, AssignOfItsOwnSuffixMovesItWithoutReallocating) {
    CData data = Filled("0123456789");
    const char* block = data.GetData();
    const uint32_t capacity = data.GetCapacity();
    data.Assign(data.PointerAt(6), 4);
    EXPECT_EQ(Bytes(data), "6789");
    EXPECT_EQ(data.GetData(), block);
    EXPECT_EQ(data.GetCapacity(), capacity);
}

TEST(CDataTest, AssignOfNullMakesRoomWithoutCopying) {
    CData data;
    data.Assign(nullptr, 20);
    EXPECT_EQ(data.GetLength(), 20u);
    EXPECT_GE(data.GetCapacity(), 20u);
}

TEST(CDataTest, CopiesAreIndependent) {
    CData original = Filled("abc");
    CData copy(original);
    CData assigned;
    assigned = original;
    original.ReplaceWithChar(0, 1, 'z');
    EXPECT_EQ(Bytes(copy), "abc");
    EXPECT_EQ(Bytes(assigned), "abc");
    EXPECT_NE(copy.GetData(), original.GetData());
}

TEST(CDataTest, ReplaceSplicesBytes) {
    struct Case {
        uint32_t start, count;
        const char* source;  // null: room made without copying (here only with n = 0)
        uint32_t n;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "XY", 2, "XYabcdef"},    // insert at the start
        {6, 0, "XY", 2, "abcdefXY"},    // insert at the end
        {2, 2, nullptr, 0, "abef"},     // delete
        {2, 2, "XYZW", 4, "abXYZWef"},  // grow
        {1, 4, "X", 1, "aXf"},          // shrink
        {0, 6, "", 0, ""},              // delete everything
        {4, 100, "X", 1, "abcdX"},      // a count past the end is cut to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CData data = Filled("abcdef");
        data.Replace(c.start, c.count, c.source, c.n);
        EXPECT_EQ(Bytes(data), c.expected);
    }
}

TEST(CDataTest, ReplaceOnAnEmptyBufferIgnoresTheRange) {
    CData data;
    data.Replace(7, 3, "abc", 3);
    EXPECT_EQ(Bytes(data), "abc");
}

TEST(CDataTest, ReplaceWithItsOwnBytesWhileTheBlockMoves) {
    CData data(4);
    data.Assign("abcd", 4);  // full: the splice must reallocate
    data.Replace(4, 0, data.GetData(), 4);
    EXPECT_EQ(Bytes(data), "abcdabcd");
    data.Replace(0, 0, data.PointerAt(6), 2);
    EXPECT_EQ(Bytes(data), "cdabcdabcd");
}

TEST(CDataTest, ReplaceWithNumberAndChar) {
    CData data = Filled("a|b");
    data.ReplaceWithNumber(1, 1, -42);
    EXPECT_EQ(Bytes(data), "a-42b");
    data.ReplaceWithNumber(0, 0, INT32_MIN);
    EXPECT_EQ(Bytes(data), "-2147483648a-42b");
    data.ReplaceWithChar(0, 11, '+');
    EXPECT_EQ(Bytes(data), "+a-42b");
}

TEST(CDataTest, AppendingByteByByteGrowsInFewSteps) {
    CData data;
    std::string expected;
    uint32_t capacity = 0;
    int reallocations = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        data.ReplaceWithChar(data.GetLength(), 0, c);
        expected.push_back(c);
        ASSERT_GE(data.GetCapacity(), capacity);
        reallocations += data.GetCapacity() != capacity;
        capacity = data.GetCapacity();
    }
    EXPECT_EQ(Bytes(data), expected);
    // 16-byte steps to 4 KiB, 4 KiB steps to 64 KiB, then a handful of proportional ones.
    EXPECT_LT(reallocations, 300);

    data.ReplaceWithChar(1, 0, '<');  // inserting inside still shifts the tail
    EXPECT_EQ(Bytes(data).substr(0, 4), "a<bc");
}

TEST(CDataTest, FailedAllocationLeavesTheBufferUnchanged) {
    RefusingData data;
    data.Assign("abcdef", 6);
    data.SetCapacity(6);
    data.refuse = true;
    const CData longer = Filled(std::string(500, 'z'));

    data.Assign(longer.GetData(), longer.GetLength());
    EXPECT_EQ(Bytes(data), "abcdef");
    data.Assign(longer);  // no cut, unterminated copy: nothing at all
    EXPECT_EQ(Bytes(data), "abcdef");
    data.Replace(3, 0, "XYZ", 3);
    EXPECT_EQ(Bytes(data), "abcdef");
    data.Replace(0, 3, "X", 1);  // shrinking needs no room
    EXPECT_EQ(Bytes(data), "Xdef");
}

TEST(CDataTest, PointerAtNeverGivesNull) {
    const CData data = Filled("abc");
    EXPECT_EQ(data.PointerAt(1), data.GetData() + 1);
    EXPECT_EQ(data.PointerAt(3), data.GetData() + 3);
    EXPECT_STREQ(data.PointerAt(4), "");
    EXPECT_STREQ(CData().PointerAt(0), "");
}

TEST(CDataTest, ComparisonsAreExact) {
    const CData abc = Filled("abc");
    EXPECT_TRUE(abc.EqualBytes("abc", 3));
    EXPECT_FALSE(abc.EqualBytes("ABC", 3));
    EXPECT_FALSE(abc.EqualBytes("abcd", 4));
    EXPECT_TRUE(CData().EqualBytes(nullptr, 0));
    EXPECT_TRUE(abc.Equal(Filled("abc")));
    EXPECT_FALSE(abc.Equal(Filled("abC")));
    EXPECT_FALSE(abc.Equal(Filled("ab")));
}

TEST(CDataTest, CopyOutWritesNoTerminator) {
    struct Case {
        uint32_t size, start, count;
        const char* expected;
    };
    const Case cases[] = {
        {10, 0, 6, "abcdef"}, {3, 0, 6, "abc"}, {10, 2, 2, "cd"},
        {10, 4, 100, "ef"},   {10, 6, 1, ""},   {10, 7, 1, ""},  // a start past the end copies nothing
    };
    const CData data = Filled("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[12];
        std::memset(out, '#', sizeof out);
        const uint32_t copied = data.CopyRangeOut(out, c.size, c.start, c.count);
        EXPECT_EQ(std::string(out, copied), c.expected);
        EXPECT_EQ(out[copied], '#');
    }
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(data.CopyOut(out, 3), 3u);
    EXPECT_EQ(std::string(out, 4), "abc#");
    EXPECT_EQ(data.CopyOut(nullptr, 3), 0u);
}

TEST(CDataTest, CopyToUsesTheTargetsOwnAssign) {
    const CData data = Filled("abcdef");
    CText text;
    data.CopyRangeTo(text, 1, 3);  // a text adds its terminator
    EXPECT_EQ(text.GetLength(), 4u);
    EXPECT_STREQ(text.GetText(), "bcd");
    CData target;
    data.CopyRangeTo(target, 4, 100);
    EXPECT_EQ(Bytes(target), "ef");
    data.CopyTo(target);
    EXPECT_EQ(Bytes(target), "abcdef");
}

}  // namespace
