#pragma once
// The Mail action's executor: composes the message from the action and the server's mail settings and
// hands itself to the mail data source, which holds the SMTP dialogue.

#include <string>
#include <vector>

#include "datasources/generators/QueryGenerator.h"

class TEmailSpecification;

class TEmailQueryGenerator : public TQueryGenerator {
  public:
    TEmailQueryGenerator(TRequestContext* context, TEmailSpecification* specification,
                         TDataSource* dataSource);

    void Prepare() override;
    int16_t Execute() override;
    void GetStatementText(CText& text) override;

    // What the data source sends.
    const std::string& GetServer() const { return server_; }
    const std::string& GetPort() const { return port_; }
    const std::string& GetSender() const { return sender_; }
    // The envelope's addresses, each "<address>" alone.
    const std::string& GetEnvelopeSender() const { return envelopeSender_; }
    const std::vector<std::string>& GetRecipients() const { return recipients_; }
    const std::string& GetMessage() const { return message_; }

  private:
    std::string GetSystemValue(const char* name);
    std::string Expanded(const CText& text);
    bool ComposeRecipients(const std::string& to, const std::string& cc, const std::string& bcc);

    TEmailSpecification* emailSpecification_;
    std::string server_;
    std::string port_;
    std::string sender_;
    std::string envelopeSender_;
    std::string message_;
    std::vector<std::string> recipients_;
    // Set when Prepare refused the action, so that nothing is sent.
    bool refused_ = false;
};

// The message's pieces, shared with the tests.
// The local time as a message's Date header value, with the zone as a signed offset ("+0100").
std::string MailDateText(time_t now);
// The envelope form "<address>" of one entry of an address list: the text inside its one pair of angle
// brackets, which end it, or the whole entry without any; empty when that is no single address without
// blanks, quotes or line breaks. A display name stays in the header: the mail server must never read it,
// or anything after the address, as a parameter of MAIL FROM or RCPT TO.
std::string EnvelopeAddress(const std::string& entry);
// The parts of an address list split at commas outside quotes and angle brackets, empty parts dropped.
std::vector<std::string> SplitAddresses(const std::string& text);
// Line ends as bare CRs, lines wrapped at 72 characters and lines starting with '.' doubled.
std::string PrepareMailBody(std::string body);
