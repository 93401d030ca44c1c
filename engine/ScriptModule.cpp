#include "engine/ScriptModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using ModuleEntry = ScriptModule* (*)(uint32_t version);

std::vector<std::string> ModuleCandidates() {
    const char* named = std::getenv(kScriptModuleVariable);
    if (named != nullptr && *named != '\0') return {named};
    std::vector<std::string> candidates;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) candidates.push_back((program.parent_path() / kScriptModuleFile).string());
    candidates.push_back(std::string(kScriptModuleInstallFolder) + "/" + kScriptModuleFile);
    return candidates;
}

}  // namespace

ScriptModule* LoadScriptModule(std::string& failure) {
    const std::vector<std::string> candidates = ModuleCandidates();
    std::string path;
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), F_OK) == 0) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) {
        failure = candidates.front() + ": no such file";
        return nullptr;
    }
    // Only the path found is loaded, never a library of that name on a search path. The module stays for
    // the process: the engine's threads and its shutdown at exit live in it.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        failure = dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(library, kScriptModuleEntry));
    ScriptModule* module = entry != nullptr ? entry(kScriptModuleVersion) : nullptr;
    if (module == nullptr) failure = path + ": not a script module of this version";
    return module;
}
