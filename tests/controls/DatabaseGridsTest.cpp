// The criteria and value grids of the database editors, and the caret placed from a point in SQL text.

#include "ControlsTestSupport.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/EditCaret.h"
#include "controls/QueryPartInfo.h"
#include "controls/ValueGridListCtrl.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"
#include "shell/DataSourceBrowserDouble.h"
#include "shell/resources/AppIds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {

struct Column {
    const char* name;
    // A reference to five characters accepts only literals of four letters and their terminator,
    // so a type code of the wrong length does not compile.
    const char (&type)[5];
};

// The grid in a shown window that answers the editable question, over a row list of its own.
template <class Grid>
class DatabaseGridTest : public ::testing::Test {
  protected:
    // The window owns the grid, while the row objects stay with the fixture: the grid only gets a
    // pointer to the list. The constructor waits for the window to become active because a widget
    // gets the keyboard focus only in an active window.
    DatabaseGridTest() : grid(new Grid(&window)) {
        window.resize(620, 260);
        grid->setGeometry(10, 10, 600, 240);
        grid->rowList = &rows;
        grid->InsertColumns(QList<uint32_t>(Grid::kColumnCount, 0), QList<int>(Grid::kColumnCount, 90));
        grid->SetDataSourceName("main");
        window.show();
        window.activateWindow();
        EXPECT_TRUE(WaitFor([this] { return window.isActiveWindow(); }));
    }
    // Rows that a drop created are still in the list here; nothing else in the fixture deletes
    // them.
    ~DatabaseGridTest() override { qDeleteAll(rows); }

    // Columns of the table "orders" (owner "sales") dropped below the rows.
    std::unique_ptr<CDataSourceDragList> Payload(std::initializer_list<Column> columns,
                                                 const QString& owner = "sales") {
        auto payload = std::make_unique<CDataSourceDragList>();
        CDSPref descriptor;
        // The same name that the constructor gave the grid as its data source.
        descriptor.Name = "main";
        payload->SetDataSource(&descriptor);
        CTableInfo table;
        table.SetName("orders");
        table.SetOwner(owner);
        for (const Column& each : columns) {
            CColumnInfo column;
            column.SetName(each.name);
            column.SetTableName("orders");
            // Table and owner are repeated in the column, since a column carries its own names;
            // the criteria grid shows them as "orders.id".
            column.SetQualifier(owner);
            column.SetTypeCode(int32_t(FourCC(each.type)));
            payload->AddColumn(&table, &column, false);
        }
        // The point is in screen coordinates. At y = 230 it lies near the bottom of the grid,
        // below the few rows of these tests, so dropped columns are appended.
        payload->dropPoint = grid->viewport()->mapToGlobal(QPoint(5, 230));
        return payload;
    }
    void Drop(std::initializer_list<Column> columns, const QString& owner = "sales") {
        const auto payload = Payload(columns, owner);
        // The message carries a bare pointer, and the payload is freed when this method returns,
        // so the grid must be done with it by then.
        SendWindowMessage(grid, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
    }
    // One text per row from top to bottom, so comparing the list checks the number and the order
    // of the rows as well.
    QStringList ColumnTexts(int column) const {
        QStringList texts;
        for (int row = 0; row < grid->RowCount(); ++row) texts << grid->GetCellText(row, column);
        return texts;
    }

    FakeDataSourceBrowser browser;
    // Answers Yes to questions such as the one before a deletion, and keeps the texts for the
    // tests to count.
    MessageBoxAnswers boxes{IDYES};
    EditableParent window;
    Grid* grid;
    RowObjectList rows;
};

using CriteriaGridTest = DatabaseGridTest<CCriteriaGridListCtrl>;
using ValueGridTest = DatabaseGridTest<CValueGridListCtrl>;
using Criteria = CCriteriaGridListCtrl;

// Gives null for an index outside the list or a row of another type, because QList::value returns
// a null pointer there and the cast passes it on.
CCriteriaInfo* CriterionAt(const RowObjectList& rows, int index) {
    return dynamic_cast<CCriteriaInfo*>(rows.value(index));
}

// The rules followed here: the first row and a row directly below a separator have no conjunction,
// and other rows get "and " when dropped. A missing one is an empty cell but "none" in the record.
// The texts are filled up to four characters, hence the blank in "and ".
TEST_F(CriteriaGridTest, ConjunctionsStayRightAfterDropsSeparatorsDeletionsAndMoves) {
    Drop({{"id", "long"}});
    ASSERT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->GetCellText(0, Criteria::kConjunction), "");
    EXPECT_EQ(CriterionAt(rows, 0)->GetConjunction(), "none");
    Drop({{"name", "vcha"}, {"city", "vcha"}});
    EXPECT_EQ(ColumnTexts(Criteria::kConjunction), (QStringList{"", "and ", "and "}));
    EXPECT_EQ(ColumnTexts(Criteria::kColumn), (QStringList{"orders.id", "orders.name", "orders.city"}));

    grid->SelectRow(2, -1);
    // The separator goes above the selected row 2, so the order becomes id, name, separator, city.
    // City now begins a group and loses its "and ".
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);
    ASSERT_EQ(grid->RowCount(), 4);
    // A separator is a criterion too; its empty column name is what marks it here.
    EXPECT_EQ(CriterionAt(rows, 2)->GetColumnName(), "");
    EXPECT_EQ(ColumnTexts(Criteria::kConjunction), (QStringList{"", "and ", "and ", ""}));
    EXPECT_EQ(CriterionAt(rows, 3)->GetConjunction(), "none") << "below a separator";
    grid->clearSelection();
    // IsCellEditable takes the column first and then the row, while GetCellText, SetCellText and
    // IsCellReadOnly take the row first.
    EXPECT_TRUE(grid->IsCellEditable(Criteria::kConjunction, 2)) << "a separator's own conjunction";
    EXPECT_FALSE(grid->IsCellEditable(Criteria::kOperator, 2));
    EXPECT_FALSE(grid->IsCellEditable(Criteria::kConjunction, 3));
    EXPECT_FALSE(grid->IsCellEditable(Criteria::kConjunction, 0));
    EXPECT_FALSE(grid->IsCellEditable(Criteria::kColumn, 1));
    EXPECT_TRUE(grid->IsCellEditable(Criteria::kConjunction, 1));

    // The first row deleted: the next one has no conjunction.
    grid->setFocus();
    grid->SelectRow(0, -1);
    ASSERT_EQ(grid->DeleteSelection(0), 0);
    EXPECT_EQ(ColumnTexts(Criteria::kColumn), (QStringList{"orders.name", "", "orders.city"}));
    // Name has become the first row and loses its "and "; the separator keeps its own, and city
    // still follows a separator.
    EXPECT_EQ(ColumnTexts(Criteria::kConjunction), (QStringList{"", "and ", ""}));
    EXPECT_EQ(CriterionAt(rows, 0)->GetConjunction(), "none");

    // After rows moved inside the grid the drag protocol asks for the conjunctions to be fixed.
    grid->CGridListCtrl::SetCellText(2, Criteria::kConjunction, "or  ");
    grid->CGridListCtrl::SetCellText(1, Criteria::kConjunction, "");
    // One message repairs both: the separator gets "and " again, and the row below it is cleared
    // in the cell and in the record.
    SendWindowMessage(grid, WM_FIX_CONJUNCTIONS);
    EXPECT_EQ(ColumnTexts(Criteria::kConjunction), (QStringList{"", "and ", ""}));
    EXPECT_EQ(CriterionAt(rows, 2)->GetConjunction(), "none");
}

// The context menu's Delete asks unless Ctrl is held when it runs, whatever key was pressed before.
TEST_F(CriteriaGridTest, TheMenusDeleteReadsCtrlWhenItRuns) {
    Drop({{"id", "long"}, {"name", "vcha"}, {"city", "vcha"}});
    grid->setFocus();
    // Both presses are of the Shift key; what differs is the modifiers the event carries. That
    // sets the Ctrl state before the command runs, since RunCommand itself is given no key.
    const auto holdKeys = [this](Qt::KeyboardModifiers keys) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, keys);
        QApplication::sendEvent(grid, &press);
    };
    holdKeys(Qt::ControlModifier);
    grid->SelectRow(0, -1);
    grid->RunCommand(AppIds::ID_EDIT_CLEAR);
    EXPECT_EQ(ColumnTexts(Criteria::kColumn), (QStringList{"orders.name", "orders.city"}));
    // The row went although no question was asked, so the deletion did not rest on the fixture's
    // Yes.
    EXPECT_TRUE(boxes.texts.empty()) << "Ctrl held";

    holdKeys(Qt::NoModifier);
    // With No as the answer, one recorded text shows that the question came, and the unchanged
    // columns show that it was obeyed.
    boxes.answer = IDNO;
    grid->SelectRow(0, -1);
    grid->RunCommand(AppIds::ID_EDIT_CLEAR);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(ColumnTexts(Criteria::kColumn), (QStringList{"orders.name", "orders.city"}));
}

TEST_F(CriteriaGridTest, OperatorsAndFlagsFollowTheColumnType) {
    Drop({{"total", "long"}, {"name", "vcha"}, {"paid", "bool"}, {"placed", "date"}});
    // Text and date values start out quoted, number and bool values do not. For bool this is
    // fixed, as the read-only check below shows; for the number it can be changed.
    EXPECT_EQ(ColumnTexts(Criteria::kQuoteValue), (QStringList{"false", "true", "false", "true"}));
    EXPECT_EQ(ColumnTexts(Criteria::kIncludeEmpty), (QStringList{"true", "true", "true", "true"}));
    EXPECT_EQ(ColumnTexts(Criteria::kOperator), (QStringList{"=", "=", "=", "="}));
    EXPECT_TRUE(grid->IsCellReadOnly(2, Criteria::kQuoteValue)) << "bool";
    EXPECT_FALSE(grid->IsCellReadOnly(0, Criteria::kQuoteValue));

    // The text operators are grey on numbers and on types that are not text.
    for (int row : {0, 1, 3}) {
        // The column's editor is prepared and its choices loaded before FillCellChoices adapts
        // them to one row. The list is shared by the rows, so these steps are repeated for each.
        grid->PrepareColumnEditor(Criteria::kOperator);
        grid->ComboList().LoadChoices();
        grid->FillCellChoices(row, Criteria::kOperator);
        const bool textLike = row == 1;
        // The number of operators is the same for these types: unsuitable ones turn grey but stay
        // in the list.
        EXPECT_EQ(grid->ComboList().count(), 12);
        for (const char* text : {"Contains", "Begins with", "Ends with"})
            EXPECT_EQ(grid->ComboList().IsItemGrey(grid->ComboList().findText(text)), !textLike)
                << row << text;
        EXPECT_FALSE(grid->ComboList().IsItemGrey(grid->ComboList().findText("Is In")));
    }

    // Is Null: both flags set, value and flags read-only (grey).
    grid->clearSelection();
    ASSERT_TRUE(grid->SetCellText(1, Criteria::kOperator, "Is Null"));
    CCriteriaInfo* row = CriterionAt(rows, 1);
    // The cell takes the displayed text, but the record stores a four-letter code.
    EXPECT_EQ(row->GetOperator(), "inul");
    EXPECT_EQ(row->GetIncludeEmpty(), "true");
    // The text column started with "true" here, so choosing the operator has changed the flag.
    EXPECT_EQ(row->GetQuoteValue(), "false");
    EXPECT_EQ(grid->GetCellText(1, Criteria::kQuoteValue), "false");
    // These three cells have no use while the operator tests for null; the operator itself stays
    // editable, so the choice can be undone.
    for (int column : {Criteria::kValue, Criteria::kIncludeEmpty, Criteria::kQuoteValue}) {
        EXPECT_TRUE(grid->IsCellReadOnly(1, column)) << column;
        EXPECT_FALSE(grid->IsCellEditable(column, 1)) << column;
    }
    EXPECT_TRUE(grid->IsCellEditable(Criteria::kOperator, 1));

    // Ends with keeps Incl. Empty editable only on columns that are not text.
    grid->SetCellText(1, Criteria::kOperator, "Ends with");
    // SetCellText accepts this operator on the number column although the list shows it in grey
    // there.
    grid->SetCellText(0, Criteria::kOperator, "Ends with");
    EXPECT_TRUE(grid->IsCellReadOnly(1, Criteria::kIncludeEmpty));
    EXPECT_FALSE(grid->IsCellReadOnly(0, Criteria::kIncludeEmpty));
    grid->SetCellText(0, Criteria::kOperator, "Like");
    EXPECT_EQ(CriterionAt(rows, 0)->GetOperator(), "Like") << "an unknown text is kept as it is";
}

TEST_F(CriteriaGridTest, CellTextsFitTheirRecordFields) {
    Drop({{"name", "vcha"}});
    grid->clearSelection();
    grid->SelectRow(0, -1);
    grid->PrepareColumnEditor(Criteria::kValue);
    // Editing needs the column's editor prepared first, and nothing reaches the record until
    // EndCellEdit is called with true.
    ASSERT_EQ(grid->BeginCellEdit(0, Criteria::kValue), 1);
    grid->TextEditor().setText(QString(200, 'v'));
    grid->EndCellEdit(true);
    // Of the 200 characters the record keeps 127, the limit of this field.
    EXPECT_EQ(CriterionAt(rows, 0)->GetValue().size(), 127);
}

TEST_F(CriteriaGridTest, APasteCutToTheCellsLimitSaysSo) {
    Drop({{"name", "vcha"}});
    const struct {
        int pasted;
        int kept;
        bool told;
    } cases[] = {{127, 127, false}, {200, 127, true}};
    for (const auto& each : cases) {
        grid->clearSelection();
        grid->SelectRow(0, -1);
        grid->PrepareColumnEditor(Criteria::kValue);
        ASSERT_EQ(grid->BeginCellEdit(0, Criteria::kValue), 1);
        QStringList told;
        // Replaces the fixture's responder for this paste only, so the texts of one round are kept
        // apart from those of the other.
        const MessageBoxResponder previous =
            SetMessageBoxResponder([&told](const MessageBoxRequest& request) {
                told << request.text;
                return IDOK;
            });
        QApplication::clipboard()->setText(QString(each.pasted, 'v'));
        // In the second round the cell already holds 127 characters. Selecting them lets the paste
        // replace the text; otherwise the field would be full before it began.
        grid->TextEditor().selectAll();
        grid->TextEditor().paste();
        QCoreApplication::sendPostedEvents(nullptr, 0);  // the message follows the edit
        // The new responder refers to a local list of this round, so it has to be taken out before
        // the list goes out of scope.
        SetMessageBoxResponder(previous);
        EXPECT_EQ(told, each.told ? QStringList{"The text was cut to the field's limit of 127 characters."}
                                  : QStringList())
            << each.pasted;
        grid->EndCellEdit(true);
        EXPECT_EQ(CriterionAt(rows, 0)->GetValue(), QString(each.kept, 'v')) << "what was kept is stored";
    }
}

// Stands in for the sheet that decides about drops. It counts the questions before deciding, so
// refused drops are counted too, and a null payload is refused whatever the flag says.
class FakeSheet : public ISearchCriteriaSheet {
  public:
    bool AcceptDroppedTables(const CDataSourceDragList* payload) override {
        ++asked;
        return payload != nullptr && accept;
    }
    void ActivateJoinsPageIfPending() override { ++joinsChecks; }
    bool accept = true;
    int asked = 0;
    int joinsChecks = 0;
};

TEST(SearchCriteriaListCtrl, DropsAreTheSheetsToAcceptAndRefusedWithoutOne) {
    EditableParent window;
    auto* grid = new CSearchCriteriaListCtrl(&window);
    RowObjectList rows;
    // The rows belong to the test: the grid adds to this list, and the last line deletes them.
    grid->rowList = &rows;
    grid->InsertColumns(QList<uint32_t>(6, 0), QList<int>(6, 80));
    FakeDataSourceBrowser browser;
    CDataSourceDragList payload;
    CTableInfo table;
    table.SetName("orders");
    CColumnInfo column;
    column.SetName("id");
    column.SetTableName("orders");
    payload.AddColumn(&table, &column, false);

    EXPECT_FALSE(grid->AcceptDrop(nullptr));
    SendWindowMessage(grid, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    // With no sheet to ask, the drop adds nothing.
    EXPECT_EQ(grid->RowCount(), 0) << "no sheet";
    FakeSheet sheet;
    grid->SetSheet(&sheet);
    sheet.accept = false;
    SendWindowMessage(grid, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    EXPECT_EQ(grid->RowCount(), 0);
    sheet.accept = true;
    SendWindowMessage(grid, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    ASSERT_EQ(grid->RowCount(), 1);
    // Rows of this grid start with "false", where the plain criteria grid starts with "true".
    EXPECT_EQ(dynamic_cast<CCriteriaInfo*>(rows[0])->GetIncludeEmpty(), "false");
    // Three drops were sent, but the first came before there was a sheet to ask.
    EXPECT_EQ(sheet.asked, 2);
    EXPECT_EQ(sheet.joinsChecks, 2) << "after every drop with a sheet";
    qDeleteAll(rows);
}

TEST_F(ValueGridTest, EachColumnOnceWithOneMessagePerDropAndNoSeparators) {
    Drop({{"id", "long"}, {"name", "vcha"}, {"paid", "bool"}});
    // Here the column stands without its table: "id", where the criteria grid shows "orders.id".
    EXPECT_EQ(ColumnTexts(CValueGridListCtrl::kColumn), (QStringList{"id", "name", "paid"}));
    EXPECT_EQ(ColumnTexts(CValueGridListCtrl::kQuoteValue), (QStringList{"false", "true", "false"}));
    EXPECT_TRUE(boxes.texts.empty());

    Drop({{"id", "long"}, {"name", "vcha"}, {"city", "vcha"}});
    // Id and name are both repeats and are skipped, while city from the same drop is still added.
    // Two repeats bring just one message.
    EXPECT_EQ(ColumnTexts(CValueGridListCtrl::kColumn), (QStringList{"id", "name", "paid", "city"}));
    ASSERT_EQ(boxes.texts.size(), 1u) << "once per drop";
    EXPECT_EQ(boxes.texts[0], "Columns dragged into the list must be unique in the list.");
    EXPECT_EQ(boxes.styles[0] & MB_ICON_MASK, MB_ICONINFORMATION);

    Drop({{"id", "long"}}, "");
    EXPECT_EQ(grid->RowCount(), 4) << "a column without owner is the same column";
    Drop({{"id", "long"}}, "archive");
    // The owner is part of what makes a column unique: an empty one matches "sales", but "archive"
    // differs, so a second id is added.
    EXPECT_EQ(grid->RowCount(), 5) << "another owner's column is another";

    // Earlier repeats have left texts behind; clearing both lists makes index 0 the message of the
    // next call.
    boxes.texts.clear();
    boxes.styles.clear();
    // A column of the separator type makes no row, and its message has the stop icon instead of
    // the information icon used for repeats.
    CColumnInfo separator;
    separator.SetTypeCode(int32_t(FourCC("!SEP")));
    EXPECT_EQ(grid->CreateRowFromColumn(&separator), nullptr);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Columns of this type may not be dragged into the values list.");
    EXPECT_EQ(boxes.styles[0] & MB_ICON_MASK, MB_ICONSTOP);

    EXPECT_FALSE(grid->IsCellEditable(CValueGridListCtrl::kColumn, 0));
    EXPECT_TRUE(grid->IsCellEditable(CValueGridListCtrl::kValue, 0));
    // Row 2 is the bool column paid, whose quoting is fixed; row 1 is the text column name, where
    // it can be changed.
    EXPECT_FALSE(grid->IsCellEditable(CValueGridListCtrl::kQuoteValue, 2)) << "bool";
    EXPECT_TRUE(grid->IsCellEditable(CValueGridListCtrl::kQuoteValue, 1));
    ASSERT_TRUE(grid->SetCellText(1, CValueGridListCtrl::kValue, "<@ARG name>"));
    EXPECT_EQ(dynamic_cast<CValueInfo*>(rows[1])->GetValue(), "<@ARG name>");
}

TEST(EditCaret, TheCaretGoesToTheCharacterNearestThePoint) {
    QPlainTextEdit edit;
    edit.resize(400, 300);
    // Without wrapping, a text line is one visible row, so moving a point sideways or down has a
    // predictable result.
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setPlainText("select id\nfrom orders\nwhere x = 1");
    edit.show();
    // Uses a cursor of its own, so the editor's caret does not move. The result is the middle of
    // the caret's rectangle at that place, in viewport coordinates.
    const auto caretAt = [&edit](int line, int column) {
        QTextCursor cursor(edit.document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        return edit.cursorRect(cursor).center();
    };
    const struct {
        QPoint point;
        int line;
        int column;
    } cases[] = {
        {caretAt(1, 5), 1, 5},
        {caretAt(0, 0), 0, 0},
        {caretAt(1, 11) + QPoint(200, 0), 1, 11},  // right of the line: its end
        {caretAt(2, 3) + QPoint(0, 150), 2, 3},    // below the text: the last line
    };
    for (const auto& c : cases) {
        SetEditCaretFromPoint(&edit, c.point);
        EXPECT_EQ(edit.textCursor().blockNumber(), c.line) << c.line << "," << c.column;
        EXPECT_EQ(edit.textCursor().positionInBlock(), c.column) << c.line << "," << c.column;
    }
}

}  // namespace
