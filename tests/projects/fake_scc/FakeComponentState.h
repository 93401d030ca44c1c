#pragma once

// What the tests tell the fake source-control component to answer, and what it records of each call.

#include "platform/scc/SccInterfaces.h"

#include <map>
#include <string>
#include <vector>

struct FakeComponentState {
    // Answers.
    bool plainResults = false;  // results of facility 0 (plain success) instead of facility 14
    bool noDialogs = false;
    bool noEnumerator = false;
    int providers = 1;
    scc::HResult dialogAnswer = 0;
    std::vector<int32_t> dialogSelection;  // written over the selection when not empty
    int32_t dialogKeep = 0;
    int32_t projectAlreadyOpen = 0;
    int32_t openProjectCode = 0;
    int32_t closeProjectCode = 0;
    int32_t commandCode = 0;
    std::map<std::string, int32_t> statuses;  // files not listed are 0
    bool failQuery = false;
    std::string errorText;
    // Records.
    std::string lastCall;
    std::vector<std::string> lastNames;
    std::vector<int32_t> lastFileOptions;
    int32_t lastOptions = 0;
    int queryCalls = 0;

    void Reset() { *this = FakeComponentState(); }
};

using FakeComponentStateFunction = FakeComponentState* (*)();
constexpr const char* kFakeComponentStateSymbol = "FakeComponentStateInstance";
