#pragma once

#include "builders/FormOptions.h"

#include <QString>

class CFormInfo;
class CNRFormColumnInfo;

// Writes HTML form controls into its output, which every operation appends to. Values, labels and checked
// values are written as the developer typed them (they may hold meta tags); field names are cleaned with
// MakeHTMLName. A non-empty selection text marks at run time the item whose value equals it.
class THTMLGenerator {
  public:
    void WriteTextField(const QString& fieldName, const CTextOptions& options, const QString& defaultValue);
    void WriteSelect(const QString& fieldName, const CFieldValueList& values, const QString& selection,
                     bool dropDown);
    void WriteCheckBox(const QString& fieldName, const CCheckboxValues& values, const QString& selection);
    void WriteRadioButtons(const QString& fieldName, const CFieldValueList& values, const QString& selection);

    QString output;

  private:
    // " <@IFEQUAL selection value>word</@IF>" with a selection, else " word" when marked, else nothing.
    void WriteMark(const QString& selection, const QString& value, bool marked, const char* word);
};

// The New Record Builder's insert form, posting to the application file with _function=insert.
class TNewRecordHTMLGenerator : public THTMLGenerator {
  public:
    // The table row of a column the visitor fills in (nothing for a fixed value), its control named by the
    // column's field name (CFormInfo::FieldNames), which the generated actions read back.
    void WriteFieldRow(const CNRFormColumnInfo& column, const QString& fieldName);
    // Replaces the output with the whole form; empty when the visitor fills in no column.
    void WriteForm(const CFormInfo& form);
};
