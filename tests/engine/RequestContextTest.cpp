// The expansion loop's contract with handlers, errors, logging and debug output, arguments, cookies, keys
// and object references of a request.

#include "EngineTestHost.h"
#include "datasources/calc/CalcServices.h"
#include "engine/FindCookieValue.h"
#include "engine/HandlerConventions.h"
#include "model/specs/FlowSteps.h"
#include "model/specs/SearchSpecification.h"

namespace {

using testing::ElementsAre;

TEST(HandlerTable, KeepsFourNamesServesTheBuiltTagsAndLeavesBranchAndKeywordNamesEmpty) {
    // The table is global, so this test fills it itself and empties it again at the end.
    FillMetaTagHandlerTable();
    // Looks a handler up through the tag's name, since names and handlers share the same index. A
    // name that is not in the list gives a null handler, the same result as an entry without one.
    auto entry = [](const char* name) {
        for (int32_t tag = 0; tag < kTagNameCount; ++tag)
            if (std::string(BuiltInTagNames[tag]) == name) return MetaTagHandlerTable[tag];
        return MetaTagHandler{};
    };
    // These four names share KeepTagHandler; the served names below must have a handler that is
    // neither null nor this one.
    for (const char* kept : {"@CONNECTIONS", "@COOKIENAMES", "@EXPIRE", "@JAVA"}) EXPECT_EQ(entry(kept), KeepTagHandler);
    for (const char* served : {"@VAR", "@ASSIGN", "@SET", "@IF", "@IFEQUAL", "@IFEMPTY", "@FOR", "@ROWS", "@COLS",
                               "@INCLUDE", "@CIPHER", "@NEXT", "@!", "@EXCLUDE", "@TMPFILENAME", "@COMMENT", "@DEBUG", "@EXIT",
                               "@DOCS", "@HTML", "@ERRORS", "@VERSION", "@PLATFORM", "@SERVERSTATUS", "@TIMER", "@URL"}) {
        EXPECT_NE(entry(served), nullptr) << served;
        EXPECT_NE(entry(served), KeepTagHandler) << served;
    }
    // Related tags share one handler: the conditional forms have one, and @ASSIGN and @SET
    // another.
    EXPECT_EQ(entry("@IF"), entry("@IFEMPTY"));
    EXPECT_EQ(entry("@ASSIGN"), entry("@SET"));
    for (const char* empty : {"FORM", "@ELSE", "@ELSEIF", "/@IF", "@ENDIF", "/@ROWS", "/@FOR", "/@EXCLUDE", "URL"})
        EXPECT_EQ(entry(empty), nullptr) << empty;
    // Without this the entries would still be there for tests that run later in the same process.
    MetaTagHandlerTable.fill(nullptr);
}

using ExpansionLoop = EngineTest;

TEST_F(ExpansionLoop, TagsFromTheEndPositionOnStayAndThePositionMovesWithEachReplacement) {
    request->AddSearchArgument("long", "0123456789");
    CText page("<@ARG long>|<@ARG uid>|<@ARG uid>");
    // The first tag takes 11 characters and the bar one, so the second tag starts exactly at the
    // end position and stays. The replacement is 10 characters long and moves the second tag to
    // 11, so the end must move to 11 as well; left at 12 it would let that tag expand.
    request->ExpandMetaTags(page, 12, 0, 0, 1, 0);  // the second tag starts at 12
    EXPECT_EQ(Str(page), "0123456789|<@ARG uid>|<@ARG uid>");
    page = "<@ARG long>|<@ARG uid>|<@ARG uid>";
    // With the end at 13 the second tag starts before it and is expanded. The third starts well
    // past it and stays.
    request->ExpandMetaTags(page, 13, 0, 0, 1, 0);
    EXPECT_EQ(Str(page), "0123456789|u1|<@ARG uid>");
}

TEST_F(ExpansionLoop, AHandlersEncodingChangeLastsForItsOwnTagOnly) {
    request->AddSearchArgument("x", "<i>'");
    CText page("<@EXPIRE <@ARG x>><@ARG x>");
    // The argument inside the @EXPIRE tag comes out raw, while the same argument after it is
    // HTML-encoded again, so the change does not leak into the rest of the page. An end position
    // of -1 sets no limit.
    request->ExpandMetaTags(page, -1, 0, 1, 1, 0);
    EXPECT_EQ(Str(page), "<i>'&lt;i&gt;&#39;");
    page = "<@ARG x>";
    // With both encodings asked for, SQL wins: the apostrophe is doubled and the angle brackets
    // stay as they are.
    request->ExpandMetaTags(page, -1, 0, 1, 1, 1);
    EXPECT_EQ(Str(page), "<i>''");
}

// Request data and cells in a conditional's branch (block or inline, first or chained), a loop's body (its
// row-independent tags too), a debug block or a value expanded as METAHTML are encoded for the text they
// stand in, and the page's own text around them is not. Row loops HTML-encode their cells outside SQL text
// whatever the page asks for.
TEST_F(ExpansionLoop, BranchesAndLoopBodiesAreEncodedForTheTextTheyStandIn) {
    // The values carry the characters that each encoding changes: apostrophes for SQL, and angle
    // brackets and both kinds of quote for HTML.
    request->AddSearchArgument("q", "x' OR '1'='1");
    request->AddSearchArgument("c", "<b>\"'");
    request->SetRequestValue(3, "x' OR '1'='1");  // METHOD
    // The @DEBUG cases expect their body in the page, so debugging is forced on.
    SetSystem("debugMode", "ForceOn");
    // Includes the page's own x=' and closing apostrophe, which stay single, while each apostrophe
    // of the value is doubled. The cases with METHOD reuse it because that request value holds the
    // same text.
    const std::string sqlValue = "x='x'' OR ''1''=''1'";
    const std::string htmlValue = "&lt;b&gt;&quot;&#39;";
    // SQL encoding doubles the apostrophe only; the brackets and the double quote are left alone.
    const std::string sqlCell = "<b>\"''";
    // Each case gives the page text, the HTML and SQL flags passed to ExpandMetaTags, and the
    // expected page. Literal text such as 'a' under SQL, or a bold tag under HTML, must come back
    // unchanged, which shows that a finished branch or body is not encoded a second time.
    const struct {
        const char* text;
        uint8_t htmlEncode;
        uint8_t sqlEncode;
        std::string expanded;
    } cases[] = {
        {"x='<@ARG q>'", 0, 1, sqlValue},
        {"x='<@IF 1 TRUE=<@ARG q> FALSE=n>'", 0, 1, sqlValue},
        {"x='<@IF 0 TRUE=n FALSE=\"<@ARG q>\">'", 0, 1, sqlValue},
        {"x='<@IF 1><@ARG q></@IF>'", 0, 1, sqlValue},
        {"x='<@IF 0>n<@ELSEIF 1><@ARG q></@IF>'", 0, 1, sqlValue},
        {"x='<@FOR STOP=1><@ARG q></@FOR>'", 0, 1, sqlValue},
        {"<@IF 1>'a'</@IF>|<@FOR STOP=1>'b'</@FOR>", 0, 1, "'a'|'b'"},
        {"x='<@ROWS ARRAY=cells><@COL 1></@ROWS>'", 0, 1, "x='" + sqlCell + "'"},
        {"<@ROWS ARRAY=cells>'<@COL 1>'|<@COLS>'<@COL 1>'</@COLS></@ROWS>", 0, 1,
         "'" + sqlCell + "'|'" + sqlCell + "'"},
        {"<@ROWS ARRAY=cells><@VAR template ENCODING=METAHTML></@ROWS>", 0, 1, "<i>" + sqlCell + "</i>"},
        {"x='<@ROWS ARRAY=cells><@CGIPARAM METHOD></@ROWS>'", 0, 1, sqlValue},
        {"x='<@FOR STOP=1><@CGIPARAM METHOD></@FOR>'", 0, 1, sqlValue},
        {"x='<@DEBUG><@ARG q></@DEBUG>'", 0, 1, sqlValue},
        {"<@DEBUG>'a'</@DEBUG>", 0, 1, "'a'"},
        {"<@ARG c>", 1, 0, htmlValue},
        {"<@IF 1 TRUE=\"<@ARG c>\">", 1, 0, htmlValue},
        {"<@IF 1><@ARG c></@IF>", 1, 0, htmlValue},
        {"<@IFEMPTY x>n<@ELSEIFEQUAL 1 1><@ARG c></@IF>", 1, 0, htmlValue},
        {"<@FOR STOP=1><@ARG c></@FOR>", 1, 0, htmlValue},
        {"<@IF 1 TRUE=\"<b>\">", 1, 0, "<b>"},
        {"<@ROWS ARRAY=cells><@COL 1>|<@IF 1 TRUE=\"<@COL 1>\">|<@IF 1><@COL 1></@IF></@ROWS>", 0, 0,
         htmlValue + "|" + htmlValue + "|" + htmlValue},
        {"<@ROWS ARRAY=cells><@COLS><@COL 1></@COLS></@ROWS>|<@DEBUG><@ARG c></@DEBUG>", 1, 0,
         htmlValue + "|" + htmlValue},
        {"<@ROWS ARRAY=cells><@VAR template ENCODING=METAHTML></@ROWS>", 0, 0, "<i>" + htmlValue + "</i>"},
    };
    // The template's own italic tags must survive, while the cell inside it is encoded for the
    // surrounding text.
    SetSystem("template", "<i><@COL 1></i>");
    std::unique_ptr<Variable> cells;
    // A single cell is enough for the row loops. The last argument of SetArrayCell is the length
    // of the text, 5 here.
    localStore.GetOrCreateArray(&cells, "cells", "loc", 1, 1);
    localStore.SetArrayCell(cells.get(), 1, 1, "<b>\"'", 5);
    for (const auto& c : cases) {
        CText page(c.text);
        request->ExpandMetaTags(page, -1, 0, c.htmlEncode, 1, c.sqlEncode);
        EXPECT_EQ(Str(page), c.expanded) << c.text;
    }
    // The cases must also expand without reporting an error, not merely give the right text.
    EXPECT_TRUE(ErrorNumbers().empty());
}

// Each branch of a chain is found from the one before: a chain far longer than any page holds expands
// at once, its last branch and its @ELSE included.
TEST_F(ExpansionLoop, AChainOfAHundredThousandBranchesIsDecidedInOnePass) {
    constexpr int kBranches = 100'000;
    // The first run makes the last branch, 99999, the true one. In the second, holding is 100000,
    // which the loop below never reaches, so each condition is 0 and the @ELSE text is taken.
    for (const int holding : {kBranches - 1, kBranches}) {
        std::string chain = "<@IF 0>b0";
        for (int i = 1; i < kBranches; ++i)
            chain += "<@ELSEIF " + std::string(i == holding ? "1" : "0") + ">b" + std::to_string(i);
        chain += "<@ELSE>none</@IF>";
        EXPECT_EQ(Expand(chain), holding < kBranches ? "b" + std::to_string(holding) : "none");
    }
}

TEST_F(ExpansionLoop, AHandlerConsumingItsBodyReplacesTheWholeBlock) {
    // The block disappears together with the line break that follows its end tag, and the tag
    // inside leaves nothing behind. Expansion then goes on after the block, giving u1 for the last
    // tag.
    EXPECT_EQ(Expand("a<@COMMENT>\r\n<@ARG uid>\r\n</@COMMENT>\r\nb<@ARG uid>"), "ab" "u1");
}

TEST_F(ExpansionLoop, ScriptTextsExpandAsBodyTextAndConditionsAsAttributeValues) {
    // Under this fixture @COOKIENAMES expands to a word naming the kind of text it stands in, so
    // the result shows which mode the last argument chose.
    CText script("<@COOKIENAMES>");
    ExpandRequestTags(request.get(), script, true);
    EXPECT_EQ(Str(script), "body");
    CText condition("<@COOKIENAMES>");
    ExpandRequestTags(request.get(), condition, false);
    EXPECT_EQ(Str(condition), "attribute");

    TCalcServices services;
    // The services object is a local behind a global pointer, so the pointer is set back to null
    // before the test ends.
    SetCalcServices(&services);
    request->AddSearchArgument("n", "5");
    // Tags are expanded before the condition is evaluated, so the calculator is given 5 > 4.
    EXPECT_TRUE(ConditionHolds(request.get(), CText("<@ARG n> > 4")));
    EXPECT_FALSE(ConditionHolds(request.get(), CText("<@ARG n> > 6")));
    SetCalcServices(nullptr);
}

using RequestErrors = EngineTest;

TEST_F(RequestErrors, ErrorFieldsReadTheFirstRecord) {
    // The old content must be replaced by empty text when there is no error yet.
    CText out("stale");
    request->GetErrorField(CText("NUMBER1"), out);
    EXPECT_EQ(Str(out), "");
    // This first record supplies both numbers, -5 and 3, and the first message. The -13 reported
    // after it must not show in any field.
    request->ReportErrorDetail(7, -5, 3, "first", nullptr);
    request->ReportError(-13, nullptr);
    const std::pair<const char*, const char*> fields[] = {
        {"class", ""}, {"NUMBER1", "-5"}, {"number2", "3"}, {"MESSAGE1", "first"},
        {"MESSAGE2", ""}, {"POSITION", ""}, {"APPFILEPATH", ""}, {"other", ""}};
    // Keywords are matched whatever their case, as "class" and "number2" show, and an unknown one
    // gives empty text.
    for (const auto& [keyword, expected] : fields) {
        request->GetErrorField(CText(keyword), out);
        EXPECT_EQ(Str(out), expected) << keyword;
    }
    // With the first record gone, -13 becomes the first and CLASS reads JavaScript. The empty
    // class above therefore came from the record with -5.
    request->ClearErrors();
    request->ReportError(-13, nullptr);
    request->GetErrorField(CText("CLASS"), out);
    EXPECT_EQ(Str(out), "JavaScript");
}

TEST_F(RequestErrors, ApplicationFileFieldsComeFromTheExecutingFrame) {
    ExecutionFrame frame;
    frame.fileName = "/srv/apps/shop.vaf";
    frame.filePath = "/srv/apps/";
    request->SetExecutionStack(&frame);
    request->ReportError(-2, nullptr);
    CText out;
    // The name field is cut down to the last part of the path, while the path field keeps the
    // directory with its closing slash.
    request->GetErrorField(CText("APPFILENAME"), out);
    EXPECT_EQ(Str(out), "shop.vaf");
    request->GetErrorField(CText("APPFILEPATH"), out);
    EXPECT_EQ(Str(out), "/srv/apps/");
    // With no action running, the label is the word NULL rather than empty text.
    request->GetCurrentActionLabel(out);
    EXPECT_EQ(Str(out), "NULL");
    // Detaches the local frame before it goes out of scope.
    request->SetExecutionStack(nullptr);
}

TEST_F(RequestErrors, LevelOneBuildsTheLineButOnlyLevelTwoWritesIt) {
    state->SetLoggingLevel(1);
    request->ReportError(-10, nullptr);
    // At level 1 neither the server log nor the debug output receives the line.
    EXPECT_TRUE(state->serverLog.empty());
    EXPECT_EQ(Str(request->GetDebugOutput()), "");
    state->SetLoggingLevel(2);
    request->ReportError(-10, "x");
    // Exactly one line also shows that the error reported at level 1 is not written later. ASSERT
    // stops the test here, since the next check reads the first element.
    ASSERT_EQ(state->serverLog.size(), 1u);
    EXPECT_EQ(state->serverLog[0], "02/03/2024\t10:20:30\t\tu1\t7\t0\t\t\t[Error] -10 Invalid or empty variable name. x \n");
}

TEST_F(RequestErrors, TheLogLineCountsTheElapsedTimeFromTheRequestStart) {
    // The stored start value is 940 and the elapsed column shows 1000, so the column holds the
    // difference from the start and not the stored number.
    request->SetNamedNumber("elapsed", 940);
    // Request value 17 fills the third column of the log line, which was empty in the test above.
    request->SetRequestValue(17, "10.0.0.9");
    CText line;
    state->FormatLogLine(line, CText("hello"), CText(), request.get());
    EXPECT_EQ(Str(line), "02/03/2024\t10:20:30\t10.0.0.9\tu1\t7\t0\t1000\t\thello\n");
    line.Clear();
    // Without a request the user comes from the argument, and the columns read from the request
    // stay empty, apart from the 0.
    state->FormatLogLine(line, CText("bye"), CText("someone"), nullptr);
    EXPECT_EQ(Str(line), "02/03/2024\t10:20:30\t\tsomeone\t\t0\t\t\tbye\n");
}

TEST_F(RequestErrors, DebugOutputGetsOneRowPerLineAndIsDroppedWhenMemoryRunsLow) {
    SetSystem("debugMode", "ForceOn");
    // Forcing debug mode on raises the request's log level to 3, although the test sets no logging
    // level.
    EXPECT_EQ(request->GetLogLevel(), 3);
    // A leading word in square brackets gets a cell of its own and the rest goes into a second
    // one. A line without it, like the next, fills a single cell. Both are HTML-escaped.
    request->WriteLog("[Warning] Missing x: <y>");
    request->WriteLog("plain & simple");
    EXPECT_EQ(Str(request->GetDebugOutput()),
              "<tr><td valign=top colspan=2><b><tt>[Warning]</tt></b></td><td valign=top><tt> Missing x: "
              "&lt;y&gt;</tt></td></tr>\n<tr><td colspan=2><tt>plain &amp; simple</tt></td></tr>\n");
    // The same lines also go to the server log.
    EXPECT_EQ(state->serverLog.size(), 2u);
    // Fills the output with rows, so that the low-memory case has something to drop. The next
    // write then replaces the rows collected so far with a single notice, and its own text is lost
    // too.
    for (int i = 0; i < 40; ++i) request->WriteLog("a line of about forty characters long...");
    state->memoryLow = true;
    request->WriteLog("lost");
    EXPECT_EQ(Str(request->GetDebugOutput()),
              "<tr><td valign=top colspan=2><b><tt>[Warning]</tt></b></td><td valign=top><tt> <b>Memory is "
              "low!</b>  Debugging information will be truncated.</tt></td></tr>\n");
}

TEST_F(RequestErrors, HeaderIsSentOnceAndBlockingCallsPair) {
    SetSystem("httpHeader", "Content-type: text/html\r\nX-User: <@ARG uid>\r\n\r\n");
    // The second call sends nothing, so the client holds one header. The header text is itself
    // expanded before sending, turning the uid tag into u1.
    request->SendHttpHeader();
    request->SendHttpHeader();
    EXPECT_THAT(request->client, ElementsAre("Content-type: text/html\r\nX-User: u1\r\n\r\n"));
    // Ending without a matching begin returns true and is not counted. The paired end below
    // returns false, and one start and one end are recorded.
    EXPECT_TRUE(request->EndBlockingCall());
    request->BeginBlockingCall();
    EXPECT_FALSE(request->EndBlockingCall());
    EXPECT_EQ(request->blockingStarts, 1);
    EXPECT_EQ(request->blockingEnds, 1);
}

TEST(Cookies, FindsTheNamedCookieOnly) {
    // The name must match in full, so "b" is not found in "ab=2". Spaces after the semicolon are
    // optional, the last cookie needs no semicolon, and an empty value reads the same as a missing
    // cookie.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a=1; ab=2; b=3", "b", "3"}, {"a=; b=2", "a", ""}, {"y=1; x=", "x", ""}, {"ab=2", "b", ""},
        {"a=1;b=2", "b", "2"},         {"", "a", ""},        {"a=1", "c", ""},
    };
    for (const auto& [header, name, expected] : cases) {
        CText out("stale");
        FindCookieValue(CText(header), CText(name), out);
        EXPECT_EQ(Str(out), expected) << header << " / " << name;
    }
}

using RequestValues = EngineTest;

TEST_F(RequestValues, ValuesByNameByIndexAndOneDecodedCookie) {
    // Index 19 is read back below as HTTP_COOKIE and index 3 as METHOD.
    request->SetRequestValue(19, "s=a%20b; t=2");
    request->SetRequestValue(3, "GET");
    CText out;
    request->GetRequestValue(CText("http_cookie"), CText(), out);
    EXPECT_EQ(Str(out), "s=a%20b; t=2");
    // Asking for one cookie strips the quotes from its name and decodes its value, so a%20b
    // becomes "a b". The whole header, read above, stays undecoded.
    request->GetRequestValue(CText("HTTP_COOKIE"), CText("'s'"), out);
    EXPECT_EQ(Str(out), "a b");
    request->GetRequestValue(CText("METHOD"), CText(), out);
    EXPECT_EQ(Str(out), "GET");
    request->GetRequestValue(CText("NOPE"), CText(), out);
    EXPECT_EQ(Str(out), "");
    for (int32_t index : {-1, 22}) {
        request->GetRequestValueByIndex(index, out);
        EXPECT_EQ(Str(out), "");
    }
}

TEST_F(RequestValues, AUserKeyNamingUserVariablesReportsTheRecursionOnce) {
    // Reading a user variable needs the user key, which is just being computed. The two references
    // must give one error between them, and the key keeps its literal part, k.
    request->SetUserKeyTemplates("k<@VAR user$a><@VAR user$b>", CText());
    CText key;
    request->GetUserKey(key);
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>{-8});
    EXPECT_STREQ(request->GetErrors()[0].detail, "Recursively defined global key!");
    EXPECT_EQ(Str(key), "k");
}

TEST_F(RequestValues, AUserKeyIsComputedAgainWhileItsTemplatesGiveNoKey) {
    CText key;
    request->SetUserKeyTemplates(CText(), CText());
    request->GetUserKey(key);
    EXPECT_EQ(Str(key), "");
    // The second template is the fallback for the first. While neither variable has a value the
    // key is empty, and that empty result must not be remembered.
    request->SetUserKeyTemplates("<@VAR id scope=local>", "<@VAR alt scope=local>");
    request->GetUserKey(key);
    EXPECT_EQ(Str(key), "");
    // Giving alt a value is enough for the next call to find the key; the templates are not set
    // again.
    state->AssignVariable(request.get(), CText("alt"), CText("local"), CText("second"), nullptr);
    request->GetUserKey(key);
    EXPECT_EQ(Str(key), "second");
    // Once there is a key, it stays the request's key.
    state->AssignVariable(request.get(), CText("id"), CText("local"), CText("first"), nullptr);
    request->GetUserKey(key);
    EXPECT_EQ(Str(key), "second");
}

TEST_F(RequestValues, ObjectReferencesTemporaryNamesAndHiddenCells) {
    std::unique_ptr<Variable> array;
    localStore.GetOrCreateArray(&array, "list", "loc", 1, 2);
    localStore.SetArrayCell(array.get(), 1, 2, "second", 6);
    std::unique_ptr<Variable> hidden;
    // A hidden array goes by the visible name with two underscores in front, so GetHiddenArrayCell
    // is asked for "list" and reads "__list".
    localStore.GetOrCreateArray(&hidden, "__list", "loc", 1, 2);
    localStore.SetArrayCell(hidden.get(), 1, 2, "kept", 4);
    const CText reference = request->MakeObjectReference(*array);
    EXPECT_EQ(Str(reference), "<@__REF name=list userref=loc>");
    // A reference is recognised anywhere in the text, not only when it is the whole text.
    EXPECT_TRUE(request->IsObjectReference(CText("x<@__REF name=list userref=loc>")));
    EXPECT_FALSE(request->IsObjectReference(CText("list")));
    CText scoped("x<@__REF name=list userref=loc>y");
    // Rewrites the reference in place as scope key, dollar sign and name, and keeps the text
    // around it.
    EXPECT_TRUE(request->ObjectReferenceToName(scoped));
    EXPECT_EQ(Str(scoped), "xloc$listy");
    ASSERT_NE(request->ResolveObjectReference(reference), nullptr);
    // The array was stored under the scope key "loc" and is found by the scope name "local".
    EXPECT_EQ(request->FindVariable(CText("list"), CText("local"))->GetKind(), 2);
    CText cell;
    request->GetHiddenArrayCell(CText("list"), 2, cell);
    EXPECT_EQ(Str(cell), "kept");
    // Column 3 lies past the two columns of the array and gives empty text rather than the
    // previous content.
    request->GetHiddenArrayCell(CText("list"), 3, cell);
    EXPECT_EQ(Str(cell), "");
    // A reference only names the variable, so once the variable is purged the same reference
    // resolves to null.
    EXPECT_EQ(state->PurgeVariables(request.get(), CText("list"), CText("local")), 0);
    EXPECT_EQ(request->ResolveObjectReference(reference), nullptr);
    // The number rises with each call, so names do not repeat within a request.
    EXPECT_EQ(Str(request->MakeTemporaryName()), "__t0");
    EXPECT_EQ(Str(request->MakeTemporaryName()), "__t1");
}

TEST_F(RequestValues, ArrayRenderingTakesConfiguredAffixesAndTheTagsOwn) {
    std::unique_ptr<Variable> array;
    localStore.GetOrCreateArray(&array, "grid", "loc", 1, 2);
    localStore.SetArrayCell(array.get(), 1, 1, "a", 1);
    localStore.SetArrayCell(array.get(), 1, 2, "b", 1);
    const char* affixes[][2] = {{"APrefix", "<table>"}, {"ASuffix", "</table>"}, {"RPrefix", "<tr>"},
                                {"RSuffix", "</tr>"},   {"CPrefix", "<td>"},     {"CSuffix", "</td>"}};
    for (const auto& [name, value] : affixes) SetSystem(name, value);
    EXPECT_EQ(Expand("<@VAR grid>"), "<table><tr><td>a</td><td>b</td></tr></table>");
    // The tag's own affixes replace the configured ones for the array and the cells, while the
    // rows keep theirs. Affix values are expanded too, so each cell starts with u1.
    EXPECT_EQ(Expand("<@VAR grid APREFIX=( ASUFFIX=) CPREFIX=<@ARG uid> CSUFFIX=;>"), "(<tr>u1a;u1b;</tr>)");
    // With 0 as its second argument Expand returns the reference to the array instead of its
    // rendering.
    EXPECT_EQ(Expand("<@VAR grid>", 0), "<@__REF name=grid userref=loc>");
}

TEST_F(RequestValues, DatesUseTheRequestFormatsInUtc) {
    SetSystem("dateFormat", "%d.%m.%Y");
    CText out;
    // An empty format falls back to the configured dateFormat.
    request->CurrentDate(out, CText(), CText());
    EXPECT_EQ(Str(out), "02.03.2024");
    // The quotes around a format are removed and tags in it are expanded: the hour 10 is followed
    // by u1.
    request->CurrentTime(out, CText("'%H<@ARG uid>'"), CText());
    EXPECT_EQ(Str(out), "10u1");
    // The second format is added after a space. Its %Z contributes nothing, leaving the minutes,
    // 20.
    request->CurrentTime(out, CText("%H"), CText("%Z%M"));
    EXPECT_EQ(Str(out), "10 20");
}

TEST_F(RequestValues, NavigationFormsAskForTheAdjacentPage) {
    TSearchSpecification search;
    // The page size is a tag that expands to 10. From start row 6 the next page therefore begins
    // at 6 + 10 = 16.
    const CText maxMatches("<@ARG rows>");
    search.SetMaxMatches(&maxMatches);
    request->AddSearchArgument("rows", "10");
    request->SetCurrentSearch(&search);
    request->SetStartRow(CText("6"));
    ExecutionFrame frame;
    frame.fileName = "shop.vaf";
    request->SetExecutionStack(&frame);
    CText form;
    // Writes the page size into the label, turns the doubled percent sign into a single one, and
    // appends the extra arguments to the address after an ampersand.
    request->MakeNavigationForm(form, true, CText("Next %d Matches, 100%%"), CText("start"), CText("q=1"), CText(),
                                CText());
    EXPECT_EQ(Str(form),
              "<FORM METHOD=POST ACTION=\"/cgi-bin/vessa.cgishop.vaf?start=16&q=1\"><INPUT TYPE=SUBMIT "
              "VALUE=\"Next 10 Matches, 100%\"></FORM>");
    // The label format comes from the page: one integer conversion is used, anything else is shown.
    const std::pair<const char*, const char*> labels[] = {{"%03d rows", "010 rows"},
                                                          {"Next %ld", "Next 10"},
                                                          {"Next %d Matches %s%n", "Next %d Matches %s%n"},
                                                          {"%d of %d", "%d of %d"},
                                                          {"%99999d", "%99999d"},
                                                          {"Next page", "Next page"}};
    for (const auto& [format, label] : labels) {
        request->MakeNavigationForm(form, true, CText(format), CText("s"), CText(), CText(), CText());
        EXPECT_NE(Str(form).find(std::string("VALUE=\"") + label + "\""), std::string::npos) << format;
    }
    // Going back 10 rows from row 6 would pass the beginning, so the start is held at 1 and the
    // label counts the 5 rows that are really there. Naming an image gives an image button instead
    // of a submit button.
    request->MakeNavigationForm(form, false, CText("Previous %d"), CText("start"), CText(), CText("<p>"),
                                CText("prev.gif"));
    EXPECT_EQ(Str(form),
              "<FORM METHOD=POST ACTION=\"/cgi-bin/vessa.cgishop.vaf?start=1\"><INPUT TYPE=IMAGE "
              "SRC=\"prev.gif\" VALUE=\"Previous 5\"><p></FORM>");
    // The frame and the search are locals, so both are detached from the request before they are
    // destroyed.
    request->SetExecutionStack(nullptr);
    request->SetCurrentSearch(nullptr);
}

}  // namespace

namespace {

using Conventions = EngineTest;

TEST_F(Conventions, ScopeKeysBecomeScopeNamesAndAssignmentsAreRecordedAboveLevelTwo) {
    const std::pair<const char*, const char*> scopes[] = {
        {"U1", "user"}, {"loc", "local"}, {"cook", "cookie"}, {"DOM", "domain"}, {"local", "local"}, {"x", "x"}};
    // The request's own user key, compared without regard to case, stands for the user scope.
    // Names that are not scope keys come back unchanged.
    for (const auto& [scope, name] : scopes) EXPECT_EQ(Str(ScopeKeyToScopeName(CText(scope), *request)), name);

    // At the default logging level nothing is recorded.
    RecordAssignment(*request, 0, CText("loc"), CText("a"), CText("1"), false);
    EXPECT_TRUE(request->GetAssignedVariables().empty());
    state->SetLoggingLevel(3);
    // A non-zero result marks a failed assignment, which is left out even at level 3.
    RecordAssignment(*request, -603, CText("loc"), CText("b"), CText("1"), false);
    RecordAssignment(*request, 0, CText("loc"), CText("a"), CText("1"), false);
    // Without a scope the entry is keyed by the bare name, and an array is recorded as [Array]
    // instead of its reference.
    RecordAssignment(*request, 0, CText(), CText("t"), CText("<@__REF name=t userref=loc>"), true);
    EXPECT_THAT(request->GetAssignedVariables(),
                ElementsAre(std::pair<const std::string, std::string>("local$a", "1"),
                            std::pair<const std::string, std::string>("t", "[Array]")));
}

}  // namespace
