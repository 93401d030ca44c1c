#pragma once

#include "controls/RecordFields.h"

#include <QList>
#include <QString>
#include <cstdint>

class CArchive;

// The HTML options of a form field and of a generated page, shared by the Search Builder and the New
// Record Builder.

// The control a form field is written as; the codes are stored in specifications.
enum HtmlFieldType : int16_t {
    kTextField = 0,  // one-line INPUT, or TEXTAREA when scrolling
    kDropDownList = 1,
    kListBox = 2,
    kCheckBox = 3,
    kRadioButtons = 4,
};

// Where the value of a column that the visitor does not enter comes from.
enum FixedValueKind : int16_t {
    kValueEntered = 0,
    kSqlExpression = 1,
    kSqlStatement = 2,
    kCurrentTimeStamp = 3,
    kCurrentDate = 4,
    kCurrentTime = 5,
    kClientName = 6,
    kClientDomain = 7,
    kClientIpAddress = 8,
    kClientBrowser = 9,
    kServerAddress = 10,
    kServerPort = 11,
    kRefererPageUrl = 12,
    kMethod = 13,
};

// The meta tag that gives a column the value of the kind (kinds 3 to 13); empty for any other kind.
QString FixedValueMetaTag(int32_t kind);

// One item of a drop-down list, list box or radio group.
class CFieldValue {
  public:
    CFieldValue() = default;
    CFieldValue(const QString& label, const QString& value, int32_t selected = 0)
        : label(label), value(value), selected(selected) {}

    // Label, selected flag, value.
    bool Serialize(CArchive& archive);

    QString label;
    QString value;
    int32_t selected = 0;
    // The record the item was read from, field by field: its unedited texts are written back as they were.
    KeptFields stored;
    // The encodings the label and value are stored in: as read, UTF-8 for a new item.
    TextEncoding labelEncoding = TextEncoding::Utf8;
    TextEncoding valueEncoding = TextEncoding::Utf8;
};

// An item of a list read from its record, which it keeps, with the column names the record gives.
template <class Record>
CFieldValue FieldValueFromRecord(const Record& record, int32_t selected) {
    CFieldValue item;
    item.label = item.stored.Read(record, &Record::label);
    item.value = item.stored.Read(record, &Record::value);
    item.stored.Read(record, &Record::column);
    if constexpr (requires { record.table; }) {
        item.stored.Read(record, &Record::table);
        item.stored.Read(record, &Record::qualifier);
    }
    item.labelEncoding = item.stored.Encoding(&Record::label);
    item.valueEncoding = item.stored.Encoding(&Record::value);
    item.selected = selected;
    return item;
}

// The texts of an item into its record: label, value and the name of its column, each kept as read while
// unedited.
template <class Record>
void FieldValueTexts(const CFieldValue& item, const QString& column, Record& record) {
    item.stored.Write(record, &Record::column, column);
    item.stored.Write(record, &Record::label, item.label);
    item.stored.Write(record, &Record::value, item.value);
}

// A list of items owned by value, in order.
using CFieldValueList = QList<CFieldValue>;

class CTextOptions {
  public:
    // Height, maximum length, scrolling flag, width, default value.
    bool Serialize(CArchive& archive);

    int32_t scrolling = 0;  // 1: a TEXTAREA
    int16_t width = 1;      // SIZE of a one-line field, COLS of a scrolling one
    int32_t maxLength = 1;
    int16_t height = 1;  // ROWS
    QString defaultValue;
};

class CCheckboxValues {
  public:
    // Checked value, initially checked flag.
    bool Serialize(CArchive& archive);

    QString checkedValue = QStringLiteral("1");
    int32_t initiallyChecked = 0;
};

// The attributes of the HTML table of a page; "default" writes no attribute.
class CPageFormat {
  public:
    QString border = QStringLiteral("0");
    QString borderColour = QStringLiteral("default");
    QString backgroundColour = QStringLiteral("default");
    QString cellSpacing = QStringLiteral("default");
    QString cellPadding = QStringLiteral("default");
    // The record the format was read from, field by field.
    KeptFields stored;
};

// Appends the opening TABLE tag of a page in the format, ending its line: BORDER always ("0" for an
// empty border or "none"), the other attributes unless empty or "default".
void WriteTableOpenTag(const CPageFormat& format, QString& output);

class CFormButtonTitles {
  public:
    CFormButtonTitles();
    // Submit title, reset title.
    bool Serialize(CArchive& archive);

    QString submitTitle;
    QString resetTitle;
};

// The field type and text sizes a column of the type code starts with: both builders give a new field
// the same defaults. Types without defaults leave everything as it is; bool columns become radio buttons
// (their items are the caller's).
void ApplyTypeDefaults(int32_t typeCode, int32_t length, int16_t& fieldType, CTextOptions& options);
// The title of a column without a stored or catalog title: its name with blanks for "_", the first letter
// upper-cased.
QString TitleFromColumnName(const QString& column);
