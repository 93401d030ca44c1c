/*
 * Tests the commands of the Help menu: the note shown before help, the topics that open pages, and
 * the links submenu built from shortcut files. The fixture points the program folder at the test's
 * own folder and replaces the desktop's opener with a responder that records targets, so a test
 * writes files, runs a command on the frame and checks the opened targets and recorded messages.
 * Two tests differ: one puts the real opener back in play to see its failures, and one reads the
 * help that the build delivers.
 */
#include "AppTestSupport.h"
#include "EventWaits.h"
#include "ProcessSwitches.h"
#include "platform/FileDialog.h"
#include "platform/Registry.h"
#include "shell/HelpInfoDialog.h"
#include "shell/OptionsGeneralPage.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace {

using namespace AppIds;
using namespace FrameCommandIds;

class HelpCommandsTest : public StartedAppTest {
  protected:
    void SetUp() override {
        StartedAppTest::SetUp();
        application_->Splash().Close();
        application_->SetProgramFolder(Folder());
        // The responder captures the fixture, so TearDown has to put the previous one back. Its
        // return value is the desktop's answer that the command sees, which lets a test make an
        // open fail.
        previousOpener_ = SetDesktopOpenResponder([this](const QString& target) {
            opened << target;
            return opensSucceed;
        });
    }
    void TearDown() override {
        SetDesktopOpenResponder(previousOpener_);
        StartedAppTest::TearDown();
    }
    // The name may contain folders, which are created first: "help/home.htm" makes the help folder
    // and then the file in it.
    QString MakeFile(const QString& name, const QByteArray& content) {
        QDir().mkpath(QFileInfo(Folder() + "/" + name).path());
        return WriteFile(name, content);
    }
    static void SetShowHelpDlg(uint32_t value) {
        // ASSERT macros return from the function they stand in, which therefore has to be void. A
        // failure here ends this helper but not the test that called it.
        HKEY key = nullptr;
        ASSERT_EQ(RegistryCreateKey(HKEY_CURRENT_USER, GeneralOptionsKeyPath(), KEY_WRITE, &key),
                  ERROR_SUCCESS);
        RegistrySetDword(key, LoadResourceString(ShellIds::IDS_REG_SHOW_HELP_DLG), value);
        RegistryCloseKey(key);
    }
    static uint32_t ShowHelpDlg() {
        HKEY key = nullptr;
        // 99 is a value that the tests do not store, so a missing options key can be told from a
        // stored 0 or 1.
        uint32_t value = 99;
        if (RegistryOpenKey(HKEY_CURRENT_USER, GeneralOptionsKeyPath(), KEY_READ, &key) != ERROR_SUCCESS)
            return value;
        RegistryQueryDword(key, LoadResourceString(ShellIds::IDS_REG_SHOW_HELP_DLG), &value);
        RegistryCloseKey(key);
        return value;
    }
    // Answers the Help Information note when it comes, ticking its box as asked; notes what it showed.
    void AnswerHelpInfo(bool ok, bool skip) {
        // This must be called before the command that brings up the note. The command blocks in
        // the modal dialog, and the dialog's own event loop is what then runs the timer.
        QTimer::singleShot(0, [this, ok, skip] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = dynamic_cast<CHelpInfoDialog*>(modal);
            // Some other modal window is closed, because the command would otherwise wait in it
            // without end. noteText then stays as it was, which the tests can notice.
            if (!dialog) {
                if (modal) modal->close();
                return;
            }
            noteText = dialog->TextControl()->toPlainText();
            dialog->SkipBox()->setChecked(skip);
            ok ? dialog->accept() : dialog->reject();
        });
    }
    // The links submenu of the main menu after a rebuild: (command, text) of each item.
    std::vector<std::pair<ResourceId, QString>> RebuiltLinks() {
        // The submenu is built into a copy, which leaves the menu in the resources as it was.
        std::vector<MenuItem> menu = *Resources::Instance().Menu(IDR_MAINFRAME);
        application_->BuildLinksMenu(menu);
        std::vector<std::pair<ResourceId, QString>> items;
        // The links submenu is the last entry of the last menu, so it is reached by position. A
        // change in the order of the Help menu would break this.
        for (const MenuItem& item : menu.back().children.back().children)
            items.emplace_back(item.command, item.text);
        return items;
    }

    QStringList opened;
    bool opensSucceed = true;
    QString noteText;
    MessageBoxRecorder messages_;

  private:
    DesktopOpenResponder previousOpener_;
};

TEST_F(HelpCommandsTest, NoteComesFirstUntilTheUserSkipsIt) {
    const QString home = MakeFile("help/home.htm", "<html></html>");
    SetShowHelpDlg(1);

    // The box is ticked but the note is cancelled: the tick must not count, so the stored value
    // stays 1.
    AnswerHelpInfo(false, true);
    EXPECT_TRUE(RunCommand(frame_, ID_HELP_HOME_PAGE));
    EXPECT_TRUE(noteText.contains("\"" + home + "\"")) << noteText.toStdString();
    EXPECT_TRUE(opened.isEmpty()) << "Cancel opens nothing";
    EXPECT_EQ(ShowHelpDlg(), 1u) << "and stores nothing";

    noteText.clear();
    // The same tick with OK opens the page and stores 0, which is what keeps the note away in the
    // third round.
    AnswerHelpInfo(true, true);
    EXPECT_TRUE(RunCommand(frame_, ID_HELP_HOME_PAGE));
    EXPECT_FALSE(noteText.isEmpty());
    EXPECT_EQ(opened, QStringList{home});
    EXPECT_EQ(ShowHelpDlg(), 0u);

    noteText.clear();
    AnswerHelpInfo(false, false);  // closes anything that would come
    EXPECT_TRUE(RunCommand(frame_, ID_HELP_HOME_PAGE));
    EXPECT_TRUE(noteText.isEmpty()) << "no note any more";
    EXPECT_EQ(opened, QStringList({home, home}));
    EXPECT_TRUE(messages_.texts.isEmpty());
    // No note came, so the last timer has not fired yet. It is run off here, where it finds no
    // dialog, instead of going off in a later event loop.
    QCoreApplication::processEvents();
}

TEST_F(HelpCommandsTest, ANewUsersSkipIsStored) {
    const QString home = MakeFile("help/home.htm", "<html></html>");
    // With no key stored the note must still appear, and accepting it with the tick has to create
    // the key, not just change a value.
    ASSERT_EQ(ShowHelpDlg(), 99u) << "no options key yet";
    AnswerHelpInfo(true, true);
    EXPECT_TRUE(RunCommand(frame_, ID_HELP_HOME_PAGE));
    EXPECT_EQ(ShowHelpDlg(), 0u);
}

TEST_F(HelpCommandsTest, TopicsNamePagesInTheHelpFolder) {
    SetShowHelpDlg(0);
    // An empty file will do, because the command hands the path to the desktop and the responder
    // does not look inside.
    const QString script = MakeFile("help/JavaScript/UserGuide/Index.htm", "");
    EXPECT_TRUE(RunCommand(frame_, ID_HELP_JAVASCRIPT));
    EXPECT_EQ(opened, QStringList{script});

    EXPECT_TRUE(RunCommand(frame_, ID_HELP_META_TAGS));
    EXPECT_EQ(opened.size(), 1) << "a missing page is not handed to the desktop";
    // The system's own text for the error is computed here instead of written out, since it can
    // differ between systems and languages.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    EXPECT_EQ(messages_.texts, QStringList{"Unable to display help. " + reason});

    MakeFile("help/metaff.htm", "");
    // Now the page exists and the desktop refuses it, so the message gives another reason than the
    // missing file above.
    opensSucceed = false;
    EXPECT_TRUE(RunCommand(frame_, ID_HELP_META_TAGS));
    EXPECT_EQ(
        messages_.texts.last(),
        "Unable to display help. No application is associated with the specified file for this operation.");
}

// The desktop's opener itself, found on a PATH of the test's own: one that ends with a failure status
// (no browser to hand the page to) and none at all. Either is told to the user with its reason.
TEST_F(HelpCommandsTest, AnOpenerThatFailsIsToldWithItsReason) {
    const struct {
        const char* opener;  // the script on PATH, or none
        const char* reason;
    } cases[] = {
        {"#!/bin/sh\nexit 3\n", "(xdg-open: status 3)"},
        {nullptr, "(xdg-open: "},
    };
    SetShowHelpDlg(0);
    MakeFile("help/home.htm", "<html></html>");
    // An empty responder takes the recording one out, so the command goes on to the desktop's real
    // opener. TearDown still restores the one from before the test.
    SetDesktopOpenResponder({});
    ScopedEnvironmentVariable path("PATH");
    for (const auto& each : cases) {
        // The loop variable is a reference, so its address minus the start of the array is the
        // index. That gives the folders bin0 and bin1, and the second stays empty so that no
        // opener is found on PATH.
        const QString bin = Folder() + "/bin" + QString::number(&each - cases);
        QDir().mkpath(bin);
        if (each.opener != nullptr) {
            const QString script = bin + "/xdg-open";
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(each.opener);
            file.close();
            // Without the execute permission the script could not be started, and the case would
            // show a start failure instead of status 3.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        setenv("PATH", QFile::encodeName(bin).constData(), 1);
        messages_.texts.clear();
        EXPECT_TRUE(RunCommand(frame_, ID_HELP_HOME_PAGE));
        // The opener runs as a process of its own and its failure can be reported after the
        // command has returned, so the message is waited for.
        EXPECT_TRUE(WaitFor([&] { return !messages_.texts.isEmpty(); })) << each.reason;
        const QString text = messages_.texts.value(0);
        EXPECT_TRUE(text.startsWith("Unable to display help. No application is associated")) << text.toStdString();
        EXPECT_TRUE(text.contains(each.reason)) << text.toStdString();
    }
}

TEST_F(HelpCommandsTest, LinksSubmenuListsAtMost26ShortcutsAndOpensTheirAddress) {
    // Thirty files are more than the submenu takes, so the last four, 26 to 29, must be left out.
    // Padding the numbers to two digits makes the order by name the same as the order by number.
    for (int index = 0; index < 30; ++index)
        MakeFile(QStringLiteral("links/Site %1.url").arg(index, 2, 10, QLatin1Char('0')),
                 QStringLiteral("[InternetShortcut]\r\nURL=https://example.com/%1\r\n").arg(index).toUtf8());
    MakeFile("links/notes.txt", "not a link");

    const auto items = RebuiltLinks();
    ASSERT_EQ(items.size(), 26u);
    for (size_t index = 0; index < items.size(); ++index) {
        EXPECT_EQ(items[index].first, ID_LINK_FIRST + index);
        EXPECT_EQ(items[index].second, QStringLiteral("Site %1").arg(index, 2, 10, QLatin1Char('0')));
    }
    // The command's offset from ID_LINK_FIRST is the index into the list: offset 3 is "Site 03",
    // whose address ends in an unpadded 3.
    EXPECT_TRUE(UpdateCommand(frame_, ID_LINK_FIRST + 3).Enabled());
    EXPECT_EQ(UpdateCommand(frame_, ID_LINK_FIRST + 3).Text(), "Site 03");
    EXPECT_TRUE(RunCommand(frame_, ID_LINK_FIRST + 3));
    EXPECT_EQ(opened, QStringList{"https://example.com/3"});

    // RebuiltLinks filled just a copy, so the frame is asked to refresh the menu that it really
    // shows.
    frame_->OnUpdateFrameMenu();
    EXPECT_EQ(frame_->DefaultMenu().back().children.back().children.size(), 26u)
        << "the shown menu lists them";

    ASSERT_TRUE(QDir(Folder() + "/links").removeRecursively());
    // The rebuild also replaces the list that the commands look their links up in. The old command
    // id is then disabled, and running it opens nothing more.
    EXPECT_TRUE(RebuiltLinks().empty());
    EXPECT_FALSE(UpdateCommand(frame_, ID_LINK_FIRST + 3).Enabled()) << "no stale entry";
    RunCommand(frame_, ID_LINK_FIRST + 3);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(HelpCommandsTest, LinksOpenOnlyWebAddresses) {
    MakeFile("links/Vendor Site.url", "[InternetShortcut]\nURL=https://vendor.example/\n");
    // This file is written second but sorted first, so it gets ID_LINK_FIRST. Its address is a
    // local file, which must end in a message and not reach the desktop.
    MakeFile("links/Local.url", "[InternetShortcut]\nURL=file:///bin/sh\n");
    const auto items = RebuiltLinks();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].second, "Local");
    EXPECT_EQ(items[1].second, "Vendor Site");

    EXPECT_TRUE(RunCommand(frame_, ID_LINK_FIRST));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages_.texts,
              QStringList{"Unable to display web link. The link file names no web address."});
    EXPECT_TRUE(RunCommand(frame_, ID_LINK_FIRST + 1));
    EXPECT_EQ(opened, QStringList{"https://vendor.example/"});

    // The submenu is not rebuilt here, so the entry is still listed. The link file is read when
    // the command runs, which is why its absence shows up only now.
    QFile::remove(Folder() + "/links/Vendor Site.url");
    EXPECT_TRUE(RunCommand(frame_, ID_LINK_FIRST + 1));
    EXPECT_EQ(messages_.texts.last(),
              "Unable to display web link. " + QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// The help and links the build puts beside the program: every topic the Help menu names opens its page,
// every page's links lead to pages and places that exist, and each link file names a web address.
TEST_F(HelpCommandsTest, ShippedHelpHasAPageForEveryTopicAndNoBrokenLink) {
    const QString program = qEnvironmentVariable("VESSA_PROGRAM_FOLDER");
    ASSERT_FALSE(program.isEmpty()) << "VESSA_PROGRAM_FOLDER names the build's program folder";
    application_->SetProgramFolder(program);
    SetShowHelpDlg(0);
    const ResourceId topics[] = {ID_HELP_HOME_PAGE, ID_HELP_INDEX,     ID_HELP_CONTENTS,
                                 ID_HELP_BASICS,    ID_HELP_ACTIONS,   ID_HELP_BUILDERS,
                                 ID_HELP_SETTINGS,  ID_HELP_META_TAGS, ID_HELP_CONFIGURATION_VARIABLES,
                                 ID_HELP_JAVASCRIPT};
    for (ResourceId topic : topics) EXPECT_TRUE(RunCommand(frame_, topic));
    // One target for each topic shows that none was skipped. From here on the opened list doubles
    // as the list of pages to check.
    EXPECT_EQ(opened.size(), qsizetype(std::size(topics)));
    EXPECT_TRUE(messages_.texts.isEmpty()) << messages_.texts.join('\n').toStdString();

    // The first group is the file and the second the anchor with its '#': "a.htm#x" gives "a.htm"
    // and "#x", while "#x" alone leaves the first group empty. A colon is not allowed in the file
    // part, so addresses with a scheme such as https: do not match and are passed over.
    const QRegularExpression href(QStringLiteral("href=\"([^\"#:]*)(#[^\"]*)?\""));
    // Links are followed one step: a linked file must open and hold the anchor, but its own links
    // are checked only if a topic opens that page too.
    for (const QString& page : opened) {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& link : href.globalMatch(text)) {
            // A link with no file part points into the page itself. Others are resolved against
            // the folder of the page and not the program folder.
            const QString target =
                link.captured(1).isEmpty() ? page : QFileInfo(page).dir().filePath(link.captured(1));
            QFile linked(target);
            ASSERT_TRUE(linked.open(QIODevice::ReadOnly))
                << page.toStdString() << " -> " << target.toStdString();
            // This drops the '#'. A link without an anchor gives an empty string, and then it is
            // enough that the file opens.
            const QString anchor = link.captured(2).mid(1);
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(QString::fromUtf8(linked.readAll()).contains("id=\"" + anchor + "\""))
                    << page.toStdString() << " -> " << link.captured(0).toStdString();
            }
        }
    }
    const auto links = RebuiltLinks();
    // With no links at all the loops below would check nothing and the test would still pass.
    ASSERT_FALSE(links.empty());
    // The list still holds the help pages, which would upset both the count and the check of the
    // addresses.
    opened.clear();
    for (const auto& link : links) EXPECT_TRUE(RunCommand(frame_, link.first));
    EXPECT_EQ(opened.size(), qsizetype(links.size()));
    for (const QString& address : opened)
        EXPECT_TRUE(address.startsWith("https://")) << address.toStdString();
}

}  // namespace
