/*
 * Moves the description of an insert form between memory, an archive and the builder's
 * specification. CFormInfo owns the columns and handles the form texts, while each
 * CNRFormColumnInfo converts itself; an archive nests a column's items inside it, but a
 * specification holds them in a separate flat array tied to the columns by name. Archive loading
 * reads into temporaries and replaces the object only when everything was read. The specification
 * path carries KeptFields along with the texts, so that what was read from a record is at hand
 * when it is written again.
 */
#include "builders/FormInfo.h"

#include "browser/common/Archive.h"
#include "builders/BuilderActions.h"
#include "builders/ModelTexts.h"
#include "builders/PageInfo.h"
#include "builders/resources/BuilderIds.h"
#include "controls/RecordFields.h"
#include "model/FourCC.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "shell/WindowUtilities.h"
#include "shell/services/SnippetServices.h"

namespace {

constexpr uint16_t kArchiveSchema = 1;
constexpr char kColumnClass[] = "CNRFormColumnInfo";
constexpr char kValueClass[] = "CFieldValue";
// Built-in builder templates of the insert form.
constexpr int32_t kFormFooterSnippet = 6300;
constexpr int32_t kFormHeaderSnippet = 6301;
constexpr int32_t kResponseSnippet = 6302;

// Reads the 16 bits unsigned and converts them, the reverse of the cast on writing: -1 is stored
// as 65535 and comes back as -1. On failure value is unchanged.
bool ReadInt16(CArchive& archive, int16_t& value) {
    uint16_t raw = 0;
    if (!archive.ReadUInt16(raw)) return false;
    value = static_cast<int16_t>(raw);
    return true;
}

// Flags read from a record are set when greater than 0.
int32_t Flag(int32_t stored) {
    // A stored 1 or 5 gives 1, while 0 and -1 give 0.
    return stored > 0 ? 1 : 0;
}

// Writes the count, then a class tag before each item. Loading expects the same sequence and
// replaces values only after the last item was read, so a failure leaves the list as it was.
bool SerializeValues(CArchive& archive, CFieldValueList& values) {
    if (archive.IsStoring()) {
        archive.WriteCount(static_cast<uint32_t>(values.size()));
        for (CFieldValue& value : values) {
            archive.WriteObjectTag(kValueClass, kArchiveSchema);
            value.Serialize(archive);
        }
        return true;
    }
    uint32_t count = 0;
    if (!archive.ReadCount(count, 1)) return false;
    CFieldValueList loaded;
    for (uint32_t i = 0; i < count; ++i) {
        CFieldValue value;
        if (!archive.ReadObjectTag(kValueClass, kArchiveSchema) || !value.Serialize(archive)) return false;
        loaded.append(value);
    }
    values = loaded;
    return true;
}

}  // namespace

void PageFormatToRecord(const CPageFormat& format, PageFormatRecord& record) {
    format.stored.Write(record, &PageFormatRecord::borderWidth, format.border);
    format.stored.Write(record, &PageFormatRecord::cellSpacing, format.cellSpacing);
    format.stored.Write(record, &PageFormatRecord::cellPadding, format.cellPadding);
    format.stored.Write(record, &PageFormatRecord::backgroundColour, format.backgroundColour);
    format.stored.Write(record, &PageFormatRecord::borderColour, format.borderColour);
}

void PageFormatFromRecord(const PageFormatRecord& record, CPageFormat& format) {
    // A fresh KeptFields takes the reads and then replaces the old one, so nothing kept from an
    // earlier record survives.
    KeptFields stored;
    format.border = stored.Read(record, &PageFormatRecord::borderWidth);
    format.cellSpacing = stored.Read(record, &PageFormatRecord::cellSpacing);
    format.cellPadding = stored.Read(record, &PageFormatRecord::cellPadding);
    format.backgroundColour = stored.Read(record, &PageFormatRecord::backgroundColour);
    format.borderColour = stored.Read(record, &PageFormatRecord::borderColour);
    format.stored = std::move(stored);
}

// One method serves both directions, and the calls pass no field names, so only the order tells
// the fields apart. A field added to the writes must be added at the same place in the reads.
bool CNRFormColumnInfo::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteString(GetColumnName());
        archive.WriteInt32(GetTypeCode());
        archive.WriteString(GetTableName());
        archive.WriteString(GetQualifier());
        archive.WriteInt32(length);
        archive.WriteInt32(userEnters);
        archive.WriteInt32(required);
        archive.WriteUInt16(static_cast<uint16_t>(fixedValueKind));
        archive.WriteString(fixedValue);
        archive.WriteUInt16(static_cast<uint16_t>(fieldType));
        archive.WriteString(title);
        checkboxValues.Serialize(archive);
        textOptions.Serialize(archive);
        return SerializeValues(archive, values);
    }
    QString column, table, qualifier;
    int32_t typeCode = 0;
    // The final assignment takes over every member of loaded, so storedFields, which the archive
    // does not hold, ends up empty and the column no longer has bytes kept from a record.
    CNRFormColumnInfo loaded;
    if (!archive.ReadString(column) || !archive.ReadInt32(typeCode) || !archive.ReadString(table) ||
        !archive.ReadString(qualifier) || !archive.ReadInt32(loaded.length) ||
        !archive.ReadInt32(loaded.userEnters) || !archive.ReadInt32(loaded.required) ||
        !ReadInt16(archive, loaded.fixedValueKind) || !archive.ReadString(loaded.fixedValue) ||
        !ReadInt16(archive, loaded.fieldType) || !archive.ReadString(loaded.title) ||
        !loaded.checkboxValues.Serialize(archive) || !loaded.textOptions.Serialize(archive) ||
        !SerializeValues(archive, loaded.values))
        return false;
    loaded.SetStoredNames(column, table, qualifier);
    loaded.SetTypeCode(typeCode);
    *this = loaded;
    return true;
}

void CNRFormColumnInfo::ToRecord(InsertColumnRecord& record) const {
    // StoreToSpec hands in a record without initialising it; this gives the members not set below
    // a defined value.
    record = InsertColumnRecord{};
    storedFields.Write(record, &InsertColumnRecord::column, GetColumnName());
    record.typeCode = static_cast<uint32_t>(GetTypeCode());
    storedFields.Write(record, &InsertColumnRecord::table, GetTableName());
    storedFields.Write(record, &InsertColumnRecord::qualifier, GetQualifier());
    storedFields.Write(record, &InsertColumnRecord::fixedValue, fixedValue);
    storedFields.Write(record, &InsertColumnRecord::label, title);
    record.columnSize = length;
    record.onForm = userEnters;
    record.required = required;
    record.valueSource = fixedValueKind;
    record.fieldType = fieldType;
    // The text options go by other names in the record: scrolling is multiLine and height is rows.
    // The column's items have no place here; StoreToSpec writes them to their own array.
    record.multiLine = textOptions.scrolling;
    record.width = textOptions.width;
    record.maxLength = textOptions.maxLength;
    record.rows = textOptions.height;
    storedFields.Write(record, &InsertColumnRecord::defaultText, textOptions.defaultValue);
    storedFields.Write(record, &InsertColumnRecord::checkedValue, checkboxValues.checkedValue);
    record.checkedByDefault = checkboxValues.initiallyChecked;
}

// Leaves values alone, since the items come from records of their own; LoadFromSpec adds them
// afterwards.
void CNRFormColumnInfo::FromRecord(const InsertColumnRecord& record) {
    KeptFields stored;
    const QString column = stored.Read(record, &InsertColumnRecord::column);
    const QString table = stored.Read(record, &InsertColumnRecord::table);
    SetStoredNames(column, table, stored.Read(record, &InsertColumnRecord::qualifier));
    SetTypeCode(static_cast<int32_t>(record.typeCode));
    fixedValue = stored.Read(record, &InsertColumnRecord::fixedValue);
    title = stored.Read(record, &InsertColumnRecord::label);
    length = record.columnSize;
    userEnters = Flag(record.onForm);
    required = Flag(record.required);
    fixedValueKind = static_cast<int16_t>(record.valueSource);
    fieldType = static_cast<int16_t>(record.fieldType);
    textOptions.scrolling = Flag(record.multiLine);
    textOptions.width = static_cast<int16_t>(record.width);
    textOptions.maxLength = record.maxLength;
    textOptions.height = static_cast<int16_t>(record.rows);
    textOptions.defaultValue = stored.Read(record, &InsertColumnRecord::defaultText);
    checkboxValues.checkedValue = stored.Read(record, &InsertColumnRecord::checkedValue);
    checkboxValues.initiallyChecked = Flag(record.checkedByDefault);
    // Moved in last, when every text has been read through it; ToRecord needs it to write unedited
    // texts back as they were.
    storedFields = std::move(stored);
}

void InitializeFieldDefaults(CNRFormColumnInfo& column) {
    GetFieldTitle(column.GetTableName(), column.GetColumnName(), column.title);
    // The title made from the name is used only when the title is still empty: order_date then
    // becomes Order date.
    if (column.title.isEmpty()) column.title = TitleFromColumnName(column.GetColumnName());
    // Needs the column's length already set, because text types take their width and maximum from
    // it.
    ApplyTypeDefaults(column.GetTypeCode(), column.length, column.fieldType, column.textOptions);
    // ApplyTypeDefaults makes a bool column radio buttons but gives it no items, so the two
    // choices are set here. The assignment replaces the list, so a second call adds no duplicates.
    if (static_cast<uint32_t>(column.GetTypeCode()) == FourCC("bool")) {
        column.values = {
            CFieldValue(LoadResourceString(BuilderIds::IDS_FORM_BOOL_TRUE), QStringLiteral("1")),
            CFieldValue(LoadResourceString(BuilderIds::IDS_FORM_BOOL_FALSE), QStringLiteral("0"))};
    }
}

CFormInfo::CFormInfo(const ISnippetView* snippets) {
    headerHtml = SnippetText(snippets, kFormHeaderSnippet);
    footerHtml = SnippetText(snippets, kFormFooterSnippet);
    responseHtml = SnippetText(snippets, kResponseSnippet);
}

bool CFormInfo::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteUInt16(static_cast<uint16_t>(formFormat));
        // The footer goes before the header, and loading reads them in that order; swapping them
        // on one side alone would exchange the two texts without any error.
        archive.WriteString(footerHtml);
        archive.WriteString(headerHtml);
        archive.WriteString(responseHtml);
        buttonTitles.Serialize(archive);
        archive.WriteCount(static_cast<uint32_t>(columns.size()));
        for (const auto& column : columns) {
            archive.WriteObjectTag(kColumnClass, kArchiveSchema);
            column->Serialize(archive);
        }
        return true;
    }
    int16_t format = 0;
    QString footer, header, response;
    CFormButtonTitles titles;
    uint32_t count = 0;
    if (!ReadInt16(archive, format) || !archive.ReadString(footer) || !archive.ReadString(header) ||
        !archive.ReadString(response) || !titles.Serialize(archive) || !archive.ReadCount(count, 1))
        return false;
    // Columns gather here so that a failed read in, say, the third of five drops all the new ones
    // and keeps the form's current columns.
    std::vector<std::unique_ptr<CNRFormColumnInfo>> loaded;
    for (uint32_t i = 0; i < count; ++i) {
        auto column = std::make_unique<CNRFormColumnInfo>();
        if (!archive.ReadObjectTag(kColumnClass, kArchiveSchema) || !column->Serialize(archive)) return false;
        loaded.push_back(std::move(column));
    }
    // No read follows from here on, so the form changes as a whole. pageFormat is not in the
    // archive and keeps its value.
    formFormat = format;
    footerHtml = footer;
    headerHtml = header;
    responseHtml = response;
    buttonTitles = titles;
    columns = std::move(loaded);
    return true;
}

void CFormInfo::StoreToSpec(TInsertGroupSpecification& specification) const {
    StoreModelText(headerHtml, specification, &TInsertGroupSpecification::GetHeaderHtml,
                   &TInsertGroupSpecification::SetHeaderHtml);
    StoreModelText(footerHtml, specification, &TInsertGroupSpecification::GetFooterHtml,
                   &TInsertGroupSpecification::SetFooterHtml);
    StoreModelText(responseHtml, specification, &TInsertGroupSpecification::GetResponseHtml,
                   &TInsertGroupSpecification::SetResponseHtml);
    StoreModelText(buttonTitles.submitTitle, specification, &TInsertGroupSpecification::GetSubmitTitle,
                   &TInsertGroupSpecification::SetSubmitTitle);
    StoreModelText(buttonTitles.resetTitle, specification, &TInsertGroupSpecification::GetResetTitle,
                   &TInsertGroupSpecification::SetResetTitle);
    PageFormatRecord format{};
    PageFormatToRecord(pageFormat, format);
    specification.SetPageFormat(format);

    TInsertColumnInfoArray records;
    // Items of all columns share one array, in column order and then item order: columns with 2
    // and 3 items give 5 records.
    TFieldValueInfoArray valueRecords;
    for (const auto& column : columns) {
        InsertColumnRecord record;
        column->ToRecord(record);
        records.Add(record);
        for (const CFieldValue& value : column->values) {
            InsertFieldValueRecord valueRecord{};
            FieldValueTexts(value, column->GetColumnName(), valueRecord);
            valueRecord.selected = value.selected;
            valueRecords.Add(valueRecord);
        }
    }
    specification.SetColumns(&records);
    specification.SetFieldValues(&valueRecords);
}

void CFormInfo::LoadFromSpec(const TInsertGroupSpecification& specification) {
    headerHtml = LoadModelText(specification, &TInsertGroupSpecification::GetHeaderHtml);
    footerHtml = LoadModelText(specification, &TInsertGroupSpecification::GetFooterHtml);
    responseHtml = LoadModelText(specification, &TInsertGroupSpecification::GetResponseHtml);
    buttonTitles.submitTitle = LoadModelText(specification, &TInsertGroupSpecification::GetSubmitTitle);
    buttonTitles.resetTitle = LoadModelText(specification, &TInsertGroupSpecification::GetResetTitle);
    PageFormatFromRecord(specification.PageFormat(), pageFormat);

    TInsertColumnInfoArray records;
    TFieldValueInfoArray valueRecords;
    specification.GetColumns(records);
    specification.GetFieldValues(valueRecords);
    // Columns are rebuilt from scratch, so their item lists start empty, and all of them exist
    // before the items are handed out below, so an item can belong to any of them.
    columns.clear();
    for (uint32_t i = 0; i < records.GetCount(); ++i) {
        auto column = std::make_unique<CNRFormColumnInfo>();
        column->FromRecord(*records.ElementAt(i));
        columns.push_back(std::move(column));
    }
    for (uint32_t i = 0; i < valueRecords.GetCount(); ++i) {
        const InsertFieldValueRecord& record = *valueRecords.ElementAt(i);
        FieldReader read;
        const QString name = read(record.column);
        // The scan stops at the first column with the name, so an item never lands in two lists,
        // and appending keeps the items in record order.
        for (const auto& column : columns) {
            if (column->GetColumnName() != name) continue;
            column->values.append(FieldValueFromRecord(record, Flag(record.selected)));
            break;
        }
    }
}

QStringList CFormInfo::FieldNames() const {
    QStringList names;
    // One TUniqueNames serves the whole list, so a name's number depends on the columns before it,
    // and reordering columns can change names.
    TUniqueNames unique;
    for (const auto& column : columns) names.append(unique.Take(HTMLNameOf(column->GetColumnName())));
    return names;
}
