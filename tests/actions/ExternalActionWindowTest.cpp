/*
 * Drives one editor window through four kinds of external call: DLL, Apple event, command line and
 * Java. A test adds an action, may pick another type in TypeList, fills the main text and the
 * parameter grid of the current view, and then checks the result. Some tests call SaveAction and
 * look at the specification in memory, while others use SaveAndReopen to read it back from the
 * file. The chosen type decides which main field is used, whether the first grid column holds
 * names or row numbers, and which specification is stored.
 */
#include "EditorWindowTestSupport.h"

#include "actions/ActionTypes.h"
#include "actions/ExternalActionWindow.h"
#include "foundation/TextArray.h"
#include "model/specs/DllSpecification.h"
#include "model/specs/JavaSpecification.h"
#include "platform/DialogControls.h"
#include "shell/resources/AppIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using Window = CExternalActionWindow;
using View = CExternalActionView;

class ExternalActionWindowTest : public EditorWindowTest<Window> {
  protected:
    ExternalActionWindowTest() : EditorWindowTest(AppIds::IDR_EXTERNAL_ACTION) {}

    // Builds the string from the character count instead of relying on a terminator, and does not
    // touch GetText() for an empty text.
    static std::string Stored(const CText& text) {
        return text.IsEmpty() ? std::string() : std::string(text.GetText(), text.GetCharacterCount());
    }
    // Searches the view that is current at the time of the call, so the id has to belong to the
    // type chosen then; after a type change the field is looked up again.
    static QLineEdit* Edit(Window* editor, int id) {
        return static_cast<QLineEdit*>(FindControl(editor->CurrentView(), id));
    }
    // setText() emits textChanged but not textEdited, which Qt keeps for user input, so the signal
    // is sent by hand to make the view react as it does to typing.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->setText(text);
        emit edit->textEdited(text);
    }
    // The new row is the last one, so its index is the count less one. A numbered grid fills the
    // first column itself, and the name passed in is then ignored.
    static void AddParam(Window* editor, const QString& name, const QString& value) {
        CExternalActionListCtrl* grid = editor->CurrentView()->GetParamGrid();
        grid->AppendRow();
        const int row = grid->RowCount() - 1;
        if (!grid->IsNumbered()) grid->SetCellText(row, CExternalActionListCtrl::kFirstColumn, name);
        grid->EndCellEdit(false);
        grid->SetCellText(row, CExternalActionListCtrl::kValueColumn, value);
    }
    // Returns one text per row from top to bottom, so comparing with a whole list also checks the
    // number of rows.
    static QStringList GridTexts(Window* editor, int column) {
        CExternalActionListCtrl* grid = editor->CurrentView()->GetParamGrid();
        QStringList texts;
        for (int row = 0; row < grid->RowCount(); ++row) texts << grid->GetCellText(row, column);
        return texts;
    }
    // The modified flag is cleared after the action is added, so that it later shows only changes
    // made from the editor's opening on.
    Window* OpenNew(const QString& name) {
        CActionItem* item = Add(action_type::kExternal, name);
        owner_->SetModified(false);
        return Open(item);
    }
};

TEST_F(ExternalActionWindowTest, ANewActionOpensAsADllCallAndIsSavedAsOne) {
    Window* editor = OpenNew("Call");
    ASSERT_NE(editor, nullptr);
    // No type has been picked yet, so this is the default of a new action.
    EXPECT_EQ(editor->TypeList()->currentIndex(), Window::kDll);
    Type(Edit(editor, View::kDllEdit), "/usr/lib/libshop.so");
    AddParam(editor, "", "42");
    CActionItem* item = SaveAndReopen(editor, "Call");
    ASSERT_NE(item, nullptr);
    auto* dll = dynamic_cast<TNTQuerySpecification*>(item->GetSpecification());
    ASSERT_NE(dll, nullptr);
    EXPECT_EQ(dll->GetTypeCode(), FourCC("adll"));
    EXPECT_EQ(dll->GetKind(), kDllPlatform);
    CText target;
    dll->GetTarget(target);
    EXPECT_EQ(Stored(target), "/usr/lib/libshop.so");
    CExternalParameterArray parameters;
    dll->GetParameters(parameters);
    // The count is asserted before the first element is read, so a lost parameter ends the test
    // instead of reading past the array.
    ASSERT_EQ(parameters.GetCount(), 1u);
    EXPECT_EQ(Stored(parameters.GetAt(0)->value), "42");
}

TEST_F(ExternalActionWindowTest, SwitchingTheTypeKeepsTheMainTextAndTheParameters) {
    Window* editor = OpenNew("Switch");
    ASSERT_NE(editor, nullptr);
    Type(Edit(editor, View::kDllEdit), "tool");
    AddParam(editor, "", "first");
    // The one text "tool" is carried from the DLL field to the command line and then to the Java
    // path, each a different control.
    editor->TypeList()->setCurrentIndex(Window::kCommandLine);
    EXPECT_EQ(Edit(editor, View::kCommandEdit)->text(), "tool");
    EXPECT_EQ(GridTexts(editor, CExternalActionListCtrl::kValueColumn), QStringList{"first"});
    EXPECT_TRUE(owner_->IsModified());
    editor->TypeList()->setCurrentIndex(Window::kJava);
    EXPECT_EQ(Edit(editor, View::kPathEdit)->text(), "tool");
    // The row was added without a name; the "1" is the row number that the Java grid shows in its
    // first column.
    EXPECT_EQ(GridTexts(editor, CExternalActionListCtrl::kFirstColumn), QStringList{"1"});
}

TEST_F(ExternalActionWindowTest, EveryTypeComesBackWithItsValues) {
    const struct {
        Window::Type type;
        uint32_t typeCode;
        int mainEdit;
    } cases[] = {
        {Window::kDll, FourCC("adll"), View::kDllEdit},
        {Window::kAppleEvent, FourCC("aevt"), View::kTargetEdit},
        {Window::kCommandLine, FourCC("aevt"), View::kCommandEdit},
        {Window::kJava, FourCC("jvvt"), View::kPathEdit},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        // The passes save into the same file, so each action gets a name of its own, and Find
        // picks the one of this pass by it.
        const QString name = QStringLiteral("Kind%1").arg(row.type);
        Window* editor = OpenNew(name);
        ASSERT_NE(editor, nullptr);
        editor->TypeList()->setCurrentIndex(row.type);
        Type(Edit(editor, row.mainEdit), "main " + name);
        AddParam(editor, "KEY", "value");
        if (row.type == Window::kJava) {
            Type(Edit(editor, View::kServerEdit), "java.example.org");
            Type(Edit(editor, View::kPortEdit), "8007");
            static_cast<QRadioButton*>(FindControl(editor->CurrentView(), View::kBeanButton))->click();
        }
        if (row.type == Window::kAppleEvent) {
            Type(Edit(editor, View::kEventClassEdit), "ab");
            Type(Edit(editor, View::kEventCodeEdit), "odoc");
        }
        CActionItem* item = SaveAndReopen(editor, name);
        ASSERT_NE(item, nullptr);
        // Apple events and command lines share the code "aevt", so this check cannot tell them
        // apart; the type list of the reopened editor below does.
        EXPECT_EQ(item->GetSpecification()->GetTypeCode(), row.typeCode);
        Window* reopened = Open(item);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->TypeList()->currentIndex(), row.type);
        EXPECT_EQ(Edit(reopened, row.mainEdit)->text(), "main " + name);
        EXPECT_EQ(GridTexts(reopened, CExternalActionListCtrl::kValueColumn), QStringList{"value"});
        if (row.type == Window::kJava) {
            EXPECT_EQ(Edit(reopened, View::kServerEdit)->text(), "java.example.org");
            EXPECT_EQ(Edit(reopened, View::kPortEdit)->text(), "8007");
            EXPECT_TRUE(static_cast<QRadioButton*>(FindControl(reopened->CurrentView(), View::kBeanButton))
                            ->isChecked());
        }
        if (row.type == Window::kAppleEvent) {
            // An event class is four characters long, so the typed "ab" comes back filled up with
            // two spaces.
            EXPECT_EQ(Edit(reopened, View::kEventClassEdit)->text(), "ab  ");
            EXPECT_EQ(Edit(reopened, View::kEventCodeEdit)->text(), "odoc");
        }
        // The name is compared for the command line, which keeps it as typed; the DLL and Java
        // grids show row numbers in that column.
        if (row.type == Window::kCommandLine) {
            EXPECT_EQ(GridTexts(reopened, CExternalActionListCtrl::kFirstColumn), QStringList{"KEY"});
        }
    }
}

TEST_F(ExternalActionWindowTest, AppleEventKeywordsAreCutToFourAndAFifthCodeCharacterIsRefused) {
    Window* editor = OpenNew("Event");
    ASSERT_NE(editor, nullptr);
    editor->TypeList()->setCurrentIndex(Window::kAppleEvent);
    // A keyword that is too long is shortened without a message, "keyword" to "keyw"; the message
    // box counted further down belongs to the event code.
    AddParam(editor, "keyword", "v");
    EXPECT_EQ(GridTexts(editor, CExternalActionListCtrl::kFirstColumn), QStringList{"keyw"});
    Type(Edit(editor, View::kEventCodeEdit), "abcde");
    EXPECT_EQ(Edit(editor, View::kEventCodeEdit)->text(), "abcd");
    // The message may come up only after events have run, so the test waits for the first one and
    // then makes sure that there is just one.
    ASSERT_TRUE(WaitFor([&] { return !boxes_.texts.isEmpty(); }));
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_EQ(boxes_.texts.first(), "Cannot add any more characters here.");
    editor->SaveAction();
    auto* external = dynamic_cast<TExternalQuerySpecification*>(editor->GetActionItem()->GetSpecification());
    ASSERT_NE(external, nullptr);
    CExternalParameterArray parameters;
    external->GetParameters(parameters);
    ASSERT_EQ(parameters.GetCount(), 1u);
    EXPECT_EQ(Stored(parameters.GetAt(0)->keyword), "keyw");
    EXPECT_EQ(external->GetEventId(), FourCC("abcd"));
}

TEST_F(ExternalActionWindowTest, LeavingJavaTurnsTheArgumentsIntoUnnamedParameters) {
    Window* editor = OpenNew("Bean");
    ASSERT_NE(editor, nullptr);
    editor->TypeList()->setCurrentIndex(Window::kJava);
    AddParam(editor, "", "one");
    AddParam(editor, "", "two");
    // Saving here turns the specification into a Java one, so the second save has to replace it
    // with another class. That is why the specification is fetched from the action again after
    // each save.
    editor->SaveAction();
    ASSERT_NE(dynamic_cast<TJavaQuerySpecification*>(editor->GetActionItem()->GetSpecification()), nullptr);
    editor->TypeList()->setCurrentIndex(Window::kCommandLine);
    editor->SaveAction();
    auto* external = dynamic_cast<TExternalQuerySpecification*>(editor->GetActionItem()->GetSpecification());
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->GetKind(), kCommandLinePlatform);
    EXPECT_EQ(external->Name(), CText("Bean"));
    CExternalParameterArray parameters;
    external->GetParameters(parameters);
    ASSERT_EQ(parameters.GetCount(), 2u);
    // The Java grid numbered its rows 1 and 2, and those numbers must not end up as parameter
    // names.
    EXPECT_EQ(Stored(parameters.GetAt(1)->keyword), "");
    EXPECT_EQ(Stored(parameters.GetAt(1)->value), "two");
}

TEST_F(ExternalActionWindowTest, DllRowsAreNumberedAgainAfterADeletion) {
    Window* editor = OpenNew("Numbers");
    ASSERT_NE(editor, nullptr);
    for (const char* value : {"a", "b", "c"}) AddParam(editor, "", value);
    CExternalActionListCtrl* grid = editor->CurrentView()->GetParamGrid();
    EXPECT_FALSE(grid->IsCellEditable(CExternalActionListCtrl::kFirstColumn, 0));
    // Row 1 counts from zero and holds "b". After its removal "a" and "c" are numbered 1 and 2,
    // not 1 and 3.
    grid->SelectRow(1, -1);
    grid->setFocus();
    // The answer has to be in place before DeleteSelection runs, so that a question it asks is
    // answered with Yes.
    boxes_.answer = IDYES;
    ASSERT_TRUE(WaitFor([&] { return grid->hasFocus(); }));
    EXPECT_EQ(grid->DeleteSelection(0), 0);
    EXPECT_EQ(GridTexts(editor, CExternalActionListCtrl::kFirstColumn), (QStringList{"1", "2"}));
    EXPECT_EQ(GridTexts(editor, CExternalActionListCtrl::kValueColumn), (QStringList{"a", "c"}));
}

}  // namespace
