#include "foundation/CharacterBoundary.h"
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CharacterBoundary, TellsValidUtf8FromOtherBytes) {
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"Search1", true},
        {"Caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},       // the euro sign
        {"\xF0\x9F\x98\x80", true},   // outside the basic plane
        {"Caf\xE9", false},           // windows-1252
        {"\xC3", false},              // a lead byte at the end
        {"\xC0\xAF", false},          // an overlong form
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\x80", false},              // a continuation byte alone
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
}

TEST(CharacterBoundary, CutsBeforeALeadByteOfUtf8AndAnywhereInWindows1252) {
    const std::string twentyAcutes = [] {
        std::string text;
        for (int i = 0; i < 20; ++i) text += "\xC3\xA9";
        return text;
    }();
    const struct {
        std::string bytes;
        uint32_t limit;
        std::string cut;
    } cases[] = {
        {"Short", 31, "Short"},
        {"Caf\xC3\xA9", 4, "Caf"},  // inside the two bytes of the last letter
        {"Caf\xC3\xA9", 5, "Caf\xC3\xA9"},
        {twentyAcutes, 31, twentyAcutes.substr(0, 30)},  // 15 whole letters
        {"a\xF0\x9F\x98\x80", 4, "a"},
        {"\xC3\xA9", 1, ""},
        {"Caf\xE9s", 4, "Caf\xE9"},                       // every byte a character
        {"\xC3\xA9\xE9\xC3\xA9", 4, "\xC3\xA9\xE9\xC3"},  // not UTF-8 as a whole: windows-1252
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharacterBoundaryLength(c.bytes.data(), c.bytes.size(), c.limit), c.cut.size()) << c.bytes;
        const CText cut = CutAtCharacterBoundary(CText(c.bytes.c_str()), c.limit);
        EXPECT_EQ(std::string(cut.GetText() != nullptr ? cut.GetText() : "", cut.GetCharacterCount()), c.cut)
            << c.bytes;
    }
    EXPECT_EQ(CharacterBoundaryLength(CText(), 31), 0u);
}

}  // namespace
