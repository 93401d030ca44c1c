#pragma once
// What the engine's scripts reach of the server: the natives of the host object "server", the conversions
// between variables and script arrays, the error reporter and the interrupt callback. Used on the script
// thread only.

#include <jsapi.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ScriptModule.h"

// The reserved slot of the global object and of the host object that holds the running request's host.
inline constexpr uint32_t kHostSlot = 0;
// The class name of the host object "server".
inline constexpr char kHostClassName[] = "Native";

bool ScriptGetVariable(JSContext* engine, unsigned argc, JS::Value* vp);
bool ScriptSetVariable(JSContext* engine, unsigned argc, JS::Value* vp);

// The host of the request whose script runs in the current global; null outside a run.
ScriptHost* CurrentScriptHost(JSContext* engine);

// A value as text, its characters as bytes; false when the conversion throws.
bool ScalarToText(JSContext* engine, JS::HandleValue value, std::string& text);
JSString* TextToScriptString(JSContext* engine, std::string_view bytes);

JSObject* VariableToScriptArray(const ScriptVariable& array, JSContext* engine);
bool IsScriptArray(JSContext* engine, JS::HandleValue value);
void GetScriptArrayShape(JSContext* engine, JS::HandleObject array, uint32_t& rows, uint32_t& columns);
// A new local array variable shaped by the script array, as an object reference; false when a cell is
// refused (the error is reported).
bool ScriptArrayToVariable(ScriptHost& host, JSContext* engine, JS::HandleObject array,
                           std::string& reference);

// Records the error of a failed run as one script error with its message and source line.
void ScriptErrorReporter(JSContext* engine, const char* message, const JSErrorReport& report,
                         std::string_view script);
// Asked while a script runs; false stops the script once its host says it must end.
bool ScriptBranchCallback(JSContext* engine);
