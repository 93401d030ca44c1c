// The Search Builder's record-detail page: its part of the group specification, its column options,
// field wizards and delete table, over real catalogues.

#include "BuilderTestSupport.h"
#include "builders/DetailsSpec.h"
#include "builders/SearchBuilder.h"
#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/specs/SearchBuilderSpecification.h"

#include <QTemporaryDir>

namespace {

// The specification written to a file and read back from it, item by item.
void ThroughFile(const TSearchGroupSpecification& written, TSearchGroupSpecification& read) {
    QTemporaryDir folder;
    const CText path(QFile::encodeName(folder.filePath("group.bin")).constData());
    CSectionMap map;
    {
        TDataFile file;
        ASSERT_EQ(file.Open(path, TDataFile::kWrite), 0);
        uint32_t position = 0;
        ASSERT_EQ(const_cast<TSearchGroupSpecification&>(written).WriteItems(&file, position, &map), 0);
        ASSERT_EQ(file.Close(), 0);
    }
    TDataFile file;
    ASSERT_EQ(file.Open(path, TDataFile::kRead), 0);
    for (const SectionEntry& entry : map.GetEntries())
        ASSERT_EQ(read.ReadItem(&file, entry.tag, entry.offset, entry.length), 0) << entry.tag;
}

class DetailSpecTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        for (TDetailsInfo* model : {&written, &read})
            for (int32_t type : {THtmlButton::kSave, THtmlButton::kReset, THtmlButton::kDelete})
                model->buttons.push_back(MakeDefaultButton(type));
    }
    int32_t NextKey() { return ++lastKey; }

    TDetailsInfo written{nullptr};
    TDetailsInfo read{nullptr};
    int32_t lastKey = 100;
};

TEST_F(DetailSpecTest, EveryColumnOptionSurvivesAFile) {
    TColumnInfo* name = Add(written, Column("customers", "name", "vcha", 60));
    name->tableQualifier = "main";
    name->allowUpdate = 1;
    name->fieldType = kTextField;
    name->textOptions = {1, 30, 60, 4, "none"};
    name->spareFlag = 1;
    TColumnInfo* active = Add(written, Column("customers", "active", "bool", 0, 1));
    active->allowUpdate = 1;
    TColumnInfo* photo = Add(written, Column("customers", "photo", "vcha", 80));
    photo->displayKind = kDisplayImageFile;
    photo->imagePath = "/img/";
    TColumnInfo* total = Add(written, Column("customers", "total", "mone"));
    total->formatKind = static_cast<int32_t>(FourCC("ccom"));
    total->decimals = "2";
    total->lineBreaks = 1;
    total->checkboxValues = {"Y", 1};
    ASSERT_EQ(active->fieldValues.size(), 3) << "a new bool column has three radio values";
    written.allowDelete = 1;
    written.deleteTable = "main.customers";
    written.pageFormat = {"1", "red", "blue", "2", "3"};
    written.buttons[0]->caption = "Keep";
    written.buttons[2]->caption = "Drop";
    written.headerHtml = "<H1>";
    written.updateResponseHtml = "Saved";

    TSearchGroupSpecification stored, loaded;
    StoreDetailsToSpec(written, stored);
    StoreDetailsHtml(written, stored);
    ThroughFile(stored, loaded);
    const QList<TColumnInfo*> columns = LoadDetailsFromSpec(loaded, read, [this] { return NextKey(); });
    LoadDetailsHtml(loaded, read);

    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(read.ColumnsInOrder(), columns);
    EXPECT_EQ(read.columnOrder.GetKey(0), 101);
    const TColumnInfo& readName = *columns[0];
    EXPECT_EQ(readName.tableQualifier, "main");
    EXPECT_EQ(readName.allowUpdate, 1);
    EXPECT_EQ(readName.textOptions.scrolling, 1);
    EXPECT_EQ(readName.textOptions.width, 30);
    EXPECT_EQ(readName.textOptions.maxLength, 60);
    EXPECT_EQ(readName.textOptions.height, 4);
    EXPECT_EQ(readName.textOptions.defaultValue, "none");
    EXPECT_EQ(readName.spareFlag, 1);
    EXPECT_EQ(readName.fieldValues.size(), 0);
    const TColumnInfo& readActive = *columns[1];
    EXPECT_EQ(readActive.primaryKey, 1);
    EXPECT_EQ(readActive.fieldType, kRadioButtons);
    ASSERT_EQ(readActive.fieldValues.size(), 3) << "the stored values replace the bool defaults";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readActive.fieldValues[i].label, active->fieldValues[i].label);
        EXPECT_EQ(readActive.fieldValues[i].value, active->fieldValues[i].value);
    }
    EXPECT_EQ(columns[2]->displayKind, kDisplayImageFile);
    EXPECT_EQ(columns[2]->imagePath, "/img/");
    EXPECT_EQ(columns[3]->formatKind, static_cast<int32_t>(FourCC("ccom")));
    EXPECT_EQ(columns[3]->decimals, "2");
    EXPECT_EQ(columns[3]->lineBreaks, 1);
    EXPECT_EQ(columns[3]->checkboxValues.checkedValue, "Y");
    EXPECT_EQ(columns[3]->checkboxValues.initiallyChecked, 1);
    EXPECT_EQ(read.allowDelete, 1);
    EXPECT_EQ(read.deleteTable, "main.customers");
    EXPECT_EQ(read.pageFormat.border, "1");
    EXPECT_EQ(read.pageFormat.borderColour, "red");
    EXPECT_EQ(read.pageFormat.backgroundColour, "blue");
    EXPECT_EQ(read.pageFormat.cellSpacing, "2");
    EXPECT_EQ(read.pageFormat.cellPadding, "3");
    EXPECT_EQ(read.buttons[0]->caption, "Keep");
    EXPECT_EQ(read.buttons[1]->caption, "Reset Values") << "an unchanged caption";
    EXPECT_EQ(read.buttons[2]->caption, "Drop");
    EXPECT_EQ(read.buttons[2]->label, "&Delete:");
    EXPECT_EQ(read.headerHtml, "<H1>");
    EXPECT_EQ(read.updateResponseHtml, "Saved");

    TSearchGroupSpecification again;
    StoreDetailsToSpec(read, again);
    CFieldValueInfoArray values;
    again.GetDetailFieldValues(values);
    EXPECT_EQ(values.GetCount(), 3u) << "storing the loaded page keeps three values";
}

TEST_F(DetailSpecTest, RecordLayoutOfAColumnAndItsValue) {
    TColumnInfo* column = Add(written, Column("orders", "state", "vcha", 8));
    column->tableQualifier = "dbo";
    column->fieldTitle = "State";
    column->allowUpdate = 1;
    column->fieldType = kDropDownList;
    column->textOptions = {0, 5, -3, 2, "d"};
    column->checkboxValues = {"on", 1};
    column->spareFlag = 1;
    column->displayKind = kDisplayHtml;
    column->imagePath = "p";
    column->formatKind = static_cast<int32_t>(FourCC("nnco"));
    column->decimals = std::string(40, '9').c_str();
    column->lineBreaks = 1;
    column->fieldValues = {CFieldValue("Open", "o", 1)};
    TSearchGroupSpecification stored;
    StoreDetailsToSpec(written, stored);

    CDetailColumnInfoArray records;
    stored.GetDetailColumns(records);
    ASSERT_EQ(records.GetCount(), 1u);
    RecordBytes expected(984);
    expected.Text(0, "state")
        .Int(128, FourCC("vcha"))
        .Text(132, "orders")
        .Text(260, "dbo")
        .Text(388, "State");
    expected.Int(516, 8).Int(520, 0).Int(524, 1).Int(528, kDropDownList).Int(532, 0).Int(536, 5);
    expected.Int(540, uint32_t(-3)).Int(544, 2).Text(548, "d").Text(676, "on").Int(804, 1).Int(808, 1);
    expected.Int(812, FourCC("html")).Text(816, "p").Int(944, FourCC("nnco")).Text(948, std::string(31, '9'));
    expected.Int(980, 1);
    expected.ExpectEqual(*records.ElementAt(0));

    CFieldValueInfoArray values;
    stored.GetDetailFieldValues(values);
    ASSERT_EQ(values.GetCount(), 1u);
    RecordBytes value(644);
    value.Text(0, "state").Text(128, "orders").Text(256, "dbo").Text(384, "Open").Text(512, "o").Int(640, 1);
    value.ExpectEqual(*values.ElementAt(0));
}

TEST_F(DetailSpecTest, LoadingMatchesValuesExactlyAndReadsFlagsAboveZero) {
    RecordBytes column(984);
    column.Text(0, "qty").Int(128, FourCC("long")).Text(132, "lines").Int(520, uint32_t(-1)).Int(524, 7);
    column.Int(804, uint32_t(-2)).Int(808, 3).Int(980, 0);
    CDetailColumnInfoArray records;
    records.Add(column.As<DetailColumnInfoRecord>());
    records.Add(column.As<DetailColumnInfoRecord>());
    RecordBytes match(644), otherCase(644), otherQualifier(644);
    match.Text(0, "qty").Text(128, "lines").Text(384, "One").Text(512, "1").Int(640, 5);
    otherCase.Text(0, "QTY").Text(128, "lines").Text(384, "X");
    otherQualifier.Text(0, "qty").Text(128, "lines").Text(256, "dbo").Text(384, "Y");
    CFieldValueInfoArray values;
    for (const RecordBytes* each : {&match, &otherCase, &otherQualifier})
        values.Add(each->As<FieldValueInfoRecord>());
    TSearchGroupSpecification stored;
    stored.SetDetailColumns(&records);
    stored.SetDetailFieldValues(&values);
    stored.SetAllowDelete(0);
    stored.SetDetailTable(CText("lines"));

    const QList<TColumnInfo*> columns = LoadDetailsFromSpec(stored, read, [this] { return NextKey(); });
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0]->primaryKey, 0);
    EXPECT_EQ(columns[0]->allowUpdate, 1);
    EXPECT_EQ(columns[0]->checkboxValues.initiallyChecked, 0);
    EXPECT_EQ(columns[0]->spareFlag, 1);
    ASSERT_EQ(columns[0]->fieldValues.size(), 1) << "only the exact match, on the first such column";
    EXPECT_EQ(columns[0]->fieldValues[0].label, "One");
    EXPECT_EQ(columns[0]->fieldValues[0].selected, 1);
    EXPECT_TRUE(columns[1]->fieldValues.isEmpty());
    EXPECT_EQ(read.deleteTable, "") << "no delete table while deleting is off";

    TSearchGroupSpecification again;
    read.deleteTable = "lines";
    StoreDetailsToSpec(read, again);
    CText table;
    again.GetDetailTable(table);
    EXPECT_TRUE(table.IsEmpty()) << "a delete table is stored only while deleting is allowed";
}

TEST_F(DetailSpecTest, AColumnSavedUneditedKeepsItsBytes) {
    RecordBytes column(984);
    column.Text(0, "pr\xE9nom").Int(128, FourCC("vcha")).Text(132, "cl\xE9").Text(388, "Pr\xE9nom");
    column.Int(528, kRadioButtons).Int(812, FourCC("ntxt")).Text(548, "\xE0");
    RecordBytes value(644);
    value.Text(0, "pr\xE9nom").Text(128, "cl\xE9").Text(384, "\xC9t\xE9").Text(512, "e");
    CDetailColumnInfoArray records;
    records.Add(column.As<DetailColumnInfoRecord>());
    CFieldValueInfoArray values;
    values.Add(value.As<FieldValueInfoRecord>());
    TSearchGroupSpecification stored, again;
    stored.SetDetailColumns(&records);
    stored.SetDetailFieldValues(&values);

    const QList<TColumnInfo*> columns = LoadDetailsFromSpec(stored, read, [this] { return NextKey(); });
    ASSERT_EQ(columns.size(), 1);
    EXPECT_EQ(columns[0]->columnName, QString::fromUtf8("pr\u00e9nom"));
    StoreDetailsToSpec(read, again);
    again.GetDetailColumns(records);
    again.GetDetailFieldValues(values);
    ASSERT_EQ(records.GetCount(), 1u);
    ASSERT_EQ(values.GetCount(), 1u);
    column.ExpectEqual(*records.ElementAt(0));
    value.ExpectEqual(*values.ElementAt(0));
}

}  // namespace
