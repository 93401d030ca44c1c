/*
 * Holds the settings of a file action: a mode, five texts and an ordered list of arguments, and
 * maps them to file items and numbered properties. Two lookups, one by item tag and one by
 * property id, return the member to work on, so reading and setting share one path for the plain
 * texts. The mode decides which properties exist, and NextProperty and IsValidProperty must agree
 * on that. The first argument doubles as the store variable property. Other tags and ids go to
 * TQuerySpecification.
 */
#include "model/specs/FileSpecification.h"

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/runtime/DataSourceServices.h"
#include "model/specs/SpecItems.h"

using namespace model_status;
using namespace file_property;

TFileQuerySpecification::TFileQuerySpecification()
    : TQuerySpecification(FourCC("flvt"), sizeof(TFileQuerySpecification)) {}

// Returns null for tags that are not plain texts; ReadItem then tries the mode and the arguments.
// A new text item needs a case here and a line in WriteItems, or it will not survive a save and
// load.
CText* TFileQuerySpecification::TextOfTag(uint32_t tag) {
    switch (tag) {
        case FourCC("flnm"):
            return &fileName;
        case FourCC("acsg"):
            return &access;
        case FourCC("fnvr"):
            return &fileNameVariable;
        case FourCC("mctp"):
            return &macType;
        case FourCC("mccr"):
            return &macCreator;
        default:
            return nullptr;
    }
}

// kStoreVariable has no case because its text is in the argument list and may not exist;
// GetProperty and SetProperty deal with it before calling this.
CText* TFileQuerySpecification::TextOfProperty(int32_t id) {
    switch (id) {
        case kFileName:
            return &fileName;
        case kAccess:
            return &access;
        case kMacType:
            return &macType;
        case kMacCreator:
            return &macCreator;
        case kFileNameVariable:
            return &fileNameVariable;
        default:
            return nullptr;
    }
}

// The three modes that write share the same properties: the Mac type and creator and the file name
// variable, in place of the store variable.
bool TFileQuerySpecification::IsWriteMode() const {
    return mode == file_mode::kWrite || mode == file_mode::kAppend || mode == file_mode::kWriteNew;
}

TQuerySpecification* TFileQuerySpecification::Clone(TQuerySpecification* target) const {
    auto* copy =
        static_cast<TFileQuerySpecification*>(target != nullptr ? target : new TFileQuerySpecification());
    copy->fileName = fileName;
    copy->mode = mode;
    copy->access = access;
    copy->fileNameVariable = fileNameVariable;
    copy->macType = macType;
    copy->macCreator = macCreator;
    // Arguments are appended, so a target passed in must have none, or the copy would hold both
    // sets.
    for (uint32_t i = 0; i < arguments_.GetCount(); ++i) copy->AddArgument(*arguments_.GetAt(i));
    return TQuerySpecification::Clone(copy);
}

bool TFileQuerySpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    // The cast is unchecked, so other must be a file action by the time this runs.
    const auto& file = static_cast<const TFileQuerySpecification&>(other);
    if (!fileName.EqualCase(file.fileName, true) || !access.EqualCase(file.access, true) ||
        !fileNameVariable.EqualCase(file.fileNameVariable, true) || !macType.EqualCase(file.macType, true) ||
        !macCreator.EqualCase(file.macCreator, true) || mode != file.mode ||
        arguments_.GetCount() != file.arguments_.GetCount()) {
        return false;
    }
    // Arguments are compared by position, so the same ones in another order are unequal. The
    // counts already match, which keeps the index in range for both lists.
    for (uint32_t i = 0; i < arguments_.GetCount(); ++i) {
        if (!arguments_.GetAt(i)->EqualCase(*file.arguments_.GetAt(i), true)) return false;
    }
    return true;
}

int16_t TFileQuerySpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (CText* member = TextOfTag(tag)) return ReadTextMember(*file, tag, offset, length, *member);
    if (tag == FourCC("flmd")) {
        int32_t value = 0;
        const int16_t status = file->ReadLong(tag, offset, length, value);
        // The mode is a single character held in a 32-bit item. It changes only after a successful
        // read, so a failed one keeps the earlier mode.
        if (status == kOk) mode = static_cast<char>(value);
        return status;
    }
    // This tag occurs once per argument, and each item adds one at the end, so the order of the
    // items in the file becomes the order of the arguments. An item that can't be read adds
    // nothing, and later arguments move up one place.
    if (tag == FourCC("vbls")) {
        CText argument;
        const int16_t status = ReadTextMember(*file, tag, offset, length, argument);
        if (status == kOk) AddArgument(argument);
        return status;
    }
    return TQuerySpecification::ReadItem(file, tag, offset, length);
}

int16_t TFileQuerySpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteTextItem(*file, FourCC("flnm"), position, *map, fileName));
    // The second argument tells WritesItem whether the mode is kRead. The cast to unsigned char in
    // the write keeps a character above 127 from being stored as a negative number.
    if (WritesItem(FourCC("flmd"), mode == file_mode::kRead))
        status.Note(WriteLongItem(*file, FourCC("flmd"), position, *map, static_cast<unsigned char>(mode)));
    // Every argument is written, an empty one as its NUL alone, so that each keeps its place on the next
    // load.
    for (uint32_t i = 0; i < arguments_.GetCount(); ++i) {
        const CText& argument = *arguments_.GetAt(i);
        // With arguments "a", "" and "b", the middle one is written as a single zero byte, so "b"
        // is still the third after loading.
        status.Note(argument.IsEmpty() ? WriteBytesItem(*file, FourCC("vbls"), position, *map, {0})
                                       : WriteTextItem(*file, FourCC("vbls"), position, *map, argument));
    }
    status.Note(WriteTextItem(*file, FourCC("acsg"), position, *map, access));
    status.Note(WriteTextItem(*file, FourCC("fnvr"), position, *map, fileNameVariable));
    status.Note(WriteTextItem(*file, FourCC("mctp"), position, *map, macType));
    status.Note(WriteTextItem(*file, FourCC("mccr"), position, *map, macCreator));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

bool TFileQuerySpecification::MatchesDataSource(IDataSource* dataSource, TRequestContext*) {
    // A file action works without a data source, so only the absence of one is a match.
    return dataSource == nullptr;
}

std::unique_ptr<IQueryGenerator> TFileQuerySpecification::CreateGenerator(TRequestContext* context,
                                                                          IDataSource* dataSource) {
    IDataSourceServices* services = GetDataSourceServices();
    // Without services there is no generator, and the caller gets null.
    if (services == nullptr) return nullptr;
    return services->CreateFileGenerator(context, this, dataSource);
}

void TFileQuerySpecification::GetLabel(CText& label, CText& detail) const {
    label = "[File Action] ";
    detail = "";
}

// The walk depends on the mode. Delete visits only the file name. The writing modes visit file
// name, access, Mac type, Mac creator and file name variable. Other modes visit file name, access
// and store variable. At the end it returns kFailed and leaves id and row unchanged.
int16_t TFileQuerySpecification::NextProperty(int32_t& id, int32_t& row) {
    int32_t next = 0;
    switch (id) {
        case action_property::kErrorHtml:
            next = kFileName;
            break;
        case kFileName:
            if (mode == file_mode::kDelete) return kFailed;
            next = kAccess;
            break;
        case kAccess:
            // The one branch between the two walks; the store variable and the writing properties
            // are never both visited.
            next = IsWriteMode() ? kMacType : kStoreVariable;
            break;
        case kMacType:
            next = kMacCreator;
            break;
        case kMacCreator:
            next = kFileNameVariable;
            break;
        case kStoreVariable:
        case kFileNameVariable:
            return kFailed;
        default:
            return TQuerySpecification::NextProperty(id, row);
    }
    id = next;
    row = 0;
    return kOk;
}

// The properties the mode's walk visits; the others are not the action's to find or replace in.
bool TFileQuerySpecification::IsValidProperty(int32_t id, int32_t row) {
    // These cases mirror the walk in NextProperty, so a change to one needs the same change in the
    // other. An id that is walked but not valid here would be refused by GetProperty and
    // SetProperty.
    switch (id) {
        case kFileName:
            return true;
        case kAccess:
            return mode != file_mode::kDelete;
        case kMacType:
        case kMacCreator:
        case kFileNameVariable:
            return IsWriteMode();
        case kStoreVariable:
            return mode != file_mode::kDelete && !IsWriteMode();
        default:
            return TQuerySpecification::IsValidProperty(id, row);
    }
}

int16_t TFileQuerySpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (id < kFileName || id > kFileNameVariable) return TQuerySpecification::GetProperty(text, id, row);
    // A known id is also refused when the mode has no use for it, such as the Mac type in a delete
    // action, even if the member holds a text.
    if (!IsValidProperty(id, row)) return kUnknownProperty;
    if (id == kStoreVariable) {
        const CText* argument = GetArgument(0);
        // Without arguments the property reads as an empty text and not as an error, so the walk
        // can visit it in a new action.
        text = argument != nullptr ? *argument : CText();
        return kOk;
    }
    // The lookup is dereferenced without a test, so a text property added to this id range needs a
    // case in TextOfProperty as well as in IsValidProperty.
    text = *TextOfProperty(id);
    return kOk;
}

int16_t TFileQuerySpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (id < kFileName || id > kFileNameVariable) return TQuerySpecification::SetProperty(text, id, row);
    // Refusing the id before any change means a replace cannot alter a text that the current mode
    // hides.
    if (!IsValidProperty(id, row)) return kUnknownProperty;
    if (id == kStoreVariable) {
        // Replaces only the first argument and leaves later ones alone. An empty text clears an
        // existing argument without removing it, so the others keep their positions.
        if (CText* argument = GetArgument(0)) {
            *argument = text;
        } else if (!text.IsEmpty()) {
            AddArgument(text);  // without an argument the property shows an empty text
        }
    } else {
        *TextOfProperty(id) = text;
    }
    return kOk;
}
