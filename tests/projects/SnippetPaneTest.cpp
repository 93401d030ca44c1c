/*
 * Exercises the snippet tree, its drag and drop, its property pages and the New Snippet dialog,
 * first on a pane of its own and then inside the started program. The stand-alone tests put files
 * into a temporary profile, build the pane over them, act through commands, label edits or drops,
 * and compare both the tree and the disk afterwards. The program tests register their window
 * factories before the start and follow a snippet through its editor window, including saves that
 * finish after the call that asked for them. The last group opens HTML windows of actions and
 * checks which columns the tree offers. Disk state has to be ready before a pane is built, and
 * tree items are looked up again after changes that may replace them.
 */
#include "shell/AppTestSupport.h"
#include "shell/HeldWrites.h"

#include "Fixtures.h"

#include "actions/ActionItem.h"
#include "actions/ActionsWindow.h"
#include "controls/RecordFields.h"
#include "editors/EditorChildFrames.h"
#include "editors/EditorWindows.h"
#include "editors/HTMLView.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "editors/TextSplitterWnd.h"
#include "model/specs/SearchSpecification.h"
#include "platform/Bars.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "projects/NewSnippetDialog.h"
#include "projects/SnippetPane.h"
#include "projects/SnippetProperties.h"
#include "projects/SnippetView.h"
#include "projects/SnippetViewDropTarget.h"
#include "projects/resources/SnippetIds.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

using namespace SnippetIds;

namespace {

// A file that cannot be opened gives empty bytes, just as an empty file does. Comparing the result
// with a non-empty text therefore also proves that the file exists.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the first-column texts of the direct children in tree order, so comparisons check the
// sorting as well as the content. The parent is dereferenced without a test and must not be null.
QStringList ChildTexts(QTreeWidgetItem* parent) {
    QStringList texts;
    for (int index = 0; index < parent->childCount(); ++index) texts << parent->child(index)->text(0);
    return texts;
}

// A pane of its own, shown, over a temporary profile folder.
class SnippetPaneTest : public IsolatedUserTest {
  protected:
    // The folders and files are written before the pane is constructed, because the tests expect
    // them in the tree without asking for a refresh. Web is made first since opening a file for
    // writing does not create its folder.
    void SetUp() override {
        IsolatedUserTest::SetUp();
        root_ = Folder() + "/vessa3/";
        QDir().mkpath(root_ + "My Snippets/Web");
        // The byte A5 marks the place that receives the editor's selection when a snippet is
        // inserted, as the insert test further down shows. In the literal, the hex escape ends at
        // the "<"; a following hex digit such as "b" would be read as part of the escape.
        WriteSnippet("My Snippets/Header.txt", "<HEAD>\xA5</HEAD>");
        WriteSnippet("My Snippets/Web/Footer.htm", "</BODY>");
        pane_ = std::make_unique<CSnippetPane>();
        pane_->resize(400, 900);
        pane_->show();
    }
    // Undoes SetUp in reverse: the pane goes while the profile it was built over is still set up.
    void TearDown() override {
        pane_.reset();
        IsolatedUserTest::TearDown();
    }
    // The path is relative to the profile folder, and its directory must already exist. A failed
    // ASSERT leaves only this helper, so the calling test carries on. A pane that already exists
    // is not told of the new file.
    void WriteSnippet(const QString& relative, const QByteArray& text) {
        QFile file(root_ + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    CSnippetView& View() { return pane_->View(); }
    QTreeWidgetItem* My() { return View().MySnippetsItem(); }
    // Finds a tree item by its folder's path below the profile, which is written with a trailing
    // slash, and its displayed name, which for a snippet is the file name without its extension.
    // For example, ("My Snippets/Web/", "Footer") finds Footer.htm. The result is null when either
    // the folder or the child is not in the tree.
    QTreeWidgetItem* Item(const QString& folderRelative, const QString& name) {
        QTreeWidgetItem* folder = View().FindFolderItem(root_ + folderRelative);
        return folder ? View().FindChild(folder, name) : nullptr;
    }
    // Walks the whole tree for items titled with the category's resource string and returns the
    // first child of that name. A title that matches without having the child does not end the
    // search.
    QTreeWidgetItem* Standard(int32_t categoryId, const QString& name) {
        for (QTreeWidgetItemIterator it(&View()); *it; ++it)
            if ((*it)->text(0) == LoadResourceString(ResourceId(categoryId)))
                if (QTreeWidgetItem* child = View().FindChild(*it, name)) return child;
        return nullptr;
    }
    // Replaces the selection with the given items, opening the tree down to each one. A null item
    // fails the test and ends this helper early, leaving the items before it selected.
    void Select(std::initializer_list<QTreeWidgetItem*> items) {
        View().ClearSelection(0);
        for (QTreeWidgetItem* item : items) {
            ASSERT_NE(item, nullptr);
            View().ExpandToItem(item);
            item->setSelected(true);
        }
    }
    // Drops the data on the item as a drag would, with the keys held.
    bool Drop(QTreeWidgetItem* target, QMimeData* data, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // Expanding and scrolling come before the point is computed, because visualItemRect gives
        // an empty rectangle for an item inside a collapsed parent and viewport coordinates that
        // change with scrolling.
        View().ExpandToItem(target);
        View().scrollToItem(target);
        const QPoint point = View().visualItemRect(target).center();
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, keys);
        // The application delivers drops only inside a running drag: the event goes to the drop target.
        View().DropTarget()->HandleDragEvent(&drop);
        // The event holds only a pointer to the data, so the data is freed after the handler has
        // returned. Callers hand over ownership and need a new object for each drop.
        delete data;
        return drop.isAccepted();
    }
    // Asks which action a drop at this item would have, without performing it. It deletes the data
    // just as Drop does, so judging and then dropping takes two data objects.
    Qt::DropAction Judge(QTreeWidgetItem* target, QMimeData* data,
                         Qt::KeyboardModifiers keys = Qt::NoModifier) {
        View().ExpandToItem(target);
        View().scrollToItem(target);
        const Qt::DropAction effect =
            View().DropTarget()->OnDragOver(data, keys, View().visualItemRect(target).center());
        delete data;
        return effect;
    }

    // Ends with a slash, so that paths are built by plain joining.
    QString root_;
    std::unique_ptr<CSnippetPane> pane_;
    // Texts add up over the whole test, so comparing the full list also shows that no other box
    // appeared. Its answer field decides how questions are answered.
    MessageBoxRecorder boxes_;
};

TEST_F(SnippetPaneTest, TreeShowsEverySourceAndAnswersTheBuilders) {
    QStringList top;
    for (int index = 0; index < View().topLevelItemCount(); ++index)
        top << View().topLevelItem(index)->text(0);
    EXPECT_EQ(top, QStringList({"Builder Snippets", "Column Snippets", "Configuration Variables",
                                "My Snippets", "Standard Snippets"}));
    // Folders come before snippets: Web stands ahead of Header although H sorts before W.
    EXPECT_EQ(ChildTexts(My()), QStringList({"Web", "Header"}));
    EXPECT_NE(Standard(2091, "Path of Parent Directory"), nullptr);
    EXPECT_NE(Standard(2107, "Add_Subtract Days to_from Date"), nullptr);
    EXPECT_EQ(ChildTexts(View().FindFolderItem(SearchTemplatesFolder(root_))).size(), 10);
    // A preset value shows that a failed lookup leaves the caller's buffer as it was.
    QByteArray text = "unchanged";
    EXPECT_FALSE(pane_->GetSnippetText(6000, text));
    EXPECT_EQ(text, "unchanged");
    ASSERT_TRUE(pane_->GetSnippetText(6404, text));
    EXPECT_FALSE(text.contains('\n'));

    // The tree shows each column text as given, while the snippet behind it is a tag: the single
    // quotes of 'name' become the double quotes around the tag's argument.
    pane_->FillColumnSnippets({"orders.id", "'name'"});
    ASSERT_EQ(ChildTexts(View().ColumnSnippetsItem()), QStringList({"orders.id", "'name'"}));
    EXPECT_EQ(CSnippetView::SnippetOf(View().ColumnSnippetsItem()->child(1))->GetText(),
              "<@COLUMN \"name\">");
    pane_->ClearColumnSnippets();
    EXPECT_EQ(View().ColumnSnippetsItem()->childCount(), 0);
}

// Three rounds under the same parent must give Untitled, Untitled1 and Untitled2: the first name
// has no number and counting starts at 1.
TEST_F(SnippetPaneTest, NewFoldersAreNumberedAndOpenForRenaming) {
    for (int round = 0; round < 3; ++round) {
        // My Snippets is selected again in each round, so that every command starts from the same
        // parent and the folders end up as siblings instead of nested.
        Select({My()});
        ASSERT_TRUE(RunCommand(&View(), AppIds::ID_SNIPPET_NEW_FOLDER));
        EXPECT_TRUE(View().IsLabelEditing());
    }
    for (const char* name : {"Untitled", "Untitled1", "Untitled2"})
        EXPECT_TRUE(QFileInfo(root_ + "My Snippets/" + name).isDir()) << name;
    // The new folders are sorted in among the other folders, and the snippet Header still comes
    // last.
    EXPECT_EQ(ChildTexts(My()), QStringList({"Untitled", "Untitled1", "Untitled2", "Web", "Header"}));
}

TEST_F(SnippetPaneTest, RenamingReplacesForbiddenCharactersAndRefusesTakenNames) {
    // Only the difference in the beep count is tested, so beeps from before this point do not
    // matter.
    const int beeps = MessageBeepCount();
    // The colon becomes an underscore with a single beep, and the file keeps its extension:
    // Header.txt turns into x_y.txt with its content unchanged.
    View().OnEndLabelEdit(Item("My Snippets/", "Header"), "x:y");
    EXPECT_EQ(MessageBeepCount() - beeps, 1);
    EXPECT_TRUE(QFile::exists(root_ + "My Snippets/x_y.txt"));
    EXPECT_FALSE(QFile::exists(root_ + "My Snippets/Header.txt"));
    ASSERT_NE(Item("My Snippets/", "x_y"), nullptr);
    EXPECT_EQ(CSnippetView::SnippetOf(Item("My Snippets/", "x_y"))->GetText(), "<HEAD>\xA5</HEAD>");

    // Web is a folder here, while the snippet's file would be Web.txt. The two would not collide
    // on disk, so the refusal shows that folders and snippets share one set of names within a
    // parent.
    View().OnEndLabelEdit(Item("My Snippets/", "x_y"), "Web");
    EXPECT_EQ(boxes_.texts, QStringList({LoadResourceString(IDS_NAME_IN_USE)}));
    // A typed folder name never leads out of its folder.
    View().OnEndLabelEdit(Item("My Snippets/", "Web"), "..");
    // Finding "Web" again relies on the attempt with ".." having left the folder's name alone.
    // This time only the slash is replaced, so "../Out" becomes the single name ".._Out" and the
    // folder stays inside My Snippets.
    View().OnEndLabelEdit(Item("My Snippets/", "Web"), "../Out");
    EXPECT_FALSE(QFileInfo::exists(root_ + "Out"));
    EXPECT_TRUE(QFileInfo(root_ + "My Snippets/.._Out").isDir());
    // The renamed folder still holds its snippet in the tree.
    EXPECT_EQ(ChildTexts(Item("My Snippets/", ".._Out")), QStringList({"Footer"}));
}

TEST_F(SnippetPaneTest, DeletingAFolderWithOneOfItsSnippetsDeletesTheSnippetOnce) {
    // Deleting asks for confirmation, and without a yes nothing would be removed.
    boxes_.answer = IDYES;
    // The selection overlaps: removing Web already takes Footer with it. The command must not
    // handle Footer a second time, nor report a failure for the folder.
    Select({Item("My Snippets/", "Web"), Item("My Snippets/Web/", "Footer")});
    ASSERT_TRUE(UpdateCommand(&View(), ID_SNIPPET_DELETE).Enabled());
    ASSERT_TRUE(RunCommand(&View(), ID_SNIPPET_DELETE));
    EXPECT_FALSE(QFileInfo::exists(root_ + "My Snippets/Web"));
    EXPECT_EQ(ChildTexts(My()), QStringList({"Header"}));
    EXPECT_FALSE(boxes_.texts.contains(LoadResourceString(IDS_CANNOT_DELETE_FOLDER)));
}

// Renaming and deleting are refused for a standard snippet, a builder snippet, the configuration
// variables and the My Snippets root itself. Editing follows a different rule: the builder snippet
// may be edited although it cannot be renamed or deleted, while the standard one may not.
TEST_F(SnippetPaneTest, OnlyTheUsersItemsAreRenamedOrDeleted) {
    QTreeWidgetItem* builder =
        View().FindChild(View().FindFolderItem(SearchTemplatesFolder(root_)), "Form Footer");
    for (QTreeWidgetItem* item :
         {Standard(2092, "Purge Variable"), builder, View().ConfigurationItem(), My()}) {
        Select({item});
        EXPECT_FALSE(UpdateCommand(&View(), ID_SNIPPET_DELETE).Enabled()) << item->text(0).toStdString();
        EXPECT_FALSE(UpdateCommand(&View(), AppIds::ID_RENAME_ACTION).Enabled())
            << item->text(0).toStdString();
        // The tree's own label editing is checked apart from the command, since it is a second way
        // to start a rename.
        EXPECT_FALSE(View().OnBeginLabelEdit(item));
    }
    Select({builder});
    EXPECT_TRUE(UpdateCommand(&View(), ID_SNIPPET_EDIT).Enabled());
    Select({Standard(2092, "Purge Variable")});
    EXPECT_FALSE(UpdateCommand(&View(), ID_SNIPPET_EDIT).Enabled());
}

TEST_F(SnippetPaneTest, ToolTipsStopAt77Characters) {
    // Exactly 77 characters is the longest text shown whole, with no dots added.
    const QByteArray exact(77, 'a');
    QTreeWidgetItem* item = View().CreateSnippetFile(root_ + "My Snippets/", "Tip", exact);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(View().ToolTipText(item), QString(exact));
    // With 76 letters, a two-byte line break and two more letters the text has 80 bytes. The tip
    // keeps the 76 letters and ends in a space and three dots, so neither the line break nor "cd"
    // appears in it.
    CSnippetView::SnippetOf(item)->SetText(QByteArray(76, 'b') + "\r\ncd");
    EXPECT_EQ(View().ToolTipText(item), QString(QByteArray(76, 'b')) + " ...");
}

TEST_F(SnippetPaneTest, PropertyPagesShowBuiltInItems) {
    CSnippetProperties& page = *View().SnippetPage();
    page.SetSnippet(*CSnippetView::SnippetOf(Standard(2091, "Path of Parent Directory")));
    EXPECT_EQ(page.location, "Built In");
    EXPECT_EQ(page.size, "14 bytes");
    CSnippetFolderProperties& folder = *View().FolderPage();
    // An empty path is what makes the page say "Built In"; a folder with a path shows that path
    // unchanged, trailing slash included.
    folder.SetFolder("Variables", QString());
    EXPECT_EQ(folder.location, "Built In");
    folder.SetFolder("Web", root_ + "My Snippets/Web/");
    EXPECT_EQ(folder.location, root_ + "My Snippets/Web/");
}

// ---- dragging and dropping ----

TEST_F(SnippetPaneTest, DraggedSnippetsAreCopiedOrMovedIntoUserFolders) {
    QTreeWidgetItem* web = Item("My Snippets/", "Web");
    Select({Standard(2092, "Purge Variable")});
    // Dragging a standard snippet copies it: the user's folder gets a file named after the snippet
    // with .txt added, and the standard item stays in the tree.
    ASSERT_TRUE(Drop(web, View().DragData(View().GetFirstSelectedItem())));
    EXPECT_EQ(ReadAll(root_ + "My Snippets/Web/Purge Variable.txt"), "<@PURGE NAME=\"\xA5\" SCOPE=\"\">");
    EXPECT_NE(Standard(2092, "Purge Variable"), nullptr);

    // A user's snippet moves; with Ctrl it is copied, and a clash takes the next free name.
    Select({Item("My Snippets/", "Header")});
    // Drag data is built once for the judgement and again for the drop, because each helper
    // deletes what it is given.
    EXPECT_EQ(Judge(web, View().DragData(View().GetFirstSelectedItem()), Qt::ControlModifier),
              Qt::CopyAction);
    ASSERT_TRUE(Drop(web, View().DragData(View().GetFirstSelectedItem()), Qt::ControlModifier));
    EXPECT_TRUE(QFile::exists(root_ + "My Snippets/Header.txt"));
    Select({Item("My Snippets/", "Header")});
    // The earlier copy already took the name Header in Web, so the moved original arrives as
    // Header1.txt and its old file is gone.
    ASSERT_TRUE(Drop(Item("My Snippets/", "Web"), View().DragData(View().GetFirstSelectedItem())));
    EXPECT_FALSE(QFile::exists(root_ + "My Snippets/Header.txt"));
    EXPECT_EQ(ReadAll(root_ + "My Snippets/Web/Header1.txt"), "<HEAD>\xA5</HEAD>");
    EXPECT_EQ(ChildTexts(Item("My Snippets/", "Web")),
              QStringList({"Footer", "Header", "Header1", "Purge Variable"}));
}

TEST_F(SnippetPaneTest, FoldersNeverGoIntoThemselves) {
    QDir().mkpath(root_ + "My Snippets/Web/Inner/Deep");
    // The pane is rebuilt so that its tree includes the folders just made on disk. Item pointers
    // taken from the old pane would dangle after this assignment, which is why the items are
    // looked up below.
    pane_ = std::make_unique<CSnippetPane>();
    pane_->resize(400, 900);
    pane_->show();
    QTreeWidgetItem* web = Item("My Snippets/", "Web");
    Select({web});
    QTreeWidgetItem* inner = Item("My Snippets/Web/", "Inner");
    QTreeWidgetItem* deep = Item("My Snippets/Web/Inner/", "Deep");
    // Covers the folder itself, its child, its grandchild and the parent it already lies in. The
    // first three would put the folder inside itself, and the last would change nothing.
    for (QTreeWidgetItem* target : {web, inner, deep, My()}) {
        Select({web});
        EXPECT_EQ(Judge(target, View().DragData(web)), Qt::IgnoreAction) << target->text(0).toStdString();
        Select({web});
        EXPECT_FALSE(Drop(target, View().DragData(web)));
    }
    EXPECT_TRUE(QFileInfo(root_ + "My Snippets/Web/Inner/Deep").isDir());
    EXPECT_FALSE(QFileInfo::exists(root_ + "My Snippets/Web/Inner/Deep/Web"));

    // Moving a folder beside it works and reads it again from its new place.
    Select({Item("My Snippets/Web/", "Inner")});
    // The target is made on disk and then added to the tree by hand, as the pane was built before
    // the folder existed.
    QDir().mkpath(root_ + "My Snippets/Other");
    QTreeWidgetItem* other = View().AddFolderItem("Other", root_ + "My Snippets/Other/", My());
    ASSERT_TRUE(Drop(other, View().DragData(Item("My Snippets/Web/", "Inner"))));
    EXPECT_TRUE(QFileInfo(root_ + "My Snippets/Other/Inner/Deep").isDir());
    // The nested folder must appear under the moved item too, not only on disk.
    EXPECT_EQ(ChildTexts(Item("My Snippets/Other/", "Inner")), QStringList({"Deep"}));
}

TEST_F(SnippetPaneTest, LargeSnippetSurvivesAMove) {
    QByteArray big(40000, 'x');
    // A different last byte at index 39999 makes a lost or shifted tail visible, which a run of
    // equal bytes would show only by its length.
    big[39999] = 'z';
    WriteSnippet("My Snippets/Big.txt", big);
    pane_ = std::make_unique<CSnippetPane>();
    pane_->resize(400, 900);
    pane_->show();
    Select({Item("My Snippets/", "Big")});
    ASSERT_TRUE(Drop(Item("My Snippets/", "Web"), View().DragData(Item("My Snippets/", "Big"))));
    EXPECT_EQ(ReadAll(root_ + "My Snippets/Web/Big.txt"), big);
    EXPECT_FALSE(QFile::exists(root_ + "My Snippets/Big.txt"));
}

TEST_F(SnippetPaneTest, TextFromAnotherProgramBecomesAnUntitledSnippetToName) {
    auto* data = new QMimeData;
    data->setText("<P>dropped</P>");
    // Judge frees its argument, so a throwaway object is built in place and the real data is kept
    // for the drop.
    EXPECT_EQ(Judge(My(),
                    [&] {
                        auto* copy = new QMimeData;
                        copy->setText("x");
                        return copy;
                    }()),
              Qt::CopyAction);
    ASSERT_TRUE(Drop(My(), data));
    // Dropped plain text has no name of its own, so it is stored as Untitled.txt and its item is
    // left selected with the label open for typing.
    EXPECT_EQ(ReadAll(root_ + "My Snippets/Untitled.txt"), "<P>dropped</P>");
    EXPECT_TRUE(View().IsLabelEditing());
    EXPECT_EQ(View().GetFirstSelectedItem(), Item("My Snippets/", "Untitled"));
    // Not on a built-in folder.
    auto* refused = new QMimeData;
    refused->setText("x");
    EXPECT_FALSE(Drop(View().StandardSnippetsItem(), refused));
}

// ---- the New Snippet dialog ----

TEST_F(SnippetPaneTest, NewSnippetDialogRefusesForbiddenCharactersAndTakenNames) {
    CNewSnippetDialog dialog(root_, &View(), QString());
    // Called directly because this test does not show the dialog; the name field and the folder
    // tree are used only after it.
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.NameEdit()->text(), "Untitled");
    QLineEdit* edit = dialog.NameEdit();
    edit->setFocus();
    // With the caret in the middle of the word, a refused key that moved it or replaced any text
    // would be noticed.
    edit->setCursorPosition(3);
    const int beeps = MessageBeepCount();
    QKeyEvent slash(QEvent::KeyPress, Qt::Key_Slash, Qt::NoModifier, "/");
    QApplication::sendEvent(edit, &slash);
    EXPECT_EQ(MessageBeepCount() - beeps, 1);
    EXPECT_EQ(edit->text(), "Untitled");
    EXPECT_EQ(edit->cursorPosition(), 3);

    // Setting the text directly bypasses the key handling tested above. Footer is free in My
    // Snippets but taken in Web, so the clash depends on the folder chosen next.
    edit->setText("Footer");
    QTreeWidgetItem* webItem = dialog.FolderTree()->topLevelItem(0)->child(0);
    ASSERT_EQ(webItem->text(0), "Web");
    dialog.FolderTree()->setCurrentItem(webItem);
    dialog.accept();
    EXPECT_EQ(boxes_.texts, QStringList({LoadResourceString(IDS_NAME_IN_USE)}));
    // Zero is the result of a dialog that has not been accepted. The refused accept() leaves it
    // open, so a corrected name can be tried on the same object.
    EXPECT_EQ(dialog.result(), 0);
    edit->setText("Fresh");
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.GetFolderPath(), root_ + "My Snippets/Web/");
    EXPECT_EQ(dialog.GetName(), "Fresh");
}

// The dialog opens with the proposed name selected in its focused field: typing replaces it.
TEST_F(SnippetPaneTest, NewSnippetDialogOpensWithTheProposedNameSelectedForTyping) {
    CNewSnippetDialog dialog(root_, &View(), QString());
    dialog.show();
    QLineEdit* edit = dialog.NameEdit();
    // Focus arrives through the event loop after show(), so events are processed until the field
    // has it. The selection is checked only then.
    ASSERT_TRUE(ProcessEventsUntil([&] { return edit->hasFocus(); })) << "the name field takes the focus";
    EXPECT_EQ(edit->selectedText(), "Untitled");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "H");
    QApplication::sendEvent(edit, &key);
    EXPECT_EQ(edit->text(), "H");
    dialog.reject();
}

// ---- in the running program ----

class SnippetsInAppTest : public StartedAppTest {
  protected:
    void SetUp() override {
        // The factories are registered before Start(), so that the program can use them when it
        // builds its windows. The isolated profile is set up directly, not through StartedAppTest,
        // so that the snippet folder can be made before the program runs.
        InstallEditorWindows();
        SetWorkspaceTreeFactory(WorkspaceTreeKind::Snippets, MakeSnippetPane);
        IsolatedUserTest::SetUp();
        QDir().mkpath(Folder() + "/vessa3/My Snippets");
        Start();
    }
    void TearDown() override {
        // Catches message boxes raised while the program closes, so that none of them waits for a
        // user. The factories are removed only after the program has ended.
        MessageBoxRecorder discard;
        StartedAppTest::TearDown();
        SetWorkspaceTreeFactory(WorkspaceTreeKind::Snippets, {});
        RemoveEditorWindows();
    }
    // The cast result is used without a test, so the program must be running with a snippet pane.
    CSnippetView& View() { return dynamic_cast<CSnippetPane*>(application_->GetSnippetView())->View(); }

    // A snippet "Note" holding "saved" in a new folder WebN under My Snippets, beside an empty folder OtherN,
    // opened in its window (view null when any step failed).
    struct OpenedSnippet {
        // Folder names only, not paths; callers put them between the My Snippets path and the file
        // name.
        QString web, other;
        QTreeWidgetItem* webItem = nullptr;
        QTreeWidgetItem* otherItem = nullptr;
        QTreeWidgetItem* item = nullptr;
        CTextEditView* view = nullptr;
    };
    OpenedSnippet OpenSnippetBesideAFolder(const QString& folder, int number) {
        // The number keeps repeated calls within one test apart: call 2 works in Web2 and Other2.
        // Only the names are set here, so each early return below leaves view null, which is what
        // callers check.
        OpenedSnippet opened{QStringLiteral("Web%1").arg(number), QStringLiteral("Other%1").arg(number)};
        if (!QDir().mkpath(folder + opened.web) || !QDir().mkpath(folder + opened.other)) return opened;
        opened.webItem = View().AddFolderItem(opened.web, folder + opened.web + "/", View().MySnippetsItem());
        opened.otherItem =
            View().AddFolderItem(opened.other, folder + opened.other + "/", View().MySnippetsItem());
        opened.item = View().CreateSnippetFile(folder + opened.web + "/", "Note", "saved");
        if (!opened.webItem || !opened.otherItem || !opened.item) return opened;
        View().OpenSnippet(opened.item);
        // GetOpenView is asked after OpenSnippet has run; a view of another kind also ends up as
        // null here.
        opened.view = dynamic_cast<CTextEditView*>(CSnippetView::SnippetOf(opened.item)->GetOpenView());
        return opened;
    }
};

TEST_F(SnippetsInAppTest, InsertPutsTheSelectedSnippetsOverTheEditorsSelection) {
    ASSERT_NE(application_->GetSnippetView(), nullptr);
    const QString folder = Folder() + "/vessa3/My Snippets/";
    QTreeWidgetItem* bold = View().CreateSnippetFile(folder, "Bold", "<B>\xA5</B>");
    QTreeWidgetItem* cell = View().CreateSnippetFile(folder, "Cell", "[\xA5]");
    ASSERT_TRUE(bold && cell);

    const QString path = WriteFile("page.html", "hello");
    auto* document = dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(path));
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = dynamic_cast<CTextEditView*>(document->Views().first())->Editor();
    editor.selectAll();
    View().ClearSelection(0);
    bold->setSelected(true);
    cell->setSelected(true);
    ASSERT_TRUE(UpdateCommand(&View(), AppIds::ID_EDIT_INSERT).Enabled());
    ASSERT_TRUE(RunCommand(&View(), AppIds::ID_EDIT_INSERT));
    // Both snippets are filled from the selection as it was before the command: each A5 becomes
    // "hello", and the two results are joined in tree order with nothing between them. Filling the
    // second from the changed text would give something else.
    EXPECT_EQ(editor.text(), "<B>hello</B>[hello]");
}

TEST_F(SnippetsInAppTest, OpenedSnippetTakesTheSavedText) {
    const QString folder = Folder() + "/vessa3/My Snippets/";
    QTreeWidgetItem* item = View().CreateSnippetFile(folder, "Note", "first");
    ASSERT_NE(item, nullptr);
    View().OpenSnippet(item);
    CSnippet* snippet = CSnippetView::SnippetOf(item);
    auto* view = dynamic_cast<CTextEditView*>(snippet->GetOpenView());
    ASSERT_NE(view, nullptr);
    // The title is built from the folder and the snippet name, not from the file path.
    EXPECT_EQ(view->GetDocument()->Title(), "My Snippets : Note");
    view->Editor().setText("second");
    ASSERT_TRUE(view->GetTextDocument()->DoFileSave());
    // The write can still be running when DoFileSave returns. The snippet's text and the file are
    // compared only once it has ended.
    ASSERT_TRUE(WritesEnded(*view->GetTextDocument()));
    EXPECT_EQ(snippet->GetText(), "second");
    EXPECT_EQ(ReadAll(folder + "Note.txt"), "second");
    // Deleting the snippet closes its window.
    View().ClearSelection(0);
    item->setSelected(true);
    View().DeleteSelected();
    EXPECT_FALSE(QFile::exists(folder + "Note.txt"));
    EXPECT_EQ(View().FindChild(View().MySnippetsItem(), "Note"), nullptr);
}

TEST_F(SnippetsInAppTest, AnOpenSnippetMovesWithTheEditsItsWindowShows) {
    const QString folder = Folder() + "/vessa3/My Snippets/";
    QTreeWidgetItem* item = View().CreateSnippetFile(folder, "Note", "saved");
    ASSERT_TRUE(QDir().mkpath(folder + "Web"));
    QTreeWidgetItem* web = View().AddFolderItem("Web", folder + "Web/", View().MySnippetsItem());
    ASSERT_TRUE(item && web);
    View().OpenSnippet(item);
    auto* view = dynamic_cast<CTextEditView*>(CSnippetView::SnippetOf(item)->GetOpenView());
    ASSERT_NE(view, nullptr);
    view->Editor().selectAll();
    view->Editor().replaceSelectedText("edited, not saved");
    // The target folder is the first argument and the snippet the second. The move must write what
    // the editor holds, not the "saved" text from the disk.
    ASSERT_NE(View().MoveSnippetItem(web, item), nullptr);
    EXPECT_EQ(ReadAll(folder + "Web/Note.txt"), "edited, not saved");
    EXPECT_FALSE(QFile::exists(folder + "Note.txt"));
}

// Renaming an open snippet, or renaming or moving its folder, keeps its window open on it at its new path:
// the unsaved edit saves there, and nothing is left at the old one.
TEST_F(SnippetsInAppTest, AnOpenSnippetsWindowFollowsItsRenamedOrMovedFile) {
    const QString folder = Folder() + "/vessa3/My Snippets/";
    enum Change { kRenameSnippet, kRenameFolder, kMoveFolder };
    // The three cases run in the same program and share My Snippets, so the running number gives
    // each its own folders.
    const struct {
        Change change;
        const char* newPath;  // below My Snippets; %1 tells the cases' folders apart
    } cases[] = {{kRenameSnippet, "Web%1/Renamed.txt"},
                 {kRenameFolder, "Site%1/Note.txt"},
                 {kMoveFolder, "Other%1/Web%1/Note.txt"}};
    int number = 0;
    for (const auto& each : cases) {
        ++number;
        // One arg() call replaces every %1, so case 3 becomes Other3/Web3/Note.txt.
        const QString newPath = folder + QString::fromLatin1(each.newPath).arg(number);
        SCOPED_TRACE(newPath.toStdString());
        OpenedSnippet opened = OpenSnippetBesideAFolder(folder, number);
        const QString& web = opened.web;
        QTreeWidgetItem *webItem = opened.webItem, *otherItem = opened.otherItem, *item = opened.item;
        CTextEditView* view = opened.view;
        ASSERT_NE(view, nullptr);
        view->Editor().selectAll();
        view->Editor().replaceSelectedText("edited");
        if (each.change == kRenameSnippet) {
            ASSERT_TRUE(View().RenameSnippetItem(item, "Renamed"));
        }
        if (each.change == kRenameFolder) {
            ASSERT_TRUE(View().RenameFolderItem(webItem, QStringLiteral("Site%1").arg(number)));
        }
        if (each.change == kMoveFolder) {
            ASSERT_NE(View().MoveFolderItem(otherItem, webItem), nullptr);
        }
        // Runs the pending deferred deletions first, so that a window about to close would already
        // be gone when the check is made.
        FlushDeletes();
        ASSERT_FALSE(view->GetDocument()->Views().isEmpty()) << "the window stays open";
        // The document must already know the new path, because the save that follows writes to the
        // path it holds.
        EXPECT_EQ(view->GetDocument()->PathName(), newPath);
        ASSERT_TRUE(view->GetTextDocument()->DoFileSave());
        ASSERT_TRUE(WritesEnded(*view->GetDocument()));
        EXPECT_EQ(ReadAll(newPath), "edited");
        EXPECT_FALSE(QFile::exists(folder + web + "/Note.txt"));
        // Closes the document so that the next case starts without this window.
        view->GetDocument()->OnCloseDocument();
        FlushDeletes();
    }
}

// A snippet may go while its window's save is being written, also when the pane it was opened in has been
// joined away: the write still ends, nothing after it reaches the snippet that is gone, and a window bound
// to the snippet's successor keeps its edit and saves it into the successor.
TEST_F(SnippetsInAppTest, ASnippetGoingWhileItsWindowWritesLeavesItsWindowNothingOfIt) {
    const QString folder = Folder() + "/vessa3/My Snippets/";
    enum Route { kDeleteSnippet, kDeleteFolder, kMoveFolder, kDeleteAfterItsPaneJoined };
    // Deleting only the snippet leaves its folder, so the held write can still put its text there.
    // Deleting or moving the folder takes away the directory the write was aimed at, so nothing is
    // found at the old path.
    const struct {
        Route route;
        bool written;  // whether the write put the text in the file it was asked for
    } cases[] = {{kDeleteSnippet, true},
                 {kDeleteFolder, false},
                 {kMoveFolder, false},
                 {kDeleteAfterItsPaneJoined, true}};
    MessageBoxRecorder boxes;
    int number = 0;
    for (const auto& each : cases) {
        ++number;
        SCOPED_TRACE(number);
        OpenedSnippet opened = OpenSnippetBesideAFolder(folder, number);
        const QString &web = opened.web, &other = opened.other;
        QTreeWidgetItem *webItem = opened.webItem, *otherItem = opened.otherItem, *item = opened.item;
        CTextEditView* view = opened.view;
        ASSERT_NE(view, nullptr);
        // Turns null when the document is destroyed, so its end can be tested without touching a
        // dead object.
        const QPointer<CTextEditDocument> document(view->GetTextDocument());
        if (each.route == kDeleteAfterItsPaneJoined) {
            // Splitting and then deleting the first row removes the pane the snippet was opened
            // in, while the document lives on in the other one. The view is fetched again because
            // the old pointer belonged to the removed pane.
            CTextSplitterWnd* splitter = dynamic_cast<CMDIChildTextEditWnd&>(*view->ParentFrame()).Splitter();
            splitter->SplitRow();
            splitter->DeleteRow(0);
            view = dynamic_cast<CTextEditView*>(splitter->Pane(0, 0));
            ASSERT_NE(view, nullptr);
        }
        view->Editor().setText("edited");
        // Has to exist before the save starts, or the write could finish before the snippet is
        // removed. AwaitWrite then makes sure that the write has really begun.
        HeldWrites held;
        ASSERT_TRUE(document->DoFileSave());
        ASSERT_TRUE(held.AwaitWrite());
        View().ClearSelection(0);
        // Yes confirms the deletions below. Afterwards the answer is set to no, so that later
        // questions are declined.
        boxes.answer = IDYES;
        if (each.route == kDeleteFolder) {
            webItem->setSelected(true);
            View().DeleteSelected();
        } else if (each.route == kMoveFolder) {
            ASSERT_NE(View().MoveFolderItem(otherItem, webItem), nullptr);
        } else {
            item->setSelected(true);
            View().DeleteSelected();
        }
        boxes.answer = IDNO;
        held.Release();
        // Waits for all writes instead of asking the document, which may be gone by now.
        ASSERT_TRUE(AllWritesEnded());
        FlushDeletes();
        // A missing file reads as empty and so counts as not written.
        EXPECT_EQ(ReadAll(folder + web + "/Note.txt") == "edited", each.written);
        if (each.route != kMoveFolder) {
            EXPECT_EQ(document, nullptr) << "the window closes once its write has ended";
            continue;
        }
        // The move gives the snippet a new item and object, so it is found by its new path; the
        // old item pointer must not be used any more.
        QTreeWidgetItem* moved = View().FindSnippetItem(folder + other + "/" + web + "/Note.txt");
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetBoundObject(), CSnippetView::SnippetOf(moved));
        // A second save proves that the window kept its edit through the failed write and that the
        // text now reaches the successor.
        ASSERT_TRUE(document->DoFileSave());
        ASSERT_TRUE(WritesEnded(*document));
        EXPECT_EQ(CSnippetView::SnippetOf(moved)->GetText(), "edited");
        document->OnCloseDocument();
        FlushDeletes();
    }
}

// The command is sent to the main frame instead of the tree, with nothing selected by the test,
// and the folder still lands directly in My Snippets.
TEST_F(SnippetsInAppTest, MainFrameMakesFoldersInTheSnippetTree) {
    ASSERT_TRUE(UpdateCommand(frame_, AppIds::ID_SNIPPET_NEW_FOLDER).Enabled());
    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_SNIPPET_NEW_FOLDER));
    EXPECT_TRUE(QFileInfo(Folder() + "/vessa3/My Snippets/Untitled").isDir());
}

// The new folder is made where the user sees it: a hidden Workspace bar shows, with the Snippets tab enabled.
TEST_F(SnippetsInAppTest, NewFolderBringsTheSnippetsTabForward) {
    CWorkspaceWnd* workspace = frame_->Workspace();
    ASSERT_NE(workspace, nullptr);
    workspace->EnableTab(WorkspaceTreeKind::Snippets, false);
    frame_->WorkspaceBar()->hide();
    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_SNIPPET_NEW_FOLDER));
    // isHidden() reports the bar's own state, so the check does not depend on whether the main
    // window is visible.
    EXPECT_FALSE(frame_->WorkspaceBar()->isHidden());
    EXPECT_TRUE(workspace->Tabs()->IsTabEnabled(workspace->Tabs()->currentIndex()));
}

// The HTML windows of an application file with a Search and a Delete action, both with select lists.
class ColumnSnippetsTest : public SnippetsInAppTest {
  protected:
    void SetUp() override {
        // The view factory must be in place before the base SetUp starts the program, since the
        // document opened below needs a CActionsWindow as its first view.
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        SnippetsInAppTest::SetUp();
        QFile fixture(
            QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/db-specs/database-actions.vaf"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        // The fixture's bytes are written to a new file and that copy is opened, so the tests work
        // on their own document.
        document_ = dynamic_cast<CWinQueryDocument*>(
            application_->OpenDocumentFile(WriteFile("actions.vaf", fixture.readAll())));
        ASSERT_NE(document_, nullptr);
    }
    void TearDown() override {
        // The base ends the program first; the factory is cleared only when no more views can be
        // made with it.
        SnippetsInAppTest::TearDown();
        SetApplicationFileViewFactory(nullptr);
    }
    // Looks an action up by name through the document's first view, which must be a
    // CActionsWindow. An unknown name gives null.
    CActionItem* Item(const QString& name) const {
        auto* window = dynamic_cast<CActionsWindow*>(document_->Views().first());
        for (IActionItem* item : window->GetActionItems())
            if (item->GetName() == name) return dynamic_cast<CActionItem*>(item);
        return nullptr;
    }
    // Opens the action's results page and returns its window, or null when the action has none of
    // the expected kind.
    MdiChildFrame* OpenHtml(CActionItem* item) {
        GetActionWindowServices()->OpenHtmlWindow(html_page::kResults, document_, item);
        return dynamic_cast<MdiChildFrame*>(item->GetHtmlWindow());
    }
    static void AddSelectColumn(CActionItem* item, const char* table, const char* column) {
        // Starts with all fields zero, so the ones not written below have defined values. The
        // action must be one with a search specification, because the cast further down is used
        // untested.
        SelectColumnRecord record{};
        WriteField(record.table, QString::fromUtf8(table));
        WriteField(record.column, QString::fromUtf8(column));
        dynamic_cast<TSearchSpecification*>(item->GetSpecification())->SelectColumns().Add(record);
    }
    QStringList ColumnSnippets() { return ChildTexts(View().ColumnSnippetsItem()); }

    CWinQueryDocument* document_ = nullptr;
    MessageBoxRecorder boxes_;
};

TEST_F(ColumnSnippetsTest, TheActiveHtmlWindowOfASearchShowsItsSelectList) {
    CActionItem* search = Item("Search");
    CActionItem* remove = Item("Delete");
    ASSERT_TRUE(search && remove);
    AddSelectColumn(search, "people", "\"name\"");
    AddSelectColumn(search, "", "'total'");
    MdiChildFrame* searchFrame = OpenHtml(search);
    ASSERT_NE(searchFrame, nullptr);
    // The first entry comes from the fixture itself. Surrounding quotes are dropped from the added
    // names, and an empty table leaves out the dot: people with "name" gives people.name, while
    // 'total' alone gives total.
    EXPECT_EQ(ColumnSnippets(), QStringList({"main.people.COUNT(id)", "people.name", "total"}));

    // Another action's window empties them, though its action has a select list too.
    MdiChildFrame* removeFrame = OpenHtml(remove);
    ASSERT_NE(removeFrame, nullptr);
    EXPECT_EQ(ColumnSnippets(), QStringList());

    // The column is added while the other action's window is active, so it shows up only if the
    // list is read again when the search window is activated, not kept from its first opening.
    AddSelectColumn(search, "pets", "kind");
    MainMdiFrame()->MDIActivate(searchFrame);
    EXPECT_EQ(ColumnSnippets(), QStringList({"main.people.COUNT(id)", "people.name", "total", "pets.kind"}));
    MainMdiFrame()->MDIActivate(removeFrame);
    EXPECT_EQ(ColumnSnippets(), QStringList());
}

}  // namespace
