/*
 * Checks the questions and edit commands that a frame puts to whichever control has the focus,
 * without knowing its class. One parameterised test runs the same steps on a line edit, a plain
 * text edit and a Scintilla editor; the others cover lists, trees and a control that is neither.
 * The Scintilla case works through an editor object registered with SetComponentEditor, which must
 * be set before the control is used and is cleared after each case.
 */
#include "platform/FocusedControl.h"
#include "editors/TextComponentEditor.h"
#include "platform/QtTestEnvironment.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <memory>

namespace {

using namespace FocusedControl;

// Every kind of edit control answers the same questions the same way.
class EditControlTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        switch (GetParam()) {
            case 0:
                control_ = std::make_unique<QLineEdit>();
                break;
            case 1:
                control_ = std::make_unique<QPlainTextEdit>();
                break;
            default:
                // The editors' module hands over the component's editor as it loads.
                SetComponentEditor(&TextComponentEditor());
                control_ = std::make_unique<QsciScintilla>();
                break;
        }
    }
    // The registration is not tied to one control, so it is cleared after each case, including
    // those that did not set it.
    void TearDown() override { SetComponentEditor(nullptr); }
    // Just one of the casts fits the control under test; the others give null and are skipped.
    void SetText(const QString& text) {
        if (auto* line = qobject_cast<QLineEdit*>(control_.get())) line->setText(text);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(control_.get())) plain->setPlainText(text);
        if (auto* editor = qobject_cast<QsciScintilla*>(control_.get())) editor->setText(text);
    }
    void SetReadOnly(bool readOnly) {
        if (auto* line = qobject_cast<QLineEdit*>(control_.get())) line->setReadOnly(readOnly);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(control_.get())) plain->setReadOnly(readOnly);
        if (auto* editor = qobject_cast<QsciScintilla*>(control_.get())) editor->setReadOnly(readOnly);
    }
    QString Text() {
        if (auto* line = qobject_cast<QLineEdit*>(control_.get())) return line->text();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(control_.get())) return plain->toPlainText();
        // Unlike the setters, this takes whatever is left to be the Scintilla editor, so a new
        // kind needs its own line above.
        return qobject_cast<QsciScintilla*>(control_.get())->text();
    }
    std::unique_ptr<QWidget> control_;
};

TEST_P(EditControlTest, AnswersTheFrameQuestions) {
    QWidget* edit = control_.get();
    EXPECT_TRUE(IsEdit(edit));
    EXPECT_FALSE(HasText(edit));
    SetText("hello");
    EXPECT_TRUE(HasText(edit));
    int start = -1, end = -1;
    Selection(edit, &start, &end);
    EXPECT_EQ(start, end) << "nothing selected";
    // The range runs from the first selected character to one past the last, so all of "hello" is
    // 0 to 5.
    SelectAll(edit);
    Selection(edit, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);

    Copy(edit);
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    // Deletes the whole selection in one step, which a single Undo brings back.
    PressDeleteKey(edit);
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(CanUndo(edit));
    Undo(edit);
    EXPECT_EQ(Text(), "hello");

    SetReadOnly(true);
    EXPECT_TRUE(IsReadOnly(edit));
    // -1 means that the control is no list with multiple selection, as distinct from 0 for one
    // with nothing selected.
    EXPECT_EQ(ListSelectionCount(edit), -1);
}

// The values match the cases in SetUp. A number without its own case there falls to the default
// and would test the Scintilla editor again.
INSTANTIATE_TEST_SUITE_P(Kinds, EditControlTest, ::testing::Values(0, 1, 2));

TEST(FocusedControl, ListsCountSelectionsSingleSelectionAnswersMinusOne) {
    QListWidget list;
    list.addItems({"a", "b", "c"});
    EXPECT_EQ(ListSelectionCount(&list), -1) << "single selection";
    EXPECT_EQ(ListItemCount(&list), 3);
    list.setCurrentRow(2);
    EXPECT_EQ(SelectedItemCount(&list), 1) << "counted whatever the mode";
    // Clears the row selected above, so that the count in the new mode starts from 0.
    list.clearSelection();
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(ListSelectionCount(&list), 0);
    SelectAll(&list);
    EXPECT_EQ(ListSelectionCount(&list), 3);
    list.setCurrentRow(1);
    EXPECT_EQ(ListCurrentIndex(&list), 1);
    EXPECT_FALSE(IsEdit(&list));
}

TEST(FocusedControl, TreesCountNestedItems) {
    QTreeWidget tree;
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* parent = new QTreeWidgetItem(&tree, {"parent"});
    new QTreeWidgetItem(parent, {"child"});
    // The child counts although it is nested, so the tree is walked in depth and not just along
    // its top level.
    EXPECT_EQ(ListItemCount(&tree), 2);
    parent->setSelected(true);
    // Selecting the parent does not select its child.
    EXPECT_EQ(ListSelectionCount(&tree), 1);
}

TEST(FocusedControl, OtherWindowsKnowNothing) {
    // The label does show a text, but HasText speaks of edit controls only. Plain counts answer 0,
    // while an index or a count that does not apply answers -1.
    QLabel label("text");
    EXPECT_FALSE(IsEdit(&label));
    EXPECT_FALSE(CanUndo(&label));
    EXPECT_FALSE(HasText(&label));
    EXPECT_EQ(ListSelectionCount(&label), -1);
    EXPECT_EQ(SelectedItemCount(&label), 0);
    EXPECT_EQ(ListItemCount(&label), 0);
    EXPECT_EQ(ListCurrentIndex(&label), -1);
}

}  // namespace
