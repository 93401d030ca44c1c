/*
 * Fetches one page by HTTP/1.0 and judges whether an address is internal. ParseHttpUrl splits the
 * URL, and the caller then resolves the host, tests the address with IsInternalAddress if need be,
 * and hands it to SendRequest. ReadResponse must follow a successful SendRequest, as both work on
 * the same connection. Failures come back as negative results with the reason in errorNumber.
 */
#include "engine/HttpGetClient.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace {
constexpr char kScheme[] = "http://";
constexpr size_t kSchemeLength = sizeof kScheme - 1;

// The error of the call that just failed; a wait that ran out leaves no error number of its own.
int FailureNumber(int fallback) {
    // Callers set errno to 0 beforehand, so zero here means that the call failed without setting
    // it, and the fallback is used.
    return errno != 0 ? errno : fallback;
}
using AddressBytes = std::array<uint8_t, 16>;

// Any address as IPv6 bytes, an IPv4 one in its mapped form.
bool ToAddressBytes(const std::string& text, AddressBytes& bytes) {
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        std::copy_n(reinterpret_cast<const uint8_t*>(&v4.s_addr), 4, bytes.begin() + 12);
        return true;
    }
    return inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1;
}

// Reads four bytes, highest first, so offset may be at most 12.
uint32_t IPv4At(const AddressBytes& bytes, size_t offset) {
    return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
           uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

bool IsInternalIPv4(uint32_t address) {
    struct Range {
        uint32_t base;
        int bits;
    };
    static constexpr Range kInternal[] = {
        {0x00000000, 8},   // this network
        {0x0A000000, 8},   // private
        {0x64400000, 10},  // shared (carrier-grade NAT)
        {0x7F000000, 8},   // loopback
        {0xA9FE0000, 16},  // link-local
        {0xAC100000, 12},  // private
        {0xC0A80000, 16},  // private
        {0xE0000000, 3},   // multicast, reserved and broadcast
    };
    return std::any_of(std::begin(kInternal), std::end(kInternal), [address](const Range& range) {
        return (address >> (32 - range.bits)) == (range.base >> (32 - range.bits));
    });
}

bool StartsWith(const AddressBytes& bytes, std::initializer_list<uint8_t> prefix) {
    return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool IsInternalIPv6(const AddressBytes& bytes) {
    // Mapped, compatible (the unspecified and loopback addresses among them) and translated IPv4 forms.
    if (StartsWith(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}) ||
        StartsWith(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) ||
        StartsWith(bytes, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0}))
        return IsInternalIPv4(IPv4At(bytes, 12)) || IPv4At(bytes, 12) <= 1;
    // The IPv4 address sits right after the prefix, in bytes 2 to 5: 2002:0A00:0001:: is judged as
    // 10.0.0.1.
    if (StartsWith(bytes, {0x20, 0x02})) return IsInternalIPv4(IPv4At(bytes, 2));  // 6to4
    // The 0xFE mask takes FC and FD together; the 0x80 test takes FE80 up to FEFF.
    return (bytes[0] & 0xFE) == 0xFC ||                                            // unique local
           (bytes[0] == 0xFE && (bytes[1] & 0x80) == 0x80) ||  // link-local and site-local
           bytes[0] == 0xFF;                                   // multicast
}

}  // namespace

bool IsInternalAddress(const std::string& address, const std::vector<std::string>& ownAddresses) {
    AddressBytes bytes{};
    if (!ToAddressBytes(address, bytes) || IsInternalIPv6(bytes)) return true;
    // Compared as bytes, so that different spellings of one IPv6 address still match. An own
    // address that does not parse is passed over.
    return std::any_of(ownAddresses.begin(), ownAddresses.end(), [&bytes](const std::string& own) {
        AddressBytes ownBytes{};
        return ToAddressBytes(own, ownBytes) && ownBytes == bytes;
    });
}

std::vector<std::string> InterfaceAddresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs lists interfaces without an address too, with a null pointer here.
        if (entry->ifa_addr == nullptr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const int family = entry->ifa_addr->sa_family;
        const void* address = nullptr;
        if (family == AF_INET) address = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (family == AF_INET6) address = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
        // Entries of other families leave address null and are skipped.
        if (address != nullptr && inet_ntop(family, address, text, sizeof text) != nullptr)
            addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

int32_t ParseHttpUrl(const std::string& url, std::string& host, std::string& port, std::string& path) {
    host.clear();
    port.clear();
    path.clear();
    if (url.compare(0, kSchemeLength, kScheme) != 0) return -1;
    const size_t hostEnd = url.find_first_of(":/", kSchemeLength);
    // Without a port or path hostEnd is npos, and the huge count makes substr take the rest of the
    // URL.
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
    // The parts go in as they are, so the caller must have refused control characters, as FetchUrl
    // does.
    std::string request = "GET " + path + " HTTP/1.0\r\n";
    if (!host.empty()) request += "Host: " + host + ":" + port + "\r\n";
    if (!agent.empty()) request += "User-Agent: " + agent + "\r\n";
    if (!from.empty()) request += "From: " + from + "\r\n";
    request += "\r\n";
    errno = 0;
    // Connects to the address given and does not resolve host again, so the connection goes to the
    // very address the caller checked; host serves only for the Host line.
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

// Set it before SendRequest, or the connect and the send run without it. Whatever the check refers
// to must outlive its use by the connection.
void THttpGetClient::SetStopCheck(std::function<bool()> check) {
    connection_->SetStopCheck(std::move(check));
}

int32_t THttpGetClient::ReadResponse(CText& out, uint64_t maxBytes) {
    errno = 0;
    const int32_t headerBytes = connection_->ReadResponse(Socket::kReadHeaders);
    // A header block that reaches kMaxStoredBytes counts as too long, not as complete.
    if (headerBytes < 0 || headerBytes == Socket::kMaxStoredBytes) {
        errorNumber = headerBytes < 0 ? FailureNumber(ETIMEDOUT) : EMSGSIZE;
        return -1;
    }
    std::string body;
    const auto block = std::make_unique_for_overwrite<char[]>(Socket::kBufferSize);
    for (;;) {
        // Cleared before each read, so that an error number left by an earlier step is not taken
        // for this one's.
        errno = 0;
        const int32_t count = connection_->ReceiveSome(block.get(), Socket::kBufferSize);
        if (count == 0) break;
        if (count < 0) {
            errorNumber = FailureNumber(ETIMEDOUT);
            return -2;
        }
        // Tested before the append, so body never grows past maxBytes. With a limit of 1000 and
        // 900 bytes held, a block of 100 still fits and one of 101 ends the read. The second test
        // keeps the size within the 32 bits that Assign is given.
        if (body.size() + static_cast<uint64_t>(count) > maxBytes || body.size() + count >= UINT32_MAX) {
            errorNumber = EFBIG;
            return kAnswerTooLong;
        }
        body.append(block.get(), static_cast<size_t>(count));
    }
    // Reached only once the server has closed, so out is left untouched by a failed or overlong
    // read.
    out.Assign(body.data(), static_cast<uint32_t>(body.size()));
    return 0;
}
