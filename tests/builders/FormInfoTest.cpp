// The New Record Builder's form model: defaults, its specification records and its archive form.

#include "BuilderTestSupport.h"
#include "browser/common/Archive.h"
#include "builders/FormInfo.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "shell/WindowUtilities.h"

#include <limits>

namespace {

class FormInfoTest : public IsolatedUserTest {};

// Names, type and length are set before the defaults are worked out, because
// InitializeFieldDefaults derives the title from the name and the control and its sizes from the
// type and length.
std::unique_ptr<CNRFormColumnInfo> FormColumn(const char* table, const char* name, const char* type,
                                              int32_t length) {
    auto column = std::make_unique<CNRFormColumnInfo>();
    column->SetQualifiedName(table);
    column->SetColumnName(name);
    column->SetTypeCode(static_cast<int32_t>(Code(type)));
    column->length = length;
    InitializeFieldDefaults(*column);
    return column;
}

// The test snippets answer with their number in brackets, so the joined string shows which
// template went to which text: 6301 to the header, 6300 to the footer and 6302 to the response.
TEST_F(FormInfoTest, NewFormTakesTheTemplatesAndDefaults) {
    TestSnippets snippets;
    CFormInfo form(&snippets);
    EXPECT_EQ(form.headerHtml + form.footerHtml + form.responseHtml, "[6301][6300][6302]");
    EXPECT_EQ(form.buttonTitles.submitTitle, "Save");
    EXPECT_EQ(form.buttonTitles.resetTitle, "Reset Values");
    EXPECT_EQ(form.pageFormat.border, "0");
    for (const QString& text : {form.pageFormat.borderColour, form.pageFormat.backgroundColour,
                                form.pageFormat.cellSpacing, form.pageFormat.cellPadding})
        EXPECT_EQ(text, "default");
    EXPECT_EQ(form.formFormat, 2);
    // A form may be made without snippets; its template texts then stay empty.
    EXPECT_TRUE(CFormInfo(nullptr).headerHtml.isEmpty());
}

// For character columns the width is the length capped at 40: 25 gives 25, and 80 gives 40 with a
// maximum length of 80. A length of 0 means no known limit, so the width is 40 and the maximum is
// the largest int32. The long type adds scrolling and three rows, while the blob ignores its
// length of 9.
TEST_F(FormInfoTest, DefaultsByType) {
    const struct {
        const char* type;
        int32_t length;
        int16_t fieldType;
        int16_t width;
        int32_t maxLength;
        int16_t height;
        int32_t scrolling;
    } cases[] = {
        {"date", 0, kTextField, 10, 20, 1, 0},
        {"dobl", 0, kTextField, 10, 30, 1, 0},
        {"time", 0, kTextField, 12, 15, 1, 0},
        {"tims", 0, kTextField, 23, 36, 1, 0},
        {"vcha", 0, kTextField, 40, std::numeric_limits<int32_t>::max(), 1, 0},
        {"vcha", 25, kTextField, 25, 25, 1, 0},
        {"vcha", 80, kTextField, 40, 80, 1, 0},
        {"lcha", 25, kTextField, 25, 25, 3, 1},
        {"blob", 9, kTextField, 1, 1, 1, 0},
    };
    for (const auto& each : cases) {
        auto column = FormColumn("orders", "note", each.type, each.length);
        EXPECT_EQ(column->fieldType, each.fieldType) << each.type;
        EXPECT_EQ(column->textOptions.width, each.width) << each.type << each.length;
        EXPECT_EQ(column->textOptions.maxLength, each.maxLength) << each.type << each.length;
        EXPECT_EQ(column->textOptions.height, each.height) << each.type;
        EXPECT_EQ(column->textOptions.scrolling, each.scrolling) << each.type;
    }
    auto flag = std::make_unique<CNRFormColumnInfo>();
    flag->SetColumnName("paid_in_full");
    flag->SetTypeCode(static_cast<int32_t>(FourCC("bool")));
    // Three items are put in beforehand to show that the defaults for a boolean replace the list.
    // Appending would leave five items, not two.
    flag->values = {CFieldValue("a", "b"), CFieldValue("c", "d"), CFieldValue("e", "f")};
    InitializeFieldDefaults(*flag);
    EXPECT_EQ(flag->fieldType, kRadioButtons);
    ASSERT_EQ(flag->values.size(), 2);
    EXPECT_EQ(flag->values[0].label + "=" + flag->values[0].value, "true=1");
    EXPECT_EQ(flag->values[1].label + "=" + flag->values[1].value, "false=0");
    // Without a stored title the column name is used, with underscores turned to spaces and the
    // first letter raised.
    EXPECT_EQ(flag->title, "Paid in full");

    // A title stored for this table and column wins over the one made from the name, but only for
    // columns initialized afterwards.
    SetFieldTitle("orders", "note", "Remark");
    EXPECT_EQ(FormColumn("orders", "note", "vcha", 5)->title, "Remark");
}

// A kind without a meta tag gives an empty string and no error, as kSqlStatement and the number 14
// do here.
TEST_F(FormInfoTest, FixedValueMetaTags) {
    EXPECT_EQ(FixedValueMetaTag(kCurrentTimeStamp), "<@CURRENTTIMESTAMP>");
    EXPECT_EQ(FixedValueMetaTag(kCurrentDate), "<@CURRENTDATE>");
    EXPECT_EQ(FixedValueMetaTag(kCurrentTime), "<@CURRENTTIME>");
    EXPECT_EQ(FixedValueMetaTag(kClientName), "<@CGIPARAM USERNAME>");
    EXPECT_EQ(FixedValueMetaTag(kMethod), "<@CGIPARAM METHOD>");
    EXPECT_EQ(FixedValueMetaTag(kSqlStatement), "");
    EXPECT_EQ(FixedValueMetaTag(14), "");
}

// The stored record has a fixed layout, so fields are checked by byte offset. Moving or resizing
// one would make specifications already written unreadable.
TEST_F(FormInfoTest, SpecificationRecordsMatchHandMadeBytes) {
    CFormInfo form(nullptr);
    auto column = std::make_unique<CNRFormColumnInfo>();
    column->SetQualifier("dbo");
    column->SetQualifiedName("orders");
    // A text field takes 128 bytes with its terminator, so a name of 200 characters is cut to 127
    // when it is stored.
    column->SetColumnName(QString(200, 'c'));
    column->SetTypeCode(static_cast<int32_t>(FourCC("vcha")));
    column->length = 30;
    column->userEnters = 0;
    column->required = 1;
    column->fixedValueKind = kSqlExpression;
    column->fixedValue = "now()";
    column->fieldType = kRadioButtons;
    column->title = "Note";
    column->textOptions = {1, 20, -2, 4, "hi"};
    column->checkboxValues = {"Y", 1};
    column->values = {CFieldValue("Yes", "1", 1), CFieldValue("No", "0")};
    form.columns.push_back(std::move(column));
    form.pageFormat = {"2", "red", "blue", "3", "4", {}};
    TInsertGroupSpecification specification;
    form.StoreToSpec(specification);

    TInsertColumnInfoArray columns;
    specification.GetColumns(columns);
    ASSERT_EQ(columns.GetCount(), 1u);
    // Texts are 128 bytes apart and numbers take 4, so the type at 128 puts the table at 132 and
    // the owner at 132 + 128 = 260. The last number, at 936, ends the record at 940.
    RecordBytes expected(940);
    expected.Text(0, std::string(127, 'c')).Int(128, FourCC("vcha")).Text(132, "orders").Text(260, "dbo");
    expected.Text(388, "now()")
        .Text(516, "Note")
        .Int(644, 30)
        .Int(648, 0)
        .Int(652, 1)
        .Int(656, 1)
        .Int(660, 4);
    // The cast keeps the bit pattern of a negative number, so -2 has to be stored as it is,
    // without being clamped.
    expected.Int(664, 1)
        .Int(668, 20)
        .Int(672, uint32_t(-2))
        .Int(676, 4)
        .Text(680, "hi")
        .Text(808, "Y")
        .Int(936, 1);
    expected.ExpectEqual(*columns.ElementAt(0));

    // Items lie in an array of their own, apart from the columns. Each record starts with the name
    // of its column, cut to 127 characters like the column's own, which is what links the two on
    // loading.
    TFieldValueInfoArray values;
    specification.GetFieldValues(values);
    ASSERT_EQ(values.GetCount(), 2u);
    RecordBytes yes(388);
    yes.Text(0, std::string(127, 'c')).Text(128, "Yes").Text(256, "1").Int(384, 1);
    yes.ExpectEqual(*values.ElementAt(0));

    // Five texts of 128 bytes make 640. Their order differs from that of the members: the spacing
    // and padding follow the border, and "red", second in the braces above, comes last.
    RecordBytes format(640);
    format.Text(0, "2").Text(128, "3").Text(256, "4").Text(384, "blue").Text(512, "red");
    format.ExpectEqual(specification.PageFormat());
}

// Flags are brought to 0 or 1 on loading: 7, 2 and 5 become 1, and -1 becomes 0. Code that reads
// the form can therefore compare with 1.
TEST_F(FormInfoTest, LoadingReadsFlagsAndDropsOrphanItems) {
    RecordBytes bytes(940);
    bytes.Text(0, "qty").Int(128, FourCC("long")).Text(132, "orders").Int(648, 7).Int(652, uint32_t(-1));
    bytes.Int(664, 2).Int(936, 0).Int(660, 1).Int(668, 10);
    TInsertColumnInfoArray columns;
    columns.Add(bytes.As<InsertColumnRecord>());
    // Only the first item names the loaded column exactly. The second belongs to no column and the
    // third differs in case, so both are dropped.
    RecordBytes item(388), orphan(388), otherCase(388);
    item.Text(0, "qty").Text(128, "One").Text(256, "1").Int(384, 5);
    orphan.Text(0, "gone").Text(128, "X");
    otherCase.Text(0, "QTY").Text(128, "Y");
    TFieldValueInfoArray values;
    for (const RecordBytes* each : {&item, &orphan, &otherCase})
        values.Add(each->As<InsertFieldValueRecord>());
    TInsertGroupSpecification specification;
    specification.SetColumns(&columns);
    specification.SetFieldValues(&values);

    CFormInfo form(nullptr);
    form.LoadFromSpec(specification);
    ASSERT_EQ(form.columns.size(), 1u);
    const CNRFormColumnInfo& column = *form.columns[0];
    EXPECT_EQ(column.GetColumnName(), "qty");
    EXPECT_EQ(column.userEnters, 1);
    EXPECT_EQ(column.required, 0) << "a negative flag is not set";
    EXPECT_EQ(column.textOptions.scrolling, 1);
    EXPECT_EQ(column.fieldType, kDropDownList);
    ASSERT_EQ(column.values.size(), 1);
    EXPECT_EQ(column.values[0].label, "One");
    EXPECT_EQ(column.values[0].selected, 1);
}

TEST_F(FormInfoTest, StoredNamesComeBackAsTheyWereStored) {
    // Names a file may hold: enclosing quotes, a point in a table name, an owner only in the table field.
    const struct {
        const char* column;
        const char* table;
        const char* owner;
    } cases[] = {{"\"\"\"\"", "\"t\"", ""}, {"\"a b\"", "x.y", ""}, {"c", "o.t", "p"}, {"'q'", "t", "\"o\""}};
    // Loading and storing must not tidy names: quotes stay, and the point in "x.y" does not split
    // the table into owner and table. Each name goes through the specification first and then
    // through the archive.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.column);
        RecordBytes bytes(940);
        bytes.Text(0, each.column).Int(128, FourCC("vcha")).Text(132, each.table).Text(260, each.owner);
        TInsertColumnInfoArray columns;
        columns.Add(bytes.As<InsertColumnRecord>());
        TInsertGroupSpecification stored;
        stored.SetColumns(&columns);
        CFormInfo form(nullptr);
        form.LoadFromSpec(stored);
        TInsertGroupSpecification again;
        form.StoreToSpec(again);
        TInsertColumnInfoArray written;
        again.GetColumns(written);
        ASSERT_EQ(written.GetCount(), 1u);
        bytes.ExpectEqual(*written.ElementAt(0));

        // An archive made empty is written to and one made from bytes is read from, with Serialize
        // serving both ways. Writing the loaded form again and comparing the bytes covers every
        // archived member at once.
        CArchive out;
        ASSERT_TRUE(form.Serialize(out));
        CArchive in(out.Bytes());
        CFormInfo archived(nullptr);
        ASSERT_TRUE(archived.Serialize(in));
        CArchive twice;
        archived.Serialize(twice);
        EXPECT_EQ(twice.Bytes(), out.Bytes());
        EXPECT_EQ(archived.columns[0]->GetColumnName(), each.column);
    }
}

// A repeated name takes the first free number, counting only names given to earlier columns. For
// a, a_2, a, a, a the third column gets a_1, the fourth passes over a_2 to a_3 and the fifth gets
// a_4. Numbers are compared as text, so a_01 does not block a_1, and a column named a_1 that finds
// its name taken becomes a_1_1.
TEST_F(FormInfoTest, FieldNamesAreNumberedPastEveryNameTakenBefore) {
    // A column may itself be named like a numbered field, before or after the columns it collides with.
    const struct {
        QStringList columns;
        QStringList fields;
    } cases[] = {
        {{"a", "a", "a"}, {"a", "a_1", "a_2"}},
        {{"a", "a", "a_1", "a"}, {"a", "a_1", "a_1_1", "a_2"}},
        {{"a_1", "a", "a"}, {"a_1", "a", "a_2"}},
        {{"a", "a_2", "a", "a", "a"}, {"a", "a_2", "a_1", "a_3", "a_4"}},
        {{"Last Name", "Last-Name", "LastName"}, {"LastName", "LastName_1", "LastName_2"}},
        {{"b", "a", "b", "a"}, {"b", "a", "b_1", "a_1"}},
        {{"a_1", "a_1", "a", "a"}, {"a_1", "a_1_1", "a", "a_2"}},
        {{"a", "a_01", "a", "a_0"}, {"a", "a_01", "a_1", "a_0"}},
        {{"", "", "_1"}, {"", "_1", "_1_1"}},
    };
    for (const auto& each : cases) {
        CFormInfo form(nullptr);
        for (const QString& name : each.columns)
            form.columns.push_back(FormColumn("t", name.toUtf8().constData(), "vcha", 10));
        EXPECT_EQ(form.FieldNames(), each.fields) << each.columns.join(',').toStdString();
    }
}

// The format and the submit title are changed from their defaults, so a loader that skipped them
// would be noticed.
TEST_F(FormInfoTest, ArchiveFormRoundTrips) {
    TestSnippets snippets;
    CFormInfo form(&snippets);
    form.formFormat = 3;
    form.buttonTitles.submitTitle = "Send";
    auto column = FormColumn("orders", "state", "bool", 0);
    column->SetQualifier("dbo");
    column->fixedValue = "x";
    column->checkboxValues = {"Y", 1};
    column->textOptions.defaultValue = "d";
    form.columns.push_back(std::move(column));
    form.columns.push_back(FormColumn("orders", "name", "vcha", 20));
    CArchive out;
    ASSERT_TRUE(form.Serialize(out));

    CArchive in(out.Bytes());
    // This form starts without snippets, so the header "[6301]" checked below can only have come
    // from the archive.
    CFormInfo loaded(nullptr);
    ASSERT_TRUE(loaded.Serialize(in));
    // Nothing may be left over, or whatever follows the form in a larger archive would be read
    // from the wrong place.
    EXPECT_EQ(in.Remaining(), 0);
    CArchive again;
    loaded.Serialize(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    EXPECT_EQ(loaded.formFormat, 3);
    EXPECT_EQ(loaded.headerHtml, "[6301]");
    EXPECT_EQ(loaded.buttonTitles.submitTitle, "Send");
    ASSERT_EQ(loaded.columns.size(), 2u);
    EXPECT_EQ(loaded.columns[0]->GetQualifier(), "dbo");
    EXPECT_EQ(loaded.columns[0]->values.size(), 2);
    EXPECT_EQ(loaded.columns[1]->textOptions.width, 20);

    // A damaged archive leaves the form as it was.
    CArchive cut(out.Bytes().left(out.Bytes().size() - 3));
    // Loading has to finish before the form changes. One that filled the form while reading could
    // leave columns or the format 3 behind when the bytes run out.
    CFormInfo untouched(&snippets);
    EXPECT_FALSE(untouched.Serialize(cut));
    EXPECT_TRUE(untouched.columns.empty());
    EXPECT_EQ(untouched.formFormat, 2);
}

}  // namespace
