#include "foundation/ObjectArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its destructions; its text owns heap memory, so skipping the destructor would leak.
struct Tracked {
    explicit Tracked(int* destroyed) : destroyed(destroyed), text(100, 'x') {}
    ~Tracked() { ++*destroyed; }
    int* destroyed;
    std::string text;
};

struct Plain {
    int value;
};

// Counts its destructions and owns nothing.
struct Counting {
    ~Counting() { ++*destroyed; }
    int* destroyed;
};

// Records what DeleteAll hands over, and frees it.
class RecordingArray : public CObjectArray {
  public:
    void DeleteElement(void* object) override {
        deleted.push_back(object);
        CObjectArray::DeleteElement(object);
    }
    std::vector<void*> deleted;
};

TEST(ObjectArrayTest, HoldsPointersWithoutOwningThem) {
    Plain first{1};
    Plain second{2};
    CObjectArray array;
    EXPECT_EQ(array.Add(&first), 0);
    EXPECT_EQ(array.Add(&second), 1);
    EXPECT_EQ(array.GetAt(0), &first);
    EXPECT_EQ(array.GetAt(1), &second);
    EXPECT_EQ(array.GetAt(2), nullptr);

    CObjectArray copy(array);
    EXPECT_EQ(copy.GetAt(1), &second);
    EXPECT_EQ(array.RemoveAll(), 2u);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(copy.GetCount(), 2u);
}

TEST(ObjectArrayTest, DeleteAllSkipsNullsAndCountsEverySlot) {
    RecordingArray array;
    void* first = new Plain{1};
    void* second = new Plain{2};
    array.Add(first);
    array.Add(nullptr);
    array.Add(second);
    EXPECT_EQ(array.DeleteAll(), 3u);
    EXPECT_EQ(array.deleted, (std::vector<void*>{first, second}));
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
}

// The memory is freed (the leak checker would see it otherwise) but the destructor does not run.
TEST(ObjectArrayTest, BaseDeleteFreesMemoryWithoutRunningDestructors) {
    int destroyed = 0;
    CObjectArray array;
    array.Add(new Counting{&destroyed});
    array.Add(new Counting{&destroyed});
    EXPECT_EQ(array.DeleteAll(), 2u);
    EXPECT_EQ(destroyed, 0);
}

TEST(ObjectArrayTest, OwningArrayRunsDestructors) {
    int destroyed = 0;
    {
        COwningObjectArray<Tracked> array;
        for (int i = 0; i < 3; ++i) array.Add(new Tracked(&destroyed));
        array.Add(nullptr);
        EXPECT_EQ(array.GetAt(0)->text.size(), 100u);
        EXPECT_EQ(array.DeleteAll(), 4u);
        EXPECT_EQ(destroyed, 3);

        array.Add(new Tracked(&destroyed));
        array.Add(new Tracked(&destroyed));
    }
    EXPECT_EQ(destroyed, 5);
}

}  // namespace
