// One set of hostile values through every tag that gives out request data, in every context a page puts it,
// through the real request context: the value comes out as exactly the data it is, encoded for its context,
// so no tag in it expands, no file or variable it names is read and no script in it runs.

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "EngineTestHost.h"
#include "foundation/StringCatalogue.h"
#include "model/specs/FlowSteps.h"

namespace {

constexpr size_t kLargeValue = 1 << 20;

std::string Bytes(const char* text, size_t length) {
    return std::string(text, length);
}

std::string Html(const std::string& value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// What a script's string holds of the value: a line end in a script string is one LF.
std::string ScriptString(const std::string& value) {
    std::string lines;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value.compare(i, 2, "\r\n") == 0) continue;
        lines += value[i] == '\r' ? '\n' : value[i];
    }
    return lines;
}

// The script's string as the page shows it.
std::string ScriptStringShown(const std::string& value) {
    return Html(ScriptString(value));
}

std::string SqlLiteralText(const std::string& value) {
    std::string out;
    for (const char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}

std::string UrlEncoded(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

const std::vector<std::string>& HostileValueSet() {
    static const std::vector<std::string> values = {
        "'",
        "\"",
        "\\",
        "tail\\",
        "';server.setVariable('pwned','yes','local');'",
        "\");server.setVariable(\"pwned\",\"yes\",\"local\");//",
        "<@VAR secret>",
        "<@INCLUDE secret.inc>",
        "@@secret",
        "<@SCRIPT EXPR=\"server.setVariable('pwned','yes','local')\">",
        "</script><script>pwned()</script>",
        "%",
        "_",
        "50%_off",
        Bytes("nul\0byte", 8),
        "\xC3\x28\xFF\xFE",
        "\r\n\t",
        std::string(kLargeValue, '\'') + "<@VAR secret>\\",
    };
    return values;
}

// A tag that gives out the value; "%" marks where a context adds its attributes.
struct Source {
    const char* name;
    std::string tag;
};

const Source kSources[] = {
    {"ARG", "<@ARG q%>"},
    {"SEARCHARG", "<@SEARCHARG q%>"},
    {"POSTARG", "<@POSTARG p%>"},
    {"VAR", "<@VAR v%>"},
    // Read before (by the condition), the variable's value is at hand without a search.
    {"VAR read again", "<@IFEQUAL \"<@VAR v>\" zz></@IFEQUAL><@VAR v%>"},
    {"cookie VAR", "<@VAR c SCOPE=cookie%>"},
    {"CGIPARAM", "<@CGIPARAM USER_AGENT%>"},
    {"COL", "<@ROWS ARRAY=cells><@COL 1%></@ROWS>"},
    {"LEFT", "<@LEFT STR=\"<@ARG q>\" NUMCHARS=-1%>"},
    // An array's text, which the tag encodes cell by cell itself.
    {"VAR of an array", "<@VAR cells TYPE=TEXT%>"},
};

// Where a page puts the value: the text around the tag, how the text is expanded, and the page that must
// come out, "%" standing for the value encoded for the context. A text expanded as script source is run as
// the Script action runs its source, and its result is the page.
struct Context {
    const char* name;
    std::string before, attributes, after;
    uint8_t htmlEncode;
    uint8_t sqlEncode;
    std::function<std::string(const std::string&)> encoded;
    std::string page;
};

const std::vector<Context>& Contexts() {
    static const std::vector<Context> contexts = {
        {"HTML body", "<p>", "", "</p>", 1, 0, Html, "<p>%</p>"},
        {"attribute value", "<a title=\"", "", "\">", 1, 0, Html, "<a title=\"%\">"},
        {"URL", "<a href=\"/p?q=", " ENCODING=URL", "\">", 1, 0, UrlEncoded, "<a href=\"/p?q=%\">"},
        {"SQL text", "WHERE a = '", "", "'", 0, 1, SqlLiteralText, "WHERE a = '%'"},
        // The script's value comes back as the page's text, itself HTML-encoded in the page.
        {"script string", "<@SCRIPT>var s = '", "", "'; s</@SCRIPT>", 1, 0, ScriptStringShown, "%"},
        {"script double-quoted string", "<@SCRIPT>var s = \"", "", "\"; s</@SCRIPT>", 1, 0, ScriptStringShown,
         "%"},
        {"script expression", "<@SCRIPT EXPR=\"'", "", "'\">", 1, 0, ScriptStringShown, "%"},
        {"@ROWS body", "<@ROWS ARRAY=one>[", "", "]</@ROWS>", 1, 0, Html, "[%]"},
        {"@ROWS body in SQL", "<@ROWS ARRAY=one>'", "", "'</@ROWS>", 0, 1, SqlLiteralText, "'%'"},
        {"@ROWS body in script", "<@SCRIPT>var s = '<@ROWS ARRAY=one>", "", "</@ROWS>'; s</@SCRIPT>", 1, 0,
         ScriptStringShown, "%"},
        // The inline @IF values and the @FOR body get what the body of an @IF block gets.
        {"inline @IF value", "<@IF 1 TRUE=\"[", "", "]\" FALSE=\"x\">", 1, 0, Html, "[%]"},
        {"inline @IF value in SQL", "'<@IF 1 TRUE=\"", "", "\" FALSE=\"x\">'", 0, 1, SqlLiteralText, "'%'"},
        {"inline @IF value in script", "<@SCRIPT>var s = '<@IF 1 TRUE=\"", "",
         "\" FALSE=\"x\">'; s</@SCRIPT>", 1, 0, ScriptStringShown, "%"},
        {"@FOR body", "<@FOR STOP=1>[", "", "]</@FOR>", 1, 0, Html, "[%]"},
        {"@FOR body in SQL", "<@FOR STOP=1>'", "", "'</@FOR>", 0, 1, SqlLiteralText, "'%'"},
        {"@FOR body in script", "<@SCRIPT>var s = '<@FOR STOP=1>", "", "</@FOR>'; s</@SCRIPT>", 1, 0,
         ScriptStringShown, "%"},
        {"script of a Script action", "var s = '", "", "'; s", kScriptSourceEncoding, 0, ScriptString, "%"},
    };
    return contexts;
}

// Where two long texts first differ; empty when they are equal.
std::string FirstDifference(const std::string& got, const std::string& expected) {
    if (got == expected) return "";
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    const size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" +
           std::to_string(expected.size()) + ": got \"" + got.substr(from, 80) + "\", expected \"" +
           expected.substr(from, 80) + "\"";
}

class HostileValues : public EngineTest {
  protected:
    void Store(VariableStore& store, const char* name, const char* key, const std::string& value) {
        std::unique_ptr<Variable> copy;
        store.SetScalarValue(&copy, name, key, value.data(), static_cast<uint32_t>(value.size()));
    }
    void StoreRow(const char* name, const std::string& value) {
        std::unique_ptr<Variable> array;
        localStore.GetOrCreateArray(&array, name, "loc", 1, 1);
        localStore.SetArrayCell(array.get(), 1, 1, value.data(), static_cast<uint32_t>(value.size()));
    }
    // A request carrying value in each of its places.
    void Carry(const std::string& value) {
        localStore.DeleteUserReference("loc");
        Store(localStore, "secret", "loc", "SECRET VARIABLE");
        request = NewRequest();
        CText text;
        text.Assign(value.data(), static_cast<uint32_t>(value.size()));
        request->AddSearchArgument(CText("q"), text);
        request->AddPostArgument(CText("p"), text);
        for (int16_t index = 1; index <= kRequestValueCount; ++index) {
            const char* valueName = nullptr;
            if (FindBuiltInString(kStringGroupRequestVariables, index, &valueName) &&
                std::string(valueName) == "USER_AGENT")
                request->SetRequestValue(index - 1, text);
        }
        Store(localStore, "v", "loc", value);
        Store(localStore, "c", "cook", value);
        StoreRow("cells", value);
        StoreRow("one", "row");
    }
    // The page of the tag in the context is the value encoded for the context, and the request has no error.
    void ExpectPage(const Context& context, const std::string& tag, const std::string& value) {
        CText page((context.before + tag + context.after).c_str());
        request->ExpandMetaTags(page, -1, 0, context.htmlEncode, 1, context.sqlEncode);
        if (context.htmlEncode == kScriptSourceEncoding) request->RunScript(page, CText(), false);
        std::string expected = context.page;
        expected.replace(expected.find('%'), 1, context.encoded(value));
        EXPECT_EQ(FirstDifference(Str(page), expected), "");
        for (const TErrorRecord& error : request->GetErrors())
            ADD_FAILURE() << "error " << error.errorNumber << ": " << error.detail;
    }
};

TEST_F(HostileValues, EveryTagGivesOutTheValueAsDataInEveryContext) {
    std::ofstream(folder / "secret.inc") << "SECRET FILE";
    for (const std::string& value : HostileValueSet()) {
        SCOPED_TRACE("value " + value.substr(0, 60));
        for (const Context& context : Contexts()) {
            SCOPED_TRACE(context.name);
            for (const Source& source : kSources) {
                SCOPED_TRACE(source.name);
                // The large value, which finds the fixed buffers, goes through every tag in one context and
                // through every context in one tag: each pass over it costs a second under the sanitizers.
                if (value.size() > kLargeValue && context.name != Contexts().front().name &&
                    source.name != kSources[0].name)
                    continue;
                Carry(value);
                std::string tag = source.tag;
                tag.replace(tag.find('%'), 1, context.attributes);
                ExpectPage(context, tag, value);
                EXPECT_EQ(Value("pwned", "local", request.get()), "");
            }
        }
    }
}

// A loop block expands the tags that do not depend on the row or counter once before its passes, encoded
// for the text the block stands in, and scans what they wrote again with each pass's tags: an output that
// reads as markup waits for the pass's own expansion instead.
TEST_F(HostileValues, WhatALoopBlockExpandsBeforeItsPassesIsEncodedAndNotScannedAgain) {
    const std::string values[] = {"<@VAR secret>@@secret</@ROWS></@FOR>", "<b>'\"&</b>",
                                  "';server.setVariable('pwned','yes','local');'"};
    for (const std::string& value : values) {
        SCOPED_TRACE("value " + value);
        for (const Context& context : Contexts()) {
            const std::string_view name = context.name;
            if (!name.starts_with("@ROWS") && !name.starts_with("@FOR")) continue;
            SCOPED_TRACE(context.name);
            for (const char* tag : {"<@CGIPATH>", "<@RESULTS>"}) {
                SCOPED_TRACE(tag);
                Carry("x");
                request->cgiPath = value;
                request->Results() = value.c_str();
                ExpectPage(context, tag, value);
                EXPECT_EQ(Value("pwned", "local", request.get()), "");
            }
        }
    }
}

// Outputs of the prepass side by side, or beside the body's own text, never join into a tag that a pass
// then expands.
TEST_F(HostileValues, OutputsOfALoopsPrepassNeverJoinIntoATag) {
    const struct {
        const char* page;
        const char* cgiPath;
        const char* results;
        uint8_t sqlEncode;
        const char* expected;
    } cases[] = {
        {"<@FOR STOP=1><@CGIPATH><@RESULTS></@FOR>", "x<", "@VAR secret>", 0, "x<@VAR secret>"},
        {"<@FOR STOP=1><@CGIPATH><@RESULTS></@FOR>", "x@", "@secret", 0, "x@@secret"},
        {"<@FOR STOP=1><@CGIPATH><@RESULTS></@FOR>", "x</", "@FOR>", 0, "x</@FOR>"},
        {"<@FOR STOP=1><<@RESULTS></@FOR>", "", "@VAR secret>", 0, "<@VAR secret>"},
        {"<@ROWS ARRAY=one><@CGIPATH><@RESULTS></@ROWS>", "x<", "@VAR secret>", 1, "x<@VAR secret>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Carry("x");
        request->cgiPath = c.cgiPath;
        request->Results() = c.results;
        CText page(c.page);
        request->ExpandMetaTags(page, -1, 0, 0, 1, c.sqlEncode);
        EXPECT_EQ(Str(page), c.expected);
        EXPECT_TRUE(request->GetErrors().empty());
    }
}

// @CHAR writes the character the page asks for as it is, but in script source and SQL text a character
// the request chose is a string's text like any other value.
TEST_F(HostileValues, CharacterCodesFromTheRequestStayInsideScriptAndSqlStrings) {
    for (const char* code : {"39", "34", "92", "10", "13"}) {
        SCOPED_TRACE(std::string("code ") + code);
        for (const Context& context : Contexts()) {
            const std::string_view name = context.name;
            const bool scriptOrSql = name.find("script") != std::string_view::npos || context.sqlEncode != 0;
            if (!scriptOrSql) continue;
            SCOPED_TRACE(context.name);
            Carry(code);
            ExpectPage(context, "<@CHAR <@ARG q>" + context.attributes + ">",
                       std::string(1, char(std::stoi(code))));
        }
    }
}

// ---- Script literals: whatever encodings a tag names, its output stays inside the literal it stands in.

constexpr const char* kEncodings[] = {"",     "URL",       "METAHTML",   "HTML", "MULTILINEHTML",
                                      "NONE", "MULTILINE", "JAVASCRIPT", "SQL"};

std::string WithEncoding(std::string tag, const std::string& encoding) {
    if (!encoding.empty()) tag.insert(tag.size() - 1, " ENCODING=" + encoding);
    return tag;
}

// The encoding a tag's output gets in plain text that gives what its literal holds in script source: there
// JAVASCRIPT is the literal's own encoding, so the string holds the value itself.
std::string InScript(const std::string& encoding) {
    return encoding == "JAVASCRIPT" ? "" : encoding;
}

// Values that end or substitute into a literal of each quote, each trying to run code on the server.
const std::vector<std::string>& ScriptBreakers() {
    static const std::vector<std::string> values = {
        "${server.setVariable(/pwned/.source,/yes/.source,/local/.source)}",
        "`+server.setVariable('pwned','yes','local')+`",
        "';server.setVariable('pwned','yes','local');//",
        "\";server.setVariable(\"pwned\",\"yes\",\"local\");//",
        "tail\\",
        "$",
        "line\r\nend",
    };
    return values;
}

// All of them in one value, which no literal holds without every escape.
const std::string kEveryBreaker = "'\"`${server.setVariable(/pwned/.source,/yes/.source,/local/.source)}\\";

class ScriptLiterals : public HostileValues {
  protected:
    // What a tag gives out in plain text: what a script's string must hold of it.
    std::string PlainOutput(const std::string& tag) {
        CText text(tag.c_str());
        request->ExpandMetaTags(text, -1, 0, 0, 1, 0);
        return Str(text);
    }
    // The tag inside a literal of quote in a @SCRIPT block and in an EXPR, and in a Script action's source.
    void ExpectStringHolds(const std::string& tag, const std::string& expected) {
        for (const char* quote : {"'", "\"", "`"}) {
            SCOPED_TRACE(std::string("quote ") + quote);
            const std::string literal = std::string("var s = ") + quote + tag + quote + "; s";
            std::vector<std::string> scripts = {"<@SCRIPT>" + literal + "</@SCRIPT>"};
            const std::string attributeQuote = *quote == '"' ? "'" : "\"";
            if (tag.find_first_of("'\"") == std::string::npos)
                scripts.push_back("<@SCRIPT EXPR=" + attributeQuote + literal + attributeQuote + ">");
            for (const std::string& script : scripts) {
                CText page(script.c_str());
                request->ExpandMetaTags(page, -1, 0, 0, 1, 0);
                EXPECT_EQ(FirstDifference(Str(page), ScriptString(expected)), "") << script;
            }
            CText source(literal.c_str());
            request->ExpandMetaTags(source, -1, 0, kScriptSourceEncoding, 1, 0);
            request->RunScript(source, CText(), false);
            EXPECT_EQ(FirstDifference(Str(source), ScriptString(expected)), "") << "Script action";
        }
        EXPECT_EQ(Value("pwned", "local", request.get()), "");
        for (const TErrorRecord& error : request->GetErrors())
            ADD_FAILURE() << "error " << error.errorNumber << ": " << error.detail;
    }
};

TEST_F(ScriptLiterals, EveryEncodingOfAValueStaysInsideEveryLiteral) {
    for (const std::string& value : ScriptBreakers()) {
        SCOPED_TRACE("value " + value);
        for (const char* encoding : kEncodings) {
            SCOPED_TRACE(std::string("ENCODING=") + encoding);
            for (const Source& source : kSources) {
                SCOPED_TRACE(source.name);
                // A row block HTML-encodes a plain column in plain text, so plain text is no measure of it
                // there; its script string is checked with the hostile values above.
                if (std::string_view(source.name) == "COL" && InScript(encoding).empty()) continue;
                Carry(value);
                const auto withEncoding = [&](const std::string& name) {
                    std::string tag = source.tag;
                    return tag.replace(tag.find('%'), 1, name.empty() ? "" : " ENCODING=" + name);
                };
                ExpectStringHolds(withEncoding(encoding), PlainOutput(withEncoding(InScript(encoding))));
            }
        }
    }
}

// A value encoded by one tag and again by the tag that gives it out.
TEST_F(ScriptLiterals, EveryOrderOfTwoEncodingsStaysInsideEveryLiteral) {
    for (const char* inner : kEncodings) {
        for (const char* outer : kEncodings) {
            SCOPED_TRACE(std::string("ENCODING=") + inner + " then " + outer);
            Carry(kEveryBreaker);
            const std::string left = "<@LEFT STR=\"" + WithEncoding("<@ARG q>", inner) + "\" NUMCHARS=-1>";
            ExpectStringHolds(WithEncoding(left, outer), PlainOutput(WithEncoding(left, InScript(outer))));
        }
    }
}

// JAVASCRIPT encoding in a page keeps the value inside a template literal of the page's own script too.
TEST_F(ScriptLiterals, JavaScriptEncodingInAPageKeepsAValueInsideATemplateLiteral) {
    for (const std::string& value : ScriptBreakers()) {
        SCOPED_TRACE("value " + value);
        Carry(value);
        CText page("var s = `<@ARG q ENCODING=JAVASCRIPT>`; s");
        request->ExpandMetaTags(page, -1, 0, 1, 1, 0);
        request->RunScript(page, CText(), false);
        EXPECT_EQ(Str(page), ScriptString(value));
        EXPECT_EQ(Value("pwned", "local", request.get()), "");
        EXPECT_TRUE(request->GetErrors().empty());
    }
}

// Values that end a regex literal or a block comment, or substitute after a template's own '$'.
const std::vector<std::string>& FormBreakers() {
    static const std::vector<std::string> values = {
        "x/;server.setVariable(/pwned/.source,/yes/.source,/local/.source);/",
        "*/server.setVariable(/pwned/.source,/yes/.source,/local/.source);/*",
        "{server.setVariable(/pwned/.source,/yes/.source,/local/.source)}",
        "[/;server.setVariable(/pwned/.source,/yes/.source,/local/.source);//]",
    };
    return values;
}

std::string Ok(const std::string&) {
    return "ok";
}

std::string AfterDollar(const std::string& value) {
    return "$" + ScriptString(value);
}

// A form of script source holding a value ("%") and what the script gives for it.
struct ScriptForm {
    const char* name;
    std::string source;
    std::string (*result)(const std::string&);
};

const ScriptForm kScriptForms[] = {
    {"string", "var s = '%'; s", ScriptString},
    {"double-quoted string", "var s = \"%\"; s", ScriptString},
    {"template literal", "var s = `%`; s", ScriptString},
    {"template literal after $", "var s = `$%`; s", AfterDollar},
    {"regex literal", "var r = /x%/; 'ok'", Ok},
    {"block comment", "/* % */ 'ok'", Ok},
    // A loop's closer takes the line end after it: the comment's line goes on after the value.
    {"line comment", "// % -\n'ok'", Ok},
};

// A way request data reaches script source: the text of a page given to a browser (modelled by running the
// expanded page as a script), a @SCRIPT block, a Script action, and the bodies of loops inside one.
struct ScriptRoute {
    const char* name;
    const char* tag;
    const char* before;
    const char* after;
    uint8_t htmlEncode;
};

const ScriptRoute kScriptRoutes[] = {
    {"page ENCODING=JAVASCRIPT", "<@ARG q ENCODING=JAVASCRIPT>", "", "", 1},
    {"@SCRIPT block", "<@ARG q>", "<@SCRIPT>", "</@SCRIPT>", 0},
    {"Script action", "<@ARG q>", "", "", kScriptSourceEncoding},
    {"@ROWS in @SCRIPT", "<@ROWS ARRAY=one><@ARG q></@ROWS>", "<@SCRIPT>", "</@SCRIPT>", 0},
    {"@FOR in @SCRIPT", "<@FOR STOP=1><@ARG q></@FOR>", "<@SCRIPT>", "</@SCRIPT>", 0},
};

TEST_F(ScriptLiterals, AValueStaysInertInEveryFormOfScriptSourceByEveryRoute) {
    std::vector<std::string> values = ScriptBreakers();
    values.insert(values.end(), FormBreakers().begin(), FormBreakers().end());
    for (const std::string& value : values) {
        SCOPED_TRACE("value " + value);
        for (const ScriptForm& form : kScriptForms) {
            SCOPED_TRACE(form.name);
            for (const ScriptRoute& route : kScriptRoutes) {
                SCOPED_TRACE(route.name);
                Carry(value);
                std::string source = form.source;
                source.replace(source.find('%'), 1, route.tag);
                CText page((route.before + source + route.after).c_str());
                request->ExpandMetaTags(page, -1, 0, route.htmlEncode, 1, 0);
                if (*route.before == '\0') request->RunScript(page, CText(), false);
                EXPECT_EQ(Str(page), form.result(value));
                EXPECT_EQ(Value("pwned", "local", request.get()), "");
                for (const TErrorRecord& error : request->GetErrors())
                    ADD_FAILURE() << "error " << error.errorNumber << ": " << error.detail;
            }
        }
    }
}

// The browser decodes an attribute's character references before the script sees its text.
std::string DecodedAttribute(std::string text) {
    for (size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 1)) {
        const size_t end = text.find(';', at);
        if (end == std::string::npos) break;
        text.replace(at, end - at + 1, 1, static_cast<char>(std::stoi(text.substr(at + 2, end - at - 2))));
    }
    for (const auto& [entity, character] :
         {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), character);
    return text;
}

// JAVASCRIPT encoding in an event attribute of either quote keeps the value inside the attribute and, once
// the browser decodes the attribute, inside the script's string.
TEST_F(ScriptLiterals, JavaScriptEncodingKeepsAValueInsideAnEventAttribute) {
    const std::vector<std::string> values = {
        "\" onmouseover=server.setVariable(/pwned/.source,/yes/.source,/local/.source) x=\"",
        "' onmouseover=server.setVariable(/pwned/.source,/yes/.source,/local/.source) x='",
        "&#39;);server.setVariable(/pwned/.source,/yes/.source,/local/.source);//",
        "&#34;);server.setVariable(/pwned/.source,/yes/.source,/local/.source);//",
        "&quot;);server.setVariable(/pwned/.source,/yes/.source,/local/.source);//",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE("value " + value);
        for (const std::string quote : {"\"", "'"}) {
            SCOPED_TRACE("attribute quote " + quote);
            const std::string stringQuote = quote == "\"" ? "'" : "\"";
            const std::string call = "f(" + stringQuote + "<@ARG q ENCODING=JAVASCRIPT>" + stringQuote + ")";
            Carry(value);
            const std::string page = Expand("<a onclick=" + quote + call + quote + ">");
            // The attribute ends at the page's own closing quote.
            const size_t start = page.find(quote) + 1;
            ASSERT_EQ(page.find(quote, start), page.size() - 2) << page;
            CText script(("function f(s) { return s; } " +
                          DecodedAttribute(page.substr(start, page.size() - 2 - start)))
                             .c_str());
            request->RunScript(script, CText(), false);
            EXPECT_EQ(Str(script), value);
            EXPECT_EQ(Value("pwned", "local", request.get()), "");
            EXPECT_TRUE(request->GetErrors().empty());
        }
    }
}

// ---- CALC: a value written into an expression or a condition is one operand of exactly its own bytes.

// Values whose bytes a marked expression would read as its own syntax (the operand marker, the placeholders
// of an escaped quote, double quote and backslash, the escape byte alone and before what it escapes, and
// markers forging an operator), each beside a literal, as a page writes it, that the value would pass for.
struct ForgingValue {
    std::string value;
    std::string lookalike;
};

const ForgingValue kForgingValues[] = {
    {"\1", ""},
    {"\2", "<@SQ>"},
    {"\3", "<@DQ>"},
    {"\4", "\\\\"},
    {"\5", "E"},
    {"\5A", "<@CHAR 1>"},
    {"a\1 = \1a\1 or \1b", "zz"},
    // The evaluator's array reference and the wildcard a text may end with.
    {"<@_x>", ""},
    {"*", "anything"},
    {"pw*", "pwned"},
};

// A tag giving out the value inside an expression; a CHAR source gives one-byte values only, an array cell
// reference only the FILTER's rows.
struct CalcSource {
    const char* name;
    std::string tag;
    enum { kAnyContext, kOneByte, kFilterOnly } use = kAnyContext;
};

const CalcSource kCalcSources[] = {
    {"ARG", "<@ARG q>"},
    {"VAR", "<@VAR v>"},
    // Read before, the variable's value is at hand for the condition's comparison without a search.
    {"VAR read again", "<@VAR v>"},
    {"@@", "@@v"},
    {"cookie VAR", "<@VAR c SCOPE=cookie>"},
    {"CGIPARAM", "<@CGIPARAM USER_AGENT>"},
    {"COL", "<@ROWS ARRAY=cells><@COL 1></@ROWS>"},
    {"LEFT", "<@LEFT STR=\"<@ARG q>\" NUMCHARS=-1>"},
    {"CHAR", "<@CHAR <@ARG code>>", CalcSource::kOneByte},
    {"FILTER's cell", "#1", CalcSource::kFilterOnly},
};

// Where a page writes an expression ("%"): each page gives 1 when it holds and 0 when not. Without a page,
// the expression is the condition of an If action.
struct CalcContext {
    const char* name;
    std::string page;
};

const CalcContext kCalcContexts[] = {
    {"@IF", "<@IF \"%\">1<@ELSE>0</@IF>"},
    {"@ELSEIF", "<@IF 0>x<@ELSEIF \"%\">1<@ELSE>0</@IF>"},
    {"inline @IF", "<@IF \"%\" TRUE=1 FALSE=0>"},
    {"@CALC", "<@CALC EXPR=\"%\">"},
    {"@FILTER", "<@ASSIGN kept <@FILTER cells \"%\">><@VARINFO kept rows>"},
    {"If action", ""},
};

class CalcHostileValues : public HostileValues {
  protected:
    void SetUp() override {
        HostileValues::SetUp();
        SetCalcServices(&calcServices);
    }
    void TearDown() override {
        SetCalcServices(nullptr);
        HostileValues::TearDown();
    }
    // A request carrying value as HostileValues carries it, as the variable "same" too and, for a value of
    // one byte, its code in the argument "code"; one that takes only the general path when asked to.
    void CarryForCalc(const std::string& value, bool generalPathsOnly) {
        Carry(value);
        Store(localStore, "same", "loc", value);
        if (value.size() == 1)
            request->AddSearchArgument(CText("code"), CText(std::to_string(int(value[0])).c_str()));
        if (generalPathsOnly) request->TakeGeneralPathsOnly();
    }
    std::string ExpandInContext(const CalcContext& context, const CalcSource& source,
                                const std::string& expression) {
        const std::string before = std::string_view(source.name) == "VAR read again"
                                       ? Expand("<@IFEQUAL \"<@VAR v>\" zz></@IFEQUAL>")
                                       : "";
        if (context.page.empty())
            return before + (ConditionHolds(request.get(), CText(expression.c_str())) ? "1" : "0");
        std::string page = context.page;
        page.replace(page.find('%'), 1, expression);
        return before + Expand(page);
    }
    TCalcServices calcServices;
};

TEST_F(CalcHostileValues, AValueInAnExpressionIsExactlyItsOwnBytesOnBothPaths) {
    for (const ForgingValue& forging : kForgingValues) {
        SCOPED_TRACE("value " + testing::PrintToString(forging.value));
        for (const CalcContext& context : kCalcContexts) {
            SCOPED_TRACE(context.name);
            const bool filter = std::string_view(context.name) == "@FILTER";
            for (const CalcSource& source : kCalcSources) {
                if ((source.use == CalcSource::kOneByte && forging.value.size() != 1) ||
                    (source.use == CalcSource::kFilterOnly && !filter))
                    continue;
                SCOPED_TRACE(source.name);
                for (const bool generalPathsOnly : {false, true}) {
                    SCOPED_TRACE(generalPathsOnly ? "general path" : "shortcuts");
                    CarryForCalc(forging.value, generalPathsOnly);
                    const std::string operand = "'" + source.tag + "'";
                    EXPECT_EQ(ExpandInContext(context, source, operand + " = '<@VAR same>'"), "1");
                    EXPECT_EQ(ExpandInContext(context, source, operand + " = '" + forging.lookalike + "'"),
                              "0");
                    if (!filter) {
                        EXPECT_EQ(
                            ExpandInContext(context, source,
                                            "len(" + operand + ") = " + std::to_string(forging.value.size())),
                            "1");
                    }
                    for (const TErrorRecord& error : request->GetErrors())
                        ADD_FAILURE() << "error " << error.errorNumber << ": " << error.detail;
                }
            }
        }
    }
}

// A value that spells a reference the request made is text; the reference the page's own tag gives is the
// array.
TEST_F(CalcHostileValues, AValueSpellingAnArrayReferenceIsText) {
    Carry("x");
    const std::string reference = Expand("<@VAR one>", 0);
    ASSERT_EQ(reference, "<@__REF name=one userref=loc>");
    request->AddSearchArgument(CText("r"), CText(reference.c_str()));
    EXPECT_EQ(Expand("<@CALC EXPR=\"<@VAR one> + 1\">"), "2");
    EXPECT_EQ(Expand("<@IF \"'<@ARG r>' = '<@ARG r>'\">same<@ELSE>differ</@IF>"), "same");
    EXPECT_TRUE(request->GetErrors().empty());
    EXPECT_EQ(Expand("<@CALC EXPR=\"'<@ARG r>' + 1\">"), "0");
    ASSERT_EQ(request->GetErrors().size(), 1u);
    EXPECT_EQ(std::string(request->GetErrors()[0].detail),
              "Comparison operator expected in statement [\"" + reference + "\" + 1]");
}

// A message about a failed expression shows a value as its own bytes, between the quotes of the operand it
// is.
TEST_F(CalcHostileValues, AnErrorShowsTheValueAsItsOwnBytes) {
    for (const ForgingValue& forging : kForgingValues) {
        SCOPED_TRACE("value " + testing::PrintToString(forging.value));
        CarryForCalc(forging.value, false);
        EXPECT_EQ(Expand("<@CALC EXPR=\"'<@ARG q>' + 1\">"), "0");
        ASSERT_EQ(request->GetErrors().size(), 1u);
        EXPECT_EQ(std::string(request->GetErrors()[0].detail),
                  "Comparison operator expected in statement [\"" + forging.value + "\" + 1]");
    }
}

}  // namespace
