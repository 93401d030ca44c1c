#pragma once
// One HTTP/1.0 GET over a plain TCP connection, for @URL: the request goes out, the reply's header block
// is skipped and its body kept.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Socket.h"
#include "foundation/Text.h"

// Splits an "http://host[:port][/path]" URL (the scheme in lower case only). The port and the path stay
// empty when the URL has none. 0, or -1 when the URL does not begin with "http://".
int32_t ParseHttpUrl(const std::string& url, std::string& host, std::string& port, std::string& path);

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
    // The body of the reply, at most 65534 bytes. 0; -1 when the header block could not be read, -2 when
    // the body could not; errorNumber holds the error.
    int32_t ReadResponse(CText& out);

    int errorNumber = 0;

  private:
    std::unique_ptr<SocClient> connection_;
};
