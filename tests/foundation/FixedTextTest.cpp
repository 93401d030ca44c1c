/*
 * Checks texts with a fixed capacity: inline classes that keep their characters inside the object,
 * and CTextFixed with one heap block of fixed size. The common rule is that a change which does
 * not fit is refused whole, with no cut-off result, and the old value stays. Copies and moves have
 * to point at their own storage, which StorageIsInside tests by address.
 */
#include "foundation/FixedText.h"

#include <gtest/gtest.h>

#include "TextTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

template <typename T>
bool StorageIsInside(const T& text) {
    // Views the object as raw bytes, so the text pointer can be compared with the range the object
    // occupies.
    const auto* object = reinterpret_cast<const char*>(&text);
    return text.GetText() >= object && text.GetText() < object + sizeof(T);
}

// Each inline class holds its most characters by assignment and by appending, refuses one more
// either way, and keeps its old value when refusing.
template <typename T>
void CheckCapacity(uint32_t most) {
    // Names the capacity in failure messages, since several classes run through the same lines.
    SCOPED_TRACE(most);
    const std::string full(most, 'f');
    const std::string over(most + 1, 'o');
    T text;
    // The capacity counts the terminating zero as well.
    EXPECT_EQ(text.GetCapacity(), most + 1);
    EXPECT_TRUE(StorageIsInside(text));

    text = full.c_str();
    EXPECT_EQ(Str(text), full);
    text = over.c_str();
    EXPECT_EQ(Str(text), full);

    text = "";
    text += full.c_str();
    EXPECT_EQ(Str(text), full);
    // The text is full, so each form of appending must be refused, even for one character.
    text += 'x';
    text += "xy";
    text += CText("x");
    EXPECT_EQ(Str(text), full);

    text = "old";
    text += over.c_str();
    EXPECT_EQ(Str(text), "old");
    text.AppendChar('!');
    // A refused append must leave the length intact too, or the next character would land in the
    // wrong place.
    EXPECT_EQ(Str(text), "old!");
    EXPECT_TRUE(StorageIsInside(text));
    // A new object has no old value to keep, so a value that is too long leaves it empty.
    EXPECT_EQ(T(over.c_str()).GetLength(), 0u);
}

TEST(FixedTextTest, InlineTextsHoldTheirMostCharactersAndRefuseMore) {
    CheckCapacity<CText255>(255);
    CheckCapacity<CText63>(63);
    CheckCapacity<CText31>(31);
}

TEST(FixedTextTest, AppendingOneCharacterAtTheLimit) {
    // 30 characters leave room for one more: the b fits as the 31st and the c is refused.
    CText31 text(std::string(30, 'a').c_str());
    text += 'b';
    EXPECT_EQ(text.GetCharacterCount(), 31u);
    text += 'c';
    EXPECT_EQ(Str(text), std::string(30, 'a') + "b");
}

TEST(FixedTextTest, LongValueIntoShorterClass) {
    // 40 characters fit the longer class but not CText31. Construction then gives an empty text,
    // while assignment keeps the old one.
    const CText255 longValue(std::string(40, 'v').c_str());
    const CText31 constructed(longValue);
    EXPECT_TRUE(constructed.IsEmpty());
    CText31 assigned("keep");
    assigned = longValue;
    EXPECT_EQ(Str(assigned), "keep");
    const CText31 fitting(CText255("fits"));
    EXPECT_EQ(Str(fitting), "fits");
}

TEST(FixedTextTest, CopiesAndMovesUseTheirOwnStorage) {
    auto source = std::make_unique<CText63>("value");
    CText63 copy(*source);
    CText63 assigned;
    assigned = *source;
    // Comes after the two copies, which need the source with its value still in place.
    CText63 moved(std::move(*source));
    CText63 moveAssigned;
    moveAssigned = CText63("other");
    source.reset();  // a copy pointing into the source would now read freed memory
    for (const CText63* text : {&copy, &assigned, &moved}) {
        EXPECT_TRUE(StorageIsInside(*text));
        EXPECT_EQ(Str(*text), "value");
    }
    EXPECT_EQ(Str(moveAssigned), "other");

    std::vector<CText31> many;
    for (int i = 0; i < 50; ++i) many.emplace_back(std::to_string(i).c_str());  // reallocations move them
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Str(many[i]), std::to_string(i));
}

TEST(FixedTextTest, ShorteningAlwaysSucceeds) {
    // With both quotes the text has 31 characters and is exactly full.
    CText31 text(("'" + std::string(29, 'q') + "'").c_str());
    text.StripQuotes();
    EXPECT_EQ(Str(text), std::string(29, 'q'));
    // The requested length runs past the end and is cut: 29 - 20 leaves 9 characters.
    text.SubString(20, 100);
    EXPECT_EQ(Str(text), std::string(9, 'q'));
    // The source lies inside the text's own storage, so the bytes must be moved in a way that
    // allows overlap.
    text.Assign(text.GetText() + 4, 2);
    EXPECT_EQ(Str(text), "qq");
    text.Free();
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(StorageIsInside(text));
}

TEST(FixedTextTest, ReplacingPastTheLimitLeavesTheTextWhole) {
    CText31 text("a-b-c-d-e-f");
    // Five separators of 16 characters and six letters would need 86, far over 31. None of the
    // five is replaced, not even those that would have fitted.
    text.ReplaceAll("-", "<long separator>", true);
    EXPECT_EQ(Str(text), "a-b-c-d-e-f");
    text.ReplaceNth("-", std::string(30, 's').c_str(), 2, true);
    EXPECT_EQ(Str(text), "a-b-c-d-e-f");
    // The same call with a short replacement fits, as the text grows from 11 to 16 characters.
    text.ReplaceAll("-", "::", true);
    EXPECT_EQ(Str(text), "a::b::c::d::e::f");
}

TEST(FixedTextTest, FixedHeapTextNeverReallocates) {
    CTextFixed text(10);
    EXPECT_EQ(text.GetCapacity(), 11u);
    // Remembered to show that the same block is still in use after assignments, refusals and Free.
    const char* block = text.GetText();
    text = "0123456789";
    EXPECT_EQ(Str(text), "0123456789");
    text += 'x';
    text = "0123456789A";
    EXPECT_EQ(Str(text), "0123456789");
    text = "ab";
    EXPECT_FALSE(text.SetCapacity(12));
    // A smaller request is accepted but changes nothing: the capacity is still 11 below.
    EXPECT_TRUE(text.SetCapacity(2));
    text.Free();
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.GetText(), block);
    EXPECT_EQ(text.GetCapacity(), 11u);

    text = "copied";
    // The copy takes over the capacity as well as the text, in a block of its own.
    const CTextFixed copy(text);
    EXPECT_EQ(Str(copy), "copied");
    EXPECT_EQ(copy.GetCapacity(), 11u);
    EXPECT_NE(copy.GetText(), text.GetText());
}

TEST(FixedTextTest, TextFieldRecordAssignsItsText) {
    TextFieldRecord record;
    record = "field";
    EXPECT_EQ(Str(record.text), "field");
    // 300 characters do not fit the field, so the record keeps its earlier text.
    record = std::string(300, 'x').c_str();
    EXPECT_EQ(Str(record.text), "field");
}

}  // namespace
