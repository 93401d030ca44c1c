/*
 * Gives the engine's two abstract contexts fixed answers and empty hooks, so that engine code can
 * run on its own. The state is built first and the request on top of it, both through the
 * inherited constructors, so the state must outlive the request. Neither class adds data of its
 * own, and the constant answers keep runs comparable.
 */
#pragma once

// A server state and a request for running the engine outside any web server (benchmarks, fuzz targets):
// no log, no client, no files of its own, no waiting. A request is never asked to stop unless a subclass
// says so.

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"

class StandaloneServerState : public TEngineServerState {
  public:
    using TEngineServerState::TEngineServerState;
    // Memory is never reported low, so that refusal of documents does not occur here.
    bool IsMemoryLow() override { return false; }
    void GetDomainName(CText& name) override { name = "standalone.test"; }
    int32_t GetYieldThreshold() override { return 30; }
    void GetVersionText(CText& out) override { out = "3.0"; }
    void GetPlatformText(CText& out) override { out = "Linux"; }
    void DateFormatChanged(const CText&) override {}
    void TimeFormatChanged(const CText&) override {}
    void TimestampFormatChanged(const CText&) override {}
    // Settings the engine passes on to its host are all declined.
    bool AcceptOtherSetting(const CText&, const CText&) override { return false; }
    void WriteLogLine(const CText&) override {}
    void LoggingStopped() override {}
    void* GetServiceObject() override { return nullptr; }
};

class StandaloneRequest : public TEngineRequestContext {
  public:
    using TEngineRequestContext::TEngineRequestContext;
    void BlockingCallStarted() override {}
    void BlockingCallEnded() override {}
    void WriteToClient(const char*, uint32_t) override {}
    bool MustStop() override { return false; }
    void GetCgiPath(CText& out) override { out = "/cgi-bin/"; }
    void GetCgiName(CText& out) override { out = "/cgi-bin/vessa.cgi"; }
    void GetCgiUrl(CText& out) override { out = "http://standalone.test/cgi-bin/vessa.cgi"; }
    // The path is left as it came in, with no mapping to a folder.
    void MapDocumentPath(CText&) override {}
    int32_t GetFileTime() override { return 0; }
    void BeforeIncludeRead() override {}
    bool HasFileReader() override { return false; }
    // Agrees with HasFileReader: it reports failure and leaves both outputs untouched, so a caller
    // must not use them.
    bool ReadFileData(const CText&, uint8_t*&, int32_t&) override { return false; }
    void OnActionRead(int32_t) override {}
    void BeforeExecution() override {}
    void AfterExecution() override {}
    void Yield(int32_t) override {}
    void Pause(int32_t) override {}
    void BeforeWait() override {}
    void AfterWait() override {}
    void BeginLongTransfer() override {}
    void EndLongTransfer() override {}
};
