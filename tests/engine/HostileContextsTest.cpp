// Request data where something reads it again (a pattern's subject, a searched-for text, a tag the File
// action builds, a log line): it stays the data it is there too.

#include <fstream>
#include <string>
#include <vector>

#include "EngineTestHost.h"
#include "datasources/executors/FileQueryGenerator.h"
#include "model/specs/FileSpecification.h"

namespace {

using HostileContexts = EngineTest;
using namespace std::string_literals;

// A pattern or a search reads the whole value, past any NUL byte in it: a check that passes for what comes
// before a NUL must not pass for the value.
TEST_F(HostileContexts, PatternsAndSearchesReadTheWholeValue) {
    struct Case {
        std::string value;
        const char* page;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"12\0<b>"s, "<@REGEX \"<@ARG q>\" \"^[0-9]+$\" TYPE=E>", "M"},
        {"12\0x"s, "<@REGEX \"<@ARG q>\" x TYPE=E CSUFFIX=,>", "x,4,1,"},
        {"\0x"s, "<@REGEX \"<@ARG q>\" \"^x\" TYPE=E>", "M"},
        {"12", "<@REGEX \"<@ARG q>\" \"^[0-9]+$\" TYPE=E CSUFFIX=,>", "12,1,2,"},
        {"user\0x"s, "<@LOCATE STR=\"admin,user\" FINDSTR=\"<@ARG q>\">", "0"},
        {"user", "<@LOCATE STR=\"admin,user\" FINDSTR=\"<@ARG q>\">", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        CText value;
        value.Assign(c.value.data(), static_cast<uint32_t>(c.value.size()));
        request = NewRequest();
        request->AddSearchArgument(CText("q"), value);
        EXPECT_EQ(Expand(c.page), c.expected);
    }
}

// The File action hands a file's text to the array tag it builds; no reference in the text is resolved.
TEST_F(HostileContexts, AFileReadIntoAnArrayKeepsItsTextAsData) {
    std::ofstream(folder / "grid.txt") << "@@secret,<@VAR secret>;@@,\"'";
    SetSystem("secret", "SECRET VARIABLE");
    TFileQuerySpecification spec;
    spec.mode = 'r';
    spec.fileName = "grid.txt";
    spec.access = "%V";
    spec.AddArgument(CText("grid ROWS=2 COLS=2 CDELIM=, RDELIM=;"));
    TFileQueryGenerator generator(request.get(), &spec, nullptr);
    generator.Prepare();
    ASSERT_EQ(generator.Execute(), 0);
    EXPECT_EQ(Expand("<@VAR grid[1,1]>|<@VAR grid[1,2]>|<@VAR grid[2,1]>|<@VAR grid[2,2]>"),
              "@@secret|<@VAR secret>|@@|\"'");
    EXPECT_TRUE(request->GetErrors().empty());
}

// Each log line is one line of its fields, whatever the values in it hold: a value cannot end the line
// and write one of its own, or move a field.
TEST_F(HostileContexts, AValueInALogLineCannotAddALineOrAField) {
    const std::string forged = "x\r\n02/03/2024\t10:20:30\t\tadmin\t1\t0\t\t\t[Error] forged";
    state->SetLoggingLevel(2);
    struct Case {
        const char* name;
        const char* page;
        const char* userKeyTemplate;
    };
    const Case cases[] = {
        {"missing include file", "<@INCLUDE FILE=\"<@ARG q>\">", "<@ARG uid>"},
        {"error detail", "<@ARRAY ROWS=2 COLS=1 VALUE=\"<@ARG q>\">", "<@ARG uid>"},
        {"user key", "<@INCLUDE FILE=missing>", "<@ARG q>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->serverLog.clear();
        request = NewRequest();
        request->AddSearchArgument(CText("q"), CText(forged.c_str()));
        request->SetUserKeyTemplates(CText(c.userKeyTemplate), CText());
        Expand(c.page);
        ASSERT_FALSE(state->serverLog.empty());
        for (const std::string& line : state->serverLog) {
            EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 1) << line;
            EXPECT_EQ(line.find("\t[Error] forged"), std::string::npos) << line;
        }
    }
}

}  // namespace
