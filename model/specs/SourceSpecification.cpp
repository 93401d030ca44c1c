/*
 * Keeps an action's data source settings, reads and writes them as tagged file items, and opens or
 * matches a live data source from them. One table ties each text's item tag to its record member,
 * its ciphering and the document getter, and comparing, file access and resolving all run over it.
 * While the stored kind is the default one and a document is attached, the texts with a document
 * getter come from the document, otherwise from the record. Opening and matching share the same
 * meta-tag expansion of the login, so a source opened here can be recognized later. The
 * record-list methods serve derived actions, which supply the layouts by tag.
 */
#include "model/specs/SourceSpecification.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/Data.h"
#include "foundation/DynamicArray.h"
#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/runtime/DataSourceServices.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"
#include "model/specs/RecordLayout.h"

using namespace model_status;

namespace {

// The texts of the record in file order, with their items and where the document keeps the default
// data source's value.
struct SourceText {
    uint32_t tag;
    CText DataSourceRecord::*member;
    // ReadItem and WriteItems both consult this flag, which keeps the two directions matched.
    // Changing it for a row changes how that item is read from files already written.
    bool cipher;
    // Null for the deployment texts, which have no counterpart in the document and so come from
    // the record.
    void (TQueryDocument::*fromDocument)(CText&) const;
};

// A new row joins comparison, reading and writing at once, and with a getter also resolving. Tags
// and members must stay unique, since both lookups return the first match.
constexpr SourceText kSourceTexts[] = {
    {FourCC("dsrc"), &DataSourceRecord::dataSourceName, false, &TQueryDocument::GetDataSourceName},
    {FourCC("host"), &DataSourceRecord::host, false, &TQueryDocument::GetHost},
    {FourCC("data"), &DataSourceRecord::database, false, &TQueryDocument::GetDatabase},
    {FourCC("user"), &DataSourceRecord::user, true, &TQueryDocument::GetUser},
    {FourCC("pass"), &DataSourceRecord::password, true, &TQueryDocument::GetPassword},
    {FourCC("dbms"), &DataSourceRecord::dbms, false, &TQueryDocument::GetDbms},
    {FourCC("dbmu"), &DataSourceRecord::dbmsUser, true, &TQueryDocument::GetDbmsUser},
    {FourCC("dbmp"), &DataSourceRecord::dbmsPassword, true, &TQueryDocument::GetDbmsPassword},
    {FourCC("dbun"), &DataSourceRecord::databaseUser, true, &TQueryDocument::GetDatabaseUser},
    {FourCC("dbpw"), &DataSourceRecord::databasePassword, true, &TQueryDocument::GetDatabasePassword},
    {FourCC("dusr"), &DataSourceRecord::deploymentUser, true, nullptr},
    {FourCC("dpas"), &DataSourceRecord::deploymentPassword, true, nullptr},
    {FourCC("dmsu"), &DataSourceRecord::deploymentDbmsUser, true, nullptr},
    {FourCC("dmsp"), &DataSourceRecord::deploymentDbmsPassword, true, nullptr},
    {FourCC("ddbu"), &DataSourceRecord::deploymentDatabaseUser, true, nullptr},
    {FourCC("ddbp"), &DataSourceRecord::deploymentDatabasePassword, true, nullptr},
};

// The null result is how GetProperty and SetProperty tell that an id belongs to the base class.
CText DataSourceRecord::*LoginOfProperty(int32_t id) {
    if (id == source_property::kUser) return &DataSourceRecord::user;
    if (id == source_property::kPassword) return &DataSourceRecord::password;
    return nullptr;
}

const SourceText* FindSourceText(uint32_t tag) {
    for (const SourceText& row : kSourceTexts) {
        if (row.tag == tag) return &row;
    }
    return nullptr;
}

// Resolved uses the result without a check, so a member passed there must have a row in the table.
const SourceText* FindSourceText(CText DataSourceRecord::*member) {
    for (const SourceText& row : kSourceTexts) {
        if (row.member == member) return &row;
    }
    return nullptr;
}

void ExpandMetaTags(TRequestContext& context, CText& text) {
    context.ExpandMetaTags(text, -1, 0, 0, 1, 0);
}

// Without a server state the switch counts as not off, so logins with meta-tags are let through.
bool IsPassThroughDisabled(TRequestContext& context) {
    TServerState* state = context.GetServerState();
    if (state == nullptr) return false;
    CText value;
    state->GetVariableValue(&context, "passThroughSwitch", "system", value);
    return value.EqualBytesCase("off", 3, true) || value.EqualBytesCase("OFF", 3, true);
}

}  // namespace

// Compares the stored texts, not the resolved ones: two records of the default kind can be equal
// though their actions belong to different documents.
bool DataSourceRecord::IsEqual(const DataSourceRecord& other) const {
    if (kind != other.kind) return false;
    for (const SourceText& row : kSourceTexts) {
        // The name does not take part, so records that differ only in it are equal.
        if (row.member == &DataSourceRecord::dataSourceName) continue;
        if (!(this->*row.member).EqualCase(other.*row.member, true)) return false;
    }
    return true;
}

// The type code and object size describe this exact class; derived classes hand in their own
// through the other constructor.
TSourceSpecification::TSourceSpecification()
    : TSourceSpecification(FourCC("null"), sizeof(TSourceSpecification)) {}

TSourceSpecification::TSourceSpecification(uint32_t typeCode, size_t objectSize)
    : TQuerySpecification(typeCode, objectSize) {}

// A derived class can pass its own new object as target, and each level then fills its part. With
// a null target this level creates the object, which the caller receives as the return value.
TQuerySpecification* TSourceSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TSourceSpecification();
    if (auto* source = dynamic_cast<TSourceSpecification*>(target)) {
        source->record_ = record_;
    }
    return TQuerySpecification::Clone(target);
}

// The cast gives null for another kind of specification, and the order of the tests keeps the
// record from being reached in that case.
bool TSourceSpecification::IsEqual(const TQuerySpecification& other) const {
    const auto* source = dynamic_cast<const TSourceSpecification*>(&other);
    return source != nullptr && TQuerySpecification::IsEqual(other) && record_.IsEqual(source->record_);
}

// Tries the kind first, then the text table, and leaves unknown tags to the base class. The kind
// and the plain texts are read into a local first, so a failed read leaves the stored value as it
// was.
int16_t TSourceSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("htyp")) {
        int32_t kind = 0;
        const int16_t status = file->ReadLong(tag, offset, length, kind);
        if (status == kOk) record_.kind = static_cast<uint32_t>(kind);
        return status;
    }
    const SourceText* row = FindSourceText(tag);
    if (row == nullptr) return TQuerySpecification::ReadItem(file, tag, offset, length);
    CText& member = record_.*row->member;
    if (row->cipher) return ReadCipherItem(*file, tag, offset, length, member);
    CText text;
    const int16_t status = file->ReadText(tag, offset, length, text);
    if (status == kOk) member = text;
    return status;
}

// Passes one position through all the writes, the base class's last. A failed item does not stop
// the later ones; the statuses are gathered and reported at the end.
int16_t TSourceSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    if (WritesItem(FourCC("htyp"), record_.kind == kDefaultDataSourceKind))
        status.Note(WriteLongItem(*file, FourCC("htyp"), position, *map, static_cast<int32_t>(record_.kind)));
    for (const SourceText& row : kSourceTexts) {
        const CText& text = record_.*row.member;
        status.Note(row.cipher ? WriteCipherItem(*file, row.tag, position, *map, text)
                               : WriteTextItem(*file, row.tag, position, *map, text));
    }
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

// With the default kind and a document, asking for the password yields the document's password;
// with a kind of its own, the action yields the record's, cut at the first NUL.
void TSourceSpecification::Resolved(CText DataSourceRecord::*member, CText& text) const {
    const SourceText* row = FindSourceText(member);
    if (FollowsDocument() && row->fromDocument != nullptr) {
        (GetDocument()->*row->fromDocument)(text);
    } else {
        CutAtFirstNul(record_.*member, text);
    }
}

// The deployment getters read the record directly, even while the action follows its document,
// because the document holds no such values.
void TSourceSpecification::GetDeploymentUser(CText& text) const {
    CutAtFirstNul(record_.deploymentUser, text);
}

void TSourceSpecification::GetDeploymentPassword(CText& text) const {
    CutAtFirstNul(record_.deploymentPassword, text);
}

void TSourceSpecification::GetDeploymentDbmsUser(CText& text) const {
    CutAtFirstNul(record_.deploymentDbmsUser, text);
}

void TSourceSpecification::GetDeploymentDbmsPassword(CText& text) const {
    CutAtFirstNul(record_.deploymentDbmsPassword, text);
}

void TSourceSpecification::GetDeploymentDatabaseUser(CText& text) const {
    CutAtFirstNul(record_.deploymentDatabaseUser, text);
}

void TSourceSpecification::GetDeploymentDatabasePassword(CText& text) const {
    CutAtFirstNul(record_.deploymentDatabasePassword, text);
}

// With resolve false the result is the stored kind, which may be the default marker instead of a
// real one. With resolve true that marker can still come back when no document is attached.
uint32_t TSourceSpecification::GetDataSourceType(bool resolve) const {
    if (resolve && FollowsDocument()) {
        return GetDocument()->GetHostType();
    }
    return record_.kind;
}

// Shortens a text that holds a NUL instead of refusing it, unlike SetProperty.
void TSourceSpecification::SetLogin(CText& member, const CText& text) {
    CutAtFirstNul(text, member);
}

// Turns a record that follows the document into one that stands alone, by copying the document's
// values into it. Later changes to the document then no longer show, unless the kind taken over is
// itself the default one.
void TSourceSpecification::ResolveDefaultDataSource() {
    for (const SourceText& row : kSourceTexts) {
        if (row.fromDocument == nullptr || row.member == &DataSourceRecord::dataSourceName) continue;
        CText value;
        Resolved(row.member, value);
        // An empty document value does not erase a stored one: with a stored host "a" and no host
        // in the document, the record keeps "a".
        if (!value.IsEmpty()) record_.*row.member = value;
    }
    // Must come after the loop. FollowsDocument tests this kind, so setting it earlier would make
    // Resolved return the record's own texts instead of the document's.
    record_.kind = GetDataSourceType(true);
}

// Not a plain getter: for the default kind it first rewrites the record from the document. The
// pointer refers to this object's own member, so edits through it change the action and it must
// not outlive the action.
DataSourceRecord* TSourceSpecification::GetDataSourceRecord() {
    if (record_.kind == kDefaultDataSourceKind) ResolveDefaultDataSource();
    return &record_;
}

void TSourceSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Data Source] ";
    detail = "";
}

// Returns true when expansion changed the user or the password, meaning the login depends on the
// request. Both texts are filled even without a context, but then unexpanded and with a false
// result.
bool TSourceSpecification::ExpandedLogin(TRequestContext* context, CText& user, CText& password) const {
    GetUser(user);
    GetPassword(password);
    if (context == nullptr) return false;
    // Expansion works in place, so the originals are kept here to compare against afterwards.
    const CText storedUser = user;
    const CText storedPassword = password;
    ExpandMetaTags(*context, user);
    ExpandMetaTags(*context, password);
    return !user.EqualCase(storedUser, true) || !password.EqualCase(storedPassword, true);
}

// Returns a source owned by the caller, or null. The login is checked before anything is created,
// so a refused request opens nothing.
std::unique_ptr<IDataSource> TSourceSpecification::CreateDataSource(TRequestContext* context) {
    if (context == nullptr) return nullptr;
    CText user;
    CText password;
    // A login written out literally passes even with the switch off; only one altered by expansion
    // is refused.
    if (ExpandedLogin(context, user, password) && IsPassThroughDisabled(*context)) {
        context->ReportError(-401, "Pass-Through data source security is not available");
        return nullptr;
    }
    CText host;
    CText database;
    GetHost(host);
    GetDatabase(database);
    const uint32_t kind = GetDataSourceType(true);
    if (kind == 0) {
        context->ReportError(-117, nullptr);
        return nullptr;
    }
    IDataSourceServices* services = GetDataSourceServices();
    if (services == nullptr) return nullptr;
    std::unique_ptr<IDataSource> dataSource;
    // This kind takes four further logins, which are expanded here because ExpandedLogin covers
    // only the user and password. A kind that matches neither branch leaves the pointer null.
    if (kind == FourCC("dal ")) {
        CText dbms;
        CText dbmsUser;
        CText dbmsPassword;
        CText databaseUser;
        CText databasePassword;
        GetDbms(dbms);
        GetDbmsUser(dbmsUser);
        GetDbmsPassword(dbmsPassword);
        GetDatabaseUser(databaseUser);
        GetDatabasePassword(databasePassword);
        for (CText* login : {&dbmsUser, &dbmsPassword, &databaseUser, &databasePassword}) {
            ExpandMetaTags(*context, *login);
        }
        dataSource = services->CreateDalDataSource(context, host, database, dbms, dbmsUser, dbmsPassword,
                                                   databaseUser, databasePassword);
    } else if (kind == FourCC("oci ") || kind == FourCC("odbc")) {
        dataSource = services->CreateDataSource(kind, context, host, database);
    }
    // Sets the expanded login, the same form that MatchesDataSource later compares with GetLogin.
    if (dataSource != nullptr) dataSource->SetLogin(user, password);
    return dataSource;
}

// Tells whether an already open source can serve this action: the kind, the host and the expanded
// login must all agree. For example, if the user's meta-tag expands to "ann" in one request and
// "bob" in the next, the source opened for the first does not match the second.
bool TSourceSpecification::MatchesDataSource(IDataSource* dataSource, TRequestContext* context) {
    const uint32_t kind = GetDataSourceType(true);
    if (dataSource == nullptr || dataSource->GetKindCode() != kind) return false;
    // Only this kind must also have the same database open; for the others a different database
    // does not prevent a match.
    if (kind == FourCC("FMPm")) {
        CText open;
        CText wanted;
        dataSource->GetDatabase(open);
        GetDatabase(wanted);
        if (open != wanted) return false;
    }
    CText user;
    CText password;
    // The context may be null here: ExpandedLogin then returns false, so the second test does not
    // dereference it.
    if (ExpandedLogin(context, user, password) && IsPassThroughDisabled(*context)) return false;
    CText name;
    CText host;
    CText openUser;
    CText openPassword;
    dataSource->GetName(name);
    GetHost(host);
    dataSource->GetLogin(openUser, openPassword);
    return name == host && openUser == user && openPassword == password;
}

// Selects the action's resolved database on the source. A failure goes only to the context, as
// nothing is returned to the caller.
void TSourceSpecification::DataSourceHook(IDataSource* dataSource, TRequestContext* context) {
    if (dataSource == nullptr) return;
    CText database;
    GetDatabase(database);
    const int16_t status = dataSource->SelectDatabase(database);
    if (status != kOk && context != nullptr) context->ReportError(status, record_.database.GetText());
}

// Checks the document pointer as well as the kind, which lets Resolved and GetDataSourceType use
// GetDocument without a test of their own.
bool TSourceSpecification::FollowsDocument() const {
    return record_.kind == kDefaultDataSourceKind && GetDocument() != nullptr;
}

// The logins are the action's own properties only while it has its own data source: one that follows the
// document's shows the document's login, which find and replace reach through the document, and the
// record's stored login is seen by no one.
int16_t TSourceSpecification::NextProperty(int32_t& id, int32_t& row) {
    // The walk goes from the comment through user and password to the results HTML, or straight
    // from the comment to the results HTML when the document is followed. The test must agree with
    // IsValidProperty, or the walk would offer ids that GetProperty refuses.
    switch (id) {
        case action_property::kComment:
            id = FollowsDocument() ? action_property::kResultsHtml : source_property::kUser;
            break;
        case source_property::kUser:
            id = source_property::kPassword;
            break;
        case source_property::kPassword:
            id = action_property::kResultsHtml;
            break;
        default:
            return TQuerySpecification::NextProperty(id, row);
    }
    row = 0;
    return kOk;
}

bool TSourceSpecification::IsValidProperty(int32_t id, int32_t row) {
    if (id == source_property::kUser || id == source_property::kPassword) return !FollowsDocument();
    return TQuerySpecification::IsValidProperty(id, row);
}

// Returns the stored login as it is, with neither the cut at a NUL nor the expansion of meta-tags.
int16_t TSourceSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    CText DataSourceRecord::*login = LoginOfProperty(id);
    if (login == nullptr) return TQuerySpecification::GetProperty(text, id, row);
    // A login that follows the document's is not a property of the action, to read or to change.
    if (FollowsDocument()) return kUnknownProperty;
    text = record_.*login;
    return kOk;
}

// A refused change leaves the stored login untouched, whether the action follows its document or
// the text is unacceptable.
int16_t TSourceSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    CText DataSourceRecord::*login = LoginOfProperty(id);
    if (login == nullptr) return TQuerySpecification::SetProperty(text, id, row);
    if (FollowsDocument()) return kUnknownProperty;
    // The file keeps a login up to its first NUL; one that holds a NUL would not read back.
    const uint32_t length = text.GetCharacterCount();
    // A text of four characters, "ab", NUL and "c", is refused here, whereas SetLogin would keep
    // "ab". The length test lets an empty text through without searching it.
    if (length > 0 && std::memchr(text.GetText(), '\0', length) != nullptr) return kFailed;
    record_.*login = text;
    return kOk;
}

// The base has no record lists. A derived class must override this for its list tags, or reading
// and writing them fails.
const RecordLayout* TSourceSpecification::RecordLayoutFor(uint32_t) const {
    return nullptr;
}

// Fetches the whole item, then decodes it by the layout of its tag. An unknown tag, a failed read
// and bytes that do not decode each give a status other than kOk.
int16_t TSourceSpecification::ReadRecordArray(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length,
                                              CDynamicArray& array) {
    const RecordLayout* layout = RecordLayoutFor(tag);
    if (layout == nullptr) return kFailed;
    CData item;
    const int16_t status = file.ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    const auto* bytes = reinterpret_cast<const uint8_t*>(item.GetData());
    // Records of a previous-version action have the older layout and are converted, not copied.
    RecordUpgrade upgrade;
    // For other formats the upgrade stays empty and the records are decoded in the current layout.
    // The conversion itself is the UpgradeRecord of the derived action, chosen by tag.
    if (GetFormatVersion() == kPreviousVersionFormat) {
        upgrade = [this, tag, layout](uint32_t oldSize, const uint8_t* oldRecord, uint8_t* newRecord) {
            UpgradeRecord(tag, oldSize, oldRecord, layout->size, newRecord);
        };
    }
    return DecodeRecordList(*layout, bytes, item.GetLength(), array, upgrade) ? kOk : kFailed;
}

int16_t TSourceSpecification::WriteRecordArray(TDiskFile& file, uint32_t tag, uint32_t& position,
                                               CSectionMap& map, const CDynamicArray& array) const {
    const RecordLayout* layout = RecordLayoutFor(tag);
    if (layout == nullptr) return kFailed;
    // The encoder writes into a raw buffer, so the size must be computed from the same layout and
    // array that are encoded next.
    std::vector<uint8_t> item(RecordListItemSize(*layout, array));
    EncodeRecordList(*layout, array, item.data());
    return WriteBytesItem(file, tag, position, map, item);
}
