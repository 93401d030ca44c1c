// The request's fetch of another server's page for @URL, with the server's identity in its headers.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "engine/HttpGetClient.h"

namespace {

constexpr char kDefaultPort[] = "80";
constexpr char kDefaultPath[] = "/";

// A control character in the URL or a header value would let the text add request lines of its own.
bool HoldsControlCharacter(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// A BASE element right after the page's HEAD element, so that relative links keep pointing at the source.
// The base may come from the request: it is HTML-encoded, so it stays inside its attribute.
void InsertBase(std::string& page, const CText& base) {
    size_t head = page.find("<HEAD>");
    if (head == std::string::npos) head = page.find("<head>");
    if (head == std::string::npos) return;
    CText encoded(base);
    EncodeHtml(encoded);
    std::string element = "\n<BASE HREF=\"" + TextString(encoded);
    element += TextString(base).back() == '/' ? "\">\n" : "/\">\n";
    page.insert(head + 6, element);
}

// A site may name the hosts @URL fetches from ("allowedUrlHosts": names or addresses separated by commas,
// semicolons or spaces). Without a list any host is fetched from except those that reach this machine or a
// private or local network.
bool IsHostAllowed(const std::string& host, const std::string& address, const std::string& allowed) {
    bool listed = false;
    for (size_t start = 0; start < allowed.size();) {
        const size_t end = std::min(allowed.find_first_of(",; ", start), allowed.size());
        const std::string entry = allowed.substr(start, end - start);
        listed = listed || (!entry.empty() &&
                            (AsciiCompareNoCase(entry.c_str(), host.c_str()) == 0 || entry == address));
        start = end + 1;
    }
    if (allowed.find_first_not_of(",; ") != std::string::npos) return listed;
    return !IsInternalAddress(address, InterfaceAddresses());
}

}  // namespace

void TEngineServerState::GetHttpIdentity(TRequestContext* context, CText& agent, CText& from) {
    GetVariableValue(context, CText("userAgent"), CText(), agent);
    if (agent.IsEmpty()) {
        CText version, platform;
        GetVersionText(version);
        GetPlatformText(platform);
        agent = "Vessa Application Server/";
        agent += version;
        agent += " (";
        agent += platform;
        agent += ")";
    }
    GetVariableValue(context, CText("mailDefaultFrom"), CText(), from);
}

bool TEngineRequestContext::FetchUrl(CText& result, const CText& url, const CText& base, const CText& agent,
                                     const CText& from) {
    std::string text = TextString(url);
    CText identityAgent, identityFrom;
    serverState_.GetHttpIdentity(this, identityAgent, identityFrom);
    const std::string sentAgent = TextString(agent.IsEmpty() ? identityAgent : agent);
    const std::string sentFrom = TextString(from.IsEmpty() ? identityFrom : from);
    std::string host, port, path;
    // The error texts show the URL as text: it may come from the request.
    const auto fail = [&result, &url](const std::string& message) {
        result = url;
        EncodeHtml(result);
        result += message.c_str();
        return false;
    };
    if (HoldsControlCharacter(text) || HoldsControlCharacter(sentAgent) || HoldsControlCharacter(sentFrom) ||
        ParseHttpUrl(text, host, port, path) != 0)
        return fail(": malformed URL");
    if (port.empty()) port = kDefaultPort;
    if (path.empty()) path = kDefaultPath;
    // The fetch ends when the request must stop or its time is up, whatever the name service or the server
    // does.
    const EngineClock& clock = serverState_.Clock();
    const uint32_t startTicks = clock.CoarseTicks();
    bool outOfTime = false;
    const std::function<bool()> mustEnd = [&] {
        outOfTime = uint64_t{clock.CoarseTicks() - startTicks} * kMillisecondsPerCoarseTick >
                    limits_.fetchMilliseconds;
        return outOfTime || MustStop();
    };
    const auto ended = [&] {
        return outOfTime ? "no answer within " + std::to_string(limits_.fetchMilliseconds) + " ms"
                         : std::string("the request was stopped");
    };
    std::string address;
    using Lookup = HostLookups::Outcome;
    const Lookup lookup =
        host.empty() ? Lookup::kNoAddress : serverState_.ResolveHost(host, address, mustEnd);
    if (lookup == Lookup::kEnded) return fail(": unable to send data: " + ended());
    if (lookup == Lookup::kNoAddress)
        return fail(std::string(": unable to send data: ") + std::strerror(EHOSTUNREACH));
    CText allowed;
    serverState_.GetVariableValue(nullptr, CText("allowedUrlHosts"), CText("system"), allowed);
    // The address is checked, not the name: a name may resolve to a local address.
    if (!IsHostAllowed(host, address, TextString(allowed))) return fail(": host not allowed");
    THttpGetClient client;
    client.SetStopCheck(mustEnd);
    BlockingCallStarted();
    CText page;
    std::string error;
    int32_t status = 0;
    if (client.SendRequest(host, address, port, path, sentAgent, sentFrom) != 0) {
        error = ": unable to send data: ";
    } else if (status = client.ReadResponse(page, limits_.fetchBytes); status != 0) {
        error = ": unable to receive data: ";
    }
    BlockingCallEnded();
    if (status == THttpGetClient::kAnswerTooLong)
        error += "the page is longer than " + std::to_string(limits_.fetchBytes) + " bytes";
    else if (!error.empty() && client.errorNumber == ECANCELED)
        error += ended();
    else if (!error.empty())
        error += std::strerror(client.errorNumber);
    if (!error.empty()) return fail(error);
    text = TextString(page);
    if (!base.IsEmpty()) InsertBase(text, base);
    result.Assign(text.data(), static_cast<uint32_t>(text.size()));
    return true;
}
