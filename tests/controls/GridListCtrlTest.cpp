/*
 * Checks the behaviour of CGridListCtrl through TestGrid, a small concrete grid over criteria
 * rows. Dropped columns enter as a payload sent with WM_COLUMNS_DROP and come out as new rows or
 * as a refusal in a message box. Edits enter as clicks and keys, pass through a text editor or a
 * drop-down, and must end up both in the cell and in the row object. Other cases cover separators,
 * renaming by dialog, cutting texts to a width and the grey choices of the combo boxes. Message
 * boxes are answered with No unless a test arranges otherwise.
 */
#include "GridTestSupport.h"
#include "model/FourCC.h"
#include "shell/ActionTreeDoubles.h"
#include "shell/DataSourceBrowserDouble.h"
#include "shell/resources/AppIds.h"

#include <string>

#include <gtest/gtest.h>

#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

class GridListCtrlTest : public ::testing::Test, public GridFixture<TestGrid> {
  protected:
    // A payload of one table's columns from the data source, dropped at the viewport point.
    std::unique_ptr<CDataSourceDragList> Payload(const QString& source, const QString& table,
                                                 const QStringList& columns, QPoint point = QPoint(5, 1000)) {
        auto payload = std::make_unique<CDataSourceDragList>();
        CDSPref descriptor;
        descriptor.Name = source;
        payload->SetDataSource(&descriptor);
        CTableInfo info;
        info.SetName(table);
        for (const QString& name : columns) {
            CColumnInfo column;
            column.SetName(name);
            column.SetTableName(table);
            payload->AddColumn(&info, &column, false);
        }
        // The drop point is kept in screen coordinates. The default y of 1000 lies far below the
        // 180 pixel high grid, so such a drop hits no row and its columns go to the end.
        payload->dropPoint = grid->viewport()->mapToGlobal(point);
        return payload;
    }
    LRESULT Drop(const CDataSourceDragList& payload) {
        // The payload travels as a bare pointer and must live until the message is answered. A
        // temporary made in the caller's expression does, since it lasts to the end of that full
        // expression.
        return SendWindowMessage(grid, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    }
    // Runs the command with the next modal dialog answered: its text set and accepted.
    int RunWithDialogAnswered(const std::function<void()>& command, const QString& text) {
        int opened = 0;
        // The command blocks while its modal dialog is open, so the answer has to be queued
        // beforehand; the dialog's own event loop then runs it.
        QMetaObject::invokeMethod(
            qApp,
            [&opened, text] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                // Without a dialog the count stays 0, which is how a caller sees that the command
                // opened none.
                if (dialog == nullptr) return;
                ++opened;
                if (auto* field = dialog->findChild<QPlainTextEdit*>()) field->setPlainText(text);
                dialog->accept();
            },
            Qt::QueuedConnection);
        command();
        // The queued call holds a reference to the local count, so it must have run before this
        // function returns. If the command opened no dialog, this delivery is what runs it.
        DeliverPostedMessages();
        return opened;
    }

    FakeDataSourceBrowser browser;
    // No is the answer to a question such as the one before a deletion, so the rows survive it.
    MessageBoxAnswers boxes{IDNO};
};

TEST_F(GridListCtrlTest, DroppedColumnsGoBeforeTheRowUnderThePointInPayloadOrder) {
    AddRows({"a", "b", "c"});
    grid->SetDataSourceName("main");
    // TestGrid refuses "xq" because of its first letter. The other two go before "c", the row
    // under the point, in payload order, and the two new rows make one report of a change.
    EXPECT_EQ(Drop(*Payload("main", "orders", {"p", "xq", "r"}, CellCentre(2, 0))), 0);
    EXPECT_EQ(Names(), (QStringList{"a", "b", "p", "r", "c"}));
    EXPECT_EQ(rows.size(), 5);
    EXPECT_EQ(RowAt(3)->GetColumnName(), "r");
    EXPECT_EQ(window.Count(WM_DOC_MODIFIED), 1);

    EXPECT_EQ(Drop(*Payload("main", "orders", {"s"})), 0);  // below the rows
    EXPECT_EQ(Names().last(), "s");
    EXPECT_EQ(grid->GetTableName(), "orders");
}

TEST_F(GridListCtrlTest, OtherTablesAndDataSourcesAreRefusedWithTheirMessages) {
    // The source and table are set by name on an empty grid, so the refusals do not depend on rows
    // being there.
    grid->SetDataSourceName("main");
    grid->SetTableName("orders");
    const struct {
        const char* source;
        const char* table;
        const char* message;
    } cases[] = {
        {"main", "items", "This action may be performed on only one table at a time."},
        {"other", "orders", "Cannot make a join from the two different data sources \"main\" and \"other\"."},
    };
    for (const auto& c : cases) {
        boxes.texts.clear();
        // A refused drop answers 0 just as an accepted one does; the row count and the message box
        // tell them apart.
        EXPECT_EQ(Drop(*Payload(c.source, c.table, {"p"})), 0);
        EXPECT_EQ(grid->RowCount(), 0) << c.table;
        ASSERT_EQ(boxes.texts.size(), 1u) << c.table;
        EXPECT_EQ(boxes.texts[0], c.message);
        EXPECT_EQ(boxes.styles[0] & MB_ICON_MASK, MB_ICONSTOP);
    }
}

TEST_F(GridListCtrlTest, TheActionTakesTheDroppedDataSourceOnlyWhenOpenAndNeeded) {
    FakeActionItem action(action_type::kDelete);
    grid->actionItem = &action;
    const struct {
        bool open;
        bool lacks;
        int rowsBefore;
        bool applied;
    } cases[] = {{true, true, 1, true}, {true, false, 0, true}, {true, false, 1, false}, {false, true, 0, false}};
    // With the dropped data source open, the action takes it when it lacks one or when the grid
    // has no rows. The third case has neither reason, and the fourth lacks a source but the
    // dropped one is not open.
    for (const auto& c : cases) {
        qDeleteAll(rows);
        rows.clear();
        grid->ReloadRows();
        if (c.rowsBefore > 0) AddRows({"a"});
        // The list is emptied for each case because its size is compared with 0 or 1.
        action.appliedDataSources.clear();
        action.lacksDataSource = c.lacks;
        browser.open = CDSPref();
        browser.open.Name = c.open ? "main" : "closed";
        browser.open.HostType = 1;
        browser.open.HostName = "host";
        auto payload = Payload("main", "orders", {"p"});
        CDSPref source;
        // The dropped descriptor is a copy of the open one with the name set to "main". The two
        // thus agree in every field when the case is open, and differ in the name alone when it is
        // not.
        source.Assign(browser.open);
        source.Name = "main";
        payload->SetDataSource(&source);
        Drop(*payload);
        EXPECT_EQ(action.appliedDataSources.size(), c.applied ? 1 : 0) << c.open << c.lacks << c.rowsBefore;
    }
}

// A separator goes in before the selected row. With row 0 selected it would come first, so nothing
// is added, and the same holds for an empty grid; with row 1 selected the names become "a", "",
// "b".
TEST_F(GridListCtrlTest, CriteriaSeparatorsNeverComeFirst) {
    grid->separatorMenu = 1;
    grid->RunCommand(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);
    EXPECT_EQ(grid->RowCount(), 0);
    AddRows({"a", "b"});
    grid->SelectRow(0, 0);
    grid->RunCommand(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);
    EXPECT_EQ(grid->RowCount(), 2);
    grid->SelectRow(1, 0);
    grid->RunCommand(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);
    ASSERT_EQ(Names(), (QStringList{"a", "", "b"}));
    EXPECT_EQ(RowAt(1)->GetTypeCode(), int32_t(FourCC("!SEP")));
}

TEST_F(GridListCtrlTest, ADoubleClickRenamesCustomAndVariableRowsOnly) {
    AddRows({"a"});
    auto* custom = new CCriteriaInfo;
    custom->SetColumnName("price * 2");
    custom->SetTypeCode(int32_t(FourCC("!CST")));
    auto* variable = new CCriteriaInfo;
    variable->SetColumnName("<@ARG x>");  // no table, no type: a variable by its text
    rows << custom << variable;
    grid->ReloadRows();
    // Row 0 has a table and no special type, so no dialog opens and its name stays "a". The other
    // two open one dialog each, and the new name must reach both the cell and the row object.
    const struct {
        int row;
        int opened;
        const char* name;
    } cases[] = {{0, 0, "a"}, {1, 1, "renamed"}, {2, 1, "renamed"}};
    for (const auto& c : cases) {
        // EditSpecialRow takes no row number, so the selection decides which row it works on.
        grid->SelectRow(c.row, 0);
        EXPECT_EQ(RunWithDialogAnswered([this] { grid->EditSpecialRow(); }, "renamed"), c.opened) << c.row;
        EXPECT_EQ(grid->GetCellText(c.row, 0), c.name);
        EXPECT_EQ(RowAt(c.row)->GetColumnName(), c.name);
    }
}

// A cut text keeps the longest prefix that fits with "..." after it, at least one whole character and never
// half of a surrogate pair, however long the text is.
TEST_F(GridListCtrlTest, ACutTextKeepsTheLongestPrefixThatFitsOfWholeCharacters) {
    const QFontMetrics metrics(grid->font());
    constexpr int kMargin = 4;
    // 34 characters repeated 600 times give 20400, far more than fit any of the widths below.
    const QString words = QStringLiteral("an Assign value, word after word; ").repeated(600);
    // One round is seven UTF-16 units: two pairs, a single x and another pair. The x shifts the
    // pairs after it by one unit, so both even and odd cut positions can fall inside a pair.
    const QString astral = QStringLiteral("\U0001D400\U0001D401x\U0001D402").repeated(40);
    const QString texts[] = {QStringLiteral("a rather long column text"), words, astral};
    // The part of the width that the kept text cannot use: the three dots and the margin.
    const int room = metrics.horizontalAdvance(QStringLiteral("...")) + kMargin;
    for (const QString& text : texts) {
        // The narrow widths check the minimum of one character. With room + 1 just one pixel is
        // left for the text, yet a whole character is still kept.
        for (int width : {3, 12, room + 1, room + 9, 60, 161, 400}) {
            SCOPED_TRACE(text.left(12).toStdString() + " in " + std::to_string(width));
            const QString cut = CGridListCtrl::EllipsizeText(metrics, text, width, kMargin);
            // A text that fits together with the margin comes back unchanged, without dots.
            if (metrics.horizontalAdvance(text) + kMargin <= width) {
                EXPECT_EQ(cut, text);
                continue;
            }
            ASSERT_TRUE(cut.endsWith(QStringLiteral("...")));
            const QString kept = cut.chopped(3);
            ASSERT_FALSE(kept.isEmpty());
            EXPECT_TRUE(text.startsWith(kept));
            EXPECT_FALSE(kept.back().isHighSurrogate());
            // The length of the first character in UTF-16 units, 2 for a surrogate pair. That
            // character is kept even when it is too wide, so the width is checked only for
            // prefixes longer than it.
            const qsizetype first = text.front().isHighSurrogate() ? 2 : 1;
            if (kept.size() > first) {
                EXPECT_LE(metrics.horizontalAdvance(kept), width - room);
            }
            // Adding one more whole character must overflow, which proves that the kept prefix is
            // the longest. After one kept pair, for example, the next prefix has 4 units if
            // another pair follows and 3 if the x does.
            const qsizetype next = kept.size() + (text[kept.size()].isHighSurrogate() ? 2 : 1);
            EXPECT_GT(metrics.horizontalAdvance(text.left(next)), width - room);
        }
    }
}

TEST_F(GridListCtrlTest, CutTextsEndInAnEllipsisAndRowsHoldALineOfTheGridsFont) {
    const QFontMetrics metrics(grid->font());
    EXPECT_EQ(CGridListCtrl::EllipsizeText(metrics, "short", 200, 4), "short");
    const QString cut = CGridListCtrl::EllipsizeText(metrics, "a rather long column text", 60, 4);
    EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(cut) + 4, 60);
    // Width 2 with margin 4 gives no text at all, while width 3 in the test above still keeps a
    // character and the dots.
    EXPECT_EQ(CGridListCtrl::EllipsizeText(metrics, "text", 2, 4), "");

    AddRows({"a"});
    // A second grid in the same window allows a comparison of row heights. It is destroyed at the
    // end of the test, before the fixture's window, so the parent does not delete it a second
    // time.
    TestGrid large(&window);
    QFont font = large.font();
    font.setPointSize(font.pointSize() * 3);
    large.setFont(font);
    large.InsertColumns({0}, {80});
    large.AddRowTexts({"b"}, 0);
    large.show();
    EXPECT_GE(large.RowRect(0).height(), QFontMetrics(font).height());
    EXPECT_GT(large.RowRect(0).height(), grid->RowRect(0).height());
}

TEST_F(GridListCtrlTest, TheFirstClickSelectsASecondClickEditsAndEnterStores) {
    AddRows({"a", "b"});
    Click(0, 2);
    EXPECT_FALSE(grid->IsEditorActive());
    EXPECT_EQ(grid->SelectedRows(), QList<int>{0});
    // The cell is already selected from the first click, so this one opens the editor.
    Click(0, 2);
    ASSERT_TRUE(grid->IsEditorActive());
    EXPECT_EQ(grid->CurrentColumn(), 2);
    grid->TextEditor().setText("5");
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid->IsEditorActive());
    EXPECT_EQ(RowAt(0)->GetValue(), "5");
    EXPECT_EQ(grid->GetCellText(0, 2), "5");
    EXPECT_EQ(grid->CurrentColumn(), 2);  // the cell stays current
    // With the editor closed the key now goes to the grid, which opens the current cell again with
    // the stored text.
    Key(Qt::Key_Return);
    EXPECT_TRUE(grid->IsEditorActive());
    EXPECT_EQ(grid->TextEditor().text(), "5");
}

TEST_F(GridListCtrlTest, TabWalksTheEditableCellsAcrossRowsAndStopsAtTheEnds) {
    AddRows({"a", "b"});
    grid->SelectRow(0, 0);
    ASSERT_EQ(grid->BeginCellEdit(0, 0), 1);
    // Starts from cell (0, 0). Column 3 is not editable here, so Tab goes from (0, 2) to (1, 0).
    // Column 1 counts as an active editor too, though it is a drop-down.
    const QList<std::pair<int, int>> walk = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (const auto& [row, column] : walk) {
        Key(Qt::Key_Tab);
        EXPECT_TRUE(grid->IsEditorActive()) << row << column;
        EXPECT_EQ(std::pair(grid->CurrentRow(), grid->CurrentColumn()), std::pair(row, column));
    }
    EXPECT_EQ(grid->SelectedRows(), QList<int>{1});
    grid->TextEditor().setText("last");
    // There is no editable cell after (1, 2), so Tab stores the text and closes the editor.
    Key(Qt::Key_Tab);
    EXPECT_FALSE(grid->IsEditorActive());
    EXPECT_EQ(RowAt(1)->GetValue(), "last");

    grid->SelectRow(0, 0);
    grid->BeginCellEdit(0, 0);
    grid->TextEditor().setText("first");
    // The same at the other end: no cell comes before (0, 0), so the edit is stored and closed.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(grid->IsEditorActive());
    EXPECT_EQ(RowAt(0)->GetColumnName(), "first");
}

TEST_F(GridListCtrlTest, EscapeStoresNothing) {
    AddRows({"a"});
    grid->SelectRow(0, 0);
    grid->BeginCellEdit(0, 2);
    grid->TextEditor().setText("typed");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid->IsEditorActive());
    EXPECT_EQ(grid->GetCellText(0, 2), "");
    EXPECT_EQ(RowAt(0)->GetValue(), "");
}

TEST_F(GridListCtrlTest, ClicksMenusDeletionDropsAndScrollingEndAnEditStoringIt) {
    // Each ending must close the editor on cell (0, 2) and store its text. The refused column of
    // the drop adds no row, which shows that the drop itself ends the edit, whatever comes of it.
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"click", [this] { Click(1, 0); }},
        {"context menu", [this] { grid->PrepareContextMenu(grid->viewport()->mapToGlobal(CellCentre(1, 0)), false); }},
        {"delete", [this] { grid->RunCommand(AppIds::ID_EDIT_CLEAR); }},  // then answered No
        {"drop", [this] { Drop(*Payload("", "orders", {"xrefused"})); }},
        {"scroll", [this] { grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum()); }},
    };
    for (const auto& [name, ending] : endings) {
        qDeleteAll(rows);
        rows.clear();
        // The scroll case needs more rows than the grid can show, or the scroll bar would have
        // nowhere to move.
        AddRows({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
        grid->verticalScrollBar()->setValue(0);
        grid->SelectRow(0, 0);
        ASSERT_EQ(grid->BeginCellEdit(0, 2), 1) << name;
        // The text is the name of the ending, so a stored value can be traced to its own round.
        grid->TextEditor().setText(name);
        ending();
        EXPECT_FALSE(grid->IsEditorActive()) << name;
        EXPECT_EQ(RowAt(0)->GetValue(), name);
    }
}

TEST_F(GridListCtrlTest, AColumnWithoutChoicesOpensNoEditorAndAnOpenEditorFollowsAColumnResize) {
    AddRows({"a"});
    grid->SelectRow(0, 0);
    // Makes the note column editable, so that the empty list of choices is the one thing left to
    // keep the editor from opening.
    grid->noteEditable = true;
    EXPECT_EQ(grid->BeginCellEdit(0, 3), 0);
    EXPECT_FALSE(grid->IsEditorActive());

    ASSERT_EQ(grid->BeginCellEdit(0, 2), 1);
    const int before = grid->TextEditor().x();
    // Column 0 grows from 80 to 120, so the editor in column 2 has to move 40 pixels to the right.
    // The move is waited for, as it need not happen within this call.
    grid->setColumnWidth(0, 120);
    EXPECT_TRUE(WaitFor([&] { return grid->TextEditor().x() == before + 40; }));
    EXPECT_EQ(grid->EditorRect(), grid->TextEditor().geometry());
}

TEST_F(GridListCtrlTest, TheDropDownShowsOperatorsByTheirTextsAndRefusesGreyChoices) {
    AddRows({"a"});
    RowAt(0)->SetOperator("isnt");
    grid->ReloadRows();
    grid->SelectRow(0, 0);
    ASSERT_EQ(grid->BeginCellEdit(0, 1), 1);
    CHitsComboList& combo = grid->ComboList();
    EXPECT_EQ(combo.currentText(), "!=");
    const int grey = combo.findText("<");
    ASSERT_TRUE(combo.IsItemGrey(grey));
    combo.setCurrentIndex(grey);
    // Changing the index from code does not emit activated in Qt, so the user's choice is played
    // by emitting it by hand.
    emit combo.activated(grey);
    // The return to the last valid choice is checked after the posted messages have been
    // delivered.
    DeliverPostedMessages();
    EXPECT_EQ(combo.ChosenText(), "!=");
    EXPECT_EQ(combo.currentText(), "!=");

    // The current index is not changed first, so the choice has to be taken from the index in the
    // signal.
    emit combo.activated(combo.findText("="));
    // One report in all, so the refused grey choice made none.
    EXPECT_EQ(window.Count(WM_DOC_MODIFIED), 1);
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid->IsEditorActive());
    EXPECT_EQ(RowAt(0)->GetOperator(), "iseq");
    EXPECT_EQ(grid->GetCellText(0, 1), "=");
}

TEST(GreyItemsComboBox, AGreyChoiceReselectsTheLastValidItemWithABeep) {
    EditableParent parent;
    CGreyItemsComboBox combo(&parent);
    for (ResourceId id : {ControlIds::IDS_OPERATOR_EQUAL, ControlIds::IDS_OPERATOR_LESS, ControlIds::IDS_OPERATOR_GREATER})
        combo.AddStringId(id, 0);
    // The answer is the index of the item made grey, here 1 of 0 to 2, or -1 when no item has that
    // text.
    EXPECT_EQ(combo.SetItemGrey("<", true), 1);
    EXPECT_EQ(combo.SetItemGrey("missing", true), -1);
    combo.setCurrentIndex(2);
    emit combo.activated(2);
    DeliverPostedMessages();
    EXPECT_EQ(parent.Count(WM_COMBO_ITEM_CHOSEN), 1);
    // The count runs on, so the beep is measured as a difference from here.
    const int beeps = MessageBeepCount();
    // Item 1 is the grey one. The box must go back to 2, the last valid choice, and the parent
    // must not hear of a second choice.
    combo.setCurrentIndex(1);
    emit combo.activated(1);
    DeliverPostedMessages();
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_EQ(parent.Count(WM_COMBO_ITEM_CHOSEN), 1);
}

}  // namespace
