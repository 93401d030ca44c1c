/*
 * Converts the detail page's model to and from its part of the group specification, through flat
 * records for the page format, the columns and the items of their lists. Storing walks the columns
 * in display order and writes one record for each. Loading rebuilds the columns from those records
 * first and then hands each item to the column whose names it carries, so the columns have to
 * exist before the items are read. The header, footer and response HTML travel through a separate
 * pair of functions, which the other pair does not call, so a full save or load needs both.
 */
#include "builders/DetailsSpec.h"

#include "builders/ColumnRecords.h"
#include "builders/FormInfo.h"
#include "builders/ModelTexts.h"
#include "builders/PageInfo.h"
#include "controls/RecordFields.h"
#include "foundation/Text.h"
#include "model/specs/SearchBuilderSpecification.h"

#include <algorithm>

namespace {

using Spec = TSearchGroupSpecification;

// The delete table passes through a text of this many bytes.
constexpr uint32_t kDeleteTableBytes = 255;

// Flags read from a record are set when greater than 0.
int32_t Flag(int32_t stored) {
    // Negative values count as off: -1 gives 0, while 1 and 5 both give 1.
    return stored > 0 ? 1 : 0;
}

// The delete table as the specification holds it, cut to its width.
QString StoredDeleteTable(const Spec& specification) {
    // The cut is made on the stored bytes, before the conversion to QString, because the limit
    // counts bytes and not characters.
    CText text;
    specification.GetDetailTable(text);
    return TextToString(CutAtCharacterBoundary(text, kDeleteTableBytes));
}

// The button captions stored for the detail page, in button order.
struct ButtonTitle {
    void (Spec::*get)(CText&) const;
    void (Spec::*set)(const CText&);
};
// The position here is the position in the model's button list: 0 update, 1 reset, 2 delete.
// Reordering either one alone would put captions on the wrong buttons.
constexpr ButtonTitle kButtonTitles[] = {{&Spec::GetUpdateTitle, &Spec::SetUpdateTitle},
                                         {&Spec::GetDetailResetTitle, &Spec::SetDetailResetTitle},
                                         {&Spec::GetDeleteTitle, &Spec::SetDeleteTitle}};

void DetailColumnToRecord(const TColumnInfo& column, DetailColumnInfoRecord& record) {
    // The caller passes a record it has not initialized, so this gives every field a defined value
    // before the steps below fill it.
    record = DetailColumnInfoRecord{};
    ColumnToRecord(column, record);
    record.allowUpdate = column.allowUpdate;
    FieldLayoutToRecord(column, record);
    record.checkedByDefault = column.checkboxValues.initiallyChecked;
    record.builderSetting = column.builderSetting;
    record.displayType = static_cast<uint32_t>(column.displayKind);
    column.storedFields.Write(record, &DetailColumnInfoRecord::imagePath, column.imagePath);
    record.numberFormat = static_cast<uint32_t>(column.formatKind);
    column.storedFields.Write(record, &DetailColumnInfoRecord::decimals, column.decimals);
    record.lineBreaks = column.lineBreaks;
}

std::unique_ptr<TColumnInfo> DetailColumnFromRecord(const DetailColumnInfoRecord& record) {
    // This call makes the column that the lines below complete, so it has to come first; they read
    // through the column's own storedFields.
    std::unique_ptr<TColumnInfo> column = ColumnFromRecord(record);
    column->allowUpdate = Flag(record.allowUpdate);
    FieldLayoutFromRecord(record, *column);
    column->checkboxValues.initiallyChecked = Flag(record.checkedByDefault);
    column->builderSetting = Flag(record.builderSetting);
    column->displayKind = static_cast<int32_t>(record.displayType);
    column->imagePath = column->storedFields.Read(record, &DetailColumnInfoRecord::imagePath);
    column->formatKind = static_cast<int32_t>(record.numberFormat);
    column->decimals = column->storedFields.Read(record, &DetailColumnInfoRecord::decimals);
    column->lineBreaks = Flag(record.lineBreaks);
    // The stored items are the column's only ones: a bool column drops the three it was made with.
    column->fieldValues.clear();
    return column;
}

}  // namespace

void StoreDetailsToSpec(const TDetailsInfo& details, TSearchGroupSpecification& specification) {
    // With deletion off an empty table name is stored, so the model's choice of table does not
    // reach the specification.
    const QString deleteTable = details.allowDelete != 0 ? details.deleteTable : QString();
    StoreModelText(deleteTable, specification, &Spec::GetDetailTable, &Spec::SetDetailTable);
    CText stored;
    // The name is read back after storing because the limit applies to its stored form: a 300-byte
    // name ends up with at most 255 bytes.
    specification.GetDetailTable(stored);
    specification.SetDetailTable(CutAtCharacterBoundary(stored, kDeleteTableBytes));
    specification.SetAllowDelete(details.allowDelete);

    PageFormatRecord format{};
    PageFormatToRecord(details.pageFormat, format);
    specification.SetDetailPageFormat(format);

    // Both bounds matter: with two buttons only two captions are stored, and a fourth button would
    // have no entry in the table.
    for (size_t i = 0; i < details.buttons.size() && i < std::size(kButtonTitles); ++i) {
        const THtmlButton& button = *details.buttons[i];
        StoreModelTextUnlessSupplied(button.caption, MakeDefaultButton(button.type)->caption, specification,
                                     kButtonTitles[i].get, kButtonTitles[i].set);
    }

    CDetailColumnInfoArray records;
    // This order becomes the record order, from which loading rebuilds the display positions.
    for (const TColumnInfo* column : details.ColumnsInOrder()) {
        DetailColumnInfoRecord record;
        DetailColumnToRecord(*column, record);
        records.Add(record);
    }
    CFieldValueInfoArray valueRecords;
    // The detail page reads each item onto the first column of its exact name and keeps any other record
    // where it stood: separators would come back as records of no column, one more at every save.
    FieldValuesToRecords(details, valueRecords, false);
    specification.SetDetailColumns(&records);
    specification.SetDetailFieldValues(&valueRecords);
}

// The returned pointers do not own the columns; they hold only as long as the model keeps them.
QList<TColumnInfo*> LoadDetailsFromSpec(const TSearchGroupSpecification& specification, TDetailsInfo& details,
                                        const std::function<int32_t()>& newKey) {
    details.allowDelete = Flag(specification.GetAllowDelete());
    const QString deleteTable = StoredDeleteTable(specification);
    // When deletion is off or the stored name is empty, the model keeps the delete table it
    // already had.
    if (details.allowDelete != 0 && !deleteTable.isEmpty()) details.deleteTable = deleteTable;

    PageFormatFromRecord(specification.DetailPageFormat(), details.pageFormat);

    for (size_t i = 0; i < details.buttons.size() && i < std::size(kButtonTitles); ++i) {
        const QString caption = LoadModelText(specification, kButtonTitles[i].get);
        // An empty stored caption leaves the button with the caption it came with.
        if (!caption.isEmpty()) details.buttons[i]->caption = caption;
    }

    CDetailColumnInfoArray records;
    specification.GetDetailColumns(records);
    QList<TColumnInfo*> loaded;
    details.columnOrder.SetCount(static_cast<int32_t>(records.GetCount()));
    for (uint32_t i = 0; i < records.GetCount(); ++i) {
        std::unique_ptr<TColumnInfo> column = DetailColumnFromRecord(*records.ElementAt(i));
        // The pointer is taken before the column is moved into the model, which leaves the local
        // owner empty. It must also be listed under its own address, so that a replaced column can
        // be taken out before it is destroyed. With keys 7, 8, 7 the order holds all three
        // positions, but the list ends with the second and third columns only.
        loaded.append(column.get());
        const int32_t key = newKey();
        details.columnOrder.SetKey(static_cast<int32_t>(i), key);
        // A key given twice replaces the column stored under it.
        if (std::unique_ptr<TColumnInfo> replaced = AddStoredColumn(details, std::move(column), key))
            loaded.removeOne(replaced.get());
    }

    CFieldValueInfoArray valueRecords;
    specification.GetDetailFieldValues(valueRecords);
    // Records kept from an earlier load would otherwise mix with those of this specification.
    details.unattachedFieldValues.clear();
    for (uint32_t i = 0; i < valueRecords.GetCount(); ++i) {
        const FieldValueInfoRecord& record = *valueRecords.ElementAt(i);
        FieldReader read;
        const QString name = read(record.column), table = read(record.table),
                      qualifier = read(record.qualifier);
        // All three names must match, including case. If two columns share them, the earlier one
        // in stored order gets all the items and the later one gets none.
        const auto column = std::find_if(loaded.begin(), loaded.end(), [&](const TColumnInfo* each) {
            return each->columnName == name && each->tableName == table && each->tableQualifier == qualifier;
        });
        if (column == loaded.end()) {
            // The index counts all item records, not just the unattached ones: if only the third
            // of five finds no column, it is kept with index 2.
            details.unattachedFieldValues.emplace_back(i, record);  // kept, written back where it stood
            continue;
        }
        (*column)->fieldValues.append(FieldValueFromRecord(record, Flag(record.selected)));
    }
    return loaded;
}

void StoreDetailsHtml(const TDetailsInfo& details, TSearchGroupSpecification& specification) {
    StoreModelText(details.headerHtml, specification, &Spec::GetDetailHeaderHtml, &Spec::SetDetailHeaderHtml);
    StoreModelText(details.footerHtml, specification, &Spec::GetDetailFooterHtml, &Spec::SetDetailFooterHtml);
    StoreModelText(details.deleteResponseHtml, specification, &Spec::GetDeleteHtml, &Spec::SetDeleteHtml);
    StoreModelText(details.updateResponseHtml, specification, &Spec::GetUpdateHtml, &Spec::SetUpdateHtml);
}

// Unlike the button captions, these texts replace the model's even when the stored ones are empty.
void LoadDetailsHtml(const TSearchGroupSpecification& specification, TDetailsInfo& details) {
    details.headerHtml = LoadModelText(specification, &Spec::GetDetailHeaderHtml);
    details.footerHtml = LoadModelText(specification, &Spec::GetDetailFooterHtml);
    // The two responses go through the model's setters, while the header and footer are assigned
    // directly.
    details.SetDeleteResponseHtml(LoadModelText(specification, &Spec::GetDeleteHtml));
    details.SetUpdateResponseHtml(LoadModelText(specification, &Spec::GetUpdateHtml));
}
