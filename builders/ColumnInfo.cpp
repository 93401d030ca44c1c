/*
 * Describes one database column as a builder uses it and turns that description into pieces of
 * HTML and meta tags. Both constructors end in ApplyDefaults, which derives title, form control
 * and operator from the names and the type code. The form methods write the input controls, while
 * the operator and value methods write the tags that read the submitted arguments back; the two
 * sides agree because each passes its field name through HTMLNameOf. The column methods write the
 * tags that show a value on a results page, with WriteColumnDisplay combining name, format and
 * encoding.
 */
#include "builders/ColumnInfo.h"

#include "browser/common/CatalogInfo.h"
#include "builders/BuilderActions.h"
#include "builders/resources/BuilderIds.h"
#include "shell/WindowUtilities.h"

#include <algorithm>
#include <iterator>

using namespace BuilderIds;

// The column name serves as the starting title. ApplyDefaults must come in the body, since it
// reads members that the list above it sets.
TColumnInfo::TColumnInfo(const QString& table, const QString& column, int32_t length, int32_t typeCode,
                         int32_t primaryKey)
    : columnName(column),
      length(length),
      typeCode(typeCode),
      fieldTitle(column),
      tableName(table),
      primaryKey(primaryKey) {
    ApplyDefaults();
}

// Unlike the other constructor, this one also takes over a qualifier, which then appears in the
// qualified table name and in the column tags.
TColumnInfo::TColumnInfo(const CColumnInfo& catalogColumn)
    : columnName(catalogColumn.GetName()),
      length(catalogColumn.GetLength()),
      typeCode(catalogColumn.GetTypeCode()),
      fieldTitle(catalogColumn.GetTitle()),
      tableName(catalogColumn.GetTableName()),
      tableQualifier(catalogColumn.GetQualifier()),
      primaryKey(catalogColumn.IsPrimaryKey() ? 1 : 0) {
    ApplyDefaults();
}

void TColumnInfo::ApplyDefaults() {
    GetFieldTitle(tableName, columnName, fieldTitle);
    // Fallback for a title that is still empty after GetFieldTitle, so that the form field gets a
    // label made from the column name.
    if (fieldTitle.isEmpty()) fieldTitle = TitleFromColumnName(columnName);
    ApplyTypeDefaults(typeCode, length, fieldType, textOptions);
    const auto code = static_cast<uint32_t>(typeCode);
    // This matches WriteOperatorSelect, which preselects "Begins With" (swth) for the same text
    // types.
    if (IsTextType()) operatorCode = FourCC("swth");
    if (code == FourCC("bool")) {
        // The third choice has an empty value, so a visitor can leave the column out without
        // choosing true or false.
        fieldValues = {
            CFieldValue(LoadResourceString(IDS_BOOL_TRUE_LABEL), LoadResourceString(IDS_BOOL_TRUE_VALUE)),
            CFieldValue(LoadResourceString(IDS_BOOL_FALSE_LABEL), LoadResourceString(IDS_BOOL_FALSE_VALUE)),
            CFieldValue(LoadResourceString(IDS_BOOL_IGNORE_LABEL), QString())};
    }
}

bool TColumnInfo::IsTextType() const {
    const auto code = static_cast<uint32_t>(typeCode);
    return code == FourCC("text") || code == FourCC("vcha") || code == FourCC("lcha");
}

QString TColumnInfo::GetQualifiedTableName() const {
    return tableQualifier.isEmpty() ? tableName : tableQualifier + QLatin1Char('.') + tableName;
}

// The qualifier is left out, so tables of the same name under different qualifiers look alike in
// this text.
QString TColumnInfo::GetListText() const {
    return tableName.isEmpty() ? columnName : tableName + QLatin1Char('.') + columnName;
}

// The result isn't cleaned yet: "Order Items" and "Unit Price" give "Order Items_Unit Price". The
// methods that write or read a field turn it into "OrderItems_UnitPrice" themselves.
QString TColumnInfo::GetFormName() const {
    return tableName + QLatin1Char('_') + columnName;
}

// Only the listed codes go without quotes. Text, dates and any code not known here count as
// needing them, so a new numeric type has to be added to the list.
bool IsUnquotedType(int32_t typeCode) {
    constexpr uint32_t kUnquotedTypes[] = {FourCC("bool"), FourCC("deci"), FourCC("dobl"), FourCC("floa"),
                                           FourCC("long"), FourCC("mone"), FourCC("rowi"), FourCC("shor")};
    return std::find(std::begin(kUnquotedTypes), std::end(kUnquotedTypes), static_cast<uint32_t>(typeCode)) !=
           std::end(kUnquotedTypes);
}

bool TColumnInfo::NeedsQuotes() const {
    return !IsUnquotedType(typeCode);
}

// ---- form controls ----

void TColumnInfo::WriteFormField(QString& output, const QString& fieldName, const QString* selection) const {
    const QString name = HTMLNameOf(fieldName);
    const bool isList = fieldType == kDropDownList || fieldType == kListBox;
    const QString word = isList ? QStringLiteral("SELECTED") : QStringLiteral("CHECKED");
    // With a current value the choice that equals it is marked when the page runs.
    auto state = [&](const QString& value, bool selected) {
        // A given selection takes precedence over the stored selected flags. It is inserted
        // without quotes, so it must be able to stand as the first operand of the tag, for
        // instance another meta tag.
        if (selection != nullptr)
            return QStringLiteral("<@IFEQUAL ") + *selection + QStringLiteral(" \"") + value +
                   QStringLiteral("\">") + word + QStringLiteral("</@IF>");
        return selected ? word : QString();
    };
    // The three texts go into a single arg() call, which replaces all places in one pass. With
    // chained calls a "%3" inside a value would be taken for a place to fill.
    auto options = [&] {
        for (const CFieldValue& value : fieldValues)
            output += QStringLiteral("\r<OPTION VALUE=\"%1\" %2>%3")
                          .arg(value.value, state(value.value, value.selected != 0), value.label);
    };
    switch (fieldType) {
        case kDropDownList:
            output += QStringLiteral("<SELECT NAME=\"%1\" SIZE=1>").arg(name);
            options();
            output += QStringLiteral("</SELECT>");
            return;
        case kListBox: {
            // The list shows as many lines as it has values, up to six: three values give SIZE=3,
            // ten give SIZE=6.
            const qsizetype size = fieldValues.size() >= 6 ? 6 : fieldValues.size();
            output += QStringLiteral("<SELECT NAME=\"%1\" SIZE=%2>").arg(name).arg(size);
            options();
            output += QStringLiteral("</SELECT>");
            return;
        }
        case kCheckBox:
            output += QStringLiteral("<INPUT NAME=\"%1\" TYPE=CHECKBOX VALUE=\"%2\" %3>")
                          .arg(name, checkboxValues.checkedValue,
                               state(checkboxValues.checkedValue, checkboxValues.initiallyChecked != 0));
            return;
        case kRadioButtons:
            for (const CFieldValue& value : fieldValues)
                output += QStringLiteral("\r<INPUT NAME=\"%1\" TYPE=RADIO VALUE=\"%2\" %3>%4")
                              .arg(name, value.value, state(value.value, value.selected != 0), value.label);
            return;
        // The remaining field types are text fields and are written after the switch.
        default:
            break;
    }
    // For text fields the selection is the content itself and replaces the default value, with no
    // comparison at run time.
    const QString& text = selection != nullptr ? *selection : textOptions.defaultValue;
    if (textOptions.scrolling != 0) {
        // Chained arg() calls work here because the cleaned name can't contain a percent sign and
        // the others are numbers. The field's text is appended afterwards with +, so a "%2" in it
        // stays as typed.
        output += QStringLiteral("<TEXTAREA NAME=\"%1\" ROWS=%2 COLS=%3 WRAP=SOFT>")
                      .arg(name)
                      .arg(textOptions.height)
                      .arg(textOptions.width);
        output += text + QStringLiteral("</TEXTAREA>");
    } else {
        output += QStringLiteral("<INPUT NAME=\"%1\" TYPE=TEXT SIZE=%2 MAXLENGTH=%3")
                      .arg(name)
                      .arg(textOptions.width)
                      .arg(textOptions.maxLength);
        output += QStringLiteral(" VALUE=\"") + text + QStringLiteral("\">");
    }
}

void TColumnInfo::WriteSearchField(QString& output, const QString& fieldName) const {
    // A value fixed by the builder is written as plain text with no input control, so the page
    // submits no argument for it.
    if (visitorEntersValue == 0) {
        output += fixedValue;
        return;
    }
    // The operator list is offered only when the choice is left to the visitor; it stands before
    // the field, with one blank between them.
    if (operatorCode == kUserOperator) {
        WriteOperatorSelect(output, fieldName);
        output += QLatin1Char(' ');
    }
    WriteFormField(output, fieldName, nullptr);
}

void TColumnInfo::WriteOperatorSelect(QString& output, const QString& fieldName) const {
    const bool text = IsTextType();
    // The suffix "_op" must match the one in GetOperatorText, which reads this list's choice back.
    // The option values are the same four-letter codes that method writes for a fixed operator.
    output += QStringLiteral("<SELECT NAME=\"%1_op\" SIZE=1>").arg(HTMLNameOf(fieldName));
    output += text ? QStringLiteral("<OPTION VALUE = \"iseq\">=")
                   : QStringLiteral("<OPTION VALUE = \"iseq\" SELECTED>=");
    output += QStringLiteral(
        "\r<OPTION VALUE = \"isnt\">!=\r<OPTION VALUE = \"gthn\">&gt;\r<OPTION VALUE = \"lthn\">&lt;"
        "\r<OPTION VALUE = \"gteq\">&gt;=\r<OPTION VALUE = \"lteq\">&lt;=");
    if (text)
        output += QStringLiteral(
            "\r<OPTION VALUE = \"swth\" SELECTED>Begins With\r<OPTION VALUE = \"ewth\">Ends With"
            "\r<OPTION VALUE = \"cont\">Contains");
    output += QStringLiteral("</SELECT>");
}

void TColumnInfo::GetOperatorText(QString& output, const QString& fieldName) const {
    output.clear();
    // The operators a criterion names by their code; the others have no operator text of their own.
    constexpr uint32_t kCodes[] = {FourCC("cont"), FourCC("ewth"), FourCC("gteq"), FourCC("gthn"),
                                   FourCC("inul"), FourCC("iseq"), FourCC("isnt"), FourCC("lteq"),
                                   FourCC("lthn"), FourCC("nnul"), FourCC("swth")};
    const auto code = static_cast<uint32_t>(operatorCode);
    if (std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes)) {
        // The code is spelled out from its highest byte down, with shifts of 24, 16, 8 and 0:
        // 0x636F6E74 gives "cont".
        for (int shift = 24; shift >= 0; shift -= 8) output += QLatin1Char(static_cast<char>(code >> shift));
        return;
    }
    // With the operator left to the visitor, the text is a tag that fetches the choice when the
    // page runs. For an operator that is neither listed nor the visitor's, the output stays empty.
    if (operatorCode == kUserOperator) output = QStringLiteral("<@ARG %1_op>").arg(HTMLNameOf(fieldName));
}

// The value comes from the submitted argument, from the first column of the action named after the
// field plus "_SQL", or from the fixed value. The first two replace the output, but the fixed
// value is appended to it, so pass an empty string to get the value alone.
void TColumnInfo::GetValueExpression(QString& output, const QString& fieldName) const {
    const QString name = HTMLNameOf(fieldName);
    if (visitorEntersValue != 0)
        output = QStringLiteral("<@ARG ") + name + QLatin1Char('>');
    else if (fixedValueKind == kSqlStatement)
        output = QStringLiteral("<@ACTIONRESULT ") + name + QStringLiteral("_SQL 1>");
    else
        output += fixedValue;
}

// ---- column tags ----

QString TColumnInfo::TagName() const {
    const QString table = GetQualifiedTableName();
    QString name = table.isEmpty() ? columnName : table + QLatin1Char('.') + columnName;
    // The name is placed between double quotes in the tags, so a quote inside it would end the
    // attribute early. A column a"b is therefore written as a<@DQ>b.
    EscapeMetaTagQuotes(name);
    return name;
}

void TColumnInfo::GetColumnTag(QString& output) const {
    output = QStringLiteral("<@COLUMN \"") + TagName() + QStringLiteral("\">");
}

void TColumnInfo::GetColumnTagUrl(QString& output) const {
    output = QStringLiteral("<@COLUMN \"") + TagName() + QStringLiteral("\" ENCODING=URL>");
}

// The text is added to what output already holds, and an unknown format kind adds nothing. Of the
// number kinds, "ccom" has thousands separator and currency sign, "cnco" only the currency sign,
// "ncom" only the separator and "nnco" neither. With two decimals "ncom" gives
// num:3-*,'@@thousandsChar',2,'@@decimalChar' and so on.
void TColumnInfo::GetFormatAttribute(QString& output) const {
    const auto kind = static_cast<uint32_t>(formatKind);
    QString pattern;
    if (kind == FourCC("ccom"))
        pattern = QStringLiteral(
            "FORMAT=\"num:3-*,'@@thousandsChar',%1,'@@decimalChar','@@currencyChar',,'@@currencyChar(',)\"");
    else if (kind == FourCC("cnco"))
        pattern = QStringLiteral("FORMAT=\"num:,,%1,'@@decimalChar','@@currencyChar',,'@@currencyChar(',)\"");
    else if (kind == FourCC("ncom"))
        pattern = QStringLiteral("FORMAT=\"num:3-*,'@@thousandsChar',%1,'@@decimalChar',,,'-',\"");
    else if (kind == FourCC("nnco"))
        pattern = QStringLiteral("FORMAT=\"num:,,%1,'@@decimalChar',,,'-',\"");
    else if (kind == FourCC("date"))
        output += QStringLiteral("FORMAT=\"datetime:@@dateFormat\"");
    else if (kind == FourCC("time"))
        output += QStringLiteral("FORMAT=\"datetime:@@timeFormat\"");
    else if (kind == FourCC("stmp"))
        output += QStringLiteral("FORMAT=\"datetime:@@timeStampFormat\"");
    // Only the number patterns contain "%1". The date and time texts bypass arg(), which would
    // warn about a missing place marker.
    if (!pattern.isEmpty()) output += pattern.arg(decimals);
}

// Line breaks matter only for normal text and HTML. Normal text without them gets no attribute, so
// the tag's default encoding applies; links and images get none in either case.
void TColumnInfo::GetEncodingAttribute(QString& output) const {
    output.clear();
    if (lineBreaks != 0) {
        if (displayKind == kDisplayNormalText) output = QStringLiteral("ENCODING=MULTILINE");
        if (displayKind == kDisplayHtml) output = QStringLiteral("ENCODING=MULTILINEHTML");
    } else if (displayKind == kDisplayHtml) {
        output = QStringLiteral("ENCODING=NONE");
    }
}

void TColumnInfo::WriteColumnDisplay(QString& output) const {
    // The tag is left open, without its ">", so that each display kind can add its own attributes
    // before closing it.
    const QString tag = QStringLiteral("<@COLUMN \"") + TagName() + QLatin1Char('"');
    QString format, encoding;
    GetFormatAttribute(format);
    GetEncodingAttribute(encoding);
    // The blank is added only when there is an attribute, so an empty one leaves no stray blank in
    // the tag.
    auto attribute = [](const QString& text) { return text.isEmpty() ? QString() : QLatin1Char(' ') + text; };
    // The tag with the format attribute when there is one.
    const QString formatted = tag + attribute(format) + QLatin1Char('>');
    switch (displayKind) {
        case kDisplayNormalText:
        case kDisplayHtml:
            output = tag + attribute(encoding) + attribute(format) + QLatin1Char('>');
            return;
        case kDisplayLinkToDetail:
            // Only the closing </A> is written: the opening anchor with the detail page's address
            // has to be put in front by the caller.
            output = formatted + QStringLiteral("</A>");
            return;
        case kDisplayLinkToUrl:
            // The column supplies both the address and the visible text, so the format attribute
            // applies to both.
            output = QStringLiteral("<A HREF=\"") + formatted + QStringLiteral("\">") + formatted +
                     QStringLiteral("</A>");
            return;
        case kDisplayLinkToEmail:
            output = QStringLiteral("<A HREF=\"mailto:") + formatted + QStringLiteral("\">") + formatted +
                     QStringLiteral("</A>");
            return;
        case kDisplayImageFile: {
            QString path = imagePath;
            // An empty path gets no slash, because a leading "/" would make the address start at
            // the server's root. "img" and "img/" both give "img/".
            if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
            // This is built from the open tag and not from formatted, since ENCODING=URL must go
            // inside it. Path "img" and column T.Photo without a format give <IMG
            // SRC="img/<@COLUMN "T.Photo" ENCODING=URL>">.
            output = QStringLiteral("<IMG SRC=\"") + path + tag + attribute(format) +
                     QStringLiteral(" ENCODING=URL>\">");
            return;
        }
        case kDisplayImageUrl:
            output = QStringLiteral("<IMG SRC=\"") + formatted + QStringLiteral("\">");
            return;
        // An unknown display kind leaves output as the caller passed it, whereas the cases above
        // replace it.
        default:
            return;
    }
}
