/*
 * Builds a short list of candidate paths for a shared library, loads the first one that exists
 * with dlopen and looks up a single entry point in it. An environment variable that is set and not
 * empty replaces the whole list, so a missing file named there is a failure with no fallback to
 * the other folders.
 */
#include "foundation/ProgramModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::string> ModuleCandidates(const ProgramModule& module) {
    const char* named = std::getenv(module.variable);
    if (named != nullptr && *named != '\0') return {named};
    std::vector<std::string> candidates;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) candidates.push_back((program.parent_path() / module.file).string());
    candidates.push_back(std::string(kProgramInstallFolder) + "/" + module.file);
    return candidates;
}

}  // namespace

void* LoadProgramModuleEntry(const ProgramModule& module, std::string& failure) {
    const std::vector<std::string> candidates = ModuleCandidates(module);
    std::string path;
    for (const std::string& candidate : candidates) {
        // Existence alone decides: a file that is there but fails to load ends in failure, not in
        // a try of the next candidate.
        if (access(candidate.c_str(), F_OK) == 0) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) {
        failure = candidates.front() + ": no such file";
        return nullptr;
    }
    // A module's threads and what it leaves to run at exit live in it: it is never unloaded.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        failure = dlerror();
        return nullptr;
    }
    void* entry = dlsym(library, module.entry);
    if (entry == nullptr) failure = path + ": no entry " + module.entry;
    return entry;
}
