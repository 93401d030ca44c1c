#pragma once

#include "builders/FormOptions.h"
#include "controls/RecordFields.h"
#include "model/FourCC.h"
#include "platform/ModelText.h"

#include <QString>
#include <cstdint>

class CColumnInfo;

// The numeric and bool types, whose values generated actions write without quotes.
bool IsUnquotedType(int32_t typeCode);

// How a column is shown on the record list and the detail page.
inline constexpr int32_t kDisplayNormalText = FourCC("ntxt");
inline constexpr int32_t kDisplayLinkToDetail = FourCC("ldtl");
inline constexpr int32_t kDisplayLinkToUrl = FourCC("lurl");
inline constexpr int32_t kDisplayLinkToEmail = FourCC("leml");
inline constexpr int32_t kDisplayImageFile = FourCC("imgf");
inline constexpr int32_t kDisplayImageUrl = FourCC("imgu");
inline constexpr int32_t kDisplayHtml = FourCC("html");
// The operator code of a search column whose operator the visitor picks on the form.
inline constexpr int32_t kUserOperator = FourCC("usop");

// One column of a Search Builder page: where it comes from, how the search form asks for it, how the list
// and detail pages show it and how its criterion compares it. The fields are the builder's own settings,
// edited in place by the pages.
class TColumnInfo {
  public:
    // A stored column: its name is also its first field title.
    TColumnInfo(const QString& table, const QString& column, int32_t length, int32_t typeCode,
                int32_t primaryKey);
    // A catalog column with its title, owner, length and key flag.
    explicit TColumnInfo(const CColumnInfo& catalogColumn);

    // "qualifier.table", or the table alone without a qualifier.
    QString GetQualifiedTableName() const;
    // "table.column" as the pages' lists show it, or the column alone for a column stored without a table.
    QString GetListText() const;
    // "table_column": the field name of the column when a page has more than one table.
    QString GetFormName() const;
    // False for the numeric and bool types, whose values are written without quotes.
    bool NeedsQuotes() const;

    // The HTML pieces of the column. Field names are cleaned (MakeHTMLName) before use.
    // The form control; selection is the current value (a meta-tag expression) or null.
    void WriteFormField(QString& output, const QString& fieldName, const QString* selection) const;
    // A search-form cell: the fixed value, or the operator drop-down (for a visitor-chosen operator) and
    // the form control, both named after the page's field name of the column.
    void WriteSearchField(QString& output, const QString& fieldName) const;
    void WriteOperatorSelect(QString& output, const QString& fieldName) const;
    // The operator of the criterion: its code, the ARG tag of the visitor's choice, or empty.
    void GetOperatorText(QString& output, const QString& fieldName) const;
    // The value of the criterion: the ARG tag of the field, the result of the column's SQL action, or the
    // fixed value appended.
    void GetValueExpression(QString& output, const QString& fieldName) const;
    void GetColumnTag(QString& output) const;
    void GetColumnTagUrl(QString& output) const;
    void GetFormatAttribute(QString& output) const;
    void GetEncodingAttribute(QString& output) const;
    // Replaces the output with the column's display on a list or detail page (unchanged for an unknown
    // display kind).
    void WriteColumnDisplay(QString& output) const;

    QString columnName;
    int32_t length = 0;
    int32_t typeCode = 0;
    QString fieldTitle;
    QString tableName;
    QString tableQualifier;
    int32_t primaryKey = 0;
    int32_t allowUpdate = 0;
    int32_t displayKind = kDisplayNormalText;
    QString imagePath;
    int32_t formatKind = 0;  // 0, 'date', 'time', 'stmp', 'ncom', 'nnco', 'ccom', 'cnco'
    QString decimals;
    int32_t lineBreaks = 0;
    int16_t fieldType = kTextField;
    CFieldValueList fieldValues;
    CTextOptions textOptions;
    CCheckboxValues checkboxValues;
    int32_t visitorEntersValue = 1;
    int32_t fixedValueKind = 0;  // 2: the fixed value is an SQL statement whose result is the value
    QString fixedValue;
    int32_t operatorCode = FourCC("iseq");
    int32_t includeIfEmpty = 0;
    // A setting of the stored column that the pages keep as it was read.
    int32_t builderSetting = 0;
    // The record the column was read from, field by field: an unedited text is stored back with its bytes,
    // an edited one in the encoding its field was read in.
    KeptFields storedFields;

  private:
    void ApplyDefaults();
    bool IsTextType() const;
    // The escaped qualified column of the column tags.
    QString TagName() const;
};

// A column of the record list's Order By: the display column (not owned) with the same key.
class TSortColumn {
  public:
    enum Direction : int32_t { kAscending = 1, kDescending = 2 };

    TSortColumn(TColumnInfo* column, int32_t key, int32_t direction = kAscending)
        : column(column), direction(direction), key(key) {}

    TColumnInfo* column;
    int32_t direction;
    int32_t key;
    // The names as the sort record stored them.
    KeptFields storedFields;
};
