#include "datasources/executors/EmailDataSource.h"

#include <cstdlib>
#include <cstring>

#include "datasources/executors/EmailQueryGenerator.h"
#include "datasources/executors/ExecutorText.h"
#include "model/FourCC.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"

namespace {

constexpr int32_t kCannotConnect = -321;
constexpr const char* kDefaultDomain = "localhost";
constexpr int32_t kAddressFamilyIPv4 = 2;

}  // namespace

TEmailDataSource::TEmailDataSource(TRequestContext* context, const char* name, const char* database)
    : TDataSource(context, name, database) {
    // The rows are reply lines, which are never longer than the socket's buffer; the data source is
    // never connected, so the buffer is sized here rather than on connecting.
    SetItemBufferSize(Socket::kBufferSize);
}

TEmailDataSource::~TEmailDataSource() {
    if (connected_) Close();
}

uint32_t TEmailDataSource::GetKindCode() {
    return FourCC("EMAL");
}

int16_t TEmailDataSource::Send(const TEmailQueryGenerator& mail) {
    pending_ = &mail;
    const int16_t status = Execute("");
    pending_ = nullptr;
    return status;
}

int16_t TEmailDataSource::ExecuteStatement(const char*) {
    if (pending_ == nullptr) return DataSourceStatus::Success;
    return Converse(*pending_);
}

int16_t TEmailDataSource::Converse(const TEmailQueryGenerator& mail) {
    rowsRead_ = 0;
    columnsRead_ = 0;
    replies_.clear();
    finished_ = false;
    CText domain;
    TServerState* server = GetContext() != nullptr ? GetContext()->GetServerState() : nullptr;
    if (server != nullptr) server->GetDomainName(domain);
    const std::string helo =
        "HELO " + (domain.IsEmpty() ? std::string(kDefaultDomain) : Bytes(domain)) + "\r\n";
    if (GetContext() != nullptr) GetContext()->BeforeWait();
    if (!OpenConnection(mail) || !Exchange(nullptr, 220)) return FailConnection(mail);

    bool passed = Exchange(&helo, 250);
    const std::string from = "MAIL FROM: " + mail.GetEnvelopeSender() + "\r\n";
    passed = passed && Exchange(&from, 250);
    int accepted = 0;
    for (size_t i = 0; passed && i < mail.GetRecipients().size(); ++i) {
        const std::string command = "RCPT TO: " + mail.GetRecipients()[i] + "\r\n";
        accepted += Exchange(&command, 250) ? 1 : 0;
    }
    // Refused recipients are no failure: the dialogue ends politely without a message.
    if (accepted > 0) {
        const std::string data = "DATA\r\n";
        passed = passed && Exchange(&data, 354);
        const std::string message = mail.GetMessage() + "\r\n.\r\n";
        passed = passed && Exchange(&message, 250);
    }
    const std::string quit = "QUIT\r\n";
    if (passed) Exchange(&quit, 221);

    if (GetContext() != nullptr) GetContext()->AfterWait();
    connected_ = false;
    if (Close() != 0) {
        if (GetContext() != nullptr) GetContext()->ReportError(kCannotConnect, mail.GetServer().c_str());
        return DataSourceStatus::General;
    }
    finished_ = true;
    return DataSourceStatus::Success;
}

bool TEmailDataSource::OpenConnection(const TEmailQueryGenerator& mail) {
    char address[kHostAddressTextSize];
    if (ResolveHostAddresses(mail.GetServer().c_str(), address, false) == nullptr) return false;
    if (Open(kAddressFamilyIPv4, address, mail.GetPort().c_str()) != 0) return false;
    connected_ = true;
    return true;
}

int16_t TEmailDataSource::FailConnection(const TEmailQueryGenerator& mail) {
    if (GetContext() != nullptr) GetContext()->AfterWait();
    if (connected_) Close();
    connected_ = false;
    if (GetContext() != nullptr) GetContext()->ReportError(kCannotConnect, mail.GetServer().c_str());
    return DataSourceStatus::General;
}

bool TEmailDataSource::Exchange(const std::string* command, int32_t expected) {
    if (command != nullptr && SendAll(command->data(), static_cast<int32_t>(command->size())) < 0)
        return false;
    const int32_t count = ReadUntil('\n');
    if (count <= 0) return false;
    std::string line(GetBuffer(), static_cast<size_t>(count));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return false;
    replies_.push_back(line);
    char* end = nullptr;
    const long code = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str()) return false;
    return code == expected || (code >= 200 && code <= 399);
}

int16_t TEmailDataSource::FetchRow() {
    if (!finished_ || rowsRead_ >= replies_.size()) return DataSourceStatus::NoData;
    columnsRead_ = 0;
    ++rowsRead_;
    return TDataSource::FetchRow();
}

int16_t TEmailDataSource::GetColumnData(char* buffer, uint32_t size, int32_t& length) {
    if (buffer == nullptr) return DataSourceStatus::General;
    if (columnsRead_ > 0 || rowsRead_ == 0) return DataSourceStatus::NoData;
    const std::string& reply = replies_[rowsRead_ - 1];
    const size_t copied = size > 0 && reply.size() > size - 1 ? size - 1 : reply.size();
    if (size > 0) {
        std::memcpy(buffer, reply.data(), copied);
        buffer[copied] = '\0';
    }
    // The length the caller reads back stays inside the buffer.
    length = static_cast<int32_t>(copied + 1);
    ++columnsRead_;
    return DataSourceStatus::Success;
}
