/*
 * Checks the assign specification's list of items through its file layout, its property access and
 * its cloning. Item and ItemBytes describe the same item twice, once as an object and once as
 * bytes, so a written specification can be compared with bytes put together by hand. The reading
 * test feeds in damaged or odd counts and looks at how many items survive. The last two tests
 * cover numbered properties with 1-based rows, and the independence of copies.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FlowSpecsTestSupport.h"
#include "model/FourCC.h"
#include "model/specs/AssignSpecification.h"

namespace {

// The fixed texts here must match those in ItemBytes, or the layout test fails. strcpy checks no
// length, so name and scope must fit their fields together with the NUL.
TAssignItem* Item(const char* name, const std::string& value, const char* scope = "Cookie") {
    auto* item = new TAssignItem();
    std::strcpy(item->name, name);
    item->value = value.c_str();
    std::strcpy(item->scope, scope);
    std::strcpy(item->expiry, "tomorrow");
    std::strcpy(item->path, "/");
    std::strcpy(item->domain, "example.org");
    item->secure = 1;
    return item;
}

// One item as the file holds it.
Bytes ItemBytes(const char* name, const std::string& value, const char* scope = "Cookie") {
    // The value is stored as its length and its bytes without a NUL; the rest has a fixed size of
    // 256 + 128 + 128 + 256 + 256 + 4 = 1028 bytes. An item with an empty value therefore takes
    // 1032 bytes.
    return Join({Long(static_cast<uint32_t>(value.size())), Bytes(value.begin(), value.end()),
                 Field(name, 256), Field(scope, 128), Field("tomorrow", 128), Field("/", 256),
                 Field("example.org", 256), Long(1)});
}

TEST(TAssignSpecification, ItemLayoutRoundTrips) {
    TAssignSpecification empty;
    WrittenSpec emptyWritten(empty);
    EXPECT_EQ(emptyWritten.Tags(), "agit|push|expd|");
    EXPECT_EQ(emptyWritten.Item("agit"), Long(0));
    EXPECT_EQ(emptyWritten.ReadBack()->IsEqual(empty), true);

    TAssignSpecification assign;
    // At 300 bytes the value is longer than any of the fixed fields, so it survives only through
    // its length prefix.
    const std::string longValue(300, 'v');
    assign.GetAssignItems().Add(Item("empty", ""));
    assign.GetAssignItems().Add(Item("long", longValue, "User"));
    WrittenSpec written(assign);
    EXPECT_EQ(written.Item("agit"),
              Join({Long(2), ItemBytes("empty", ""), ItemBytes("long", longValue, "User")}));
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_TRUE(copy->IsEqual(assign));
    // Writing the copy again also catches a difference that IsEqual might not look at.
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    static_cast<TAssignSpecification&>(*copy).GetAssignItems().GetAt(1)->secure = 0;
    EXPECT_FALSE(copy->IsEqual(assign));
}

TEST(TAssignSpecification, CountIsASigned16BitNumberCheckedAgainstTheBytes) {
    const Bytes one = ItemBytes("a", "1");
    const Bytes two = ItemBytes("b", "22");
    // The count is an upper limit: reading ends at the first item that does not fit and keeps
    // those before it. When the second item lacks its last byte, one item remains.
    const struct {
        Bytes item;
        uint32_t items;
    } cases[] = {
        {Join({Long(2), one, two}), 2},
        {Join({Long(0x00010002), one, two}), 2},  // only the low 16 bits count
        {Join({Long(0x0000FFFF), one, two}), 0},  // -1
        {Join({Long(0x00008000), one, two}), 0},  // -32768
        {Join({Long(3), one, two}), 2},           // the bytes end after two items
        {Join({Long(2), one, Bytes(two.begin(), two.end() - 1)}), 1},
        {Join({Long(1), Long(0x7FFFFFFF), Bytes(1032, 0)}), 0},  // a value longer than the item
    };
    for (const auto& c : cases) {
        auto spec = ReadFromItems(FourCC("asgn"), {{"agit", c.item}});
        EXPECT_EQ(static_cast<TAssignSpecification&>(*spec).GetAssignItems().GetCount(), c.items);
    }
    // Three bytes cannot hold the four-byte count, so the read is expected to give -1.
    ReadFromItems(FourCC("asgn"), {{"agit", Bytes(3, 0)}}, -1);
}

TEST(TAssignSpecification, PropertyWalkSkipsTheResultsHtml) {
    TAssignSpecification assign;
    EXPECT_EQ(PropertyWalkText(assign), "1 2 4 5 end -1");
    assign.GetAssignItems().Add(Item("a", "1"));
    assign.GetAssignItems().Add(Item("b", "2"));
    // Each row gives its name as 200 and its value as 201 before the walk goes on to the next row.
    // Property 3 is passed over.
    EXPECT_EQ(PropertyWalkText(assign), "1 2 4 5 200:1 201:1 200:2 201:2 end -1");

    CText text;
    // Only two rows exist, so row 3 is answered with -2.
    EXPECT_EQ(assign.GetProperty(text, 200, 3), -2);
    EXPECT_FALSE(assign.IsValidProperty(200, 3));
    EXPECT_EQ(assign.GetProperty(text, 201, 2), 0);
    EXPECT_EQ(Str(text), "2");
    // A name is replaced in its 256-byte field with the bytes after its NUL kept as read; one longer than the
    // field is refused.
    const char* name = assign.GetAssignItems().GetAt(0)->name;
    std::memcpy(assign.GetAssignItems().GetAt(0)->name + 100, "kept", 4);
    EXPECT_EQ(assign.SetProperty(CText("bc"), 200, 1), 0);
    EXPECT_EQ(std::string(name, 3), std::string("bc\0", 3));
    EXPECT_EQ(std::string(name + 100, 4), "kept");
    // A text of 256 bytes fills the field and leaves no room for a NUL, so reading has to end at
    // the field's size. With 257 bytes the set gives -1 and the old name stays.
    const std::string longest(256, 'n');
    EXPECT_EQ(assign.SetProperty(CText(longest.c_str()), 200, 1), 0);
    EXPECT_EQ(assign.GetProperty(text, 200, 1), 0);
    EXPECT_EQ(Str(text), longest);
    EXPECT_EQ(assign.SetProperty(CText((longest + "n").c_str()), 200, 1), -1);
    EXPECT_EQ(assign.GetProperty(text, 200, 1), 0);
    EXPECT_EQ(Str(text), longest);
    EXPECT_EQ(assign.SetProperty(CText("x"), 201, 9), -2);
}

TEST(TAssignSpecification, CloneAppendsDeepCopies) {
    TAssignSpecification assign;
    assign.GetAssignItems().Add(Item("a", "1"));
    TAssignSpecification target;
    target.GetAssignItems().Add(Item("old", "0"));
    assign.Clone(&target);
    ASSERT_EQ(target.GetAssignItems().GetCount(), 2u);
    // The source is changed after cloning; a copy that shared the item would now read "changed".
    assign.GetAssignItems().GetAt(0)->value = "changed";
    EXPECT_EQ(Str(target.GetAssignItems().GetAt(1)->value), "1");
    // Without a target, Clone makes a new specification, which the caller owns.
    std::unique_ptr<TQuerySpecification> fresh(assign.Clone(nullptr));
    EXPECT_TRUE(fresh->IsEqual(assign));
}

}  // namespace
