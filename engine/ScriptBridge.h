#pragma once
// What the engine's scripts reach of the server: the natives of the host object "server", the conversions
// between variables and script arrays, the error reporter and the interrupt callback. Used on the script
// thread only.

#include <jsapi.h>

#include <cstdint>

#include "foundation/Text.h"

class Array;
class TEngineRequestContext;

// The reserved slot of the global object and of the host object that holds the running request.
inline constexpr uint32_t kRequestSlot = 0;
// The class name of the host object "server".
inline constexpr char kHostClassName[] = "Native";

bool ScriptGetVariable(JSContext* engine, unsigned argc, JS::Value* vp);
bool ScriptSetVariable(JSContext* engine, unsigned argc, JS::Value* vp);

// The request whose script runs in the current global; null outside a run.
TEngineRequestContext* ScriptRequest(JSContext* engine);

// A value as text, its characters as bytes; false when the conversion throws.
bool ScalarToText(JSContext* engine, JS::HandleValue value, CText& text);
JSString* TextToScriptString(JSContext* engine, const char* bytes, uint32_t length);

JSObject* VariableToScriptArray(const Array& array, JSContext* engine);
bool IsScriptArray(JSContext* engine, JS::HandleValue value);
void GetScriptArrayShape(JSContext* engine, JS::HandleObject array, uint32_t& rows, uint32_t& columns);
// A new local array variable shaped by the script array, as an object reference; false when a cell is
// refused (the error is reported).
bool ScriptArrayToVariable(TEngineRequestContext& request, JSContext* engine, JS::HandleObject array,
                           CText& reference);

// Records the error of a failed run as one class-4 error with its message and source line.
void ScriptErrorReporter(JSContext* engine, const char* message, const JSErrorReport& report,
                         const CText& script);
// Asked while a script runs; false stops the script once the host says the request must stop.
bool ScriptBranchCallback(JSContext* engine);
