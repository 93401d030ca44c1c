// The request's fetch of another server's page for @URL, with the server's identity in its headers.

#include <cstring>
#include <string>

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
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
void InsertBase(std::string& page, const std::string& base) {
    size_t head = page.find("<HEAD>");
    if (head == std::string::npos) head = page.find("<head>");
    if (head == std::string::npos) return;
    std::string element = "\n<BASE HREF=\"" + base;
    element += base.back() == '/' ? "\">\n" : "/\">\n";
    page.insert(head + 6, element);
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

void TEngineRequestContext::FetchUrl(CText& result, const CText& url, const CText& base, const CText& agent,
                                     const CText& from) {
    std::string text = TextString(url);
    CText identityAgent, identityFrom;
    serverState_.GetHttpIdentity(this, identityAgent, identityFrom);
    const std::string sentAgent = TextString(agent.IsEmpty() ? identityAgent : agent);
    const std::string sentFrom = TextString(from.IsEmpty() ? identityFrom : from);
    std::string host, port, path;
    if (HoldsControlCharacter(text) || HoldsControlCharacter(sentAgent) || HoldsControlCharacter(sentFrom) ||
        ParseHttpUrl(text, host, port, path) != 0) {
        text += ": malformed URL";
        result.Assign(text.data(), static_cast<uint32_t>(text.size()));
        return;
    }
    if (port.empty()) port = kDefaultPort;
    if (path.empty()) path = kDefaultPath;
    THttpGetClient client;
    BlockingCallStarted();
    CText page;
    if (client.SendRequest(host, port, path, sentAgent, sentFrom) != 0) {
        text += std::string(": unable to send data: ") + std::strerror(client.errorNumber);
    } else if (client.ReadResponse(page) != 0) {
        text += std::string(": unable to receive data: ") + std::strerror(client.errorNumber);
    } else {
        text = TextString(page);
        if (!base.IsEmpty()) InsertBase(text, TextString(base));
    }
    BlockingCallEnded();
    result.Assign(text.data(), static_cast<uint32_t>(text.size()));
}
