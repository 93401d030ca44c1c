// fuzz-links: engine datasources model foundation
// fuzz-dictionary: tags
// fuzz-fixtures: engine
// The expansion's shortcuts against its general path over arbitrary page text (after a first byte that picks
// the text it stands in: HTML, attribute, SQL, script, header): a server whose requests take the shortcuts
// and one whose requests take only the general path expand the page twice each (the second time from kept
// parsed forms and variables), over a request whose values look like markup, quotes and numbers. Any
// difference in page, errors or variables is a fault. Tags whose output depends on anything but the page and
// the request (other servers, files, scripts, chance, the time) are kept as written.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "datasources/calc/CalcServices.h"
#include "engine/MetaTagHandlerTable.h"
#include "engine/TagHandlers.h"
#include "tests/engine/ExpansionPaths.h"

namespace {

struct Engine {
    Engine() {
        SetCalcServices(&calc);
        FillMetaTagHandlerTable();
        for (const char* outside : {"@URL", "@INCLUDE", "@DOCS", "@SCRIPT", "@RANDOM", "@CRYPT",
                                    "@TMPFILENAME", "@TIMER", "@SERVERSTATUS"})
            SetTagHandler(outside, KeepTagHandler);
        BuildTagDictionary();
    }
    TCalcServices calc;
};

const RequestState kRequest = {
    .arguments = {{"a", "1"}, {"t", "<@VAR v>"}, {"q", "'x' = 'x'"}, {"n", "2,5"}, {"at", "@@v"}},
    .variables = {{"user", "v", "1"},
                  {"user", "w", "<@ARG a>"},
                  {"local", "v", "2"},
                  {"domain", "d", "2.50"}},
};

void Report(const char* what, const std::string& shortcuts, const std::string& general) {
    std::fprintf(stderr, "%s differ\nshortcuts: %s\ngeneral:   %s\n", what, shortcuts.c_str(),
                 general.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    if (size == 0) return 0;
    // The first byte picks the text the page stands in.
    const TextContext& context = kTextContexts[data[0] % std::size(kTextContexts)];
    const std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);
    RequestLimits limits;
    limits.workSteps = 20'000;
    limits.outputBytes = 1 << 20;
    limits.arrayCells = 10'000;
    PathServer shortcuts(false), general(true);
    shortcuts.SetLimits(limits);
    general.SetLimits(limits);
    for (int pass = 0; pass < 2; ++pass) {
        const ExpansionOutcome fast = shortcuts.Expand(page, kRequest, context);
        const ExpansionOutcome full = general.Expand(page, kRequest, context);
        if (fast.page != full.page) Report("pages", fast.page, full.page);
        if (fast.errors != full.errors)
            Report("errors", std::to_string(fast.errors.size()), std::to_string(full.errors.size()));
        if (fast.variables != full.variables) Report("variables", fast.variables, full.variables);
        if (!(fast == full)) std::abort();
    }
    return 0;
}
