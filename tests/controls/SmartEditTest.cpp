/*
 * Runs a real line edit and a real plain text edit, each wrapped in a CSmartEdit, through menu,
 * clipboard, drag, mouse and keyboard input, and checks the text, selection and enabled state that
 * result. The fixture lays both fields out in a shown parent, since the drop and double-click
 * tests turn character positions into points. The parent also supplies the editable flag and
 * counts the modification messages that the meta tag test reads. Tests act either on the wrapper
 * directly or by sending Qt events to the field, which shows that the wrapper intercepts them.
 */
#include "controls/SmartEdit.h"

#include "ControlsTestSupport.h"
#include "controls/VariablesWindow.h"
#include "platform/Clipboard.h"
#include "platform/DialogControls.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>

namespace {

// In dropped or pasted text this character stands for the current selection, which is put in its
// place.
const QChar kMarker(0x00A5);
// Nine characters mixing letters, an underscore, a digit and a non-ASCII letter, all of which must
// count as one word.
const QString kIdentifier = QString("foo_bar9") + QChar(0x00E9);

class SmartEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent.resize(400, 300);
        line = new QLineEdit(&parent);
        line->setGeometry(10, 10, 300, 24);
        lineSmart = new CSmartEdit(line);
        text = new QPlainTextEdit(&parent);
        text->setGeometry(10, 50, 300, 200);
        textSmart = new CSmartEdit(text);
        parent.show();
        QApplication::processEvents();
    }
    // Flattens the menu into strings, with a dash for a separator and a suffix for a disabled
    // entry, so one comparison covers order, text and state.
    QStringList MenuEntries(CSmartEdit* edit) {
        QMenu menu;
        edit->BuildContextMenu(menu);
        QStringList entries;
        for (QAction* action : menu.actions())
            entries << (action->isSeparator() ? "-"
                                              : action->text() + (action->isEnabled() ? "" : " (grey)"));
        return entries;
    }
    // The point is in viewport coordinates, in the middle of the caret at position, so events that
    // use it must go to the viewport.
    QPoint PointOfCharacter(int position) {
        QTextCursor cursor(text->document());
        cursor.setPosition(position);
        return text->cursorRect(cursor).center();
    }
    // Returns false both when the drag is refused on entry and when the drop itself is not
    // accepted.
    bool Drop(const QString& dropped, int position) {
        QMimeData data;
        data.setText(dropped);
        // The drop goes to the window that accepted the drag's entry.
        const QPoint point = PointOfCharacter(position);
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text->viewport(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text->viewport(), &drop);
        return drop.isAccepted();
    }

    EditableParent parent;
    QLineEdit* line = nullptr;
    CSmartEdit* lineSmart = nullptr;
    QPlainTextEdit* text = nullptr;
    CSmartEdit* textSmart = nullptr;
};

TEST_F(SmartEditTest, MenuEntriesAreEnabledByTheFieldsState) {
    QApplication::clipboard()->clear();
    line->clear();
    EXPECT_EQ(MenuEntries(lineSmart),
              (QStringList{"&Undo (grey)", "-", "Cu&t (grey)", "&Copy (grey)", "&Paste (grey)",
                           "&Delete (grey)", "-", "Select &All (grey)", "-", "Insert &Meta Tag..."}));
    line->setText("abc");
    line->setSelection(0, 2);
    SetClipboardText("x");
    EXPECT_EQ(MenuEntries(lineSmart), (QStringList{"&Undo (grey)", "-", "Cu&t", "&Copy", "&Paste", "&Delete",
                                                   "-", "Select &All", "-", "Insert &Meta Tag..."}));
    line->setReadOnly(true);
    // Entries 2 to 5 are cut, copy, paste and delete; a read-only field keeps just copy enabled.
    EXPECT_EQ(MenuEntries(lineSmart).mid(2, 4),
              (QStringList{"Cu&t (grey)", "&Copy", "&Paste (grey)", "&Delete (grey)"}));

    lineSmart->noMetaTag = 1;
    lineSmart->expression = 1;
    const QStringList entries = MenuEntries(lineSmart);
    EXPECT_EQ(entries.mid(entries.size() - 2),
              (QStringList{"Select &All", "Insert Expression As Above (grey)"}));
}

TEST_F(SmartEditTest, InsertMetaTagReplacesTheSelectionAndDoesNothingWhenReadOnly) {
    line->setText("name: here");
    line->setSelection(6, 4);
    // OnMenuCommand blocks in the modal dialog, so the answer has to be queued first; the dialog's
    // own event loop then runs it.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            auto* dialog = dynamic_cast<CVariablesWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            static_cast<QLineEdit*>(FindControl(dialog, 1615))->setText("CustomerID");
            dialog->OnOK();
        },
        Qt::QueuedConnection);
    lineSmart->OnMenuCommand(32937);
    EXPECT_EQ(line->text(), "name: <@ARG CustomerID>");
    EXPECT_EQ(parent.Count(WM_DOC_MODIFIED), 1);

    parent.editable = false;
    line->selectAll();
    lineSmart->OnInsertMetaTag();  // opens nothing: no dialog would ever close
    EXPECT_EQ(line->text(), "name: <@ARG CustomerID>");
}

TEST_F(SmartEditTest, DropInsertsAtTheCharacterUnderThePointerAndTheMarkerTakesTheSelection) {
    text->setPlainText("hello world");
    EXPECT_TRUE(Drop("XY", 5));
    EXPECT_EQ(text->toPlainText(), "helloXY world");

    // The drop point at 10 lies inside the selection from 8 to 13. The marker takes the selected
    // word and the result replaces it, giving [world] rather than a second copy.
    textSmart->SetSelection(8, 13);  // "world"
    EXPECT_TRUE(Drop(QString("[") + kMarker + "]", 10));
    EXPECT_EQ(text->toPlainText(), "helloXY [world]");

    EXPECT_FALSE(Drop(QString(), 0)) << "an empty text is refused";
    text->setReadOnly(true);
    EXPECT_FALSE(Drop("Z", 0));
    EXPECT_EQ(text->toPlainText(), "helloXY [world]");
}

TEST_F(SmartEditTest, PasteWithTheMarkerInsertsTheSubstitutedTextAndKeepsTheClipboard) {
    const QString copied = QString("<b>") + kMarker + "</b>";
    SetClipboardText(copied);
    line->setText("a bold word");
    line->setSelection(2, 4);
    lineSmart->Paste();
    EXPECT_EQ(line->text(), "a <b>bold</b> word");
    EXPECT_EQ(ClipboardText(), copied);

    // Substitution must not look at the inserted text again. The selection is x plus the marker,
    // so a repeated scan would find a new marker each time and never finish.
    QString selfHolding = QString(kMarker);
    line->setText(QString("x") + kMarker);
    line->selectAll();
    EXPECT_TRUE(lineSmart->ReplaceSelectionMarkers(selfHolding)) << "a selection holding the marker ends";
    EXPECT_EQ(selfHolding, QString("x") + kMarker);
}

TEST_F(SmartEditTest, WordWrapKeepsTextFocusAndVisibility) {
    text->setPlainText("a long line");
    parent.activateWindow();
    text->setFocus();
    ASSERT_TRUE(WaitFor([this] { return text->hasFocus(); }));
    EXPECT_TRUE(textSmart->ApplyWordWrap(false));
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(text->toPlainText(), "a long line");
    EXPECT_TRUE(text->hasFocus());
    textSmart->OnWordWrapChanged(true);
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    auto* hidden = new QPlainTextEdit(&parent);
    hidden->hide();
    CSmartEdit smart(hidden);
    smart.ApplyWordWrap(false);
    EXPECT_TRUE(hidden->isHidden());
}

TEST_F(SmartEditTest, DoubleClickSelectsTheIdentifierOrTheOneCharacter) {
    text->setPlainText("x = " + kIdentifier + " + 1\nnext");
    // Position 5 is inside the identifier, which covers 4 to 12; 17 is the line break after the
    // digit 1, where nothing is selected.
    const struct {
        int position;
        QString selected;
    } cases[] = {{5, kIdentifier}, {3, " "}, {2, "="}, {17, ""}, {0, "x"}};
    for (const auto& c : cases) {
        textSmart->SetCaret(0);
        textSmart->SelectWord(c.position);
        EXPECT_EQ(textSmart->SelectedText(), c.selected) << c.position;
    }
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(PointOfCharacter(9)),
                      QPointF(text->viewport()->mapToGlobal(PointOfCharacter(9))), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text->viewport(), &click);
    EXPECT_EQ(textSmart->SelectedText(), kIdentifier);
}

TEST_F(SmartEditTest, TabAndEnterKeysFollowTheirFlags) {
    text->setPlainText("\t\tindented");
    // Position 10 is the end of the text, two tabs plus eight letters. Enter repeats the two
    // leading tabs on the new line and Tab then adds a third.
    textSmart->SetCaret(10);
    textSmart->autoIndent = 1;
    textSmart->tabKey = 1;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(text, &enter);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(text, &tab);
    EXPECT_EQ(text->toPlainText(), "\t\tindented\n\t\t\t");
}

TEST_F(SmartEditTest, ComboBoxFieldBecomesASmartEditUnlessItIsADropDownList) {
    CSmartComboBox editable(&parent);
    editable.setEditable(true);
    QApplication::processEvents();
    ASSERT_TRUE(editable.IsSubclassed());
    EXPECT_EQ(CSmartEdit::Of(editable.lineEdit()), editable.EditField());
    // The field is already subclassed, so a second attempt reports false; below, a list that is
    // not editable has no line edit to subclass.
    EXPECT_FALSE(editable.SubclassEditField());

    CSmartComboBox list(&parent);
    EXPECT_FALSE(list.SubclassEditField());
    EXPECT_FALSE(list.IsSubclassed());
}

}  // namespace
