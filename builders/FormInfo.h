#pragma once

#include "builders/FormOptions.h"
#include "controls/QueryPartInfo.h"
#include "controls/RecordFields.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class ISnippetView;
class TInsertGroupSpecification;
struct InsertColumnRecord;
struct PageFormatRecord;

// One column of the New Record Builder's insert form: a field the visitor fills in, or a column whose
// value is fixed.
class CNRFormColumnInfo : public CColumnBaseInfo {
  public:
    // Column name, type code, table, qualifier, length, user enters, required, fixed-value kind, fixed
    // value, field type, title, check-box options, text options, items.
    bool Serialize(CArchive& archive);

    // The record of the builder's specification (texts cut to 127 bytes, flags as 0 or 1 on reading).
    void ToRecord(InsertColumnRecord& record) const;
    void FromRecord(const InsertColumnRecord& record);

    int32_t length = 0;
    int32_t userEnters = 1;
    int32_t required = 0;
    int16_t fixedValueKind = kValueEntered;
    QString fixedValue;
    int16_t fieldType = kTextField;
    CFieldValueList values;
    CTextOptions textOptions;
    QString title;
    CCheckboxValues checkboxValues;
    // The record the column was read from, field by field: an unedited text is written back with its
    // bytes, an edited one in the encoding its field was read in.
    KeptFields storedFields;
};

// The five texts of a page format and the record that stores them, in record order.
void PageFormatToRecord(const CPageFormat& format, PageFormatRecord& record);
void PageFormatFromRecord(const PageFormatRecord& record, CPageFormat& format);

// The title (a stored field title first, else one made from the column name) and the field type and
// sizes of a column dropped on the form; a bool column gets the items true/1 and false/0 in place of any
// it had.
void InitializeFieldDefaults(CNRFormColumnInfo& column);

// The description of a New Record Builder's insert form.
class CFormInfo {
  public:
    // The header, footer and response texts come from the builder templates of the Snippets pane; they
    // stay empty without one.
    explicit CFormInfo(const ISnippetView* snippets);

    // Form-format number, footer, header, response, button titles, columns.
    bool Serialize(CArchive& archive);

    // The form into the builder's specification and back. Loading drops list items whose column is not
    // on the form (names compared exactly).
    void StoreToSpec(TInsertGroupSpecification& specification) const;
    void LoadFromSpec(const TInsertGroupSpecification& specification);

    // The field name of each column in list order: its clean name, numbered "%s_%d" where it repeats.
    // The form, the required-field checks and the Insert all use these, so a value always arrives.
    QStringList FieldNames() const;

    std::vector<std::unique_ptr<CNRFormColumnInfo>> columns;
    int16_t formFormat = 2;
    QString headerHtml;
    QString footerHtml;
    QString responseHtml;
    CPageFormat pageFormat;
    CFormButtonTitles buttonTitles;
};
