// The Select Tables dialog over a list of tables, with the user's preferences file in the test's folder.

#include "browser/SelectTablesDlg.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "browser/common/DataSourceDragList.h"
#include "platform/QtTestEnvironment.h"

namespace {

// Runs the Select Tables dialog on generated table lists and checks what moves between its
// available and use lists and what the caller gets back. The test owns the table list and hands
// the dialog a plain pointer before the dialog is initialised, so the list is declared first and
// outlives it. Accepting moves the chosen tables out of that list into the one TakeChosenTables
// returns, while cancelling leaves the caller's list whole. Choices are remembered under the data
// source's name, so tests use different names where an earlier choice must not show.
class SelectTablesDlgTest : public IsolatedUserTest {
  protected:
    // Even numbers belong to the given owner and odd ones to "sales", with two-digit names, so 2
    // gives "dbo.t02" and 3 gives "sales.t03". Number 1 is the one view; the rest are tables.
    static std::unique_ptr<TableList> Tables(int count, const QString& owner = "dbo") {
        auto tables = std::make_unique<TableList>();
        for (int i = 1; i <= count; ++i) {
            auto table = std::make_unique<CTableInfo>();
            table->SetOwner(i % 2 == 0 ? owner : QString("sales"));
            table->SetName(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
            table->SetType(i == 1 ? "VIEW" : "TABLE");
            tables->push_back(std::move(table));
        }
        return tables;
    }
    // Replaces the selection instead of adding to it. Each entry must be in the list under exactly
    // this text, because the first match is used without a test for none.
    static void Select(CSetTableListBox* list, const QStringList& entries) {
        list->clearSelection();
        for (const QString& entry : entries)
            list->findItems(entry, Qt::MatchExactly).first()->setSelected(true);
    }
};

TEST_F(SelectTablesDlgTest, UpTo25TablesStartInTheUseListAndTheChoiceIsRestored) {
    auto few = Tables(25);
    CSelectTablesDlg small("Sales", "u", "p");
    small.SetTables(few.get());
    small.OnInitDialog();
    EXPECT_EQ(small.UseList()->count(), 25);
    EXPECT_EQ(small.AvailableList()->count(), 0);

    // One table more than the limit of 25, so the use list starts empty and the user has to
    // choose.
    auto many = Tables(26);
    {
        CSelectTablesDlg dialog("Sales", "u", "p");
        dialog.SetTables(many.get());
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.UseList()->count(), 0);
        EXPECT_EQ(dialog.OwnerFilter()->count(), 3) << "All and two owners";
        Select(dialog.AvailableList(), {"dbo.t02", "sales.t03"});
        dialog.MoveSelectedToUseList();
        dialog.accept();
        auto chosen = dialog.TakeChosenTables();
        ASSERT_TRUE(chosen);
        ASSERT_EQ(chosen->size(), 2u);
        EXPECT_EQ((*chosen)[0]->GetQualifiedName(), "dbo.t02");
        EXPECT_EQ(many->size(), 24u) << "the chosen tables moved out of the caller's list";
    }
    // The list used before has lost its two chosen tables, so a full one with the same names is
    // needed for the remembered choice to be found again.
    auto again = Tables(26);
    CSelectTablesDlg reopened("Sales", "u", "p");
    reopened.SetTables(again.get());
    reopened.OnInitDialog();
    EXPECT_EQ(reopened.UseList()->Entries(), (QStringList{"dbo.t02", "sales.t03"}));
}

TEST_F(SelectTablesDlgTest, FiltersKeepChosenTablesAndRemovedTablesReturn) {
    auto tables = Tables(30);
    CSelectTablesDlg dialog("Filtered", "", "");
    dialog.SetTables(tables.get());
    dialog.OnInitDialog();
    Select(dialog.AvailableList(), {"dbo.t04", "sales.t01"});
    dialog.MoveSelectedToUseList();
    dialog.OwnerFilter()->setCurrentText("dbo");
    // Of 30 tables the 15 even ones are dbo's, and t04 is already in the use list, which leaves
    // 14.
    EXPECT_EQ(dialog.AvailableList()->count(), 14) << "the other dbo tables";
    dialog.TypeFilter()->setCurrentText("VIEW");
    // The one view is sales.t01, which has another owner and is already chosen, so nothing passes
    // both filters.
    EXPECT_EQ(dialog.AvailableList()->count(), 0);
    EXPECT_EQ(dialog.UseList()->Entries(), (QStringList{"dbo.t04", "sales.t01"}));
    dialog.OwnerFilter()->setCurrentText("All");
    dialog.TypeFilter()->setCurrentText("All");
    Select(dialog.UseList(), {"dbo.t04"});
    dialog.RemoveSelectedFromUseList();
    // Once the filters are back to "All", t04 has returned and only sales.t01 is missing from the
    // 30.
    EXPECT_EQ(dialog.AvailableList()->count(), 29);
    EXPECT_EQ(dialog.UseList()->Entries(), QStringList{"sales.t01"});
}

TEST_F(SelectTablesDlgTest, DropsDoubleClicksAndCtrlAMoveEntries) {
    auto tables = Tables(30);
    CSelectTablesDlg dialog("Dragged", "", "");
    dialog.SetTables(tables.get());
    // Showing the dialog fills its lists without a direct call to OnInitDialog, and gives them the
    // geometry from which the drop points below are computed.
    dialog.show();
    CSetTableListBox* available = dialog.AvailableList();
    CSetTableListBox* use = dialog.UseList();

    available->setFocus();
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(available, &ctrlA);
    EXPECT_EQ(available->selectedItems().size(), 30);

    Select(available, {"dbo.t06", "dbo.t08"});
    // The payload carries just the drop point. Which entries move is decided by the selection in
    // the other list, so the same payload serves for the way back with a new point.
    CDataSourceDragList payload;
    payload.dropPoint = use->mapToGlobal(use->rect().center());
    SendWindowMessage(&dialog, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    EXPECT_EQ(use->Entries(), (QStringList{"dbo.t06", "dbo.t08"}));

    use->setFocus();
    Select(use, {"dbo.t08"});
    payload.dropPoint = available->mapToGlobal(available->rect().center());
    SendWindowMessage(&dialog, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    EXPECT_EQ(use->Entries(), QStringList{"dbo.t06"});

    Select(available, {"sales.t09"});
    emit available->itemDoubleClicked(available->selectedItems().first());
    EXPECT_EQ(use->Entries(), (QStringList{"dbo.t06", "sales.t09"}));
    Select(use, {"dbo.t06"});
    emit use->itemDoubleClicked(use->selectedItems().first());
    EXPECT_EQ(use->Entries(), QStringList{"sales.t09"});
}

TEST_F(SelectTablesDlgTest, OkWithNothingChosenGivesAnEmptyListAndCancelKeepsTheCallersList) {
    auto tables = Tables(30);
    CSelectTablesDlg dialog("Empty", "", "");
    dialog.SetTables(tables.get());
    dialog.OnInitDialog();
    dialog.accept();
    auto chosen = dialog.TakeChosenTables();
    // Accepting with nothing chosen gives an empty list, not a null one; null is how a cancelled
    // dialog answers below.
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->empty());
    EXPECT_EQ(tables->size(), 30u);

    CSelectTablesDlg cancelled("Empty", "", "");
    cancelled.SetTables(tables.get());
    cancelled.OnInitDialog();
    cancelled.AvailableList()->selectAll();
    cancelled.MoveSelectedToUseList();
    cancelled.reject();
    EXPECT_EQ(cancelled.TakeChosenTables(), nullptr);
    // The dialog had moved all 30 entries to its use list, yet the caller's list must still hold
    // them after the cancel.
    EXPECT_EQ(tables->size(), 30u);
}

}  // namespace
