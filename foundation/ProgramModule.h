#pragma once
// Parts of the program that live in modules of their own, loaded when first used: only the path found is
// loaded, never a library of that name on a search path, and the module stays for the process.

#include <string>

// Where the program and its modules are installed; a program finds a module first beside itself.
inline constexpr char kProgramInstallFolder[] = "/usr/local/lib/vessa3";

struct ProgramModule {
    const char* file;      // the module's file name
    const char* variable;  // an environment variable naming another copy (the tests name a missing one)
    const char* entry;     // the module's entry point
};

// The entry point of the module named by its variable, else of the one beside the program, else of the
// installed one; null, with the reason in failure, when none can be loaded or it has no such entry.
void* LoadProgramModuleEntry(const ProgramModule& module, std::string& failure);
