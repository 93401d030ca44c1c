// The HTML pieces of one column and of a page's buttons against hand-written golden texts.

#include "BuilderTestSupport.h"
#include "builders/ColumnInfo.h"
#include "builders/KeyOrder.h"
#include "builders/PageInfo.h"

namespace {

// Adds nothing to its base; every test makes its own columns or pages and compares the written
// text byte for byte.
class ColumnHtmlTest : public IsolatedUserTest {};

// The line feed that Golden puts after the name keeps "text-field" from matching the entry
// "text-field-selected". A name without an entry fails the test and gives an empty text.
std::string Piece(const std::string& name) {
    return Golden("column-pieces.txt", name);
}

// Starts from an empty output, so the result is this one control alone. A null selection stands
// for a form without a current value; otherwise it points to the text written as that value.
std::string FormField(const TColumnInfo& column, const char* fieldName, const QString* selection) {
    QString output;
    column.WriteFormField(output, QString::fromUtf8(fieldName), selection);
    return Bytes(output);
}

TEST_F(ColumnHtmlTest, FormControlsWithAndWithoutTheCurrentValue) {
    // One tag serves as the current value of most controls below, although it names none of their
    // columns: the selection is passed in and not derived from the column.
    const QString current = QStringLiteral("<@COLUMN \"T.c\">");

    auto name = Column("Orders", "Name", "vcha", 50);
    name->textOptions.width = 40;
    EXPECT_EQ(FormField(*name, "Name", nullptr), Piece("text-field"));
    const QString nameTag = QStringLiteral("<@COLUMN \"Orders.Name\">");
    EXPECT_EQ(FormField(*name, "Name", &nameTag), Piece("text-field-selected"));

    // No field type is set here; the type code and length given to Column are enough to get a text
    // area, just as "bool" further down gives radio buttons.
    auto notes = Column("Orders", "Notes", "lcha", 0);
    notes->textOptions.defaultValue = QStringLiteral("none yet");
    EXPECT_EQ(FormField(*notes, "Notes", nullptr), Piece("text-area"));
    EXPECT_EQ(FormField(*notes, "Notes", &current), Piece("text-area-selected"));

    auto kind = Column("Order Details", "ProductID", "vcha", 10);
    kind->fieldType = kDropDownList;
    // Only one value carries the third argument, here the first and in the list box below the
    // second, so the list box golden covers a mark that is not on the first entry.
    kind->fieldValues = {CFieldValue("A", "a", 1), CFieldValue("B", "b")};
    EXPECT_EQ(FormField(*kind, "Order Details_ProductID", nullptr), Piece("drop-down"))
        << "the control is named with the clean field name";
    EXPECT_EQ(FormField(*kind, "Kind", &current), Piece("drop-down-selected"));

    // The same column goes on as a list box with new values; the control's name comes from the
    // argument, not from the column's own name.
    kind->fieldType = kListBox;
    kind->fieldValues = {CFieldValue("one", "1"), CFieldValue("two", "2", 1), CFieldValue("three", "3")};
    EXPECT_EQ(FormField(*kind, "Kind", nullptr), Piece("list-box"));
    EXPECT_EQ(FormField(*kind, "Kind", &current), Piece("list-box-selected"));

    auto active = Column("Orders", "Active", "shor");
    active->fieldType = kCheckBox;
    active->checkboxValues.checkedValue = QStringLiteral("Y");
    active->checkboxValues.initiallyChecked = 1;
    EXPECT_EQ(FormField(*active, "Active", nullptr), Piece("check-box"));
    EXPECT_EQ(FormField(*active, "Active", &current), Piece("check-box-selected"));

    auto flag = Column("Orders", "Active", "bool");
    EXPECT_EQ(FormField(*flag, "Active", nullptr), Piece("radio-buttons"));
    EXPECT_EQ(FormField(*flag, "Active", &current), Piece("radio-buttons-selected"));
}

TEST_F(ColumnHtmlTest, ListBoxShowsAtMostSixRows) {
    auto kind = Column("Orders", "Kind", "vcha", 10);
    kind->fieldType = kListBox;
    for (int i = 0; i < 8; ++i) kind->fieldValues.append(CFieldValue(QString::number(i), QString::number(i)));
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // opening tag and ignores the options after it. Eight values must still give SIZE=6.
    EXPECT_EQ(FormField(*kind, "Kind", nullptr).rfind("<SELECT NAME=\"Kind\" SIZE=6>", 0), 0u);
}

TEST_F(ColumnHtmlTest, SearchFieldsAndOperatorDropDown) {
    auto name = Column("Orders", "Name", "vcha", 50);
    name->textOptions.width = 40;
    name->operatorCode = kUserOperator;
    QString output;
    name->WriteSearchField(output, QStringLiteral("Name"));
    EXPECT_EQ(Bytes(output), Piece("search-field-user-operator"));
    // The output still holds the search field written above, and the expected text is the tag
    // alone: GetOperatorText replaces what it is given, where WriteSearchField adds to it.
    name->GetOperatorText(output, QStringLiteral("Name"));
    EXPECT_EQ(Bytes(output), "<@ARG Name_op>");

    auto price = Column("Orders", "Price", "mone");
    output.clear();
    price->WriteOperatorSelect(output, QStringLiteral("Price"));
    EXPECT_EQ(Bytes(output), Piece("operator-select-number"));

    price->visitorEntersValue = 0;
    price->fixedValue = QStringLiteral("42");
    // The "x" put in beforehand shows that the fixed value is appended: "x" and "42" give "x42",
    // with no input control around it.
    output = QStringLiteral("x");
    price->WriteSearchField(output, QStringLiteral("Price"));
    EXPECT_EQ(Bytes(output), "x42") << "a fixed value is written as it stands";
}

TEST_F(ColumnHtmlTest, OperatorTextsAndValueExpressions) {
    auto column = Column("Sales", "Region", "vcha", 10);
    const struct {
        const char* code;
        // Three kinds of result: some codes come back as their own text, others give an empty
        // text, and the visitor's operator becomes a tag that reads the field's name with "_op"
        // added.
        const char* text;
    } operators[] = {{"gteq", "gteq"},
                     {"inul", "inul"},
                     {"swth", "swth"},
                     {"iemp", ""},
                     {"nemp", ""},
                     {"isin", ""},
                     {"usop", "<@ARG Sales_Region_op>"}};
    for (const auto& each : operators) {
        column->operatorCode = static_cast<int32_t>(Code(each.code));
        // The old text must be gone even where the expected result is empty, so a call that merely
        // wrote nothing would fail.
        QString output = QStringLiteral("old");
        column->GetOperatorText(output, QStringLiteral("Sales_Region"));
        EXPECT_EQ(Bytes(output), each.text) << each.code;
    }

    // The value has three sources, tried in turn: the visitor's argument, whose name loses its
    // space ("Sales Region" becomes SalesRegion), the first result of an SQL action named after
    // the field, and a fixed text written as it is.
    QString value;
    column->GetValueExpression(value, QStringLiteral("Sales Region"));
    EXPECT_EQ(Bytes(value), "<@ARG SalesRegion>");
    column->visitorEntersValue = 0;
    column->fixedValueKind = kSqlStatement;
    column->GetValueExpression(value, QStringLiteral("Sales_Region"));
    EXPECT_EQ(Bytes(value), "<@ACTIONRESULT Sales_Region_SQL 1>");
    column->fixedValueKind = 0;
    column->fixedValue = QStringLiteral("West");
    value.clear();
    column->GetValueExpression(value, QStringLiteral("Sales_Region"));
    EXPECT_EQ(Bytes(value), "West");
}

TEST_F(ColumnHtmlTest, FormatAndEncodingAttributes) {
    auto column = Column("Orders", "Total", "deci");
    // Set once for all kinds, so the date and time formats are written for a column that has
    // decimals as well.
    column->decimals = QStringLiteral("2");
    for (const char* kind : {"ccom", "cnco", "ncom", "nnco", "date", "time", "stmp"}) {
        column->formatKind = static_cast<int32_t>(Code(kind));
        QString output;
        column->GetFormatAttribute(output);
        EXPECT_EQ(Bytes(output), Piece(std::string("format-") + kind)) << kind;
    }
    // A format kind of 0 means no format, and nothing is written.
    column->formatKind = 0;
    QString none;
    column->GetFormatAttribute(none);
    EXPECT_TRUE(none.isEmpty());

    const struct {
        const char* display;
        int32_t lineBreaks;
        // Line breaks choose between two multiline encodings for plain text and HTML, but give a
        // link none. Without them only HTML gets an attribute.
        const char* encoding;
    } encodings[] = {{"ntxt", 1, "ENCODING=MULTILINE"},
                     {"html", 1, "ENCODING=MULTILINEHTML"},
                     {"lurl", 1, ""},
                     {"html", 0, "ENCODING=NONE"},
                     {"ntxt", 0, ""}};
    for (const auto& each : encodings) {
        column->displayKind = static_cast<int32_t>(Code(each.display));
        column->lineBreaks = each.lineBreaks;
        QString output = QStringLiteral("old");
        column->GetEncodingAttribute(output);
        EXPECT_EQ(Bytes(output), each.encoding) << each.display << each.lineBreaks;
    }
}

TEST_F(ColumnHtmlTest, DisplayKinds) {
    const struct {
        const char* display;
        const char* format;
        int32_t lineBreaks;
        const char* imagePath;
        const char* golden;
    } cases[] = {
        {"ntxt", "date", 0, "", "display-ntxt-date"}, {"html", "ncom", 1, "", "display-html-breaks-ncom"},
        {"ntxt", "", 1, "", "display-ntxt-breaks"},   {"html", "", 0, "", "display-html"},
        {"ldtl", "", 0, "", "display-ldtl"},          {"ldtl", "date", 0, "", "display-ldtl-date"},
        {"lurl", "", 0, "", "display-lurl"},          {"lurl", "date", 0, "", "display-lurl-date"},
        {"leml", "", 0, "", "display-leml"},          {"leml", "date", 0, "", "display-leml-date"},
        {"imgf", "", 0, "images", "display-imgf"},    {"imgf", "", 0, "images/", "display-imgf"},
        {"imgf", "", 0, "", "display-imgf-no-path"},  {"imgf", "date", 0, "images", "display-imgf-date"},
        {"imgu", "", 0, "", "display-imgu"},          {"imgu", "time", 0, "", "display-imgu-time"},
    };
    auto column = Column("Orders", "Shipped", "deci");
    column->decimals = QStringLiteral("2");
    // One column serves all cases, so each pass sets all four fields; otherwise a format or path
    // from the case before would carry over.
    for (const auto& each : cases) {
        column->displayKind = static_cast<int32_t>(Code(each.display));
        // Code reads four characters without looking at the length, so an empty format must not
        // reach it and is turned into 0 here.
        column->formatKind = *each.format != '\0' ? static_cast<int32_t>(Code(each.format)) : 0;
        column->lineBreaks = each.lineBreaks;
        column->imagePath = QString::fromUtf8(each.imagePath);
        QString output = QStringLiteral("old");
        column->WriteColumnDisplay(output);
        EXPECT_EQ(Bytes(output), Piece(each.golden)) << each.golden << " path " << each.imagePath;
    }
    column->displayKind = static_cast<int32_t>(FourCC("xxxx"));
    QString output = QStringLiteral("old");
    column->WriteColumnDisplay(output);
    EXPECT_EQ(Bytes(output), "old") << "an unknown display kind leaves the output alone";
}

TEST_F(ColumnHtmlTest, QuotesInNamesBecomeTags) {
    auto column = Column("Orders", "it's \"x\"", "vcha", 5);
    QString tag;
    column->GetColumnTag(tag);
    EXPECT_EQ(Bytes(tag), Piece("column-tag-quotes"));
    // Without a table name the tag holds the column name alone, with no leading dot. The tag from
    // the call above is still in the string and has to be replaced.
    auto bare = Column("", "Total", "deci");
    bare->GetColumnTagUrl(tag);
    EXPECT_EQ(Bytes(tag), "<@COLUMN \"Total\" ENCODING=URL>");
}

TEST_F(ColumnHtmlTest, ButtonsLeaveOutTheExcludedTypes) {
    TSearchInfo page(nullptr);
    page.buttons.push_back(MakeDefaultButton(THtmlButton::kSave));
    page.buttons.push_back(MakeDefaultButton(THtmlButton::kReset));
    page.buttons.push_back(MakeDefaultButton(THtmlButton::kDelete));
    QString output;
    // Three buttons are on the page and the delete button is excluded, so the golden text holds
    // the other two.
    page.WriteButtons(output, THtmlButton::kDelete);
    EXPECT_EQ(Bytes(output), Piece("buttons-without-delete"));

    TSearchInfo odd(nullptr);
    // Type 16 is outside the default buttons used above. The 0 passed as excluded type does not
    // match it, so the button is still written.
    odd.buttons.push_back(std::make_unique<THtmlButton>("&Odd:", "Odd", 16));
    output.clear();
    odd.WriteButtons(output, 0);
    EXPECT_EQ(Bytes(output), Piece("button-unknown-type"));
}

}  // namespace
