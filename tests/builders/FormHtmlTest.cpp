// The New Record Builder's form HTML: each control and the whole insert form against hand-written bytes.

#include "BuilderTestSupport.h"
#include "builders/FormInfo.h"
#include "builders/HTMLGenerator.h"

#include <functional>

namespace {

// Every expected text in this file comes from form-html.txt by name, so renaming a case means
// renaming its entry there too.
std::string FormGolden(const std::string& name) {
    return Golden("form-html.txt", name);
}

// The second item carries the selected flag and its value is "b", so the text-selection cases name
// an item that is flagged already. The ampersand sits in a label, where it matters to HTML.
const CFieldValueList kTwoItems = {CFieldValue("A & a", "a"), CFieldValue("B", "b", 1)};

// Scrolling alone decides the width, 50 when it is on and 20 when it is off. Height and maximum
// length are set either way, so the golden entries show which of them each control makes use of.
CTextOptions TextOptions(int32_t scrolling) {
    CTextOptions options;
    options.scrolling = scrolling;
    options.width = scrolling != 0 ? 50 : 20;
    options.height = 4;
    options.maxLength = 30;
    return options;
}

CCheckboxValues CheckBox(int32_t checked) {
    CCheckboxValues values;
    values.checkedValue = "Y";
    values.initiallyChecked = checked;
    return values;
}

// Each case pairs a golden entry with one call on a generator. The column name holds a space on
// purpose, and the last argument of WriteSelect chooses between a drop-down and a list box.
TEST(FormHtmlTest, ControlsNamedAfterTheCleanColumnName) {
    const struct {
        const char* golden;
        std::function<void(THTMLGenerator&)> write;
    } cases[] = {
        {"text-field", [](auto& g) { g.WriteTextField("Last Name", TextOptions(0), ""); }},
        {"text-field-default", [](auto& g) { g.WriteTextField("Last Name", TextOptions(0), "Smith"); }},
        {"text-area", [](auto& g) { g.WriteTextField("Last Name", TextOptions(1), ""); }},
        {"text-area-default", [](auto& g) { g.WriteTextField("Last Name", TextOptions(1), "Smith"); }},
        {"drop-down", [](auto& g) { g.WriteSelect("Last Name", kTwoItems, "", true); }},
        {"list-box", [](auto& g) { g.WriteSelect("Last Name", kTwoItems, "", false); }},
        {"drop-down-tag-selection", [](auto& g) { g.WriteSelect("Last Name", kTwoItems, "<@ARG k>", true); }},
        {"drop-down-text-selection", [](auto& g) { g.WriteSelect("Last Name", kTwoItems, "b", true); }},
        {"check-box", [](auto& g) { g.WriteCheckBox("Last Name", CheckBox(0), ""); }},
        {"check-box-checked", [](auto& g) { g.WriteCheckBox("Last Name", CheckBox(1), ""); }},
        {"check-box-selection", [](auto& g) { g.WriteCheckBox("Last Name", CheckBox(1), "<@ARG k>"); }},
        {"radio-buttons", [](auto& g) { g.WriteRadioButtons("Last Name", kTwoItems, ""); }},
        {"radio-buttons-selection", [](auto& g) { g.WriteRadioButtons("Last Name", kTwoItems, "b"); }},
    };
    for (const auto& each : cases) {
        THTMLGenerator generator;
        // The control writers must append to the output. Text put there first would be lost if one
        // of them assigned instead.
        generator.output = "kept:";
        each.write(generator);
        EXPECT_EQ(Bytes(generator.output), "kept:" + FormGolden(each.golden)) << each.golden;
    }
}

// A list box takes one row per item up to six, so 5 items give SIZE=5 while 6 and 8 both give
// SIZE=6, and an empty list gives SIZE=0. A drop-down stays at SIZE=1 whatever it holds.
TEST(FormHtmlTest, ListBoxShowsItsItemsUpToSixRows) {
    const struct {
        int items;
        bool dropDown;
        const char* size;
    } cases[] = {{8, false, "SIZE=6"}, {6, false, "SIZE=6"}, {5, false, "SIZE=5"}, {3, false, "SIZE=3"},
                 {0, false, "SIZE=0"}, {8, true, "SIZE=1"},  {0, true, "SIZE=1"}};
    for (const auto& each : cases) {
        CFieldValueList items;
        for (int i = 0; i < each.items; ++i) items.append(CFieldValue("l", QString::number(i)));
        THTMLGenerator generator;
        generator.WriteSelect("k", items, "", each.dropDown);
        // Only the opening tag is compared, which keeps the items out of this test. Output shorter
        // than the tag fails the comparison and does not throw.
        const std::string open = std::string("<SELECT NAME=\"k\" ") + each.size + ">";
        EXPECT_EQ(Bytes(generator.output).substr(0, open.size()), open) << each.items << each.dropDown;
    }
}

class FormGeneratorTest : public IsolatedUserTest {
  protected:
    // The form owns the column through a pointer, so the returned reference stays good while
    // further columns are added.
    CNRFormColumnInfo& AddColumn(const char* name, int16_t type, const char* title) {
        auto column = std::make_unique<CNRFormColumnInfo>();
        column->SetColumnName(name);
        column->fieldType = type;
        column->title = title;
        form.columns.push_back(std::move(column));
        return *form.columns.back();
    }
    // Unlike the control writers, WriteForm replaces what the output held: "earlier" must be gone
    // from the result, even when the form comes out empty.
    std::string Form() {
        TNewRecordHTMLGenerator generator;
        generator.output = "earlier";
        generator.WriteForm(form);
        return Bytes(generator.output);
    }

    // The form takes the address of the snippets in its initializer, so they have to be declared
    // before it.
    TestSnippets snippets;
    CFormInfo form{&snippets};
};

// The page format mixes a number with "none", an empty colour and "default" in two spellings, so
// one golden form covers these special values together.
TEST_F(FormGeneratorTest, EveryFieldTypeOptionsAndPageFormat) {
    form.pageFormat.border = "none";
    form.pageFormat.cellSpacing = "2";
    form.pageFormat.cellPadding = "default";
    form.pageFormat.backgroundColour = "Default";
    form.pageFormat.borderColour = "";
    form.buttonTitles.submitTitle = "Save & Go";
    form.buttonTitles.resetTitle = "Reset";
    CNRFormColumnInfo& name = AddColumn("Last Name", kTextField, "Name & Title");
    name.required = 1;
    name.textOptions = TextOptions(0);
    name.textOptions.defaultValue = "a<b";
    AddColumn("notes", kTextField, "Notes").textOptions = {1, 40, 100, 3, ""};
    AddColumn("kind", kListBox, "Kind").values = {CFieldValue("one", "1"), CFieldValue("two", "2", 1),
                                                  CFieldValue("three & more", "3")};
    CNRFormColumnInfo& active = AddColumn("active", kCheckBox, "Active & paid");
    active.required = 1;
    active.checkboxValues = CheckBox(0);
    CNRFormColumnInfo& since = AddColumn("since", kTextField, "Since");
    // A value the user does not enter gets no row in the form, yet its column still takes a place
    // in FieldNames below.
    since.userEnters = 0;
    since.fixedValueKind = kCurrentDate;
    // Cleaning turns "Last-Name" into LastName, which the first column already took, so this field
    // becomes LastName_1.
    AddColumn("Last-Name", kDropDownList, "Again").values = {CFieldValue("X", "x"), CFieldValue("Y", "y")};
    AddColumn("rating", kRadioButtons, "").values = {CFieldValue("Good", "g", 1), CFieldValue("Bad", "b")};
    EXPECT_EQ(Form(), FormGolden("form"));
    EXPECT_EQ(form.FieldNames(),
              QStringList({"LastName", "notes", "kind", "active", "since", "LastName_1", "rating"}));
}

TEST_F(FormGeneratorTest, WithoutHeaderAndFooterAndWithEveryTableAttribute) {
    form.headerHtml.clear();
    form.footerHtml.clear();
    form.pageFormat = {"3", "red", "#FFFFFF", "1", "4", {}};
    form.buttonTitles.submitTitle = "Save";
    form.buttonTitles.resetTitle = "Clear";
    AddColumn("name", kTextField, "Name").textOptions = {0, 40, 60, 1, ""};
    EXPECT_EQ(Form(), FormGolden("form-plain"));
    // An empty border is written as BORDER=0 and not left out, while the cell spacing of 1 set
    // above still follows it.
    form.pageFormat.border = "";
    EXPECT_NE(Form().find("<TABLE BORDER=0 CELLSPACING=1"), std::string::npos) << "an empty border";
}

// With nothing for the user to fill in, WriteForm writes no header, footer or buttons either. Two
// fixed columns give the same empty result as no columns at all.
TEST_F(FormGeneratorTest, FormOfFixedValuesOnlyIsEmpty) {
    EXPECT_EQ(Form(), "") << "no columns";
    AddColumn("since", kTextField, "Since").userEnters = 0;
    AddColumn("ip", kTextField, "IP").userEnters = 0;
    EXPECT_EQ(Form(), "");
    // WriteFieldRow is called directly because WriteForm has already given up on such a form; the
    // row writer must skip fixed values by itself.
    TNewRecordHTMLGenerator generator;
    generator.WriteFieldRow(*form.columns[0], "since");
    EXPECT_EQ(Bytes(generator.output), "") << "a fixed value writes no row";
}

}  // namespace
