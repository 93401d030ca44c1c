/*
 * Checks how a mail action stores its texts, offers them as properties and chooses its data source
 * and executor. Each text is a plain member with its own item, written only when it is not empty,
 * and the two factory calls go to a recording service instead of a real mail server.
 */
#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/FourCC.h"
#include "model/runtime/DataSourceInterface.h"
#include "model/specs/MailSpecification.h"

namespace {

// Stands in for a data source where only the kind code matters; the other methods do nothing or
// report success.
class KindOnlyDataSource : public IDataSource {
  public:
    explicit KindOnlyDataSource(uint32_t kind) : kind_(kind) {}
    uint32_t GetKindCode() override { return kind_; }
    void GetName(CText&) override {}
    void GetDatabase(CText&) override {}
    void GetLogin(CText&, CText&) override {}
    void SetLogin(const CText&, const CText&) override {}
    bool IsConnected() override { return true; }
    int16_t SelectDatabase(const CText&) override { return 0; }
    void OpenTransactionState(uint8_t, int32_t) override {}
    bool CanBeginTransaction() override { return true; }
    int16_t BeginTransaction() override { return 0; }

  private:
    uint32_t kind_;
};

TEST(TEmailSpecification, WritesOnlyTheTextsItHas) {
    TEmailSpecification bodyOnly;
    bodyOnly.body = "Hello";
    EXPECT_EQ(WrittenSpec(bodyOnly).Tags(), "body|push|expd|");

    TEmailSpecification mail;
    mail.server = "smtp";
    mail.port = "25";
    mail.from = "a@b";
    mail.to = "c@d";
    mail.cc = "e@f";
    mail.bcc = "g@h";
    mail.subject = "Hi";
    mail.body = "<@ARG text>";
    WrittenSpec written(mail);
    EXPECT_EQ(written.Tags(), "srvr|port|from|to  |cc  |bcc |subj|body|push|expd|");
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_TRUE(copy->IsEqual(mail));
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);
    // Only the port is changed, so the inequality shows that it takes part in the comparison.
    static_cast<TEmailSpecification&>(*copy).port = "587";
    EXPECT_FALSE(copy->IsEqual(mail));

    // The eight texts have only six properties, 170 to 175; 171 is the recipient.
    EXPECT_EQ(PropertyWalkText(mail), "1 2 3 4 5 170 171 172 173 174 175 end -1");
    EXPECT_FALSE(mail.IsValidProperty(176, 0));
    EXPECT_EQ(mail.SetProperty(CText("x@y"), 171, 0), 0);
    EXPECT_EQ(Str(mail.to), "x@y");
}

TEST(TEmailSpecification, UsesTheMailDataSourceAndExecutor) {
    RecordingDataSourceServices services;
    TEmailSpecification mail;
    KindOnlyDataSource mailSource(FourCC("EMAL"));
    KindOnlyDataSource database(FourCC("odbc"));
    EXPECT_TRUE(mail.MatchesDataSource(&mailSource, nullptr));
    EXPECT_FALSE(mail.MatchesDataSource(&database, nullptr));
    // Without a data source the answer is no, so a null pointer may be passed.
    EXPECT_FALSE(mail.MatchesDataSource(nullptr, nullptr));
    mail.CreateDataSource(nullptr);
    mail.CreateGenerator(nullptr, &mailSource);
    EXPECT_THAT(services.calls, testing::ElementsAre("mail data source '' ''", "mail executor"));
    EXPECT_EQ(services.executorOf, &mail);
}

}  // namespace
