/*
 * Describes one outgoing message as eight texts and leaves the sending to objects obtained from
 * the data source services. A table of member pointers drives copying, comparing, reading, writing
 * and the numbered properties, so the texts are handled alike in all of them. Running the action
 * takes a data source, either new or one that matches by kind, and a generator that is given this
 * action.
 */
#include "model/specs/MailSpecification.h"

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/runtime/DataSourceInterface.h"
#include "model/runtime/DataSourceServices.h"
#include "model/specs/SpecItems.h"

using namespace model_status;
using namespace mail_property;

namespace {
constexpr uint32_t kMailDataSourceKind = FourCC("EMAL");
}

// A row added here is at once copied, compared, stored and, with a property id, searched; the
// array size must grow with it. Tags have four characters, so the shorter ones are filled with
// spaces. Server and port have property 0 and stay out of find and replace.
const TEmailSpecification::Member TEmailSpecification::kMembers[8] = {
    {FourCC("srvr"), 0, &TEmailSpecification::server},
    {FourCC("port"), 0, &TEmailSpecification::port},
    {FourCC("from"), kFrom, &TEmailSpecification::from},
    {FourCC("to  "), kTo, &TEmailSpecification::to},
    {FourCC("cc  "), kCc, &TEmailSpecification::cc},
    {FourCC("bcc "), kBcc, &TEmailSpecification::bcc},
    {FourCC("subj"), kSubject, &TEmailSpecification::subject},
    {FourCC("body"), kBody, &TEmailSpecification::body},
};

TEmailSpecification::TEmailSpecification()
    : TQuerySpecification(FourCC("mail"), sizeof(TEmailSpecification)) {}

CText* TEmailSpecification::TextOfTag(uint32_t tag) {
    for (const Member& member : kMembers) {
        if (member.tag == tag) return &(this->*member.text);
    }
    return nullptr;
}

CText* TEmailSpecification::TextOfProperty(int32_t id) {
    for (const Member& member : kMembers) {
        // Without the test for 0, an id of 0 would match the server row.
        if (member.property != 0 && member.property == id) return &(this->*member.text);
    }
    return nullptr;
}

TQuerySpecification* TEmailSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TEmailSpecification*>(target != nullptr ? target : new TEmailSpecification());
    for (const Member& member : kMembers) copy->*member.text = this->*member.text;
    return TQuerySpecification::Clone(copy);
}

// The base comparison runs first because the cast is valid only when other is a Mail action too.
bool TEmailSpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    const auto& mail = static_cast<const TEmailSpecification&>(other);
    for (const Member& member : kMembers) {
        if (!(this->*member.text).EqualCase(mail.*member.text, true)) return false;
    }
    return true;
}

int16_t TEmailSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (CText* member = TextOfTag(tag)) return ReadTextMember(*file, tag, offset, length, *member);
    return TQuerySpecification::ReadItem(file, tag, offset, length);
}

int16_t TEmailSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    for (const Member& member : kMembers) {
        status.Note(WriteTextItem(*file, member.tag, position, *map, this->*member.text));
    }
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

// Null when there are no services, so the caller must be ready for it. Server and port are not
// passed here; the generator can read them from the action it is given.
std::unique_ptr<IDataSource> TEmailSpecification::CreateDataSource(TRequestContext* context) {
    IDataSourceServices* services = GetDataSourceServices();
    if (services == nullptr) return nullptr;
    return services->CreateEmailDataSource(context, CText(), CText());
}

// Only the kind is compared, not the server, so a data source made for one Mail action also
// matches another.
bool TEmailSpecification::MatchesDataSource(IDataSource* dataSource, TRequestContext*) {
    return dataSource != nullptr && dataSource->GetKindCode() == kMailDataSourceKind;
}

std::unique_ptr<IQueryGenerator> TEmailSpecification::CreateGenerator(TRequestContext* context,
                                                                      IDataSource* dataSource) {
    IDataSourceServices* services = GetDataSourceServices();
    if (services == nullptr) return nullptr;
    return services->CreateEmailGenerator(context, this, dataSource);
}

void TEmailSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Mail Action] ";
    detail = "";
}

// From the error HTML the ids run from 170 to 175, and kFailed after the body ends the series.
// Adding one relies on the constants being consecutive.
int16_t TEmailSpecification::NextProperty(int32_t& id, int32_t& row) {
    if (id == action_property::kErrorHtml || (id >= kFrom && id < kBody)) {
        id = id == action_property::kErrorHtml ? kFrom : id + 1;
        row = 0;
        return kOk;
    }
    if (id == kBody) return kFailed;
    return TQuerySpecification::NextProperty(id, row);
}

// The row is not looked at for the message texts; only the base class gets to judge it.
bool TEmailSpecification::IsValidProperty(int32_t id, int32_t row) {
    return TextOfProperty(id) != nullptr || TQuerySpecification::IsValidProperty(id, row);
}

int16_t TEmailSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    const CText* member = TextOfProperty(id);
    if (member == nullptr) return TQuerySpecification::GetProperty(text, id, row);
    text = *member;
    return kOk;
}

int16_t TEmailSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    CText* member = TextOfProperty(id);
    if (member == nullptr) return TQuerySpecification::SetProperty(text, id, row);
    *member = text;
    return kOk;
}
