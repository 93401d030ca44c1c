// Request in, page out: the case files of the fixtures run through a real server state and request.

#include <fstream>
#include <sstream>

#include "EngineTestHost.h"

namespace {

struct ExpansionCase {
    std::string name;
    std::vector<std::string> request;
    std::string templateText;
    std::string page;
    std::vector<int32_t> errors;
    std::vector<std::string> log;
};

std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    return text;
}

std::vector<ExpansionCase> ReadCases(const std::string& path) {
    std::ifstream file(path);
    std::vector<ExpansionCase> cases;
    std::string line, section;
    std::vector<std::string> templateLines, pageLines;
    auto finish = [&] {
        if (cases.empty()) return;
        auto join = [](const std::vector<std::string>& lines) {
            std::string text;
            for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
            return text;
        };
        cases.back().templateText = join(templateLines);
        cases.back().page = join(pageLines);
        templateLines.clear();
        pageLines.clear();
    };
    while (std::getline(file, line)) {
        if (line.rfind("#", 0) == 0) continue;
        if (line.rfind("=== ", 0) == 0) {
            finish();
            cases.push_back(ExpansionCase{line.substr(4), {}, {}, {}, {}, {}});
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
            for (int32_t number; numbers >> number;) cases.back().errors.push_back(number);
        } else if (section == "log") {
            cases.back().log.push_back(TrimEnd(line));
        }
    }
    finish();
    return cases;
}

class ExpansionCases : public EngineTest {
  protected:
    void Apply(const std::string& line) {
        std::istringstream words(line);
        std::string kind, first, second;
        words >> kind >> first;
        std::getline(words >> std::ws, second);
        if (kind == "arg") request->AddSearchArgument(first.c_str(), second.c_str());
        if (kind == "post") request->AddPostArgument(first.c_str(), second.c_str());
        if (kind == "loglevel") state->SetLoggingLevel(std::stoi(first));
        if (kind == "var") {
            std::istringstream rest(second);
            std::string name, value;
            rest >> name;
            std::getline(rest >> std::ws, value);
            VariableStore& store = first == "user" ? static_cast<VariableStore&>(userStore) : localStore;
            const char* key = first == "user" ? "u1" : first == "system" ? "system" : "loc";
            std::unique_ptr<Variable> copy;
            if (value == "[array]") {
                store.GetOrCreateArray(&copy, name.c_str(), key, 2, 2);
                const char* cells[] = {"a", "b", "c", "d"};
                for (int i = 0; i < 4; ++i) store.SetArrayCell(copy.get(), 1 + i / 2, 1 + i % 2, cells[i], 1);
            } else {
                store.SetScalarValue(&copy, name.c_str(), key, value.c_str(), static_cast<uint32_t>(value.size()));
            }
        }
    }

    // The message column of each server log line.
    std::vector<std::string> LoggedMessages() {
        std::vector<std::string> messages;
        for (const std::string& line : state->serverLog)
            messages.push_back(TrimEnd(line.substr(line.rfind("\t\t") + 2)));
        return messages;
    }
};

TEST_F(ExpansionCases, EveryCaseFileGivesItsPageErrorsAndLog) {
    const std::vector<ExpansionCase> cases = ReadCases(std::string(VESSA_FIXTURES_DIR) + "/engine/expansion.cases");
    ASSERT_GE(cases.size(), 10u);
    for (const ExpansionCase& expansion : cases) {
        SCOPED_TRACE(expansion.name);
        state->serverLog.clear();
        state->SetLoggingLevel(0);
        request = NewRequest();
        for (const std::string& line : expansion.request) Apply(line);
        EXPECT_EQ(Expand(expansion.templateText), expansion.page);
        EXPECT_EQ(ErrorNumbers(), expansion.errors);
        EXPECT_EQ(LoggedMessages(), expansion.log);
    }
}

}  // namespace
