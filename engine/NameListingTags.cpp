// @SEARCHARGNAMES, @POSTARGNAMES and @ARGNAMES list the request's argument names; @VARNAMES lists the
// variables of a scope, @VARINFO tells a variable's type and size, and @NEXTVAL steps a counter variable.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "datasources/format/TextView.h"
#include "engine/ComputeTagSupport.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

// One body serves three tags. Combined lists the search names first and then the post names, with
// a second column telling "search" or "post"; the other two kinds give a single column of names.
template <ArgumentKind kind>
bool ArgumentNamesTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                      int32_t* bodyText, uint8_t*, TEngineRequestContext& request) {
    // False in a row prepass leaves the tag in the text for the later expansion.
    if (rowPrepass != 0) return false;
    std::vector<std::string_view> names, kinds;
    for (ArgumentKind listed : {ArgumentKind::Search, ArgumentKind::Post}) {
        if (kind != ArgumentKind::Combined && kind != listed) continue;
        for (const std::string_view name : request.GetArgumentNames(listed)) {
            // Views, not copies: the bytes they name have to stay where they are until the cells
            // are written.
            names.push_back(name);
            kinds.emplace_back(listed == ArgumentKind::Search ? "search" : "post");
        }
    }
    const bool withKinds = kind == ArgumentKind::Combined;
    // Shown in body text, the names are rendered from where they are, with no array made.
    if (*bodyText != 0 && !request.TakesGeneralPathsOnly())
        return ShowCellsInPlace(
            request, tag, static_cast<uint32_t>(names.size()), withKinds ? 2 : 1,
            [&](uint32_t row, uint32_t column) { return (column == 1 ? names : kinds)[row - 1]; }, output,
            htmlEncode);
    ResultArray array(request, *bodyText != 0);
    if (!array.Create(static_cast<uint32_t>(names.size()), withKinds ? 2 : 1)) return false;
    for (size_t i = 0; i < names.size(); ++i) {
        // Array rows and columns count from 1, the vectors from 0.
        const int32_t row = static_cast<int32_t>(i) + 1;
        if (!array.SetCell(row, 1, names[i].data(), static_cast<uint32_t>(names[i].size()))) return false;
        if (withKinds && !array.SetCell(row, 2, kinds[i].data(), static_cast<uint32_t>(kinds[i].size())))
            return false;
    }
    array.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

// Copies the names out of the scope's store while it is locked, then builds the array from the
// copies after the lock is released. A name that appears twice gives one row.
bool VarNamesTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
                 uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText scope, name;
    ReadExpanded(tag, "SCOPE", 0, scope, request);
    VariableStore* store = nullptr;
    // The empty name and the null variable pointer ask for the scope's store alone. A failed
    // lookup leaves the tag in the text, while a lookup without a store gives an array of no rows.
    if (request.GetEngineServerState().LookupVariable(&request, name, scope, nullptr, &store) != 0)
        return false;
    std::set<std::string> names;  // byte order, each once
    if (store != nullptr) {
        // Held over the count and the reads by index: a variable added or removed in between would
        // shift the indexes.
        store->mutex.Lock();
        const int32_t count = store->CountVariables(Chars(scope));
        for (int32_t index = 1; index <= count; ++index) {
            std::unique_ptr<Variable> variable;
            store->GetVariableByIndex(index, Chars(scope), &variable);
            char buffer[255];
            // Left out are an index that gives no variable, a variable whose name cannot be read
            // into the buffer, and names that begin with an underscore.
            if (variable == nullptr || variable->GetName(buffer, sizeof buffer) == 0 || buffer[0] == '_')
                continue;
            names.insert(buffer);
        }
        store->mutex.Unlock();
    }
    ResultArray array(request, *bodyText != 0);
    if (!array.Create(static_cast<uint32_t>(names.size()), 1)) return false;
    int32_t row = 0;
    for (const std::string& listed : names)
        if (!array.SetCell(++row, 1, listed.data(), static_cast<uint32_t>(listed.size()))) return false;
    array.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

// Reads the variable's shape once and writes the one fact that ATTRIBUTE asks for. An ATTRIBUTE
// other than type, rows or cols writes nothing, yet the tag still leaves the text, as true is
// returned.
bool VarInfoTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    CText name, attribute, scope;
    tag.GetAttribute("NAME", 1, name);
    tag.GetAttribute("ATTRIBUTE", 2, attribute);
    tag.GetAttribute("SCOPE", 0, scope);
    // Tested before the expansion, so this is about a NAME that is missing or empty as written.
    if (name.IsEmpty()) return true;
    ExpandAttributeValue(request, name);
    ExpandAttributeValue(request, scope);
    // Without a user key the tag stays in the text, unlike the other failures here, which give
    // empty output.
    if (request.UserKey().IsEmpty()) return false;
    const VariableShape shape = request.GetEngineServerState().ReadVariableShape(request, name, scope);
    if (shape.kind == 0) return true;
    // Kind 0 has returned above, so TEXT stands for each other kind that is not 2.
    if (IsWord(attribute, "type"))
        output = shape.kind == 2 ? "ARRAY" : "TEXT";
    else if (IsWord(attribute, "rows"))
        output.AppendUnsignedLong(shape.rows);
    else if (IsWord(attribute, "cols"))
        output.AppendUnsignedLong(shape.columns);
    return true;
}

// A whole decimal integer, trailing white space allowed; false for no digits or anything else after them,
// a NUL byte included.
bool ReadWholeInteger(std::string_view bytes, long& value) {
    // strtol stops at a NUL, so without this test the bytes "12", NUL, "x" would read as 12.
    if (bytes.find('\0') != std::string_view::npos) return false;
    const std::string copy(bytes);
    const char* text = copy.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success; an old ERANGE would refuse a
    // good number.
    errno = 0;
    value = std::strtol(text, &end, 10);
    // With end still at the start there were no digits. White space and a sign before the digits
    // are taken by strtol: " +7 " gives 7, while "7a" fails at the last test.
    if (end == text || errno == ERANGE) return false;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r')) ++end;
    return *end == '\0';
}

// At most the first 99 bytes of the value count.
std::string CounterText(const Scalar& scalar) {
    return std::string(scalar.GetData() != nullptr ? scalar.GetData() : "",
                       std::min<uint32_t>(scalar.GetLength(), 99));
}

// Reads the value just as StepCounter does, so that the early check and the step agree on what an
// integer is.
bool HoldsInteger(const Scalar& scalar) {
    long value = 0;
    return ReadWholeInteger(CounterText(scalar), value);
}

void WarnNextVal(TEngineRequestContext& request, const std::string& message) {
    if (request.GetLogLevel() > 0) request.WriteLog(("[Warning] NEXTVAL: " + message).c_str());
}

// The counter's value read, stepped and stored under one hold of its store's mutex, so that two requests
// stepping the same counter never store the same value. False with the reason when it cannot be stepped.
bool StepCounter(VariableStore& store, const Variable& found, long step, long& value, std::string& reason) {
    store.mutex.Lock();
    std::unique_ptr<Variable> current;
    // Read anew under the lock: found comes from an earlier lookup, and another request may have
    // stepped, changed or removed the variable since. Only its name and user reference are used.
    store.GetVariable(found.Name().c_str(), found.UserReference().c_str(), &current);
    auto* scalar = dynamic_cast<Scalar*>(current.get());
    bool stepped = false;
    if (current == nullptr)
        reason = " not found";
    else if (scalar == nullptr)
        reason = " not a scalar";
    else {
        // The integer test is repeated for the same reason. A sum that does not fit a long, such
        // as the largest long plus 1, is refused and the stored value stays as it was.
        if (!ReadWholeInteger(CounterText(*scalar), value))
            reason = " not an integer";
        else if (__builtin_add_overflow(value, step, &value))
            reason = " out of range";
        else {
            const std::string stored = std::to_string(value);
            store.UpdateScalar(current.get(), stored.data(), static_cast<uint32_t>(stored.size()));
            stepped = true;
        }
    }
    // Each branch above ends here, so the mutex is released whatever the outcome.
    store.mutex.Unlock();
    return stepped;
}

// Checks the variable and the step first, then lets StepCounter do the change under the lock. The
// tag writes the value after the step: a counter at 5 with STEP 2 writes 7. A failure writes
// nothing and puts its reason in the log, and the tag still leaves the text.
bool NextValTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    CText name, scope, step;
    if (!ReadExpanded(tag, "NAME", 1, name, request)) {
        if (request.GetLogLevel() > 0) request.WriteLog("[Warning] NEXTVAL: no name specified");
        return true;
    }
    ReadExpanded(tag, "SCOPE", 0, scope, request);
    ReadExpanded(tag, "STEP", 2, step, request);
    // A STEP that is missing or expands to nothing counts as 1.
    if (step.IsEmpty()) step = "1";
    std::unique_ptr<Variable> variable;
    VariableStore* store = nullptr;
    request.GetEngineServerState().LookupVariable(&request, name, scope, &variable, &store);
    // For the log alone: the scope's name, "$" and the variable's name, or just the name when the
    // scope has none.
    CText display = ScopeKeyToScopeName(scope, request);
    if (!display.IsEmpty()) display += "$";
    display += name;
    const std::string quoted = "\"" + OnOneLogLine(display) + "\"";
    long stepValue = 0;
    std::string reason;
    // The variable is judged before the step, so a log line about a bad step means that the
    // variable itself passed these tests.
    if (variable == nullptr || store == nullptr)
        reason = " not found";
    else if (variable->GetKind() != 1)
        reason = " not a scalar";
    else if (!HoldsInteger(static_cast<const Scalar&>(*variable))) {
        reason = " not an integer";
        RefusesNul(request, "@NEXTVAL", CounterText(static_cast<const Scalar&>(*variable)));
    } else if (!ReadWholeInteger(ViewOf(step), stepValue)) {
        RefusesNul(request, "@NEXTVAL", ViewOf(step));
        WarnNextVal(request, "bad step \"" + OnOneLogLine(step) + "\" specified for " + quoted);
        return true;
    }
    long value = 0;
    // A reason found above keeps the store untouched; otherwise StepCounter may still set one, for
    // a change made since the lookup.
    if (reason.empty() && StepCounter(*store, *variable, stepValue, value, reason)) {
        output = std::to_string(value).c_str();
        // Runs after StepCounter has released the store's mutex.
        RecordAssignment(request, 0, scope, name, output, false);
        return true;
    }
    WarnNextVal(request, "variable " + quoted + reason);
    return true;
}

}  // namespace

// EngineHandler adapts functions taking a TEngineRequestContext to the table's handler type, which
// takes a TRequestContext.
void AddNameListingTagHandlers() {
    SetTagHandler("@SEARCHARGNAMES", EngineHandler<ArgumentNamesTag<ArgumentKind::Search>>);
    SetTagHandler("@POSTARGNAMES", EngineHandler<ArgumentNamesTag<ArgumentKind::Post>>);
    SetTagHandler("@ARGNAMES", EngineHandler<ArgumentNamesTag<ArgumentKind::Combined>>);
    SetTagHandler("@VARNAMES", EngineHandler<VarNamesTag>);
    SetTagHandler("@VARINFO", EngineHandler<VarInfoTag>);
    SetTagHandler("@NEXTVAL", EngineHandler<NextValTag>);
}
