// Form controls end no lines; the form's rows end lines with a bare CR and indent with tabs, as the
// server's templates expect.

#include "builders/HTMLGenerator.h"

#include "builders/BuilderActions.h"
#include "builders/FormInfo.h"
#include "shell/WindowUtilities.h"

#include <algorithm>

namespace {

// A meta tag is compared as it stands, any other text as a quoted literal.
QString ComparisonOperand(const QString& text) {
    // The first two characters alone decide: <@X> stays bare, A<@X> is quoted whole, and an empty
    // text becomes a pair of quotes.
    return text.startsWith(QLatin1String("<@")) ? text : QLatin1Char('"') + text + QLatin1Char('"');
}

// Takes a copy because HtmlEncodeString changes its argument in place; the caller's string stays
// as it was.
QString Encoded(QString text) {
    HtmlEncodeString(text);
    return text;
}

// 1 for a drop-down; a list box shows its items, at most 6 rows once there are more than 5.
qsizetype SelectSize(qsizetype items, bool dropDown) {
    if (dropDown) return 1;
    return items > 5 ? 6 : items;
}

}  // namespace

// With a selection the choice is left to the server and marked is ignored, so an item's preset
// flag cannot compete with the run-time value. Selection <@X> with value NY and word SELECTED
// gives <@IFEQUAL <@X> "NY">SELECTED</@IF>. The leading space sits outside the condition and parts
// the mark from the attribute before it.
void THTMLGenerator::WriteMark(const QString& selection, const QString& value, bool marked,
                               const char* word) {
    if (!selection.isEmpty())
        output += QStringLiteral(" <@IFEQUAL ") + ComparisonOperand(selection) + QLatin1Char(' ') +
                  ComparisonOperand(value) + QLatin1Char('>') + QLatin1String(word) +
                  QStringLiteral("</@IF>");
    else if (marked)
        output += QLatin1Char(' ') + QLatin1String(word);
}

// Nonzero scrolling gives a TEXTAREA, where maxLength is not written; otherwise a one-line INPUT
// carries it. The default is written as passed, so encoding it is up to the caller, as
// WriteFieldRow does.
void THTMLGenerator::WriteTextField(const QString& fieldName, const CTextOptions& options,
                                    const QString& defaultValue) {
    const QString name = HTMLNameOf(fieldName);
    if (options.scrolling != 0) {
        output += QStringLiteral("<TEXTAREA NAME=\"%1\" ROWS=%2 COLS=%3 WRAP=SOFT>")
                      .arg(name)
                      .arg(options.height)
                      .arg(options.width);
        // Appended outside the arg chain, so a %1 typed in the default is not taken for a
        // placeholder.
        output += defaultValue + QStringLiteral("</TEXTAREA>");
        return;
    }
    output += QStringLiteral("<INPUT NAME=\"%1\" TYPE=TEXT SIZE=%2 MAXLENGTH=%3")
                  .arg(name)
                  .arg(options.width)
                  .arg(options.maxLength);
    if (!defaultValue.isEmpty()) output += QStringLiteral(" VALUE=\"") + defaultValue + QLatin1Char('"');
    output += QLatin1Char('>');
}

void THTMLGenerator::WriteSelect(const QString& fieldName, const CFieldValueList& values,
                                 const QString& selection, bool dropDown) {
    output += QStringLiteral("<SELECT NAME=\"%1\" SIZE=%2>")
                  .arg(HTMLNameOf(fieldName))
                  .arg(SelectSize(values.size(), dropDown));
    for (const CFieldValue& item : values) {
        output += QStringLiteral("<OPTION VALUE=\"") + item.value + QLatin1Char('"');
        // The OPTION tag is still open here, since the mark is an attribute and must come before
        // the closing bracket.
        WriteMark(selection, item.value, item.selected != 0, "SELECTED");
        output += QLatin1Char('>') + item.label;
    }
    output += QStringLiteral("</SELECT>");
}

void THTMLGenerator::WriteCheckBox(const QString& fieldName, const CCheckboxValues& values,
                                   const QString& selection) {
    // Both texts go into one arg call, which replaces them in a single pass; a %1 inside the
    // checked value therefore stays literal.
    output += QStringLiteral("<INPUT NAME=\"%1\" TYPE=CHECKBOX VALUE=\"%2\"")
                  .arg(HTMLNameOf(fieldName), values.checkedValue);
    WriteMark(selection, values.checkedValue, values.initiallyChecked != 0, "CHECKED");
    output += QLatin1Char('>');
}

void THTMLGenerator::WriteRadioButtons(const QString& fieldName, const CFieldValueList& values,
                                       const QString& selection) {
    // All buttons share this one name, which is what makes a browser treat them as a group with a
    // single choice.
    const QString name = HTMLNameOf(fieldName);
    for (const CFieldValue& item : values) {
        output += QStringLiteral("<INPUT NAME=\"%1\" TYPE=RADIO VALUE=\"%2\"").arg(name, item.value);
        WriteMark(selection, item.value, item.selected != 0, "CHECKED");
        output += QLatin1Char('>') + item.label + QLatin1Char(' ');
    }
}

void TNewRecordHTMLGenerator::WriteFieldRow(const CNRFormColumnInfo& column, const QString& fieldName) {
    if (column.userEnters == 0) return;
    const QString title = Encoded(column.title);
    const bool required = column.required != 0;
    output += QStringLiteral("<TR ALIGN=\"LEFT\" VALIGN=\"TOP\">\r\t<TD>\r\t\t");
    if (required) output += QStringLiteral("<B>");
    // A check box carries its title after the control instead, so its first cell holds no text.
    if (column.fieldType != kCheckBox && !title.isEmpty()) output += title + QStringLiteral(": ");
    if (required) output += QStringLiteral("</B>");
    output += QStringLiteral("\r\t</TD>\r\r\t<TD>\r\t\t");
    switch (column.fieldType) {
        case kDropDownList:
        case kListBox:
            // The selection is empty because a new record has no stored value to compare with;
            // WriteMark then falls back on the items' own selected flags.
            WriteSelect(fieldName, column.values, QString(), column.fieldType == kDropDownList);
            break;
        case kCheckBox:
            WriteCheckBox(fieldName, column.checkboxValues, QString());
            output += title;
            break;
        case kRadioButtons:
            WriteRadioButtons(fieldName, column.values, QString());
            break;
        default:
            WriteTextField(fieldName, column.textOptions, Encoded(column.textOptions.defaultValue));
            break;
    }
    output += QStringLiteral("\r\t</TD>\r</TR>\r");
}

void TNewRecordHTMLGenerator::WriteForm(const CFormInfo& form) {
    output.clear();
    // Also true for a form with no columns at all, so the output then stays empty, without header
    // or footer.
    if (std::none_of(form.columns.begin(), form.columns.end(),
                     [](const auto& column) { return column->userEnters != 0; }))
        return;
    if (!form.headerHtml.isEmpty()) output += form.headerHtml + QLatin1Char('\r');
    // The meta tags in ACTION are written literally, for the server to expand when it serves the
    // page.
    output += QStringLiteral(
        "<FORM METHOD=\"POST\" ACTION=\"<@CGI><@APPFILE>?_function=insert&<@UserReferenceArgument>\">\r");
    WriteTableOpenTag(form.pageFormat, output);
    const QStringList names = form.FieldNames();
    // Names are matched to columns by index, counting the columns that get no row; skipping those
    // here would shift the later names.
    for (size_t i = 0; i < form.columns.size(); ++i) WriteFieldRow(*form.columns[i], names[qsizetype(i)]);
    // Button titles are encoded as plain text, while the header and footer are markup and go out
    // unchanged.
    output += QStringLiteral("</TABLE>\r<INPUT TYPE=SUBMIT VALUE=\"") +
              Encoded(form.buttonTitles.submitTitle) + QStringLiteral("\"> <INPUT TYPE=RESET VALUE=\"") +
              Encoded(form.buttonTitles.resetTitle) + QStringLiteral("\">\r</FORM>\r");
    if (!form.footerHtml.isEmpty()) output += form.footerHtml + QLatin1Char('\r');
}
