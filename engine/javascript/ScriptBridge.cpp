/*
 * Carries values between a running script and the variables of its request's host. The natives
 * find that host in a reserved slot of the object they are called on, the error reporter and the
 * interrupt callback in the same slot of the current global. Reading turns a variable into a
 * string or nested script arrays; writing turns a script array into a new array variable and
 * stores its reference text under the given name. Both natives leave the host's blocking state
 * before they call it for variables. Text crosses at one byte per character.
 */
#include "engine/javascript/ScriptBridge.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>

#include <memory>
#include <string>

#include "engine/EngineStatus.h"

namespace {

// The object's class must reserve this slot. An undefined slot means no host; otherwise it holds a
// bare pointer, which neither owns the host nor keeps it alive.
ScriptHost* HostInSlot(JSObject* object) {
    if (object == nullptr) return nullptr;
    const JS::Value slot = JS::GetReservedSlot(object, kHostSlot);
    return slot.isUndefined() ? nullptr : static_cast<ScriptHost*>(slot.toPrivate());
}

// The host of the host object a native is called on; null when it is called on anything else.
ScriptHost* CalledHost(const JS::CallArgs& args) {
    if (!args.thisv().isObject()) return nullptr;
    JSObject* object = &args.thisv().toObject();
    const JSClass* hostClass = JS::GetClass(object);
    // The name is matched before the slot is read, because a script can call the native on an
    // object whose class reserves no such slot.
    if (hostClass == nullptr || std::string(hostClass->name) != kHostClassName) return nullptr;
    return HostInSlot(object);
}

std::u16string Characters(std::string_view bytes) {
    std::u16string characters;
    // Going through unsigned char keeps byte 0xE9 as U+00E9; a signed char would widen to U+FFE9
    // and name another property.
    for (const char byte : bytes) characters += static_cast<char16_t>(static_cast<unsigned char>(byte));
    return characters;
}

// Sets the element and, when the name is not empty, a second property of that name to the same value.
bool SetNamedElement(JSContext* engine, JS::HandleObject object, uint32_t index, std::string_view name,
                     JS::HandleValue value) {
    if (!JS_SetElement(engine, object, index, value)) return false;
    if (name.empty()) return true;
    const std::u16string key = Characters(name);
    return JS_SetUCProperty(engine, object, key.data(), key.size(), value);
}

// The stack of a call that leaves the blocking state while it works in the server, and restores it.
class OutsideBlockingState {
  public:
    // A false answer from EndBlockingCall counts as having been blocking, and only then does the
    // destructor begin the state again.
    explicit OutsideBlockingState(ScriptHost& host) : host_(host), wasBlocking_(!host.EndBlockingCall()) {}
    ~OutsideBlockingState() {
        if (wasBlocking_) host_.BeginBlockingCall();
    }
    // A copy would run the destructor a second time and begin the blocking state twice.
    OutsideBlockingState(const OutsideBlockingState&) = delete;
    OutsideBlockingState& operator=(const OutsideBlockingState&) = delete;

  private:
    ScriptHost& host_;
    bool wasBlocking_;
};

std::string RowColumn(uint32_t row, uint32_t column) {
    return "row = " + std::to_string(row) + " col = " + std::to_string(column);
}

}  // namespace

ScriptHost* CurrentScriptHost(JSContext* engine) {
    return HostInSlot(JS::CurrentGlobalOrNull(engine));
}

bool ScalarToText(JSContext* engine, JS::HandleValue value, std::string& text) {
    // JS::ToString can run the script's own toString and throws for a symbol. The root keeps the
    // string valid through the next step, which may allocate and so collect garbage.
    JS::RootedString string(engine, JS::ToString(engine, value));
    if (string == nullptr) return false;
    // The engine makes the characters whole under its limit before the text takes room for them; they are
    // copied straight into the text, since a copy the engine allocated would be freed outside its accounting.
    if (JS_EnsureLinearString(engine, string) == nullptr) return false;
    text.resize(JS_GetStringLength(string));
    return JS_EncodeStringToBuffer(engine, string, text.data(), text.size());
}

JSString* TextToScriptString(JSContext* engine, std::string_view bytes) {
    // A default-constructed view has a null data pointer, so an empty literal takes its place with
    // length 0.
    return JS_NewStringCopyN(engine, bytes.data() != nullptr ? bytes.data() : "", bytes.size());
}

// Variable cells count from 1 and script elements from 0; row 0 and column 0 of the variable
// supply the names. Cell (2,3) becomes outer[1][2], and with "b" in cell (2,0) and "z" in cell
// (0,3) it is also outer.b.z. The result is a bare pointer, so the caller must root it before
// anything else allocates.
JSObject* VariableToScriptArray(const ScriptVariable& array, JSContext* engine) {
    const uint32_t rows = array.Rows();
    const uint32_t columns = array.Columns();
    JS::RootedObject outer(engine, JS::NewArrayObject(engine, rows));
    if (outer == nullptr) return nullptr;
    for (uint32_t row = 1; row <= rows; ++row) {
        JS::RootedObject inner(engine, JS::NewArrayObject(engine, columns));
        if (inner == nullptr) return nullptr;
        for (uint32_t column = 1; column <= columns; ++column) {
            JS::RootedValue cell(engine,
                                 JS::StringValue(TextToScriptString(engine, array.Cell(row, column))));
            if (!SetNamedElement(engine, inner, column - 1, array.Cell(0, column), cell)) return nullptr;
        }
        JS::RootedValue innerValue(engine, JS::ObjectValue(*inner));
        if (!SetNamedElement(engine, outer, row - 1, array.Cell(row, 0), innerValue)) return nullptr;
    }
    return outer;
}

bool IsScriptArray(JSContext* engine, JS::HandleValue value) {
    bool isArray = false;
    return value.isObject() && JS::IsArrayObject(engine, value, &isArray) && isArray;
}

// Only element 0 decides the column count: [1,2,3] gives 3 rows and 1 column, [[1,2],[3]] gives 2
// and 2, and an empty array gives 0 rows and 1 column.
void GetScriptArrayShape(JSContext* engine, JS::HandleObject array, uint32_t& rows, uint32_t& columns) {
    if (!JS::GetArrayLength(engine, array, &rows)) rows = 1;
    columns = 1;
    JS::RootedValue first(engine);
    if (JS_GetElement(engine, array, 0, &first) && IsScriptArray(engine, first)) {
        JS::RootedObject firstRow(engine, &first.toObject());
        if (!JS::GetArrayLength(engine, firstRow, &columns)) columns = 1;
    }
}

bool ScriptArrayToVariable(ScriptHost& host, JSContext* engine, JS::HandleObject array,
                           std::string& reference) {
    uint32_t rows = 1, columns = 1;
    GetScriptArrayShape(engine, array, rows, columns);
    // The store counts cells in 32 bits.
    if (static_cast<uint64_t>(rows) * columns > UINT32_MAX) {
        // 65536 rows of 65536 columns make 4294967296 cells, one more than UINT32_MAX; a 32-bit
        // product would wrap to 0 and pass the test.
        host.ReportError(engine_status::kSubscriptOutOfRange, RowColumn(rows, columns).c_str());
        return false;
    }
    const std::unique_ptr<ScriptArrayVariable> variable = host.NewArray(rows, columns);
    if (variable == nullptr) return false;
    auto setCell = [&](uint32_t row, uint32_t column, JS::HandleValue value) {
        std::string text;
        // A value that cannot be converted is stored as empty text instead of ending the copy.
        if (!ScalarToText(engine, value, text)) text.clear();
        return variable->SetCell(row, column, text);
    };
    for (uint32_t row = 1; row <= rows; ++row) {
        JS::RootedValue element(engine);
        if (!JS_GetElement(engine, array, row - 1, &element)) element.setUndefined();
        // A plain value among the rows fills column 1 of its row, so [[1,2],5] puts 5 in cell
        // (2,1).
        if (!IsScriptArray(engine, element)) {
            if (!setCell(row, 1, element)) {
                host.ReportError(engine_status::kSubscriptOutOfRange,
                                 ("row = " + std::to_string(row)).c_str());
                break;
            }
            continue;
        }
        JS::RootedObject cells(engine, &element.toObject());
        uint32_t length = 0;
        if (!JS::GetArrayLength(engine, cells, &length)) length = 0;
        bool refused = false;
        for (uint32_t column = 1; column <= length && !refused; ++column) {
            JS::RootedValue cell(engine);
            if (!JS_GetElement(engine, cells, column - 1, &cell)) cell.setUndefined();
            // The width was fixed by the first row. For [[1,2],[3,4,5]] the value 5 falls in
            // column 3 of 2 and is refused as "row = 2 col = 3", which ends the copy; a shorter
            // row just leaves its remaining cells unset.
            refused = column > columns || !setCell(row, column, cell);
            if (refused)
                host.ReportError(engine_status::kSubscriptOutOfRange, RowColumn(row, column).c_str());
        }
        if (refused) break;
    }
    // The reference is read while the handle still exists, since the unique_ptr frees it on
    // return.
    reference = variable->Reference();
    return true;
}

bool ScriptGetVariable(JSContext* engine, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ScriptHost* host = CalledHost(args);
    if (host == nullptr || argc < 1) return false;
    std::string name, scope;
    if (!ScalarToText(engine, args[0], name) || (argc > 1 && !ScalarToText(engine, args[1], scope)))
        return false;
    // Built once name and scope are converted; its destructor restores the state on every return
    // below.
    OutsideBlockingState outside(*host);
    const std::unique_ptr<ScriptVariable> variable = host->GetVariable(name, scope);
    // The empty string is the answer when the host has no such variable; an existing one
    // overwrites it.
    args.rval().setString(JS_GetEmptyString(engine));
    if (variable == nullptr) return true;
    if (variable->IsArray()) {
        JSObject* rows = VariableToScriptArray(*variable, engine);
        // The result slot is rooted, so storing the bare pointer here at once protects the new
        // array.
        if (rows != nullptr) args.rval().setObject(*rows);
    } else {
        JSString* text = TextToScriptString(engine, variable->Scalar());
        if (text != nullptr) args.rval().setString(text);
    }
    return true;
}

bool ScriptSetVariable(JSContext* engine, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ScriptHost* host = CalledHost(args);
    if (host == nullptr || argc < 2) return false;
    std::string name, scope, value;
    if (!ScalarToText(engine, args[0], name) || (argc > 2 && !ScalarToText(engine, args[2], scope)))
        return false;
    OutsideBlockingState outside(*host);
    bool converted = true;
    if (IsScriptArray(engine, args[1])) {
        JS::RootedObject array(engine, &args[1].toObject());
        // For an array, the value becomes the reference text of the new variable, not the cells
        // themselves.
        converted = ScriptArrayToVariable(*host, engine, array, value);
    } else {
        converted = ScalarToText(engine, args[1], value);
    }
    if (converted) host->SetVariable(name, scope, value);
    args.rval().setString(JS_GetEmptyString(engine));
    return true;
}

void ScriptErrorReporter(JSContext* engine, const char* message, const JSErrorReport& report,
                         std::string_view script) {
    ScriptHost* host = CurrentScriptHost(engine);
    if (host == nullptr) return;
    std::string line;
    if (report.linebuf() != nullptr) {
        // The line buffer holds 16-bit units; the cast keeps the low byte, so U+00E9 becomes 0xE9,
        // the reverse of how bytes widen to characters above.
        for (size_t i = 0; i < report.linebufLength(); ++i) line += static_cast<char>(report.linebuf()[i]);
    } else {
        // Errors found while running carry no copy of their line: it comes from the script.
        size_t start = 0;
        for (unsigned n = 1; n < report.lineno && start != std::string_view::npos; ++n) {
            start = script.find('\n', start);
            if (start != std::string_view::npos) ++start;
        }
        // On the last line find answers npos, and substr limits the huge length to what remains.
        if (start != std::string_view::npos && report.lineno > 0)
            line = script.substr(start, script.find('\n', start) - start);
    }
    host->ReportScriptError(message, line.c_str());
}

bool ScriptBranchCallback(JSContext* engine) {
    ScriptHost* host = CurrentScriptHost(engine);
    // With no host there is nothing to ask, so the script goes on.
    return host == nullptr || !host->MustStop();
}
