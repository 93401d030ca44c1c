/*
 * Checks how an external action keeps its target, its two codes and its keyword/value pairs
 * through writing, reading, property access and cloning. The tests build a TUnixQuerySpecification
 * with fixed codes and compare its written items with bytes assembled by hand, or feed hand-made
 * items to the reader. The same data is written under three tags that differ only in field widths,
 * so the tests also settle which copy the reader uses.
 */
#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/FourCC.h"
#include "model/specs/ExternalSpecifications.h"

namespace {

// The header ends with the pair count, and the records follow it directly. Both codes are copied
// as exactly four characters without their terminator, so pass nothing shorter.
Bytes Header(const char* eventClass, const char* eventId, const char* target, uint32_t count) {
    return Join(
        {Bytes(eventClass, eventClass + 4), Bytes(eventId, eventId + 4), Field(target, 64), Long(count)});
}

std::unique_ptr<TExternalQuerySpecification> External(
    uint32_t platform, std::initializer_list<std::pair<const char*, std::string>> pairs) {
    auto external = std::make_unique<TUnixQuerySpecification>();
    external->SetKind(platform);
    external->SetTarget(CText("/bin/tool"));
    external->SetEventClass(FourCC("clas"));
    external->SetEventId(FourCC("code"));
    CExternalParameterArray parameters;
    for (const auto& [keyword, value] : pairs) parameters.Add(CText(keyword), CText(value.c_str()));
    external->SetParameters(parameters);
    return external;
}

std::string Pairs(const TQuerySpecification& specification) {
    CExternalParameterArray parameters;
    // The downcast is unchecked, so callers must pass an external action.
    static_cast<const TExternalQuerySpecification&>(specification).GetParameters(parameters);
    std::string pairs;
    for (uint32_t i = 0; i < parameters.GetCount(); ++i) {
        pairs += Str(parameters.GetAt(i)->keyword) + "=" + Str(parameters.GetAt(i)->value) + ";";
    }
    return pairs;
}

TEST(TExternalQuerySpecification, ParametersAreWrittenInThreeLayouts) {
    TUnixQuerySpecification fresh;
    WrittenSpec freshWritten(fresh);
    // An untouched action still writes all three layouts; its unset codes appear as question marks
    // and its count is 0.
    EXPECT_EQ(freshWritten.Tags(), "exev|aevx|aevt|plat|push|expd|");
    EXPECT_EQ(freshWritten.Item("exev"), Header("????", "????", "", 0));
    EXPECT_EQ(freshWritten.Item("plat"), Long(FourCC("mac ")));

    auto external = External(FourCC("exev"), {{"name", "v"}, {"ab", "w"}});
    WrittenSpec written(*external);
    // Per pair, exev takes 32 + 1024 = 1056 bytes, aevx 4 + 1024 = 1028 and aevt 4 + 256 = 260.
    // Keywords of up to four characters fit all three widths.
    EXPECT_EQ(written.Item("exev"), Join({Header("clas", "code", "/bin/tool", 2), Field("name", 32),
                                          Field("v", 1024), Field("ab", 32), Field("w", 1024)}));
    EXPECT_EQ(written.Item("aevx"), Join({Header("clas", "code", "/bin/tool", 2), Field("name", 4),
                                          Field("v", 1024), Field("ab", 4), Field("w", 1024)}));
    EXPECT_EQ(written.Item("aevt"), Join({Header("clas", "code", "/bin/tool", 2), Field("name", 4),
                                          Field("v", 256), Field("ab", 4), Field("w", 256)}));
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_NE(dynamic_cast<TUnixQuerySpecification*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->IsEqual(*external));
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);
}

// Precedence goes by tag, not by position: exev beats aevt even when it comes later, but only if
// it holds pairs. An exev with a count of 0 lets aevt supply the target.
TEST(TExternalQuerySpecification, TheFirstItemWithPairsWins) {
    const Bytes exev = Join({Header("aaaa", "bbbb", "dll", 1), Field("k", 32), Field("from exev", 1024)});
    // The keyword fills its four bytes with k, NUL, x and one zero of padding, so a reader that
    // stopped at the first NUL would return only k.
    const Bytes aevt =
        Join({Header("cccc", "dddd", "app", 1), Bytes{'k', 0, 'x', 0}, Field("from aevt", 256)});
    // Same tag as above but with a 1024-byte value; version 0x01000003 selects this form, while
    // 0x01000002 reads 256-byte values.
    const Bytes aevtLong = Join({Header("cccc", "dddd", "app", 1), Field("kw", 4), Field("long form", 1024)});
    const Bytes none = Header("eeee", "ffff", "last", 0);
    const struct {
        std::vector<std::pair<std::string, Bytes>> items;
        int32_t version;
        const char* target;
    } cases[] = {
        {{{"exev", exev}, {"aevt", aevt}}, 0x01000002, "dll"},
        {{{"exev", none}, {"aevt", aevt}}, 0x01000002, "app"},
        {{{"aevt", aevtLong}}, 0x01000003, "app"},
        // Without pairs every item is read, so the last one gives class, code and target.
        {{{"exev", none}, {"aevx", none}, {"aevt", none}}, 0x01000002, "last"},
    };
    for (const auto& c : cases) {
        auto spec = ReadFromItems(FourCC("aevt"), c.items, 0, c.version);
        CText target;
        static_cast<TExternalQuerySpecification&>(*spec).GetTarget(target);
        EXPECT_EQ(Str(target), c.target);
    }
    // Keywords of the four-character layouts keep a NUL of their own but not the zero padding after them.
    auto fourCharacters = ReadFromItems(FourCC("aevt"), {{"aevt", aevt}});
    // The length is given because a plain literal would end at the embedded NUL.
    EXPECT_EQ(Pairs(*fourCharacters), std::string("k\0x=from aevt;", 14));
    auto longRecords = ReadFromItems(FourCC("aevt"), {{"aevt", aevtLong}}, 0, 0x01000003);
    EXPECT_EQ(Pairs(*longRecords), "kw=long form;");
    // The fullest copy wins in either order.
    for (const auto& items : {std::vector<std::pair<std::string, Bytes>>{{"exev", exev}, {"aevt", aevt}},
                              std::vector<std::pair<std::string, Bytes>>{{"aevt", aevt}, {"exev", exev}}}) {
        EXPECT_EQ(Pairs(*ReadFromItems(FourCC("aevt"), items)), "k=from exev;");
    }
    // A count that claims more records than the item holds is refused.
    ReadFromItems(FourCC("aevt"), {{"exev", Header("aaaa", "bbbb", "dll", 2)}}, -1);
    // Ten bytes end inside the 64-byte target, before the count can be read at all.
    ReadFromItems(FourCC("aevt"), {{"exev", Bytes(10, 0)}}, -1);
}

TEST(TExternalQuerySpecification, LongValuesAreCutOnlyInTheShortLayout) {
    const std::string value(300, 'v');
    auto external = External(FourCC("aevx"), {{"key", value}});
    WrittenSpec written(*external);
    // Each layout is read back alone, since with both present the exev pairs would win and hide
    // the cut.
    auto full = ReadFromItems(FourCC("aevt"), {{"exev", written.Item("exev")}});
    EXPECT_EQ(Pairs(*full), "key=" + value + ";");
    auto cut = ReadFromItems(FourCC("aevt"), {{"aevt", written.Item("aevt")}});
    // 300 characters fit 1024 bytes but not 256, where one byte is kept for the terminator, so 255
    // survive.
    EXPECT_EQ(Pairs(*cut), "key=" + value.substr(0, 255) + ";");
}

// Each step is a property id, with the pair's index after the colon, counted from 1. Only aevt
// visits 115 and 116, the class and id codes; 117 and 118 come once per pair and are absent
// without pairs.
TEST(TExternalQuerySpecification, PropertyWalkDependsOnThePlatform) {
    const struct {
        uint32_t platform;
        bool withPairs;
        const char* walk;
    } cases[] = {
        {FourCC("exev"), true, "1 2 3 4 5 114 117:1 118:1 117:2 118:2 end -1"},
        {FourCC("aevt"), true, "1 2 3 4 5 114 115 116 117:1 118:1 117:2 118:2 end -1"},
        {FourCC("aevx"), true, "1 2 3 4 5 114 117:1 118:1 117:2 118:2 end -1"},
        {FourCC("mac "), true, "1 2 3 4 5 114 117:1 118:1 117:2 118:2 end -1"},
        {FourCC("exev"), false, "1 2 3 4 5 114 end -1"},
        {FourCC("aevt"), false, "1 2 3 4 5 114 115 116 end -1"},
    };
    for (const auto& c : cases) {
        auto external =
            c.withPairs ? External(c.platform, {{"a", "1"}, {"b", "2"}}) : External(c.platform, {});
        EXPECT_EQ(PropertyWalkText(*external), c.walk);
    }
}

TEST(TExternalQuerySpecification, PropertiesReadAndReplaceCodesAndPairs) {
    auto external = External(FourCC("aevt"), {{"a", "1"}});
    CText text;
    EXPECT_EQ(external->GetProperty(text, 116, 0), 0);
    EXPECT_EQ(Str(text), "code");
    // A code is four bytes exactly, and a text must fit its file field: what does not is refused whole.
    EXPECT_EQ(external->SetProperty(CText("abcd"), 116, 0), 0);
    EXPECT_EQ(external->GetEventId(), FourCC("abcd"));
    for (const std::string& refused : {std::string("ab"), std::string("toolong")}) {
        EXPECT_NE(external->SetProperty(CText(refused.c_str()), 115, 0), 0);
        EXPECT_EQ(external->GetEventClass(), FourCC("clas"));
    }
    // The target may fill all 64 bytes with no terminator, so 64 characters pass and 65 fail.
    EXPECT_NE(external->SetProperty(CText(std::string(65, 't').c_str()), 114, 0), 0);
    EXPECT_EQ(external->SetProperty(CText(std::string(64, 't').c_str()), 114, 0), 0);
    EXPECT_NE(external->SetProperty(CText(std::string(33, 'k').c_str()), 117, 1), 0);
    EXPECT_EQ(external->SetProperty(CText("9"), 118, 1), 0);
    EXPECT_EQ(Pairs(*external), "a=9;");
    // Only pair 1 exists, so index 2 answers -2 to reading and writing alike.
    EXPECT_EQ(external->GetProperty(text, 117, 2), -2);
    EXPECT_EQ(external->SetProperty(text, 117, 2), -2);
    EXPECT_FALSE(external->IsValidProperty(118, 2));
    EXPECT_FALSE(external->MatchesDataSource(nullptr, nullptr));
}

TEST(TExternalQuerySpecification, CloneAppendsPairs) {
    auto external = External(FourCC("exev"), {{"a", "1"}});
    auto target = External(FourCC("aevt"), {{"old", "0"}});
    // Cloning into an existing action overwrites its kind but adds to its pairs, so old=0 stays in
    // front. Passing null instead gives a new, equal action that the caller owns.
    external->Clone(target.get());
    EXPECT_EQ(Pairs(*target), "old=0;a=1;");
    EXPECT_EQ(target->GetKind(), FourCC("exev"));
    std::unique_ptr<TQuerySpecification> copy(external->Clone(nullptr));
    EXPECT_TRUE(copy->IsEqual(*external));
}

}  // namespace
