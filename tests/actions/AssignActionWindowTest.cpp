/*
 * Drives the Assign action's editor through its grid, property pages, drops, paste and context
 * menu, and checks what reaches the saved action. OpenAssign puts records into the action's
 * specification, clears the document's modified flag and opens the editor. From then on two copies
 * of the data matter: the grid's working rows, read through RowOf, and the stored records, read
 * through SpecOf, which take over the edited rows on a save. Rows and pages can appear only after
 * the event loop has run, so many checks sit behind WaitFor. Fixed fixture content is reached
 * through OpenRemember instead.
 */
#include "EditorWindowTestSupport.h"

#include "actions/ActionTypes.h"
#include "actions/AssignActionWindow.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/AssignCellEditors.h"
#include "controls/AssignPropertyPages.h"
#include "model/specs/AssignSpecification.h"
#include "platform/DialogControls.h"
#include "shell/PropertiesBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <cstring>

namespace {

using Window = CAssignActionWindow;
using Row = CAssignGridListCtrl::CAssignItem;

// One row's worth of stored fields. Name, value and scope have no default and must always be
// given, since OpenAssign copies them as strings and a left-out one would be a null pointer. The
// defaults describe a cookie with no expiry, the root path, no domain and the secure flag off.
struct Record {
    const char* name;
    const char* value;
    const char* scope;
    const char* expiry = "";
    const char* path = "/";
    const char* domain = "";
    int32_t secure = 0;
};

class AssignActionWindowTest : public EditorWindowTest<Window> {
  protected:
    AssignActionWindowTest() : EditorWindowTest(AppIds::IDR_ASSIGN_ACTION) {}

    // Gives null when the item's specification is of another type. The callers use the result
    // unchecked, so pass only items of an Assign action.
    static TAssignSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TAssignSpecification*>(item->GetSpecification());
    }
    // Takes the length from the character count rather than from a terminator, and answers an
    // empty text without asking for its pointer.
    static std::string Stored(const CText& text) {
        return text.IsEmpty() ? std::string() : std::string(text.GetText(), text.GetCharacterCount());
    }
    // An Assign action with the records, opened in its editor.
    Window* OpenAssign(std::initializer_list<Record> records, const QString& name = "Set") {
        // The records must be in the specification before Open, because the editor builds its rows
        // from what is stored there.
        CActionItem* item = Add(action_type::kAssign, name);
        for (const Record& record : records) {
            auto* stored = new TAssignItem;
            std::strcpy(stored->name, record.name);
            stored->value = CText(record.value);
            std::strcpy(stored->scope, record.scope);
            std::strcpy(stored->expiry, record.expiry);
            std::strcpy(stored->path, record.path);
            std::strcpy(stored->domain, record.domain);
            stored->secure = record.secure;
            SpecOf(item)->GetAssignItems().Add(stored);
        }
        // Adding the action may have marked the document. Clearing the flag here means that a
        // later IsModified check tells only about opening the editor and what the test did in it.
        owner_->SetModified(false);
        return Open(item);
    }
    // This is the grid's own row, not the stored record: line breaks are CR LF here but a single
    // CR in the record, and edits show here before any save.
    static Row* RowOf(Window* editor, int row) { return editor->Grid().ItemAt(row); }
    // The fixture file with the Assign action "Remember" open in place of shop.vaf; its editor.
    Window* OpenRemember() {
        // The open document has to be closed and its deferred deletes run before path_ changes, so
        // that nothing of the old document is left when OpenOwner opens the new path.
        owner_->OnCloseDocument();
        FlushDeletes();
        path_ = Folder() + "/assign.vaf";
        EXPECT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/actions/assign.vaf", path_));
        // QFile::copy carries the permissions over, so a copy of a read-only fixture would be
        // read-only too and could not be saved to.
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        OpenOwner();
        CActionItem* item = Find("Remember");
        return item != nullptr ? Open(item) : nullptr;
    }
    static QMimeData* TextData(const QString& text) {
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    }
    // A drop of the text on the grid as another program would make it; whether it was taken.
    static bool DropText(Window* editor, const QString& text) {
        // The events keep only a bare pointer to the data, so it has to outlive both of them.
        std::unique_ptr<QMimeData> data(TextData(text));
        QWidget* viewport = editor->Grid().viewport();
        // Follows the order of a real drag: the drop is sent only if the enter event was accepted,
        // so a text can be refused at either step and the result is false both times. The viewport
        // is the target because a scroll area's content receives its drag events there.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }
};

// The blank row is no change of the action: nothing is stored until a name is typed into it.
TEST_F(AssignActionWindowTest, AnEmptyActionOpensWithANewRowBeingEditedAndLeavesTheFileUnmodified) {
    Window* editor = OpenAssign({});
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitFor([&] { return editor->Grid().RowCount() == 1; }));
    EXPECT_EQ(RowOf(editor, 0)->scope, "Default");
    EXPECT_TRUE(editor->Grid().IsEditorActive());
    EXPECT_EQ(editor->Grid().CurrentColumn(), CAssignGridListCtrl::kNameColumn);
    EXPECT_FALSE(owner_->IsModified());
}

// Six rows give five tags and four records: the row named with three blanks gets a tag but no
// record, and the row with an empty name gets neither.
TEST_F(AssignActionWindowTest, SavingWritesOneTagPerNamedRowAndRecordsOnlyForRealNames) {
    Window* editor = OpenAssign({
        {"a", "b", "Default"},
        {"a", "b", "Local"},
        {"a", "b", "Cookie"},
        {"c", "d", "Cookie", "90", "/shop", "example.org", 1},
        {"   ", "x", "Default"},
        {"", "ignored", "Default"},
    });
    ASSERT_NE(editor, nullptr);
    editor->SaveAction();
    CText html;
    SpecOf(editor->GetActionItem())->GetResultsHtml(html);
    EXPECT_TRUE(html.IsEmpty()) << "rows saved without an edit leave the action as it was";
    // This edit to the blank-named row is what makes the second save write; the first one found
    // nothing changed and left the results empty.
    editor->Grid().SetCellText(4, CAssignGridListCtrl::kValueColumn, "y");
    editor->SaveAction();
    SpecOf(editor->GetActionItem())->GetResultsHtml(html);
    // Expiry is held in minutes and written in seconds, so 90 becomes +5400. A cookie with an
    // empty expiry or domain leaves that attribute out, while PATH and SECURE are written for both
    // cookies. Default scope uses the short form without SCOPE.
    EXPECT_EQ(
        Stored(html),
        "<@ASSIGN 'a' 'b'>"
        "<@ASSIGN SCOPE=Local NAME='a' VALUE='b'>"
        "<@ASSIGN SCOPE=Cookie NAME='a' VALUE='b'  PATH=\"/\"  SECURE=\"no\" >"
        "<@ASSIGN SCOPE=Cookie NAME='c' VALUE='d'  EXPIRES=\"<@TOGMT <@SECSTOTS <@CALC "
        "EXPR=\"<@TSTOSECS <@CURRENTTIMESTAMP>>+5400\" >> FORMAT=datetime:http>\" DOMAIN=\"example.org\"  "
        "PATH=\"/shop\"  SECURE=\"yes\" >"
        "<@ASSIGN '   ' 'y'>");
    // Records keep the order of the rows, so index 3 is the cookie "c", the last row with a real
    // name.
    const TAssignItemArray& records = SpecOf(editor->GetActionItem())->GetAssignItems();
    ASSERT_EQ(records.GetCount(), 4u);
    EXPECT_STREQ(records.GetAt(3)->domain, "example.org");
    EXPECT_EQ(records.GetAt(3)->secure, 1);
}

// The number is beyond a signed 64-bit integer. The minutes are capped so that multiplying by 60
// still fits: 153722867280912930 minutes give 9223372036854775800 seconds, just under the limit of
// 9223372036854775807. SplitExpiry, in contrast, hands the digits back untouched, with minutes as
// the unit.
TEST_F(AssignActionWindowTest, AnExpiryTooLargeForSecondsIsCappedNotWrapped) {
    Window* editor = OpenAssign({{"big", "1", "Cookie", "99999999999999999999 minutes"}});
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->BuildAssignTags().contains("<@CURRENTTIMESTAMP>>+9223372036854775800\""));
    QString number;
    int unit = -1;
    CAssignCookiePropertyPage::SplitExpiry("99999999999999999999", number, unit);
    EXPECT_EQ(number, "99999999999999999999");
    EXPECT_EQ(unit, CAssignCookiePropertyPage::kMinutes);
}

// A line break has three forms: CR in the record, CR LF in the row, and two blanks in the cell,
// one for each of the two characters. Saving must turn the row's form back into the record's, or
// the value would grow with each round trip.
TEST_F(AssignActionWindowTest, ValuesOfSeveralLinesShowOnOneLineAndComeBackWhole) {
    Window* editor = OpenAssign({{"total", "line one\rline two", "User"}}, "Lines");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Grid().GetCellText(0, CAssignGridListCtrl::kValueColumn), "line one  line two");
    EXPECT_EQ(RowOf(editor, 0)->value, "line one\r\nline two");
    // No cell was edited, so the document is marked by hand before it is saved.
    owner_->SetModified(true);
    CActionItem* reopened = SaveAndReopen(editor, "Lines");
    ASSERT_NE(reopened, nullptr);
    const TAssignItemArray& records = SpecOf(reopened)->GetAssignItems();
    ASSERT_EQ(records.GetCount(), 1u);
    EXPECT_EQ(Stored(records.GetAt(0)->value), "line one\rline two");
    EXPECT_STREQ(records.GetAt(0)->scope, "User");
}

// Enter ends the value edit like every other cell and stores the value; Shift+Enter starts a new line.
TEST_F(AssignActionWindowTest, EnterEndsTheValueEditAndShiftEnterStartsANewLine) {
    Window* editor = OpenAssign({{"total", "", "User"}}, "Keys");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Grid().BeginCellEdit(0, CAssignGridListCtrl::kValueColumn));
    auto* field = static_cast<QPlainTextEdit*>(FindControl(&editor->Grid(), 1239));
    ASSERT_NE(field, nullptr);
    // sendEvent delivers the key before it returns, so the state of the editor can be checked
    // right after each press.
    const auto press = [field](int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(field, &event);
    };
    press(Qt::Key_A, Qt::NoModifier, "a");
    press(Qt::Key_Return, Qt::ShiftModifier, "\r");
    press(Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_TRUE(editor->Grid().IsEditorActive()) << "Shift+Enter keeps the edit open";
    // The keypad's Enter arrives with a modifier of its own. It must still end the edit, so only
    // Shift may be taken as the request for a new line.
    press(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    EXPECT_FALSE(editor->Grid().IsEditorActive());
    EXPECT_EQ(RowOf(editor, 0)->value, "a\r\nb");
}

TEST_F(AssignActionWindowTest, AStoredCookieRowShowsOnTheCookiePage) {
    Window* editor = OpenRemember();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Grid().RowCount(), 3);
    EXPECT_EQ(editor->Grid().GetCellText(1, CAssignGridListCtrl::kValueColumn), "Hello  and welcome");
    frame_->ShowPropertiesBar(true);
    editor->Grid().SelectRow(0, -1);
    // Page 1 is the cookie page. Its controls can be looked up only once the page has been
    // created, hence the activation and the wait before the first FindControl.
    frame_->PropertiesDialog()->Sheet().SetActivePage(1);
    CAssignCookiePropertyPage* cookie = editor->Grid().CookiePage();
    ASSERT_TRUE(WaitFor([&] { return cookie->IsCreated(); }));
    EXPECT_EQ(static_cast<QLineEdit*>(FindControl(cookie, CAssignCookiePropertyPage::kNumberEdit))->text(),
              "1");
    EXPECT_EQ(
        static_cast<QComboBox*>(FindControl(cookie, CAssignCookiePropertyPage::kUnitList))->currentText(),
        "days");
    EXPECT_EQ(static_cast<QLineEdit*>(FindControl(cookie, CAssignCookiePropertyPage::kPathEdit))->text(),
              "/shop");
    EXPECT_EQ(static_cast<QLineEdit*>(FindControl(cookie, CAssignCookiePropertyPage::kDomainEdit))->text(),
              "example.org");
    EXPECT_TRUE(
        static_cast<QCheckBox*>(FindControl(cookie, CAssignCookiePropertyPage::kSecureCheck))->isChecked());
}

// Run under Xvfb with VESSA_SCREENSHOT naming the picture to write.
TEST_F(AssignActionWindowTest, DISABLED_ScreenshotOfACookieRowWithItsCookiePage) {
    // The DISABLED_ prefix keeps GoogleTest from running this unless disabled tests are asked for.
    Window* editor = OpenRemember();
    ASSERT_NE(editor, nullptr);
    application_->Splash().Close();
    frame_->showNormal();
    frame_->setGeometry(0, 0, 900, 560);
    editor->ParentFrame()->setGeometry(10, 10, 560, 260);
    frame_->ShowPropertiesBar(true);
    editor->Grid().setFocus();
    editor->Grid().SelectRow(0, -1);
    frame_->PropertiesDialog()->Sheet().SetActivePage(1);
    ASSERT_TRUE(WaitFor([&] { return editor->Grid().CookiePage()->isVisible(); }));
    QWidget* bar = frame_->PropertiesDialog()->window();
    // Places the bar near the frame's right edge, starting at 300 down. It may reach below the
    // frame's 560, which is why the grabbed area is 720 high.
    bar->move(frame_->geometry().right() - bar->width() - 20, 300);
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && editor->isVisible(); }));
    QCoreApplication::processEvents();
    const QPixmap screen = frame_->screen()->grabWindow(0, 0, 0, 920, 720);
    ASSERT_TRUE(screen.save(qEnvironmentVariable("VESSA_SCREENSHOT")));
}

// Units run from 0 to 3 as minutes, hours, days and years of 365 days. Splitting picks the largest
// unit that divides evenly: 120 is 2 hours, 90 stays in minutes, and 0 divides by all of them and
// so lands on years.
TEST_F(AssignActionWindowTest, TheCookiePageShowsTheExpiryInItsLargestUnitAndCapsWhatItStores) {
    const struct {
        const char* stored;
        const char* number;
        int unit;
    } splits[] = {{"90", "90", 0}, {"120", "2", 1}, {"1440", "1", 2}, {"525600", "1", 3}, {"0", "0", 3}};
    for (const auto& row : splits) {
        SCOPED_TRACE(row.stored);
        QString number;
        int unit = -1;
        CAssignCookiePropertyPage::SplitExpiry(row.stored, number, unit);
        EXPECT_EQ(number, row.number);
        EXPECT_EQ(unit, row.unit);
    }
    // Joining gives minutes, capped at 9986400, which is 19 years of 525600. So 200000 hours
    // (12000000), 7000 days (10080000) and 20 years (10512000) all end at the cap, while 3 hours
    // stay 180. An empty number counts as 0.
    const struct {
        const char* number;
        int unit;
        const char* stored;
    } joins[] = {{"", 0, "0"},
                 {"200000", 1, "9986400"},
                 {"7000", 2, "9986400"},
                 {"20", 3, "9986400"},
                 {"3", 1, "180"}};
    for (const auto& row : joins) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(CAssignCookiePropertyPage::JoinExpiry(row.number, row.unit), row.stored);
    }
}

// An empty expiry shows as the session choice, with the number field disabled, and the path "/"
// shows as the root choice.
TEST_F(AssignActionWindowTest, ACookieRowShowsItsCookiePageWhoseChoicesReachTheRow) {
    Window* editor = OpenAssign({{"visits", "1", "Cookie", "", "/"}, {"other", "2", "Default"}});
    ASSERT_NE(editor, nullptr);
    frame_->ShowPropertiesBar(true);
    editor->Grid().SelectRow(0, -1);
    ASSERT_TRUE(WaitFor([&] { return frame_->PropertiesDialog()->Sheet().PageCount() == 2; }));
    CAssignCookiePropertyPage* cookie = editor->Grid().CookiePage();
    frame_->PropertiesDialog()->Sheet().SetActivePage(1);
    ASSERT_TRUE(cookie->IsCreated());
    auto button = [&](int id) { return static_cast<QRadioButton*>(FindControl(cookie, id)); };
    EXPECT_TRUE(button(CAssignCookiePropertyPage::kRootPathButton)->isChecked());
    EXPECT_TRUE(button(CAssignCookiePropertyPage::kSessionButton)->isChecked());
    EXPECT_FALSE(FindControl(cookie, CAssignCookiePropertyPage::kNumberEdit)->isEnabled());

    owner_->SetModified(false);
    button(CAssignCookiePropertyPage::kAfterButton)->click();
    auto* number = static_cast<QLineEdit*>(FindControl(cookie, CAssignCookiePropertyPage::kNumberEdit));
    static_cast<QComboBox*>(FindControl(cookie, CAssignCookiePropertyPage::kUnitList))->setCurrentIndex(2);
    number->setText("2");
    // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal is
    // raised by hand.
    number->textEdited("2");
    button(CAssignCookiePropertyPage::kOtherPathButton)->click();
    // 2 days are 2 * 1440 = 2880 minutes. Choosing the other path clears the "/" that stood for
    // the root.
    EXPECT_EQ(RowOf(editor, 0)->expiry, "2880");
    EXPECT_EQ(RowOf(editor, 0)->path, "");
    EXPECT_TRUE(owner_->IsModified());

    // Moving to a row of another scope takes the cookie page away again, which leaves one page.
    editor->Grid().SelectRow(1, -1);
    EXPECT_TRUE(WaitFor([&] { return frame_->PropertiesDialog()->Sheet().PageCount() == 1; }));
}

// Each change on the page goes straight to the row, with no save between. The line feed of the
// text field becomes CR LF in the row and two blanks in the cell, and scope index 3 is Cookie,
// which brings the sheet to two pages.
TEST_F(AssignActionWindowTest, GeneralPageEditsReachTheGridAndTheScopeAddsTheCookiePage) {
    Window* editor = OpenAssign({{"name", "value", "Default"}});
    ASSERT_NE(editor, nullptr);
    frame_->ShowPropertiesBar(true);
    editor->Grid().SelectRow(0, -1);
    CAssignGeneralPropertyPage* general = editor->Grid().GeneralPage();
    ASSERT_TRUE(WaitFor([&] { return general->IsCreated(); }));
    static_cast<QLineEdit*>(FindControl(general, CAssignGeneralPropertyPage::kNameEdit))->setText("renamed");
    static_cast<QPlainTextEdit*>(FindControl(general, CAssignGeneralPropertyPage::kValueEdit))
        ->setPlainText("a\nb");
    static_cast<QComboBox*>(FindControl(general, CAssignGeneralPropertyPage::kScopeList))->setCurrentIndex(3);
    EXPECT_EQ(editor->Grid().GetCellText(0, CAssignGridListCtrl::kNameColumn), "renamed");
    EXPECT_EQ(editor->Grid().GetCellText(0, CAssignGridListCtrl::kValueColumn), "a  b");
    EXPECT_EQ(RowOf(editor, 0)->value, "a\r\nb");
    EXPECT_EQ(RowOf(editor, 0)->scope, "Cookie");
    EXPECT_EQ(frame_->PropertiesDialog()->Sheet().PageCount(), 2);
}

// The keys are found inside longer words, so USERNAME= counts as NAME=. An unquoted value runs up
// to a blank or the end and so takes the ">" along, while a quoted one ends at its closing quote.
// Without a name the text is refused, yet the value is still filled in, so callers must look at
// the result first.
TEST_F(AssignActionWindowTest, DroppedTextIsParsedForItsNameValueAndScope) {
    const struct {
        const char* text;
        bool accepted;
        const char* name;
        const char* value;
        const char* scope;
    } cases[] = {
        {"NAME=total VALUE=5 SCOPE=user", true, "total", "5", "user"},
        {"<@ASSIGN NAME=\"first name\" VALUE=\"a b\">", true, "first name", "a b", ""},
        {"<@ASSIGN NAME=x VALUE=y>", true, "x", "y>", ""},
        {"USERNAME=word", true, "word", "", ""},
        {"NAME=\"open VALUE=1", false, "", "1", ""},
        {"VALUE=1", false, "", "1", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        QString scope, name, value;
        EXPECT_EQ(CAssignGridListCtrl::ParseDroppedAssignment(row.text, scope, name, value), row.accepted);
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(scope, row.scope);
    }
    // The scope has to be a known one, compared without regard to case; "page" is not, so the
    // whole text is refused although its name is good.
    EXPECT_FALSE(CAssignGridListCtrl::AcceptsDroppedText("NAME=a SCOPE=page"));
    EXPECT_TRUE(CAssignGridListCtrl::AcceptsDroppedText("NAME=a SCOPE=COOKIE"));
}

TEST_F(AssignActionWindowTest, TextDroppedOnTheGridBecomesARowAndTheSelectionMarkerOpensTheValueEditor) {
    Window* editor = OpenAssign({{"first", "1", "Default"}});
    ASSERT_NE(editor, nullptr);
    owner_->SetModified(false);
    EXPECT_FALSE(DropText(editor, "NAME=a SCOPE=page"));
    EXPECT_FALSE(DropText(editor, "NAME=\"never closed"));
    EXPECT_EQ(editor->Grid().RowCount(), 1);

    EXPECT_TRUE(DropText(editor, "NAME=total VALUE=5 SCOPE=user"));
    ASSERT_EQ(editor->Grid().RowCount(), 2);
    EXPECT_EQ(RowOf(editor, 1)->scope, "user");
    EXPECT_EQ(RowOf(editor, 1)->value, "5");
    EXPECT_FALSE(editor->Grid().IsEditorActive());
    EXPECT_TRUE(owner_->IsModified());

    // A value made up of the marker character alone is stored as empty and opens the value cell
    // for typing, whereas the drop before it left no editor open. With no scope in the text, the
    // row gets Default.
    EXPECT_TRUE(DropText(editor, QStringLiteral("NAME=later VALUE=") + QChar(0xA5)));
    ASSERT_EQ(editor->Grid().RowCount(), 3);
    EXPECT_EQ(RowOf(editor, 2)->value, "");
    EXPECT_EQ(RowOf(editor, 2)->scope, "Default");
    EXPECT_TRUE(editor->Grid().IsEditorActive());
    EXPECT_EQ(editor->Grid().CurrentColumn(), CAssignGridListCtrl::kValueColumn);
}

TEST_F(AssignActionWindowTest, ScopeAndNamePastedTogetherFillTheirOwnCells) {
    Window* editor = OpenAssign({{"old", "1", "Default"}});
    ASSERT_NE(editor, nullptr);
    editor->Grid().BeginCellEdit(0, CAssignGridListCtrl::kNameColumn);
    QApplication::clipboard()->setText("Cookie$visits");
    // The paste is split at the "$": the scope goes into the row at once, while the name stays in
    // the edit field until the edit is ended.
    CSmartEdit::Of(editor->Grid().NameEditor())->Paste();
    EXPECT_EQ(editor->Grid().NameEditor()->text(), "visits");
    EXPECT_EQ(RowOf(editor, 0)->scope, "Cookie");
    editor->Grid().EndCellEdit(true);
    EXPECT_EQ(RowOf(editor, 0)->name, "visits");

    editor->Grid().BeginCellEdit(0, CAssignGridListCtrl::kNameColumn);
    // Ending the edit with an empty name keeps the old one, even though the edit is ended with
    // true.
    editor->Grid().NameEditor()->clear();
    editor->Grid().EndCellEdit(true);
    EXPECT_EQ(RowOf(editor, 0)->name, "visits");
}

// "Many" gives v40 down to v01, and the opened action repeats v40 and adds "own", so the list
// holds 41 names with v40 counted once. Only the menu is cut to 32, and its entry 31 is v09.
TEST_F(AssignActionWindowTest, TheDocumentVariableMenuListsAtMost32NamesInTheOrderFirstSeen) {
    CActionItem* other = Add(action_type::kAssign, "Many");
    // Counting down makes the order first seen differ from the sorted order, so a sorted list
    // would fail the checks.
    for (int index = 40; index > 0; --index) {
        auto* record = new TAssignItem;
        std::snprintf(record->name, sizeof(record->name), "v%02d", index);
        SpecOf(other)->GetAssignItems().Add(record);
    }
    Window* editor = OpenAssign({{"v40", "x", "Default"}, {"own", "y", "Local"}});
    ASSERT_NE(editor, nullptr);
    const QStringList names = editor->CollectDocumentVariables();
    ASSERT_EQ(names.size(), 41);
    EXPECT_EQ(names.first(), "v40");
    EXPECT_EQ(names.last(), "own");
    const std::vector<MenuItem> menu = editor->ContextMenu();
    ASSERT_EQ(menu.front().children.size(), 32u);
    EXPECT_EQ(menu.front().children[31].text, "v09");

    // Commands count up from the first one in menu order, so an offset of 2 is the third name,
    // v38, which is added as a new row.
    editor->OnDocumentVariable(Window::kFirstVariableCommand + 2);
    ASSERT_EQ(editor->Grid().RowCount(), 3);
    EXPECT_EQ(RowOf(editor, 2)->name, "v38");
}

TEST_F(AssignActionWindowTest, RowsDraggedOntoTheSameGridComeBackAsNewRows) {
    Window* editor = OpenAssign({{"a", "1", "User"}, {"b", "two\rlines", "Local"}});
    ASSERT_NE(editor, nullptr);
    // Row -1 stands for all rows, so both end up in the payload.
    editor->Grid().SetRowSelected(-1, true);
    std::unique_ptr<CDataSourceDragList> payload = editor->Grid().MakeDragPayload(QPoint(), true);
    ASSERT_NE(payload, nullptr);
    // The payload is moved into the grid and must not be used after this. The new rows are waited
    // for, as they may be added only after the call returns.
    editor->Grid().DropPayload(&editor->Grid(), std::move(payload));
    ASSERT_TRUE(WaitFor([&] { return editor->Grid().RowCount() == 4; }));
    int copies = 0;
    for (int row = 2; row < 4; ++row) {
        const Row* copy = RowOf(editor, row);
        // Each copy is matched to its original by name, so the test does not depend on the order
        // in which the copies are added.
        const Row* original = RowOf(editor, copy->name == "a" ? 0 : 1);
        EXPECT_EQ(copy->scope, original->scope);
        EXPECT_EQ(copy->value, original->value);
        ++copies;
    }
    EXPECT_EQ(copies, 2);
}

}  // namespace
