/*
 * Holds the description of a call to a Java server and connects it to the file format, the
 * property editor and the runtime. The arguments are separately allocated texts, and every change
 * to the list goes through CopyTexts, so two actions never share one and none is null. ReadItem
 * and WriteItems use the same tags and pass whatever they don't know to the base class. The
 * property methods all find their text through TextProperty. At run time the data source and the
 * generator both come from the data source services, and are null when there are none.
 */
#include "model/specs/JavaSpecification.h"

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/runtime/DataSourceInterface.h"
#include "model/runtime/DataSourceServices.h"
#include "model/runtime/QueryGenerator.h"

using namespace model_status;
using namespace java_property;

namespace {

constexpr uint32_t kJavaDataSourceKind = FourCC("java");

// Copies every text; a missing text becomes an empty one, so the arguments never hold a null.
void CopyTexts(const CTextArray& from, CTextArray& to) {
    // The target is emptied before the source is read, so the two must be different arrays;
    // copying a list onto itself would lose it.
    to.DeleteAll();
    for (uint32_t i = 0; i < from.GetCount(); ++i) {
        const CText* text = from.GetAt(i);
        to.Add(text != nullptr ? new CText(*text) : new CText());
    }
}

// Compares position by position, so the same texts in another order are unequal. The elements are
// used without a null check, which relies on CopyTexts having filled both lists.
bool TextsEqualExactly(const CTextArray& a, const CTextArray& b) {
    if (a.GetCount() != b.GetCount()) return false;
    for (uint32_t i = 0; i < a.GetCount(); ++i) {
        if (!a.GetAt(i)->EqualCase(*b.GetAt(i), true)) return false;
    }
    return true;
}

}  // namespace

TJavaQuerySpecification::TJavaQuerySpecification()
    : TQuerySpecification(FourCC("jvvt"), sizeof(TJavaQuerySpecification)) {}

TJavaQuerySpecification::~TJavaQuerySpecification() {
    // The array holds pointers to texts allocated by CopyTexts, and they are released here.
    arguments_.DeleteAll();
}

void TJavaQuerySpecification::GetArguments(CTextArray& arguments) const {
    CopyTexts(arguments_, arguments);
}

void TJavaQuerySpecification::SetArguments(const CTextArray& arguments) {
    CopyTexts(arguments, arguments_);
}

TQuerySpecification* TJavaQuerySpecification::Clone(TQuerySpecification* target) const {
    auto* copy =
        static_cast<TJavaQuerySpecification*>(target != nullptr ? target : new TJavaQuerySpecification());
    copy->kind_ = kind_;
    copy->className_ = className_;
    copy->host_ = host_;
    copy->port_ = port_;
    // The clone gets texts of its own; sharing the pointers would have both destructors delete the
    // same objects.
    CopyTexts(arguments_, copy->arguments_);
    return TQuerySpecification::Clone(copy);
}

bool TJavaQuerySpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    const auto& java = static_cast<const TJavaQuerySpecification&>(other);
    return kind_ == java.kind_ && host_.EqualCase(java.host_, true) && port_.EqualCase(java.port_, true) &&
           className_.EqualCase(java.className_, true) && TextsEqualExactly(arguments_, java.arguments_);
}

int16_t TJavaQuerySpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    CText* text = nullptr;
    switch (tag) {
        case FourCC("argu"): {
            CTextArray arguments;
            const int16_t status = file->ReadTextArray(tag, offset, length, arguments);
            // The arguments are replaced only after a successful read, so a failed one leaves the
            // former list in place.
            if (status == kOk) CopyTexts(arguments, arguments_);
            // The texts read from the file are released on success and failure alike, as CopyTexts
            // has made its own.
            arguments.DeleteAll();
            return status;
        }
        case FourCC("type"): {
            int32_t kind = 0;
            const int16_t status = file->ReadLong(tag, offset, length, kind);
            // The file holds a signed 32-bit number; the cast here and the opposite one in
            // WriteItems keep the bits of the code unchanged.
            if (status == kOk) kind_ = static_cast<uint32_t>(kind);
            return status;
        }
        case FourCC("host"):
            text = &host_;
            break;
        case FourCC("name"):
            text = &className_;
            break;
        case FourCC("port"):
            text = &port_;
            break;
        default:
            return TQuerySpecification::ReadItem(file, tag, offset, length);
    }
    // Host, class name and port share this read through the pointer chosen above. Reading into a
    // local text keeps the member as it was when the read fails.
    CText value;
    const int16_t status = file->ReadText(tag, offset, length, value);
    if (status == kOk) *text = value;
    return status;
}

int16_t TJavaQuerySpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteTextItem(*file, FourCC("name"), position, *map, className_));
    status.Note(WriteTextItem(*file, FourCC("host"), position, *map, host_));
    status.Note(WriteTextItem(*file, FourCC("port"), position, *map, port_));
    // The second argument tells whether the value equals that of a new action, here a Java class;
    // for the argument list below it is an empty list.
    if (WritesItem(FourCC("type"), kind_ == kJavaClassKind))
        status.Note(WriteLongItem(*file, FourCC("type"), position, *map, static_cast<int32_t>(kind_)));
    if (WritesItem(FourCC("argu"), arguments_.GetCount() == 0)) {
        uint32_t written = 0;
        status.Note(file->WriteTextArray(FourCC("argu"), position, written, arguments_));
        // The map needs the start of the item, so it is filled before the position moves on. With
        // position 200 and 40 bytes written, the entry says 200 and length 40, and the next item
        // starts at 240.
        map->Add(FourCC("argu"), position, written);
        position += written;
    }
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

std::unique_ptr<IDataSource> TJavaQuerySpecification::CreateDataSource(TRequestContext* context) {
    IDataSourceServices* services = GetDataSourceServices();
    return services != nullptr ? services->CreateJavaDataSource(context) : nullptr;
}

bool TJavaQuerySpecification::MatchesDataSource(IDataSource* dataSource, TRequestContext*) {
    return dataSource != nullptr && dataSource->GetKindCode() == kJavaDataSourceKind;
}

std::unique_ptr<IQueryGenerator> TJavaQuerySpecification::CreateGenerator(TRequestContext* context,
                                                                          IDataSource* dataSource) {
    IDataSourceServices* services = GetDataSourceServices();
    return services != nullptr ? services->CreateJavaGenerator(context, this, dataSource) : nullptr;
}

void TJavaQuerySpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Java External Action] ";
    detail = "";
}

// Steps from the base class's error HTML through host, port and class name to the arguments. With
// two arguments the order is (120, 0), (121, 0), (122, 0), (123, 1), (123, 2), and the next call
// returns kFailed, leaving id and row as they were. Without arguments it ends after the class
// name.
int16_t TJavaQuerySpecification::NextProperty(int32_t& id, int32_t& row) {
    const auto argumentCount = static_cast<int32_t>(arguments_.GetCount());
    switch (id) {
        case action_property::kErrorHtml:
            id = kHost;
            row = 0;
            return kOk;
        case kHost:
        case kPort:
            ++id;
            row = 0;
            return kOk;
        case kClassName:
        case kArgument: {
            const int32_t next = id == kClassName ? 1 : row + 1;
            if (next > argumentCount) return kFailed;
            id = kArgument;
            row = next;
            return kOk;
        }
        default:
            return TQuerySpecification::NextProperty(id, row);
    }
}

// Returns the member itself, not a copy, so SetProperty can write through it. Rows count from 1
// and the array from 0: row 1 is element 0, and with three arguments rows 0 and 4 give null. The
// other properties ignore the row.
CText* TJavaQuerySpecification::TextProperty(int32_t id, int32_t row) {
    switch (id) {
        case kHost:
            return &host_;
        case kPort:
            return &port_;
        case kClassName:
            return &className_;
        case kArgument:
            return row >= 1 && row <= static_cast<int32_t>(arguments_.GetCount())
                       ? arguments_.GetAt(static_cast<uint32_t>(row - 1))
                       : nullptr;
        default:
            return nullptr;
    }
}

bool TJavaQuerySpecification::IsValidProperty(int32_t id, int32_t row) {
    // The range test relies on the four ids being consecutive, 120 to 123; a new property needs a
    // number next to them and a case in TextProperty.
    if (id >= kHost && id <= kArgument) return TextProperty(id, row) != nullptr;
    return TQuerySpecification::IsValidProperty(id, row);
}

int16_t TJavaQuerySpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (id < kHost || id > kArgument) return TQuerySpecification::GetProperty(text, id, row);
    const CText* member = TextProperty(id, row);
    if (member == nullptr) return kUnknownProperty;
    text = *member;
    return kOk;
}

int16_t TJavaQuerySpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (id < kHost || id > kArgument) return TQuerySpecification::SetProperty(text, id, row);
    CText* member = TextProperty(id, row);
    // An argument can be replaced but not added this way: a row past the end is refused and the
    // count stays the same.
    if (member == nullptr) return kUnknownProperty;
    *member = text;
    return kOk;
}
