/*
 * Searches and replaces text across the properties of one action. A test attaches a CSearchEngine
 * to the action, FindInProperties gives the first match, and FindInNextProperties or
 * ReplaceAllInProperties carries on from the same CActionMatch. The status kFailed is also the
 * normal end of a walk, when no further match is left. The engines are local variables, so the
 * helpers detach them before returning.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "AppFileTestSupport.h"
#include "model/ModelStatus.h"
#include "model/QuerySpecification.h"
#include "model/SearchEngine.h"

namespace {

using Found = std::tuple<int32_t, int32_t, int32_t>;  // property id, position, length

// An action whose Results HTML refuses every new text when told to.
class RefusableAction : public TQuerySpecification {
  public:
    // Only property 3 is refused and the stored text stays as it was; other ids go on to the base
    // class. The setup runs before the flag is set.
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override {
        if (refusesResultsHtml && id == 3) return model_status::kFailed;
        return TQuerySpecification::SetProperty(text, id, row);
    }
    bool refusesResultsHtml = false;
};

// A Results action with a text in each property but the no-results HTML.
class PropertySearch : public testing::Test {
  protected:
    void SetUp() override {
        action.SetName(CText("cat"));
        action.SetComment(CText("a cat"));
        // The carriage return counts as one character: "cats\r" takes offsets 0 to 4, so the
        // second "cat" is found at 5.
        action.SetResultsHtml(CText("cats\rcat"));
        action.SetErrorHtml(CText("Cat"));
    }

    // Every match from property (id, 0) at offset start, and the status that ended the walk.
    std::vector<Found> FindAll(CSearchEngine& engine, int32_t id, int32_t start, int16_t& end) {
        action.SetSearchEngine(&engine);
        std::vector<Found> found;
        CActionMatch match;
        for (end = action.FindInProperties(match, id, 0, start);
             end == model_status::kOk && found.size() < 20; end = action.FindInNextProperties(match, 0))
            found.emplace_back(match.GetPropertyId(), match.GetPosition(), match.GetLength());
        action.ClearSearchEngine();
        return found;
    }

    // Replaces every match of pattern (case ignored) by "dog" from the comment on; answers the count.
    int32_t ReplaceAllFromTheComment(const char* pattern, bool regularExpression) {
        // The second argument makes the search ignore case, so "Cat" in the error HTML is found
        // too.
        CSearchEngine engine(CText(pattern), true, regularExpression);
        engine.SetReplacement(CText("dog"));
        action.SetSearchEngine(&engine);
        CActionMatch match;
        // Starting at property 2 leaves the name out. The replacement continues from this match,
        // so one has to exist.
        EXPECT_EQ(action.FindInProperties(match, 2, 0, 0), model_status::kOk);
        int32_t replaced = 0;
        // kFailed means here that the replacing ran until nothing more was found; the count tells
        // whether it worked.
        EXPECT_EQ(action.ReplaceAllInProperties(match, &replaced), model_status::kFailed);
        action.ClearSearchEngine();
        return replaced;
    }

    RefusableAction action;
};

TEST_F(PropertySearch, WalksTheTextPropertiesInOrder) {
    const struct {
        const char* pattern;
        bool ignoreCase;
        int32_t id;
        int32_t start;
        std::vector<Found> found;
    } cases[] = {
        {"cat", false, 0, 0, {{1, 0, 3}, {2, 2, 3}, {3, 0, 3}, {3, 5, 3}}},
        {"cat", true, 0, 0, {{1, 0, 3}, {2, 2, 3}, {3, 0, 3}, {3, 5, 3}, {5, 0, 3}}},
        {"cat", false, 2, 3, {{3, 0, 3}, {3, 5, 3}}},  // the comment from offset 3 on
        {"dog", false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        CSearchEngine engine(CText(c.pattern), c.ignoreCase, false);
        int16_t end = 0;
        EXPECT_EQ(FindAll(engine, c.id, c.start, end), c.found) << c.pattern << " from " << c.id;
        EXPECT_EQ(end, model_status::kFailed) << c.pattern;
    }
}

TEST_F(PropertySearch, AnUnknownPropertyIdIsReported) {
    CSearchEngine engine(CText("cat"), false, false);
    int16_t end = 0;
    EXPECT_TRUE(FindAll(engine, 9, 0, end).empty());
    EXPECT_EQ(end, model_status::kUnknownProperty);
}

TEST_F(PropertySearch, TheMatchTellsWhenItMovedToAnotherProperty) {
    CSearchEngine engine(CText("cat"), false, false);
    action.SetSearchEngine(&engine);
    CActionMatch match;
    ASSERT_EQ(action.FindInProperties(match, 0, 0, 0), model_status::kOk);
    // The name holds a single match, so the next one lies in the comment, and the property id goes
    // from 1 to 2.
    ASSERT_EQ(action.FindInNextProperties(match, 0), model_status::kOk);
    EXPECT_EQ(match.GetPropertyId(), 2);
    EXPECT_TRUE(match.IsPropertyChanged());
}

TEST_F(PropertySearch, ReplaceAllStoresEveryChangedPropertyWithItsOwnLineEnds) {
    // The caret matches at each line start: none in "a cat", two in "cats\rcat", one in "Cat",
    // which makes 3.
    EXPECT_EQ(ReplaceAllFromTheComment("^cat", true), 3);
    CText text;
    action.GetName(text);
    EXPECT_EQ(Str(text), "cat");  // before the start of the search
    action.GetComment(text);
    EXPECT_EQ(Str(text), "a cat");
    action.GetResultsHtml(text);
    EXPECT_EQ(Str(text), "dogs\rdog");
    action.GetErrorHtml(text);
    EXPECT_EQ(Str(text), "dog");
}

TEST_F(PropertySearch, ReplaceAllCountsOnlyTheReplacementsAPropertyStored) {
    action.refusesResultsHtml = true;
    // The pattern occurs four times from the comment on, but the two in the Results HTML are
    // refused, which leaves 2. The refusal does not stop the walk, as the error HTML is still
    // changed.
    EXPECT_EQ(ReplaceAllFromTheComment("cat", false), 2) << "the comment's and the error HTML's";
    CText text;
    action.GetResultsHtml(text);
    EXPECT_EQ(Str(text), "cats\rcat");
    action.GetErrorHtml(text);
    EXPECT_EQ(Str(text), "dog");
}

TEST_F(PropertySearch, NothingIsSearchedWithoutAnEngine) {
    CActionMatch match;
    EXPECT_EQ(action.FindInProperties(match, 0, 0, 0), model_status::kFailed);
    EXPECT_EQ(action.FindInNextProperties(match, 0), model_status::kFailed);
    EXPECT_EQ(action.ReplaceAllInProperties(match), model_status::kFailed);
}

}  // namespace
