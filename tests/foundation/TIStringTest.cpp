/*
 * Checks how TIString keeps its characters, in a buffer of its own that grows or in a caller's
 * buffer that stays where it is, and how it travels through a byte stream. Null and empty are
 * distinct values in these tests, except that a null text streams as length zero and comes back as
 * null. MemoryStream appends on Write and reads from a separate position, so one object can be
 * written and then read back.
 */
#include "foundation/TIString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class MemoryStream : public TByteStream {
  public:
    explicit MemoryStream(std::string bytes = {}, bool usable = true)
        : bytes_(std::move(bytes)), usable_(usable) {}
    bool IsUsable() const override { return usable_; }
    uint32_t Read(void* buffer, uint32_t count) override {
        // Cuts the request to what is left, so asking for 6 bytes with 5 remaining returns 5 and
        // position_ cannot pass the end.
        const uint32_t available = std::min<uint32_t>(count, bytes_.size() - position_);
        bytes_.copy(static_cast<char*>(buffer), available, position_);
        position_ += available;
        return available;
    }
    // Ignores usable_ on purpose of the last test: bytes would be added if WriteTo did not ask
    // IsUsable itself.
    bool Write(const void* data, uint32_t count) override {
        bytes_.append(static_cast<const char*>(data), count);
        return true;
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
    size_t position_ = 0;
    bool usable_;
};

TEST(TIString, CallersBufferNeverGrowsAndShowsAnOverflow) {
    struct Case {
        const char* appended;
        const char* expected;
    } cases[] = {
        {"de", "abcde"},
        {"def", "abcdef"},
        {"defg", "###"},  // 3 + 4 + 1 is not below the 8 bytes of the buffer
    };
    for (const Case& c : cases) {
        // With "abc" in 8 bytes, "def" needs 3 + 3 + 1 = 7 and still fits.
        char buffer[8] = "abc";
        {
            TIString text(buffer, sizeof buffer, false);
            text.Append(c.appended);
            EXPECT_EQ(text.Text(), buffer);
            EXPECT_FALSE(text.Owns());
        }
        // Read after the string is gone, which shows that the caller's buffer outlives it with the
        // result inside.
        EXPECT_STREQ(buffer, c.expected) << c.appended;
    }
}

TEST(TIString, OwnedTextGrowsAndAppendsItself) {
    TIString text;
    text.Append("ab");
    text.Append("cdef", 2);
    EXPECT_STREQ(text.Text(), "abcd");
    // Growing may move the buffer that the argument points into, so the source has to stay
    // readable until it is copied.
    text.Append(text.Text());
    EXPECT_STREQ(text.Text(), "abcdabcd");
    EXPECT_EQ(text.Length(), 8u);
    text.Assign("x");
    EXPECT_STREQ(text.Text(), "x");
    text.Append(nullptr);
    text.Append("");
    EXPECT_STREQ(text.Text(), "x");
}

TEST(TIString, SetCopiesOrBorrows) {
    TIString text;
    text.Set("abc", 10, true);
    EXPECT_EQ(text.Capacity(), 10u);
    EXPECT_TRUE(text.Owns());
    // A capacity of 0 means just enough for the text: 3 characters and the NUL make 4.
    text.Set(text.Text(), 0, true);  // a copy of its own text survives the release of the old buffer
    EXPECT_STREQ(text.Text(), "abc");
    EXPECT_EQ(text.Capacity(), 4u);
    text.Set(nullptr, 5, true);
    EXPECT_STREQ(text.Text(), "");
    EXPECT_EQ(text.Capacity(), 5u);
    // Borrowing an empty string leaves a null text, while copying a null one, as above, gives an
    // empty text.
    text.Set("", 5, false);
    EXPECT_EQ(text.Text(), nullptr);
    char borrowed[4] = "xyz";
    text.Set(borrowed, 0, false);  // a borrowed buffer is never freed, even by a string that owned before
    EXPECT_FALSE(text.Owns());
    EXPECT_EQ(text.Capacity(), 4u);
}

TEST(TIString, FormatKeepsResultsUpToTheLimit) {
    struct Case {
        // The limit is 16384 characters. One more empties the text: neither a cut result nor the
        // old value remains.
        size_t length;
        bool kept;
    } cases[] = {{0, true}, {100, true}, {16384, true}, {16385, false}, {20000, false}};
    for (const Case& c : cases) {
        TIString text;
        text.Assign("old");
        text.Format("%s", std::string(c.length, 'x').c_str());
        EXPECT_EQ(text.Length(), c.kept ? c.length : 0) << c.length;
    }
    TIString text;
    text.Format("%d-%s", 42, "a");
    EXPECT_STREQ(text.Text(), "42-a");
}

TEST(TIString, EqualsTreatsNullAsItsOwnValue) {
    TIString none;
    // Copying null with a capacity gives an empty text in a buffer, whereas the default
    // constructor leaves a null one.
    TIString empty(nullptr, 4, true);
    TIString abc("abc", 0, true);
    EXPECT_TRUE(none.Equals(nullptr));
    EXPECT_FALSE(none.Equals(""));
    EXPECT_FALSE(empty.Equals(nullptr));
    EXPECT_TRUE(empty.Equals(""));
    EXPECT_TRUE(abc.Equals("abc"));
    EXPECT_FALSE(abc.Equals("abd"));
}

TEST(TIString, StreamsAsLengthAndCharacters) {
    TIString text("hello", 0, true);
    MemoryStream stream;
    text.WriteTo(stream);
    // Four length bytes, lowest first, then the five characters without a NUL, 9 bytes in total.
    EXPECT_EQ(stream.Bytes(), std::string("\x05\0\0\0hello", 9));
    TIString read;
    EXPECT_EQ(read.ReadFrom(stream), 5u);
    EXPECT_STREQ(read.Text(), "hello");

    TIString none;
    MemoryStream emptyStream;
    none.WriteTo(emptyStream);
    EXPECT_EQ(emptyStream.Bytes(), std::string("\0\0\0\0", 4));
    // Length zero reads back as null, and the "hello" held before is dropped.
    EXPECT_EQ(read.ReadFrom(emptyStream), 0u);
    EXPECT_EQ(read.Text(), nullptr);
}

TEST(TIString, ReadFromRefusesBadStreams) {
    // The second entry claims 0x7fffffff characters but has 3, and the third ends within the
    // length itself. The second literal is split because a, b and c would otherwise be read as
    // further hex digits of the escape.
    const std::string refused[] = {
        std::string("\x06\0\0\0hello", 9),  // says six characters, holds five
        std::string("\xff\xff\xff\x7f"
                    "abc",
                    7),
        std::string("\x01\0", 2),
    };
    for (const std::string& bytes : refused) {
        MemoryStream stream(bytes);
        TIString text("old", 0, true);
        EXPECT_EQ(text.ReadFrom(stream), 0u);
        EXPECT_EQ(text.Text(), nullptr);
    }
    MemoryStream unusable(std::string("\x01\0\0\0x", 5), false);
    TIString text("abc", 0, true);
    text.WriteTo(unusable);
    // Still the five bytes it was created with, so nothing was written.
    EXPECT_EQ(unusable.Bytes().size(), 5u);
    EXPECT_EQ(text.ReadFrom(unusable), 0u);
}

}  // namespace
