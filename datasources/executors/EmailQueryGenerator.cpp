#include "datasources/executors/EmailQueryGenerator.h"

#include <algorithm>
#include <ctime>

#include "datasources/DataSource.h"
#include "datasources/executors/EmailDataSource.h"
#include "datasources/executors/ExecutorText.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"
#include "model/specs/MailSpecification.h"

namespace {

namespace status {
inline constexpr int32_t kNoSender = -322;
inline constexpr int32_t kNotAscii = -323;
inline constexpr int32_t kNoRecipient = -325;
}  // namespace status

constexpr size_t kWrapWidth = 72;
constexpr char kCR = '\r';

// A byte an envelope address may hold: printable ASCII that is no blank, no quote and no angle bracket.
bool IsEnvelopeAddressByte(char c) {
    return c > ' ' && c <= '~' && c != '"' && c != '<' && c != '>';
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string WrapLines(const std::string& body) {
    std::string wrapped;
    size_t position = 0;
    while (body.size() - position > kWrapWidth) {
        const std::string chunk = body.substr(position, kWrapWidth);
        const size_t lineEnd = chunk.rfind(kCR);
        const size_t blank = chunk.rfind(' ');
        if (lineEnd != std::string::npos) {
            wrapped += chunk.substr(0, lineEnd + 1);
            position += lineEnd + 1;
        } else if (blank != std::string::npos) {
            wrapped += chunk.substr(0, blank + 1) + kCR;
            position += blank + 1;
        } else {
            wrapped += chunk + kCR;
            position += kWrapWidth;
        }
    }
    return wrapped + body.substr(position);
}

}  // namespace

std::string EnvelopeAddress(const std::string& entry) {
    if (entry.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return std::string();
    const size_t first = entry.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const std::string trimmed = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
    // The brackets that count stand outside the display name's quotes, which must close.
    size_t open = std::string::npos, close = std::string::npos;
    int brackets = 0;
    bool quoted = false;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '<' && c != '>')) continue;
        ++brackets;
        (c == '<' ? open : close) = i;
    }
    if (quoted) return std::string();
    std::string address = trimmed;
    if (brackets > 0) {
        if (brackets != 2 || open == std::string::npos || close != trimmed.size() - 1 || open > close)
            return std::string();
        address = trimmed.substr(open + 1, close - open - 1);
    }
    if (address.empty() || !std::all_of(address.begin(), address.end(), IsEnvelopeAddressByte))
        return std::string();
    return "<" + address + ">";
}

std::string MailDateText(time_t now) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    const long minutes = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday],
                  local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::vector<std::string> SplitAddresses(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    int brackets = 0;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (c == '<') ++brackets;
        if (c == '>') --brackets;
        if (c == ',' && !quoted && brackets == 0) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string PrepareMailBody(std::string body) {
    ReplaceAll(body, "\r\n", "\r");
    ReplaceAll(body, "\n", "\r");
    body = WrapLines(body);
    std::string stuffed;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '.' && (i == 0 || body[i - 1] == kCR)) stuffed += '.';
        stuffed += body[i];
    }
    return stuffed;
}

TEmailQueryGenerator::TEmailQueryGenerator(TRequestContext* context, TEmailSpecification* specification,
                                           TDataSource* dataSource)
    : TQueryGenerator(context, specification, dataSource), emailSpecification_(specification) {}

std::string TEmailQueryGenerator::GetSystemValue(const char* name) {
    CText value;
    TServerState* server = context_->GetServerState();
    if (server != nullptr) server->GetVariableValue(context_, CText(name), CText("system"), value);
    return Bytes(value);
}

std::string TEmailQueryGenerator::Expanded(const CText& text) {
    CText copy = text;
    context_->ExpandMetaTags(copy, -1, 0, 0, 1, 0);
    return Bytes(copy);
}

void TEmailQueryGenerator::Prepare() {
    refused_ = true;
    const std::string mailSwitch = GetSystemValue("mailSwitch");
    if (mailSwitch == "off" || mailSwitch == "OFF") {
        context_->ReportError(DataSourceStatus::ActionDisabled, "email action not available");
        return;
    }
    server_ = GetSystemValue("mailServer");
    port_ = GetSystemValue("mailPort");
    if (port_.empty()) port_ = "25";
    sender_ = GetSystemValue("mailDefaultFrom");
    if (!emailSpecification_->from.IsEmpty()) {
        const std::string from = Expanded(emailSpecification_->from);
        if (!from.empty()) sender_ = from;
    }
    // The header names the sender as written; the envelope carries its address alone.
    envelopeSender_ = EnvelopeAddress(sender_);
    if (envelopeSender_.empty()) {
        context_->ReportError(status::kNoSender, nullptr);
        return;
    }
    const std::string to = Expanded(emailSpecification_->to);
    const std::string cc = Expanded(emailSpecification_->cc);
    if (!ComposeRecipients(to, cc, Expanded(emailSpecification_->bcc))) return;
    std::string subject = Expanded(emailSpecification_->subject);
    for (char& c : subject) c = c == '\r' || c == '\n' ? ' ' : c;
    const std::string body = PrepareMailBody(Expanded(emailSpecification_->body));
    message_ = "Subject: " + subject + kCR + "Date: " + MailDateText(std::time(nullptr)) + kCR +
               "From: " + sender_ + kCR + "To: " + to + kCR + "CC: " + cc + kCR + kCR + body;
    for (const char c : body) {
        if (static_cast<unsigned char>(c) > 127) {
            context_->ReportError(status::kNotAscii, nullptr);
            return;
        }
    }
    ReplaceAll(message_, "\r", "\r\n");
    refused_ = false;
}

bool TEmailQueryGenerator::ComposeRecipients(const std::string& to, const std::string& cc,
                                             const std::string& bcc) {
    recipients_.clear();
    bool acceptable = true;
    for (const std::string* list : {&to, &cc, &bcc}) {
        for (auto& entry : SplitAddresses(*list)) {
            if (entry.find_first_not_of(" \t") == std::string::npos) continue;
            recipients_.push_back(EnvelopeAddress(entry));
            acceptable = acceptable && !recipients_.back().empty();
        }
    }
    acceptable = acceptable && !recipients_.empty();
    if (!acceptable) context_->ReportError(status::kNoRecipient, nullptr);
    return acceptable;
}

int16_t TEmailQueryGenerator::Execute() {
    auto* mail = dynamic_cast<TEmailDataSource*>(dataSource_);
    if (mail == nullptr || refused_) return DataSourceStatus::General;
    if (RequestStopped(context_)) return kRequestStoppedStatus;
    return mail->Send(*this);
}

void TEmailQueryGenerator::GetStatementText(CText& text) {
    text = ToText("Server: " + server_ + " Port: " + port_ + " Message: [" + message_ + "]");
}
