// The three generated pages of a Search Builder front end and their shared pieces. Pages end lines with a
// bare CR and indent with tabs, exactly as the server's templates expect.

#include "builders/BuilderActions.h"
#include "builders/PageInfo.h"
#include "builders/resources/BuilderIds.h"

#include <algorithm>

namespace {

// A title already used as a label on the page is numbered "%s %d"; a label is followed by ": ".
QString UniqueLabel(const QString& title, QStringList& labels) {
    QString label = title;
    // The list holds labels without their ": ", and the comparison minds case. With "Name" and
    // "Name 1" already used, another "Name" tries "Name 1" and settles on "Name 2".
    for (int n = 1; labels.contains(label); ++n) label = title + QLatin1Char(' ') + QString::number(n);
    labels.append(label);
    return label.isEmpty() ? label : label + QStringLiteral(": ");
}

// The argument a key column's value travels in: the clean table name, "_uid" and its position from 1.
QString KeyArgument(const TColumnInfo& key, size_t position) {
    // Both the detail link and the hidden delete fields name their keys here, so the two must
    // count positions alike, as i + 1 over their key list.
    return HTMLNameOf(key.GetQualifiedTableName()) + QStringLiteral("_uid") + QString::number(position);
}

}  // namespace

// The excluded types are a bit mask: a button is left out when its type shares a bit with it, and
// 0 writes all buttons.
void TInfoBase::WriteButtons(QString& output, int32_t excludedTypes) const {
    for (const auto& button : buttons)
        if ((button->type & excludedTypes) == 0)
            output += QStringLiteral("<INPUT TYPE=") + QLatin1String(button->GetTypeName()) +
                      QStringLiteral(" VALUE=\"") + button->caption + QStringLiteral("\"> ");
}

void TInfoBase::BuildDetailLink(const KeyColumnList& keys, QString& output, const QString& function) const {
    if (keys.empty()) return;
    // The text built has the form <@CGI><@APPFILE>?_function=detail&NAME1=TAG1&NAME2=TAG2, with
    // one argument for each key in list order. It carries no quotes and no user reference; the
    // callers add both.
    output += QStringLiteral("<@CGI><@APPFILE>?_function=") + function;
    for (size_t i = 0; i < keys.size(); ++i) {
        QString tag;
        keys[i]->GetColumnTagUrl(tag);
        output += QLatin1Char('&') + KeyArgument(*keys[i], i + 1) + QLatin1Char('=') + tag;
    }
}

void TInfoBase::WriteDeleteFields(const KeyColumnList& keys, QString& output) const {
    if (keys.empty()) return;
    // The function name travels as a hidden field because the delete form's ACTION names only the
    // application file. The user reference at the end is hidden for the same reason.
    output += QStringLiteral("<INPUT TYPE=HIDDEN NAME=\"_function\" VALUE=\"delete\">");
    for (size_t i = 0; i < keys.size(); ++i) {
        QString tag;
        keys[i]->GetColumnTag(tag);
        // Each field starts with a CR instead of ending with one, so the caller has to close the
        // last line itself.
        output += QStringLiteral("\r<INPUT TYPE=HIDDEN NAME=\"") + KeyArgument(*keys[i], i + 1) +
                  QStringLiteral("\" VALUE=\"") + tag + QStringLiteral("\">");
    }
    output += QStringLiteral("\r<INPUT TYPE=HIDDEN NAME=\"_userReference\" VALUE=\"<@UserReference>\">");
}

void TInfoBase::WriteTableOpen(QString& output) const {
    WriteTableOpenTag(pageFormat, output);
}

void TSearchInfo::WriteSearchPage(QString& output, bool startRow, bool toList) const {
    // Without a column for the visitor to fill in, which includes an empty page, nothing is
    // written, not even the header.
    const QList<TColumnInfo*> ordered = ColumnsInOrder();
    if (std::none_of(ordered.begin(), ordered.end(),
                     [](const TColumnInfo* column) { return column->visitorEntersValue != 0; }))
        return;
    // FieldNames() gives a name for every column, in the order of the ordered list. The loop below
    // therefore indexes by i and must count the columns it skips too.
    const QStringList names = FieldNames();
    output += headerHtml + QLatin1Char('\r');
    output +=
        toList
            ? QStringLiteral(
                  "<FORM METHOD=\"POST\" ACTION=\"<@CGI><@APPFILE>?_function=list&<@UserReferenceArgument>")
            : QStringLiteral(
                  "<FORM METHOD=\"POST\" "
                  "ACTION=\"<@CGI><@APPFILE>?_function=detail&<@UserReferenceArgument>");
    // Closes the ACTION attribute, which both strings above leave open, after adding the start row
    // when one is wanted.
    output += startRow ? QStringLiteral("&_start=1\">\r") : QStringLiteral("\">\r");
    WriteTableOpen(output);
    QStringList labels;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const TColumnInfo& column = *ordered[i];
        if (column.visitorEntersValue == 0) continue;
        const bool checkBox = column.fieldType == kCheckBox;
        output += QStringLiteral("<TR VALIGN=TOP ALIGN=LEFT>\r\t");
        // A check box gets no label cell. Its title is written after the box in the field's own
        // cell, neither numbered nor entered in labels.
        if (!checkBox)
            output += QStringLiteral("<TD>\r\t\t") + UniqueLabel(column.fieldTitle, labels) +
                      QStringLiteral("\r\t</TD>\r");
        output += QStringLiteral("\r\t<TD>\r\t\t");
        column.WriteSearchField(output, names[i]);
        if (checkBox) output += column.fieldTitle;
        output += QStringLiteral("\r\t</TD>\r</TR>\r");
    }
    output += QStringLiteral("</TABLE>\r");
    WriteButtons(output, 0);
    output += QStringLiteral("\r</FORM>\r") + footerHtml + QLatin1Char('\r');
}

void TRecordsInfo::WriteRecordList(QString& output) const {
    KeyColumnList keys;
    // The keys come from the catalog for the page's tables, not from the columns shown, so the
    // link can carry a key that the list does not display.
    CollectKeyColumns(keys);
    QString link;
    // One link text serves the whole list: it holds column tags rather than values and is written
    // inside the <@ROWS> block.
    BuildDetailLink(keys, link, LoadResourceString(BuilderIds::IDS_FUNCTION_DETAIL));
    const QList<TColumnInfo*> ordered = ColumnsInOrder();

    output += headerHtml + QLatin1Char('\r');
    WriteTableOpen(output);
    output += QStringLiteral("<TR VALIGN=TOP ALIGN=LEFT>\r");
    for (const TColumnInfo* column : ordered)
        output += QStringLiteral("\t<TD>\r\t\t<B>") + column->fieldTitle + QStringLiteral("</B>\r\t</TD>\r");
    // The heading row is closed before <@ROWS> opens, so only the data row stands inside the
    // block.
    output += QStringLiteral("</TR>\r<@ROWS>\r<TR VALIGN=TOP>\r");
    for (const TColumnInfo* column : ordered) {
        output += QStringLiteral("\t<TD>\r\t\t");
        if (column->displayKind == kDisplayLinkToDetail)
            output += QStringLiteral("<A HREF=\"") + link + QStringLiteral("&<@UserReferenceArgument>\">");
        QString display;
        column->WriteColumnDisplay(display);
        output += display + QStringLiteral("\r\t</TD>\r");
    }
    output += QStringLiteral("</TR>\r</@ROWS>\r</TABLE>\r\r");
    if (multiplePages != 0) output += nextPreviousHtml;
    output += footerHtml + QLatin1Char('\r');
}

void TDetailsInfo::WriteDetailPage(QString& output) const {
    // Decided once, because the answer governs both the opening of the update form here and its
    // closing after the table.
    const bool updatable = AnyUpdatable();
    output += headerHtml + QStringLiteral("\r<@ROWS>\r");
    if (updatable) {
        KeyColumnList keys;
        CollectKeyColumns(keys);
        QString link;
        BuildDetailLink(keys, link, LoadResourceString(BuilderIds::IDS_FUNCTION_UPDATE));
        output += QStringLiteral("<FORM METHOD=\"POST\" ACTION=\"") + link +
                  QStringLiteral("&<@UserReferenceArgument>\">\r");
    }
    WriteTableOpen(output);
    const QStringList names = UpdateFieldNames();
    // UpdateFieldNames() lists only the updatable columns, so this index moves on only for those.
    // With a read-only column followed by two updatable ones, the second column takes names[0] and
    // the third names[1].
    qsizetype updated = 0;
    QStringList labels;
    for (const TColumnInfo* column : ColumnsInOrder()) {
        const bool update = column->allowUpdate != 0;
        output += QStringLiteral("<TR VALIGN=TOP ALIGN=LEFT>\r\t<TD>\r\t\t");
        // An updatable check box leaves the label cell empty, because its title follows the box
        // further down. A read-only check box column is labelled like the others.
        if (!update || column->fieldType != kCheckBox) output += UniqueLabel(column->fieldTitle, labels);
        output += QStringLiteral("\r\t</TD>\r\t<TD>\r\t\t");
        if (update) {
            // The current value goes into an attribute or a text area: always HTML-encoded, whatever
            // display kind the column kept from before it became updatable.
            QString value;
            column->GetColumnTag(value);
            column->WriteFormField(output, names[updated++], &value);
            if (column->fieldType == kCheckBox) output += column->fieldTitle;
        } else {
            QString display;
            column->WriteColumnDisplay(display);
            output += display;
        }
        output += QStringLiteral("\r\t</TD>\r</TR>\r");
    }
    output += QStringLiteral("</TABLE>\r");
    if (updatable) {
        // The Delete button belongs to the separate form below, so it is kept out of the update
        // form.
        WriteButtons(output, THtmlButton::kDelete);
        output += QStringLiteral("\r</FORM>\r");
    }
    if (allowDelete != 0 && !deleteTable.isEmpty()) {
        KeyColumnList keys;
        // Only the keys of the table to delete from are sent, and their positions start from 1
        // within that table.
        CollectKeyColumnsOfTable(deleteTable, keys);
        QString fields;
        WriteDeleteFields(keys, fields);
        output += QStringLiteral("<FORM METHOD=\"POST\" ACTION=\"<@CGI><@APPFILE>\">\r") + fields +
                  QLatin1Char('\r');
        // Reset, Find and Save are masked out of the delete form, which has no fields for the
        // visitor to edit.
        WriteButtons(output, THtmlButton::kReset | THtmlButton::kFind | THtmlButton::kSave);
        output += QStringLiteral("\r</FORM>\r");
    }
    output += QStringLiteral("</@ROWS>\r") + footerHtml + QLatin1Char('\r');
}
