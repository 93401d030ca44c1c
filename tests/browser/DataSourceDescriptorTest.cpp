/*
 * Checks the data-source descriptor by itself and on its way through the record stored in a
 * specification. StoreDSPrefInSpec writes a descriptor into the record and MakeDSPrefFromSpec
 * builds a new one from it, so the later tests write first, then inspect the record or read it
 * back. The trip is not a plain copy: deployment logins may be replaced by the design ones, a
 * default kind clears part of the record, and an empty name is filled in.
 */
#include "browser/common/DataSourceDescriptor.h"

#include "foundation/Text.h"
#include "model/FourCC.h"
#include "model/specs/MailSpecification.h"
#include "model/specs/SearchSpecification.h"

#include <gtest/gtest.h>

namespace {

// Empty text becomes a null QString, which compares equal to "" in the checks below.
QString StoredText(const CText& text) {
    return text.IsEmpty() ? QString() : QString::fromUtf8(text.GetText(), text.GetCharacterCount());
}

// The server login differs from the design login while SameDeploymentLogins keeps its default of
// 1, so a test can tell which of the two was written.
CDSPref OdbcDescriptor() {
    CDSPref descriptor;
    descriptor.HostType = FourCC("odbc");
    descriptor.Name = "Sales";
    descriptor.HostName = "sales-dsn";
    descriptor.UID = "designer";
    descriptor.PWD = "design-secret";
    descriptor.DBUID = "db-designer";
    descriptor.SRVUID = "server";
    descriptor.SRVPWD = "server-secret";
    return descriptor;
}

TEST(DataSourceDescriptorTest, NewDescriptorIsUnsetUntilItHasAKindAndAHost) {
    CDSPref descriptor;
    EXPECT_TRUE(descriptor.IsUnset());
    EXPECT_EQ(descriptor.AskForLogin, 1);
    EXPECT_EQ(descriptor.SameDeploymentLogins, 1);
    descriptor.HostType = FourCC("odbc");
    // A kind without a host still counts as unset.
    EXPECT_TRUE(descriptor.IsUnset());
    descriptor.HostName = "dsn";
    EXPECT_FALSE(descriptor.IsUnset());
}

TEST(DataSourceDescriptorTest, SamenessLooksAtTheNamingFieldsOnly) {
    const CDSPref base = OdbcDescriptor();
    CDSPref other = base;
    other.DBUID = "someone else";
    other.SRVPWD = "other";
    other.AskForLogin = 0;
    EXPECT_TRUE(base.IsSame(&other));
    // The name is compared with case, so "Sales" and "sales" are different sources.
    other.Name = "sales";
    EXPECT_FALSE(base.IsSame(&other));
    EXPECT_FALSE(base.IsSame(nullptr));
}

TEST(DataSourceDescriptorTest, AssignKeepsTheTargetsRetryFlag) {
    CDSPref source = OdbcDescriptor();
    source.RetryOpen = 1;
    CDSPref target;
    target.Assign(source);
    // The source holds 1, but the retry flag belongs to the target and stays 0.
    EXPECT_EQ(target.RetryOpen, 0);
    EXPECT_TRUE(target.IsSame(&source));
    // A null source is accepted and leaves the earlier values in place.
    target.CopyFrom(nullptr);
    EXPECT_EQ(target.Name, "Sales");
}

TEST(DataSourceDescriptorTest, SameLoginsAreWrittenAsDeploymentLoginsAndReadBackAsSame) {
    TSearchSpecification search;
    StoreDSPrefInSpec(OdbcDescriptor(), search);
    // With the flag at 1 the deployment user comes from UID, "designer", and the descriptor's own
    // SRVUID, "server", is dropped. Reading back therefore gives "designer" in SRVUID as well.
    EXPECT_EQ(StoredText(search.GetStoredDataSourceRecord().deploymentUser), "designer");
    EXPECT_EQ(StoredText(search.GetStoredDataSourceRecord().deploymentPassword), "design-secret");
    std::unique_ptr<CDSPref> read = MakeDSPrefFromSpec(search);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->HostType, FourCC("odbc"));
    EXPECT_EQ(read->SameDeploymentLogins, 1);
    EXPECT_EQ(read->SRVUID, "designer");
    EXPECT_EQ(read->DBUID, "db-designer");
}

TEST(DataSourceDescriptorTest, SeparateDeploymentLoginsSurviveAndEqualOnesReadAsSame) {
    TSearchSpecification search;
    CDSPref separate = OdbcDescriptor();
    separate.SameDeploymentLogins = 0;
    StoreDSPrefInSpec(separate, search);
    std::unique_ptr<CDSPref> read = MakeDSPrefFromSpec(search);
    EXPECT_EQ(read->SameDeploymentLogins, 0);
    EXPECT_EQ(read->SRVUID, "server");
    EXPECT_EQ(read->SRVPWD, "server-secret");

    CDSPref equal = OdbcDescriptor();
    equal.SameDeploymentLogins = 0;
    equal.SRVUID = equal.UID;
    equal.SRVPWD = equal.PWD;
    equal.SRVDBUID = equal.DBUID;
    StoreDSPrefInSpec(equal, search);
    // The flag went in as 0 and comes back as 1, because reading derives it from whether the
    // deployment logins equal the design logins. The same specification held separate logins
    // before, so these must also have been overwritten.
    EXPECT_EQ(MakeDSPrefFromSpec(search)->SameDeploymentLogins, 1);
}

TEST(DataSourceDescriptorTest, DefaultDescriptorClearsTheRecordButKeepsTheDesignLogins) {
    TSearchSpecification search;
    // Fills the record first, so that what the default descriptor clears and what it leaves can be
    // told apart.
    StoreDSPrefInSpec(OdbcDescriptor(), search);
    CDSPref fileDefault;
    fileDefault.HostType = kDefaultDataSourceKind;
    StoreDSPrefInSpec(fileDefault, search);
    const DataSourceRecord& record = search.GetStoredDataSourceRecord();
    EXPECT_EQ(record.kind, kDefaultDataSourceKind);
    EXPECT_EQ(StoredText(record.dataSourceName), "");
    EXPECT_EQ(StoredText(record.host), "");
    EXPECT_EQ(StoredText(record.deploymentUser), "");
    // The default descriptor has no logins of its own, so these values can only come from the
    // first store.
    EXPECT_EQ(StoredText(record.user), "designer");
    EXPECT_EQ(StoredText(record.databaseUser), "db-designer");
    EXPECT_TRUE(MakeDSPrefFromSpec(search)->IsUnset());
}

TEST(DataSourceDescriptorTest, EmptyNameIsTakenFromTheHostOrTheOracleDatabase) {
    // The database names the source only for 'oci ': "orders" gives "orders" there, while 'dal '
    // with the same database still takes the host. Without a database, 'oci ' falls back to the
    // host too.
    const struct {
        uint32_t kind;
        const char* database;
        const char* name;
    } cases[] = {
        {FourCC("odbc"), "", "the-host"},
        {FourCC("dal "), "orders", "the-host"},
        {FourCC("oci "), "", "the-host"},
        {FourCC("oci "), "orders", "orders"},
    };
    for (const auto& c : cases) {
        CDSPref descriptor;
        descriptor.HostType = c.kind;
        descriptor.HostName = "the-host";
        descriptor.DataBase = c.database;
        TSearchSpecification search;
        StoreDSPrefInSpec(descriptor, search);
        EXPECT_EQ(MakeDSPrefFromSpec(search)->Name, c.name) << c.kind << " " << c.database;
    }
}

TEST(DataSourceDescriptorTest, ActionsWithoutADataSourceGetNoDescriptor) {
    TEmailSpecification mail;
    // Storing into a mail action is allowed and has no effect that can be read back; callers of
    // MakeDSPrefFromSpec must expect null.
    StoreDSPrefInSpec(OdbcDescriptor(), mail);
    EXPECT_EQ(MakeDSPrefFromSpec(mail), nullptr);
}

}  // namespace
