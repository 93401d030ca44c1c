/*
 * Holds the three texts of the Direct DBMS action, namely the SQL, the maximum matches and the
 * start row, on top of what the source specification keeps. ReadItem picks the text by item tag
 * and TextMember picks it by property id; whatever matches neither goes to the base class. The
 * numeric settings stay text throughout and are neither parsed nor checked here.
 */
#include "model/specs/DirectDbmsSpecification.h"

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/runtime/DataSourceServices.h"

using namespace model_status;

TCustomSpecification::TCustomSpecification()
    : TSourceSpecification(FourCC("cust"), sizeof(TCustomSpecification)) {}

TQuerySpecification* TCustomSpecification::Clone(TQuerySpecification* target) const {
    if (target == nullptr) target = new TCustomSpecification();
    // A target of another class skips these three texts, yet the base still copies its own part
    // into it.
    if (auto* custom = dynamic_cast<TCustomSpecification*>(target)) {
        custom->sql_ = sql_;
        custom->maxMatches_ = maxMatches_;
        custom->startRow_ = startRow_;
    }
    return TSourceSpecification::Clone(target);
}

bool TCustomSpecification::IsEqual(const TQuerySpecification& other) const {
    const auto* custom = dynamic_cast<const TCustomSpecification*>(&other);
    // The texts must match exactly, letter case included. Numbers are compared as text too, so a
    // start row of "1" differs from "01".
    return custom != nullptr && TSourceSpecification::IsEqual(other) && sql_.EqualCase(custom->sql_, true) &&
           startRow_.EqualCase(custom->startRow_, true) && maxMatches_.EqualCase(custom->maxMatches_, true);
}

int16_t TCustomSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    CText* member = tag == FourCC("cust")   ? &sql_
                    : tag == FourCC("maxm") ? &maxMatches_
                    : tag == FourCC("strr") ? &startRow_
                                            : nullptr;
    if (member == nullptr) return TSourceSpecification::ReadItem(file, tag, offset, length);
    // The text is read into a local first, so a failed read leaves the member with its earlier
    // content.
    CText text;
    const int16_t status = file->ReadText(tag, offset, length, text);
    if (status == kOk) *member = text;
    return status;
}

int16_t TCustomSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    // The tags must stay the ones ReadItem looks for, or a saved text would not find its member on
    // loading.
    status.Note(WriteTextItem(*file, FourCC("cust"), position, *map, sql_));
    status.Note(WriteTextItem(*file, FourCC("maxm"), position, *map, maxMatches_));
    status.Note(WriteTextItem(*file, FourCC("strr"), position, *map, startRow_));
    status.Note(TSourceSpecification::WriteItems(file, position, map));
    return status.Get();
}

std::unique_ptr<IQueryGenerator> TCustomSpecification::CreateGenerator(TRequestContext* context,
                                                                       IDataSource* dataSource) {
    IDataSourceServices* services = GetDataSourceServices();
    return services != nullptr ? services->CreateCustomGenerator(context, this, dataSource) : nullptr;
}

void TCustomSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Direct DBMS Action] ";
    detail = "";
}

void TCustomSpecification::SetSql(const CText* text) {
    // Null means no change; an empty text is what clears the SQL.
    if (text != nullptr) sql_ = *text;
}

void TCustomSpecification::SetMaxMatches(const CText* text) {
    if (text != nullptr) maxMatches_ = *text;
}

// The one place that ties property ids to members. Validity, reading and writing all go through
// it, so a new text property is added here and in NextProperty.
CText* TCustomSpecification::TextMember(int32_t id) {
    switch (id) {
        case custom_property::kSql:
            return &sql_;
        case custom_property::kMaxMatches:
            return &maxMatches_;
        case custom_property::kStartRow:
            return &startRow_;
        default:
            return nullptr;
    }
}

int16_t TCustomSpecification::NextProperty(int32_t& id, int32_t& row) {
    const int16_t status = TSourceSpecification::NextProperty(id, row);
    // Once the base properties are used up the walk moves to the SQL, even when it is empty. These
    // properties belong to no row, so row is set to 0.
    if (status == kFailed) {
        id = custom_property::kSql;
        row = 0;
        return kOk;
    }
    if (status != kUnknownProperty) return status;
    if (id == custom_property::kStartRow) return kFailed;
    if (id != custom_property::kSql && id != custom_property::kMaxMatches) return kUnknownProperty;
    // Counting up works only while kSql, kMaxMatches and kStartRow are consecutive numbers in this
    // order; kStartRow has already ended the walk above.
    ++id;
    row = 0;
    return kOk;
}

bool TCustomSpecification::IsValidProperty(int32_t id, int32_t row) {
    // The row is ignored for the three texts: any row number is accepted with their ids.
    return TextMember(id) != nullptr || TSourceSpecification::IsValidProperty(id, row);
}

int16_t TCustomSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    const CText* member = TextMember(id);
    if (member == nullptr) return TSourceSpecification::GetProperty(text, id, row);
    text = *member;
    return kOk;
}

// Unlike the fixed fields of a value record, these texts are assigned whole, so no length is
// tested and an own id gives kOk.
int16_t TCustomSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    CText* member = TextMember(id);
    if (member == nullptr) return TSourceSpecification::SetProperty(text, id, row);
    *member = text;
    return kOk;
}
