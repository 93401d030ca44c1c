/*
 * Drives a grid of conditions joined by conjunctions and compares three views of the same data:
 * the cell texts, the CExpressionInfo row objects behind them and the condition text the grid
 * builds. Rows come in through the insert command or the Append helper, and what is written to the
 * cells is then read back from the objects or the built text. The cases cover quoting, operators
 * that use no right operand, and the repair of conjunctions after a deletion or a reorder. The
 * last test is disabled by its name and takes a picture.
 */
#include "GridTestSupport.h"
#include "controls/ExpressionGridListCtrl.h"
#include "shell/resources/AppIds.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>

namespace {

using Column = CExpressionGridListCtrl::Column;

class ExpressionGridTest : public ::testing::Test, public GridFixture<CExpressionGridListCtrl> {
  protected:
    // Appends a condition and fills its cells as the editors would store them.
    void Append(const QString& conjunction, const QString& left, const QString& op, const QString& right) {
        grid->AppendCondition();
        // Ends whatever edit the append left open, so that the texts below go into cells no editor
        // holds.
        grid->EndCellEdit(false);
        const int row = grid->RowCount() - 1;
        // An empty conjunction keeps what the grid chose for the new row, such as the "and " of
        // the third row in the deletion test.
        if (!conjunction.isEmpty()) grid->SetCellText(row, Column::kConjunction, conjunction);
        grid->SetCellText(row, Column::kLeftOperand, left);
        grid->SetCellText(row, Column::kOperator, op);
        grid->SetCellText(row, Column::kRightOperand, right);
    }
    QStringList Conjunctions() const {
        QStringList texts;
        for (int row = 0; row < grid->RowCount(); ++row) {
            // Cell and row object must agree on the conjunction. The check is not fatal, so the
            // list is still filled for the caller's own comparison.
            EXPECT_EQ(grid->GetCellText(row, 0), RowAt<CExpressionInfo>(row)->GetConjunction());
            texts << grid->GetCellText(row, 0);
        }
        return texts;
    }
};

TEST_F(ExpressionGridTest, InsertCriterionAddsRowsWithTheEditorOnTheLeftOperand) {
    EXPECT_EQ(grid->GetConditionText(), "");
    grid->RunCommand(AppIds::ID_EDIT_INSERT);
    ASSERT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(RowAt<CExpressionInfo>(0)->GetOperator(), "iseq");
    EXPECT_EQ(grid->GetCellText(0, Column::kOperator), "=");
    EXPECT_TRUE(grid->IsEditorActive());
    EXPECT_EQ(grid->CurrentColumn(), Column::kLeftOperand);
    EXPECT_EQ(grid->TextEditor().maxLength(), 127);  // the operand's record field
    grid->TextEditor().setText("x");
    grid->RunCommand(AppIds::ID_EDIT_INSERT);  // stores the open edit first
    EXPECT_EQ(RowAt<CExpressionInfo>(0)->GetLeftOperand(), "x");
    EXPECT_EQ(Conjunctions(), (QStringList{"", "and "}));
    EXPECT_FALSE(grid->IsCellEditable(Column::kConjunction, 0));
    // Two inserts with a stored edit between them add up to two reports.
    EXPECT_EQ(window.Count(WM_DOC_MODIFIED), 2);
}

TEST_F(ExpressionGridTest, IsEmptyMakesTheRightOperandReadOnlyAndLeavesItOutOfTheText) {
    Append("", "x", "=", "1");
    Append("or  ", "y", "Is empty", "ignored");
    grid->SelectRow(1, 0);
    // IsCellReadOnly takes the row first, while IsCellEditable takes the column first.
    EXPECT_TRUE(grid->IsCellReadOnly(1, Column::kRightOperand));
    EXPECT_FALSE(grid->IsCellEditable(Column::kRightOperand, 1));
    EXPECT_TRUE(grid->IsCellEditable(Column::kLeftOperand, 1));
    EXPECT_EQ(RowAt<CExpressionInfo>(1)->GetOperator(), "iemp");
    // The conjunction is stored padded to four characters, yet the built text has a single blank
    // after "or".
    EXPECT_EQ(grid->GetConditionText(), "('x'='1') or (!LEN('y'))");
}

TEST_F(ExpressionGridTest, OperandsAreQuotedByTheMetaTagRules) {
    // Quotes around an operand are dropped, an apostrophe inside plain text becomes <@SQ> and a
    // lone double quote becomes <@DQ>. The apostrophe after a <@VAR n> tag stays as it is.
    const struct {
        const char* left;
        const char* op;
        const char* right;
        const char* condition;
    } cases[] = {
        {"a", "=", "", "('a'='')"},
        {"'quoted'", "!=", "\"b\"", "('quoted'!='b')"},
        {"it's", ">=", "2", "('it<@SQ>s'>='2')"},
        {"<@VAR n>'s", "<", "\"", "('<@VAR n>'s'<'<@DQ>')"},
        {"v", "Is not empty", "x", "(LEN('v'))"},
    };
    for (const auto& c : cases) {
        // The objects belong to the fixture, so they are deleted before the list is cleared. The
        // reload then empties the grid, and Append starts again at row 0.
        qDeleteAll(rows);
        rows.clear();
        grid->ReloadRows();
        Append("", c.left, c.op, c.right);
        EXPECT_EQ(grid->GetConditionText(), c.condition) << c.left;
    }
}

TEST_F(ExpressionGridTest, ConjunctionsAreFixedAfterDeletionsAndReorders) {
    MessageBoxAnswers boxes(IDYES);
    Append("", "a", "=", "1");
    Append("or  ", "b", "=", "2");
    Append("", "c", "=", "3");
    EXPECT_EQ(Conjunctions(), (QStringList{"", "or  ", "and "}));
    grid->SelectRow(0, 0);
    grid->setFocus();
    ASSERT_TRUE(WaitFor([this] { return grid->hasFocus(); }));
    // No key is held (an earlier test may have left Ctrl down): the Delete asks.
    QKeyEvent keys(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(grid, &keys);
    grid->RunCommand(AppIds::ID_EDIT_CLEAR);
    ASSERT_EQ(boxes.texts.size(), 1u);
    // Row "b" had "or  " and is now first, so it loses its conjunction; "c" keeps its "and ".
    EXPECT_EQ(Conjunctions(), (QStringList{"", "and "}));
    EXPECT_EQ(grid->GetConditionText(), "('b'='2') and ('c'='3')");

    // A reorder by dragging moves the rows as they are, then asks for the fix.
    rows.move(1, 0);
    grid->ReloadRows();
    // Sets up a state that breaks the rule at both ends: none on the second row, one on the first.
    // The message has to empty the first and give the second the default "and ".
    grid->SetCellText(1, Column::kConjunction, "");
    grid->SetCellText(0, Column::kConjunction, "or  ");
    SendWindowMessage(grid, WM_FIX_CONJUNCTIONS, 0, 0);
    EXPECT_EQ(Conjunctions(), (QStringList{"", "and "}));
}

}  // namespace

namespace {

// Not a check: grabs the screen with a condition grid and its open operator drop-down for the README.
// Run under Xvfb with the xcb platform and VESSA_SCREENSHOT naming the picture.
TEST_F(ExpressionGridTest, DISABLED_ScreenshotWithAnOpenDropDown) {
    window.resize(440, 240);
    window.move(0, 0);
    grid->setGeometry(10, 10, 420, 220);
    grid->setHeaderLabels({" ", "Value", "Oper.", "Value"});
    for (int column = 0; column < 4; ++column) grid->setColumnWidth(column, column == 2 ? 100 : 90);
    Append("", "<@ARG country>", "=", "Norway");
    Append("or  ", "<@VAR total>", ">=", "100");
    Append("and ", "<@ARG note>", "Is empty", "");
    grid->SelectRow(1, 0);
    ASSERT_EQ(grid->BeginCellEdit(1, Column::kOperator), 1);
    grid->ComboList().showPopup();
    ASSERT_TRUE(WaitFor([this] { return grid->ComboList().view()->isVisible(); }));
    QCoreApplication::processEvents();
    // Window 0 stands for the whole screen, which brings in the popup, a window of its own. The
    // height of 330 reaches past the window's 240 to show the list hanging below it.
    const QPixmap screen = window.screen()->grabWindow(0, 0, 0, 460, 330);
    ASSERT_TRUE(screen.save(qEnvironmentVariable("VESSA_SCREENSHOT")));
}

}  // namespace
