#pragma once
// A host for the engine in tests: the host operations of the server state and of the request context,
// with captured client output and log lines, a fixed clock and real variable stores and configuration file.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "FixedClock.h"
#include "datasources/calc/CalcServices.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/MetaTagHandlerTable.h"
#include "foundation/ConfigFile.h"
#include "model/TagDictionary.h"

class TestServerState : public TEngineServerState {
  public:
    TestServerState(VariableStore& user, VariableStore& local, ConfigFile& configuration)
        : TEngineServerState(user, local, configuration, "Server") {}

    bool IsMemoryLow() override { return memoryLow; }
    void GetDomainName(CText& name) override { name = "example.test"; }
    int32_t GetYieldThreshold() override { return 30; }
    void GetVersionText(CText& out) override { out = "3.0"; }
    void GetPlatformText(CText& out) override { out = "Linux"; }
    void DateFormatChanged(const CText& format) override { changedFormats.push_back("date " + Str(format)); }
    void TimeFormatChanged(const CText& format) override { changedFormats.push_back("time " + Str(format)); }
    void TimestampFormatChanged(const CText& format) override {
        changedFormats.push_back("timestamp " + Str(format));
    }
    bool AcceptOtherSetting(const CText& name, const CText&) override { return Str(name) == "listenerPort"; }
    void WriteLogLine(const CText& line) override {
        std::lock_guard<std::mutex> lock(logMutex);
        serverLog.push_back(Str(line));
    }
    void LoggingStopped() override { ++loggingStops; }
    void* GetServiceObject() override { return nullptr; }

    std::atomic<bool> memoryLow{false};
    std::vector<std::string> changedFormats;
    std::mutex logMutex;
    std::vector<std::string> serverLog;
    int loggingStops = 0;
};

class TestRequest : public TEngineRequestContext {
  public:
    using TEngineRequestContext::TEngineRequestContext;

    void BlockingCallStarted() override { ++blockingStarts; }
    void BlockingCallEnded() override { ++blockingEnds; }
    void WriteToClient(const char* bytes, uint32_t length) override { client.emplace_back(bytes, length); }
    std::string cgiPath = "/cgi-bin/";
    bool MustStop() override { return mustStop; }
    void GetCgiPath(CText& out) override { out = cgiPath.c_str(); }
    void GetCgiName(CText& out) override { out = "/cgi-bin/vessa.cgi"; }
    void GetCgiUrl(CText& out) override { out = "http://example.test/cgi-bin/vessa.cgi"; }
    void MapDocumentPath(CText& path) override {
        CText mapped(documentRoot.c_str());
        mapped += path;
        path = mapped;
    }
    int32_t GetFileTime() override { return 0; }
    void BeforeIncludeRead() override { ++includeReads; }
    bool HasFileReader() override { return !hostFiles.empty(); }
    // The host's own reader serves the files of hostFiles by path.
    bool ReadFileData(const CText& path, uint8_t*& image, int32_t& length) override {
        const auto found = hostFiles.find(Str(path));
        if (found == hostFiles.end()) return false;
        length = static_cast<int32_t>(found->second.size());
        image = static_cast<uint8_t*>(std::malloc(found->second.size() + 1));
        std::memcpy(image, found->second.data(), found->second.size());
        return true;
    }
    void OnActionRead(int32_t) override {}
    void BeforeExecution() override {}
    void AfterExecution() override {}
    void Yield(int32_t) override { ++loopPasses; }
    void Pause(int32_t) override {}
    void BeforeWait() override {}
    void AfterWait() override {}
    void BeginLongTransfer() override {}
    void EndLongTransfer() override {}

    std::vector<std::string> client;
    std::map<std::string, std::string> hostFiles;
    int includeReads = 0;
    int loopPasses = 0;
    bool mustStop = false;
    int blockingStarts = 0;
    int blockingEnds = 0;
    std::string documentRoot;
};

// A server state over real stores and a configuration file in a temporary folder, with a fixed clock,
// the engine's handler table and the test's own handlers in the tag dictionary.
class EngineTest : public testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a slash: as a path it would leave its parent folder behind.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder = std::filesystem::temp_directory_path() / ("engine-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        configPath = (folder / "server.cfg").string();
        configuration = std::make_unique<ConfigFile>(configPath.c_str(), "Directory");
        state = std::make_unique<TestServerState>(userStore, localStore, *configuration);
        state->SetClock(&clock);
        state->SetSiteFolder(CText(folder.c_str()));
        FillMetaTagHandlerTable();
        RegisterHandlers();
        BuildTagDictionary();
        SetSystem("userKey", "<@ARG uid>");
        request = NewRequest();
    }

    void TearDown() override {
        request.reset();
        state.reset();
        FreeTagDictionary();
        MetaTagHandlerTable.fill(nullptr);
        std::filesystem::remove_all(folder);
    }

    // The handlers the tests drive the loop with; a test may add its own before SetUp builds.
    virtual void RegisterHandlers();

    std::unique_ptr<TestRequest> NewRequest() {
        auto made = std::make_unique<TestRequest>(*state);
        made->SetKeys("dom", "loc", "cook");
        CText userKey;
        state->GetVariableValue(nullptr, CText("userKey"), CText("system"), userKey);
        made->SetUserKeyTemplates(userKey, CText());
        made->AddSearchArgument("uid", "u1");
        made->SetRequestNumber(7);
        made->documentRoot = folder.string() + "/";
        return made;
    }

    // A system variable written straight into the store, as the host fills it at start-up.
    void SetSystem(const char* name, const char* value) {
        std::unique_ptr<Variable> copy;
        localStore.SetScalarValue(&copy, name, "system", value, static_cast<uint32_t>(std::strlen(value)));
    }

    std::string Value(const char* name, const char* scope, TRequestContext* context = nullptr) {
        CText value;
        state->GetVariableValue(context, CText(name), CText(scope), value);
        return Str(value);
    }

    std::string Expand(const std::string& text, int32_t bodyText = 1) {
        CText page(text.c_str());
        request->ExpandMetaTags(page, -1, 0, 0, bodyText, 0);
        return Str(page);
    }
    // text expanded as the page the request returns (its loops may send their parts ahead).
    std::string ExpandPage(const std::string& text) {
        CText page(text.c_str());
        request->ExpandPage(page);
        return Str(page);
    }

    std::vector<int32_t> ErrorNumbers() const {
        std::vector<int32_t> numbers;
        for (const TErrorRecord& record : request->GetErrors()) numbers.push_back(record.errorNumber);
        return numbers;
    }

    std::filesystem::path folder;
    std::string configPath;
    FixedClock clock;
    VariableHeapStore userStore{-1};
    VariableHeapStore localStore{-1};
    std::unique_ptr<ConfigFile> configuration;
    std::unique_ptr<TestServerState> state;
    std::unique_ptr<TestRequest> request;
};

// An engine test whose requests evaluate CALC expressions and conditions through the calculator.
class CalcEngineTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetCalcServices(&calcServices);
    }
    void TearDown() override {
        SetCalcServices(nullptr);
        EngineTest::TearDown();
    }
    TCalcServices calcServices;
};
