/*
 * Tests the file action's editor in its three operations, Read, Write and Delete, which share one
 * window and show different controls. OpenFile fills a TFileQuerySpecification directly and opens
 * the editor on it; the tests then change controls, save, and compare the specification in memory
 * or after reopening the file. The file name lives in two controls, a plain edit for Read and
 * Delete and an editable combo box for Write, and several tests check that both hold the same
 * name. The others cover the byte range, write defaults, find and replace, label mnemonics and the
 * read-only state.
 */
#include "EditorWindowTestSupport.h"

#include "actions/ActionTypes.h"
#include "actions/FileActionWindow.h"
#include "model/SearchEngine.h"
#include "model/specs/FileSpecification.h"
#include "platform/DialogControls.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

using Window = CFileActionWindow;

class FileActionWindowTest : public EditorWindowTest<Window> {
  protected:
    FileActionWindowTest() : EditorWindowTest(AppIds::IDR_FILE_ACTION) {}

    // Gives null for an action of another kind; OpenFile dereferences the result at once because
    // it has just added a File action.
    static TFileQuerySpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TFileQuerySpecification*>(item->GetSpecification());
    }
    // These lookups cast without a check, so the id has to name a control of the matching class.
    static QLineEdit* Edit(Window* editor, int id) {
        return static_cast<QLineEdit*>(FindControl(editor, id));
    }
    static QComboBox* Combo(Window* editor, int id) {
        return static_cast<QComboBox*>(FindControl(editor, id));
    }
    static QRadioButton* Button(Window* editor, int id) {
        return static_cast<QRadioButton*>(FindControl(editor, id));
    }
    // Compares the raw label text, so a mnemonic's ampersand has to be part of the argument, as in
    // "Fil&e:". Gives the first match, or null when there is none.
    static QLabel* LabelOf(Window* editor, const QString& text) {
        for (QLabel* label : editor->findChildren<QLabel*>())
            if (label->text() == text) return label;
        return nullptr;
    }
    // A File action of the mode, opened in its editor.
    Window* OpenFile(char mode, const char* access = "", const char* name = "orders.txt",
                     const QString& action = "Log") {
        CActionItem* item = Add(action_type::kFile, action);
        // The specification is filled before Open, because the editor takes its texts from there
        // when it loads.
        SpecOf(item)->mode = mode;
        SpecOf(item)->access = CText(access);
        SpecOf(item)->fileName = CText(name);
        owner_->SetModified(false);
        return Open(item);
    }
    static std::string Stored(const CText& text) {
        return text.IsEmpty() ? std::string() : std::string(text.GetText(), text.GetCharacterCount());
    }
};

TEST_F(FileActionWindowTest, EveryRangeLoadsFromAndStoresToItsRangeText) {
    // The text is a percent sign, the start, a dot and the end, where "$" stands for the end of
    // the file. So "%10.20" loads as bytes 10 through 20, "%10.$" as 10 through EOF, and "%$.-50"
    // as the last 50 bytes.
    const struct {
        const char* stored;
        int button;
        const char* first;
        const char* last;
        const char* from;
        const char* through;
        const char* storedBack;
    } cases[] = {
        {"%0.$", Window::kEntireFileButton, "", "", "", "", "%0.$"},
        {"%0.100", Window::kFirstButton, "100", "", "", "", "%0.100"},
        {"%$.-50", Window::kLastButton, "", "50", "", "", "%$.-50"},
        {"%10.$", Window::kBytesButton, "", "", "10", "EOF", "%10.$"},
        {"%10.20", Window::kBytesButton, "", "", "10", "20", "%10.20"},
        {"", Window::kEntireFileButton, "", "", "", "", ""},  // absent, as the reader's default it stays
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        Window* editor = OpenFile(file_mode::kRead, row.stored);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(Button(editor, row.button)->isChecked());
        EXPECT_EQ(Edit(editor, Window::kFirstCountEdit)->text(), row.first);
        EXPECT_EQ(Edit(editor, Window::kLastCountEdit)->text(), row.last);
        EXPECT_EQ(Edit(editor, Window::kFromEdit)->text(), row.from);
        // The end of the range is compared just for the bytes choice, the one that uses this box;
        // for the other choices the test leaves its text open.
        if (row.button == Window::kBytesButton) {
            EXPECT_EQ(Combo(editor, Window::kThroughCombo)->currentText(), row.through);
        }
        // The inputs follow the chosen button: the count can be edited for the first bytes and the
        // end for a byte range, and each is disabled otherwise.
        EXPECT_EQ(Edit(editor, Window::kFirstCountEdit)->isEnabled(), row.button == Window::kFirstButton);
        EXPECT_EQ(Combo(editor, Window::kThroughCombo)->isEnabled(), row.button == Window::kBytesButton);
        EXPECT_FALSE(owner_->IsModified()) << "loading is not a change";
        // Nothing was changed, so saving has to give back the same text; an empty range must not
        // turn into "%0.$".
        editor->SaveAction();
        EXPECT_EQ(Stored(SpecOf(editor->GetActionItem())->access), row.storedBack);
        // Closes this editor and runs the pending deletions, so that the next pass starts without
        // it.
        editor->CloseFrame();
        FlushDeletes();
    }

    // Bytes from 0 store a text that reads as the first bytes.
    Window* editor = OpenFile(file_mode::kRead, "%10.20", "orders.txt", "Range");
    ASSERT_NE(editor, nullptr);
    // Replaces the 10 of "%10.20", which gives "%0.20"; on loading, a start of 0 with a numeric
    // end selects the first-bytes button with a count of 20.
    Edit(editor, Window::kFromEdit)->setText("0");
    EXPECT_TRUE(owner_->IsModified());
    // Find returns the first action of a name, so this one is called "Range" and cannot be
    // mistaken for a "Log" left by the loop.
    CActionItem* saved = SaveAndReopen(editor, "Range");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Stored(SpecOf(saved)->access), "%0.20");
    Window* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(Button(reopened, Window::kFirstButton)->isChecked());
    EXPECT_EQ(Edit(reopened, Window::kFirstCountEdit)->text(), "20");
}

TEST_F(FileActionWindowTest, TheTemporaryFileIsStoredAsItsTagAndLoadsBack) {
    Window* editor = OpenFile(file_mode::kWrite, "data");
    ASSERT_NE(editor, nullptr);
    // For a Write the combo box takes the place of the plain edit and shows the stored name.
    EXPECT_TRUE(Edit(editor, Window::kFileEdit)->isHidden());
    EXPECT_EQ(Combo(editor, Window::kWriteFileCombo)->currentText(), "orders.txt");
    // Entry 0 is "Temporary File". What gets stored is the tag and not this caption, so loading
    // has to turn the tag back into entry 0.
    Combo(editor, Window::kWriteFileCombo)->setCurrentIndex(0);
    CActionItem* saved = SaveAndReopen(editor, "Log");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Stored(SpecOf(saved)->fileName), "<@TMPFILENAME>");

    Window* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Combo(reopened, Window::kWriteFileCombo)->currentIndex(), 0);
    EXPECT_EQ(Combo(reopened, Window::kWriteFileCombo)->currentText(), "Temporary File");
    EXPECT_EQ(Edit(reopened, Window::kFileEdit)->text(), "<@TMPFILENAME>") << "as a Read shows it";
}

TEST_F(FileActionWindowTest, WriteDefaultsAndAWriteSavedAsReadKeepItsWriteTexts) {
    CActionItem* item = Add(action_type::kFile, "Log");
    TFileQuerySpecification* file = SpecOf(item);
    file->mode = file_mode::kWriteNew;
    file->fileName = CText("out.txt");
    file->fileNameVariable = CText("written");
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Button(editor, Window::kErrorButton)->isChecked());
    // The specification has no type or creator, so these two texts are defaults that the editor
    // supplies for display.
    EXPECT_EQ(Edit(editor, Window::kTypeEdit)->text(), "TEXT");
    EXPECT_EQ(Edit(editor, Window::kCreatorEdit)->text(), "R*ch");
    Edit(editor, Window::kFileNameVariableEdit)->clear();
    editor->SaveAction();
    // The pointer taken before the save is still used, so SaveAction has to write into the same
    // specification object and not put a new one in its place.
    EXPECT_TRUE(file->macType.IsEmpty()) << "a default shown is not stored";
    EXPECT_TRUE(file->macCreator.IsEmpty());
    EXPECT_EQ(Stored(file->fileNameVariable), "written") << "an emptied field keeps the stored name";
    EXPECT_EQ(file->mode, file_mode::kWriteNew);
    // The tree picture follows the stored mode: 28 after saving as kWriteNew, and 26 once the
    // action has become a Read.
    EXPECT_EQ(item->GetTreeNode()->data(0, CActionTreeCtrl::kImageRole).toInt(), 28);

    // Switching the operation does not reload the action, so the name has to reach the plain edit
    // from the combo box.
    Combo(editor, Window::kOperationList)->setCurrentIndex(Window::kRead);
    EXPECT_FALSE(Edit(editor, Window::kFileEdit)->isHidden());
    EXPECT_EQ(Edit(editor, Window::kFileEdit)->text(), "out.txt");
    editor->SaveAction();
    EXPECT_EQ(file->GetArgumentCount(), 0u) << "no empty store variable is added";
    CActionItem* saved = SaveAndReopen(editor, "Log");
    ASSERT_NE(saved, nullptr);
    // The old specification went with the closed document, so the pointer is taken again from the
    // reopened action.
    file = SpecOf(saved);
    EXPECT_EQ(file->mode, file_mode::kRead);
    // Unlike a Read loaded without a range, which stays empty, a Write turned into a Read stores
    // the whole file explicitly.
    EXPECT_EQ(Stored(file->access), "%0.$");
    EXPECT_TRUE(file->macType.IsEmpty());
    EXPECT_EQ(Stored(file->fileNameVariable), "written");
    EXPECT_EQ(saved->GetTreeNode()->data(0, CActionTreeCtrl::kImageRole).toInt(), 26);
}

TEST_F(FileActionWindowTest, TypedFileNamesMirrorAndTheArrowsLeaveThemAlone) {
    Window* editor = OpenFile(file_mode::kWrite);
    ASSERT_NE(editor, nullptr);
    QLineEdit* field = Combo(editor, Window::kWriteFileCombo)->lineEdit();
    // sendEvent() delivers the key before it returns, so the event can live on the stack and the
    // result can be checked on the next line.
    auto press = [&](Qt::Key key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &event);
    };
    frame_->activateWindow();
    field->setFocus();
    ASSERT_TRUE(WaitFor([&] { return field->hasFocus(); }));
    // Moves the cursor to the end without selecting, so the typed "2" is appended; with the text
    // selected it would replace the name.
    field->end(false);
    press(Qt::Key_2, "2");
    EXPECT_EQ(Edit(editor, Window::kFileEdit)->text(), "orders.txt2");
    EXPECT_TRUE(owner_->IsModified());
    // In an editable combo box these keys normally step through the entries, which would overwrite
    // the typed name.
    press(Qt::Key_Up, QString());
    press(Qt::Key_Down, QString());
    EXPECT_EQ(field->text(), "orders.txt2") << "the arrows do not pick the temporary file";

    Combo(editor, Window::kOperationList)->setCurrentIndex(Window::kRead);
    // The mirroring also works the other way: a name set in the plain edit for a Read reaches the
    // combo box's field.
    Edit(editor, Window::kFileEdit)->setText("in.txt");
    EXPECT_EQ(field->text(), "in.txt");
}

TEST_F(FileActionWindowTest, FindAndReplaceReachTheFileNameOfEachOperation) {
    Window* editor = OpenFile(file_mode::kDelete);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(FindControl(editor, Window::kReadGroup)->isHidden());
    CActionMatch match;
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetPropertyId(), file_property::kFileName) << "outside the edits: the first text";
    EXPECT_EQ(match.GetPosition(), 0);

    match.SetProperty(file_property::kFileName, -1);
    // Position 0 with length 6 covers "orders", so the name becomes "sales.txt".
    match.SetMatch(0, 6);
    editor->ShowFoundText(match);
    editor->ReplaceFoundText(match, QString(), "sales");
    EXPECT_EQ(Edit(editor, Window::kFileEdit)->text(), "sales.txt");

    Combo(editor, Window::kOperationList)->setCurrentIndex(Window::kWrite);
    // The name now starts with the five letters of "sales", so the old length of 6 would take in
    // the dot as well. The property stays the same, but for a Write it has to lead to the combo
    // box.
    match.SetMatch(0, 5);
    editor->ShowFoundText(match);
    editor->ReplaceFoundText(match, QString(), "2024");
    EXPECT_EQ(Combo(editor, Window::kWriteFileCombo)->currentText(), "2024.txt");
}

// A label shows a lone "&" as it stands unless it has a buddy, which takes it as the mnemonic; the buddy is
// one the operation shows, so that the mnemonic reaches it.
TEST_F(FileActionWindowTest, EveryLabelTakesItsAmpersandAsTheMnemonicOfAShownControl) {
    Window* editor = OpenFile(file_mode::kRead);
    ASSERT_NE(editor, nullptr);
    for (int operation : {Window::kRead, Window::kWrite, Window::kDelete}) {
        Combo(editor, Window::kOperationList)->setCurrentIndex(operation);
        int mnemonics = 0;
        for (QLabel* label : editor->findChildren<QLabel*>()) {
            // A doubled ampersand is an escaped one and is removed first; a single one that is
            // left marks a mnemonic. The text is copied because remove() changes the string in
            // place. isVisibleTo() asks whether the label would show along with the editor, so the
            // labels of other operations are passed over.
            if (!label->isVisibleTo(editor) || !QString(label->text()).remove("&&").contains('&')) continue;
            SCOPED_TRACE(label->text().toStdString());
            ++mnemonics;
            ASSERT_NE(label->buddy(), nullptr);
            EXPECT_TRUE(label->buddy()->isVisibleTo(editor));
        }
        // Without a minimum the loop would also succeed if it had found no label to check.
        EXPECT_GE(mnemonics, 2) << operation;
    }
    // One label serves both name controls, so its buddy has to move with the operation, to the
    // combo box for a Write and to the plain edit for a Delete.
    QLabel* file = LabelOf(editor, "Fil&e:");
    ASSERT_NE(file, nullptr);
    Combo(editor, Window::kOperationList)->setCurrentIndex(Window::kWrite);
    EXPECT_EQ(file->buddy(), Combo(editor, Window::kWriteFileCombo));
    Combo(editor, Window::kOperationList)->setCurrentIndex(Window::kDelete);
    EXPECT_EQ(file->buddy(), Edit(editor, Window::kFileEdit));
}

TEST_F(FileActionWindowTest, AReadOnlyFileDisablesTheControls) {
    Window* editor = OpenFile(file_mode::kRead);
    ASSERT_NE(editor, nullptr);
    MakeFileReadOnly();
    // The editor is told to refresh after the document has taken in the new file status, since its
    // controls are to follow that status.
    editor->RefreshEditable(false);
    for (int id : {int(Window::kOperationList), int(Window::kFileEdit), int(Window::kEntireFileButton),
                   int(Window::kStoreVariableEdit), int(Window::kDataEdit), int(Window::kTypeEdit)})
        EXPECT_FALSE(FindControl(editor, id)->isEnabled()) << id;
}

}  // namespace
