/*
 * Runs the started editor inside the test process and checks what its user meets: menus and bars,
 * the opening of paths, the splash, dialogs and the state kept between two starts. Tests reach the
 * program through application_ and frame_; those about kept state close the frame and call
 * Restart, then look again. Message boxes and file dialogs are answered by responders set for the
 * length of a test, so none waits for a user. The helpers read bars and menus through their
 * QActions, whose data holds the command id. The exception report is checked last, without the
 * application.
 */
#include "AppTestSupport.h"
#include "FallbackIconTheme.h"
#include "model/QueryDocument.h"
#include "platform/Bars.h"
#include "platform/DocTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/UserFolders.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/AboutDialog.h"
#include "shell/ExceptionReport.h"
#include "shell/PictureDialog.h"
#include "shell/PropertiesBar.h"
#include "shell/Toolbars.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIcons.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/icons/tool_select.xpm"
#include "shell/resources/pictures/program_picture.xpm"
#include "tests/PaintCounter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace AppIds;
using FrameworkIds::ID_FILE_NEW;
using FrameworkIds::ID_FILE_OPEN;
using FrameworkIds::ID_FILE_SAVE;

// The command ids of a toolbar's buttons, 0 for separators.
std::vector<ResourceId> Buttons(QToolBar* toolBar) {
    std::vector<ResourceId> ids;
    for (QAction* action : toolBar->actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toUInt());
    return ids;
}

// The titles keep the ampersand of their mnemonic, so the expected texts need it too.
QStringList MenuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* action : bar->actions()) titles << action->text();
    return titles;
}

// A menu of the bar, opened as it would be before its items are read.
QMenu* Opened(QMenu* menu) {
    // A null menu is passed through, so an action without a menu can be handed in directly.
    if (menu != nullptr) emit menu->aboutToShow();
    return menu;
}

// The title must match with its ampersand. Without a match the result is null, which MenuHolds
// does not accept.
QMenu* TopMenu(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->text() == title) return Opened(action->menu());
    return nullptr;
}

bool MenuHolds(QMenu* menu, ResourceId command) {
    for (QAction* action : menu->actions()) {
        // Submenus are searched but not opened, so items that a submenu adds on opening are not
        // found here. An action that carries a submenu is not itself compared with the command.
        if (action->menu() && MenuHolds(action->menu(), command)) return true;
        if (!action->isSeparator() && !action->menu() && action->data().toUInt() == command) return true;
    }
    return false;
}

// Handles every event already posted or waiting, painting included, and what those post in turn: a
// window laid out again asks its parent in a posted request, one level up per pass.
void HandlePendingEvents() {
    // The fixed number of passes lets a layout request climb several levels, and still ends when
    // the events keep posting new ones.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

using AdminApplicationTest = StartedAppTest;

TEST_F(AdminApplicationTest, StartsWithItsTemplatesMenusAndBarsAndShutsDownCleanly) {
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(frame_->windowTitle(), "Vessa Editor");
    EXPECT_EQ(application_->DocTemplates().size(), 13);
    EXPECT_EQ(application_->DocTemplates()[0]->Id(), IDR_APPLICATION_FILE);
    EXPECT_EQ(application_->GetActionTemplateCount(), 18);
    // The 18 templates have the indexes 0 to 17. One past the end and one before the start must
    // both give null.
    EXPECT_EQ(application_->GetActionTemplate(18), nullptr);
    EXPECT_EQ(application_->GetActionTemplate(-1), nullptr);
    EXPECT_NE(application_->HtmlWindowTemplate(), nullptr);
    EXPECT_NE(application_->SqlQueryTemplate(), nullptr);
    EXPECT_TRUE(application_->Splash().IsShown());
    EXPECT_EQ(frame_->PaneCount(), 5);
    EXPECT_TRUE(Resources::Instance().Problems().isEmpty())
        << Resources::Instance().Problems().join("\n").toStdString();

    // The frame must agree to close; its disappearance is then waited for, as it may follow a
    // little later.
    ASSERT_TRUE(CloseFrame());
    EXPECT_TRUE(WaitFor([this] { return !frame_->isVisible(); }));
}

TEST_F(AdminApplicationTest, MenusAndToolbarsHoldTheirCommands) {
    QMenuBar* bar = frame_->menuBar();
    EXPECT_EQ(MenuTitles(bar), QStringList({"&File", "&Edit", "&View", "&Attributes", "&DataSource",
                                            "&Project", "&Window", "&Help"}));
    EXPECT_FALSE(MenuHolds(TopMenu(bar, "&View"), ID_VIEW_WORD_WRAP)) << "no window that wraps is open";
    EXPECT_TRUE(MenuHolds(TopMenu(bar, "&View"), ID_VIEW_PROPERTIES));
    EXPECT_FALSE(MenuHolds(TopMenu(bar, "&DataSource"), ID_DATASOURCE_NEW_DAL));
    EXPECT_TRUE(MenuHolds(TopMenu(bar, "&DataSource"), ID_DATASOURCE_NEW_ODBC));
    EXPECT_FALSE(MenuHolds(TopMenu(bar, "&Project"), ID_SCC_CHECK_OUT)) << "no source-control component";
    EXPECT_TRUE(MenuHolds(TopMenu(bar, "&Help"), ID_APP_ABOUT));

    // The whole list is compared, so the order of the buttons and the places of the separators
    // count as well.
    EXPECT_EQ(Buttons(frame_->FindToolBar(ID_VIEW_TOOLBAR)),
              (std::vector<ResourceId>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                                       ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_INSERT, 0, ID_HELP_HOME_PAGE}));
    EXPECT_EQ(Buttons(frame_->FindToolBar(ID_ATTRIBUTES_BAR)),
              (std::vector<ResourceId>{ID_RESULTS_HTML, ID_NO_RESULTS_HTML, ID_ERROR_HTML}));
    std::vector<ResourceId> palette = Buttons(frame_->FindToolBar(ID_ACTIONS_BAR));
    ASSERT_EQ(palette.size(), 25u);
    // The palette's ids must be consecutive: button 0 is ID_TOOL_SELECT and button 24 is
    // ID_TOOL_SELECT + 24. Other tests here rely on this when they name a tool by its offset.
    for (size_t index = 0; index < palette.size(); ++index) EXPECT_EQ(palette[index], ID_TOOL_SELECT + index);
    EXPECT_EQ(frame_->toolBarArea(frame_->FindToolBar(ID_ACTIONS_BAR)), Qt::LeftToolBarArea);
    EXPECT_FALSE(frame_->Commands().Action(ID_TOOL_SELECT + 1)->icon().isNull());
    EXPECT_EQ(frame_->Commands().Action(ID_TOOL_SELECT + 1)->toolTip(), "Search");
}

// The program as it starts with the icon theme it falls back to.
class AdminApplicationIconsTest : public StartedAppTest {
    // A member, so the theme is in place before SetUp runs and stays until after TearDown.
    FallbackIconTheme theme_;
};

// The icons drawn ahead of the window on a second thread are the ones its toolbar buttons show when it first
// appears, and the program's own draw their images.
TEST_F(AdminApplicationIconsTest, ToolbarButtonsShowTheirIconsWhenTheWindowFirstShows) {
    constexpr QSize kSize(16, 16);
    for (ResourceId bar : {ID_VIEW_TOOLBAR, ID_ACTIONS_BAR, ID_ATTRIBUTES_BAR}) {
        QToolBar* toolBar = frame_->FindToolBar(bar);
        ASSERT_NE(toolBar, nullptr);
        for (QAction* action : toolBar->actions()) {
            if (action->isSeparator()) continue;
            // The toolbar makes a widget for each of its actions; the icon is read from that
            // button, since this is what the user sees.
            auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->icon().pixmap(kSize).isNull()) << action->toolTip().toStdString();
        }
    }
    // Compares the pixels with the image built into the program. An icon taken from the theme
    // would not be null either, so the check above could not tell them apart.
    EXPECT_EQ(AppIcon(ID_TOOL_SELECT).pixmap(kSize).toImage(), QPixmap(tool_select_xpm).toImage());
}

// The popups of the menu bar whose items share a mnemonic letter ("title: letter").
QStringList SharedMnemonics(QMenu* menu) {
    QStringList shared;
    QSet<QChar> letters;
    for (QAction* action : menu->actions()) {
        const QString text = action->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < text.size() && !text[amp + 1].isDigit()) {  // recent files are numbered
            // Compared in lower case, so "&Save" and "Clo&se" clash on the letter s. The bounds
            // check before it covers a text that ends in an ampersand.
            const QChar letter = text[amp + 1].toLower();
            if (letters.contains(letter)) shared << menu->title() + ": " + letter;
            letters.insert(letter);
        }
        // Each submenu starts with a letter set of its own: the same letter may appear in a menu
        // and in its submenu, because just one of them takes the key at a time.
        if (action->menu()) shared << SharedMnemonics(action->menu());
    }
    return shared;
}

TEST_F(AdminApplicationTest, NoTwoItemsOfAMenuShareAMnemonic) {
    for (QAction* top : frame_->menuBar()->actions())
        EXPECT_EQ(SharedMnemonics(Opened(top->menu())), QStringList()) << top->text().toStdString();
}

TEST_F(AdminApplicationTest, CommandsAreEnabledWhereSomethingHandlesThem) {
    struct Case {
        ResourceId command;
        bool enabled;
    };
    // The state right after the start, before the test has opened anything. Commands that act on a
    // text, an action or a project are off, while those the program handles itself are on.
    const Case cases[] = {
        {ID_FILE_NEW, true},        {ID_FILE_NEW_TEXT, false},         {ID_FILE_OPEN, true},
        {ID_APP_ABOUT, true},       {FrameworkIds::ID_APP_EXIT, true}, {ID_EDIT_CUT, false},
        {ID_PREFERENCES, true},     {ID_FILE_CONVERT_TEXT, true},      {ID_HELP_HOME_PAGE, true},
        {ID_TOOL_SELECT + 3, true}, {ID_RESULTS_HTML, false},          {ID_SCC_CHECK_OUT, false},
        {ID_SQL_QUERY, false},      {ID_PROJECT_OPEN, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(UpdateCommand(frame_, test.command).Enabled(), test.enabled) << test.command;
}

// The main window first shows every command as its update finds it, before any idle step has run: the
// first idle update then changes, and repaints, nothing.
TEST_F(AdminApplicationTest, CommandsShowTheirStateWhenTheWindowFirstShows) {
    for (ResourceId command : {ID_EDIT_CUT, ID_RESULTS_HTML, ID_FILE_OPEN}) {
        // Reads the state the action shows now and compares it with a freshly computed one. The
        // test runs no idle step first, because that would bring a stale action up to date.
        QAction* action = frame_->Commands().Action(command);
        ASSERT_NE(action, nullptr) << command;
        EXPECT_EQ(action->isEnabled(), UpdateCommand(frame_, command).Enabled()) << command;
    }
    // Names one command that must be off, so that the loop above cannot pass with everything
    // simply enabled.
    EXPECT_FALSE(frame_->Commands().Action(ID_EDIT_CUT)->isEnabled());
    // A command only a menu holds shows its state once its menu opens.
    QMenu* file = TopMenu(frame_->menuBar(), "&File");
    ASSERT_NE(file, nullptr);
    // The first entry of the File menu is the New submenu. Opening File does not open it, so this
    // is done separately.
    Opened(file->actions().at(0)->menu());  // New
    EXPECT_FALSE(frame_->Commands().Action(ID_FILE_NEW_TEXT)->isEnabled());
}

TEST_F(AdminApplicationTest, FileMenuShowsOnlyTheRecentFilesThereAre) {
    // Opens the menu afresh on each call, because its entries are brought up to date on opening.
    // Actions in the recent-file range that are not visible are passed over, so unused places do
    // not count as files.
    const auto shownRecentFiles = [this] {
        QMenu* file = TopMenu(frame_->menuBar(), "&File");
        emit file->aboutToShow();
        QStringList shown;
        for (const QAction* action : file->actions()) {
            const ResourceId id = action->data().toUInt();
            if (id >= FrameworkIds::ID_FILE_MRU_FILE1 && id <= FrameworkIds::ID_FILE_MRU_LAST &&
                action->isVisible())
                shown << action->text();
        }
        return shown;
    };
    EXPECT_EQ(shownRecentFiles(), QStringList());
    application_->AddToRecentFileList(WriteFile("orders.vaf", "x"));
    const QStringList shown = shownRecentFiles();
    // Stops the test unless there is exactly one entry, since the next line reads it.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("orders.vaf")) << shown[0].toStdString();
}

TEST_F(AdminApplicationTest, BarLayoutIsRestoredForTheUser) {
    ASSERT_FALSE(UserLoginName().isEmpty());
    QToolBar* palette = frame_->FindToolBar(ID_ACTIONS_BAR);
    // One bar is moved, two are hidden and the standard one is left alone, so the second start
    // shows that place and visibility are each restored and that nothing else changed.
    frame_->addToolBar(Qt::RightToolBarArea, palette);
    frame_->FindToolBar(ID_ATTRIBUTES_BAR)->hide();
    frame_->WorkspaceBar()->hide();
    ASSERT_TRUE(CloseFrame());

    Restart();
    // The bar of the first run went with its window, so it has to be looked up again in the new
    // one.
    palette = frame_->FindToolBar(ID_ACTIONS_BAR);
    EXPECT_EQ(frame_->toolBarArea(palette), Qt::RightToolBarArea);
    EXPECT_EQ(Buttons(palette).size(), 25u) << "buttons always come from the definition";
    EXPECT_TRUE(frame_->FindToolBar(ID_ATTRIBUTES_BAR)->isHidden());
    EXPECT_TRUE(frame_->WorkspaceBar()->isHidden());
    // Asks whether the bar would show within the frame, which does not depend on the frame itself
    // being on the screen.
    EXPECT_TRUE(frame_->FindToolBar(ID_VIEW_TOOLBAR)->isVisibleTo(frame_));
}

// The hidden bar's sheet is made when the bar first shows.
TEST_F(AdminApplicationTest, ThePropertiesCommandShowsTheSheetMadeWhenTheBarFirstShows) {
    // Work that the start has only posted is done first, so a sheet made late would be noticed by
    // the next check.
    HandlePendingEvents();
    EXPECT_EQ(frame_->PropertiesBar()->widget(), nullptr) << "the start makes no sheet for the hidden bar";
    frame_->TogglePropertiesBar();
    ASSERT_TRUE(frame_->IsPropertiesBarVisible());
    // The sheet must be there as soon as the bar is visible, with no events handled in between.
    QWidget* shown = frame_->PropertiesBar()->widget();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, frame_->PropertiesDialog());
    EXPECT_EQ(frame_->PropertiesDialog()->Title(), LoadResourceString(IDS_PROPERTIES_TITLE));
    EXPECT_EQ(frame_->PropertiesDialog()->Sheet().GetActivePage(),
              frame_->PropertiesDialog()->Sheet().DefaultPage());
}

TEST_F(AdminApplicationTest, PropertiesBarKeepsItsPlaceAndVisibilityAcrossStarts) {
    frame_->ShowPropertiesBar(true);
    // Moved away from the place the bar was first given; without the shift, a bar that forgot its
    // place would still pass.
    const QPoint place = frame_->PropertiesBar()->pos() + QPoint(40, 30);
    frame_->PropertiesBar()->move(place);
    ASSERT_TRUE(CloseFrame());

    Restart();
    EXPECT_TRUE(frame_->IsPropertiesBarVisible());
    QWidget* restored = frame_->PropertiesBar()->widget();
    ASSERT_NE(restored, nullptr) << "a bar shown at the start has its sheet at once";
    EXPECT_EQ(restored, frame_->PropertiesDialog());
    frame_->ShowPropertiesBar(false);
    frame_->ShowPropertiesBar(true);
    EXPECT_EQ(frame_->PropertiesBar()->pos(), place) << "not floated to its first place again";
    // This run ends with the bar hidden, so the third start must keep it hidden, although the one
    // before showed it.
    frame_->ShowPropertiesBar(false);
    ASSERT_TRUE(CloseFrame());

    Restart();
    EXPECT_FALSE(frame_->IsPropertiesBarVisible());
}

TEST_F(AdminApplicationTest, PathsGoToTheProjectOrToTheirTemplate) {
    struct Case {
        const char* path;
        const char* message;
    };
    // The capital letters in the second path matter: ".VEP" is not taken for a project and goes to
    // the application-file template, while ".vep" goes to the project.
    const Case cases[] = {
        {"/work/site.vep", "cannot open projects yet"},
        {"/work/SITE.VEP", "cannot open a Vessa Application File yet"},
        {"/work/old.qry", "cannot open a Vessa Application File yet"},
        {"/work/orders.vaf", "cannot open a Vessa Application File yet"},
        {"/work/page.htm", "cannot open a Text File yet"},
        {"/work/query.sql", "cannot open a Text File yet"},
    };
    for (const Case& test : cases) {
        // A new recorder for each path, so that its list holds the messages of this path alone.
        MessageBoxRecorder boxes;
        EXPECT_EQ(application_->OpenDocumentFile(test.path), nullptr);
        ASSERT_EQ(boxes.texts.size(), 1) << test.path;
        EXPECT_TRUE(boxes.texts[0].contains(test.message))
            << test.path << ": " << boxes.texts[0].toStdString();
    }
}

// A file of no known kind is offered as text instead of being called a damaged application file; one that
// starts as an application file goes to the application-file template whatever its name.
TEST_F(AdminApplicationTest, AFileOfNoKnownKindIsOfferedAsText) {
    // The three files differ in what decides their kind: an extension that is not known, no
    // extension at all, and a first few bytes that outweigh the extension.
    const QString script = WriteFile("script.js", "var a = 1;\n");
    const QString readme = WriteFile("README", "notes\n");
    // The literal is split because the d of "docu" is a hexadecimal digit and would be read as
    // part of the escape before it. The length of 8 is given because a zero byte would otherwise
    // end the array early.
    const QString renamed = WriteFile("orders.bak", QByteArray("\x01\0\0\x02"
                                                               "docu",
                                                               8) +
                                                        QByteArray(40, '\0'));
    struct Case {
        QString path;
        int answer;
        QStringList messages;
    };
    // The question names the file without its folder, so the placeholder is filled with the bare
    // name.
    const QString question =
        "%1 is not an application file, a project or a known kind of text file.\n\nOpen it as text?";
    // No ends after the question, Yes leads on to the text template's own message, and the renamed
    // file gets no question at all. That makes one, two and one messages.
    const Case cases[] = {
        {script, IDNO, {question.arg("script.js")}},
        {readme, IDYES, {question.arg("README"), "cannot open a Text File yet"}},
        {renamed, IDYES, {"cannot open a Vessa Application File yet"}},
    };
    for (const Case& test : cases) {
        MessageBoxRecorder boxes;
        boxes.answer = test.answer;
        EXPECT_EQ(application_->OpenDocumentFile(test.path), nullptr);
        // The counts must agree before the loop uses one index for both lists.
        ASSERT_EQ(boxes.texts.size(), test.messages.size()) << test.path.toStdString();
        for (qsizetype i = 0; i < boxes.texts.size(); ++i)
            EXPECT_TRUE(boxes.texts[i].contains(test.messages[i])) << boxes.texts[i].toStdString();
    }
}

// A pipe of no known kind is offered as text without being read: the window never waits for a writer, and
// what the pipe holds stays for the window that reads it. It is not even opened: a writer waiting for a
// reader would go on into one that is gone at once.
TEST_F(AdminApplicationTest, APipeIsOfferedAsTextWithoutBeingRead) {
    const QString held = Folder() + "/held";
    ASSERT_EQ(mkfifo(QFile::encodeName(held).constData(), 0600), 0);
    // Two rounds: an empty pipe would make a reader wait, and a pipe with bytes would lose them to
    // a reader. Neither round alone would show both faults.
    for (const QByteArray& waiting : {QByteArray(), QByteArray("notes\n")}) {
        SCOPED_TRACE(waiting.isEmpty() ? "an empty pipe" : "a pipe holding bytes");
        // Held open for writing, so a read of the pipe waits for bytes until this closes.
        const int writer = open(QFile::encodeName(held).constData(), O_RDWR | O_NONBLOCK);
        // Opening for both reading and writing does not wait for another end on Linux, and the
        // same descriptor can later count the bytes that are left.
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, waiting.constData(), size_t(waiting.size())), waiting.size());
        // Every open of the pipe from here on is told here.
        const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(opens, 0);
        // The watch is added after the test's own open, which would otherwise be reported as well.
        ASSERT_GE(inotify_add_watch(opens, QFile::encodeName(held).constData(), IN_OPEN), 0);
        MessageBoxRecorder boxes;
        boxes.answer = IDNO;
        ASSERT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] {
            EXPECT_EQ(application_->OpenDocumentFile(held), nullptr);
        })) << "the window waited for the pipe";
        // Room for one event with the longest possible file name, aligned because the system
        // writes an inotify_event at the start of the buffer.
        alignas(inotify_event) char told[sizeof(inotify_event) + NAME_MAX + 1];
        // The descriptor does not block, so -1 means that no event is waiting: nobody has opened
        // the pipe since the watch began.
        EXPECT_EQ(read(opens, told, sizeof told), -1) << "the pipe was opened";
        close(opens);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith("held is not an application file"))
            << boxes.texts[0].toStdString();
        char left[16];
        // An empty pipe gives -1, as this descriptor does not block either. In the other round all
        // 6 bytes of "notes\n" must still be there.
        EXPECT_EQ(read(writer, left, sizeof left), waiting.isEmpty() ? -1 : waiting.size());
        close(writer);
    }
}

TEST_F(AdminApplicationTest, FileTypeTestsCompareTheExtensionExactly) {
    struct Case {
        const char* path;
        bool application;
        bool text;
    };
    // The spelling decides: "a.VEP" and "a.xsl" count as text but "a.TXT" does not, and "a.va" is
    // no shorter form of "a.vaf". In "dir.vaf/a" the extension belongs to the folder, so the file
    // has none.
    const Case cases[] = {
        {"a.vaf", true, false},  {"a.va", false, false},      {"a.", false, false},
        {"a.qry", false, false}, {"a.htm", false, true},      {"a.html", false, true},
        {"a.vep", false, true},  {"a.VEP", false, true},      {"a.TXT", false, false},
        {"a", false, false},     {"dir.vaf/a", false, false}, {"a.xsl", false, true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(application_->IsApplicationFileType(test.path), test.application) << test.path;
        EXPECT_EQ(application_->IsTextFileType(test.path), test.text) << test.path;
    }
}

TEST_F(AdminApplicationTest, CommandLineFileOpensOnceAfterTheSplash) {
    // The space is deliberate: the whole command line must be taken as one path and not be cut at
    // "my".
    application_->SetCommandLine("/work/my site.vep");
    MessageBoxRecorder boxes;
    application_->OnIdle(0);
    EXPECT_TRUE(boxes.texts.isEmpty()) << "not while the splash shows";
    // The key goes to the main window, not to the splash, which must close all the same.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_, &press);
    EXPECT_FALSE(application_->Splash().IsShown()) << "a key closes the splash";
    // The first idle step after the splash opens the file, and the second must find nothing left
    // to open.
    application_->OnIdle(0);
    application_->OnIdle(1);
    ASSERT_EQ(boxes.texts.size(), 1) << "once, as one path";
    EXPECT_TRUE(boxes.texts[0].startsWith("my site.vep"));
    EXPECT_FALSE(application_->IsCommandLinePending());
}

TEST_F(AdminApplicationTest, SplashClosesOnItsTimerAndOnMousePress) {
    // The program's own splash is taken away first, so that the ones made below are the only ones
    // showing.
    application_->Splash().Close();
    CSplashDialog timed;
    timed.Show(frame_, 50);
    EXPECT_TRUE(timed.IsShown());
    EXPECT_TRUE(WaitFor([&timed] { return !timed.IsShown(); }));

    CSplashDialog clicked;
    clicked.Show(frame_, CAdminApplication::kSplashMilliseconds);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press is handed over directly and checked at once. The test runs no event loop in
    // between, so the timer cannot be what closed the splash.
    clicked.CloseOnInput(&press);
    EXPECT_FALSE(clicked.IsShown());

    frame_->showMinimized();
    CSplashDialog minimised;
    minimised.Show(frame_, CAdminApplication::kSplashMilliseconds);
    EXPECT_FALSE(minimised.IsShown()) << "no splash over a minimised window";
}

// The main window stays whole under the splash: taking the splash away paints none of it again.
TEST_F(AdminApplicationTest, SplashClosingRepaintsNothingOfTheMainWindow) {
    ASSERT_TRUE(application_->Splash().IsShown());
    HandlePendingEvents();
    // Whatever the start left to paint is painted now.
    frame_->repaint();
    // Counting starts after the repaint, so what the start still had to draw is not charged to the
    // splash.
    PaintCounter counter(frame_);
    application_->Splash().Close();
    HandlePendingEvents();
    EXPECT_EQ(counter.paints, 0);

    counter.paints = 0;
    // The counter-check: one update must give one paint, which shows that the counter works and
    // that the 0 above means something.
    frame_->update();
    HandlePendingEvents();
    EXPECT_EQ(counter.paints, 1) << "a change of the main window still paints it";
}

// The splash is a window of its own over the main window, whose widgets stay drawn into the main window.
TEST_F(AdminApplicationTest, SplashMakesNoWidgetOfTheMainWindowAWindowOfItsOwn) {
    ASSERT_TRUE(application_->Splash().IsShown());
    QStringList native;
    // Qt sets this attribute on a child widget that needs a native window, and by default on its
    // ancestors and siblings too, so one such widget would show up as several names. Real windows
    // are left out, as they have a native window anyway.
    for (const QWidget* widget : frame_->findChildren<QWidget*>())
        if (!widget->isWindow() && widget->testAttribute(Qt::WA_NativeWindow))
            native << widget->metaObject()->className();
    EXPECT_TRUE(native.isEmpty()) << native.join(", ").toStdString();
}

TEST_F(AdminApplicationTest, FileOpenOffersTheFiltersAndLaterTheDefaultExtension) {
    std::vector<FileDialogRequest> requests;
    // Takes the place of the file dialog and chooses the same two files each time. It writes into
    // the local list by reference, so the previous responder is put back before the checks, and no
    // later dialog can reach the list.
    FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest& request) {
        requests.push_back(request);
        return FileDialogResult{true, {Folder() + "/one.vaf", Folder() + "/two.htm"}, 0};
    });
    MessageBoxRecorder boxes;
    ASSERT_TRUE(RunCommand(frame_, ID_FILE_OPEN));
    // Opened twice because the second request differs from the first: it carries a default
    // extension, and the folder of the files just chosen.
    ASSERT_TRUE(RunCommand(frame_, ID_FILE_OPEN));
    SetFileDialogResponder(previous);

    ASSERT_EQ(requests.size(), 2u);
    const FileDialogRequest& first = requests[0];
    EXPECT_TRUE(first.open && first.multiple && first.mustExist);
    EXPECT_EQ(first.title, "Open");
    EXPECT_EQ(
        first.filters,
        QStringList({"Vessa Application Files (*.vaf)", "Vessa Application and Query Files (*.vaf *.qry)",
                     "Text Files (*.html *.htm *.htx *.txt *.css *.inc *.log *.xml *.XSL *.dtd "
                     "*.sql *.java)",
                     "Vessa Editor Projects (*.vep)", "All Files (*)"}));
    EXPECT_TRUE(first.defaultSuffix.isEmpty()) << "the first Open after start-up has no default extension";
    EXPECT_EQ(requests[1].defaultSuffix, "vaf");
    EXPECT_EQ(requests[1].selectedFilter, 0);
    // Both sides are made absolute, so a different spelling of the same folder does not matter.
    EXPECT_EQ(QDir(requests[1].folder).absolutePath(), QDir(Folder()).absolutePath());
    // Two dialogs with two files each, and each file ends in one message.
    EXPECT_EQ(boxes.texts.size(), 4) << "each chosen file is opened";
}

// Answers the Convert questions through the message-box layer, noting what each one offered.
class ConvertAnswers {
  public:
    // The responder holds this object by pointer and reads answer and applyToAll when a question
    // comes, so a test can change them between two questions. The destructor puts the previous
    // responder back.
    ConvertAnswers() {
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            captions << request.caption;
            texts << request.text;
            // One entry for each box: false both for a box without a check box and for one whose
            // check box is disabled.
            checkEnabled.push_back(request.check != nullptr && request.check->enabled);
            if (request.check != nullptr) request.check->checked = applyToAll;
            return answer;
        });
    }
    ~ConvertAnswers() { SetMessageBoxResponder(previous_); }

    int answer = IDYES;
    bool applyToAll = false;
    QStringList captions;
    QStringList texts;
    std::vector<bool> checkEnabled;

  private:
    MessageBoxResponder previous_;
};

TEST_F(AdminApplicationTest, ConvertAnswerIsSharedWhenAppliedToAll) {
    application_->Splash().Close();
    ConvertAnswers answers;
    answers.applyToAll = true;
    // The number is that of the files to be opened, and more than one makes the shared answer
    // possible. Resetting also forgets an answer remembered earlier.
    application_->ResetConvertAnswer(3);
    EXPECT_TRUE(application_->AskConvertOldDocument());
    EXPECT_TRUE(application_->AskConvertOldDocument()) << "remembered: not asked again";
    EXPECT_TRUE(application_->AskConvertOldDocument());
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(answers.captions[0], "Vessa Editor");
    EXPECT_EQ(answers.texts[0],
              "This is a Vessa 2.x query document. Do you want Vessa Editor to create a new "
              "3.0 application file with the same functionality?");
    EXPECT_TRUE(answers.checkEnabled[0]) << "several files: Apply to all is offered";

    // A No with Apply to all ticked is remembered as well.
    application_->ResetConvertAnswer(2);
    answers.answer = IDNO;
    EXPECT_FALSE(application_->AskConvertOldDocument());
    // From here a new question would be answered Yes, so the No below can only come from memory.
    answers.answer = IDYES;
    EXPECT_FALSE(application_->AskConvertOldDocument()) << "the remembered No";
    // One question after each of the two resets; the other calls were answered from memory.
    EXPECT_EQ(answers.texts.size(), 2);

    application_->ResetConvertAnswer(1);
    answers.applyToAll = false;
    answers.answer = IDNO;
    EXPECT_FALSE(application_->AskConvertOldDocument());
    EXPECT_FALSE(answers.checkEnabled.back()) << "one file: Apply to all is disabled";
    answers.answer = IDYES;
    EXPECT_TRUE(application_->AskConvertOldDocument()) << "not applied to all: asked again";
    // The two earlier questions and two more: with a single file and no shared answer, both calls
    // ask.
    EXPECT_EQ(answers.texts.size(), 4);
}

TEST_F(AdminApplicationTest, PreviousVersionDocumentOpensConvertedModifiedAndUnnamed) {
    application_->Splash().Close();
    QTemporaryDir folder;
    // The copy gets a name with a space and the old extension, which the title at the end depends
    // on.
    const QString path = folder.filePath("Old Query.qry");
    ASSERT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/convert/previous-shop.vaf", path));

    // Drops any remembered answer, so that the question really comes up, and once.
    application_->ResetConvertAnswer(1);
    ConvertAnswers answers;
    CWinQueryDocument document;
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_EQ(answers.texts.size(), 1) << "the question is asked once";
    ASSERT_NE(document.GetQueryDocument(), nullptr);
    document.SetPathName(path, false);  // as the framework does after a successful open
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(document.PathName().isEmpty()) << "the first save asks for a name";
    // The title is the old name without its extension and with an underscore for the space; the
    // star goes with the modified state checked above.
    EXPECT_EQ(document.Title(), "Old_Query *");
}

TEST_F(AdminApplicationTest, AboutBoxShowsTheVersion) {
    // The test sets its own version, so the result does not depend on how the test program was
    // built.
    QCoreApplication::setApplicationVersion("3.0.0");
    CAboutDlg about(frame_);
    EXPECT_EQ(about.VersionText(), "3.0.0");
    EXPECT_EQ(about.windowTitle(), "About Vessa Editor");
}

// The splash and the About box show the picture the program holds, whatever fonts and resolution the
// machine has: compared with Qt's own reading of it, away from the version label in the bottom row.
TEST_F(AdminApplicationTest, PictureDialogsShowTheProgramsPicture) {
    const QImage held(program_picture_xpm);
    ASSERT_EQ(held.size(), QSize(288, 378));
    // Both sides are brought to the same format first, because QImage counts images of different
    // formats as unequal even when they look the same.
    EXPECT_EQ(ProgramPicture().convertToFormat(QImage::Format_RGB32),
              held.convertToFormat(QImage::Format_RGB32));
    CAboutDlg about(frame_);
    // Takes the upper 300 of the 378 rows, which leaves out the part where the version label is
    // drawn over the picture.
    const QImage shown = about.grab(QRect(0, 0, 288, 300)).toImage().convertToFormat(QImage::Format_RGB32);
    // On a scaled display the grab would hold more pixels than were asked for, so the size is
    // checked before the pixels are.
    ASSERT_EQ(shown.size(), QSize(288, 300));
    EXPECT_EQ(shown, held.copy(0, 0, 288, 300).convertToFormat(QImage::Format_RGB32));
}

// Needs no started application: the version is set through a static function, and the report is
// built from the values handed in.
TEST(ExceptionReport, ReportHoldsTheLinesInOrder) {
    QCoreApplication::setApplicationVersion("3.0.0");
    QString report = BuildExceptionReport({0xC0000005, 0x1234, QString()});
    QStringList lines = report.split("\r\n");
    // Keeps the indexes up to 5 valid. The report ends with a line break, so the split also leaves
    // an empty last element.
    ASSERT_GE(lines.size(), 6);
    // Just the pair "\r\n" separates lines, so the single line feed inside the time text stays at
    // the end of the first one.
    EXPECT_TRUE(lines[0].startsWith("Date: ") && lines[0].endsWith("\n"))
        << "the time text keeps its line feed";
    EXPECT_EQ(lines[1], "Product: Vessa Editor");
    EXPECT_EQ(lines[2], "Version: 3.0.0");
    EXPECT_TRUE(lines[3].startsWith("Operating System: "));
    EXPECT_EQ(lines[4], "Unhandled exception: 0xc0000005");
    EXPECT_EQ(lines[5], "Address:0x1234");
    EXPECT_TRUE(report.endsWith("\r\n"));
    EXPECT_TRUE(BuildExceptionReport({1, 0, "bad_alloc"}).contains("Description: bad_alloc\r\n"));
}

}  // namespace
