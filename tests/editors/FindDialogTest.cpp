/*
 * Drives the find dialog by calling its handlers directly, then checks the outcome from outside:
 * the editor's selection in byte positions, the window shown last, the number of open windows and
 * the recorded message boxes. A search is set up in a fixed order: the scope is given first,
 * OnInitDialog turns it into radio states, the find text goes in, and OnFindNext runs it. Searches
 * in one text or one document finish inside OnFindNext, while project searches may go on in the
 * background, so those tests pump events until IsBusy is false. The project's file list is shared
 * by the cases of a test and is cleared or extended between them. Closed windows are deleted
 * later, so FlushDeletes comes before windows are counted.
 */
#include "FindTestSupport.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "actions/ActionWindow.h"
#include "editors/EditorChildFrames.h"
#include "editors/FindDialogs.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/HTMLView.h"
#include "editors/ProjectScan.h"
#include "model/QuerySpecification.h"
#include "platform/BackgroundWork.h"
#include "platform/Document.h"
#include "platform/Registry.h"
#include "shell/resources/ShellIds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <memory>

namespace {

using namespace find_control;

// Each row gives the dialog a different mix of action window, text window, document and project,
// and expects the scope it picks by itself. The narrowest place wins: with an action window, a
// document and project files all present, the scope is still the current window. With only a
// document it is the file, and with only project files the project.
TEST_F(FindTest, OpeningChoosesTheScopeAndTheRadiosFromWhatIsGiven) {
    CTextEditDocument* text = OpenText("notes.txt", "alpha");
    CWinQueryDocument* shop = OpenShop();
    ASSERT_TRUE(text && shop);
    CActionWindow actionWindow(0);
    const QString projectFile = WriteFile("other.txt", "alpha");
    const struct {
        const char* name;
        CActionWindow* actionWindow;
        QWidget* textWindow;
        CVessaDocument* document;
        bool project;
        int32_t scope;
        bool windowEnabled, fileEnabled, projectEnabled;
        QString fileLabel;
    } cases[] = {
        {"text window", nullptr, &ViewOf(text).Editor(), text, false, CFindDialog::kCurrentWindow, true,
         false, false, "Fil&e"},
        {"action window", &actionWindow, nullptr, shop, true, CFindDialog::kCurrentWindow, true, true, true,
         "Fil&e " + shop->Title()},
        {"document only", nullptr, nullptr, shop, false, CFindDialog::kFile, true, true, false,
         "Fil&e " + shop->Title()},
        {"project only", nullptr, nullptr, nullptr, true, CFindDialog::kProject, false, false, true, "Fil&e"},
        {"nothing", nullptr, nullptr, nullptr, false, CFindDialog::kNoScope, true, false, false, "Fil&e"},
    };
    // A dialog is made anew for each row, because the scope and the radios are settled once,
    // between SetSearchScope and OnInitDialog.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list outlives a row, so it is emptied first. Otherwise the file added for "action
        // window" would leave the project radio enabled in "document only".
        project_.items.clear();
        if (c.project) project_.Add(projectFile, ProjectFileKind::TextFile);
        SetProjectFiles(&project_);
        CFindDialog dialog;
        dialog.SetSearchScope(c.actionWindow, c.textWindow, c.document);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.GetScope(), c.scope);
        EXPECT_EQ(FindControl(&dialog, kWindowRadio)->isEnabled(), c.windowEnabled);
        EXPECT_EQ(FindControl(&dialog, kFileRadio)->isEnabled(), c.fileEnabled);
        EXPECT_EQ(FindControl(&dialog, kProjectRadio)->isEnabled(), c.projectEnabled);
        EXPECT_EQ(static_cast<QRadioButton*>(FindControl(&dialog, kFileRadio))->text(), c.fileLabel);
    }
}

TEST_F(FindTest, MainFrameRunsTheDialogsOnlyWithSomethingToSearch) {
    int runs = 0;
    struct CountingDialogs : IFindDialogs {
        int* runs;
        int RunFind(const FindScope&) override { return ++*runs; }
        int RunReplace(const FindScope&) override { return ++*runs; }
    } dialogs;
    dialogs.runs = &runs;
    SetFindDialogs(&dialogs);
    // With an empty scope and no project files the frame must not reach the dialogs. Had it done
    // so, this call would return 1 and the next two 2 and 3.
    EXPECT_EQ(frame_->OpenFindDialog(FindScope{}), 0);
    project_.Add(WriteFile("a.txt", "a"), ProjectFileKind::TextFile);
    SetProjectFiles(&project_);
    EXPECT_EQ(frame_->OpenFindDialog(FindScope{}), 1);
    EXPECT_EQ(frame_->OpenReplaceDialog(FindScope{}), 2);
    // The frame was handed a pointer to a local object, so it is withdrawn before that object goes
    // out of scope.
    SetFindDialogs(nullptr);
}

// In "one two One\\r\\nwone\\r\\n" the matches start at bytes 0, 8 and 14: the two line-end bytes
// at 11 and 12 count, and the one at 14 lies inside "wone", so a match need not be a whole word.
// The search begins after the selected match at 0, which is why 8 comes first.
TEST_F(FindTest, FindNextInATextWalksFromTheSelectionToTheEndAndAnnouncesTheEnd) {
    CTextEditDocument* document = OpenText("page.htm", "one two One\r\nwone\r\n");
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = ViewOf(document).Editor();
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 3L);  // the first "one" is selected
    MessageBoxRecorder boxes;
    CFindDialog dialog;
    dialog.SetSearchScope(nullptr, &editor, document);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "one");
    dialog.OnFindNext();
    EXPECT_EQ(Selected(editor), "One") << "case is ignored unless asked";
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 8);
    dialog.OnFindNext();
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 14);
    EXPECT_TRUE(boxes.texts.isEmpty());
    // The beep count is a running total, so only its growth across the last search is compared.
    const int beeps = MessageBeepCount();
    dialog.OnFindNext();
    EXPECT_EQ(boxes.texts, QStringList{"Finished searching for \"one\"."});
    EXPECT_EQ(MessageBeepCount(), beeps + 1);

    // The rows share one dialog and one editor, so their order matters: the refused expression
    // leaves its mark on the start-at-top box, and the row after it shows that an ordinary search
    // still works. "One" with case matched must pass over the "one" at 0, and "^wo[a-z]e" matches
    // only if ^ also holds at the start of the second line.
    const struct {
        const char* find;
        bool matchCase, expression, startAtTop;
        QString selected;
        bool refused = false;
    } cases[] = {
        {"One", true, false, true, "One"},
        {"^wo[a-z]e", false, true, true, "wone"},
        // Invalid: said so, and nothing is searched, so the next search still starts at the top.
        {"t(w", false, true, true, "", true},
        {"[0-9]", false, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 0L);
        boxes.texts.clear();
        SetText(dialog, kFindText, c.find);
        dialog.OnFindTextChanged();
        Check(dialog, kMatchCase, c.matchCase);
        Check(dialog, kRegularExpression, c.expression);
        Check(dialog, kStartAtTop, c.startAtTop);
        dialog.OnFindNext();
        EXPECT_EQ(Selected(editor), c.selected);
        // A search ends in exactly one of two ways, a selection or a single message. The message
        // is either the end of the search or the refusal of the expression.
        EXPECT_EQ(boxes.texts.size(), c.selected.isEmpty() ? 1 : 0);
        if (c.refused) {
            EXPECT_TRUE(boxes.texts.value(0).startsWith("Cannot search for the regular expression"));
        }
        // A search that ran uses up the start-at-top choice and clears its box, even when it found
        // nothing. A refused one leaves it checked.
        EXPECT_EQ(static_cast<QCheckBox*>(FindControl(&dialog, kStartAtTop))->isChecked(), c.refused);
    }
}

// The message quotes at most 31 characters: 40 letters are cut to 31 and followed by three dots,
// while exactly 31 appear whole and without dots. The text "x" holds neither, so each search goes
// straight to its end message.
TEST_F(FindTest, TheEndMessageCutsALongFindText) {
    CTextEditDocument* document = OpenText("short.txt", "x");
    MessageBoxRecorder boxes;
    CFindDialog dialog;
    dialog.SetSearchScope(nullptr, &ViewOf(document).Editor(), document);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, QString(40, 'a'));
    dialog.OnFindNext();
    SetText(dialog, kFindText, QString(31, 'b'));
    dialog.OnFindNext();
    EXPECT_EQ(boxes.texts, (QStringList{"Finished searching for \"" + QString(31, 'a') + "...\".",
                                        "Finished searching for \"" + QString(31, 'b') + "\"."}));
}

TEST_F(FindTest, ANonAsciiFindTextFindsWindows1252AndUtf8TextsAtTheirEditorPositions) {
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"windows.htm", QByteArray("caf\xE9 \x80 caf\xE9!")},
        {"utf8.htm", QByteArray("caf\xC3\xA9 \xE2\x82\xAC caf\xC3\xA9!")},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        CTextEditDocument* document = OpenText(file.name, file.bytes);
        CTextEditWindow& editor = ViewOf(document).Editor();
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 4L);
        CFindDialog dialog;
        dialog.SetSearchScope(nullptr, &editor, document);
        dialog.OnInitDialog();
        SetText(dialog, kFindText, QString::fromUtf8("caf\xC3\xA9!"));
        dialog.OnFindNext();
        EXPECT_EQ(Selected(editor), QString::fromUtf8("caf\xC3\xA9!"));
    }
}

// The walk goes from the document's own texts to its actions, and the window that shows a match
// depends on where the match lives: the actions window for the title, the comment and an action's
// name, the HTML window for an action's page.
TEST_F(FindTest, FileScopeWalksTheFilesTextsThenItsActionsShowingEachWhereItLives) {
    CWinQueryDocument* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    CActionsWindow* window = ActionsWindowOf(shop);
    MessageBoxRecorder boxes;
    CFindDialog dialog;
    dialog.SetSearchScope(nullptr, nullptr, shop);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "shop");
    dialog.OnFindNext();  // the title "Shop"
    EXPECT_EQ(dialog.LastShownWindow(), window);
    EXPECT_TRUE(frame_->IsPropertiesBarVisible());
    dialog.OnFindNext();  // the comment "the shop"
    EXPECT_EQ(dialog.LastShownWindow(), window);
    EXPECT_TRUE(boxes.texts.isEmpty());

    // From here the match moves from the actions window to an HTML page and back again, which also
    // checks that a window opened only to show a match does not stay behind.
    SetText(dialog, kFindText, "Hello");
    dialog.OnFindTextChanged();
    dialog.OnFindNext();
    auto* html = dynamic_cast<CMDIChildHTMLWnd*>(dialog.LastShownWindow());
    ASSERT_NE(html, nullptr) << "the Results HTML shows in the HTML window";
    EXPECT_EQ(html->ActiveTabView()->EditCtrl().selectedText(), "Hello");

    SetText(dialog, kFindText, "Welcome");
    dialog.OnFindTextChanged();
    dialog.OnFindNext();
    EXPECT_EQ(dialog.LastShownWindow(), window);
    EXPECT_EQ(window->Tree().GetSelectedActionItem(), ItemNamed(*window, "Welcome"));
    // The wait allows for a window that is still there when OnFindNext returns and goes away once
    // events are handled.
    EXPECT_TRUE(WaitFor([&] { return FindOpenWindow<CMDIChildHTMLWnd>() == nullptr; }))
        << "the HTML window that showed the previous match is closed";
    dialog.OnFindNext();
    EXPECT_EQ(boxes.texts, QStringList{"Finished searching for \"Welcome\"."});
}

// The line ends of the stored page shift every match: the first "needle" is at byte 12 when lines
// end in CR and at 15 when they end in CR LF, the second at 27 and 32. A search that counts in one
// form of the text and selects in another would drift further with each line, so both matches are
// checked.
TEST_F(FindTest, FileScopeSelectsEachMatchOfAnHtmlPageWhateverLineEndsItIsStoredWith) {
    const struct {
        const char* lineEnds;
        QByteArray page;
    } cases[] = {
        {"CR", "<p>\rone\r\r<b>needle</b>\rtwo\rneedle"},
        {"LF", "<p>\none\n\n<b>needle</b>\ntwo\nneedle"},
        {"CR LF", "<p>\r\none\r\n\r\n<b>needle</b>\r\ntwo\r\nneedle"},
        {"mixed", "<p>\r\none\n\r<b>needle</b>\r\n\ntwo\r\rneedle\r\n"},
        {"mixed, windows-1252", "<p>caf\xE9\n\r\n\r<b>needle</b>\n\r\n\xE9\rneedle"},
    };
    CWinQueryDocument* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    CActionItem* welcome = ItemNamed(*ActionsWindowOf(shop), "Welcome");
    ASSERT_NE(welcome, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineEnds);
        CText page;
        page.Assign(c.page.constData(), uint32_t(c.page.size()));
        // The page of the same action is replaced for each row, so the document stays open while
        // the dialog, and with it the search's place, is new.
        welcome->GetSpecification()->SetProperty(page, action_property::kResultsHtml, 0);
        MessageBoxRecorder boxes;
        CFindDialog dialog;
        dialog.SetSearchScope(nullptr, nullptr, shop);
        dialog.OnInitDialog();
        SetText(dialog, kFindText, "needle");
        // Starting from -1 makes the first lookup below begin at 0; after that each lookup begins
        // one past the previous match, so the second round cannot accept the first match again.
        long previous = -1;
        for (int match = 0; match < 2; ++match) {
            dialog.OnFindNext();
            auto* html = dynamic_cast<CMDIChildHTMLWnd*>(dialog.LastShownWindow());
            ASSERT_NE(html, nullptr);
            CTextEditWindow& editor = html->ActiveTabView()->EditCtrl();
            // The expected place is taken from the text the editor holds, as UTF-8 bytes, and not
            // from the stored page. The two can differ: the windows-1252 row stores its accented
            // letter in one byte, while it counts as two here.
            const long expected = long(editor.text().toUtf8().indexOf("needle", previous + 1));
            EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), expected);
            EXPECT_EQ(editor.selectedText(), "needle");
            previous = expected;
        }
        EXPECT_TRUE(boxes.texts.isEmpty());
        // Closing the window makes the next row show its own page in place of the one already on
        // display.
        if (QWidget* shown = dialog.LastShownWindow()) shown->close();
    }
}

// In "a needle and a needle" the matches start at 2 and 15. The third Find Next has nothing left
// to show, so the last window closes too and the end message is the only one of the whole walk.
TEST_F(FindTest, ProjectScopeOpensSearchesAndClosesTheFilesItFindsNothingMoreIn) {
    const QString first = WriteFile("first.txt", "nothing here");
    const QString second = WriteFile("second.htm", "a needle and a needle");
    CTextEditDocument* openBefore = OpenText("before.txt", "no match");
    project_.Add(first, ProjectFileKind::TextFile);
    // The third argument is the view that already shows the file; the two files added without it
    // have no window yet. This one holds no match, so the search closes it although the user had
    // opened it.
    project_.Add(QFileInfo(openBefore->PathName()).absoluteFilePath(), ProjectFileKind::TextFile,
                 &ViewOf(openBefore));
    project_.Add(second, ProjectFileKind::HtmlFile);
    MessageBoxRecorder boxes;
    CFindDialog dialog;
    StartInProject(dialog, "needle");
    ASSERT_EQ(dialog.GetScope(), CFindDialog::kProject);
    dialog.OnFindNext();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
    auto* view = dynamic_cast<CTextEditView*>(dialog.LastShownWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->PathName(), second);
    EXPECT_EQ(view->Editor().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 2);
    // Windows closed by the search are still waiting to be deleted, and would be counted if they
    // were not flushed first.
    FlushDeletes();
    EXPECT_EQ(OpenWindowCount(), 1) << "the files without a match are closed, also the one open before";
    dialog.OnFindNext();
    EXPECT_EQ(view->Editor().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 15);
    dialog.OnFindNext();
    FlushDeletes();
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_EQ(boxes.texts.size(), 1);
}

// The files no window shows are looked through off the UI thread; only the one holding a match opens.
TEST_F(FindTest, ProjectScopeScansFilesOffTheUiThreadAndOpensOnlyTheOneWithAMatch) {
    QFile fixture(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/actions/shop.vaf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString shop = WriteFile("shop.vaf", fixture.readAll());
    const QString notes = WriteFile("notes.txt", "a needle");
    const struct {
        const char* find;
        QString path;
    } cases[] = {{"needle", notes}, {"Oops", shop}};
    // Each row puts the match at a different place in the same list of three: "Oops" in the second
    // file, "needle" in the third. The files before and after it must stay unopened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        project_.items.clear();
        project_.Add(WriteFile("first.txt", "nothing here"), ProjectFileKind::TextFile);
        project_.Add(shop, ProjectFileKind::ApplicationFile);
        project_.Add(notes, ProjectFileKind::TextFile);
        MessageBoxRecorder boxes;
        CFindDialog dialog;
        StartInProject(dialog, c.find);
        dialog.OnFindNext();
        EXPECT_TRUE(dialog.IsBusy());
        EXPECT_EQ(OpenWindowCount(), 0) << "no file is read on the UI thread to look for the match";
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
        ASSERT_NE(dialog.LastShownWindow(), nullptr);
        // Paths are gathered without repeats, as several views can show the same document.
        QStringList opened;
        for (QWidget* widget : frame_->MdiArea()->findChildren<QWidget*>())
            // The HTML window of an action shows a page of the file, its own document without a path.
            if (auto* view = dynamic_cast<View*>(widget); view && view->GetDocument() &&
                                                          !view->GetDocument()->PathName().isEmpty() &&
                                                          !opened.contains(view->GetDocument()->PathName()))
                opened << view->GetDocument()->PathName();
        EXPECT_EQ(opened, QStringList{c.path});
        EXPECT_TRUE(boxes.texts.isEmpty());
        // The next row expects no open window while its scan runs, so those of this row are closed
        // and flushed.
        for (QMdiSubWindow* window : frame_->MdiArea()->subWindowList()) window->close();
        FlushDeletes();
    }
}

// The scan of a file no window shows agrees with the search its window would make; a file the window would
// refuse or warn of is left to the window.
TEST_F(FindTest, AScannedFileHoldsAMatchWhereItsWindowWouldFindOne) {
    const auto fixture = [](const char* name) {
        QFile file(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + '/' + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString shop = WriteFile("shop.vaf", fixture("actions/shop.vaf"));
    const QString refused = WriteFile("refused.vaf", fixture("shell/not-an-application-file.vaf"));
    const QString latin = WriteFile("latin.txt", "caf\xe9 au lait");
    const QString utf8 = WriteFile("utf8.htm", "<p>caf\xc3\xa9</p>");
    // The first row needs both the right decoding and case folding beyond ASCII, since its capital
    // accented letter must match the single byte E9. For the refused and the missing file, true
    // does not mean that the words were found: it sends the search to the window, which can then
    // report the trouble.
    const struct {
        QString path;
        ProjectFileKind kind;
        QString find;
        bool holdsMatch;
    } cases[] = {
        {latin, ProjectFileKind::TextFile, QString::fromUtf8("CAF\u00c9"), true},
        {utf8, ProjectFileKind::HtmlFile, QString::fromUtf8("caf\u00e9"), true},
        {utf8, ProjectFileKind::HtmlFile, "lait", false},
        {shop, ProjectFileKind::ApplicationFile, "Oops", true},
        {shop, ProjectFileKind::ApplicationFile, "no such words", false},
        {refused, ProjectFileKind::ApplicationFile, "no such words", true},
        {Folder() + "/missing.txt", ProjectFileKind::TextFile, "no such words", true},
    };
    // This flag is not raised, so each scan runs to its end.
    const CStopFlag running;
    for (const auto& c : cases) {
        CFindSearchEngine engine;
        engine.SetFindText(c.find, true, false);
        const ProjectScanFile file{QFile::encodeName(c.path).toStdString(), c.kind};
        EXPECT_EQ(FileHoldsMatch(file, engine, running), c.holdsMatch)
            << c.path.toStdString() << ": " << c.find.toStdString();
    }
}

// A file whose read does not end (a pipe no one writes to) holds the scan: Stop, or closing the dialog,
// leaves the dialog at once and the scan ends once the read does.
TEST_F(FindTest, AHeldProjectScanStopsOrGoesWithTheDialog) {
    // The pipe stands in for a file whose read hangs. Opening it for both reading and writing
    // returns at once on Linux, where opening it for writing alone would wait for a reader.
    const QString held = Folder() + "/held.txt";
    ASSERT_EQ(mkfifo(QFile::encodeName(held).constData(), 0600), 0);
    // Held open for writing, so the scan's read waits for bytes until this closes.
    const int writer = open(QFile::encodeName(held).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    project_.Add(held, ProjectFileKind::TextFile);
    project_.Add(WriteFile("second.txt", "a needle"), ProjectFileKind::TextFile);
    SetProjectFiles(&project_);
    MessageBoxRecorder boxes;
    for (const bool closeDialog : {false, true}) {
        SCOPED_TRACE(closeDialog ? "closing the dialog" : "pressing Stop");
        std::unique_ptr<CFindDialog> dialog = StartBusyInProject("needle");
        ASSERT_TRUE(dialog->IsBusy());
        QPushButton* findNext = FindNextButton(*dialog);
        if (closeDialog) {
            // The dialog is destroyed while its scan is still held by the pipe, so the scan must
            // not touch the dialog when it ends.
            dialog.reset();
        } else {
            findNext->click();
            EXPECT_FALSE(dialog->IsBusy());
            EXPECT_EQ(findNext->text(), "&Find Next");
        }
        // Gives anything already queued by the abandoned search a chance to run, so that a window
        // opened too late would be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(OpenWindowCount(), 0);
    }
    // The pipe must close before the wait: only then does the held read see the end of the file.
    // In the other order the wait would use up its ten seconds and fail.
    close(writer);
    EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
    // The scan has ended by now, and whatever it posted to the UI thread is delivered here. It
    // must open nothing, although the second file holds a match.
    QCoreApplication::processEvents();
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// The file opened to show a match is read off the UI thread (here one whose read waits on a pipe): the
// search goes on in it once its window shows the text; Stop leaves it waiting no more.
TEST_F(FindTest, FindInProjectGoesOnInAFileOnceItsWindowHasReadIt) {
    const QString held = Folder() + "/held.txt";
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Stop pressed" : "the read ends");
        const int writer = HeldPipe(held);
        ASSERT_GE(writer, 0);
        // The guarded pointer turns null if the document is deleted, so the checks that follow
        // cannot use a stale one.
        QPointer<CTextEditDocument> document = OpenInBackground(held);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->IsReading());
        project_.items.clear();
        project_.Add(held, ProjectFileKind::TextFile, &ViewOf(document));
        MessageBoxRecorder boxes;
        CFindDialog dialog;
        StartInProject(dialog, "needle");
        dialog.OnFindTextChanged();
        dialog.OnFindNext();
        EXPECT_TRUE(dialog.IsBusy());
        auto* findNext = static_cast<QPushButton*>(FindControl(&dialog, kFindNext));
        EXPECT_EQ(findNext->text(), "&Stop");
        // Stop is pressed before a single byte arrives, so the text with its match is loaded only
        // after the search was given up.
        if (stop) findNext->click();
        ASSERT_EQ(write(writer, "a needle", 8), 8);
        // Closing the writer ends the document's read; the eight bytes alone would leave it
        // waiting for more.
        close(writer);
        // Both conditions are needed. After Stop the dialog is idle at once and only the read is
        // awaited; without it, the search still has to go on after the text has arrived.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !document->IsReading() && !dialog.IsBusy(); }));
        EXPECT_EQ(findNext->text(), "&Find Next");
        CTextEditWindow& editor = ViewOf(document).Editor();
        if (stop) {
            EXPECT_EQ(dialog.LastShownWindow(), nullptr);
            EXPECT_FALSE(editor.hasSelectedText());
        } else {
            EXPECT_EQ(dialog.LastShownWindow(), &ViewOf(document));
            EXPECT_EQ(Selected(editor), "needle");
        }
        EXPECT_TRUE(boxes.texts.isEmpty());
        document->OnCloseDocument();
        FlushDeletes();
    }
}

// Over many files, listed in one slice or in many between events, one of them listed twice, one open in a
// window and one added after the search's place between two Find Nexts, the search shows each file holding
// a match in the project's order, the twice-listed one twice.
TEST_F(FindTest, FindInProjectShowsEveryFileWithAMatchInOrderAmongManyFiles) {
    constexpr int kFiles = 400;
    const auto path = [this](int number) { return Folder() + QStringLiteral("/page%1.htm").arg(number); };
    // The list starts with 402 entries: 400 pages, page 150 a second time and the open file. A
    // slice of 1000 takes them in one go, a slice of 7 needs 58.
    for (const size_t perSlice : {size_t(1000), size_t(7)}) {
        SCOPED_TRACE(perSlice);
        project_.items.clear();
        for (int number = 0; number < kFiles; ++number) {
            const bool match = number == 150 || number == 320;
            project_.Add(WriteFile(QStringLiteral("page%1.htm").arg(number), match ? "a needle" : "nothing"),
                         ProjectFileKind::HtmlFile);
        }
        project_.Add(path(150), ProjectFileKind::HtmlFile);
        CTextEditDocument* open = OpenText("open.htm", "a needle");
        const QString openPath = open->PathName();
        // Index 260 lies between the two matching pages, so the file open in a window has to
        // appear between page 150 and page 320.
        project_.items.insert(project_.items.begin() + 260,
                              ProjectFileItem{QFile::encodeName(openPath).toStdString(),
                                              ProjectFileKind::HtmlFile, &ViewOf(open)});
        MessageBoxRecorder boxes;
        CFindDialog dialog;
        dialog.SetFilesListedPerSlice(perSlice);
        StartInProject(dialog, "needle");
        QStringList shown;
        // A search that shows nothing adds an empty path, so a missed match appears as a
        // difference in the final list and does not break the walk.
        const auto findNext = [&] {
            dialog.OnFindNext();
            EXPECT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
            auto* view = dynamic_cast<View*>(dialog.LastShownWindow());
            shown << (view != nullptr && view->GetDocument() != nullptr ? view->GetDocument()->PathName()
                                                                        : QString());
        };
        findNext();
        // The files after the search's place are no longer those scanned: they are scanned again.
        const QString added = WriteFile("added.htm", "needle");
        // Index 200 is after the current match at 150 and before the open file, which moves on to
        // 261. The next search must therefore stop here first, then at the open file, at page 320,
        // and last at the second entry of page 150.
        project_.items.insert(
            project_.items.begin() + 200,
            ProjectFileItem{QFile::encodeName(added).toStdString(), ProjectFileKind::HtmlFile, nullptr});
        for (int next = 0; next < 4; ++next) findNext();
        EXPECT_EQ(shown, QStringList({path(150), added, openPath, path(320), path(150)}));
        EXPECT_TRUE(boxes.texts.isEmpty());
        for (QMdiSubWindow* window : frame_->MdiArea()->subWindowList()) window->close();
        FlushDeletes();
    }
}

// A project listed a slice at a time: Stop ends the listing at once and a later Find Next lists it again;
// closing the dialog ends it with the dialog.
TEST_F(FindTest, StopOrClosingTheDialogEndsTheListingOfTheProjectsFiles) {
    for (int number = 0; number < 5; ++number)
        project_.Add(
            WriteFile(QStringLiteral("page%1.htm").arg(number), number == 3 ? "a needle" : "nothing"),
            ProjectFileKind::HtmlFile);
    MessageBoxRecorder boxes;
    for (const bool closeDialog : {false, true}) {
        SCOPED_TRACE(closeDialog ? "closing the dialog" : "pressing Stop");
        // Five files listed one at a time take several turns of the event loop, so the dialog is
        // still busy when the test gets hold of it.
        std::unique_ptr<CFindDialog> dialog = StartBusyInProject("needle", 1);
        ASSERT_TRUE(dialog->IsBusy());
        QPushButton* findNext = FindNextButton(*dialog);
        if (closeDialog) {
            dialog.reset();
            // Ten rounds of events are more than five files need at one a slice, so a listing that
            // outlived the dialog would run to its end here. Then the background jobs are waited
            // for, and one more round delivers what they posted.
            for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents();
            EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
            QCoreApplication::processEvents();
            EXPECT_EQ(OpenWindowCount(), 0);
            continue;
        }
        findNext->click();
        EXPECT_FALSE(dialog->IsBusy());
        EXPECT_EQ(findNext->text(), "&Find Next");
        // The same button starts the search again. Finding page 3 shows that the new listing
        // covers the whole project and not just the part reached before Stop.
        findNext->click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog->IsBusy(); }));
        auto* view = dynamic_cast<View*>(dialog->LastShownWindow());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetDocument()->PathName(), Folder() + "/page3.htm");
        for (QMdiSubWindow* window : frame_->MdiArea()->subWindowList()) window->close();
        FlushDeletes();
    }
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// The application file is already open in its actions window, yet the match lies in the page of
// one of its actions, so the search has to look past the texts of that window and open an HTML
// window.
TEST_F(FindTest, ProjectScopeSearchesApplicationFilesAsAWhole) {
    CWinQueryDocument* shop = OpenShop();
    project_.Add(shop->PathName(), ProjectFileKind::ApplicationFile, ActionsWindowOf(shop));
    MessageBoxRecorder boxes;
    CFindDialog dialog;
    StartInProject(dialog, "Oops");
    dialog.OnFindNext();
    EXPECT_NE(dynamic_cast<CMDIChildHTMLWnd*>(dialog.LastShownWindow()), nullptr);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// Run by hand under Xvfb with VESSA_SCREENSHOT naming the image: the whole screen once the dialog is exposed
// and painted, since the dialog's own window alone comes out black without a compositor.
TEST_F(FindTest, DISABLED_ScreenshotOfTheDialogOverAMatchInAnHtmlFile) {
    QFile fixture(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/editors/page.htm"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    CTextEditDocument* document = OpenText("page.htm", fixture.readAll());
    ASSERT_NE(document, nullptr);
    // The splash window is closed first, as the picture is taken from the screen and would include
    // whatever lies on top.
    application_->Splash().Close();
    frame_->showNormal();
    frame_->setGeometry(0, 0, 1000, 680);
    document->Views().first()->ParentFrame()->setGeometry(
        QRect(QPoint(0, 0), frame_->MdiArea()->viewport()->size()));
    CTextEditWindow& editor = ViewOf(document).Editor();
    CFindDialog dialog(frame_);
    dialog.SetSearchScope(nullptr, &editor, document);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "@@count");
    dialog.OnFindTextChanged();
    dialog.OnFindNext();
    ASSERT_EQ(Selected(editor), "@@count");
    dialog.show();
    dialog.move(420, 330);
    // The native window handle is null until the dialog has been created on screen, so it is
    // tested before it is asked whether it is exposed.
    ASSERT_TRUE(
        WaitFor([&] { return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();
    const QRect shown = frame_->frameGeometry();
    const QPixmap screen =
        frame_->screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
    ASSERT_TRUE(screen.save(qEnvironmentVariable("VESSA_SCREENSHOT")));
}

// The position is packed into one 32-bit value, x in the high half and y in the low half, each as
// a signed 16-bit number: -120 is FF88 and -7 is FFF9, giving FF88FFF9. Reading it back must
// restore the signs, or x would become 65416.
TEST_F(FindTest, DialogPositionRoundTripsNegativeEdgesAndZeroLeavesItCentred) {
    {
        CFindDialog dialog;
        dialog.OnInitDialog();
        // Qt sets this attribute when a widget is moved explicitly, so it tells whether the dialog
        // restored a position.
        EXPECT_FALSE(dialog.testAttribute(Qt::WA_Moved)) << "nothing stored: the dialog is centred";
        dialog.move(-120, -7);
        // Rejecting the dialog is what stores its position, so the registry is read only after
        // this.
        dialog.reject();
    }
    HKEY key = nullptr;
    ASSERT_EQ(
        RegistryOpenKey(HKEY_CURRENT_USER, LoadResourceString(ShellIds::IDS_REG_EDITOR_KEY), KEY_READ, &key),
        ERROR_SUCCESS);
    uint32_t value = 0;
    EXPECT_EQ(RegistryQueryDword(key, "FindDlgPos", &value), ERROR_SUCCESS);
    RegistryCloseKey(key);
    EXPECT_EQ(value, 0xFF88FFF9u);
    {
        CFindDialog dialog;
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.pos(), QPoint(-120, -7));
        // The top left corner packs to 0, the same value that stands for no position, so a dialog
        // left exactly there opens centred the next time.
        dialog.move(0, 0);
        dialog.reject();
    }
    CFindDialog dialog;
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_Moved)) << "0 is no stored position";
}

}  // namespace
