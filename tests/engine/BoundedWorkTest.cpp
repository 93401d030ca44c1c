// Work a page asks for ends with an error within the request's limits or at the host's stop request,
// whatever the page: self-multiplying values, long loops, huge arrays.

#include <fstream>

#include "EngineTestHost.h"

namespace {

// A host that says the request must stop from its stopAfter-th question on, counting the questions.
class StoppingRequest : public TestRequest {
  public:
    using TestRequest::TestRequest;
    bool MustStop() override { return ++questions >= stopAfter; }
    int questions = 0;
    int stopAfter = 1 << 30;
};

class BoundedWork : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        stopping = std::make_unique<StoppingRequest>(*state);
        stopping->SetKeys("dom", "loc", "cook");
    }
    void TearDown() override {
        stopping.reset();
        EngineTest::TearDown();
    }

    std::string ExpandStopping(const std::string& text) {
        CText page(text.c_str());
        stopping->ExpandMetaTags(page, -1, 0, 0, 1, 0);
        return Str(page);
    }
    std::vector<int32_t> StoppingErrors() const {
        std::vector<int32_t> numbers;
        for (const TErrorRecord& record : stopping->GetErrors()) numbers.push_back(record.errorNumber);
        return numbers;
    }

    std::unique_ptr<StoppingRequest> stopping;
};

// Two references to itself per level: 2^depth tags without the work bound.
TEST_F(BoundedWork, ABranchingSelfExpandingValueEndsAtTheWorkLimit) {
    SetSystem("twice", "<@VAR twice ENCODING=METAHTML><@VAR twice ENCODING=METAHTML>");
    RequestLimits limits;
    limits.workSteps = 5000;
    request->SetLimits(limits);
    EXPECT_EQ(Expand("before <@VAR twice ENCODING=METAHTML> after <@VAR never>"), "before ");
    // The nesting limit is met on the way down, the work limit across.
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-20, -20}));
    EXPECT_EQ(request->exitFlag, 1);
    // A text expanded afterwards (an error page) gets one more allowance, and a second stop is final.
    EXPECT_EQ(Expand("error <@ARG uid>"), "error u1");
    EXPECT_EQ(Expand("<@VAR twice ENCODING=METAHTML>"), "");
    EXPECT_EQ(Expand("<@ARG uid>"), "");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-20, -20, -20}));
}

// A condition whose value is read past the work limit gives neither branch, nor anything after it.
TEST_F(BoundedWork, AConditionDecidedPastTheWorkLimitGivesNoBranch) {
    SetSystem("x", "5");
    for (const char* page : {"a<@IF \"<@VAR x> > 1\">yes<@ELSE>no</@IF>b",
                             "a<@IFEQUAL \"<@VAR x>\" 2>yes<@ELSE>no</@IFEQUAL>b"}) {
        SCOPED_TRACE(page);
        request = NewRequest();
        RequestLimits limits;
        limits.workSteps = 0;
        request->SetLimits(limits);
        EXPECT_EQ(Expand(page), "a");
        ASSERT_FALSE(ErrorNumbers().empty());
        EXPECT_EQ(ErrorNumbers().front(), -20);
    }
}

TEST_F(BoundedWork, OutputBeyondTheLimitEndsThePage) {
    SetSystem("big", std::string(1000, 'x').c_str());
    RequestLimits limits;
    limits.outputBytes = 50'000;
    request->SetLimits(limits);
    const std::string page = Expand("<@FOR STOP=100000><@VAR big></@FOR>tail");
    // The pass that passes the limit is the last one output; "tail" is not.
    EXPECT_EQ(page.find_first_not_of('x'), std::string::npos);
    EXPECT_GT(page.size(), 45'000u);
    EXPECT_LE(page.size(), 51'000u);
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-20}));
    EXPECT_EQ(static_cast<size_t>(request->loopPasses), page.size() / 1000 - 1);
}

// A loop of a large value builds at most the default output bound: tens of megabytes, not a gigabyte.
TEST_F(BoundedWork, ALongLoopOfALargeArgumentEndsAtTheDefaultOutputBound) {
    request->AddSearchArgument("n", "1000000000");
    request->AddSearchArgument("big", std::string(64 * 1024, 'b').c_str());
    const std::string page = Expand("<@FOR START=1 STOP=\"<@ARG n>\"><@ARG big></@FOR>after");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-20}));
    EXPECT_EQ(page.find_first_not_of('b'), std::string::npos);
    EXPECT_GT(page.size(), 16u << 20);
    EXPECT_LE(page.size(), 128u << 20);
}

// Includes end with the error of the other bounds once they nest too deep or read too much, counted by the
// files read: a page that includes itself twice ends after one file per level, not one per branch.
TEST_F(BoundedWork, IncludesEndAtTheirDepthOrTheirBytes) {
    RequestLimits fewBytes;
    fewBytes.includedBytes = 10'000;
    const struct {
        const char* label;
        std::string file;
        const char* page;
        RequestLimits limits;
        std::string expected;
        int reads;
    } cases[] = {
        {"a page that includes itself twice", "a<@INCLUDE FILE=inc.htm><@INCLUDE FILE=\"inc.htm\">",
         "<@INCLUDE FILE=inc.htm>after", RequestLimits(), std::string(RequestLimits().includeDepth, 'a'),
         static_cast<int>(RequestLimits().includeDepth) + 1},
        {"a literal include in a long loop", std::string(1000, 'k'),
         "<@FOR STOP=1000000><@INCLUDE FILE=inc.htm LITERAL=true></@FOR>after", fewBytes,
         std::string(10'000, 'k'), 11},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        std::ofstream(folder / "inc.htm", std::ios::binary | std::ios::trunc) << each.file;
        request = NewRequest();
        request->SetLimits(each.limits);
        EXPECT_EQ(Expand(each.page), each.expected);
        EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-20}));
        EXPECT_EQ(request->includeReads, each.reads);
    }
}

TEST_F(BoundedWork, LoopsStopOnceTheHostSaysSo) {
    stopping->stopAfter = 3;
    EXPECT_EQ(ExpandStopping("a<@FOR STOP=100000>x</@FOR>b"), "axxx");
    EXPECT_EQ(StoppingErrors(), std::vector<int32_t>({-21}));
    EXPECT_EQ(stopping->loopPasses, 2);
}

TEST_F(BoundedWork, AnEmptyLoopOfBillionsOfPassesEndsAtTheHostsStop) {
    stopping->stopAfter = 1000;
    EXPECT_EQ(ExpandStopping("<@FOR STOP=99999999999></@FOR>after"), "");
    EXPECT_EQ(StoppingErrors(), std::vector<int32_t>({-21}));
    EXPECT_EQ(stopping->questions, 1000);
}

TEST_F(BoundedWork, RowsAndColsStopOnceTheHostSaysSo) {
    std::unique_ptr<Variable> rows;
    localStore.GetOrCreateArray(&rows, "many", "loc", 100000, 3);
    stopping->stopAfter = 4;
    EXPECT_EQ(ExpandStopping("<@ROWS ARRAY=many>r<@COLS>c</@COLS></@ROWS>end"), "rccc");
    EXPECT_EQ(StoppingErrors(), std::vector<int32_t>({-21}));
}

// Tags that expand into more tags ask the host between them, as loops do between passes: the 106-byte
// self-expanding value of the fuzz corpus ends at the host's stop, long before the work bound.
TEST_F(BoundedWork, TagsExpandingIntoMoreTagsStopOnceTheHostSaysSo) {
    const std::string selfExpanding =
        "<@ASSIGN t \"<@VAR t ENCODING=METAHTML><@VAR t ENCODING=METAHTML>\" ENCODING=true>"
        "<@VAR t ENCODING=METAHTML>";
    for (const int stopAfter : {1, 3}) {
        stopping = std::make_unique<StoppingRequest>(*state);
        stopping->SetKeys("dom", "loc", "cook");
        stopping->AddSearchArgument("uid", "u1");
        stopping->SetUserKeyTemplates(CText("<@ARG uid>"), CText());
        stopping->stopAfter = stopAfter;
        EXPECT_EQ(ExpandStopping(selfExpanding + "after"), "");
        EXPECT_EQ(stopping->questions, stopAfter);
        // The nesting bound is met on the way down; then the stop, not the work bound, ends the page.
        EXPECT_EQ(StoppingErrors(), std::vector<int32_t>({-20, -21})) << stopAfter;
    }
}

TEST_F(BoundedWork, AnArrayOfMoreCellsThanTheLimitIsRefused) {
    RequestLimits limits;
    limits.arrayCells = 100;
    request->SetLimits(limits);
    EXPECT_EQ(Expand("<@ASSIGN a <@ARRAY 10 10>><@VARINFO a rows>|<@ARRAY 11 10>"), "10|<@ARRAY 11 10>");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-611}));
}

// Every tag that makes an array counts its cells against one bound for the request: the tag past it makes
// nothing and reports -611, and the arrays made before it stay as they were.
TEST_F(BoundedWork, TheArraysOfARequestShareOneBoundOfCells) {
    const std::vector<std::pair<std::string, std::string>> tags = {
        {"<@ARRAY 3 10>", "ARRAY 3 10"},
        {"<@ARRAY VALUE=\"1,2,3,4,5,6,7,8,9,10;1,2,3,4,5,6,7,8,9,10;1,2,3,4,5,6,7,8,9,10\">", "ARRAY VALUE"},
        {"<@TRANSPOSE a>", "TRANSPOSE"},
        {"<@MAP a \"x\">", "MAP"},
        {"<@FILTER a \"1\">", "FILTER"},
        {"<@UNION a a>", "UNION"},
    };
    for (const auto& [tag, label] : tags) {
        request = NewRequest();
        RequestLimits limits;
        limits.requestArrayCells = 105;
        request->SetLimits(limits);
        // 100 cells of the 105: the next array of more than 5 cells is refused, and the tag stays.
        const std::string page = "<@ASSIGN a <@ARRAY 10 10>>" + tag + "|<@VARINFO a rows>|<@ARG uid>";
        EXPECT_EQ(Expand(page), tag + "|10|u1") << label;
        EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-611})) << label;
    }
}

// Making cells is work: a page of large arrays ends at the work bound like a page of many tags.
TEST_F(BoundedWork, MakingArrayCellsCountsAsWork) {
    RequestLimits limits;
    limits.workSteps = 1000;
    request->SetLimits(limits);
    EXPECT_EQ(Expand("a<@ARRAY 100 100>b"), "a");
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-20}));
}

}  // namespace
