#include "FindTestSupport.h"

#include <QLineEdit>

#include "editors/EditorChildFrames.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/HTMLView.h"
#include "editors/ReplaceDialog.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "platform/ModelText.h"

namespace {

using namespace find_control;

QString Property(CActionItem& item, int32_t id) {
    CText text;
    item.GetSpecification()->GetProperty(text, id, 0);
    return TextToString(text);
}

TEST_F(FindTest, ReplaceTakesGroupsAndFindsTheNextMatch) {
    CTextEditDocument* document = OpenText("dates.txt", "2024-05 and 2023-11");
    CTextEditWindow& editor = ViewOf(document).Editor();
    MessageBoxRecorder boxes;
    CReplaceDialog dialog;
    dialog.SetSearchScope(nullptr, &editor, document);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "([0-9]+)-([0-9]+)");
    SetText(dialog, kReplaceText, "\\2/\\1");
    Check(dialog, kRegularExpression);
    dialog.OnReplace();  // no match yet: finds
    EXPECT_EQ(Selected(editor), "2024-05");
    dialog.OnReplace();
    EXPECT_EQ(editor.text(), "05/2024 and 2023-11");
    EXPECT_EQ(Selected(editor), "2023-11");
    dialog.OnReplace();
    EXPECT_EQ(editor.text(), "05/2024 and 11/2023");
    EXPECT_EQ(boxes.texts, QStringList{"Finished searching for \"([0-9]+)-([0-9]+)\"."});
    EXPECT_TRUE(static_cast<QCheckBox*>(FindControl(&dialog, kStartAtTop))->isChecked());
    editor.undo();
    EXPECT_EQ(editor.text(), "05/2024 and 2023-11") << "each replacement is one undo step";
}

TEST_F(FindTest, ReplaceInAProjectTextThatRefusesChangesOnlyFinds) {
    const QString path = WriteFile("locked.txt", "ab ab");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    project_.Add(path, ProjectFileKind::TextFile);
    SetProjectFiles(&project_);
    MessageBoxRecorder boxes;
    CReplaceDialog dialog;
    dialog.SetSearchScope(nullptr, nullptr, nullptr);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "ab");
    SetText(dialog, kReplaceText, "X");
    dialog.OnFindNext();
    auto* view = dynamic_cast<CTextEditView*>(dialog.LastShownWindow());
    ASSERT_NE(view, nullptr);
    dialog.OnReplace();
    EXPECT_EQ(view->Editor().text(), "ab ab");
    EXPECT_EQ(view->Editor().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 3) << "went on finding";
}

TEST_F(FindTest, ReplaceAllInTheFileRewritesTheSpecificationsAndClearsEmptiedMarks) {
    CWinQueryDocument* shop = OpenShop();
    CActionsWindow* window = ActionsWindowOf(shop);
    CActionItem* welcome = ItemNamed(*window, "Welcome");
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(welcome->GetAttributeBits() & action_attribute::kResultsHtml);
    // The action's HTML window is open while its text is replaced.
    window->Tree().SelectOnly(welcome->GetTreeNode());
    shop->SetCurrentItem(welcome);
    shop->OnResultsHtml();
    auto* html = dynamic_cast<CMDIChildHTMLWnd*>(welcome->GetHtmlWindow());
    ASSERT_NE(html, nullptr);
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    CReplaceDialog dialog;
    dialog.SetSearchScope(nullptr, nullptr, shop);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "<p>.*</p>");
    Check(dialog, kRegularExpression);
    dialog.OnReplaceAll();
    EXPECT_EQ(boxes.texts.last(), "Replaced all occurrences.");
    EXPECT_EQ(Property(*welcome, action_property::kResultsHtml), "");
    EXPECT_FALSE(welcome->GetAttributeBits() & action_attribute::kResultsHtml);
    EXPECT_EQ(html->ActiveTabView()->EditCtrl().text(), "") << "the open window shows the new text";
    EXPECT_TRUE(shop->IsModified());

    boxes.texts.clear();
    SetText(dialog, kFindText, "Shop");
    SetText(dialog, kReplaceText, "Store");
    Check(dialog, kRegularExpression, false);
    dialog.OnReplaceAll();
    EXPECT_EQ(boxes.texts.first(),
              "Are you sure you want to replace all occurrences of 'Shop' with 'Store'?");
    CText title;
    window->GetQueryDocument()->GetTitle(title);
    EXPECT_EQ(TextToString(title), "Store");
}

TEST_F(FindTest, ReplaceAllOverTheProjectMakesEachReplacementOneUndoStepAndCountsOnlyWhatChanged) {
    const QString open = WriteFile("open.txt", "x-x-x");
    const QString locked = WriteFile("locked.txt", "x");
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    project_.Add(locked, ProjectFileKind::TextFile);
    SetProjectFiles(&project_);
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    CReplaceDialog dialog;
    dialog.SetSearchScope(nullptr, nullptr, nullptr);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "x");
    SetText(dialog, kReplaceText, "yy");
    dialog.OnReplaceAll();
    EXPECT_EQ(boxes.texts.last(), "Replaced 0 occurrence.") << "a file that refuses changes is not counted";
    FlushDeletes();
    EXPECT_EQ(OpenWindowCount(), 0);

    project_.Add(open, ProjectFileKind::TextFile);
    dialog.OnReplaceAll();
    EXPECT_EQ(boxes.texts.last(), "Replaced all occurrences.");
    FlushDeletes();
    ASSERT_EQ(OpenWindowCount(), 1) << "the changed file keeps its window";
    auto* view = FindOpenWindow<CTextEditView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Editor().text(), "yy-yy-yy");
    view->Editor().undo();
    EXPECT_EQ(view->Editor().text(), "yy-yy-x");
}

}  // namespace
