/*
 * Resolves the script module's entry point and asks it for the interface of kScriptModuleVersion;
 * a null from either step becomes a null result, with the reason left in failure.
 */
#include "engine/ScriptModule.h"

#include "foundation/ProgramModule.h"

namespace {

using ModuleEntry = ScriptModule* (*)(uint32_t version);

}  // namespace

ScriptModule* LoadScriptModule(std::string& failure) {
    const ProgramModule script{kScriptModuleFile, kScriptModuleVariable, kScriptModuleEntry};
    auto entry = reinterpret_cast<ModuleEntry>(LoadProgramModuleEntry(script, failure));
    if (entry == nullptr) return nullptr;
    ScriptModule* module = entry(kScriptModuleVersion);
    if (module == nullptr) failure = std::string(kScriptModuleFile) + ": not a script module of this version";
    return module;
}
