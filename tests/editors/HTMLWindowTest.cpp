#include "shell/AppTestSupport.h"

#include "EditWindowTestSupport.h"
#include "Fixtures.h"

#include <QTabWidget>

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionsWindow.h"
#include "editors/EditorChildFrames.h"
#include "editors/EditorWindows.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/HTMLView.h"
#include "foundation/Text.h"
#include "model/QuerySpecification.h"
#include "platform/DocTemplate.h"
#include "platform/MdiFrameWindow.h"
#include "shell/DocTemplates.h"
#include "shell/PropertiesBar.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

namespace {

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
    void TearDown() override {
        MessageBoxRecorder discard;
        StartedAppTest::TearDown();
        RemoveEditorWindows();
        SetApplicationFileViewFactory(nullptr);
    }
    CActionItem* Item(const QString& name) const {
        for (IActionItem* item : window_->GetActionItems())
            if (item->GetName() == name) return dynamic_cast<CActionItem*>(item);
        return nullptr;
    }
    CMDIChildHTMLWnd* OpenHtml(CActionItem* item, int32_t pageId) {
        GetActionWindowServices()->OpenHtmlWindow(pageId, document_, item);
        return dynamic_cast<CMDIChildHTMLWnd*>(item->GetHtmlWindow());
    }
    static QString AttributesShown(CActionItem* item) {
        return item->GetTreeNode()->text(CActionTreeCtrl::kAttributesColumn);
    }

    CWinQueryDocument* document_ = nullptr;
    CActionsWindow* window_ = nullptr;
};

TEST_F(HTMLWindowTest, AResultsHtmlWithCrLineEndsShowsAsLinesAndIsStoredBackUnchanged) {
    CActionItem* lookup = Item(QStringLiteral("Lookup"));
    ASSERT_NE(lookup, nullptr);
    const QByteArray stored = StoredText(lookup, html_page::kResults);
    ASSERT_EQ(stored, QByteArray("<p>a</p>\r<@ARG name>\r"));
    CMDIChildHTMLWnd* frame = OpenHtml(lookup, html_page::kResults);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(TabTitles(frame->Tabs()), (QStringList{QStringLiteral("Results"), QStringLiteral("Error")}));
    EXPECT_FALSE(frame->Tabs().tabIcon(1).isNull());
    CHTMLEditCtrl& results = frame->TabView(0)->EditCtrl();
    EXPECT_EQ(results.lines(), 3);
    EXPECT_EQ(results.text(1), QStringLiteral("<@ARG name>\r\n"));
    EXPECT_EQ(frame->TabView(1)->EditCtrl().text(), QStringLiteral("Oops"));
    EXPECT_FALSE(document_->IsModified());

    frame->StoreAllPages();
    EXPECT_EQ(StoredText(lookup, html_page::kResults), stored);
    EXPECT_FALSE(document_->IsModified());
}

TEST_F(HTMLWindowTest, TheResultsMarkAndTheFilesModifiedStateFollowEveryEdit) {
    CActionItem* lookup = Item(QStringLiteral("Lookup"));
    ASSERT_NE(lookup, nullptr);
    ASSERT_TRUE(lookup->GetAttributeBits() & 1);
    CMDIChildHTMLWnd* frame = OpenHtml(lookup, html_page::kResults);
    ASSERT_NE(frame, nullptr);
    CHTMLEditCtrl& results = frame->TabView(0)->EditCtrl();

    results.selectAll();
    results.EditDelete();
    EXPECT_FALSE(lookup->GetAttributeBits() & 1);
    EXPECT_EQ(AttributesShown(lookup), QString::number(lookup->GetAttributeBits()));
    EXPECT_TRUE(document_->IsModified());

    document_->SetModifiedFlag(false);
    Type(&results, QStringLiteral("x"));
    EXPECT_TRUE(lookup->GetAttributeBits() & 1);
    EXPECT_EQ(AttributesShown(lookup), QString::number(lookup->GetAttributeBits()));
    EXPECT_TRUE(document_->IsModified());

    // Overtyping keeps the length: the change is reported all the same.
    document_->SetModifiedFlag(false);
    results.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 1L);
    Type(&results, QStringLiteral("y"));
    EXPECT_EQ(results.text(), QStringLiteral("y"));
    EXPECT_TRUE(document_->IsModified());

    // Closing the window stores its texts, and the action forgets it.
    SendCloseMessage(frame);
    FlushDeletes();
    EXPECT_EQ(lookup->GetHtmlWindow(), nullptr);
    EXPECT_EQ(StoredText(lookup, html_page::kResults), QByteArray("y"));
}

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
    header.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(header.length()));
    Type(&header, QStringLiteral("!"));
    frame->ShowPage(5011);
    EXPECT_EQ(frame->TabView(0)->EditCtrl().text(), QStringLiteral("list header"));
    EXPECT_EQ(frame->TabView(1)->EditCtrl().text(), QStringLiteral("list footer"));
    EXPECT_EQ(TabsEnabled(tabs), (QList<bool>{true, true, false, false, false}));
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_TRUE(frame->GetActiveDocument()->Title().endsWith(QStringLiteral("Finder : Record List : HTML")));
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
    ASSERT_FALSE(frame_->IsPropertiesBarVisible());
    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_VIEW_PROPERTIES));
    EXPECT_TRUE(frame_->IsPropertiesBarVisible());
    EXPECT_EQ(frame_->PropertiesDialog()->Title(), LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
    EXPECT_EQ(lookupFrame->ActionPage()->GetObject(), lookup);
    lookupFrame->OnProperties();
    EXPECT_TRUE(frame_->IsPropertiesBarVisible()) << "a visible bar stays";

    CMDIChildHTMLWnd* finderFrame = OpenHtml(finder, html_page::kSearchPageSet);
    ASSERT_NE(finderFrame, nullptr);
    EXPECT_EQ(document_->GetCurrentItem(), finder);
    MainMdiFrame()->MDIActivate(lookupFrame);
    EXPECT_EQ(document_->GetCurrentItem(), lookup);
    EXPECT_EQ(lookupFrame->ActionPage()->GetObject(), lookup);
    lookupFrame->Tabs().setCurrentIndex(1);
    EXPECT_EQ(document_->GetCurrentItem(), lookup) << "every tab edits the same action";
}

}  // namespace
