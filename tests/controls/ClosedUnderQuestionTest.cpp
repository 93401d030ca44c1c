// A control's window closes while a question, dialog or menu the control opened is open: the control's
// handlers, its menus and Qt's own code after a signal touch nothing of the closed window.

#include "ControlsTestSupport.h"
#include "OpenQuestion.h"
#include "controls/DragandDropListBox.h"
#include "controls/HitsEditor.h"
#include "controls/SmartEdit.h"
#include "controls/VariablesWindow.h"
#include "shell/resources/AppIds.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <functional>

namespace {

// A shown, active top-level window that answers the editable question and goes when it is closed.
QPointer<EditableParent> OpenWindow() {
    auto* window = new EditableParent;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(420, 240);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(WaitFor([window] { return window->isActiveWindow(); }));
    return window;
}

class ClosedUnderQuestionTest : public ::testing::Test {
  protected:
    void TearDown() override {
        delete window.data();
        qDeleteAll(rows);
    }
    // Rows A and B in a list of the window, the first selected and the list focused.
    CDragandDropListBox* OpenList() {
        window = OpenWindow();
        rows = {new CRowObject, new CRowObject};
        auto* list = new CDragandDropListBox(window);
        list->rowList = &rows;
        list->setGeometry(10, 10, 200, 200);
        list->ReloadItems(0);
        list->show();
        list->item(0)->setSelected(true);
        list->setFocus();
        EXPECT_TRUE(WaitFor([list] { return list->hasFocus(); }));
        return list;
    }
    // Closes the window under the next question or dialog and waits until it has gone.
    void ExpectClosedUnderNextQuestion(const std::function<void()>& ask) {
        bool closedWithWindow = false;
        CloseWindowUnderNextDialog(window.data(), closedWithWindow);
        ask();
        EXPECT_TRUE(WaitFor([this] { return window.isNull(); })) << "no question opened";
        EXPECT_TRUE(closedWithWindow) << "the question stayed without its window";
    }

    QPointer<EditableParent> window;
    RowObjectList rows;
};

// The Delete key asks before deleting rows; the key's handler goes on only while the list is there.
TEST_F(ClosedUnderQuestionTest, TheDeleteKeyMeetsItsListClosedUnderTheQuestion) {
    CDragandDropListBox* list = OpenList();
    ExpectClosedUnderNextQuestion([list] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    });
    EXPECT_EQ(rows.size(), 2) << "nothing was deleted without a Yes";
}

// A context menu's command asks a question or opens a dialog; the window closes under it. The command runs
// after the menu has gone, and the menu goes once, with its window.
TEST_F(ClosedUnderQuestionTest, AContextMenusCommandMeetsItsWindowClosedUnderItsQuestion) {
    const struct {
        const char* control;
        uint32_t command;
        std::function<QWidget*()> open;  // the widget that takes the menu's event
    } cases[] = {
        {"list's Delete", AppIds::ID_EDIT_CLEAR, [this]() -> QWidget* { return OpenList()->viewport(); }},
        {"grid's Delete", AppIds::ID_EDIT_CLEAR,
         [this]() -> QWidget* {
             window = OpenWindow();
             auto* grid = new TestGrid(window);
             grid->setGeometry(10, 10, 400, 180);
             grid->rowList = &rows;
             grid->InsertColumns({0, 0, 0, 0}, {80, 80, 80, 80});
             rows = {new CCriteriaInfo};
             grid->ReloadRows();
             grid->show();
             grid->SelectRow(0, 0);
             grid->setFocus();
             EXPECT_TRUE(WaitFor([grid] { return grid->hasFocus(); }));
             return grid->viewport();
         }},
        {"field's Insert Meta Tag", AppIds::ID_INSERT_META_TAG,
         [this]() -> QWidget* {
             window = OpenWindow();
             auto* field = new QLineEdit(window);
             new CSmartEdit(field);
             field->show();
             return field;
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.control);
        QWidget* control = each.open();
        ASSERT_NE(control, nullptr);
        ExpectClosedUnderNextQuestion([control, command = each.command] {
            ChooseInNextMenu(command);
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    control->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(control, &event);
            // The window system gives the window back its activation, and the control its focus, once the
            // menu has gone; the offscreen platform leaves that to the program.
            QApplication::setActiveWindow(control->window());
        });
        qDeleteAll(std::exchange(rows, {}));
    }
}

// A character the stored encoding cannot hold is told after the edit the line edit is emitting, so that a
// window closed under the message takes nothing from under Qt's own code.
TEST_F(ClosedUnderQuestionTest, ARefusedCharacterInACellEditorIsToldAfterTheEdit) {
    window = OpenWindow();
    auto* editor = new CHitsEditor;
    editor->SetStoredEncoding(TextEncoding::Windows1252);
    editor->SetAcceptedText("ab");
    editor->CreateInCell(window, QRect(10, 5, 60, 20));
    editor->show();
    editor->setCursorPosition(2);
    ExpectClosedUnderNextQuestion([editor] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xe2\x98\x83"));
        QApplication::sendEvent(editor, &press);
    });
}

}  // namespace
