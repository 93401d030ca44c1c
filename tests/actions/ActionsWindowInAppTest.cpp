#include "ShopInAppTest.h"
#include "shell/HeldWrites.h"
#include "OpenQuestion.h"
#include "shell/AppTestSupport.h"

#include "actions/resources/ActionIds.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/Bars.h"
#include "platform/Clipboard.h"
#include "platform/DocTemplate.h"
#include "platform/MdiChildFrame.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/ActionTreeDoubles.h"
#include "shell/DataSourceBrowserDouble.h"
#include "shell/DocTemplates.h"
#include "shell/PropertiesBar.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIcons.h"
#include "shell/resources/AppIds.h"
#include "shell/services/FindServices.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDevice>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <functional>

namespace {

// The program with shop.vaf opened in its actions window.
class ActionsWindowInAppTest : public ShopInAppTest {
  protected:
    QStringList ShownPages() const {
        CPropertyDlgSheet& sheet = frame_->PropertiesDialog()->Sheet();
        QStringList captions;
        for (int index = 0; index < sheet.PageCount(); ++index) captions << sheet.GetPage(index)->Caption();
        return captions;
    }
    void Select(QTreeWidgetItem* node) {
        window_->Tree().SelectOnly(node);
        window_->RefreshPropertiesBar();
    }

    void FocusTree() {
        QApplication::setActiveWindow(frame_);
        window_->Tree().setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &window_->Tree(); }));
    }
    CActionItem* FirstItemOfType(int32_t type) const {
        for (IActionItem* item : window_->GetActionItems())
            if (item->GetActionType() == type) return dynamic_cast<CActionItem*>(item);
        return nullptr;
    }
    bool Enabled(CommandId id) const { return UpdateCommand(frame_, id).Enabled(); }
};

TEST_F(ActionsWindowInAppTest, PropertiesBarFollowsTheSelectionAndLosesThePagesWithTheWindow) {
    CActionTreeCtrl& tree = window_->Tree();
    Select(tree.RootNode());
    EXPECT_TRUE(ShownPages().isEmpty() || ShownPages().size() == 1);  // hidden bar: nothing changes

    frame_->ShowPropertiesBar(true);
    Select(tree.RootNode());
    EXPECT_EQ(ShownPages().size(), 3);
    EXPECT_EQ(frame_->PropertiesDialog()->Title(),
              LoadResourceString(AppIds::IDS_APPLICATION_FILE_PROPERTIES));

    QTreeWidgetItem* welcome = tree.RootNode()->child(0);  // a Results action: no data source
    Select(welcome);
    EXPECT_EQ(ShownPages().size(), 1);
    EXPECT_EQ(frame_->PropertiesDialog()->Title(), LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));

    tree.selectAll();
    window_->RefreshPropertiesBar();
    const QStringList defaultPage = ShownPages();
    EXPECT_EQ(defaultPage.size(), 1);

    Select(tree.RootNode());
    document_->OnCloseDocument();  // the window and its pages go; the bar keeps none of them
    FlushDeletes();
    EXPECT_EQ(ShownPages(), defaultPage);
}

// Alt+Enter in the tree is the Properties shortcut, not Enter: the tree leaves it to the command, which
// shows the pages of what is selected now and hides the bar again the second time.
TEST_F(ActionsWindowInAppTest, PropertiesShortcutFromTheTreeShowsTheSelectionsPages) {
    FocusTree();
    CActionTreeCtrl& tree = window_->Tree();
    tree.SelectOnly(tree.RootNode()->child(0));
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Return, Qt::AltModifier);
    shortcut.ignore();
    QApplication::sendEvent(&tree, &shortcut);
    EXPECT_FALSE(shortcut.isAccepted());

    ASSERT_FALSE(frame_->IsPropertiesBarVisible());
    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_VIEW_PROPERTIES));
    ASSERT_TRUE(frame_->IsPropertiesBarVisible());
    EXPECT_EQ(frame_->PropertiesDialog()->Title(), LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
    EXPECT_EQ(ShownPages().size(), 1);
    const QRect menu(frame_->menuBar()->mapToGlobal(QPoint(0, 0)), frame_->menuBar()->size());
    EXPECT_GT(frame_->PropertiesBar()->frameGeometry().top(), menu.bottom()) << "never over the menus";

    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_VIEW_PROPERTIES));
    EXPECT_FALSE(frame_->IsPropertiesBarVisible());
    tree.SelectOnly(tree.RootNode());
    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_VIEW_PROPERTIES));
    EXPECT_EQ(ShownPages().size(), 3) << "the file's pages, not the action's seen before";
}

// A message box closed with Escape gives the program's window back its focus: the edit commands follow the
// tree's selection at once, not only after the next click.
TEST_F(ActionsWindowInAppTest, EditCommandsFollowTheSelectionOnceAMessageBoxClosesWithEscape) {
    FocusTree();
    CActionTreeCtrl& tree = window_->Tree();
    tree.SelectOnly(tree.RootNode()->child(0));
    QAction* copy = frame_->Commands().Action(AppIds::ID_EDIT_COPY);
    ASSERT_NE(copy, nullptr);
    frame_->Commands().UpdateAll();
    ASSERT_TRUE(copy->isEnabled());

    QTimer::singleShot(0, [] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        if (QWidget* box = QApplication::activeModalWidget()) QApplication::sendEvent(box, &escape);
    });
    AskFor(&tree, QStringLiteral("Go on?"), MB_YESNOCANCEL);
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &tree && copy->isEnabled(); }));
}

TEST_F(ActionsWindowInAppTest, EditCommandsFollowTheSelectionOnceAMenuClosesWithEscape) {
    FocusTree();
    CActionTreeCtrl& tree = window_->Tree();
    tree.SelectOnly(tree.RootNode()->child(0));
    QAction* copy = frame_->Commands().Action(AppIds::ID_EDIT_COPY);
    ASSERT_NE(copy, nullptr);
    QTimer::singleShot(0, [] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        if (QWidget* menu = QApplication::activePopupWidget()) QApplication::sendEvent(menu, &escape);
    });
    QMenu menu;
    menu.addAction(QStringLiteral("Properties"));
    menu.exec(tree.mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &tree && copy->isEnabled(); }));
}

TEST_F(ActionsWindowInAppTest, TheMainWindowAndItsChildWindowsCarryTheProgramsIcon) {
    const QImage program = ProgramIcon().pixmap(32).toImage();
    EXPECT_EQ(frame_->windowIcon().pixmap(32).toImage(), program);
    ASSERT_NE(window_->ParentFrame(), nullptr);
    EXPECT_EQ(window_->ParentFrame()->windowIcon().pixmap(32).toImage(), program);
}

// Another program changes the file; the user answers Yes to the reload question, renames an action and
// saves: the file then holds both the outside change and the rename.
TEST_F(ActionsWindowInAppTest, ReloadedFileTakesLaterEditsIntoItsSave) {
    auto* document = QueryDocument();
    ASSERT_NE(document, nullptr);
    const std::string path = QFile::encodeName(document->PathName()).toStdString();
    {
        TQueryDocument outside;
        ASSERT_EQ(ReadDocument(outside, ReadFileBytes(path)), 0);
        outside.SetTitle(CText("Changed outside"));
        ASSERT_EQ(outside.SaveApplicationFile(CText(path.c_str()), false), 0);
    }
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    ASSERT_TRUE(window_->CheckForOutsideChange());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !document->IsReading(); }));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(window_->GetQueryDocument(), document->GetQueryDocument());
    EXPECT_FALSE(document->IsModified());

    CActionTreeCtrl& tree = window_->Tree();
    tree.SelectOnly(tree.RootNode()->child(0));
    ASSERT_TRUE(tree.RenameSelected("Greeting"));
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_TRUE(AllWritesEnded());

    TQueryDocument reopened;
    ASSERT_EQ(ReadDocument(reopened, ReadFileBytes(path)), 0);
    CText title;
    reopened.GetTitle(title);
    EXPECT_STREQ(title.GetText(), "Changed outside");
    EXPECT_NE(reopened.FindNodeByName(CText("Greeting"), nullptr), EndNode());
    EXPECT_EQ(reopened.FindNodeByName(CText("Welcome"), nullptr), EndNode());
}

// Each action of the file as it was read, deleted with Ctrl+Delete and brought back by Undo, returns to its
// place: the file saved afterwards holds the same bytes.
TEST_F(ActionsWindowInAppTest, CtrlDeleteThenUndoSavesTheSameFile) {
    auto* document = QueryDocument();
    ASSERT_NE(document, nullptr);
    const std::string path = QFile::encodeName(document->PathName()).toStdString();
    CActionTreeCtrl& tree = window_->Tree();
    // Undo shows what it brings back: with every action shown already, no expanded state changes.
    tree.ExpandSubtree(tree.RootNode(), true);
    document->SetModified(true);
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_TRUE(AllWritesEnded());
    const Bytes saved = ReadFileBytes(path);
    QStringList names;
    for (QTreeWidgetItemIterator it(tree.RootNode()->child(0)); *it != nullptr; ++it) names << (*it)->text(0);
    ASSERT_GT(names.size(), 3);
    MessageBoxRecorder boxes;
    for (const QString& name : names) {
        // The save handed the document's tree to its write: the tree goes back first, as it was saved.
        ASSERT_TRUE(window_->UpdateDocumentFromTree());
        window_->ReloadTree();  // as read: no action knows the sibling before it yet
        tree.SelectOnly(tree.FindNodeByName(name));
        tree.DeleteWithoutQuestion();  // what Ctrl+Delete does
        ASSERT_EQ(tree.FindNodeByName(name), nullptr) << name.toStdString();
        ASSERT_TRUE(tree.Undo());
        ASSERT_TRUE(document->DoFileSave());
        EXPECT_TRUE(AllWritesEnded());
        EXPECT_TRUE(ReadFileBytes(path) == saved) << name.toStdString();
    }
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(ActionsWindowInAppTest, ATreeThatCannotBeWrittenBackLeavesTheFileAndTheDocumentModified) {
    auto* document = QueryDocument();
    ASSERT_NE(document, nullptr);
    const QString path = document->PathName();
    const Bytes before = ReadFileBytes(QFile::encodeName(path).toStdString());
    window_->SetFileComment("an edit the user keeps");
    ASSERT_TRUE(document->IsModified());
    window_->Tree().RootItem()->RemoveLastContainer();  // the top-level actions now name no parent above them

    MessageBoxRecorder boxes;
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(ReadFileBytes(QFile::encodeName(path).toStdString()) == before);
    EXPECT_EQ(
        boxes.texts,
        QStringList{
            LoadResourceString(AppFileIds::IDS_SAVE_TREE_NOT_WRITTEN).arg(QDir::toNativeSeparators(path))});
    CText comment;
    document->GetQueryDocument()->GetComment(comment);
    EXPECT_STREQ(comment.GetText(), "an edit the user keeps");
    document->SetModified(false);  // closing the program asks nothing then
}

// A notice a file gives about itself belongs to the file's window: closing the window closes the notice,
// and the command ends without touching the closed file.
TEST_F(ActionsWindowInAppTest, AFilesNoticeAboutItselfClosesWithItsWindow) {
    const struct {
        const char* notice;
        std::function<bool(CWinQueryDocument&)> command;
    } cases[] = {
        {"a failed save",
         [&](CWinQueryDocument& file) { return file.DoSave(Folder() + "/missing/shop.vaf", false); }},
        {"a change to a read-only file",
         [](CWinQueryDocument& file) {
             QFile::setPermissions(file.PathName(), QFileDevice::ReadOwner);
             return file.RememberFileStatus(QString()) && file.CanModify(false, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        if (document_ == nullptr) OpenShop();
        auto* document = QueryDocument();
        ASSERT_NE(document, nullptr);
        const QPointer<MdiChildFrame> frame(document->FirstFrame());
        ASSERT_FALSE(frame.isNull());
        bool closedWithWindow = false;
        CloseWindowUnderNextDialog(frame.data(), closedWithWindow);
        EXPECT_FALSE(c.command(*document));
        document_ = nullptr;
        EXPECT_TRUE(frame.isNull());
        EXPECT_TRUE(closedWithWindow);
    }
}

// The tree's context menu: Delete asks, and the file's window closes under the question. The command runs
// after the menu has gone, and the menu goes once, with the window.
TEST_F(ActionsWindowInAppTest, AContextMenuCommandMeetsItsWindowClosedUnderItsQuestion) {
    FocusTree();
    QTreeWidgetItem* first = window_->Tree().RootNode()->child(0);
    ASSERT_NE(first, nullptr);
    Select(first);
    const QPointer<MdiChildFrame> frame(document_->FirstFrame());
    ASSERT_FALSE(frame.isNull());
    ChooseInNextMenu(AppIds::ID_EDIT_CLEAR);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), window_->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window_, &event);
    // The window system gives the program's window back its activation once the menu has gone; the
    // offscreen platform leaves that to the program.
    QApplication::setActiveWindow(frame_);
    bool closedWithWindow = false;
    CloseWindowUnderNextDialog(frame.data(), closedWithWindow);
    EXPECT_TRUE(WaitFor([&] { return frame.isNull(); })) << "no question opened";
    document_ = nullptr;
    EXPECT_TRUE(closedWithWindow);
}

// The first action inside another action, below the root.
QTreeWidgetItem* FirstNestedNode(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (child->childCount() > 0) return child->child(0);
    }
    return nullptr;
}

TEST_F(ActionsWindowInAppTest, TreeEditsMarkTheTitleAndTheAncestorsOnlyWhenTheyChangeTheFile) {
    CActionTreeCtrl& tree = window_->Tree();
    auto* document = QueryDocument();
    ASSERT_NE(document, nullptr);
    QApplication::setActiveWindow(frame_);
    tree.setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &tree; }));
    QTreeWidgetItem* nested = FirstNestedNode(tree.RootNode());
    ASSERT_NE(nested, nullptr);
    CActionItem* container = CActionTreeCtrl::ItemOf(nested->parent());
    ASSERT_NE(container, nullptr);
    container->changed = 0;

    MessageBoxRecorder boxes;  // answers No
    tree.SelectOnly(nested);
    document->SetCurrentItem(CActionTreeCtrl::ItemOf(nested));
    tree.OnEditCommand(AppIds::ID_EDIT_CLEAR);
    EXPECT_EQ(boxes.texts.size(), 1);          // the question was asked and answered No
    tree.OnEditCommand(AppIds::ID_EDIT_UNDO);  // nothing to undo
    ASSERT_TRUE(SetClipboardText("plain text"));
    tree.OnEditCommand(AppIds::ID_EDIT_PASTE);  // no actions on the clipboard
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->Title().endsWith(" *"));
    EXPECT_EQ(container->changed, 0);
    EXPECT_EQ(FirstNestedNode(tree.RootNode()), nested);  // still in the tree

    // A comment edited in the tree reaches the document the way every tree edit does.
    tree.RefreshComment(nested);
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(document->Title().endsWith(" *"));
    EXPECT_EQ(container->changed, 1);
    document->SetModified(false);  // the program closes without asking to save
}

TEST_F(ActionsWindowInAppTest, OpeningAnActionWhoseEditorIsNotProvidedNamesItsType) {
    CActionItem* results = FirstItemOfType(action_type::kResults);
    ASSERT_NE(results, nullptr);
    MessageBoxRecorder boxes;
    window_->OpenAction(results);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(results->GetName())) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("cannot open a Results Action yet")) << boxes.texts[0].toStdString();
}

TEST_F(ActionsWindowInAppTest, OpensAtItsOwnSize) {
    MdiChildFrame* frame = window_->ParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), IsLargeFontMode() ? QSize(468, 456) : QSize(375, 365));
}

TEST_F(ActionsWindowInAppTest, WindowMenuOffersCascadeAndTheOpenWindows) {
    QMenu* windowMenu = nullptr;
    for (QAction* title : frame_->menuBar()->actions())
        if (title->text() == "&Window") windowMenu = title->menu();
    ASSERT_NE(windowMenu, nullptr);
    emit windowMenu->aboutToShow();
    QStringList items;
    for (const QAction* action : windowMenu->actions())
        items << (action->isSeparator() ? QString("-") : action->text() + (action->isChecked() ? " *" : ""));
    EXPECT_EQ(items, (QStringList{"&Cascade", "-", "&1 " + document_->Title() + " *"}));
    emit windowMenu->aboutToShow();  // filled again, not twice
    EXPECT_EQ(windowMenu->actions().size(), 3);
}

// The file closes while the tree or its window asks a question (the closing runs in the question's event
// loop, as a close from elsewhere would); the command that asked ends without touching the window.
TEST_F(ActionsWindowInAppTest, AFileClosedWhileTheTreeAsksEndsTheCommand) {
    using Tree = CActionTreeCtrl;
    const struct {
        const char* question;
        int closeAt;  // the box, counted from 1, whose showing closes the file; the others are answered
        int answer;
        std::function<void(Tree&)> ask;
    } cases[] = {
        {"delete the selection?", 1, IDYES,
         [this](Tree& tree) {
             FocusTree();
             tree.SelectOnly(tree.RootNode()->child(0));
             tree.OnEditCommand(AppIds::ID_EDIT_CLEAR);
         }},
        {"a Branch aims at the deleted action", 2, IDYES,
         [this](Tree& tree) {
             CActionItem* jump = AddAction(*window_, action_type::kBranch, "Jump");
             QTreeWidgetItem* target = tree.RootNode()->child(0);
             dynamic_cast<TBranchSpecification*>(jump->GetSpecification())->DestinationAction() =
                 CText(target->text(0).toUtf8().constData());
             FocusTree();
             tree.SelectOnly(target);
             tree.OnEditCommand(AppIds::ID_EDIT_CLEAR);
         }},
        {"a forced rename to a taken name", 1, IDOK,
         [](Tree& tree) {
             tree.SelectOnly(tree.RootNode()->child(0));
             tree.BeginRename();
             tree.LabelEditor().setText(tree.RootNode()->child(1)->text(0));
             tree.EndRename(1);
             QCoreApplication::processEvents();
         }},
        {"reload the file changed on disk?", 1, IDYES,
         [this](Tree&) {
             QFile file(document_->PathName());
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("!");
             file.close();
             window_->OnActivateView(true, window_, nullptr);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.question);
        if (document_ == nullptr) OpenShop();
        const QPointer<CActionsWindow> window(window_);
        int asked = 0;
        const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
            if (++asked == row.closeAt) {
                document_->SetModifiedFlag(false);
                document_->OnCloseDocument();
                document_ = nullptr;
                RunEventsWhileAsking();
            }
            return row.answer;
        });
        row.ask(window_->Tree());
        SetMessageBoxResponder(previous);
        FlushDeletes();
        EXPECT_EQ(asked, row.closeAt);
        EXPECT_TRUE(window.isNull());
    }
}

}  // namespace
