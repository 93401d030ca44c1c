// The Mail action's executor and data source against an SMTP peer on 127.0.0.1.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ExecutorTestSupport.h"
#include "OdbcTestDatabases.h"
#include "SmtpPeer.h"
#include "datasources/executors/EmailDataSource.h"
#include "datasources/executors/EmailQueryGenerator.h"
#include "model/specs/MailSpecification.h"

namespace {

// The Date header's value, which changes with the clock, as a fixed mark.
std::string WithoutDate(std::string transcript) {
    // Replaces the first date up to its line end, keeping the line break; a transcript without one
    // comes back unchanged.
    const size_t start = transcript.find("Date: ");
    if (start != std::string::npos)
        transcript.replace(start, transcript.find("\r\n", start) - start, "Date: *");
    return transcript;
}

// Holds one context, specification and data source for the whole test, while each Run builds a new
// generator over them. The generator is declared last and so destroyed first, because it is given
// pointers to the other three. Tests keep access to it after Run to look at what was prepared.
class EmailBackEndTest : public ::testing::Test {
  protected:
    // Tests also call this between cases to restore the basic mail. It does not touch from, bcc or
    // the recorded errors, so those must be reset separately.
    void SetUp() override {
        // Assigning the whole map also drops settings added by an earlier case, such as mailPort.
        context.server.system = {{"mailServer", "127.0.0.1"}, {"mailDefaultFrom", "web@example.test"}};
        spec.to = "a@x.test, b@x.test";
        spec.cc = "c@x.test";
        spec.subject = "Hello";
        spec.body = "Hi";
    }
    // Prepares and sends through a peer answering as script; the executor's status.
    int16_t Send(SmtpPeer& peer) {
        // Set before Run, whose new generator takes the port from the configuration.
        context.server.system["mailPort"] = peer.Port();
        return Run();
    }
    // Called directly, without a peer, by cases that must fail before or while connecting.
    int16_t Run() {
        generator = std::make_unique<TEmailQueryGenerator>(&context, &spec, &source);
        generator->Prepare();
        return generator->Execute();
    }

    ExecutorContext context;
    TEmailSpecification spec;
    TEmailDataSource source{&context, nullptr, nullptr};
    std::unique_ptr<TEmailQueryGenerator> generator;
};

TEST_F(EmailBackEndTest, SendsTheMessageToEveryRecipientAndKeepsTheRepliesAsRows) {
    // The comma inside the quotes does not split the entry, so this is one recipient. It gets a
    // RCPT TO line but appears in no header.
    spec.bcc = "\"Doe, D\" <d@x.test>";
    // Covers three changes to the body: the leading dot is doubled, the run of 100 characters is
    // split into 72 and 28, and the bare line feed goes out as a full line break.
    spec.body = (".hidden\n" + std::string(100, 'w') + "\r\nend").c_str();
    SmtpPeer peer({});
    ASSERT_EQ(Send(peer), 0);
    // The HELO name is the server's domain, and the sender comes from mailDefaultFrom since the
    // specification names none.
    EXPECT_EQ(WithoutDate(peer.Transcript()),
              "HELO example.test\r\n"
              "MAIL FROM: <web@example.test>\r\n"
              "RCPT TO: <a@x.test>\r\n"
              "RCPT TO: <b@x.test>\r\n"
              "RCPT TO: <c@x.test>\r\n"
              "RCPT TO: <d@x.test>\r\n"
              "DATA\r\n"
              "Subject: Hello\r\nDate: *\r\nFrom: web@example.test\r\nTo: a@x.test, b@x.test\r\nCC: "
              "c@x.test\r\n\r\n"
              "..hidden\r\n" +
                  std::string(72, 'w') + "\r\n" + std::string(28, 'w') +
                  "\r\nend\r\n.\r\n"
                  "QUIT\r\n");
    EXPECT_EQ(context.yields, 0);
    EXPECT_TRUE(context.errors.empty());

    FetchTarget rows(source);
    ASSERT_EQ(source.FetchAll(), 0);
    // After the empty row zero come ten replies in session order: greeting, HELO, MAIL FROM, four
    // recipients, DATA, the message and QUIT.
    EXPECT_EQ(rows.Cells(),
              "|220 mail.test ready|250 ok|250 ok|250 recipient ok|250 recipient ok|250 recipient ok|"
              "250 recipient ok|354 send the message|250 queued|221 bye");
}

TEST_F(EmailBackEndTest, RefusedRecipientsAreSkippedAndAllRefusedSendNoData) {
    struct Case {
        std::vector<std::string> replies;
        bool dataSent;
    };
    // The replies answer the RCPT TO lines in order. With one refusal the other two recipients are
    // still accepted and the message goes out; with three nobody is left, so DATA is skipped, yet
    // Execute still returns 0.
    for (const Case& c : {Case{{"550 no such user"}, true}, Case{{"550 no", "550 no", "550 no"}, false}}) {
        SmtpPeer peer({"220 ready", c.replies});
        EXPECT_EQ(Send(peer), 0);
        const std::string transcript = peer.Transcript();
        EXPECT_EQ(transcript.find("DATA\r\n") != std::string::npos, c.dataSent);
        EXPECT_EQ(transcript.substr(transcript.size() - 6), "QUIT\r\n");
        // Index 3 is the first recipient's reply, after those to the connection, HELO and MAIL
        // FROM. The source serves both cases, so its replies must start afresh with each send.
        EXPECT_EQ(source.GetReplies()[3], "550 no" + std::string(c.dataSent ? " such user" : ""));
    }
}

TEST_F(EmailBackEndTest, RefusedGreetingOrUnreachableServerReportsTheServer) {
    SmtpPeer peer({"421 busy", {}});
    EXPECT_EQ(Send(peer), -101);
    // A refused greeting ends the session before even HELO is sent.
    EXPECT_EQ(peer.Transcript(), "");
    ASSERT_FALSE(context.errors.empty());
    EXPECT_EQ(context.errors[0], std::make_pair(-321, std::string("127.0.0.1")));

    context.errors.clear();
    // The .invalid domain is reserved and never resolves, so the lookup fails on any network.
    context.server.system["mailServer"] = "no-such-host.invalid";
    EXPECT_EQ(Run(), -101);
    ASSERT_FALSE(context.errors.empty());
    EXPECT_EQ(context.errors[0].first, -321);
}

TEST_F(EmailBackEndTest, RequestDataCannotAddCommandsOrHeaders) {
    struct Case {
        CText TEmailSpecification::*field;
        const char* value;
        int32_t error;
    };
    // Recipient fields report -325, the sender -322 and the body -323. The addresses fail on a
    // line break or on text after the address; the body fails on a byte outside ASCII.
    for (const Case& c : {Case{&TEmailSpecification::to, "a@x.test\r\nRCPT TO: evil@x.test", -325},
                          Case{&TEmailSpecification::bcc, "a@x.test\nDATA", -325},
                          Case{&TEmailSpecification::to, "<a@x.test> NOTIFY=SUCCESS", -325},
                          Case{&TEmailSpecification::cc, "a@x.test NOTIFY=NEVER", -325},
                          Case{&TEmailSpecification::bcc, "<a@x.test> x=<b@x.test>", -325},
                          Case{&TEmailSpecification::from, "<me@x.test> SIZE=1", -322},
                          Case{&TEmailSpecification::from, "me@x.test\r\nRCPT TO: evil@x.test", -322},
                          Case{&TEmailSpecification::body, "caf\xe9", -323}}) {
        SCOPED_TRACE(c.value);
        SetUp();
        context.errors.clear();
        // The value arrives through a meta tag, so the check has to look at the expanded text and
        // not at the field as stored.
        spec.*c.field = "<@ARG x>";
        context.tags["<@ARG x>"] = c.value;
        EXPECT_EQ(Run(), -101);
        EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{c.error});
        // SetUp leaves from and bcc alone, so a bad value left there would make the next case fail
        // for the wrong reason.
        spec.*c.field = "";
    }
    SetUp();
    context.errors.clear();
    spec.to = "";
    // A lone comma holds no address, so together with the empty To the mail has no recipient,
    // reported once.
    spec.cc = ",";
    EXPECT_EQ(Run(), -101);
    EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-325});

    SetUp();  // a blank entry of a list is no recipient, not a refusal of the mail
    context.errors.clear();
    spec.to = "a@x.test, ,\"Doe, D\" <d@x.test> ";
    generator = std::make_unique<TEmailQueryGenerator>(&context, &spec, &source);
    generator->Prepare();
    EXPECT_EQ(generator->GetRecipients().size(), 3u);  // and the fixture's cc
    EXPECT_TRUE(context.errors.empty());

    SetUp();
    spec.subject = "Hi\r\nBcc: evil@x.test";
    generator = std::make_unique<TEmailQueryGenerator>(&context, &spec, &source);
    generator->Prepare();
    // The carriage return and the line feed each become a blank, which keeps the rest of the text
    // inside the Subject line.
    EXPECT_NE(generator->GetMessage().find("Subject: Hi  Bcc: evil@x.test\r\n"), std::string::npos);
}

// The envelope carries the address inside the one pair of brackets and nothing else; the header keeps the
// entry as written.
TEST_F(EmailBackEndTest, EnvelopeCarriesOnlyTheAddress) {
    struct Case {
        CText TEmailSpecification::*field;
        const char* value;
        const char* envelope;  // the MAIL FROM or RCPT TO line; null when the mail is refused
    };
    CText TEmailSpecification::*const from = &TEmailSpecification::from;
    CText TEmailSpecification::*const to = &TEmailSpecification::to;
    // Text before the bracketed address is dropped from the envelope, and brackets inside quotes
    // do not count. Text after the closing bracket, a second pair, empty brackets, a blank inside
    // them or an unclosed quote refuses the mail.
    for (const Case& c : {
             Case{from, "SIZE=1 <b@x.test>", "MAIL FROM: <b@x.test>"},
             Case{from, "  me@x.test ", "MAIL FROM: <me@x.test>"},
             Case{from, "\"<evil@x.test> SIZE=1\" <b@x.test>", "MAIL FROM: <b@x.test>"},
             Case{from, "<a@x.test> <b@x.test>", nullptr},
             Case{from, "<>", nullptr},
             Case{to, "<a@x.test NOTIFY=SUCCESS>", nullptr},
             Case{to, "NOTIFY=NEVER <a@x.test>", "RCPT TO: <a@x.test>"},
             Case{to, "\"Doe\" <a@x.test>x", nullptr},
             Case{to, "a@x.test\" NOTIFY=NEVER \"", nullptr},
             Case{to, "\"Doe <a@x.test>", nullptr},
             Case{to, "<\"a b\"@x.test>", nullptr},
             Case{to, "<a@x.test>>", nullptr},
         }) {
        SCOPED_TRACE(c.value);
        SetUp();
        context.errors.clear();
        spec.from = "";
        spec.cc = "";
        // A valid recipient for the sender cases; the recipient cases overwrite it below.
        spec.to = "c@x.test";
        spec.*c.field = "<@ARG x>";
        context.tags["<@ARG x>"] = c.value;
        if (c.envelope == nullptr) {
            EXPECT_EQ(Run(), -101);  // refused before any connection
            EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{c.field == from ? -322 : -325});
            continue;
        }
        SmtpPeer peer({});
        ASSERT_EQ(Send(peer), 0);
        const std::string transcript = peer.Transcript();
        // The line breaks on both sides make this match a whole line, so extra text after the
        // address would fail the test.
        EXPECT_NE(transcript.find(std::string("\r\n") + c.envelope + "\r\n"), std::string::npos)
            << transcript;
        const std::string header = c.field == from ? "From: " : "To: ";
        EXPECT_NE(transcript.find("\r\n" + header + c.value + "\r\n"), std::string::npos) << transcript;
    }
}

TEST_F(EmailBackEndTest, OnlyLowerOrUpperOffDisablesMail) {
    for (const auto& [value, disabled] :
         std::vector<std::pair<std::string, bool>>{{"off", true}, {"OFF", true}, {"Off", false}}) {
        context.errors.clear();
        context.server.system["mailSwitch"] = value;
        generator = std::make_unique<TEmailQueryGenerator>(&context, &spec, &source);
        generator->Prepare();
        EXPECT_EQ(context.ErrorNumbers() == std::vector<int32_t>{-401}, disabled) << value;
        CText statement;
        generator->GetStatementText(statement);
        // The rfind at position 0 tests how the text begins. A disabled mail has no server, port
        // or message; otherwise the port is 25, as this test sets no mailPort.
        EXPECT_EQ(TextOf(statement).rfind(
                      disabled ? "Server:  Port:  Message: []" : "Server: 127.0.0.1 Port: 25", 0),
                  0u);
    }
}

TEST(EmailMessage, DateZoneIsTheSignedLocalOffset) {
    const std::string saved = EnvironmentValue("TZ");
    // The TZ notation counts hours west of Greenwich while the mail date counts east, so EST5
    // gives -0500 and CET-1 gives +0100.
    for (const auto& [zone, expected] :
         std::vector<std::pair<const char*, const char*>>{{"EST5", "Wed, 31 Dec 1969 19:00:00 -0500"},
                                                          {"UTC0", "Thu, 01 Jan 1970 00:00:00 +0000"},
                                                          {"CET-1", "Thu, 01 Jan 1970 01:00:00 +0100"}}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(MailDateText(0), expected) << zone;
    }
    // The zone belongs to the whole process, so it is put back for later tests; an empty saved
    // value means unsetting the variable.
    saved.empty() ? unsetenv("TZ") : setenv("TZ", saved.c_str(), 1);
    tzset();
}

TEST(EmailMessage, AddressesSplitOutsideQuotesAndBrackets) {
    // An unquoted comma splits even inside a name, and blanks around the parts are kept. Below,
    // commas in quotes or brackets do not split, and the empty entry is dropped.
    EXPECT_EQ(SplitAddresses("Smith, J <jay>, kay"), (std::vector<std::string>{"Smith", " J <jay>", " kay"}));
    EXPECT_EQ(SplitAddresses("\"Doe, J\" <j@x>,,<a,b>"),
              (std::vector<std::string>{"\"Doe, J\" <j@x>", "<a,b>"}));
}

TEST(EmailMessage, BodyIsWrappedAndDotStuffed) {
    // In SMTP a line holding a single dot ends the message, so the dot is doubled. Line ends of
    // either form become a lone carriage return here; the session test above shows full line
    // breaks on the wire.
    EXPECT_EQ(PrepareMailBody("."), "..");
    EXPECT_EQ(PrepareMailBody("a\r\n.b\n.c"), "a\r..b\r..c");
    const std::string words = std::string(70, 'x') + " yy zz";
    // With "yy" the line would reach 73 characters, so it breaks after the blank at 71, which
    // stays on the first line. Without a blank the break falls at exactly 72.
    EXPECT_EQ(PrepareMailBody(words), std::string(70, 'x') + " \ryy zz");
    EXPECT_EQ(PrepareMailBody(std::string(100, 'w')), std::string(72, 'w') + "\r" + std::string(28, 'w'));
}

}  // namespace
