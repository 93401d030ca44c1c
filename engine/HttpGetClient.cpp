#include "engine/HttpGetClient.h"

#include <cerrno>

namespace {
constexpr char kScheme[] = "http://";
constexpr size_t kSchemeLength = sizeof kScheme - 1;

// The error of the call that just failed; a wait that ran out leaves no error number of its own.
int FailureNumber(int fallback) {
    return errno != 0 ? errno : fallback;
}
}  // namespace

int32_t ParseHttpUrl(const std::string& url, std::string& host, std::string& port, std::string& path) {
    host.clear();
    port.clear();
    path.clear();
    if (url.compare(0, kSchemeLength, kScheme) != 0) return -1;
    const size_t hostEnd = url.find_first_of(":/", kSchemeLength);
    host = url.substr(kSchemeLength, hostEnd - kSchemeLength);
    if (hostEnd == std::string::npos) return 0;
    size_t pathStart = hostEnd;
    if (url[hostEnd] == ':') {
        pathStart = url.find('/', hostEnd + 1);
        port = url.substr(hostEnd + 1, pathStart - hostEnd - 1);
    }
    if (pathStart != std::string::npos) path = url.substr(pathStart);
    return 0;
}

THttpGetClient::THttpGetClient() : connection_(std::make_unique<SocClient>()) {}

THttpGetClient::~THttpGetClient() {
    connection_->Close();
}

int32_t THttpGetClient::SendRequest(const std::string& host, const std::string& address,
                                    const std::string& port, const std::string& path,
                                    const std::string& agent, const std::string& from) {
    std::string request = "GET " + path + " HTTP/1.0\r\n";
    if (!host.empty()) request += "Host: " + host + ":" + port + "\r\n";
    if (!agent.empty()) request += "User-Agent: " + agent + "\r\n";
    if (!from.empty()) request += "From: " + from + "\r\n";
    request += "\r\n";
    errno = 0;
    if (connection_->Open(AF_INET, address.c_str(), port.c_str()) != 0) {
        errorNumber = FailureNumber(ECONNREFUSED);
        return -1;
    }
    if (connection_->SendAll(request.data(), static_cast<int32_t>(request.size())) != 0) {
        errorNumber = FailureNumber(EPIPE);
        return -1;
    }
    return 0;
}

int32_t THttpGetClient::ReadResponse(CText& out) {
    errno = 0;
    if (connection_->ReadResponse(Socket::kReadHeaders) < 0) {
        errorNumber = FailureNumber(ETIMEDOUT);
        return -1;
    }
    errno = 0;
    const int32_t count = connection_->ReadResponse(0);
    if (count < 0) {
        errorNumber = FailureNumber(ETIMEDOUT);
        return -2;
    }
    out.Assign(connection_->GetBuffer(), static_cast<uint32_t>(count));
    return 0;
}
