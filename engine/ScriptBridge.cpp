/*
 * Carries values between SpiderMonkey and the variable store, and holds the native functions with
 * which a script gets and sets variables. The request is found through a private pointer in a
 * reserved slot: the natives take it from the host object they are called on, the error reporter
 * and the branch callback from the current global. Text crosses as Latin-1, one byte to a
 * character. Arrays are copied cell by cell, with the store counting from 1 and the script from 0.
 * The natives leave the blocking state before they work on the store.
 */
#include "engine/ScriptBridge.h"

#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>

#include <string>

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "model/runtime/VariableServices.h"

namespace {

constexpr int32_t kErrorClassScript = 4;
constexpr int32_t kScriptTimeout = -15;
// The variable store's answer for a value it has stored.
constexpr int32_t kStored = 1;

// An undefined slot means no request has been put there; it is tested first because toPrivate may
// be called just on a private value.
TEngineRequestContext* RequestInSlot(JSObject* object) {
    if (object == nullptr) return nullptr;
    const JS::Value slot = JS::GetReservedSlot(object, kRequestSlot);
    return slot.isUndefined() ? nullptr : static_cast<TEngineRequestContext*>(slot.toPrivate());
}

// The request of the host object a native is called on; null when it is called on anything else.
TEngineRequestContext* HostRequest(const JS::CallArgs& args) {
    // A script can call a native with any value as its this. The class name is compared before the
    // slot is read, since an object of another class need not have that slot.
    if (!args.thisv().isObject()) return nullptr;
    JSObject* object = &args.thisv().toObject();
    const JSClass* hostClass = JS::GetClass(object);
    if (hostClass == nullptr || std::string(hostClass->name) != kHostClassName) return nullptr;
    return RequestInSlot(object);
}

std::u16string Characters(const char* bytes, uint32_t length) {
    std::u16string characters;
    // The step through unsigned char keeps bytes above 127 right: 0xE9 becomes U+00E9, where a
    // signed char would be extended to 0xFFE9.
    for (uint32_t i = 0; i < length; ++i)
        characters += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    return characters;
}

// Sets the element and, when the name is not empty, a second property of that name to the same value.
bool SetNamedElement(JSContext* engine, JS::HandleObject object, uint32_t index, const char* name,
                     uint32_t nameLength, JS::HandleValue value) {
    if (!JS_SetElement(engine, object, index, value)) return false;
    if (nameLength == 0) return true;
    // The same value is set under index and name, not a copy: a second column named "price" can be
    // read as row[1] and as row["price"].
    const std::u16string key = Characters(name, nameLength);
    return JS_SetUCProperty(engine, object, key.data(), key.size(), value);
}

// The stack of a call that leaves the blocking state while it works in the server, and restores it.
class OutsideBlockingState {
  public:
    // A false answer from EndBlockingCall is taken to mean that the request was in the blocking
    // state, and the destructor enters it again in that case alone.
    explicit OutsideBlockingState(TEngineRequestContext& request)
        : request_(request), wasBlocking_(!request.EndBlockingCall()) {}
    ~OutsideBlockingState() {
        if (wasBlocking_) request_.BeginBlockingCall();
    }
    // A copy would enter the blocking state a second time when it is destroyed.
    OutsideBlockingState(const OutsideBlockingState&) = delete;
    OutsideBlockingState& operator=(const OutsideBlockingState&) = delete;

  private:
    TEngineRequestContext& request_;
    bool wasBlocking_;
};

std::string RowColumn(uint32_t row, uint32_t column) {
    return "row = " + std::to_string(row) + " col = " + std::to_string(column);
}

}  // namespace

// For callbacks that are given no host object: the request comes from the slot of the running
// global, and is null when there is no global or nothing in its slot.
TEngineRequestContext* ScriptRequest(JSContext* engine) {
    return RequestInSlot(JS::CurrentGlobalOrNull(engine));
}

bool ScalarToText(JSContext* engine, JS::HandleValue value, CText& text) {
    // ToString can run script code, such as an object's own toString, and can fail. The string is
    // rooted because the calls after it may let the garbage collector run.
    JS::RootedString string(engine, JS::ToString(engine, value));
    if (string == nullptr) return false;
    JS::UniqueChars bytes = JS_EncodeStringToLatin1(engine, string);
    if (bytes == nullptr) return false;
    // The length comes from the string, not from a search for a zero byte, so a text with a zero
    // inside is kept whole. In Latin-1 the number of characters is also the number of bytes.
    text.Assign(bytes.get(), static_cast<uint32_t>(JS_GetStringLength(string)));
    return true;
}

// Null bytes, as an empty cell may give, are replaced by an empty literal to copy from. The result
// is null when the engine cannot make the string.
JSString* TextToScriptString(JSContext* engine, const char* bytes, uint32_t length) {
    return JS_NewStringCopyN(engine, bytes != nullptr ? bytes : "", length);
}

// Builds an array of row arrays. Row 0 and column 0 of the store's array hold names, not data, and
// become extra properties beside the indexes. Null means the engine failed on the way.
JSObject* VariableToScriptArray(const Array& array, JSContext* engine) {
    const uint32_t rows = array.GetRows();
    const uint32_t columns = array.GetColumns();
    // Rooted because making the rows below allocates, which can set off a garbage collection that
    // would otherwise free or move the array.
    JS::RootedObject outer(engine, JS::NewArrayObject(engine, rows));
    if (outer == nullptr) return nullptr;
    for (uint32_t row = 1; row <= rows; ++row) {
        JS::RootedObject inner(engine, JS::NewArrayObject(engine, columns));
        if (inner == nullptr) return nullptr;
        for (uint32_t column = 1; column <= columns; ++column) {
            const auto c = static_cast<int32_t>(column);
            JS::RootedValue cell(engine, JS::StringValue(TextToScriptString(
                                             engine, array.GetCellData(static_cast<int32_t>(row), c),
                                             array.GetCellLength(static_cast<int32_t>(row), c))));
            // Shifts from 1-based to 0-based: the store's column 1 goes to index 0, and its name
            // is read from row 0.
            if (!SetNamedElement(engine, inner, column - 1, array.GetCellData(0, c),
                                 array.GetCellLength(0, c), cell))
                return nullptr;
        }
        JS::RootedValue innerValue(engine, JS::ObjectValue(*inner));
        const auto r = static_cast<int32_t>(row);
        // The row goes in under its index and under the name in column 0, so both lead to the same
        // row object.
        if (!SetNamedElement(engine, outer, row - 1, array.GetCellData(r, 0), array.GetCellLength(r, 0),
                             innerValue))
            return nullptr;
    }
    return outer;
}

// The answer of the call and the flag are both needed: IsArrayObject returns false on failure and
// gives its result through the flag.
bool IsScriptArray(JSContext* engine, JS::HandleValue value) {
    bool isArray = false;
    return value.isObject() && JS::IsArrayObject(engine, value, &isArray) && isArray;
}

// Takes the width from the first row alone: [[1, 2, 3], [4]] is 2 by 3, and [5, 6] is 2 by 1. An
// empty array is 0 by 1. A length that cannot be read counts as 1.
void GetScriptArrayShape(JSContext* engine, JS::HandleObject array, uint32_t& rows, uint32_t& columns) {
    if (!JS::GetArrayLength(engine, array, &rows)) rows = 1;
    columns = 1;
    JS::RootedValue first(engine);
    if (JS_GetElement(engine, array, 0, &first) && IsScriptArray(engine, first)) {
        JS::RootedObject firstRow(engine, &first.toObject());
        if (!JS::GetArrayLength(engine, firstRow, &columns)) columns = 1;
    }
}

// Copies a script array into a new temporary array of the store and gives back a text reference to
// it, which ScriptSetVariable then assigns like any other value. False means no array was made.
bool ScriptArrayToVariable(TEngineRequestContext& request, JSContext* engine, JS::HandleObject array,
                           CText& reference) {
    uint32_t rows = 1, columns = 1;
    GetScriptArrayShape(engine, array, rows, columns);
    // The store counts cells in 32 bits.
    if (static_cast<uint64_t>(rows) * columns > UINT32_MAX) {
        request.ReportError(engine_status::kSubscriptOutOfRange, RowColumn(rows, columns).c_str());
        return false;
    }
    VariableStore& store = request.GetEngineServerState().LocalStore();
    const CText name = request.MakeTemporaryName();
    std::unique_ptr<Variable> variable;
    store.mutex.Lock();
    store.GetOrCreateArray(&variable, Chars(name), Chars(request.GetLocalKey()), rows, columns);
    store.mutex.Unlock();
    if (variable == nullptr) return false;
    auto setCell = [&](uint32_t row, uint32_t column, JS::HandleValue value) {
        CText text;
        // Converted before the lock is taken, because ToString can run script code that itself
        // comes back to the store. A value that cannot be converted is stored as empty text.
        if (!ScalarToText(engine, value, text)) text.Clear();
        store.mutex.Lock();
        const int32_t answer =
            store.SetArrayCell(variable.get(), static_cast<int32_t>(row), static_cast<int32_t>(column),
                               Chars(text), text.GetCharacterCount());
        store.mutex.Unlock();
        return answer == kStored;
    };
    for (uint32_t row = 1; row <= rows; ++row) {
        JS::RootedValue element(engine);
        // An undefined element, such as a gap in the array, is stored as the text "undefined",
        // which is what ToString makes of it.
        if (!JS_GetElement(engine, array, row - 1, &element)) element.setUndefined();
        // A plain value among the rows fills just the first column: in [[1, 2], 3] the 3 goes to
        // row 2, column 1.
        if (!IsScriptArray(engine, element)) {
            if (!setCell(row, 1, element)) {
                request.ReportError(engine_status::kSubscriptOutOfRange,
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
            // The width is tested first, so a cell beyond it does not reach the store. [[1, 2],
            // [3, 4, 5]] is 2 by 2, and the 5 is reported as row = 2 col = 3.
            refused = column > columns || !setCell(row, column, cell);
            if (refused)
                request.ReportError(engine_status::kSubscriptOutOfRange, RowColumn(row, column).c_str());
        }
        if (refused) break;
    }
    reference = request.MakeObjectReference(*variable);
    return true;
}

bool ScriptGetVariable(JSContext* engine, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TEngineRequestContext* request = HostRequest(args);
    // Returning false with no exception pending ends the script without a chance for it to catch
    // anything.
    if (request == nullptr || argc < 1) return false;
    CText name, scope;
    if (!ScalarToText(engine, args[0], name) || (argc > 1 && !ScalarToText(engine, args[1], scope)))
        return false;
    // Made after the early returns, which thus leave the blocking state alone; its destructor
    // restores the state on the returns below.
    OutsideBlockingState outside(*request);
    std::unique_ptr<Variable> variable;
    VariableStore* store = nullptr;
    const int16_t status =
        request->GetEngineServerState().LookupVariable(request, name, scope, &variable, &store);
    // Set in advance, so a variable that is missing, of another kind or not convertible reads as
    // an empty string rather than stopping the script.
    args.rval().setString(JS_GetEmptyString(engine));
    if (status != engine_status::kOk || variable == nullptr) return true;
    if (const auto* scalar = dynamic_cast<const Scalar*>(variable.get())) {
        JSString* text = TextToScriptString(engine, scalar->GetData(), scalar->GetLength());
        if (text != nullptr) args.rval().setString(text);
    } else if (const auto* array = dynamic_cast<const Array*>(variable.get())) {
        JSObject* rows = VariableToScriptArray(*array, engine);
        // The unrooted object goes straight into the return value, which the engine keeps alive;
        // nothing may allocate between the two lines.
        if (rows != nullptr) args.rval().setObject(*rows);
    }
    return true;
}

bool ScriptSetVariable(JSContext* engine, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TEngineRequestContext* request = HostRequest(args);
    if (request == nullptr || argc < 2) return false;
    CText name, scope, value;
    // The scope is the third argument here, after the value, and may be left out.
    if (!ScalarToText(engine, args[0], name) || (argc > 2 && !ScalarToText(engine, args[2], scope)))
        return false;
    OutsideBlockingState outside(*request);
    bool converted = true;
    if (IsScriptArray(engine, args[1])) {
        JS::RootedObject array(engine, &args[1].toObject());
        converted = ScriptArrayToVariable(*request, engine, array, value);
    } else {
        converted = ScalarToText(engine, args[1], value);
    }
    // An array that was refused leaves the variable with the value it had.
    if (converted) request->GetEngineServerState().AssignVariable(request, name, scope, value, nullptr);
    args.rval().setString(JS_GetEmptyString(engine));
    return true;
}

void ScriptErrorReporter(JSContext* engine, const char* message, const JSErrorReport& report,
                         const CText& script) {
    TEngineRequestContext* request = ScriptRequest(engine);
    if (request == nullptr) return;
    std::string line;
    if (report.linebuf() != nullptr) {
        for (size_t i = 0; i < report.linebufLength(); ++i) line += static_cast<char>(report.linebuf()[i]);
    } else {
        // Errors found while running carry no copy of their line: it comes from the script.
        const std::string text = TextString(script);
        size_t start = 0;
        for (unsigned n = 1; n < report.lineno && start != std::string::npos; ++n) {
            start = text.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start != std::string::npos && report.lineno > 0)
            line = text.substr(start, text.find('\n', start) - start);
    }
    request->ReportErrorDetail(kErrorClassScript, 0, 0, message, line.c_str());
}

// Asked by the engine while a script runs: true lets it go on, false ends it. A global without a
// request has nothing that could stop it. The timeout is reported here, before the script is
// ended.
bool ScriptBranchCallback(JSContext* engine) {
    TEngineRequestContext* request = ScriptRequest(engine);
    if (request == nullptr || !request->MustStop()) return true;
    request->ReportError(kScriptTimeout, nullptr);
    return false;
}
