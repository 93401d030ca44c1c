/*
 * Checks that a list keeps its values in order, holds its own copies, and throws instead of
 * reading past its end. MakeList fills a list from a vector and Values reads one back through a
 * const iterator, so a whole list can be compared with a plain vector. The last test links the
 * nodes of a keyed list by hand and leaves it to the leak checker to notice what is not freed.
 */
#include "foundation/Lists.h"

#include "foundation/ListNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TextList = Lists<std::string>;

TextList MakeList(const std::vector<std::string>& values) {
    TextList list;
    for (const auto& value : values) list.Append(value);
    return list;
}

// Every value in order, read through a const iterator.
std::vector<std::string> Values(const TextList& list) {
    std::vector<std::string> values;
    for (ListIterators<const std::string> it(list); !it.AtEnd(); it.Next()) values.push_back(it.Current());
    return values;
}

TEST(ListsTest, AppendKeepsOrderAndCopiesValues) {
    std::string value = "alpha";
    TextList list;
    list.Append(value);
    list.Append("beta");
    list.Append("gamma");
    // Changed after Append, so the checks below fail if the list kept a reference to the caller's
    // string.
    value = "changed";
    EXPECT_EQ(list.First(), "alpha");
    EXPECT_EQ(Values(list), (std::vector<std::string>{"alpha", "beta", "gamma"}));

    ListIterators<std::string> it(list);
    // Current gives a reference to the stored value, so writing through the iterator changes the
    // list itself.
    it.Current() = "first";
    EXPECT_EQ(list.First(), "first");
}

TEST(ListsTest, EmptyListAndEndOfIterationThrow) {
    TextList list;
    EXPECT_THROW(list.First(), TextList::EmptyError);
    ListIterators<std::string> it(list);
    EXPECT_TRUE(it.AtEnd());
    EXPECT_THROW(it.Next(), ListIterators<std::string>::EndOfListError);
    EXPECT_THROW(it.Current(), ListIterators<std::string>::EndOfListError);

    list.Append("only");
    list.Clear();
    EXPECT_THROW(list.First(), TextList::EmptyError);
}

TEST(ListsTest, PositionalAccessStopsAtTheCount) {
    TextList list = MakeList({"a", "b", "c"});
    ListIterators<std::string> it(list);
    const char* expected[] = {"a", "b", "c"};
    // The positions go 2, 0, 1, so GetAt must also find a value that lies before the one it found
    // last.
    for (uint32_t position : {2u, 0u, 1u}) EXPECT_EQ(it.GetAt(position), expected[position]);
    // With three values the last valid position is 2, so 3 is the first that must throw.
    for (uint32_t position : {3u, 100u}) {
        EXPECT_THROW(it.GetAt(position), ListIterators<std::string>::EndOfListError) << position;
    }
}

TEST(ListsTest, AssignmentReplacesWithIndependentCopies) {
    // The empty source shows that assignment drops the old values even when there is nothing to
    // copy in.
    const std::vector<std::vector<std::string>> sources = {{}, {"x"}, {"x", "y", "z"}};
    for (const auto& source : sources) {
        TextList from = MakeList(source);
        TextList to = MakeList({"old", "values"});
        to = from;
        EXPECT_EQ(Values(to), source);
        from.Append("later");
        EXPECT_EQ(Values(to), source);
        TextList copied(to);
        EXPECT_EQ(Values(copied), source);
    }

    TextList self = MakeList({"a", "b"});
    // Assigning through the reference is still self-assignment; a list that freed its nodes before
    // copying would lose both values here.
    TextList& alias = self;
    self = alias;
    EXPECT_EQ(Values(self), (std::vector<std::string>{"a", "b"}));
}

TEST(ListsTest, TextListsCopyTheirTexts) {
    Lists<CText> names;
    CText name("first");
    names.Append(name);
    names.Append(CText("second"));
    name = "changed";
    Lists<CText> copy;
    copy = names;
    names.First() = "renamed";
    EXPECT_STREQ(copy.First().GetText(), "first");
    ListIterators<CText> it(copy);
    EXPECT_STREQ(it.GetAt(1).GetText(), "second");
}

// The leak checker sees any node, key or value that Clear or the destructor leaves behind.
TEST(ListsTest, KeyedListFreesNodesWithTheirKeysAndValues) {
    KeyedList<CText> list;
    for (const char* name : {"alpha", "beta"}) {
        // Each new node points at the old head, so "beta" ends up before "alpha". The count is
        // raised by hand because setting head directly bypasses the list's own calls.
        list.head = new KeyedList<CText>::Node{OwnedString(name), CText(name), list.head};
        ++list.count;
    }
    list.Clear();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0u);
    list.head = new KeyedList<CText>::Node{OwnedString("left"), CText("for the destructor"), nullptr};
}

}  // namespace
