#pragma once
// One page expanded over two equal servers: one whose requests take the expansion's shortcuts and one whose
// requests take only its general path. Whatever the page, both must give the same page, errors and
// variables afterwards; a server keeps its stores and parsed forms from page to page, as a real one does.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FixedClock.h"
#include "StandaloneEngineHost.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/HandlerConventions.h"
#include "foundation/ConfigFile.h"

// A store whose clock moves only when a test moves it: two servers stamp their users with the same times.
class StillVariableStore : public VariableHeapStore {
  public:
    StillVariableStore() : VariableHeapStore(-1) {}
    std::atomic<uint32_t> now{1000};

  protected:
    uint32_t Now() const override { return now; }
};

// What a request left: its page, its errors (number and message) and both stores as their files hold them.
struct ExpansionOutcome {
    std::string page;
    std::vector<std::pair<int32_t, std::string>> errors;
    std::string variables;
    bool operator==(const ExpansionOutcome&) const = default;
};

// The arguments of a request and the variables stored before it, by scope ("user", "local", "domain",
// "system").
struct RequestState {
    std::vector<std::pair<std::string, std::string>> arguments = {};
    struct Stored {
        std::string scope, name, value;
    };
    std::vector<Stored> variables = {};
};

// The text a page stands in, as the expansion is told of it: its encoding, whether it is body text, and
// its SQL encoding.
struct TextContext {
    uint8_t htmlEncode = 0;
    int32_t bodyText = 1;
    uint8_t sqlEncode = 0;
};

// HTML text as a page is, HTML-encoded text, attribute text, SQL text (quotes doubled, and backslashes
// escaped too), script source and a header value.
inline constexpr TextContext kTextContexts[] = {{},
                                                {.htmlEncode = 1},
                                                {.bodyText = 0},
                                                {.sqlEncode = 1},
                                                {.sqlEncode = kSqlEscapingBackslashes},
                                                {.htmlEncode = kScriptSourceEncoding},
                                                {.htmlEncode = kHeaderValueEncoding}};

class PathServer {
  public:
    explicit PathServer(bool generalPathsOnly) : generalPathsOnly_(generalPathsOnly) {
        state_.SetConfigurationWriteLock(true);
        state_.SetClock(&clock_);
    }

    // The page and errors of a request over the stores as they stand (variables left out): requests on
    // several threads may expand at once.
    ExpansionOutcome ExpandPage(const std::string& page, const RequestState& request,
                                const TextContext& context = {}) {
        StandaloneRequest made(state_);
        made.SetKeys("dom", "loc", "cook");
        made.AddSearchArgument("who", kVisitor);
        made.SetUserKeyTemplates(CText("<@ARG who>"), CText());
        for (const auto& [name, value] : request.arguments)
            made.AddSearchArgument(CText(name.c_str()), CText(value.c_str()));
        made.SetLimits(limits_);
        if (generalPathsOnly_) made.TakeGeneralPathsOnly();
        CText text;
        text.Assign(page.data(), static_cast<uint32_t>(page.size()));
        made.ExpandMetaTags(text, -1, 0, context.htmlEncode, context.bodyText, context.sqlEncode);
        ExpansionOutcome outcome;
        outcome.page.assign(text.IsEmpty() ? "" : text.GetText(), text.GetCharacterCount());
        for (const TErrorRecord& error : made.GetErrors())
            outcome.errors.emplace_back(error.errorNumber, error.message);
        return outcome;
    }

    // The request's variables stored, the page expanded; a page after another sees what the one before
    // stored.
    ExpansionOutcome Expand(const std::string& page, const RequestState& request = {},
                            const TextContext& context = {}) {
        for (const RequestState::Stored& variable : request.variables) Store(variable);
        ExpansionOutcome outcome = ExpandPage(page, request, context);
        outcome.variables = SavedVariables();
        return outcome;
    }

    void SetLimits(const RequestLimits& limits) { limits_ = limits; }

  private:
    static constexpr const char* kVisitor = "visitor";

    void Store(const RequestState::Stored& variable) {
        const bool user = variable.scope == "user";
        VariableStore& store = user ? static_cast<VariableStore&>(userStore_) : localStore_;
        const char* key = user                         ? kVisitor
                          : variable.scope == "local"  ? "loc"
                          : variable.scope == "domain" ? "dom"
                                                       : "system";
        std::unique_ptr<Variable> copy;
        store.SetScalarValue(&copy, variable.name.c_str(), key, variable.value.data(),
                             static_cast<uint32_t>(variable.value.size()));
    }

    std::string SavedVariables() {
        std::string saved;
        for (VariableStore* store : {&userStore_, &localStore_}) {
            char* bytes = nullptr;
            size_t length = 0;
            std::FILE* stream = open_memstream(&bytes, &length);
            store->SaveVariables(stream);
            std::fclose(stream);
            saved.append(bytes, length).append("\n--\n");
            std::free(bytes);
        }
        return saved;
    }

    const bool generalPathsOnly_;
    FixedClock clock_;
    RequestLimits limits_;
    StillVariableStore userStore_;
    StillVariableStore localStore_;
    ConfigFile configuration_{"/nonexistent/vessa-paths.cfg", "Directory"};
    StandaloneServerState state_{userStore_, localStore_, configuration_, "Server"};
};
