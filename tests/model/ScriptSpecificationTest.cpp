/*
 * Checks how a script specification is saved, read back and run, with a fake request context and a
 * recording store in place of the real ones. The specification supplies text, scope and language
 * to a generator, which is used in a fixed order: Prepare expands the tags in the text, Execute
 * runs it, and FetchResultsInto hands the result to an array's store. The running text is the
 * shared state between these steps, because the result of the run replaces it.
 */
#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/FourCC.h"
#include "model/specs/ScriptSpecification.h"

namespace {

using testing::_;

TEST(TScriptSpecification, ItemsRoundTripAndAnyLanguageIsKept) {
    TScriptSpecification empty;
    // With nothing set, the scrp and scop items are left out, while the language and the block
    // flag are still written, as jscr and 0.
    WrittenSpec emptyWritten(empty);
    EXPECT_EQ(emptyWritten.Tags(), "flav|blok|push|expd|");
    EXPECT_EQ(emptyWritten.Item("flav"), Long(FourCC("jscr")));
    EXPECT_EQ(emptyWritten.Item("blok"), Long(0));

    TScriptSpecification script;
    const CText text("return 1;");
    const CText scope("immed");
    script.SetScriptText(&text);
    script.SetScope(&scope);
    script.SetBlockFlag(true);
    script.SetLanguage(FourCC("vbsc"));
    WrittenSpec written(script);
    EXPECT_EQ(written.Tags(), "flav|scrp|scop|blok|push|expd|");
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_TRUE(copy->IsEqual(script));
    EXPECT_EQ(static_cast<TScriptSpecification&>(*copy).GetLanguage(), FourCC("vbsc"));
    // Saving the copy again must give identical items, which would also expose a field that
    // IsEqual does not compare.
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    // A stored flag of 2 must read as set, so a reader that compared the value with 1 would break
    // this.
    auto blockTwo = ReadFromItems(FourCC("scrp"), {{"blok", Long(2)}});
    EXPECT_TRUE(static_cast<TScriptSpecification&>(*blockTwo).GetBlockFlag());
    EXPECT_EQ(PropertyWalkText(script), "1 2 3 4 5 140 end -1");
    EXPECT_EQ(script.SetProperty(CText("x"), 140, 0), 0);
}

TEST(TScriptQueryGenerator, RunsOnlyJavaScriptAndOnlyWhenNotSwitchedOff) {
    // The switch value is matched in two spellings: "off" and "OFF" stop the script, while "Off"
    // lets it run. A language other than jscr ends in the same status, -401, even with the switch
    // unset.
    const struct {
        const char* switchValue;  // null: unset
        uint32_t language;
        int16_t status;
        bool runs;
    } cases[] = {
        {nullptr, FourCC("jscr"), 0, true},   {"on", FourCC("jscr"), 0, true},
        {"Off", FourCC("jscr"), 0, true},     {"off", FourCC("jscr"), -401, false},
        {"OFF", FourCC("jscr"), -401, false}, {nullptr, FourCC("vbsc"), -401, false},
    };
    for (const auto& c : cases) {
        FakeRequestContext context;
        context.tags["<@ARG n>"] = "7";
        if (c.switchValue != nullptr) context.state.variables["system.javaScriptSwitch"] = c.switchValue;
        TScriptSpecification script;
        const CText text("x = <@ARG n>;");
        const CText scope("local");
        script.SetScriptText(&text);
        script.SetScope(&scope);
        script.SetLanguage(c.language);
        // Values written into the script are string text, never code.
        EXPECT_CALL(context, ExpandMetaTags(_, -1, 0, kScriptSourceEncoding, 1, 0));
        EXPECT_CALL(context, RunScript(_, _, _)).Times(c.runs ? 1 : 0);
        // This supplies the behaviour for the calls counted above. The script text arrives by
        // reference, so assigning "result" to it is how a run returns its output.
        ON_CALL(context, RunScript(_, _, _))
            .WillByDefault([](CText& running, const CText& runScope, bool block) {
                EXPECT_EQ(Str(running), "x = 7;");
                EXPECT_EQ(Str(runScope), "local");
                EXPECT_FALSE(block);
                running = "result";
            });
        std::unique_ptr<IQueryGenerator> generator = script.CreateGenerator(&context, nullptr);
        ASSERT_NE(generator, nullptr);
        generator->Prepare();
        EXPECT_THAT(context.scriptOptions, testing::ElementsAre(true));
        CText described;
        // The statement text is already expanded after Prepare, with 7 in place of the tag, even
        // in the cases that Execute then refuses.
        generator->GetStatementText(described);
        EXPECT_EQ(Str(described), "x = 7;");
        EXPECT_EQ(generator->Execute(), c.status);
        generator->GetStatementText(described);
        // After a run the text holds the output; a refused script keeps its expanded source.
        EXPECT_EQ(Str(described), c.runs ? "result" : "x = 7;");
    }
}

TEST(TScriptQueryGenerator, EmptyScriptRunsNothing) {
    FakeRequestContext context;
    EXPECT_CALL(context, RunScript(_, _, _)).Times(0);
    TScriptSpecification script;
    TScriptQueryGenerator generator(&context, &script, nullptr);
    generator.Prepare();
    EXPECT_EQ(generator.Execute(), 0);
    // A null specification is accepted and behaves like an empty script: nothing runs and the
    // status is 0.
    TScriptQueryGenerator withoutSpecification(&context, nullptr, nullptr);
    withoutSpecification.Prepare();
    EXPECT_EQ(withoutSpecification.Execute(), 0);
}

TEST(TScriptQueryGenerator, ResultGoesIntoTheFirstCellUnderTheStoresLock) {
    // An empty script still adds a column and a row but writes no cell. A cell status of 1 counts
    // as stored; with 3, the caller gets null and the error -603 names row 1 and column 1.
    const struct {
        const char* script;
        int32_t cellStatus;
        std::vector<std::string> calls;
        bool returnsVariable;
        std::vector<std::string> errors;
    } cases[] = {
        {"", 1, {"column", "row"}, true, {}},
        {"go", 1, {"column", "row", "cell 1,1 result"}, true, {}},
        {"go", 3, {"column", "row", "cell 1,1 result"}, false, {"-603 row = 1 col = 1"}},
    };
    for (const auto& c : cases) {
        FakeRequestContext context;
        ON_CALL(context, RunScript(_, _, _)).WillByDefault([](CText& text, const CText&, bool) {
            text = "result";
        });
        TScriptSpecification script;
        const CText text(c.script);
        script.SetScriptText(&text);
        TScriptQueryGenerator generator(&context, &script, nullptr);
        generator.Prepare();
        generator.Execute();
        RecordingStore store;
        store.cellStatus = c.cellStatus;
        TextArray variable({}, &store);
        Array* result = generator.FetchResultsInto(&variable);
        EXPECT_EQ(result, c.returnsVariable ? &variable : nullptr);
        EXPECT_EQ(store.calls, c.calls);
        // The lock must be released on the failing path too, not just after a successful write.
        EXPECT_FALSE(store.MutexHeld());
        EXPECT_EQ(context.errors, c.errors);
    }
}

}  // namespace
