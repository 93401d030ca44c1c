// @VERSION and @PLATFORM name the server, @SERVERSTATUS reports its counters and @TIMER sets and reads the
// request's stopwatches ("ELAPSED" is the request's own start).

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datasources/format/TextView.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "engine/TagHandlers.h"
#include "engine/UnquotedAttribute.h"
#include "model/TagIterator.h"

namespace {

// Coarse ticks (16 ms) to the elapsed time @TIMER shows, and the shown time back to ticks.
constexpr double kTicksToElapsed = 16.666666666666668;
// The reciprocal of the factor above: 100 shown is 6 ticks, which show as 100 again. Fractions of
// a tick are lost, so 40 becomes 2 ticks and comes back as 33.
constexpr double kElapsedToTicks = 0.06;

void VersionText(TEngineServerState& server, CText& out) {
    server.GetVersionText(out);
}

void PlatformText(TEngineServerState& server, CText& out) {
    server.GetPlatformText(out);
}

// The text function is a template argument, so each tag gets its own handler with the common
// signature. The prepass argument is ignored here, unlike in the other two handlers.
template <void (*text)(TEngineServerState&, CText&)>
bool ServerTextTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                   TEngineRequestContext& request) {
    text(request.GetEngineServerState(), output);
    return true;
}

// The index serves both the name table and the counters. The comparison is exact, so the names
// used in the refresh functions must be spelled as in the table; -1 means not found.
int32_t StatusItem(const char* name) {
    for (int32_t item = 0; item < kServerStatusItemCount; ++item)
        if (std::strcmp(ServerStatusItemNames[item], name) == 0) return item;
    return -1;
}

// The user keys and the variables of a store, each counted under the store's mutex.
void RefreshStoreCounts(TEngineServerState& state, VariableStore& store, const char* usersItem,
                        const char* variablesItem) {
    // The mutex is released between the two counts, so other threads wait less, but the numbers
    // may belong to slightly different moments.
    store.mutex.Lock();
    const int32_t users = store.CountUserReferences();
    store.mutex.Unlock();
    store.mutex.Lock();
    const int32_t variables = store.CountAllVariables();
    store.mutex.Unlock();
    state.SetStatistic(StatusItem(usersItem), users);
    state.SetStatistic(StatusItem(variablesItem), variables);
}

void RefreshStatistics(TEngineServerState& state) {
    RefreshStoreCounts(state, state.UserStore(), "NumUsersShared", "NumVarsShared");
    RefreshStoreCounts(state, state.LocalStore(), "NumUsersLocal", "NumVarsLocal");
    state.SetStatistic(StatusItem("ProcessSize"), 0);
    state.SetStatistic(StatusItem("HeapSize"), 0);
    const std::time_t now = state.Clock().Now();
    const std::time_t start = state.GetStartTime();
    // Whole minutes: 150 seconds give 2. A clock set back to before the start gives 0 instead of a
    // negative time.
    state.SetStatistic(StatusItem("UpTime"), now > start ? static_cast<int32_t>((now - start) / 60) : 0);
}

std::string Unsigned(int32_t value) {
    // Counters are stored signed but shown unsigned, so one that has passed 2147483647 does not
    // appear with a minus sign.
    return std::to_string(static_cast<uint32_t>(value));
}

// Every counter as a 30 × 2 array (name, value) in the local scope under a temporary name.
bool OutputStatusArray(const ServerStatusValues& values, CText& output, CTagIterator& tag,
                       uint8_t* htmlEncode, const int32_t* bodyText, TEngineRequestContext& request) {
    const CText temporary = request.MakeTemporaryName();
    VariableStore& store = request.GetEngineServerState().LocalStore();
    std::unique_ptr<Variable> array;
    store.mutex.Lock();
    store.GetOrCreateArray(&array, Chars(temporary), Chars(request.GetLocalKey()), kServerStatusItemCount, 2);
    store.mutex.Unlock();
    // Without an array there is nothing to show; the tag still counts as handled and output stays
    // as it was.
    if (array == nullptr) return true;
    for (int32_t item = 0; item < kServerStatusItemCount; ++item) {
        const std::string value = Unsigned(values[item]);
        const char* name = ServerStatusItemNames[item];
        store.mutex.Lock();
        // Array rows and columns count from 1, the items from 0: item 0 fills row 1. The mutex is
        // taken anew for each row.
        store.SetArrayCell(array.get(), item + 1, 1, name, static_cast<uint32_t>(std::strlen(name)));
        store.SetArrayCell(array.get(), item + 1, 2, value.data(), static_cast<uint32_t>(value.size()));
        store.mutex.Unlock();
    }
    // Outside body text the result is this reference to the array; in body text the rendered array
    // replaces it.
    output = request.MakeObjectReference(*array);
    if (*bodyText != 0) {
        CText rendered;
        request.RenderArrayReference(tag, temporary, request.GetLocalKey(), rendered, htmlEncode);
        output = rendered;
    }
    return true;
}

bool ServerStatusTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                     int32_t* bodyText, uint8_t*, TEngineRequestContext& request) {
    // Leaves before the refresh, so the row prepass neither counts nor changes anything.
    if (rowPrepass != 0) return false;
    TEngineServerState& state = request.GetEngineServerState();
    // Must come before the values are fetched, or the answer would show the counts of an earlier
    // call.
    RefreshStatistics(state);
    const ServerStatusValues values = state.GetStatistics();
    CText name;
    if (!ReadUnquotedExpanded(tag, "VALUE", 0, name, request))
        return OutputStatusArray(values, output, tag, htmlEncode, bodyText, request);
    const int32_t value = LookupServerStatusValue(values, Chars(name));
    // The lookup reports an unknown name as -1.
    if (value == -1)
        output = "SERVERSTATUS: unknown category";
    else
        output = Unsigned(value).c_str();
    return true;
}

// The shown time of VALUE in ticks; 0 unless the whole text is a decimal number.
int32_t ElapsedToTicks(const CText& value) {
    const char* text = Chars(value);
    char* end = nullptr;
    errno = 0;
    const long shown = std::strtol(text, &end, 10);
    // The first test catches text without digits, the second anything after them: "12ms" gives 0,
    // not 12. It also catches a NUL inside the value, where strtol stops early.
    if (end == text || end != text + value.GetCharacterCount()) return 0;
    return static_cast<int32_t>(static_cast<double>(shown) * kElapsedToTicks);
}

bool TimerTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
              TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText name, value;
    ReadUnquotedExpanded(tag, "NAME", 0, name, request);
    // Without a name the tag reads or sets the request's own stopwatch.
    if (name.IsEmpty()) name = "ELAPSED";
    const uint32_t now = request.GetEngineServerState().Clock().CoarseTicks();
    output.Clear();
    if (ReadUnquotedExpanded(tag, "VALUE", 0, value, request)) {
        RefusesNul(request, "@TIMER", ViewOf(value));
        // Stores a start moved back by VALUE: with 100 it is 6 ticks before now, so the watch runs
        // on from 100. A VALUE that is not a number moves it by 0, which starts the watch now.
        // Setting gives no output.
        request.SetNamedNumber(name,
                               static_cast<int32_t>(now - static_cast<uint32_t>(ElapsedToTicks(value))));
        return true;
    }
    int32_t started = 0;
    // A stopwatch that was not set gives empty output, not an error.
    if (!request.GetNamedNumber(name, started)) return true;
    // Unsigned subtraction stays right when the tick counter wraps: started at 4294967290 and read
    // at 4, it gives 10 ticks, shown as 166.
    const auto ticks = static_cast<int32_t>(now - static_cast<uint32_t>(started));
    output = std::to_string(static_cast<int64_t>(ticks * kTicksToElapsed)).c_str();
    return true;
}

}  // namespace

void AddServerInformationTagHandlers() {
    // The text function is passed twice, inside the handler and as serverText; both must name the
    // same function, so that the two ways give the same text.
    SetFixedOutputTagHandler("@VERSION", EngineHandler<ServerTextTag<VersionText>>,
                             {.serverText = VersionText});
    SetFixedOutputTagHandler("@PLATFORM", EngineHandler<ServerTextTag<PlatformText>>,
                             {.serverText = PlatformText});
    SetTagHandler("@SERVERSTATUS", EngineHandler<ServerStatusTag>);
    SetTagHandler("@TIMER", EngineHandler<TimerTag>);
}
