/*
 * Checks how the open and close transaction specifications read and write their four-byte items,
 * how the open one prepares a new or reused data source, and which data source each hands to its
 * generator. Tests that create a data source or generator first build a FakeDataSourceServices:
 * its constructor installs it as the services and its destructor removes it, so it must live
 * through those calls. Expectations on the mock data sources show what was opened or begun.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DatabaseSpecTestSupport.h"
#include "model/specs/TransactionSpecifications.h"

namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;

// Lays the value out as a four-byte item, high byte first: 0x101 becomes 0, 0, 1, 1.
Bytes Long(uint32_t value) {
    Bytes bytes(4);
    WriteBigEndian32(bytes.data(), value);
    return bytes;
}

TEST(TTransOpenSpecification, DefaultsAreWrittenAndCompared) {
    TTransOpenSpecification open;
    EXPECT_THAT(WrittenItem(open, FourCC("ilvl")), ElementsAre(0, 0, 0, 2));
    EXPECT_THAT(WrittenItem(open, FourCC("rber")), ElementsAre(0, 0, 0, 1));
    TTransOpenSpecification other;
    // The default is 1, so this one field is what makes the two specifications differ.
    other.SetRollbackOnError(0);
    EXPECT_FALSE(open.IsEqual(other));
    ASSERT_EQ(ReadItemBytes(other, FourCC("rber"), Long(0x101)), 0);
    EXPECT_EQ(other.GetRollbackOnError(), 1);  // only the low byte is passed on
    ASSERT_EQ(ReadItemBytes(other, FourCC("ilvl"), Long(1)), 0);
    EXPECT_EQ(other.GetIsolationLevel(), 1);
}

TEST(TTransCloseSpecification, EndActionFromEitherItemAndTheLabel) {
    // Both tags decide the same commit flag: under eact, 1 commits while 2 and 3 roll back; under
    // plat, "mac " commits and "w32 " rolls back.
    const struct {
        const char* tag;
        uint32_t value;
        bool commit;
    } cases[] = {
        {"eact", 1, true},
        {"eact", 2, false},
        {"eact", 3, false},
        {"plat", FourCC("mac "), true},
        {"plat", FourCC("w32 "), false},
    };
    for (const auto& c : cases) {
        TTransCloseSpecification close;
        ASSERT_EQ(ReadItemBytes(close, CText(c.tag).ToFourCC(), Long(c.value)), 0);
        EXPECT_EQ(close.IsCommit(), c.commit) << c.tag << " " << c.value;
        CText label, detail;
        close.GetLabel(label, detail);
        EXPECT_EQ(Str(detail), c.commit ? " with commit " : " with rollback ");
    }
    TTransCloseSpecification close;
    EXPECT_THAT(WrittenItem(close, FourCC("eact")), ElementsAre(0, 0, 0, 1));
}

TEST(TTransOpenSpecification, PreparesTheTransactionOnTheDataSource) {
    FakeDataSourceServices services;
    NiceMock<MockRequestContext> context;
    TTransOpenSpecification open;
    open.SetDataSourceType(FourCC("odbc"));
    open.SetHost("dsn");
    open.SetIsolationLevel(1);
    // The low byte of 0x100 is zero, so the data source is expected to get 0 for rollback and 1
    // for isolation, in that order.
    open.SetRollbackOnError(0x100);

    auto made = std::make_unique<NiceMock<MockDataSource>>();
    // Expectations go on the mock before it is moved into the services, since made is empty
    // afterwards. A new data source gets its transaction state here but no begin.
    EXPECT_CALL(*made, OpenTransactionState(0, 1));
    EXPECT_CALL(*made, BeginTransaction()).Times(0);
    services.next = std::move(made);
    EXPECT_NE(open.CreateDataSource(&context), nullptr);

    NiceMock<MockDataSource> reused;
    ON_CALL(reused, GetKindCode()).WillByDefault(Return(FourCC("odbc")));
    ON_CALL(reused, GetName(_)).WillByDefault(SetArgReferee<0>(CText("dsn")));
    ON_CALL(reused, CanBeginTransaction()).WillByDefault(Return(true));
    // The first match finds the data source unconnected and fails; the second finds it connected
    // and succeeds. Opening the state and beginning are expected once over both calls, in that
    // order.
    EXPECT_CALL(reused, IsConnected()).WillOnce(Return(false)).WillOnce(Return(true));
    {
        InSequence order;
        EXPECT_CALL(reused, OpenTransactionState(0, 1));
        EXPECT_CALL(reused, BeginTransaction());
    }
    EXPECT_FALSE(open.MatchesDataSource(&reused, &context));
    EXPECT_TRUE(open.MatchesDataSource(&reused, &context));
}

// A connected data source whose connection another request shares is no place for a transaction: it is
// neither prepared nor begun there.
TEST(TTransOpenSpecification, SharedConnectionDoesNotServeATransaction) {
    NiceMock<MockRequestContext> context;
    TTransOpenSpecification open;
    open.SetDataSourceType(FourCC("odbc"));
    open.SetHost("dsn");
    NiceMock<MockDataSource> shared;
    ON_CALL(shared, GetKindCode()).WillByDefault(Return(FourCC("odbc")));
    ON_CALL(shared, GetName(_)).WillByDefault(SetArgReferee<0>(CText("dsn")));
    ON_CALL(shared, IsConnected()).WillByDefault(Return(true));
    // Kind, name and connection all fit, so this answer alone causes the refusal.
    EXPECT_CALL(shared, CanBeginTransaction()).WillOnce(Return(false));
    EXPECT_CALL(shared, OpenTransactionState(_, _)).Times(0);
    EXPECT_CALL(shared, BeginTransaction()).Times(0);
    EXPECT_FALSE(open.MatchesDataSource(&shared, &context));
}

TEST(TTransactionSpecifications, ExecutorsAndTheirDataSources) {
    FakeDataSourceServices services;
    NiceMock<MockRequestContext> context;
    NiceMock<MockDataSource> own, transaction;
    // Differs from own, so the test can tell which source a generator was given: opening takes the
    // one passed in, closing takes the context's transaction.
    ON_CALL(context, GetTransaction()).WillByDefault(Return(&transaction));

    TTransOpenSpecification open;
    std::unique_ptr<IQueryGenerator> begin = open.CreateGenerator(&context, &own);
    auto* recorded = dynamic_cast<RecordedGenerator*>(begin.get());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->dataSource, &own);
    EXPECT_EQ(recorded->commit, 0);

    TTransCloseSpecification close;
    for (int32_t action : {1, 2}) {
        close.SetEndAction(action);
        std::unique_ptr<IQueryGenerator> end = close.CreateGenerator(&context, &own);
        recorded = dynamic_cast<RecordedGenerator*>(end.get());
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(recorded->specification, &close);
        EXPECT_EQ(recorded->dataSource, &transaction);
        EXPECT_EQ(recorded->commit, action == 1 ? 1 : 0);
    }
}

}  // namespace
