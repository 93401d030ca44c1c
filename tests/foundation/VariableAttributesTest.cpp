/*
 * Checks that a base attributes object is inert: its kind is 0, its copies are separate objects,
 * and a write followed by a read leaves the file position at 0, so neither call moves through the
 * stream.
 */
#include "foundation/VariableAttributes.h"

#include <gtest/gtest.h>

namespace {

TEST(VariableAttributes, BaseRecordHasNoEffect) {
    VariableAttributes attributes;
    EXPECT_EQ(attributes.Kind(), 0);
    const auto clone = attributes.Clone();
    const auto fresh = attributes.CreateNew();
    ASSERT_TRUE(clone && fresh);
    EXPECT_NE(clone.get(), &attributes);
    EXPECT_EQ(clone->Kind(), 0);
    EXPECT_EQ(&attributes.AssignFrom(*clone), &attributes);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("kept", file);
    std::rewind(file);
    attributes.WriteTo(file);
    EXPECT_EQ(attributes.ReadFrom(file), 1);
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

}  // namespace
