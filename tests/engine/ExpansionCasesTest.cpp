// Request in, page out: the case files of the fixtures run through a real server state and request, with
// result rows fetched from a real SQLite database through the ODBC data source.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../datasources/OdbcTestDatabases.h"
#include "EngineTestHost.h"
#include "datasources/calc/CalcServices.h"
#include "foundation/StringCatalogue.h"
#include "model/specs/SearchSpecification.h"

namespace {

// Cases are plain text: ReadCases turns a file into records, Apply builds a request from a
// record's request lines, and the test expands its template and compares page, error numbers, log
// messages and client writes. The server state, stores, folder, database, search and frame serve
// all cases of a run, while the request is made anew for each case. That is why the test loop
// clears shared state before it applies a case's lines. The request is handed plain pointers to
// the database, search and frame, so these have to outlive it.
struct ExpansionCase {
    std::string file;
    std::string name;
    std::vector<std::string> request;
    std::string templateText;
    std::string page;
    std::vector<int32_t> errors;
    std::vector<std::string> log;
    std::vector<std::string> client;
};

// Strips spaces and line feeds, but not tabs or carriage returns. Expected and logged messages
// both pass through it, so spaces at their ends do not decide a comparison.
std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    return text;
}

// "{CR}" and "{LF}" stand for the line-end characters a case file cannot show inside a line.
std::string Unescape(std::string text) {
    // Both escapes are four characters long, which the replace below relies on. The search resumes
    // at the character just written, which holds no brace, so "a{CR}{LF}b" becomes a, carriage
    // return, line feed, b.
    for (const auto& [escape, character] : {std::pair{"{CR}", "\r"}, std::pair{"{LF}", "\n"}})
        for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at))
            text.replace(at, 4, character);
    return text;
}

// Text before the first "=== " header belongs to no section and is dropped, as are lines under a
// section name not listed here. A file that cannot be opened gives an empty list, which the test's
// minimum count catches.
std::vector<ExpansionCase> ReadCases(const std::string& path) {
    std::ifstream file(path);
    std::vector<ExpansionCase> cases;
    std::string line, section;
    std::vector<std::string> templateLines, pageLines;
    // Template and page lines gather outside the case until its end is known, so this runs at the
    // next header and once more after the last line. At the first header there is no case to
    // complete yet.
    auto finish = [&] {
        if (cases.empty()) return;
        auto join = [](const std::vector<std::string>& lines) {
            std::string text;
            // Line feeds go between lines, not after the last. A blank line before the next header
            // therefore counts: the lines "a" and "" give "a" with a line feed at its end.
            for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
            return Unescape(text);
        };
        cases.back().templateText = join(templateLines);
        cases.back().page = join(pageLines);
        templateLines.clear();
        pageLines.clear();
    };
    while (std::getline(file, line)) {
        // Comments are skipped in every section, so a template, page or client line cannot begin
        // with "#".
        if (line.rfind("#", 0) == 0) continue;
        if (line.rfind("=== ", 0) == 0) {
            finish();
            cases.push_back(ExpansionCase{std::filesystem::path(path).filename(), line.substr(4), {}, {}, {}, {}, {}, {}});
            // The request lines follow the header directly and need no "--- request" line.
            section = "request";
        } else if (line.rfind("--- ", 0) == 0) {
            section = line.substr(4);
        } else if (section == "request") {
            cases.back().request.push_back(line);
        } else if (section == "template") {
            templateLines.push_back(line);
        } else if (section == "page") {
            pageLines.push_back(line);
        } else if (section == "errors") {
            std::istringstream numbers(line);
            // One line may hold several numbers. They are compared in the order the request
            // reported them.
            for (int32_t number; numbers >> number;) cases.back().errors.push_back(number);
        } else if (section == "log") {
            cases.back().log.push_back(TrimEnd(line));
        } else if (section == "client") {
            cases.back().client.push_back(Unescape(line));
        }
    }
    finish();
    return cases;
}

// Each case runs by the expansion's shortcuts and again by its general path alone: both give what the case
// says.
class ExpansionCases : public CalcEngineTest, public testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        CalcEngineTest::SetUp();
        database = OpenDataSource(SQLiteDatabase());
        // Dropping first lets CREATE succeed when the database still holds the table from an
        // earlier run.
        for (const char* statement :
             {"DROP TABLE IF EXISTS people", "CREATE TABLE people (id INTEGER, name VARCHAR(20), city VARCHAR(20))",
              "INSERT INTO people VALUES (1, 'Ann', 'Oslo')", "INSERT INTO people VALUES (2, 'Bo & Cy', 'Rome')",
              "INSERT INTO people VALUES (3, 'Di', 'Lima')", "INSERT INTO people VALUES (4, 'Ed', 'Kyiv')",
              "INSERT INTO people VALUES (5, 'Flo', 'Bern')"})
            ASSERT_EQ(database->Execute(statement), 0) << statement;
    }
    void TearDown() override {
        // The request may still point at the database, so it goes before the disconnect.
        request.reset();
        database->DisconnectCounted(1);
        CalcEngineTest::TearDown();
    }

    // The case's request: arguments, request values, variables, files, rows and the current action.
    void Apply(const std::string& line) {
        // A line is a kind, one word, and the rest with its inner spaces kept. Only the rest is
        // unescaped.
        std::istringstream words(line);
        std::string kind, first, second;
        words >> kind >> first;
        std::getline(words >> std::ws, second);
        second = Unescape(second);
        if (kind == "arg") request->AddSearchArgument(first.c_str(), second.c_str());
        if (kind == "post") request->AddPostArgument(first.c_str(), second.c_str());
        if (kind == "loglevel") state->SetLoggingLevel(std::stoi(first));
        if (kind == "system") SetSystem(first.c_str(), second.c_str());
        // The value may itself contain spaces, so the split is undone: "results <@ARG n>" was read
        // as "<@ARG" and "n>" and is joined again with one space.
        if (kind == "results") request->Results() = (first + (second.empty() ? "" : " " + second)).c_str();
        if (kind == "startrow")
            request->SetStartRow(CText((first + (second.empty() ? "" : " " + second)).c_str()));
        if (kind == "value") SetRequestValue(first, second);
        // Files stay in the folder for later cases of the run. A repeated file name is
        // overwritten, but a repeated link name makes create_symlink throw.
        if (kind == "file") {
            std::filesystem::create_directories((folder / first).parent_path());
            std::ofstream(folder / first, std::ios::binary) << second;
        }
        if (kind == "symlink") std::filesystem::create_symlink(second, folder / first);
        if (kind == "hostfile") request->hostFiles[first] = second;
        // Expanded for its effects, and its text is dropped. It sees just what the lines above it
        // have set up.
        if (kind == "before") Expand(first + (second.empty() ? "" : " " + second));
        if (kind == "rows") FetchRows(first + " " + second);
        if (kind == "count") database->ExecuteCount((first + " " + second).c_str());
        if (kind == "select") AddSelectColumn(first, second);
        if (kind == "action") {
            search.SetName(CText(first.c_str()));
            const CText maximum(second.c_str());
            search.SetMaxMatches(&maximum);
            frame.currentAction = &search;
            request->SetExecutionStack(&frame);
            request->SetCurrentSearch(&search);
        }
        if (kind == "var") {
            std::istringstream rest(second);
            std::string name, value;
            rest >> name;
            std::getline(rest >> std::ws, value);
            // "other" is the user scope of another visitor.
            const bool user = first == "user" || first == "other";
            VariableStore& store = user ? static_cast<VariableStore&>(userStore) : localStore;
            // The keys must match those NewRequest gives the request: "loc" and "cook" from
            // SetKeys, "u1" from the uid argument. An unlisted scope name falls to "loc".
            const char* key = first == "user"     ? "u1"
                              : first == "other"  ? "victim"
                              : first == "system" ? "system"
                              : first == "cookie" ? "cook"
                                                  : "loc";
            std::unique_ptr<Variable> copy;
            if (value == "[array]") {
                store.GetOrCreateArray(&copy, name.c_str(), key, 2, 2);
                const char* cells[] = {"a", "b", "c", "d"};
                // Cells are filled row by row: i = 2 gives row 1 + 2/2 = 2 and column 1 + 2%2 = 1,
                // so "c" starts the second row.
                for (int i = 0; i < 4; ++i) store.SetArrayCell(copy.get(), 1 + i / 2, 1 + i % 2, cells[i], 1);
            } else {
                store.SetScalarValue(&copy, name.c_str(), key, value.c_str(), static_cast<uint32_t>(value.size()));
            }
        }
    }

    void SetRequestValue(const std::string& name, const std::string& value) {
        // The catalogue counts from 1 and the request's values from 0, hence index - 1 below. A
        // name the catalogue does not hold sets nothing.
        for (int16_t index = 1; index <= kRequestValueCount; ++index) {
            const char* valueName = nullptr;
            if (FindBuiltInString(kStringGroupRequestVariables, index, &valueName) && name == valueName)
                request->SetRequestValue(index - 1, value.c_str());
        }
    }

    // The rows of a statement into "resultSet", the data source and the search made the current ones.
    void FetchRows(const std::string& statement) {
        ASSERT_EQ(database->Execute(statement.c_str()), 0) << statement;
        std::unique_ptr<Variable> resultSet;
        // The array starts at 0 by 0 and is attached before FetchAll, which puts the rows into it.
        // Detaching afterwards keeps later statements of the shared database away from this array.
        localStore.GetOrCreateArray(&resultSet, "resultSet", "loc", 0, 0);
        database->AttachArray(static_cast<Array*>(resultSet.get()));
        ASSERT_EQ(database->FetchAll(), 0) << statement;
        database->AttachArray(nullptr);
        request->SetCurrentDataSource(database.get());
        request->SetCurrentSearch(&search);
    }

    void AddSelectColumn(const std::string& table, const std::string& column) {
        // Zeroed first, so fields not set here are zero. snprintf cuts a name too long for its
        // field and still ends it with a zero.
        SelectColumnRecord record{};
        std::snprintf(record.table, sizeof record.table, "%s", table.c_str());
        std::snprintf(record.column, sizeof record.column, "%s", column.c_str());
        search.SelectColumns().Add(record);
    }

    // The message column of each server log line.
    std::vector<std::string> LoggedMessages() {
        std::vector<std::string> messages;
        // The message starts after the last pair of tabs, so earlier columns may be empty without
        // shifting it.
        for (const std::string& line : state->serverLog)
            messages.push_back(TrimEnd(line.substr(line.rfind("\t\t") + 2)));
        return messages;
    }

    // "$DIR" is the test's folder, the site's folder of its server.
    std::string WithFolder(std::string text) const {
        // The folder's name holds the process id and so differs between runs. Request lines,
        // template, expected page and expected log all pass through here, but expected client
        // output does not.
        for (size_t at = text.find("$DIR"); at != std::string::npos; at = text.find("$DIR", at))
            text.replace(at, 4, folder.string());
        return text;
    }

    std::unique_ptr<TODBCDataSource> database;
    TSearchSpecification search;
    ExecutionFrame frame;
};

TEST_P(ExpansionCases, EveryCaseFileGivesItsPageErrorsLogAndClientOutput) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VESSA_FIXTURES_DIR) + "/engine"))
        if (entry.path().extension() == ".cases") paths.push_back(entry.path().string());
    // A directory is listed in no set order. Sorting keeps the order of cases stable, which
    // matters because they share state.
    std::sort(paths.begin(), paths.end());
    // Without a minimum, a wrong fixtures path or an unreadable file would pass with nothing
    // checked.
    ASSERT_GE(paths.size(), 8u);
    for (const std::string& path : paths) {
        const std::vector<ExpansionCase> cases = ReadCases(path);
        ASSERT_GE(cases.size(), 3u) << path;
        for (const ExpansionCase& expansion : cases) {
            SCOPED_TRACE(expansion.file + ": " + expansion.name);
            state->serverLog.clear();
            state->SetLoggingLevel(0);
            // Just these three keys are cleared. Variables under "system" and "victim" stay for
            // the cases that follow in the same run.
            for (auto [store, key] : {std::pair<VariableStore*, const char*>{&localStore, "loc"},
                                      {&localStore, "cook"}, {&userStore, "u1"}})
                store->DeleteUserReference(key);
            request = NewRequest();
            // Set before the lines are applied, so the "before" expansions take the general path
            // too.
            if (GetParam()) request->TakeGeneralPathsOnly();
            // The search outlives the request, so columns added by the previous case have to be
            // removed.
            search.SelectColumns().RemoveAll();
            for (const std::string& line : expansion.request) Apply(WithFolder(line));
            // Variables stored before this point were not changed by the request.
            request->SetStartStamp(localStore.NextSerial());
            EXPECT_EQ(ExpandPage(WithFolder(expansion.templateText)), WithFolder(expansion.page));
            EXPECT_EQ(ErrorNumbers(), expansion.errors);
            std::vector<std::string> log;
            for (const std::string& line : expansion.log) log.push_back(WithFolder(line));
            EXPECT_EQ(LoggedMessages(), log);
            // Each write to the client is one entry, so the case fixes where the output is split
            // as well as its bytes.
            EXPECT_EQ(request->client, expansion.client);
            request->SetExecutionStack(nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ExpansionCases, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& path) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must differ.
                             return path.param ? "GeneralPathOnly" : "WithShortcuts";
                         });

}  // namespace
