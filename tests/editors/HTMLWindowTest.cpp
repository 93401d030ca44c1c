/*
 * Drives the HTML editing window of an action through the running program and checks what reaches
 * the action's stored text, the tabs, the commands and the file's modified flag. The fixture opens
 * a file in an actions window, and a test picks an action by name, opens its HTML window through
 * the action services and works on the editors in the tabs. Stored bytes are read from the
 * action's specification, not from the editor, because the two differ in their line ends. Closing
 * a window stores its texts and deletes it, so editor pointers must be fetched again after a
 * reopen.
 */
#include "shell/AppTestSupport.h"

#include "EditWindowTestSupport.h"
#include "Fixtures.h"
#include "LayoutCheck.h"
#include "MetaTagDialogAnswer.h"
#include "OpenQuestion.h"
#include "SearchedWindows.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <utility>

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionsWindow.h"
#include "controls/VariablesWindow.h"
#include "controls/resources/ControlIds.h"
#include "editors/EditorChildFrames.h"
#include "editors/EditorWindows.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/HTMLView.h"
#include "editors/SyntaxColorLexer.h"
#include "foundation/Text.h"
#include "model/QuerySpecification.h"
#include "platform/DialogControls.h"
#include "platform/DocTemplate.h"
#include "platform/MdiFrameWindow.h"
#include "shell/DocTemplates.h"
#include "shell/MenuEditing.h"
#include "shell/Profile.h"
#include "shell/PropertiesBar.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/FindServices.h"

namespace {

// Reads the bytes with their count, so the comparison covers the whole text, carriage returns
// included, and does not depend on a terminating zero.
QByteArray StoredText(CActionItem* item, int32_t pageId) {
    CText text;
    item->GetSpecification()->GetProperty(text, pageId, 0);
    return QByteArray(text.GetText(), qsizetype(text.GetCharacterCount()));
}

QStringList TabTitles(const QTabWidget& tabs) {
    QStringList titles;
    for (int index = 0; index < tabs.count(); ++index) titles << tabs.tabText(index);
    return titles;
}

QList<bool> TabsEnabled(const QTabWidget& tabs) {
    QList<bool> enabled;
    for (int index = 0; index < tabs.count(); ++index) enabled << tabs.isTabEnabled(index);
    return enabled;
}

// The program with the editors installed and html-window.vaf open in its actions window.
class HTMLWindowTest : public StartedAppTest {
  protected:
    // The view factory and the editors are installed before the base class starts the program, so
    // they are in place when the file is opened. The file opened is the copy made by WriteFile,
    // not the fixture itself.
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        InstallEditorWindows();
        StartedAppTest::SetUp();
        QFile fixture(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/editors/html-window.vaf"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        document_ = dynamic_cast<CWinQueryDocument*>(
            application_->OpenDocumentFile(WriteFile("html-window.vaf", fixture.readAll())));
        ASSERT_NE(document_, nullptr);
        window_ = dynamic_cast<CActionsWindow*>(document_->Views().first());
        ASSERT_NE(window_, nullptr);
    }
    // The recorder is declared first so that it is alive while the base class shuts the program
    // down, when edited documents may ask about saving. The editors and the factory are removed
    // after that, once nothing open needs them.
    void TearDown() override {
        MessageBoxRecorder discard;
        StartedAppTest::TearDown();
        RemoveEditorWindows();
        SetApplicationFileViewFactory(nullptr);
    }
    // Returns the first action of that name, or null when there is none or it is not a
    // CActionItem. Tests therefore assert the result before they use it.
    CActionItem* Item(const QString& name) const {
        for (IActionItem* item : window_->GetActionItems())
            if (item->GetName() == name) return dynamic_cast<CActionItem*>(item);
        return nullptr;
    }
    // The service call hands back no window, so the result is taken from the item, which keeps its
    // HTML window. The result is null if the item has none or it is of another type.
    CMDIChildHTMLWnd* OpenHtml(CActionItem* item, int32_t pageId) {
        GetActionWindowServices()->OpenHtmlWindow(pageId, document_, item);
        return dynamic_cast<CMDIChildHTMLWnd*>(item->GetHtmlWindow());
    }
    // The attributes column shows the bits as a decimal number, so tests compare it with
    // QString::number of GetAttributeBits.
    static QString AttributesShown(CActionItem* item) {
        return item->GetTreeNode()->text(CActionTreeCtrl::kAttributesColumn);
    }

    // The test that closes the whole file sets this to null itself.
    CWinQueryDocument* document_ = nullptr;
    CActionsWindow* window_ = nullptr;
};

TEST_F(HTMLWindowTest, AResultsHtmlWithCrLineEndsShowsAsLinesAndIsStoredBackUnchanged) {
    CActionItem* lookup = Item(QStringLiteral("Lookup"));
    ASSERT_NE(lookup, nullptr);
    const QByteArray stored = StoredText(lookup, html_page::kResults);
    // The stored form ends its lines with a bare CR, while the editor below shows CR LF.
    ASSERT_EQ(stored, QByteArray("<p>a</p>\r<@ARG name>\r"));
    CMDIChildHTMLWnd* frame = OpenHtml(lookup, html_page::kResults);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(TabTitles(frame->Tabs()), (QStringList{QStringLiteral("Results"), QStringLiteral("Error")}));
    EXPECT_FALSE(frame->Tabs().tabIcon(1).isNull());
    CHTMLEditCtrl& results = frame->TabView(0)->EditCtrl();
    // Two line ends make three lines, the last one empty.
    EXPECT_EQ(results.lines(), 3);
    EXPECT_EQ(results.text(1), QStringLiteral("<@ARG name>\r\n"));
    EXPECT_EQ(frame->TabView(1)->EditCtrl().text(), QStringLiteral("Oops"));
    EXPECT_FALSE(document_->IsModified());

    // Storing without an edit must write back the CR form and not the CR LF the editor holds. A
    // plain copy of the editor's text would change the bytes and mark the file as modified.
    frame->StoreAllPages();
    EXPECT_EQ(StoredText(lookup, html_page::kResults), stored);
    EXPECT_FALSE(document_->IsModified());
}

// In an HTML window Find, Replace and Insert Meta Tag are the text's commands: enabled there, Find and
// Replace search the text, and Insert Meta Tag inserts at the caret from the main window's command (its
// menu item and Ctrl+M) and from the text's context menu.
TEST_F(HTMLWindowTest, TheTextsCommandsAreEnabledAndInsertMetaTagInserts) {
    // Takes the place of the find dialogs for the length of the test, so the Find and Replace
    // commands record the window to search and return at once.
    SearchedWindows searched;
    RegisterControlResources();  // the dialog's tag texts
    CMDIChildHTMLWnd* frame = OpenHtml(Item(QStringLiteral("Lookup")), html_page::kResults);
    ASSERT_NE(frame, nullptr);
    CHTMLEditCtrl& edit = frame->TabView(0)->EditCtrl();
    // The commands go to the text that has the focus, so the test waits for the focus before it
    // asks whether they are enabled.
    QApplication::setActiveWindow(frame_);
    edit.setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &edit; }));
    for (const CommandId id : {AppIds::ID_EDIT_FIND, AppIds::ID_EDIT_REPLACE, AppIds::ID_INSERT_META_TAG})
        EXPECT_TRUE(UpdateCommand(frame_, id).Enabled()) << id;
    for (const CommandId id : {AppIds::ID_EDIT_FIND, AppIds::ID_EDIT_REPLACE}) RunCommand(frame_, id);
    // One entry for Find and one for Replace, both naming the text itself and not its frame or
    // view.
    EXPECT_EQ(searched.windows, (QList<QWidget*>{&edit, &edit}));

    // At the very start of the text the inserted tag must become its prefix, which is what the
    // check after the trigger looks for.
    edit.setCursorPosition(0, 0);
    QAction* insertMetaTag = frame_->Commands().Action(AppIds::ID_INSERT_META_TAG);
    // The command as the idle update left it, as Ctrl+M meets it.
    ASSERT_TRUE(WaitFor([&] { return insertMetaTag->isEnabled(); }));
    // The answer is arranged before the trigger because the dialog is modal: trigger() comes back
    // only after it has closed.
    AnswerMetaTagDialog(QStringLiteral("First"));
    insertMetaTag->trigger();
    EXPECT_TRUE(edit.text().startsWith(QStringLiteral("<@ARG First>"))) << edit.text().toStdString();

    // The same from the window's context menu, chosen as the user would.
    ChooseInNextMenu(AppIds::ID_INSERT_META_TAG);
    // The event carries the same point twice, in viewport coordinates and on the screen, because a
    // menu is placed by the global one.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                edit.viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit.viewport(), &menuEvent);
    // Here the answer is arranged after the menu has closed, and the insertion is waited for
    // instead of being checked at once.
    AnswerMetaTagDialog(QStringLiteral("Second"));
    EXPECT_TRUE(WaitFor([&] { return edit.text().contains(QStringLiteral("<@ARG Second>")); }))
        << edit.text().toStdString();
    EXPECT_TRUE(document_->IsModified());
}

TEST_F(HTMLWindowTest, AnHtmlWindowOpensInsideTheWorkspaceShowingAllItsControls) {
    // The size is set first because the workspace the window must fit into depends on it.
    frame_->resize(kFirstMainWindowSize);
    CActionItem* lookup = Item(QStringLiteral("Lookup"));
    ASSERT_NE(lookup, nullptr);
    CMDIChildHTMLWnd* frame = OpenHtml(lookup, html_page::kResults);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));
    EXPECT_TRUE(LiesInsideWorkspace(frame));
    // An empty result means that no control was reported as clipped; otherwise the failure message
    // shows the text returned.
    EXPECT_EQ(ClippedControls(frame), "");
}

TEST_F(HTMLWindowTest, TheResultsMarkAndTheFilesModifiedStateFollowEveryEdit) {
    CActionItem* lookup = Item(QStringLiteral("Lookup"));
    ASSERT_NE(lookup, nullptr);
    // Bit 1 marks an action that has Results text. It starts set, is cleared when the text is
    // emptied and is set again by the first character typed.
    ASSERT_TRUE(lookup->GetAttributeBits() & 1);
    CMDIChildHTMLWnd* frame = OpenHtml(lookup, html_page::kResults);
    ASSERT_NE(frame, nullptr);
    CHTMLEditCtrl& results = frame->TabView(0)->EditCtrl();

    results.selectAll();
    results.EditDelete();
    EXPECT_FALSE(lookup->GetAttributeBits() & 1);
    EXPECT_EQ(AttributesShown(lookup), QString::number(lookup->GetAttributeBits()));
    EXPECT_TRUE(document_->IsModified());

    // The flag is cleared between the steps so that each check proves its own edit and not an
    // earlier one.
    document_->SetModifiedFlag(false);
    Type(&results, QStringLiteral("x"));
    EXPECT_TRUE(lookup->GetAttributeBits() & 1);
    EXPECT_EQ(AttributesShown(lookup), QString::number(lookup->GetAttributeBits()));
    EXPECT_TRUE(document_->IsModified());

    // Overtyping keeps the length: the change is reported all the same.
    document_->SetModifiedFlag(false);
    // Selects the single "x", so typing "y" replaces one character by one. A change detected by
    // length alone, 1 before and 1 after, would be missed.
    results.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 1L);
    Type(&results, QStringLiteral("y"));
    EXPECT_EQ(results.text(), QStringLiteral("y"));
    EXPECT_TRUE(document_->IsModified());

    // Closing the window stores its texts, and the action forgets it.
    SendCloseMessage(frame);
    // The closed window is deleted later, so the pending deletes are run before the action is
    // asked whether it still has a window.
    FlushDeletes();
    EXPECT_EQ(lookup->GetHtmlWindow(), nullptr);
    EXPECT_EQ(StoredText(lookup, html_page::kResults), QByteArray("y"));
}

// The five tabs stay the same while their texts and enabled states change with the page shown. No
// Results is enabled for the search pages alone, the two Response tabs for the detail pages alone.
TEST_F(HTMLWindowTest, ASearchBuilderShowsItsPagePairsAndSwitchesBetweenThem) {
    CActionItem* finder = Item(QStringLiteral("Finder"));
    ASSERT_NE(finder, nullptr);
    CMDIChildHTMLWnd* frame = OpenHtml(finder, html_page::kSearchPageSet);
    ASSERT_NE(frame, nullptr);
    QTabWidget& tabs = frame->Tabs();
    EXPECT_EQ(TabTitles(tabs),
              (QStringList{"Header", "Footer", "No Results", "Delete Response", "Update Response"}));
    EXPECT_EQ(TabsEnabled(tabs), (QList<bool>{true, true, true, false, false}));
    EXPECT_EQ(frame->TabView(0)->EditCtrl().text(), QStringLiteral("search header"));
    EXPECT_EQ(frame->TabView(1)->EditCtrl().text(), QStringLiteral("search footer"));

    CHTMLEditCtrl& header = frame->TabView(0)->EditCtrl();
    // The caret goes to the end first, so the "!" is appended and the stored text becomes "search
    // header!".
    header.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(header.length()));
    Type(&header, QStringLiteral("!"));
    // A page number selects both the pair of texts and the tab: 5011 gives the list texts and tab
    // 1, 5023 the detail texts and tab 4. The last digit is thus not always the tab index.
    frame->ShowPage(5011);
    EXPECT_EQ(frame->TabView(0)->EditCtrl().text(), QStringLiteral("list header"));
    EXPECT_EQ(frame->TabView(1)->EditCtrl().text(), QStringLiteral("list footer"));
    EXPECT_EQ(TabsEnabled(tabs), (QList<bool>{true, true, false, false, false}));
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_TRUE(frame->GetActiveDocument()->Title().endsWith(QStringLiteral("Finder : Record List : HTML")));
    // Switching pages stores the texts being left, so the edit is in the specification while the
    // window is still open.
    EXPECT_EQ(StoredText(finder, html_page::kSearchPageSet), QByteArray("search header!"));

    frame->ShowPage(5023);
    EXPECT_EQ(frame->TabView(0)->EditCtrl().text(), QStringLiteral("detail header"));
    EXPECT_EQ(TabsEnabled(tabs), (QList<bool>{true, true, false, true, true}));
    EXPECT_EQ(tabs.currentIndex(), 4);
    EXPECT_EQ(StoredText(finder, 5010), QByteArray("list header")) << "stored unchanged";
}

TEST_F(HTMLWindowTest, PropertiesShowTheWindowsActionAndActivationMakesItCurrent) {
    CActionItem* lookup = Item(QStringLiteral("Lookup"));
    CActionItem* finder = Item(QStringLiteral("Finder"));
    ASSERT_TRUE(lookup != nullptr && finder != nullptr);
    CMDIChildHTMLWnd* lookupFrame = OpenHtml(lookup, html_page::kResults);
    ASSERT_NE(lookupFrame, nullptr);
    // The bar must start hidden, or the command below would prove nothing about showing it.
    ASSERT_FALSE(frame_->IsPropertiesBarVisible());
    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_VIEW_PROPERTIES));
    EXPECT_TRUE(frame_->IsPropertiesBarVisible());
    EXPECT_EQ(frame_->PropertiesDialog()->Title(), LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
    EXPECT_EQ(lookupFrame->ActionPage()->GetObject(), lookup);
    // Asking for the properties again must not work as a toggle that hides the bar.
    lookupFrame->OnProperties();
    EXPECT_TRUE(frame_->IsPropertiesBarVisible()) << "a visible bar stays";

    CMDIChildHTMLWnd* finderFrame = OpenHtml(finder, html_page::kSearchPageSet);
    ASSERT_NE(finderFrame, nullptr);
    EXPECT_EQ(document_->GetCurrentItem(), finder);
    // Opening the second window made its action current. Activating the first must bring back both
    // the current item and the object on its property page.
    MainMdiFrame()->MDIActivate(lookupFrame);
    EXPECT_EQ(document_->GetCurrentItem(), lookup);
    EXPECT_EQ(lookupFrame->ActionPage()->GetObject(), lookup);
    lookupFrame->Tabs().setCurrentIndex(1);
    EXPECT_EQ(document_->GetCurrentItem(), lookup) << "every tab edits the same action";
}

// Keys as the user presses them, shortcuts first.
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString()) {
    // The event can live on the stack because sendEvent delivers it before returning. No key
    // release follows, so code under test must act on the press.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

TEST_F(HTMLWindowTest, PreferencesReachAnOpenHtmlWindowAtOnceAndKeepItsTextReadable) {
    CMDIChildHTMLWnd* frame = OpenHtml(Item(QStringLiteral("Lookup")), html_page::kResults);
    ASSERT_NE(frame, nullptr);
    CHTMLEditCtrl& results = frame->TabView(0)->EditCtrl();
    CHTMLEditCtrl& error = frame->TabView(1)->EditCtrl();
    ASSERT_EQ(results.lexer()->color(CSyntaxColorLexer::kMetaTagKeywordStyle), QColor(0, 128, 0));
    // The line height stands for the font: if applying the colours reset the font, this value
    // would be likely to change.
    const long lineHeight = results.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L);
    EXPECT_GE(lineHeight, 12);

    // Only the Meta Tag colour is changed, then the Preferences close with OK.
    CUserRegistryProfile().WriteInt(ShellIds::IDS_REG_TEXT_OPTIONS, ShellIds::IDS_REG_META_TAG_KEYWORD_CRF,
                                    0x0000FF);
    // Set only when a modal dialog was really found, so the assertion below fails if the command
    // opened none.
    bool accepted = false;
    // Queued before the command runs, since RunCommand blocks in the dialog's own event loop and
    // the timer fires inside it.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            accepted = true;
            dialog->accept();
        }
    });
    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_PREFERENCES));
    ASSERT_TRUE(accepted);
    for (CHTMLEditCtrl* page : {&results, &error}) {
        // The registry value holds red in its lowest byte, so 0x0000FF reads as red 255, green 0,
        // blue 0.
        EXPECT_EQ(page->lexer()->color(CSyntaxColorLexer::kMetaTagKeywordStyle), QColor(255, 0, 0));
        // The lexer's colour alone is not enough: the component keeps its own copy per style, in
        // the same byte order as the registry value, and paints with that.
        EXPECT_EQ(page->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE,
                                      long(CSyntaxColorLexer::kMetaTagKeywordStyle)),
                  0x0000FF)
            << "the component paints with it";
        EXPECT_EQ(page->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L), lineHeight)
            << "the font is kept";
    }
    // "<@ARG name>" on the second line is painted in it.
    results.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    // "<p>a</p>" fills bytes 0 to 7 and its CR LF bytes 8 and 9, so byte 10 is the "<" of the tag.
    EXPECT_EQ(results.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 10L),
              CSyntaxColorLexer::kMetaTagKeywordStyle);
}

TEST_F(HTMLWindowTest, UndoTakesBackOneRunOfTypingAndRedoMakesItAgain) {
    CMDIChildHTMLWnd* frame = OpenHtml(Item(QStringLiteral("Lookup")), html_page::kResults);
    ASSERT_NE(frame, nullptr);
    CHTMLEditCtrl& error = frame->TabView(1)->EditCtrl();
    ASSERT_EQ(error.text(), QStringLiteral("Oops"));
    error.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(error.length()));
    // Typed one character at a time, as undo groups keystrokes into runs. The runs here end after
    // a blank or a line end: " two ", then "words" with its Enter, then "x".
    for (const QChar character : QStringLiteral(" two words")) Type(&error, character);
    Press(&error, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Type(&error, QStringLiteral("x"));
    const QString typed = error.text();
    // Takes back only the "x", because the Enter before it closed the previous run.
    Press(&error, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(error.text(), QStringLiteral("Oops two words\r\n"));
    // The menu command undoes "words" and its line end together, leaving "Oops two " with the
    // blank. Keys and commands share one history, so they can be mixed.
    RunCommand(frame->TabView(1), AppIds::ID_EDIT_UNDO);
    EXPECT_EQ(error.text(), QStringLiteral("Oops two "));
    RunCommand(frame->TabView(1), AppIds::ID_EDIT_REDO);
    EXPECT_EQ(error.text(), QStringLiteral("Oops two words\r\n"));
    Press(&error, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(error.text(), typed);
    // After the second redo all that was undone is back, so nothing may be left to redo.
    EXPECT_FALSE(error.CanRedoChanges());
    EXPECT_NE(FindMenuCommand(frame_->DefaultMenu(), AppIds::ID_EDIT_REDO), nullptr) << "on the Edit menu";
}

TEST_F(HTMLWindowTest, TheKeyboardMovesBetweenTheEnabledPages) {
    CMDIChildHTMLWnd* frame = OpenHtml(Item(QStringLiteral("Finder")), html_page::kSearchPageSet);
    ASSERT_NE(frame, nullptr);
    // The focus moves only in an active window, and each key press below goes to the focus widget.
    frame_->show();
    frame_->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == frame_; }));
    QTabWidget& tabs = frame->Tabs();
    ASSERT_EQ(TabsEnabled(tabs), (QList<bool>{true, true, true, false, false}));
    frame->TabView(0)->EditCtrl().setFocus();
    // Each row starts from the page the row before it reached, beginning at page 0. From page 2
    // the next page is 0 because 3 and 4 are disabled, and from page 0 the previous one is 2.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } presses[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                   {Qt::Key_PageDown, Qt::ControlModifier, 2},
                   {Qt::Key_PageDown, Qt::ControlModifier, 0},  // past the disabled pages, round
                   {Qt::Key_PageUp, Qt::ControlModifier, 2},
                   {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1}};
    for (const auto& press : presses) {
        Press(QApplication::focusWidget(), press.key, press.modifiers);
        EXPECT_EQ(tabs.currentIndex(), press.page);
        // The focus must follow into the new page's text, or the next key would be sent to the
        // page just left.
        EXPECT_EQ(QApplication::focusWidget(), &frame->TabView(press.page)->EditCtrl());
    }
}

TEST_F(HTMLWindowTest, APageKeepsItsLineEndsUneditedByteForByteAndEditedInTheirForm) {
    CActionItem* lookup = Item(QStringLiteral("Lookup"));
    ASSERT_NE(lookup, nullptr);
    // An edited page is stored in the one form it had. With mixed ends they all become CR LF, and
    // with none a new line end is stored as CR. In the mixed case CR LF, LF, CR and CR are four
    // ends, hence five lines.
    const struct {
        const char* form;
        QByteArray stored;
        int lines;          // shown, one line end each
        QByteArray edited;  // after "x", Enter and "y" typed at the end
    } cases[] = {
        {"CR LF", "<p>a</p>\r\n<@ARG name>\r\n", 3, "<p>a</p>\r\n<@ARG name>\r\nx\r\ny"},
        {"LF", "<p>a</p>\n<@ARG name>\n", 3, "<p>a</p>\n<@ARG name>\nx\ny"},
        {"CR", "<p>a</p>\r<@ARG name>\r", 3, "<p>a</p>\r<@ARG name>\rx\ry"},
        {"mixed", "a\r\nb\nc\r\rd", 5, "a\r\nb\r\nc\r\n\r\ndx\r\ny"},
        {"none", "<p>a</p>", 1, "<p>a</p>x\ry"},
    };
    // The pointer returned is valid until close() runs, which is why the editor is fetched again
    // for the edited pass.
    const auto openResults = [&] {
        CMDIChildHTMLWnd* frame = OpenHtml(lookup, html_page::kResults);
        return frame != nullptr ? &frame->TabView(0)->EditCtrl() : nullptr;
    };
    // The deletes are flushed so that the next open builds a new window from the stored text.
    const auto close = [&] {
        SendCloseMessage(lookup->GetHtmlWindow());
        FlushDeletes();
    };
    for (const auto& c : cases) {
        CText text;
        text.Assign(c.stored.constData(), uint32_t(c.stored.size()));
        // Written straight into the specification while no HTML window is open, so the window
        // opened next reads this text.
        lookup->GetSpecification()->SetProperty(text, html_page::kResults, 0);
        // Cleared for each case, because the edited pass of the case before left the file
        // modified.
        document_->SetModifiedFlag(false);

        CHTMLEditCtrl* results = openResults();
        ASSERT_NE(results, nullptr) << c.form;
        EXPECT_EQ(results->lines(), c.lines) << c.form;
        close();
        EXPECT_EQ(StoredText(lookup, html_page::kResults), c.stored) << c.form << ": unedited";
        EXPECT_FALSE(document_->IsModified()) << c.form;

        results = openResults();
        ASSERT_NE(results, nullptr) << c.form;
        // Moves the caret behind the last character, so that "x" lands after a final line end or,
        // with none, on the same line as the text.
        results->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        Type(results, QStringLiteral("x"));
        Press(results, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        Type(results, QStringLiteral("y"));
        close();
        EXPECT_EQ(StoredText(lookup, html_page::kResults), c.edited) << c.form << ": edited";
        EXPECT_TRUE(document_->IsModified()) << c.form;
    }
}

TEST_F(HTMLWindowTest, SwitchingPagesWithoutAnEditLeavesTheTextsAndTheFileUnchanged) {
    CActionItem* finder = Item(QStringLiteral("Finder"));
    ASSERT_NE(finder, nullptr);
    CMDIChildHTMLWnd* frame = OpenHtml(finder, html_page::kSearchPageSet);
    ASSERT_NE(frame, nullptr);
    QList<QByteArray> stored;
    for (int32_t page : {5000, 5001, 5010, 5011, 5020, 5021}) stored << StoredText(finder, page);
    // Visits the three page pairs and ends on the first, so each pair is both shown and left at
    // least once.
    for (int32_t page : {5011, 5023, 5000}) frame->ShowPage(page);
    SendCloseMessage(frame);
    FlushDeletes();
    QList<QByteArray> after;
    for (int32_t page : {5000, 5001, 5010, 5011, 5020, 5021}) after << StoredText(finder, page);
    EXPECT_EQ(after, stored);
    EXPECT_FALSE(document_->IsModified());
}

// The HTML window, or its whole file, closes while the Insert Meta Tag chooser is open: the chooser goes
// with the window, once, and nothing is inserted.
TEST_F(HTMLWindowTest, AWindowClosedWhileTheMetaTagChooserIsOpenTakesTheChooserAlong) {
    RegisterControlResources();
    // The HTML window comes first because closing the whole file leaves no document for another
    // round.
    for (const bool wholeFile : {false, true}) {
        SCOPED_TRACE(wholeFile ? "the file closed" : "the HTML window closed");
        CActionItem* lookup = Item(QStringLiteral("Lookup"));
        ASSERT_NE(lookup, nullptr);
        CMDIChildHTMLWnd* frame = OpenHtml(lookup, html_page::kResults);
        ASSERT_NE(frame, nullptr);
        // A guarded pointer turns null when the view is deleted, so it can still be tested after
        // the window has gone.
        const QPointer<CHTMLView> view(frame->TabView(0));
        // Arranged in advance, since InsertMetaTag below stays in the chooser's event loop and the
        // closing has to happen inside it.
        CloseWhileModal([&] {
            if (!wholeFile) return (void)frame->close();
            // With the flag cleared the file closes without asking whether to save. The member is
            // emptied before the close, so it never points to a closed document.
            document_->SetModifiedFlag(false);
            std::exchange(document_, nullptr)->OnCloseDocument();
        });
        view->InsertMetaTag();
        FlushDeletes();
        EXPECT_TRUE(view.isNull());
    }
}

}  // namespace

// The HTML window of an action colours as text files do: a long page moved to its end shows its last lines
// styled at once and styles the lines above them while idle.
TEST_F(HTMLWindowTest, ALongPageMovedToItsEndIsStyledAboveItWhileIdle) {
    // The styling under test follows painting, so the window must really be visible.
    frame_->show();
    CMDIChildHTMLWnd* frame = OpenHtml(Item(QStringLiteral("Lookup")), html_page::kResults);
    ASSERT_NE(frame, nullptr);
    CHTMLEditCtrl& results = frame->TabView(0)->EditCtrl();
    ASSERT_TRUE(WaitFor([&] { return results.isVisible(); }));
    const auto* lexer = dynamic_cast<CSyntaxColorLexer*>(results.lexer());
    ASSERT_NE(lexer, nullptr);
    // 3000 equal rows make the page far longer than the view, and the same offset can be checked
    // in any row.
    const QByteArray page =
        QByteArray("<TR><TD CLASS=\"x\">@@cell <@VAR NAME='n'></TD></TR>\n").repeated(3000);
    results.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.constData());
    QTest::keyClick(&results, Qt::Key_End, Qt::ControlModifier);
    // Paints at once, without running the event loop, so no idle styling can slip in before the
    // lexer is asked whether it has settled.
    results.viewport()->repaint();
    EXPECT_FALSE(lexer->Settled()) << "the lines above are styled while idle";
    // The text ends with a line end, so there are 3001 lines. Taking 2 away gives index 2999, the
    // last row with text.
    const long lastLine = results.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 2;
    // `<TR><TD CLASS="x">` is 18 bytes long, so offset 18 is the first "@" of "@@cell".
    const long variable = results.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine) + 18;
    EXPECT_EQ(results.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, variable),
              CSyntaxColorLexer::kVariableStyle);
    // Running the event loop gives the idle styling its time. The row at index 1499, far above the
    // visible end, must then have the same style.
    ASSERT_TRUE(ProcessEventsUntil([&] { return lexer->Settled(); }));
    const long middle = results.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine / 2) + 18;
    EXPECT_EQ(results.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, middle),
              CSyntaxColorLexer::kVariableStyle);
}
