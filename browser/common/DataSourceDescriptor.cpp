/*
 * Compares, copies and stores data-source descriptors and carries them to and from the data-source
 * record of a query specification. Two tables of member pointers pair record texts with descriptor
 * texts, and both directions loop over them, so an entry added there is written and read alike.
 * The archive form is separate: it has its own item order and leaves out the deployment logins.
 * The 'dflt' kind is handled apart, since it names no data source of its own.
 */
#include "browser/common/DataSourceDescriptor.h"

#include "browser/common/Archive.h"
#include "foundation/Text.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/specs/SourceSpecification.h"
#include "platform/ModelText.h"

namespace {

// A member of the record and the descriptor members it is written from and read into.
struct RecordText {
    CText DataSourceRecord::*record;
    QString CDSPref::*design;
    // The deployment member, or null for a text without a separate deployment value.
    QString CDSPref::*deployment;
};

// The texts that name the data source; a 'dflt' descriptor empties them.
constexpr RecordText kNamingTexts[] = {
    {&DataSourceRecord::dataSourceName, &CDSPref::Name, nullptr},
    {&DataSourceRecord::host, &CDSPref::HostName, nullptr},
    {&DataSourceRecord::database, &CDSPref::DataBase, nullptr},
    {&DataSourceRecord::dbms, &CDSPref::DBMSName, nullptr},
};

// The design-time logins and, beside each, the record's deployment login of the same role.
struct LoginPair {
    CText DataSourceRecord::*design;
    CText DataSourceRecord::*deployment;
    QString CDSPref::*designValue;
    QString CDSPref::*deploymentValue;
};

// Each row must keep one role across its four members, because the deployment value is compared
// with, or replaced by, the design value of the same row.
constexpr LoginPair kLogins[] = {
    {&DataSourceRecord::user, &DataSourceRecord::deploymentUser, &CDSPref::UID, &CDSPref::SRVUID},
    {&DataSourceRecord::password, &DataSourceRecord::deploymentPassword, &CDSPref::PWD, &CDSPref::SRVPWD},
    {&DataSourceRecord::dbmsUser, &DataSourceRecord::deploymentDbmsUser, &CDSPref::DBMSUID,
     &CDSPref::SRVDBMSUID},
    {&DataSourceRecord::dbmsPassword, &DataSourceRecord::deploymentDbmsPassword, &CDSPref::DBMSPWD,
     &CDSPref::SRVDBMSPWD},
    {&DataSourceRecord::databaseUser, &DataSourceRecord::deploymentDatabaseUser, &CDSPref::DBUID,
     &CDSPref::SRVDBUID},
    {&DataSourceRecord::databasePassword, &DataSourceRecord::deploymentDatabasePassword, &CDSPref::DBPWD,
     &CDSPref::SRVDBPWD},
};

QString Read(const CText& text) {
    QString value;
    TextToCString(text, value);
    return value;
}

void Write(const QString& value, CText& text) {
    StoreStringInText(value, text);
}

// Null for a specification of another class; both callers test for it and leave.
TSourceSpecification* SourceOf(TQuerySpecification& specification) {
    return dynamic_cast<TSourceSpecification*>(&specification);
}

}  // namespace

// DBMS and database logins, the DBMS name, deployment logins and flags are not compared, so
// descriptors that differ only there count as the same.
bool CDSPref::IsSame(const CDSPref* other) const {
    return other != nullptr && HostType == other->HostType && Name == other->Name &&
           HostName == other->HostName && DataBase == other->DataBase && UID == other->UID &&
           PWD == other->PWD;
}

CDSPref& CDSPref::Assign(const CDSPref& other) {
    // The assignment copies the other's flag too, so this descriptor's own is put back afterwards.
    const int32_t retryOpen = RetryOpen;
    *this = other;
    RetryOpen = retryOpen;
    return *this;
}

CDSPref& CDSPref::CopyFrom(const CDSPref* other) {
    return other != nullptr ? Assign(*other) : *this;
}

bool CDSPref::Serialize(CArchive& archive) {
    // Items in stored order; the first six are in every document.
    QString CDSPref::*const texts[] = {
        &CDSPref::Name,  &CDSPref::HostName, &CDSPref::DataBase, &CDSPref::PWD,     &CDSPref::UID,
        &CDSPref::DBUID, &CDSPref::DBPWD,    &CDSPref::DBMSName, &CDSPref::DBMSUID, &CDSPref::DBMSPWD};
    constexpr size_t kTextsInEveryDocument = 5;
    if (archive.IsStoring()) {
        // Storing does not look at documentSchema and writes all ten texts, so reading them all
        // back needs a schema of 14 or later.
        archive.WriteUInt32(HostType);
        for (QString CDSPref::*text : texts) archive.WriteString(this->*text);
        return true;
    }
    CDSPref loaded;
    // Starting from the present values lets items that the archive lacks keep them: the deployment
    // logins and flags, and with schema 13 also the last five texts.
    loaded.Assign(*this);
    const size_t present = archive.documentSchema >= CArchive::kDescriptorLoginsSchema
                               ? std::size(texts)
                               : kTextsInEveryDocument;
    if (!archive.ReadUInt32(loaded.HostType)) return false;
    for (size_t i = 0; i < present; ++i)
        if (!archive.ReadString(loaded.*texts[i])) return false;
    Assign(loaded);
    return true;
}

// Pointers from an earlier GetTables end here, since the assignment frees the old list.
TableList* CDSInfo::SetTables(std::unique_ptr<TableList> tables) {
    tables_ = std::move(tables);
    return tables_.get();
}

void StoreDSPrefInSpec(const CDSPref& descriptor, TQuerySpecification& specification) {
    TSourceSpecification* source = SourceOf(specification);
    if (source == nullptr) return;
    // A copy of the stored record is changed and set back whole, so members that neither table
    // lists keep their values.
    DataSourceRecord record = source->GetStoredDataSourceRecord();
    if (descriptor.HostType == kDefaultDataSourceKind) {
        record.kind = kDefaultDataSourceKind;
        for (const RecordText& text : kNamingTexts) record.*text.record = CText();
        // Only the deployment side is emptied; the design-time logins stay in the record.
        for (const LoginPair& login : kLogins) record.*login.deployment = CText();
        source->SetDataSourceRecord(record);
        return;
    }
    record.kind = descriptor.HostType;
    for (const RecordText& text : kNamingTexts) Write(descriptor.*text.design, record.*text.record);
    for (const LoginPair& login : kLogins) {
        Write(descriptor.*login.designValue, record.*login.design);
        // With the flag set, the descriptor's own deployment values are ignored, even when they
        // differ from the design-time ones.
        const QString& deployment = descriptor.SameDeploymentLogins != 0 ? descriptor.*login.designValue
                                                                         : descriptor.*login.deploymentValue;
        Write(deployment, record.*login.deployment);
    }
    source->SetDataSourceRecord(record);
}

std::unique_ptr<CDSPref> MakeDSPrefFromSpec(TQuerySpecification& specification) {
    TSourceSpecification* source = SourceOf(specification);
    if (source == nullptr) return nullptr;
    auto descriptor = std::make_unique<CDSPref>();
    const DataSourceRecord& record = source->GetStoredDataSourceRecord();
    // The fresh descriptor has kind 0, so IsUnset is true and 'dflt' does not come back as the
    // kind.
    if (record.kind == kDefaultDataSourceKind) return descriptor;

    descriptor->HostType = record.kind;
    for (const RecordText& text : kNamingTexts) descriptor.get()->*text.design = Read(record.*text.record);
    bool sameLogins = true;
    for (const LoginPair& login : kLogins) {
        descriptor.get()->*login.designValue = Read(record.*login.design);
        descriptor.get()->*login.deploymentValue = Read(record.*login.deployment);
        // One differing pair among the six clears the flag, while two empty logins count as equal.
        // Storing the descriptor again then writes the same deployment logins.
        sameLogins =
            sameLogins && descriptor.get()->*login.designValue == descriptor.get()->*login.deploymentValue;
    }
    descriptor->SameDeploymentLogins = sameLogins ? 1 : 0;

    const bool namedByHost =
        record.kind == FourCC("odbc") || record.kind == FourCC("oci ") || record.kind == FourCC("dal ");
    // An empty name is filled from the host. For 'oci ' a database takes precedence: host "H" with
    // database "D" gives the name "D", and without a database the name stays "H".
    if (namedByHost && descriptor->Name.isEmpty()) {
        descriptor->Name = descriptor->HostName;
        if (record.kind == FourCC("oci ") && !descriptor->DataBase.isEmpty())
            descriptor->Name = descriptor->DataBase;
    }
    return descriptor;
}
