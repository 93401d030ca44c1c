/*
 * Checks that cloned cookie attributes share their strings with the source until one is set, and
 * that attributes go with a variable into the store but are absent after a save and load. Sharing
 * is seen by comparing the addresses of the returned strings, so equal text alone would not pass.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "VariableTestSupport.h"
#include "datasources/variables/CookieVariableAttributes.h"

namespace {

TEST(CookieVariableAttributesTest, ClonesShareValuesUntilOneIsSet) {
    CookieVariableAttributes first;
    first.SetExpires("Fri, 01-Jan-2027");
    first.SetPath("/app");
    first.SetDomain("example.org");
    first.SetSecure(true);
    auto clone = first.Clone();
    auto& second = static_cast<CookieVariableAttributes&>(*clone);
    EXPECT_EQ(1, second.Kind());
    EXPECT_EQ(&first.GetPath(), &second.GetPath());

    second.SetPath("/other");
    EXPECT_EQ("/app", first.GetPath());
    EXPECT_EQ("/other", second.GetPath());
    EXPECT_EQ(&first.GetExpires(), &second.GetExpires());
    EXPECT_EQ(&first.GetDomain(), &second.GetDomain());
    EXPECT_TRUE(second.IsSecure());

    // Assigning from a plain VariableAttributes keeps the path at /other. Assigning from another
    // cookie object shares its strings again, while CreateNew starts with an empty path.
    VariableAttributes base;
    second.AssignFrom(base);
    EXPECT_EQ("/other", second.GetPath());
    second.AssignFrom(first);
    EXPECT_EQ(&first.GetPath(), &second.GetPath());
    EXPECT_EQ("", static_cast<CookieVariableAttributes&>(*first.CreateNew()).GetPath());
}

TEST(CookieVariableAttributesTest, StoredWithTheVariableButNotInTheStoreFile) {
    ClockedStore store;
    ScalarHeap cookie("session", "u", nullptr, "abc", 3);
    auto attributes = std::make_unique<CookieVariableAttributes>();
    attributes->SetPath("/app");
    cookie.SetAttributes(std::move(attributes));
    std::unique_ptr<Variable> copy;
    ASSERT_EQ(1, store.StoreVariable(&copy, cookie));
    auto kept = dynamic_cast<const CookieVariableAttributes*>(copy->GetAttributes());
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ("/app", kept->GetPath());

    std::FILE* file = std::tmpfile();
    store.SaveVariables(file);
    // Saving leaves the position after the written data, and C requires repositioning between
    // writing and reading one stream.
    std::rewind(file);
    ClockedStore loaded;
    ASSERT_EQ(1, loaded.LoadVariables(file));
    std::fclose(file);
    loaded.GetVariable("session", "u", &copy);
    EXPECT_EQ("abc", ValueOf(copy.get()));
    EXPECT_EQ(nullptr, copy->GetAttributes());
}

}  // namespace
