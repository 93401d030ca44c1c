#include "foundation/TextArray.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/FixedText.h"

namespace {

// Counts its destructions, to see which texts an array deletes.
class CountedText : public CText {
  public:
    CountedText(const char* s, int& destroyed) : CText(s), destroyed_(destroyed) {}
    ~CountedText() override { ++destroyed_; }

  private:
    int& destroyed_;
};

TEST(CTextArrayTest, DeleteAllDeletesEveryTextThroughItsDestructor) {
    int destroyed = 0;
    CTextArray array;
    EXPECT_EQ(array.Add(new CountedText("a", destroyed)), 0);
    EXPECT_EQ(array.Add(nullptr), 1);
    EXPECT_EQ(array.Add(new CountedText("c", destroyed)), 2);
    array.Add(new CText255("inline"));  // a subclass whose storage is not a heap block
    array.Add(new CText(std::string(100, 'h').c_str()));
    EXPECT_STREQ(array.GetAt(2)->GetText(), "c");
    EXPECT_EQ(array.GetAt(1), nullptr);
    EXPECT_EQ(array.GetAt(5), nullptr);

    EXPECT_EQ(array.DeleteAll(), 5u);  // leaks of the heap texts would fail the run
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST(CTextArrayTest, DestroyingTheArrayLeavesTheTextsAlive) {
    int destroyed = 0;
    CountedText* text = new CountedText("kept", destroyed);
    {
        CTextArray array;
        array.Add(text);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_STREQ(text->GetText(), "kept");
    delete text;
}

}  // namespace
