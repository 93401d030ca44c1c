/*
 * These tests pin down where an action's data source settings come from and what a request does
 * with them. An action of the default kind reads its document's values through the getters, until
 * it gets a kind of its own or its record is resolved. Further tests cover equality, the
 * enciphered form of stored logins, and logins as numbered properties. The fixture at the end
 * replaces the request and its server state with mocks, so that creating, matching and selecting a
 * data source can be traced from the stored settings through meta tag expansion to the calls made
 * on the data source.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DatabaseSpecTestSupport.h"
#include "foundation/CipherText.h"
#include "model/ModelStatus.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/SearchSpecification.h"

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::ElementsAre;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrEq;

// Calls the getter through a member pointer, so tables of cases can list getters as data. The
// getter fills a CText, which is turned into a string for comparison.
std::string Get(const TSourceSpecification& specification, void (TSourceSpecification::*get)(CText&) const) {
    CText text;
    (specification.*get)(text);
    return Str(text);
}

// A document whose default data source is ODBC host "doc-dsn" with its own logins.
void FillDocument(TQueryDocument& document) {
    document.SetHostType(FourCC("odbc"));
    document.SetDataSourceName("Document data");
    document.SetHost("doc-dsn");
    document.SetDatabase("docdb");
    document.SetUser("doc-user");
    document.SetPassword("doc-pass");
    // The empty value is deliberate: the getter is expected to return it even over an action's own
    // "own-dbms", while resolving the record is expected to keep "own-dbms".
    document.SetDbms("");
    document.SetDbmsUser("doc-dbms-user");
}

TEST(TSourceSpecification, DefaultKindTakesTheDocumentsValuesExceptDeploymentLogins) {
    TQueryDocument document;
    FillDocument(document);
    TSearchSpecification action;
    action.SetDocument(&document);
    // These own values differ from the document's, so a getter reading the wrong side shows up:
    // GetHost must answer "doc-dsn", not "own-dsn". The deployment user is the exception and stays
    // "server".
    action.SetHost("own-dsn");
    action.SetDbms("own-dbms");
    action.SetDeploymentUser("server");
    const struct {
        void (TSourceSpecification::*get)(CText&) const;
        const char* expected;
    } cases[] = {
        {&TSourceSpecification::GetDataSourceName, "Document data"},
        {&TSourceSpecification::GetHost, "doc-dsn"},
        {&TSourceSpecification::GetDatabase, "docdb"},
        {&TSourceSpecification::GetUser, "doc-user"},
        {&TSourceSpecification::GetPassword, "doc-pass"},
        {&TSourceSpecification::GetDbms, ""},
        {&TSourceSpecification::GetDbmsUser, "doc-dbms-user"},
        {&TSourceSpecification::GetDeploymentUser, "server"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(action, c.get), c.expected);
    // With true the kind is resolved through the document, giving "odbc"; with false the action's
    // own stored kind comes back, still "dflt".
    EXPECT_EQ(action.GetDataSourceType(true), FourCC("odbc"));
    EXPECT_EQ(action.GetDataSourceType(false), FourCC("dflt"));

    // A kind of its own stops the lookup in the document, and the host stored earlier, hidden
    // until now, comes into view.
    action.SetDataSourceType(FourCC("oci "));
    EXPECT_EQ(Get(action, &TSourceSpecification::GetHost), "own-dsn");
    EXPECT_EQ(action.GetDataSourceType(true), FourCC("oci "));
}

TEST(TSourceSpecification, GettingTheRecordResolvesItOnceAndForAll) {
    TQueryDocument document;
    FillDocument(document);
    TSearchSpecification action;
    action.SetDocument(&document);
    action.SetDbms("own-dbms");
    const DataSourceRecord* record = action.GetDataSourceRecord();
    EXPECT_EQ(record->kind, FourCC("odbc"));
    EXPECT_EQ(Str(record->host), "doc-dsn");
    EXPECT_EQ(Str(record->dbms), "own-dbms");  // the document's empty value does not replace it
    // The document's name "Document data" is not carried into the record, although
    // GetDataSourceName shows it while the kind is the default.
    EXPECT_TRUE(record->dataSourceName.IsEmpty());

    // Resolving has copied the document's host and kind into the action, so a later change to the
    // document no longer reaches it.
    document.SetHost("moved-dsn");
    EXPECT_EQ(Get(action, &TSourceSpecification::GetHost), "doc-dsn");
}

TEST(TSourceSpecification, EqualityIgnoresOnlyTheDataSourceName) {
    TCustomSpecification a, b;
    FillDataSource(a);
    FillDataSource(b);
    b.SetDataSourceName("another name");
    EXPECT_TRUE(a.IsEqual(b));
    // Differs from the "Secret1" restored below only in the case of its first letter, so passwords
    // must compare case-sensitively here.
    b.SetPassword("secret1");
    EXPECT_FALSE(a.IsEqual(b));
    // Back to the equal password first, so that the deployment database password alone accounts
    // for the next difference.
    b.SetPassword("Secret1");
    b.SetDeploymentDatabasePassword("other");
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(TSourceSpecification, LoginsAreStoredEncipheredAndCutAtTheirFirstNul) {
    TCustomSpecification action;
    CText withEmbeddedNul;
    // The length is given explicitly, 2 + 1 + 4 = 7, because a plain C string would already end at
    // the NUL and the setter's own cut would go untested.
    withEmbeddedNul.Assign("pw\0rest", 7);
    action.SetPassword(withEmbeddedNul);
    EXPECT_EQ(Get(action, &TSourceSpecification::GetPassword), "pw");

    action.SetPassword("Secret1");
    const Bytes item = WrittenItem(action, FourCC("pass"));
    CCipherText expected;
    expected = "Secret1";
    expected.Encrypt(CipherBitRoll, nullptr);
    // The written item is the enciphered text followed by one terminating NUL that is not itself
    // enciphered.
    EXPECT_EQ(std::string(item.begin(), item.end()), Str(expected) + std::string(1, '\0'));

    CCipherText withNul;
    withNul.Assign("ab\0cd", 5);
    withNul.Encrypt(CipherBitRoll, nullptr);
    // Copied by count, since the text holds a NUL before enciphering: five enciphered bytes plus
    // the terminator make a six-byte item. Reading it back must give "ab", so the cut applies to
    // loaded logins as well as to set ones.
    Bytes stored(withNul.GetText(), withNul.GetText() + 5);
    stored.push_back(0);
    ASSERT_EQ(ReadItemBytes(action, FourCC("dusr"), stored), 0);
    EXPECT_EQ(Get(action, &TSourceSpecification::GetDeploymentUser), "ab");
}

TEST(TSourceSpecification, PropertyWalkVisitsTheActionsOwnLoginsAfterTheComment) {
    TQueryDocument document;
    FillDocument(document);
    TCustomSpecification action;
    action.SetDocument(&document);
    // The kind has to be set, because properties 20 and 21 exist only while the action does not
    // follow the document's data source.
    action.SetDataSourceType(FourCC("odbc"));
    std::vector<std::string> walk = PropertyWalk(action);
    // Only the start of the walk matters here. A walk shorter than seven would be padded with
    // empty strings and fail the comparison.
    walk.resize(7);
    EXPECT_THAT(walk, ElementsAre("1,0", "2,0", "20,0", "21,0", "3,0", "4,0", "5,0"));

    EXPECT_EQ(action.SetProperty("typed-user", 20, 0), 0);
    EXPECT_EQ(action.SetProperty("typed-pass", 21, 0), 0);
    // Property 20 is the user and 21 the password, and both writes land in the action's own
    // record.
    EXPECT_EQ(Str(action.GetDataSourceRecord()->user), "typed-user");
    EXPECT_EQ(Str(action.GetDataSourceRecord()->password), "typed-pass");
    EXPECT_TRUE(action.IsValidProperty(21, 0));
    EXPECT_FALSE(action.IsValidProperty(22, 0));
}

// A login that follows the document's is no property of the action: reading and writing it answer alike,
// as for any property the action lacks, and the action's own stored login stays as it was.
TEST(TSourceSpecification, ALoginFollowingTheDocumentIsUnknownToReadAndWriteAlike) {
    TQueryDocument document;
    FillDocument(document);
    TCustomSpecification action;
    action.SetDocument(&document);
    // Stored while the kind is still the default, so these values are held but not shown.
    action.SetUser("own-user");
    action.SetPassword("own-pass");
    ASSERT_FALSE(action.IsValidProperty(20, 0));
    for (const int32_t id : {20, 21}) {
        // The marker text proves that a refused read leaves the caller's text alone instead of
        // emptying it.
        CText text("kept");
        EXPECT_EQ(action.GetProperty(text, id, 0), model_status::kUnknownProperty) << id;
        EXPECT_EQ(Str(text), "kept") << id;
        EXPECT_EQ(action.SetProperty("typed", id, 0), model_status::kUnknownProperty) << id;
    }
    // Given a data source of its own, the action shows the login it kept.
    action.SetDataSourceType(FourCC("odbc"));
    // Had a refused write above slipped through, "typed" would appear here in place of the stored
    // logins.
    const struct {
        int32_t id;
        const char* stored;
    } logins[] = {{20, "own-user"}, {21, "own-pass"}};
    for (const auto& login : logins) {
        CText text;
        EXPECT_EQ(action.GetProperty(text, login.id, 0), model_status::kOk) << login.id;
        EXPECT_EQ(Str(text), login.stored) << login.id;
    }
}

// A request whose "<@ARG pw>" expands to "typed" and whose server state answers passThroughSwitch.
class SourceRequest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expansion works in place on the text passed in, so "dbms-<@ARG pw>" becomes
        // "dbms-typed" and text without the tag stays unchanged.
        ON_CALL(context, ExpandMetaTags(_, _, _, _, _, _))
            .WillByDefault(Invoke([](CText& text, int32_t, uint8_t, uint8_t, int32_t, uint8_t) {
                text.ReplaceAll("<@ARG pw>", "typed", true);
            }));
        ON_CALL(context, GetServerState()).WillByDefault(Return(&state));
        // The lambda captures the fixture and reads passThrough at each call, so a test can flip
        // the switch between two calls. Any other variable name answers with an empty value.
        ON_CALL(state, GetVariableValue(_, _, _, _))
            .WillByDefault(Invoke([this](auto, const CText& name, auto, CText& value) {
                value = name == CText("passThroughSwitch") ? passThrough.c_str() : "";
                return int16_t{0};
            }));
    }

    FakeDataSourceServices services;
    NiceMock<MockServerState> state;
    NiceMock<MockRequestContext> context;
    // Starts as "on" so that logins holding meta tags are accepted unless a test says otherwise.
    std::string passThrough = "on";
};

TEST_F(SourceRequest, CreateDataSourceByKind) {
    // The made text lists kind, host and database, separated by spaces; "oci " keeps its own
    // trailing blank, hence two spaces before "dsn". For "dal " the DBMS name and both further
    // pairs of logins follow, with the tag expanded. A null made means the kind yields no data
    // source.
    const struct {
        const char* kind;
        const char* made;
    } cases[] = {
        {"odbc", "odbc dsn db"},
        {"oci ", "oci  dsn db"},
        {"dal ", "dal  dsn db Sybase dbms-typed dbms-pass db-user db-pass"},
        {"java", nullptr},
    };
    for (const auto& c : cases) {
        services.made.clear();
        TCustomSpecification action;
        action.SetDataSourceType(CText(c.kind).ToFourCC());
        action.SetHost("dsn");
        action.SetDatabase("db");
        action.SetDbms("Sybase");
        action.SetDbmsUser("dbms-<@ARG pw>");
        action.SetDbmsPassword("dbms-pass");
        action.SetDatabaseUser("db-user");
        action.SetDatabasePassword("db-pass");
        action.SetUser("user");
        action.SetPassword("pass");
        auto made = std::make_unique<MockDataSource>();
        // The login goes to the data source in a call of its own, so it is expected only where one
        // is created.
        if (c.made != nullptr) {
            EXPECT_CALL(*made, SetLogin(CText("user"), CText("pass")));
        }
        services.next = std::move(made);
        std::unique_ptr<IDataSource> dataSource = action.CreateDataSource(&context);
        EXPECT_EQ(dataSource != nullptr, c.made != nullptr) << c.kind;
        if (c.made != nullptr) {
            EXPECT_THAT(services.made, ElementsAre(c.made));
        }
        // In the "java" case nothing takes the prepared mock, so it is released here before the
        // next use.
        services.next.reset();
    }
}

TEST_F(SourceRequest, CreateDataSourceRefusesWhatItCannotUse) {
    TCustomSpecification action;
    action.SetDataSourceType(FourCC("odbc"));
    // Without a request context there is nothing to expand tags or report errors with, and the
    // answer is null.
    EXPECT_EQ(action.CreateDataSource(nullptr), nullptr);

    action.SetDataSourceType(0);
    EXPECT_CALL(context, ReportError(-117, nullptr));
    EXPECT_EQ(action.CreateDataSource(&context), nullptr);

    action.SetDataSourceType(FourCC("odbc"));
    action.SetPassword("<@ARG pw>");
    // A password that needs expansion is refused when the switch is off, in both spellings. Each
    // round adds its own expectation, which is tried before the older, already used one, so one
    // report per round is required.
    for (const char* off : {"off", "OFF"}) {
        passThrough = off;
        EXPECT_CALL(context, ReportError(-401, StrEq("Pass-Through data source security is not available")));
        EXPECT_EQ(action.CreateDataSource(&context), nullptr) << off;
    }
    // None of the refusals above got as far as making a data source.
    EXPECT_TRUE(services.made.empty());

    // The mixed-case spelling does not refuse: the password expands to "typed" and is passed on
    // with the empty user.
    passThrough = "Off";
    auto made = std::make_unique<MockDataSource>();
    EXPECT_CALL(*made, SetLogin(CText(""), CText("typed")));
    services.next = std::move(made);
    EXPECT_NE(action.CreateDataSource(&context), nullptr);
}

TEST_F(SourceRequest, MatchesAnOpenDataSourceOfTheSameKindHostAndLogin) {
    TCustomSpecification action;
    action.SetDataSourceType(FourCC("odbc"));
    action.SetHost("Shop");
    action.SetUser("ann");
    action.SetPassword("<@ARG pw>");
    // The first row matches although name, user and password differ in case. Each later row spoils
    // one thing: kind, name, user, a password left unexpanded, and last the switch, which rules
    // out a match even when all the values agree.
    const struct {
        uint32_t kind;
        const char* name;
        const char* user;
        const char* password;
        const char* passThroughSwitch;
        bool matches;
    } cases[] = {
        {FourCC("odbc"), "SHOP", "ANN", "Typed", "on", true},
        {FourCC("oci "), "Shop", "ann", "typed", "on", false},
        {FourCC("odbc"), "Other", "ann", "typed", "on", false},
        {FourCC("odbc"), "Shop", "bob", "typed", "on", false},
        {FourCC("odbc"), "Shop", "ann", "<@ARG pw>", "on", false},
        {FourCC("odbc"), "Shop", "ann", "typed", "off", false},
    };
    for (const auto& c : cases) {
        passThrough = c.passThroughSwitch;
        NiceMock<MockDataSource> open;
        ON_CALL(open, GetKindCode()).WillByDefault(Return(c.kind));
        ON_CALL(open, GetName(_)).WillByDefault(SetArgReferee<0>(CText(c.name)));
        // GetLogin returns through its two reference arguments, user first and password second.
        ON_CALL(open, GetLogin(_, _))
            .WillByDefault(DoAll(SetArgReferee<0>(CText(c.user)), SetArgReferee<1>(CText(c.password))));
        EXPECT_EQ(action.MatchesDataSource(&open, &context), c.matches) << c.name << " " << c.user;
    }
    EXPECT_FALSE(action.MatchesDataSource(nullptr, &context));
}

TEST_F(SourceRequest, HookSelectsTheDatabaseAndReportsAFailure) {
    TCustomSpecification action;
    action.SetDatabase("sales");
    NiceMock<MockDataSource> open;
    // Exactly two calls are allowed, the first succeeding and the second failing with -110. The
    // null data source passed last must therefore cause neither a selection nor a report.
    EXPECT_CALL(open, SelectDatabase(CText("sales")))
        .WillOnce(Return(int16_t{0}))
        .WillOnce(Return(int16_t{-110}));
    EXPECT_CALL(context, ReportError(-110, StrEq("sales")));
    action.DataSourceHook(&open, &context);
    action.DataSourceHook(&open, &context);
    action.DataSourceHook(nullptr, &context);
}

}  // namespace
