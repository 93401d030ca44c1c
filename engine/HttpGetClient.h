#pragma once
// One HTTP/1.0 GET over a plain TCP connection, for @URL: the request goes out, the reply's header block
// is skipped and its body kept.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Socket.h"
#include "foundation/Text.h"

// Splits an "http://host[:port][/path]" URL (the scheme in lower case only). The port and the path stay
// empty when the URL has none. 0, or -1 when the URL does not begin with "http://".
int32_t ParseHttpUrl(const std::string& url, std::string& host, std::string& port, std::string& path);

// True when address (dotted IPv4 or IPv6 text) reaches this machine or a private or local network: one of
// ownAddresses (this machine's, see InterfaceAddresses), loopback, "this network", link-local, the private
// and shared ranges, multicast and reserved ones, unique-local IPv6, and the IPv4-mapped and embedded forms
// of those. Text that is no address counts as internal too.
bool IsInternalAddress(const std::string& address, const std::vector<std::string>& ownAddresses);
// The addresses of this machine's interfaces, IPv4 and IPv6, as text.
std::vector<std::string> InterfaceAddresses();

class THttpGetClient {
  public:
    THttpGetClient();
    ~THttpGetClient();
    THttpGetClient(const THttpGetClient&) = delete;
    THttpGetClient& operator=(const THttpGetClient&) = delete;

    // Connects to host, at its dotted IPv4 address, on port and sends the GET for path; the agent and from
    // lines go out only when they are not empty. 0, or -1 with the error number in errorNumber.
    int32_t SendRequest(const std::string& host, const std::string& address, const std::string& port,
                        const std::string& path, const std::string& agent, const std::string& from);
    // The body of the reply, read in blocks until the server closes. 0; -1 when the header block could not
    // be read, -2 when the body could not, kAnswerTooLong when the body is longer than maxBytes;
    // errorNumber holds the error.
    int32_t ReadResponse(CText& out, uint64_t maxBytes);
    // Asked while the connect, the send and the reads wait; a true answer ends them (errno ECANCELED).
    void SetStopCheck(std::function<bool()> check);

    static constexpr int32_t kAnswerTooLong = -3;

    int errorNumber = 0;

  private:
    std::unique_ptr<SocClient> connection_;
};
