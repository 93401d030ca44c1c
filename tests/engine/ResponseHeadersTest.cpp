// Request data in the response's header and cookies, through the real request context: a value written into
// the header is never expanded again and never starts a header line of its own, and a cookie's value stays
// its value, read back as it was set.

#include <algorithm>
#include <string>
#include <vector>

#include "EngineTestHost.h"

namespace {

// The editor's Redirect snippet with the request's "next" as its target.
constexpr char kRedirect[] =
    "<@ASSIGN NAME=\"httpHeader\" SCOPE=\"local\" VALUE=\"HTTP/1.0 302 Found<@CRLF>Location: <@ARG next>"
    "<@CRLF><@CRLF>\">";

constexpr char kHeaderLine[] = "x\r\nSet-Cookie: evil=1";

size_t LineBreaks(const std::string& text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }));
}

class ResponseHeaders : public EngineTest {
  protected:
    void Store(VariableStore& store, const char* name, const char* key, const std::string& value) {
        std::unique_ptr<Variable> copy;
        store.SetScalarValue(&copy, name, key, value.data(), static_cast<uint32_t>(value.size()));
    }
    // A fresh request with value as its argument q (and code as @CHAR's code), in a variable of the local
    // and of the cookie scope and in an array's cell.
    void Carry(const std::string& value, const std::string& code = "65") {
        localStore.DeleteUserReference("loc");
        request = NewRequest();
        request->AddSearchArgument(CText("q"), CText(value.c_str()));
        request->AddSearchArgument(CText("code"), CText(code.c_str()));
        Store(localStore, "v", "loc", value);
        Store(localStore, "c", "cook", value);
        std::unique_ptr<Variable> array;
        localStore.GetOrCreateArray(&array, "cells", "loc", 1, 1);
        localStore.SetArrayCell(array.get(), 1, 1, value.data(), static_cast<uint32_t>(value.size()));
    }
    std::string SentHeader() {
        request->SendHttpHeader();
        std::string sent;
        for (const std::string& part : request->client) sent += part;
        return sent;
    }
    void ExpectNoErrors() {
        for (const TErrorRecord& error : request->GetErrors())
            ADD_FAILURE() << "error " << error.errorNumber << ": " << error.detail;
    }
};

TEST_F(ResponseHeaders, ARedirectTargetFromTheRequestGoesOutAsItStandsOnItsOwnLine) {
    Store(userStore, "secret", "u1", "TOPSECRET");
    const struct {
        const char* next;
        const char* location;
    } cases[] = {
        {"/next?a=1&b=<x>", "/next?a=1&b=<x>"},
        {"/x\r\nSet-Cookie: evil=1", ""},
        {"/x\nSet-Cookie: evil=1", ""},
        {"/x\rSet-Cookie: evil=1", ""},
        {"/x<@CRLF>Set-Cookie: evil=1", "/x<@CRLF>Set-Cookie: evil=1"},
        {"/x?<@VAR secret SCOPE=user>", "/x?<@VAR secret SCOPE=user>"},
    };
    for (const auto& redirect : cases) {
        SCOPED_TRACE(redirect.next);
        request = NewRequest();
        request->AddSearchArgument(CText("next"), CText(redirect.next));
        EXPECT_EQ(Expand(kRedirect), "");
        EXPECT_EQ(SentHeader(), std::string("HTTP/1.0 302 Found\nLocation: ") + redirect.location + "\n\n");
        ExpectNoErrors();
    }
}

// Every tag that gives out data, in a value assigned to the header and in the configuration's header: a
// value holding a line break is left out, as if it were empty, and no value adds one; the page's own line
// breaks and the cookie lines stay.
TEST_F(ResponseHeaders, NoTagsOutputStartsAHeaderLine) {
    const std::vector<std::string> tags = {
        "<@ARG q>",
        "<@VAR v>",
        "<@VAR c SCOPE=cookie>",
        "<@VAR cells TYPE=TEXT>",
        "<@ROWS ARRAY=cells><@COL 1></@ROWS>",
        "<@LEFT STR=\"<@ARG q>\" NUMCHARS=-1>",
        "<@ARG q ENCODING=METAHTML>",
        "<@IF 1 TRUE=\"<@ARG q>\" FALSE=\"x\">",
        "<@CHAR <@ARG code>>",
    };
    const std::vector<std::string> hostile = {kHeaderLine, "x\nSet-Cookie: evil=1",
                                              "x<@CRLF>Set-Cookie: evil=1"};
    for (const std::string& tag : tags) {
        SCOPED_TRACE(tag);
        for (const char* assign : {"ASSIGN", "SET", ""}) {
            SCOPED_TRACE(*assign != '\0' ? assign : "configured header");
            const std::string header = "<@SETCOOKIES>X-A: " + tag + "<@CRLF>";
            const auto sent = [&](const std::string& value, const std::string& code) {
                Carry(value, code);
                Expand("<@ASSIGN NAME=kept SCOPE=cookie VALUE=1>");
                if (*assign != '\0')
                    Expand(std::string("<@") + assign + " NAME=httpHeader SCOPE=local VALUE=\"" + header +
                           "\">");
                else
                    SetSystem("httpHeader", header.c_str());
                return SentHeader();
            };
            const std::string clean = sent("", "");
            EXPECT_NE(clean.find("Set-cookie: kept=1; path=/;\r\n"), std::string::npos) << clean;
            for (const std::string& value : hostile) {
                SCOPED_TRACE(value);
                const std::string header = sent(value, "10");
                EXPECT_EQ(LineBreaks(header), LineBreaks(clean)) << header;
                if (value.find_first_of("\r\n") != std::string::npos) {
                    EXPECT_EQ(header, clean);
                }
            }
            ExpectNoErrors();
        }
    }
}

TEST_F(ResponseHeaders, ACookieValueStaysTheValueAndIsReadBackAsItWasSet) {
    const struct {
        const char* value;
        const char* sent;
    } cases[] = {
        {"plain-value_1", "plain-value_1"},
        {"x; Domain=evil.example; Max-Age=999999999; SameSite=None",
         "x%3B%20Domain=evil.example%3B%20Max-Age=999999999%3B%20SameSite=None"},
        {"a,b \"c\"\\d%41", "a%2Cb%20%22c%22%5Cd%2541"},
        {"x\r\nSet-Cookie: evil=1", "x%0D%0ASet-Cookie:%20evil=1"},
        {"caf\xC3\xA9\t", "caf%C3%A9%09"},
    };
    const std::vector<std::string> writers = {
        "<@ASSIGN NAME=c SCOPE=cookie VALUE=\"<@ARG q>\">",
        "<@SET NAME=c SCOPE=cookie VALUE=\"<@ARG q>\" PATH=/app EXPIRES=\"Wed, 21 Oct 2037 07:28:00 GMT\">",
    };
    for (const auto& cookie : cases) {
        SCOPED_TRACE(cookie.value);
        for (const std::string& writer : writers) {
            SCOPED_TRACE(writer);
            Carry(cookie.value);
            const std::string lines = Expand(writer + "<@SETCOOKIES>");
            const std::string attributes = writer.find("PATH") != std::string::npos
                                               ? " path=/app; expires=Wed, 21 Oct 2037 07:28:00 GMT;"
                                               : " path=/;";
            EXPECT_EQ(lines, std::string("Set-cookie: c=") + cookie.sent + ";" + attributes + "\r\n");
            // The browser sends the cookie back as it was set.
            Carry("");
            request->SetRequestValue(19, CText((std::string("a=1; c=") + cookie.sent + "; z=2").c_str()));
            EXPECT_EQ(Expand("<@CGIPARAM HTTP_COOKIE COOKIE=c>", 0), cookie.value);
            ExpectNoErrors();
        }
    }
}

// A cookie whose name is no token, or whose attribute would end early, is not sent at all.
TEST_F(ResponseHeaders, ACookieNameOrAttributeFromTheRequestAddsNoAttribute) {
    const struct {
        const char* writer;
        const char* value;
        const char* lines;
    } cases[] = {
        {"<@ASSIGN NAME=\"<@ARG q>\" SCOPE=cookie VALUE=1>", "ok", "Set-cookie: ok=1; path=/;\r\n"},
        {"<@ASSIGN NAME=\"<@ARG q>\" SCOPE=cookie VALUE=1>", "a=b; Domain=evil.example", ""},
        {"<@ASSIGN NAME=\"<@ARG q>\" SCOPE=cookie VALUE=1>", "a b", ""},
        {"<@ASSIGN NAME=c SCOPE=cookie VALUE=1 DOMAIN=\"<@ARG q>\">", "example.test",
         "Set-cookie: c=1; path=/; domain=example.test;\r\n"},
        {"<@ASSIGN NAME=c SCOPE=cookie VALUE=1 DOMAIN=\"<@ARG q>\">", "example.test; Max-Age=999999999", ""},
        {"<@ASSIGN NAME=c SCOPE=cookie VALUE=1 PATH=\"<@ARG q>\">", "/; SameSite=None", ""},
        {"<@ASSIGN NAME=c SCOPE=cookie VALUE=1 EXPIRES=\"<@ARG q>\">", "never; Secure", ""},
    };
    for (const auto& cookie : cases) {
        SCOPED_TRACE(std::string(cookie.writer) + " with " + cookie.value);
        Carry(cookie.value);
        localStore.DeleteUserReference("cook");
        EXPECT_EQ(Expand(std::string(cookie.writer) + "<@SETCOOKIES>"), cookie.lines);
    }
}

// A header a script sets never carries a visitor's line break: whichever way the value reached the script,
// the set is refused and the header stays as it was; a visitor's tag goes out as its text, in the
// configuration's header too; the script's own lines go out.
TEST_F(ResponseHeaders, AHeaderSetByAScriptOrForTheConfigurationCarriesNoVisitorsLineOrTag) {
    Store(userStore, "secret", "u1", "TOPSECRET");
    const std::string before = "X-Before: 1\r\n\r\n";
    const struct {
        const char* route;
        const char* data;  // the script expression that holds the request's value
    } scripts[] = {
        {"tag in the script's source", "'<@ARG q>'"},
        {"variable the script read", "server.getVariable('v', 'local')"},
        {"array cell the script read", "server.getVariable('cells', 'local')[0][0]"},
    };
    const struct {
        const char* value;
        bool refused;
    } values[] = {{kHeaderLine, true}, {"x\nSet-Cookie: evil=1", true}, {"<@VAR secret SCOPE=user>", false}};
    for (const char* scope : {"local", "system"}) {
        for (const auto& script : scripts) {
            for (const auto& value : values) {
                SCOPED_TRACE(std::string(scope) + ", " + script.route + ", " + value.value);
                Carry(value.value);
                SetSystem("httpHeader", "");
                Expand(std::string("<@ASSIGN NAME=httpHeader SCOPE=") + scope + " VALUE=\"" + before + "\">");
                Expand(std::string("<@SCRIPT>server.setVariable('httpHeader', 'X-A: ' + ") + script.data +
                       " + '\\r\\n\\r\\n', '" + scope + "'); ''</@SCRIPT>");
                const std::string header = SentHeader();
                if (value.refused)
                    EXPECT_EQ(header, "X-Before: 1\r\n\r\n");
                else
                    EXPECT_EQ(header, std::string("X-A: ") + value.value + "\r\n\r\n");
                EXPECT_EQ(header.find("TOPSECRET"), std::string::npos);
            }
        }
        SCOPED_TRACE(scope);
        Carry("plain");
        Expand(std::string("<@SCRIPT>server.setVariable('httpHeader', 'X-A: ' + server.getVariable('v', "
                           "'local') + '\\r\\nX-B: 2\\r\\n\\r\\n', '") +
               scope + "'); ''</@SCRIPT>");
        EXPECT_EQ(SentHeader(), "X-A: plain\r\nX-B: 2\r\n\r\n");
        ExpectNoErrors();
    }
    const auto assigned = [&](const char* q) {
        Carry(q);
        Expand("<@ASSIGN NAME=httpHeader SCOPE=system VALUE=\"X-A: <@ARG q><@CRLF><@CRLF>\">");
        return SentHeader();
    };
    EXPECT_EQ(assigned(kHeaderLine), assigned(""));
    EXPECT_EQ(assigned("<@VAR secret SCOPE=user>"), "X-A: <@VAR secret SCOPE=user>\n\n");
    SetSystem("httpHeader", "");
}

// A value a request stores is its text: whatever a visitor's values spell (a reference, a tag, a tag made of
// two values side by side), every later request sends the header as it stands, whichever route stored it.
// The configuration's header as the administrator set it is markup still.
TEST_F(ResponseHeaders, AHeaderARequestStoredIsSentAsItsTextByEveryLaterRequest) {
    Store(userStore, "secret", "u1", "TOPSECRET");
    const std::vector<std::string> routes = {
        "<@ASSIGN NAME=httpHeader SCOPE=system VALUE=\"X-A: <@ARG c><@ARG d>\r\n\r\n\">",
        "<@SET NAME=httpHeader SCOPE=system VALUE=\"X-A: <@ARG c><@ARG d>\r\n\r\n\">",
        "<@SCRIPT>server.setVariable('httpHeader', 'X-A: ' + '<@ARG c>' + '<@ARG d>' + '\\r\\n\\r\\n', "
        "'system'); ''</@SCRIPT>",
        "<@SCRIPT>server.setVariable('httpHeader', 'X-A: <@ARG c><@ARG d>\\r\\n\\r\\n', 'system'); "
        "''</@SCRIPT>",
    };
    const struct {
        const char* c;
        const char* d;
    } values[] = {{"@@secret", ""},
                  {"@", "@secret"},
                  {"<", "@VAR secret SCOPE=user>"},
                  {"<@VAR secret SCOPE=user>", ""}};
    for (const std::string& route : routes) {
        for (const auto& value : values) {
            SCOPED_TRACE(route + " with " + value.c + value.d);
            request = NewRequest();
            request->AddSearchArgument(CText("c"), CText(value.c));
            request->AddSearchArgument(CText("d"), CText(value.d));
            Expand(route);
            ExpectNoErrors();
            request = NewRequest();
            EXPECT_EQ(SentHeader(), std::string("X-A: ") + value.c + value.d + "\r\n\r\n");
        }
    }
    SetSystem("httpHeader", "X-U: <@ARG uid>\r\n\r\n");
    request = NewRequest();
    EXPECT_EQ(SentHeader(), "X-U: u1\r\n\r\n");
    SetSystem("httpHeader", "");
}

// Likewise the other settings read as markup, in every scope a request may store them in: an array's affixes
// and the user key's template.
TEST_F(ResponseHeaders, AnAffixOrUserKeyTemplateARequestStoredIsItsText) {
    Store(userStore, "secret", "u1", "TOPSECRET");
    std::unique_ptr<Variable> grid;
    localStore.GetOrCreateArray(&grid, "grid", "loc", 1, 1);
    localStore.SetArrayCell(grid.get(), 1, 1, "a", 1);
    SetSystem("CPrefix", "<@ARG uid>:");
    EXPECT_EQ(Expand("<@VAR grid>"), "u1:a");
    // Each scope is searched before the one stored in before it.
    for (const std::string scope : {"system", "domain", "user", "local"}) {
        SCOPED_TRACE(scope);
        request = NewRequest();
        request->AddSearchArgument(CText("c"), CText("<"));
        request->AddSearchArgument(CText("d"), CText("@VAR secret SCOPE=user>"));
        Expand("<@ASSIGN NAME=CPrefix SCOPE=" + scope + " VALUE=\"<@ARG c><@ARG d>" + scope + ":\">");
        request = NewRequest();
        EXPECT_EQ(Expand("<@VAR grid>"), "<@VAR secret SCOPE=user>" + scope + ":a");
    }

    request = NewRequest();
    request->AddSearchArgument(CText("k"), CText("<@ARG who>"));
    Expand("<@ASSIGN NAME=userKey SCOPE=system VALUE=\"<@ARG k>\">");
    request = NewRequest();
    request->AddSearchArgument(CText("who"), CText("victim"));
    EXPECT_EQ(Str(request->UserKey()), "<@ARG who>");
    SetSystem("userKey", "<@ARG who>");
    request = NewRequest();
    request->AddSearchArgument(CText("who"), CText("victim"));
    EXPECT_EQ(Str(request->UserKey()), "victim");
    SetSystem("userKey", "<@ARG uid>");
}

// Whatever a script does to a value (trims it, splits it, replaces in it, decodes it, keeps it for a later
// request), a line break in it starts no header line: the header is refused with an error record and stays
// as it was.
TEST_F(ResponseHeaders, AValueStartsNoLineOfAScriptsHeaderWhateverTheScriptDidToIt) {
    const struct {
        const char* route;
        const char* next;
        const char* target;  // the script expression of the redirect's target
        bool kept;           // next reached the script in an earlier request, kept in the key's global
    } routes[] = {
        {"trimmed", " /n\r\nSet-Cookie: evil=1 ", "'<@ARG next>'.trim()", false},
        {"split", "/n\r\nSet-Cookie: evil=1?x", "'<@ARG next>'.split('?')[0]", false},
        {"replaced", "/n\r\nSet-Cookie: evil=1", "'<@ARG next>'.replace(/ /g, '+')", false},
        {"decoded", "/n%0D%0ASet-Cookie: evil=1", "decodeURIComponent('<@ARG next>')", false},
        {"variable", " /n\nSet-Cookie: evil=1 ", "server.getVariable('v', 'local').trim()", false},
        {"array cell", " /n\rSet-Cookie: evil=1 ", "server.getVariable('cells', 'local')[0][0].trim()",
         false},
        {"two values", "/n\r", "'<@ARG next>' + '<@ARG d>'", false},
        {"kept global", " /n\r\nSet-Cookie: evil=1 ", "kept.trim()", true},
    };
    for (const char* scope : {"local", "system"}) {
        for (const auto& route : routes) {
            SCOPED_TRACE(std::string(scope) + ", " + route.route);
            Carry(route.next);
            if (route.kept) {
                Expand("<@SCRIPT>kept = '<@ARG q>'; ''</@SCRIPT>");
                request = NewRequest();
            }
            request->AddSearchArgument(CText("next"), CText(route.next));
            request->AddSearchArgument(CText("d"), CText("\nSet-Cookie: evil=1"));
            SetSystem("httpHeader", "");
            Expand(std::string("<@ASSIGN NAME=httpHeader SCOPE=") + scope +
                   " VALUE=\"X-Before: 1\r\n\r\n\">");
            Expand(std::string(
                       "<@SCRIPT>server.setVariable('httpHeader', 'HTTP/1.0 302 Found\\r\\nLocation: ' + ") +
                   route.target + " + '\\r\\n\\r\\n', '" + scope + "'); ''</@SCRIPT>");
            EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>{-8});
            EXPECT_EQ(SentHeader(), "X-Before: 1\r\n\r\n");
        }
    }
    SetSystem("httpHeader", "");
}

// The page's own header goes out whatever its script read: a posted comment holding line breaks, of any size,
// and a value on the script's own line.
TEST_F(ResponseHeaders, AScriptsOwnHeaderLinesGoOutWhateverItRead) {
    std::string lines;
    while (lines.size() <= (size_t{1} << 20)) lines += "a line of the comment\r\n";
    for (const std::string& comment : {std::string("\n"), std::string("\r\n"), lines}) {
        SCOPED_TRACE(comment.size());
        Carry(comment);
        request->AddSearchArgument(CText("next"), CText("  /done  "));
        Expand(
            "<@SCRIPT>var posted = server.getVariable('v', 'local') + '<@ARG q>';"
            "server.setVariable('httpHeader', 'HTTP/1.0 302 Found\\r\\nLocation: /thanks\\r\\n\\r\\n', "
            "'local');"
            "posted.length</@SCRIPT>");
        EXPECT_EQ(SentHeader(), "HTTP/1.0 302 Found\r\nLocation: /thanks\r\n\r\n");
        request = NewRequest();
        request->AddSearchArgument(CText("next"), CText("  /done  "));
        Expand(
            "<@SCRIPT>server.setVariable('httpHeader', 'HTTP/1.0 302 Found\\r\\nLocation: ' + "
            "'<@ARG next>'.trim() + '\\r\\n\\r\\n', 'local'); ''</@SCRIPT>");
        EXPECT_EQ(SentHeader(), "HTTP/1.0 302 Found\r\nLocation: /done\r\n\r\n");
        ExpectNoErrors();
    }
}

// The script's own line breaks start its header lines in every spelling the language has; a header name the
// script's text does not write where a line starts starts none.
TEST_F(ResponseHeaders, AScriptsOwnLineBreaksStartItsHeaderLinesInEverySpelling) {
    const struct {
        const char* header;  // the script expression
        const char* sent;    // empty: refused
    } cases[] = {
        {"'A: 1\\r\\nX-B: 2\\r\\n\\r\\n'", "A: 1\r\nX-B: 2\r\n\r\n"},
        {"\"A: 1\\nX-B: 2\\n\\n\"", "A: 1\nX-B: 2\n\n"},
        {"'A: 1\\x0D\\x0AX-B: 2\\x0d\\x0a\\x0d\\x0a'", "A: 1\r\nX-B: 2\r\n\r\n"},
        {"'A: 1\\u000d\\u000aX-B: 2\\u000D\\u000A'", "A: 1\r\nX-B: 2\r\n"},
        {"'A: 1\\u{D}\\u{a}X-B: 2\\u{0d}\\u{0A}'", "A: 1\r\nX-B: 2\r\n"},
        {"`A: 1\nX-B: ${1 + 1}\n\n`", "A: 1\nX-B: 2\n\n"},
        {"['A: 1', 'X-B: ' + 2, '', ''].join('\\r\\n')", "A: 1\r\nX-B: 2\r\n\r\n"},
        {"'A: 1\\r\\n' + 'x-b'.toUpperCase() + ': 2\\r\\n\\r\\n'", ""},
        {"'A: 1\\r\\nX-B: 2\\r\\nX-B: 3\\r\\n'.replace(/X-B: 3/, 'X-B: 2')", "A: 1\r\nX-B: 2\r\nX-B: 2\r\n"},
        {"'A: 1\\r\\nX-B: 2\\r\\n'.repeat(2)", ""},
        {"'A: 1\\r\\n\\r\\nX-B: 2\\r\\n'", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        Carry("");
        SetSystem("httpHeader", "X-Before: 1\r\n\r\n");
        Expand(std::string("<@SCRIPT>server.setVariable('httpHeader', ") + c.header +
               ", 'local'); ''</@SCRIPT>");
        const bool refused = *c.sent == '\0';
        EXPECT_EQ(SentHeader(), refused ? "X-Before: 1\r\n\r\n" : c.sent);
        EXPECT_EQ(ErrorNumbers(), refused ? std::vector<int32_t>{-8} : std::vector<int32_t>{});
    }
    SetSystem("httpHeader", "");
}

}  // namespace
