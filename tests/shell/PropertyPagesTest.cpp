/*
 * Tests the property pages of an action and of an application file by working their controls and
 * then reading the object behind them. An edit goes into the object at once, with no apply step,
 * so a check can follow directly on the keystroke or click. The action tests run in the started
 * application, with a document, a fake actions window and a fake item that shares its
 * specification with the test. The file tests need only a document and a fake window that records
 * its calls. In both, a page is given its object first and activated after that, and showing it
 * must not count as an edit.
 */
#include "ActionTreeDoubles.h"
#include "AppTestSupport.h"
#include "DataSourceBrowserDouble.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/SearchEngine.h"
#include "model/specs/TransactionSpecifications.h"
#include "platform/DialogControls.h"
#include "shell/ActionPropertyPages.h"
#include "shell/FilePropertyPages.h"
#include "shell/PropertiesBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

template <typename Control>
Control* Find(const QWidget* page, int id) {
    auto* control = qobject_cast<Control*>(FindControl(page, id));
    // A non-fatal check, because fatal ones need a function returning void. A missing id or a
    // control of another class is recorded here and comes back as null.
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Types the text into the control; a CR is the Return key.
void Type(QWidget* control, const QString& text) {
    for (QChar character : text) {
        // Other characters are sent with key code 0 and are inserted by their text. Unlike
        // setText, this takes the control's own key handling, which the length-limit checks depend
        // on.
        const int key = character == '\r' ? int(Qt::Key_Return) : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
        QApplication::sendEvent(control, &press);
    }
}

CText Stored(const char* text) {
    return CText(text);
}

QString Shown(const CText& text) {
    // A CText without text may give a null pointer, which is shown as an empty string.
    return QString::fromUtf8(text.GetText() ? text.GetText() : "");
}

// A Begin Transaction action of an open application file, which is the current document.
class ActionPagesTest : public StartedAppTest {
  protected:
    void SetUp() override {
        StartedAppTest::SetUp();
        ASSERT_TRUE(document_.OnNewDocument());
        document_.AddView(&tree_);
        document_.SetActionsWindow(&tree_);
        application_->SetCurrentDocument(&document_);
        item_.name = "OpenTransaction";
        item_.typeName = "Begin Transaction";
        item_.usesDataSource = true;
    }
    void TearDown() override {
        // tree_ is declared after document_ and is destroyed before it, so it is detached here;
        // otherwise the document would still list a view that is gone.
        document_.RemoveView(&tree_);
        StartedAppTest::TearDown();
    }
    // Shows the page for the item as the Properties bar would.
    template <typename Page>
    void Show(Page& page, bool editable = true) {
        // The flag and the object go in before activation, which fills the controls from both.
        // Calling this again on the same page reloads it, and several tests rely on that.
        page.SetEditable(editable);
        page.SetObject(&item_);
        page.OnSetActive();
    }
    void SetLogons(const char* user, const char* password, const char* deploymentUser,
                   const char* deploymentPassword) {
        // Gives the action a data source of its own. A fresh specification is on "dflt", where
        // edits of the logon are not kept.
        specification_.SetDataSourceType(FourCC("odbc"));
        specification_.SetUser(Stored(user));
        specification_.SetPassword(Stored(password));
        specification_.SetDeploymentUser(Stored(deploymentUser));
        specification_.SetDeploymentPassword(Stored(deploymentPassword));
    }
    QString DeploymentLogon() {
        CText user, password;
        specification_.GetDeploymentUser(user);
        specification_.GetDeploymentPassword(password);
        // Joins both parts so that one comparison covers them: "designer/secret", or just "/" when
        // both are empty.
        return Shown(user) + "/" + Shown(password);
    }

    CWinQueryDocument document_;
    FakeActionsWindow tree_;
    TTransOpenSpecification specification_;
    // Points at specification_, so it has to be declared after it: members are destroyed in
    // reverse order.
    FakeActionItem item_{action_type::kBeginTransaction, &specification_};
    MessageBoxRecorder boxes_;
};

TEST_F(ActionPagesTest, GeneralPageShowsTheActionAndStoresEveryCommentEdit) {
    specification_.SetComment(Stored("first\r\nsecond"));
    CPropertyActionPage page;
    Show(page);
    EXPECT_EQ(Find<QLabel>(&page, 1259)->text(), "OpenTransaction");
    EXPECT_EQ(Find<QLabel>(&page, 1010)->text(), "Begin Transaction");
    auto* comments = Find<QPlainTextEdit>(&page, 1410);
    // The stored CR LF becomes a single line feed in the edit and is turned back on storing, as
    // the check after typing shows.
    EXPECT_EQ(comments->toPlainText(), "first\nsecond");
    EXPECT_EQ(item_.commentRefreshes, 0) << "showing is no edit";

    comments->moveCursor(QTextCursor::End);
    // Two keystrokes, so two refreshes: "!" and then Return, which is stored as CR LF.
    Type(comments, "!\r");
    CText stored;
    specification_.GetComment(stored);
    EXPECT_EQ(Shown(stored), "first\r\nsecond!\r\n") << "stored with its CR LF line ends";
    EXPECT_EQ(item_.commentRefreshes, 2) << "one refresh of the tree per keystroke";

    // Fills the edit exactly to the limit, so the next typed letter is the first one that must be
    // refused.
    comments->setPlainText(QString(CPropertyActionPage::kCommentsLimit, 'a'));
    Type(comments, "b");
    EXPECT_EQ(comments->toPlainText().size(), CPropertyActionPage::kCommentsLimit);
}

TEST_F(ActionPagesTest, PushIsOfferedOnlyForAnEditableActionOfAPushType) {
    const struct {
        int32_t currentType;
        bool editable;
        bool enabled;
    } rows[] = {{action_type::kSearch, true, true},
                {action_type::kSearch, false, false},
                {action_type::kAssign, true, false}};
    for (const auto& row : rows) {
        // The page shows item_, a Begin Transaction, in each row. Whether push is offered follows
        // the type of the document's current item, so only that one varies.
        FakeActionItem current(row.currentType, &specification_);
        document_.SetCurrentItem(&current);
        CPropertyActionPage page;
        Show(page, row.editable);
        EXPECT_EQ(Find<QCheckBox>(&page, 1426)->isEnabled(), row.enabled) << row.currentType;
        EXPECT_EQ(Find<QPlainTextEdit>(&page, 1410)->isEnabled(), row.editable) << row.currentType;
        // current ends with this turn of the loop; the document must not keep a pointer to it.
        document_.SetCurrentItem(nullptr);
    }
}

TEST_F(ActionPagesTest, PushSetsTheFlagAndTheAttributeBitOfTheCurrentAction) {
    FakeActionItem current(action_type::kSearch, &specification_);
    document_.SetCurrentItem(&current);
    CPropertyActionPage page;
    Show(page);
    auto* push = Find<QCheckBox>(&page, 1426);
    push->click();
    EXPECT_EQ(specification_.GetPushFlag(), 1);
    // Push is kept in two places, a flag in the specification and a bit on the current item. Both
    // must change together, on and off.
    EXPECT_EQ(current.bits, kPushAttributeBit);
    EXPECT_TRUE(document_.IsModified());
    push->click();
    EXPECT_EQ(specification_.GetPushFlag(), 0);
    EXPECT_EQ(current.bits, 0);
    document_.SetCurrentItem(nullptr);
}

TEST_F(ActionPagesTest, AMatchInTheCommentIsSelectedWhereTheEditShowsIt) {
    specification_.SetComment(Stored("ab\r\ncd"));
    CPropertyActionPage general;
    CPropertyActionPage2 source;
    general.SetObject(&item_);
    source.SetObject(&item_);
    frame_->ShowPropertiesPages({&general, &source}, "Action Properties");
    // Brings the other page to the front, so ShowMatch has to activate its own page before it
    // selects.
    frame_->PropertiesDialog()->Sheet().SetActivePage(1);

    CActionMatch match;
    match.SetProperty(action_property::kComment, 0);
    // The offset counts stored characters: a, b, CR and LF come before "cd", so it starts at 4. In
    // the edit the line break is one character and the same text starts at 3, so the page has to
    // convert.
    match.SetMatch(4, 2);
    general.ShowMatch(match);
    EXPECT_EQ(frame_->PropertiesDialog()->Sheet().GetActivePage(), &general);
    EXPECT_EQ(Find<QPlainTextEdit>(&general, 1410)->textCursor().selectedText(), "cd");
    // Both pages are locals of this test, so the frame must give them up before they are
    // destroyed.
    frame_->ClearPropertiesPages();
}

TEST_F(ActionPagesTest, DataSourcePageNamesTheKindAndTheDriverOrHost) {
    FakeDataSourceBrowser browser;
    // The driver shown for an ODBC source is this description, looked up by the data source's
    // name. The other kinds show the specification's host.
    browser.descriptions["Sales"] = "SQLite3";
    const struct {
        uint32_t kind;
        const char* type;
        const char* label;
        const char* host;
    } rows[] = {{FourCC("odbc"), "ODBC", "Driver:", "SQLite3"},
                {FourCC("oci "), "Oracle", "Host:", "db.example"},
                {FourCC("dal "), "DAL", "Host:", "db.example"},
                {FourCC("dflt"), "", "Host:", ""}};
    // One page serves all rows, so each Show must replace what the row before left. The "dflt" row
    // comes last and has to blank the labels, although name, host and user are set in the
    // specification.
    CPropertyActionPage2 page;
    for (const auto& row : rows) {
        specification_.SetDataSourceType(row.kind);
        specification_.SetDataSourceName(Stored("Sales"));
        specification_.SetHost(Stored("db.example"));
        specification_.SetUser(Stored("designer"));
        Show(page);
        EXPECT_EQ(Find<QLabel>(&page, 1479)->text(), row.type) << row.kind;
        EXPECT_EQ(Find<QLabel>(&page, 1647)->text(), row.label) << row.kind;
        EXPECT_EQ(Find<QLabel>(&page, 1480)->text(), row.host) << row.kind;
        const bool ownSource = row.kind != FourCC("dflt");
        EXPECT_EQ(Find<QLabel>(&page, 1476)->text(), ownSource ? "Sales" : "") << row.kind;
        EXPECT_EQ(Find<QLabel>(&page, 1489)->text(), ownSource ? "designer" : "") << row.kind;
    }
    // The question itself must not resolve the default either, hence the false.
    EXPECT_EQ(specification_.GetDataSourceType(false), FourCC("dflt")) << "showing does not resolve it";
}

TEST_F(ActionPagesTest, ChangeRefreshesTheTablesOnlyWhenASourceWasChosen) {
    specification_.SetDataSourceType(FourCC("oci "));
    specification_.SetHost(Stored("old.example"));
    CPropertyActionPage2 page;
    Show(page, false);
    auto* change = Find<QPushButton>(&page, 1490);
    EXPECT_FALSE(change->isEnabled());
    // Being editable is not enough: the button stays off until there is a browser as well.
    Show(page);
    EXPECT_FALSE(change->isEnabled()) << "no data-source browser to choose from";

    // Creating the double is all it takes to have a browser available; nobody hands it to the
    // page. Showing the page again lets the button notice.
    FakeDataSourceBrowser browser;
    Show(page);
    ASSERT_TRUE(change->isEnabled());
    // No choice is set up yet, so this stands for a user who cancels: the request is counted, but
    // the tables are not refreshed.
    change->click();
    EXPECT_EQ(item_.dataSourceChanges, 1);
    EXPECT_EQ(item_.tableRefreshes, 0);

    // Returning true means a source was chosen. The host is changed inside the call, so the label
    // checked below proves that the page reloaded afterwards.
    item_.chooseDataSource = [this](FakeActionItem&) {
        specification_.SetHost(Stored("new.example"));
        return true;
    };
    change->click();
    EXPECT_EQ(item_.tableRefreshes, 1);
    EXPECT_EQ(Find<QLabel>(&page, 1480)->text(), "new.example");
}

// The pick ends once the data source is open: a page closed by then is left alone.
TEST_F(ActionPagesTest, APageClosedBeforeThePickEndsIsLeftAlone) {
    specification_.SetDataSourceType(FourCC("oci "));
    FakeDataSourceBrowser browser;
    // Holds the answer back until AnswerPick, so the click returns with the pick still open.
    item_.picksWait = true;
    item_.chooseDataSource = [](FakeActionItem&) { return true; };
    auto page = std::make_unique<CPropertyActionPage2>();
    Show(*page);
    Find<QPushButton>(page.get(), 1490)->click();
    EXPECT_EQ(item_.tableRefreshes, 0);
    // Destroys the page while the pick is pending. Whatever runs at the answer must not touch the
    // page, yet still has to refresh the action's tables.
    page.reset();
    item_.AnswerPick();
    EXPECT_EQ(item_.tableRefreshes, 1) << "the action still qualifies its tables";
}

TEST_F(ActionPagesTest, SameAsDevelopmentCopiesTheDesignLogonAtOnce) {
    SetLogons("designer", "secret", "server", "hidden");
    CPropertyActionPage3 page;
    Show(page);
    auto* same = Find<QCheckBox>(&page, 1484);
    auto* user = Find<QLineEdit>(&page, 1482);
    auto* password = Find<QLineEdit>(&page, 1485);
    EXPECT_FALSE(same->isChecked());
    EXPECT_EQ(user->text(), "server");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(document_.IsModified()) << "showing is no edit";

    same->click();
    // Only the specification takes the design logon. The edits keep "server" and "hidden" while
    // disabled, so clearing the box can write them back below.
    EXPECT_EQ(DeploymentLogon(), "designer/secret");
    EXPECT_FALSE(user->isEnabled());
    EXPECT_FALSE(password->isEnabled());
    EXPECT_TRUE(document_.IsModified());

    same->click();
    EXPECT_EQ(DeploymentLogon(), "server/hidden") << "what the edits show again";
    EXPECT_TRUE(user->isEnabled());
    password->setText("other");
    EXPECT_EQ(DeploymentLogon(), "server/other");

    Show(page);
    // The box has no stored state; on loading it is worked out by comparing the two logons.
    // "server/other" differs from "designer/secret", so it is clear, and the equal pair set next
    // checks it.
    EXPECT_FALSE(same->isChecked());
    SetLogons("designer", "secret", "designer", "secret");
    Show(page);
    EXPECT_TRUE(same->isChecked()) << "a deployment logon equal to the design one";
}

TEST_F(ActionPagesTest, AnActionOnTheDefaultDataSourceKeepsTheDefaultsLogon) {
    CPropertyActionPage3 page;
    Show(page);
    EXPECT_TRUE(Find<QCheckBox>(&page, 1484)->isChecked());
    EXPECT_EQ(Find<QLineEdit>(&page, 1482)->text(), "");

    Find<QCheckBox>(&page, 1484)->click();
    Find<QLineEdit>(&page, 1482)->setText("typed");
    // Both parts stay empty although a user name was typed, and the type checked below is still
    // "dflt": the edit did not give the action a source of its own.
    EXPECT_EQ(DeploymentLogon(), "/");
    EXPECT_EQ(specification_.GetDataSourceType(false), FourCC("dflt"));
}

TEST_F(ActionPagesTest, PagesWithoutAnActionIgnoreEdits) {
    CPropertyActionPage general;
    CPropertyActionPage3 logon;
    // Activated with no SetObject before, so the controls exist but have nothing behind them.
    // Handlers must cope with the missing object and leave the document unmodified.
    general.OnSetActive();
    logon.OnSetActive();
    Type(Find<QPlainTextEdit>(&general, 1410), "x");
    Find<QCheckBox>(&logon, 1484)->click();
    Find<QLineEdit>(&logon, 1482)->setText("typed");
    EXPECT_FALSE(document_.IsModified());
}

class FilePagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        document_.SetTitle(Stored("Shop"));
        document_.SetAuthor(Stored("Ann"));
        document_.SetComment(Stored("one\r\ntwo"));
        document_.SetAstSignature(Stored("AB1"));
    }
    // Shows the page for the file as an owner would.
    template <typename Page>
    void Show(Page& page, IActionsWindow* window, bool editable = true) {
        // LoadFromObject takes its values from the document, so the document has to be set before
        // it, and activation comes last to show what was loaded.
        page.SetDocument(&document_);
        page.SetWindow(window);
        page.SetFileName("shop.vaf");
        page.SetEditable(editable);
        page.LoadFromObject();
        page.OnSetActive();
    }
    // Takes the getter as a member pointer, so one helper reads title, author, version, comment
    // and signature alike.
    QString Held(void (TQueryDocument::*get)(CText&) const) {
        CText text;
        (document_.*get)(text);
        return Shown(text);
    }

    TQueryDocument document_;
    FakeActionsWindow window_;
};

TEST_F(FilePagesTest, GeneralPageEditsGoIntoTheFileAndMarkItsWindow) {
    CPropertyFilePage1 page;
    Show(page, &window_);
    EXPECT_EQ(Find<QLabel>(&page, 1420)->text(), "shop.vaf");
    auto* title = Find<QLineEdit>(&page, 1423);
    EXPECT_EQ(title->text(), "Shop");
    EXPECT_EQ(Find<QLineEdit>(&page, 1424)->text(), "Ann");
    EXPECT_TRUE(window_.calls.isEmpty()) << "showing is no edit";

    Find<QLineEdit>(&page, 1425)->setText("2.1");
    EXPECT_EQ(Held(&TQueryDocument::GetVersion), "2.1");
    // One change of text gives exactly one call, so the whole list can be compared.
    EXPECT_EQ(window_.calls, QStringList{"SetModified 1"});
    Find<QCheckBox>(&page, 1422)->click();
    EXPECT_TRUE(document_.IsDebugEnabled());
    EXPECT_TRUE(window_.calls.contains("SetDocumentDebugFlag 1"));

    title->setText(QString(CPropertyFilePage1::kTextLimit, 't'));
    Type(title, "u");
    EXPECT_EQ(Held(&TQueryDocument::GetTitle).size(), CPropertyFilePage1::kTextLimit);
}

TEST_F(FilePagesTest, EditingOneTextLeavesALongerTextOfTheFileWhole) {
    // 20 characters more than the edit can hold. If changing the author wrote back all fields of
    // the page, the title would return cut to the limit.
    const QString longTitle(CPropertyFilePage1::kTextLimit + 20, 'T');
    document_.SetTitle(Stored(longTitle.toLatin1().constData()));
    CPropertyFilePage1 page;
    Show(page, &window_);
    Find<QLineEdit>(&page, 1424)->setText("Bo");
    EXPECT_EQ(Held(&TQueryDocument::GetAuthor), "Bo");
    EXPECT_EQ(Held(&TQueryDocument::GetTitle), longTitle);
}

TEST_F(FilePagesTest, AFileThatIsNotOpenChangesOnlyInMemory) {
    CPropertyFilePage1 page;
    // A null window means that no window has the file open. The page must skip its notices and
    // still change the document.
    Show(page, nullptr);
    Find<QCheckBox>(&page, 1422)->click();
    EXPECT_TRUE(document_.IsDebugEnabled());
    EXPECT_TRUE(window_.calls.isEmpty());
}

TEST_F(FilePagesTest, AReadOnlyFileShowsEveryInputDisabled) {
    CPropertyFilePage1 general;
    CPropertyFilePage2 comments;
    CPropertyFilePage3 advanced;
    Show(general, &window_, false);
    Show(comments, &window_, false);
    Show(advanced, &window_, false);
    // Looks the controls up without a cast, as the ids belong to a check box and to line edits.
    for (int id : {1422, 1423, 1424, 1425}) EXPECT_FALSE(FindControl(&general, id)->isEnabled()) << id;
    EXPECT_FALSE(FindControl(&comments, 1410)->isEnabled());
    EXPECT_FALSE(FindControl(&advanced, 1644)->isEnabled());
}

TEST_F(FilePagesTest, FoundTextIsShownAndReplacedInTheFieldThatHoldsIt) {
    CPropertyFilePage1 general;
    CPropertyFilePage2 comments;
    CPropertyDlgSheet sheet;
    // The list type is spelled out because the two pointers have different types, from which none
    // could be deduced.
    for (CPropertyFilePageBase* page : std::initializer_list<CPropertyFilePageBase*>{&general, &comments}) {
        page->SetDocument(&document_);
        page->SetWindow(&window_);
        page->LoadFromObject();
    }
    sheet.SetPages({&general, &comments});
    // Visits the second tab and returns, so both pages have been active before a match is shown
    // and the general page is in front.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);

    CActionMatch match;
    match.SetProperty(document_property::kAuthor, 0);
    // In "Ann" offset 1 with length 2 is "nn"; putting "lex" in its place gives "Alex".
    match.SetMatch(1, 2);
    general.ShowMatch(match);
    EXPECT_EQ(Find<QLineEdit>(&general, 1424)->selectedText(), "nn");
    general.ReplaceMatch(match, "lex");
    EXPECT_EQ(Held(&TQueryDocument::GetAuthor), "Alex");

    match.SetProperty(document_property::kComment, 0);
    // In the stored "one\r\ntwo" the CR and LF count as two characters, so "two" starts at 5.
    match.SetMatch(5, 3);
    comments.ShowMatch(match);
    EXPECT_EQ(sheet.GetActivePage(), &comments) << "the comments page shows itself";
    // Without a match argument the replacement goes to the match shown last, so ShowMatch has to
    // come before it.
    comments.ReplaceMatch("2");
    EXPECT_EQ(Held(&TQueryDocument::GetComment), "one\r\n2");
    EXPECT_TRUE(window_.calls.contains("SetFileComment one\r\n2"));
}

TEST_F(FilePagesTest, TheSignatureTakesOnlyLettersDigitsAndBlanks) {
    const struct {
        const char* typed;
        const char* stored;
    } rows[] = {{"x1 ", "x1 "}, {"\xc3\xa9", "\xc3\xa9"}, {"", ""}, {"a_", "AB1"}, {"-", "AB1"}};
    for (const auto& row : rows) {
        // Restores the signature before each row, since an accepted row has overwritten it.
        document_.SetAstSignature(Stored("AB1"));
        CPropertyFilePage3 page;
        Show(page, &window_);
        auto* signature = Find<QLineEdit>(&page, 1644);
        signature->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(Held(&TQueryDocument::GetAstSignature), QString::fromUtf8(row.stored)) << row.typed;
        EXPECT_EQ(signature->text(), QString::fromUtf8(row.stored)) << row.typed;
    }
}

TEST_F(FilePagesTest, ProjectItemPagesShowWhatTheirOwnerFilledIn) {
    CPropertyRootItemPage root;
    root.projectName = "Shop";
    root.numberOfItems = "3";
    // The page has no document; its owner fills the public fields, and activation copies them to
    // the labels. A later change, like the 4 below, shows only after the next activation.
    root.OnSetActive();
    EXPECT_EQ(Find<QLabel>(&root, 1668)->text(), "Shop");
    root.numberOfItems = "4";
    root.OnSetActive();
    EXPECT_EQ(Find<QLabel>(&root, 1667)->text(), "4");
    EXPECT_EQ(root.findChild<QLineEdit*>(), nullptr);
}

}  // namespace
