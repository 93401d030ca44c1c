/*
 * Drives the dialogs that set up a form's page and fields, and the list box that turns dropped
 * columns into form columns, through their real controls. A dialog test points the dialog at a
 * value object, shows it, works controls found by number and compares what OK wrote back or Cancel
 * left alone. The pointer and the options have to be set before the dialog is shown, because the
 * controls are filled from them. Message boxes are answered by a responder installed for a scope,
 * and work the controls post is run by hand, since no event loop is running. One test carries the
 * dialogs' results through a specification into a second form.
 */
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "browser/common/DataSourceDragList.h"
#include "builders/FieldTextLimit.h"
#include "builders/FieldWizardDlgs.h"
#include "builders/FormInfo.h"
#include "builders/ListWizardDlg.h"
#include "builders/NewRecordColsListBox.h"
#include "builders/PageFormatDlg.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Answers every message box with the given button and keeps its texts.
class Answering {
  public:
    // The responder captures this, so the object has to stay where it was made until its
    // destructor takes the responder out again.
    explicit Answering(int answer = IDOK) {
        previous_ = SetMessageBoxResponder([this, answer](const MessageBoxRequest& request) {
            texts << request.text;
            return answer;
        });
    }
    // Putting back the previous responder lets scopes nest, as long as the inner one ends first.
    ~Answering() { SetMessageBoxResponder(previous_); }
    QStringList texts;

  private:
    MessageBoxResponder previous_;
};

// Packs four characters into one number with the first in the highest byte: "int4" gives
// 0x696E7434. The step through uint8_t keeps a negative char from spreading its sign into the
// other bytes. The text must have at least four bytes.
int32_t TypeCode(const char* text) {
    return int32_t(uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
                   uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3])));
}

// A control of another class than the one asked for gives null. The callers use the result at
// once, so number and class have to match the dialog.
template <class Control>
Control* Find(const QWidget& dialog, int id) {
    return dynamic_cast<Control*>(FindControl(&dialog, id));
}

void ClickOk(const QWidget& dialog) {
    // click() does nothing on a disabled button, so this accepts only where the user could.
    Find<QPushButton>(dialog, 1)->click();
}

// What the user types: the edit's validator decides, and the edit reports it as edited.
void Type(QLineEdit* edit, const QString& text) {
    // With everything selected the insertion replaces the old text, and inserting an empty text
    // clears the field.
    edit->selectAll();
    edit->insert(text);
}

// The focus entering the edit, with the work it posts done.
void FocusInto(QLineEdit* edit) {
    // Sent straight to the edit, so its handler runs whether or not the window is active on the
    // test machine.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &focus);
    QCoreApplication::sendPostedEvents(nullptr, 0);
}

// ---- Page Format ----

struct PageFormatCase {
    CPageFormat stored;
    QStringList shown;  // border width, border colour, background, spacing, padding; "" for no selection
    CPageFormat saved;
};

// Takes the texts in the same order as PageFormatCase::shown, so the three columns of a case can
// be read side by side.
CPageFormat Format(const char* border, const char* colour, const char* background, const char* spacing,
                   const char* padding) {
    CPageFormat format;
    format.border = border;
    format.borderColour = colour;
    format.backgroundColour = background;
    format.cellSpacing = spacing;
    format.cellPadding = padding;
    return format;
}

QStringList Shown(const CPageFormatDlg& dialog) {
    QStringList texts;
    // The order of these numbers has to be the order of the texts in PageFormatCase::shown.
    for (int id : {1591, 1592, 1593, 1594, 1595}) {
        const auto* list = Find<QComboBox>(dialog, id);
        // A list without a selection has index -1 and gives a null string, which compares equal to
        // the "" of the cases.
        texts << (list->currentIndex() >= 0 ? list->currentText() : QString());
    }
    return texts;
}

void ExpectFormat(const CPageFormat& actual, const CPageFormat& expected) {
    EXPECT_EQ(actual.border, expected.border);
    EXPECT_EQ(actual.borderColour, expected.borderColour);
    EXPECT_EQ(actual.backgroundColour, expected.backgroundColour);
    EXPECT_EQ(actual.cellSpacing, expected.cellSpacing);
    EXPECT_EQ(actual.cellPadding, expected.cellPadding);
}

// A stored "0" border is shown and saved as "none". An empty text selects "default", except for
// the border, which stays unselected. Case is ignored ("RED" gives red) and "f" is enough to find
// fuchsia. A text without an entry, such as "12" or "navy", selects nothing and is saved as empty.
TEST(PageFormatDlgTest, ShowsEachTextAsItsEntryAndStoresTheChosenEntries) {
    const PageFormatCase cases[] = {
        {Format("0", "default", "default", "default", "default"),
         {"none", "default", "default", "default", "default"},
         Format("none", "default", "default", "default", "default")},
        {Format("", "", "", "", ""),
         {"", "default", "default", "default", "default"},
         Format("", "default", "default", "default", "default")},
        {Format("12", "RED", "Silver", "3", "navy"),
         {"", "red", "silver", "3", ""},
         Format("", "red", "silver", "3", "")},
        {Format("2", "f", "teal", "8", "1"),
         {"2", "fuchsia", "teal", "8", "1"},
         Format("2", "fuchsia", "teal", "8", "1")},
    };
    for (const PageFormatCase& each : cases) {
        SCOPED_TRACE(each.shown.join(',').toStdString());
        // A copy, because the dialog writes through its pointer and the cases are constant.
        CPageFormat format = each.stored;
        CPageFormatDlg dialog(1);
        dialog.pageFormat = &format;
        dialog.show();
        EXPECT_EQ(Shown(dialog), each.shown);
        ClickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ExpectFormat(format, each.saved);
    }
}

TEST(PageFormatDlgTest, ChangesNothingWhenReadOnlyOrCancelled) {
    for (int32_t editable : {0, 1}) {
        CPageFormat format = Format("0", "red", "default", "2", "default");
        CPageFormatDlg dialog(editable);
        dialog.pageFormat = &format;
        dialog.show();
        EXPECT_EQ(Find<QPushButton>(dialog, 1)->isEnabled(), editable != 0);
        // Changes the list from code, which works even where the user could not, so there is a
        // change that a read-only dialog has to drop.
        Find<QComboBox>(dialog, 1592)->setCurrentIndex(0);
        // Called directly because a click on the disabled OK button would do nothing.
        dialog.accept();  // Enter in a read-only dialog
        if (editable != 0) {
            // Entry 0 of the border colours is "default", so the stored "red" was replaced.
            EXPECT_EQ(format.borderColour, "default");
            continue;
        }
        // Rejected is also the result of a dialog not yet closed, so this says only that accept()
        // did not go through.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        Find<QPushButton>(dialog, 2)->click();
        ExpectFormat(format, Format("0", "red", "default", "2", "default"));
    }
    CPageFormat format = Format("0", "red", "default", "2", "default");
    CPageFormatDlg dialog(1);
    dialog.pageFormat = &format;
    dialog.show();
    // An editable dialog left by Cancel: the border has changed on screen, and the format must
    // still be "0".
    Find<QComboBox>(dialog, 1591)->setCurrentIndex(4);
    Find<QPushButton>(dialog, 2)->click();
    ExpectFormat(format, Format("0", "red", "default", "2", "default"));
}

// ---- text limits ----

TEST(FieldTextLimitTest, EditsTakeWhatTheRecordFieldKeepsInItsEncoding) {
    const QString e = QStringLiteral("\u00e9");  // two bytes in UTF-8, one in windows-1252
    const QString euro = QStringLiteral("\u20ac");
    struct Case {
        QString shown;
        TextEncoding encoding;
        int keptCharacters;
    };
    // The limit is 127 bytes, not characters. 63 characters of two bytes take 126 and the next
    // would make 128; 42 of three bytes take 126 and the next would make 129. The euro sign is a
    // single byte in windows-1252, so 127 of them fit.
    const Case cases[] = {
        {QString(130, 'a'), TextEncoding::Utf8, 127},
        {e.repeated(100), TextEncoding::Utf8, 63},
        {e.repeated(130), TextEncoding::Windows1252, 127},
        // A character windows-1252 lacks stores the whole text as UTF-8.
        {QStringLiteral("\u4e2d").repeated(50), TextEncoding::Windows1252, 42},
        {euro.repeated(130), TextEncoding::Windows1252, 127},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.shown.left(3).toStdString());
        QLineEdit edit;
        edit.setText(each.shown);
        // The text is already in the edit when the limit is set, so setting it has to cut existing
        // text as well as later input.
        LimitEditToStoredBytes(&edit, each.encoding);
        EXPECT_EQ(edit.text(), each.shown.left(each.keptCharacters));
        EXPECT_LE(StoredByteCount(edit.text(), each.encoding), kRecordTextBytes);
        const QString full = edit.text();
        edit.end(false);
        // The field may still have a free byte here, as with 126 bytes of two-byte characters, but
        // one more whole character does not fit.
        edit.insert(each.shown.left(1));
        EXPECT_EQ(edit.text(), full) << "a full field takes no more";
    }
    QLineEdit edit;
    LimitEditToStoredBytes(&edit, TextEncoding::Utf8);
    // The two-byte character would end at byte 128, so the text stops before it. The "b" is
    // dropped too, although it would fit in byte 127: the cut keeps a beginning of the text and
    // does not skip characters.
    Type(&edit, QString(126, 'a') + e + "b");
    EXPECT_EQ(edit.text(), QString(126, 'a')) << "a paste keeps what fits, never half a character";
    // 125 bytes and a two-byte character fill the field exactly.
    Type(&edit, QString(125, 'a') + e);
    EXPECT_EQ(StoredByteCount(edit.text(), TextEncoding::Utf8), 127);
}

TEST(FieldTextLimitTest, APasteCutToTheRecordFieldSaysSoAndAKeyAtTheLimitOnlyBeeps) {
    const QString e = QStringLiteral("\u00e9");  // two bytes in UTF-8, one in windows-1252
    const QString told = "The text was cut to the field's limit of 127 characters.";
    const struct {
        TextEncoding encoding;
        int pasted;
        int kept;
        // Each encoding has a paste that just fits and one that is too long. In UTF-8, 63
        // characters take 126 bytes and pass silently; 64 need 128 and lose the last one.
        bool told;
    } cases[] = {{TextEncoding::Windows1252, 127, 127, false},
                 {TextEncoding::Windows1252, 200, 127, true},
                 {TextEncoding::Utf8, 63, 63, false},
                 {TextEncoding::Utf8, 64, 63, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.pasted);
        CTextOptions options;
        CEditWizardDlg dialog;
        dialog.target = &options;
        dialog.fieldEncoding = each.encoding;
        dialog.show();
        auto* defaultValue = Find<QLineEdit>(dialog, 1276);
        // Installed before the paste, so the message is caught and does not stop the test in a
        // real box.
        Answering messages;
        QApplication::clipboard()->setText(e.repeated(each.pasted));
        defaultValue->selectAll();
        defaultValue->paste();
        QCoreApplication::sendPostedEvents(nullptr, 0);  // the message follows the edit
        EXPECT_EQ(messages.texts, each.told ? QStringList{told} : QStringList());

        // By now the field has no room for another such character in any case, so the key is
        // refused. The count of messages must stay where the paste left it.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, e);
        QApplication::sendEvent(defaultValue, &key);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        EXPECT_EQ(messages.texts.size(), each.told ? 1 : 0) << "a key typed into a full field tells nothing";
        ClickOk(dialog);
        EXPECT_EQ(options.defaultValue, e.repeated(each.kept)) << "what was kept is stored";
    }
}

// ---- the text field wizard ----

TEST(EditWizardDlgTest, KeepsHeightAndWidthInRangeAndWritesOnOk) {
    struct Case {
        const char* height;
        const char* width;
        bool accepted;
    };
    // Height may be 1 to 100 and width 1 to 500; the cases stand on both ends of each range and
    // one step outside.
    const Case cases[] = {{"1", "1", true},     {"100", "500", true}, {"0", "40", false},
                          {"101", "40", false}, {"5", "0", false},    {"5", "501", false}};
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.height) + "x" + each.width);
        Answering messages;
        CTextOptions options;
        CEditWizardDlg dialog;
        dialog.target = &options;
        dialog.show();
        // setText does not ask the edit's validator, so a number out of range gets as far as the
        // check made on OK.
        Find<QLineEdit>(dialog, 1278)->setText(each.height);
        Find<QLineEdit>(dialog, 1277)->setText(each.width);
        // The maximum length is not held to a range like the other two: -7 is stored as it stands.
        Find<QLineEdit>(dialog, 1212)->setText("-7");
        Find<QLineEdit>(dialog, 1276)->setText("x");
        ClickOk(dialog);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, each.accepted);
        EXPECT_EQ(messages.texts.size(), each.accepted ? 0 : 1);
        if (each.accepted) {
            EXPECT_EQ(options.height, QString(each.height).toShort());
            EXPECT_EQ(options.width, QString(each.width).toShort());
            EXPECT_EQ(options.maxLength, -7);
            EXPECT_EQ(options.defaultValue, "x");
        } else {
            // A refused OK writes nothing at all. With height 5 and width 0 the valid height is
            // not stored either, and the options keep their initial values.
            EXPECT_EQ(options.height, 1);
            EXPECT_EQ(options.width, 1);
            EXPECT_EQ(options.defaultValue, "");
        }
    }
}

TEST(EditWizardDlgTest, ScrollingChoosesBetweenMaximumLengthAndHeight) {
    CTextOptions options;
    options.scrolling = 1;
    options.height = 4;
    options.width = 30;
    options.maxLength = 80;
    options.defaultValue = "Hello";
    CEditWizardDlg dialog;
    dialog.target = &options;
    // Has to be set before the dialog is shown.
    dialog.hideDefaultValue = true;
    dialog.show();
    EXPECT_EQ(Find<QLineEdit>(dialog, 1278)->text(), "4");
    EXPECT_EQ(Find<QLineEdit>(dialog, 1212)->text(), "80");
    EXPECT_FALSE(Find<QLineEdit>(dialog, 1276)->isVisible());
    auto* scrolling = Find<QCheckBox>(dialog, 1279);
    auto* maxLength = Find<QLineEdit>(dialog, 1212);
    auto* height = Find<QLineEdit>(dialog, 1278);
    // A scrolling field uses the height and a field that does not scroll the maximum length, so
    // just one of the two edits is enabled. The click below swaps them.
    EXPECT_FALSE(maxLength->isEnabled());
    EXPECT_TRUE(height->isEnabled());
    scrolling->click();
    EXPECT_TRUE(maxLength->isEnabled());
    EXPECT_FALSE(height->isEnabled());
    ClickOk(dialog);
    EXPECT_EQ(options.scrolling, 0);
    EXPECT_EQ(options.defaultValue, "Hello") << "a hidden default is kept";

    // The same options in a dialog without the flag show the edit, so it was the flag and not the
    // values that hid it.
    CEditWizardDlg shown;
    shown.target = &options;
    shown.show();
    EXPECT_TRUE(Find<QLineEdit>(shown, 1276)->isVisible());
}

// ---- the check box wizard ----

TEST(CheckboxWizardDlgTest, OkOnlyWithACheckedValue) {
    CCheckboxValues values;
    CCheckboxWizardDlg dialog;
    dialog.target = &values;
    dialog.show();
    auto* value = Find<QLineEdit>(dialog, 1280);
    auto* ok = Find<QPushButton>(dialog, 1);
    // The "1" comes from a newly made CCheckboxValues, so the dialog starts with OK available.
    EXPECT_EQ(value->text(), "1");
    EXPECT_TRUE(ok->isEnabled());
    // Clearing goes through Type because OK follows what the user edits: it is disabled as soon as
    // the value is empty and comes back with the next text.
    Type(value, "");
    EXPECT_FALSE(ok->isEnabled());
    Type(value, "yes");
    Find<QCheckBox>(dialog, 1282)->click();
    ClickOk(dialog);
    EXPECT_EQ(values.checkedValue, "yes");
    EXPECT_EQ(values.initiallyChecked, 1);
}

// ---- the list wizard ----

class ListWizardDlgTest : public ::testing::Test {
  protected:
    // Separate from the construction, so that a test can first change the values or the options of
    // the dialog.
    void Open() {
        dialog.target = &values;
        dialog.show();
    }
    QLineEdit* Name() { return Find<QLineEdit>(dialog, 1274); }
    QLineEdit* Value() { return Find<QLineEdit>(dialog, 1275); }
    QCheckBox* Selected() { return Find<QCheckBox>(dialog, 1281); }
    CBoldItemListBox* List() { return Find<CBoldItemListBox>(dialog, 1273); }
    QPushButton* Button(int id) { return Find<QPushButton>(dialog, id); }
    void Select(std::initializer_list<int> rows) {
        // Clearing first makes the given rows the whole selection. Several rows are selected one
        // after another, so the dialog passes through the states in between.
        List()->clearSelection();
        for (int row : rows) List()->item(row)->setSelected(true);
    }
    // Gives the rows as shown, with "*" after the one whose item data marks it as the initially
    // selected value.
    QStringList Texts() {
        QStringList texts;
        for (int row = 0; row < List()->count(); ++row)
            texts << List()->item(row)->text() + (List()->ItemData(row) != 0 ? "*" : "");
        return texts;
    }

    // Declared before the dialog, so the dialog that points at the list is destroyed first. The
    // third argument marks Red as selected.
    CFieldValueList values{CFieldValue("Red", "r", 1), CFieldValue("Green", "g"), CFieldValue("Blue", "b")};
    CListWizardDlg dialog;
};

// Label and value are cut separately and joined by a tab: 25 characters stay whole, 30 become the
// first 25 and "...". An empty label leaves the tab in front.
TEST_F(ListWizardDlgTest, ListsLabelAndValueCutTo25Characters) {
    const QString x25(25, 'x'), x30(30, 'y');
    EXPECT_EQ(CListWizardDlg::ItemText(CFieldValue(x25, x30)), x25 + "\t" + QString(25, 'y') + "...");
    EXPECT_EQ(CListWizardDlg::ItemText(CFieldValue("", "v")), "\tv");
    Open();
    EXPECT_EQ(Texts(), QStringList({"Red\tr*", "Green\tg", "Blue\tb"}));
    for (QWidget* control : {static_cast<QWidget*>(Name()), static_cast<QWidget*>(Value()),
                             static_cast<QWidget*>(Selected()), static_cast<QWidget*>(Button(1231))})
        EXPECT_FALSE(control->isEnabled());
    Select({1});
    EXPECT_EQ(Name()->text(), "Green");
    EXPECT_EQ(Value()->text(), "g");
    EXPECT_TRUE(Button(1231)->isEnabled());
    // With several items selected the edits are emptied and disabled, as they can show only one
    // item, but deleting still works on all of them.
    Select({0, 2});
    EXPECT_FALSE(Name()->isEnabled());
    EXPECT_EQ(Name()->text(), "");
    EXPECT_TRUE(Button(1231)->isEnabled());
}

// Follows one new item: focus entering the value copies the label into it until the user types a
// value of his own.
TEST_F(ListWizardDlgTest, NewItemTakesItsLabelAsValueUntilTheValueIsEdited) {
    values.clear();
    Open();
    EXPECT_FALSE(Button(1)->isEnabled()) << "nothing to keep yet";
    Button(1219)->click();
    EXPECT_TRUE(Button(1)->isEnabled());
    EXPECT_EQ(Name()->text(), "Untitled");
    EXPECT_EQ(Value()->text(), "Untitled");
    FocusInto(Value());
    EXPECT_EQ(Value()->text(), "Untitled") << "the label is still the new item's";
    Type(Name(), "Red");
    // Here the label is taken over: "Untitled" becomes "Red", selected so that typing replaces it.
    FocusInto(Value());
    EXPECT_EQ(Value()->text(), "Red");
    EXPECT_EQ(Value()->selectedText(), "Red");
    // This edit ends the link, so the later label "Crimson" leaves "#f00" alone.
    Type(Value(), "#f00");
    FocusInto(Name());
    Type(Name(), "Crimson");
    FocusInto(Value());
    EXPECT_EQ(Value()->text(), "#f00");
    EXPECT_EQ(Texts(), QStringList({"Crimson\t#f00"}));
    ClickOk(dialog);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0].label, "Crimson");
    EXPECT_EQ(values[0].value, "#f00");
}

// Marking Green takes the mark from Red, and a second click clears it, so a list with no selected
// item is allowed too.
TEST_F(ListWizardDlgTest, OneItemAtMostIsSelected) {
    Open();
    Select({1});
    Selected()->click();
    EXPECT_EQ(Texts(), QStringList({"Red\tr", "Green\tg*", "Blue\tb"}));
    EXPECT_EQ(dialog.CurrentItem(), 1) << "the item stays current";
    Selected()->click();
    EXPECT_EQ(Texts(), QStringList({"Red\tr", "Green\tg", "Blue\tb"}));
    ClickOk(dialog);
    // Red was stored as selected at the start; OK writes the cleared mark back to it.
    EXPECT_EQ(values[0].selected, 0);
    EXPECT_EQ(values[1].selected, 0);
}

TEST_F(ListWizardDlgTest, DeleteAsksUnlessCtrlIsHeld) {
    Open();
    {
        Answering no(IDNO);
        Select({0, 2});
        Button(1231)->click();
        EXPECT_EQ(no.texts, QStringList({"Delete the selected values?"}));
        EXPECT_EQ(List()->count(), 3);
    }
    {
        Answering yes(IDYES);
        // No new selection is made: the refused question has to leave rows 0 and 2 selected.
        Button(1231)->click();
        EXPECT_EQ(Texts(), QStringList({"Green\tg"}));
        EXPECT_FALSE(Button(1231)->isEnabled());
    }
    // Answers No on purpose: if the question were asked, the item would stay, so the empty list
    // below also shows that it was not.
    Answering none(IDNO);
    Select({0});
    // The click below carries no key state of its own; this event is what makes Ctrl count as
    // held.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::sendEvent(List(), &ctrl);
    Button(1231)->click();
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(values.size(), 3) << "only OK changes the field";
    Find<QPushButton>(dialog, 2)->click();
    EXPECT_EQ(values[0].label, "Red");
    EXPECT_EQ(values.size(), 3);
}

// The window that owns the wizard closes while the delete question is open: Yes then deletes nothing of
// the wizard, gone with its window.
TEST(ListWizardDlgOwnerTest, AWizardGoneWithItsWindowWhileAskingDeletesNothing) {
    auto* owner = new QWidget;
    // The QPointer turns null when the owner deletes its child, which is how the test can tell
    // that the wizard is gone.
    const QPointer<CListWizardDlg> dialog = new CListWizardDlg(owner);
    CFieldValueList values{CFieldValue("Red", "r"), CFieldValue("Green", "g")};
    dialog->target = &values;
    dialog->show();
    Find<CBoldItemListBox>(*dialog, 1273)->item(0)->setSelected(true);
    int asked = 0;
    // Deletes the window inside the question, so OnDelete returns from the message box into a
    // destroyed wizard and must not touch its members after that.
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        ++asked;
        delete owner;
        return IDYES;
    });
    dialog->OnDelete();
    // The responder refers to variables of this test, so it has to be taken out before they go.
    SetMessageBoxResponder(previous);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialog.isNull());
    // The values belong to the test and not to the wizard, so they can still be counted.
    EXPECT_EQ(values.size(), 2);
}

TEST_F(ListWizardDlgTest, HidesSelectedForTheDetailPage) {
    dialog.hideSelected = true;
    Open();
    EXPECT_FALSE(Selected()->isVisible());
    EXPECT_TRUE(Name()->isVisible());
}

// ---- through the builder's specification ----

TEST(FormDialogsSpecificationTest, WhatTheDialogsShowIsWhatTheSpecificationKeeps) {
    CFormInfo form(nullptr);
    auto column = std::make_unique<CNRFormColumnInfo>();
    column->SetColumnName("colour");
    column->SetQualifiedName("items");
    column->fieldType = kDropDownList;
    form.columns.push_back(std::move(column));
    // The column is held by a unique_ptr in the form, so this reference and the targets taken from
    // it stay good while the form keeps the column.
    CNRFormColumnInfo& field = *form.columns.front();

    CListWizardDlg list;
    list.target = &field.values;
    list.show();
    Find<QPushButton>(list, 1219)->click();
    auto* name = Find<QLineEdit>(list, 1274);
    // 63 two-byte characters and the "x" take 126 + 1 = 127 bytes, a full field. The "y" typed
    // next would be the 128th.
    Type(name, QStringLiteral("\u00e9").repeated(63) + "x");
    const QString shown = name->text();
    Type(name, shown + "y");
    EXPECT_EQ(name->text(), shown) << "128 bytes do not fit";
    ClickOk(list);

    CEditWizardDlg edit;
    edit.target = &field.textOptions;
    edit.show();
    Type(Find<QLineEdit>(edit, 1276), QString(200, 'd'));
    ClickOk(edit);

    CPageFormatDlg format(1);
    format.pageFormat = &form.pageFormat;
    format.show();
    ClickOk(format);

    // Stored from one form and loaded into a new one, so the comparison sees what went through the
    // specification and nothing left in the first form.
    TInsertGroupSpecification specification;
    form.StoreToSpec(specification);
    CFormInfo loaded(nullptr);
    loaded.LoadFromSpec(specification);
    ASSERT_EQ(loaded.columns.size(), 1u);
    ASSERT_EQ(loaded.columns.front()->values.size(), 1);
    EXPECT_EQ(loaded.columns.front()->values[0].label, shown);
    // Of the 200 characters typed the edit kept 127, and none of these is lost on the way.
    EXPECT_EQ(loaded.columns.front()->textOptions.defaultValue, QString(127, 'd'));
    // The page format was accepted without a change, which already stores the entry shown for the
    // border.
    EXPECT_EQ(loaded.pageFormat.border, "none");
}

// ---- the New Record column list ----

class NewRecordColsListBoxTest : public ::testing::Test, public INewRecordColsOwner {
  protected:
    // The list is a child of the window and is deleted with it. The fixture is the list's owner
    // interface and also holds the rows.
    NewRecordColsListBoxTest() : list(new CNewRecordColsListBox(&window)) {
        window.resize(300, 300);
        list->setGeometry(0, 0, 300, 300);
        list->rowList = &rows;
        list->owner = this;
        window.show();
    }
    // The rows are plain pointers, so the fixture frees those that the drops added.
    ~NewRecordColsListBoxTest() override { qDeleteAll(rows); }

    void AdoptDataSource(const CDSPref& source) override { adopted << source.Name; }
    bool AcceptsColumnDrops() const override { return true; }
    void ColumnsDropped() override { ++reported; }

    // A column is a nullable "vcha" unless a test says otherwise.
    struct Col {
        const char* name;
        const char* type = "vcha";
        bool nullable = true;
    };
    // Columns of a table dropped on the item (below the last one for -1).
    void Drop(const char* owner, const char* table, std::initializer_list<Col> columns, int onItem = -1,
              const char* dataSource = "main", const char* secondTable = nullptr) {
        CDataSourceDragList payload;
        // The descriptor, the tables and the columns are locals, which is enough because the drop
        // is handled before this method returns.
        CDSPref descriptor;
        descriptor.Name = dataSource;
        payload.SetDataSource(&descriptor);
        CTableInfo info;
        info.SetName(table);
        info.SetOwner(owner);
        for (const Col& each : columns) {
            CColumnInfo column;
            column.SetName(each.name);
            column.SetTableName(table);
            column.SetQualifier(owner);
            column.SetTypeCode(TypeCode(each.type));
            // The length that the first test expects to find again in the form column.
            column.SetLength(20);
            column.SetNullsAllowed(each.nullable);
            payload.AddColumn(&info, &column, false);
        }
        if (secondTable != nullptr) {
            CTableInfo other;
            other.SetName(secondTable);
            payload.AddTable(&other);
        }
        // Aims at the middle of the given item, or at a point near the bottom of the 300 pixel
        // list, below the few items these tests put in.
        const QRect rect = onItem >= 0 ? list->visualItemRect(list->item(onItem)) : QRect(5, 280, 1, 1);
        payload.dropPoint = list->viewport()->mapToGlobal(rect.center());
        // The message carries a pointer to the local payload, so it has to be sent and not posted.
        EXPECT_EQ(SendWindowMessage(list, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload)), 0);
    }
    QStringList Items() const {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
        return texts;
    }
    // Reads the texts from the row objects, to be compared with Items(): list and rows have to
    // keep the same order.
    QStringList Rows() const {
        QStringList texts;
        for (CRowObject* row : rows) texts << list->GetRowText(row);
        return texts;
    }

    QWidget window;
    CNewRecordColsListBox* list;
    RowObjectList rows;
    QStringList adopted;
    int reported = 0;  // drops the window was told of
};

TEST_F(NewRecordColsListBoxTest, DroppedColumnsBecomeFormColumnsAtTheDropPoint) {
    Answering messages;
    // The "!CST" column is left out without a message. Nulls not allowed makes a column required,
    // and "note_text" becomes the title "Note text".
    Drop("sales", "orders", {{"id", "int4", false}, {"note_text"}, {"custom", "!CST"}});
    EXPECT_EQ(adopted, QStringList({"main"}));
    EXPECT_EQ(Items(), QStringList({"orders.id", "orders.note_text"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->isSelected());
    auto* id = dynamic_cast<CNRFormColumnInfo*>(rows[0]);
    auto* note = dynamic_cast<CNRFormColumnInfo*>(rows[1]);
    ASSERT_TRUE(id && note);
    EXPECT_EQ(id->required, 1);
    EXPECT_EQ(note->required, 0);
    EXPECT_EQ(note->length, 20);
    EXPECT_EQ(note->title, "Note text");
    EXPECT_EQ(note->GetQualifier(), "sales");

    // Owner and table are compared without regard to case, so this is the same table, though the
    // new items keep the spelling of the drop. Dropped on item 1, the columns go in before it, in
    // their order, and the first becomes the current row.
    Drop("SALES", "Orders", {{"a"}, {"b"}}, 1);
    EXPECT_EQ(Items(), QStringList({"orders.id", "Orders.a", "Orders.b", "orders.note_text"}));
    EXPECT_EQ(Rows(), Items()) << "the rows follow the items";
    EXPECT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(NewRecordColsListBoxTest, RefusesRepeatedColumnsAndOtherTables) {
    Answering messages;
    Drop("sales", "orders", {{"id"}, {"note"}});
    // "ID" repeats "id" in another case and is refused with one message; "total" from the same
    // drop is still added.
    Drop("sales", "orders", {{"ID"}, {"total"}});
    EXPECT_EQ(Items(), QStringList({"orders.id", "orders.note", "orders.total"}));
    EXPECT_EQ(messages.texts, QStringList({"Columns dragged into the list must be unique in the list."}));

    messages.texts.clear();
    Drop("sales", "customers", {{"name"}});
    EXPECT_EQ(messages.texts, QStringList({"This action may be performed on only one table at a time."}));
    // A payload naming two tables is dropped whole and without a message, so the count stays at
    // the one from the customers drop.
    Drop("sales", "orders", {{"extra"}}, -1, "main", "customers");
    EXPECT_EQ(messages.texts.size(), 1) << "two tables are ignored silently";
    EXPECT_EQ(Items().size(), 3);

    Drop("sales", "orders", {{"other"}}, -1, "second");
    EXPECT_EQ(messages.texts.size(), 2) << "another data source is refused";
    EXPECT_EQ(Items().size(), 3);
    EXPECT_EQ(Rows(), Items());
    // Five drops were made; the two that added columns were reported, including the one that was
    // refused in part.
    EXPECT_EQ(reported, 2) << "only the drops that added columns";
}

// An empty owner matches any other: after "items" without owner, "ID" under dbo is a repeat and
// brings the one message, while "name" is added.
TEST_F(NewRecordColsListBoxTest, AColumnWithoutOwnerIsTheSameColumnUnderAnyOwner) {
    Answering messages;
    Drop("", "items", {{"id"}});
    Drop("dbo", "items", {{"ID"}, {"name"}});
    EXPECT_EQ(Items(), QStringList({"items.id", "items.name"}));
    EXPECT_EQ(messages.texts.size(), 1);
}

}  // namespace
