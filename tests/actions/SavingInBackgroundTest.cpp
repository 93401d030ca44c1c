// Saving an application file from its window: the file is written off the UI thread while the window goes on
// taking edits, and every route that needs the file on disk waits for the write.
#include "ShopInAppTest.h"
#include "shell/HeldWrites.h"

#include "actions/ActionItem.h"
#include "actions/ActionTypes.h"
#include "actions/ActionsWindow.h"
#include "actions/IfElseActionWindow.h"
#include "app/ActionEditors.h"
#include "editors/EditorChildFrames.h"
#include "editors/EditorWindows.h"
#include "editors/FindDialog.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/HTMLView.h"
#include "editors/ReplaceDialog.h"
#include "model/ActionTree.h"
#include "model/QuerySpecification.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/DialogControls.h"
#include "platform/MdiChildFrame.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

class SavingInBackgroundTest : public ShopInAppTest {
  protected:
    void OpenShop() override {
        ShopInAppTest::OpenShop();
        if (document_ != nullptr) path_ = QFile::encodeName(document_->PathName()).toStdString();
    }
    void TearDown() override {
        if (document_ != nullptr) QueryDocument()->SetModified(false);  // leaving asks nothing then
        ShopInAppTest::TearDown();
    }

    // Renames the first top-level action: an edit of the tree.
    void Rename(const QString& name) {
        CActionTreeCtrl& tree = window_->Tree();
        tree.SelectOnly(tree.RootNode()->child(0));
        ASSERT_TRUE(tree.RenameSelected(name));
        ASSERT_TRUE(document_->IsModified());
    }
    // Whether the file on disk holds an action of that name.
    bool FileHolds(const char* name) const {
        TQueryDocument saved;
        EXPECT_EQ(ReadDocument(saved, ReadFileBytes(path_)), 0);
        return saved.FindNodeByName(CText(name), nullptr) != EndNode();
    }

    // The actions of the file on disk, in file order.
    std::vector<std::unique_ptr<TQuerySpecification>> FileActions() const {
        TQueryDocument saved;
        EXPECT_EQ(ReadDocument(saved, ReadFileBytes(path_)), 0);
        std::vector<std::unique_ptr<TQuerySpecification>> actions;
        for (ActionTreeNode* node = saved.GetRootNode(); node != nullptr;
             node = NextSpecificationInTree(node, saved.GetRootNode()))
            actions.emplace_back(node->specification->Clone(nullptr));
        return actions;
    }
    // Saves and waits for the file.
    void Save() {
        ASSERT_TRUE(document_->DoFileSave());
        ASSERT_TRUE(WritesEnded(*document_));
    }

    std::string path_;
};

// Each save writes the edits made since the last one, whatever way they reached the action, and every other
// action exactly as the file held it.
TEST_F(SavingInBackgroundTest, ASaveWritesTheEditedActionsAndTheOthersAsTheyWere) {
    const struct {
        const char* edit;
        std::function<void(CActionItem&)> apply;
    } edits[] = {
        {"comment", [](CActionItem& item) { item.GetSpecification()->SetComment(CText("Edited comment")); }},
        {"page", [](CActionItem& item) { item.GetSpecification()->SetErrorHtml(CText("<p>edited</p>")); }},
        {"push flag",
         [](CActionItem& item) {
             item.GetSpecification()->SetPushFlag(!item.Specification()->GetPushFlag());
         }},
    };
    Save();  // the first save may differ from the file as read; each save after it changes only the edit
    ActionItemList& items = window_->GetActionItemList();
    ASSERT_GE(items.size(), qsizetype(std::size(edits)));
    for (size_t index = 0; index < std::size(edits); ++index) {
        SCOPED_TRACE(edits[index].edit);
        const std::vector<std::unique_ptr<TQuerySpecification>> before = FileActions();
        CActionItem& edited = *items[qsizetype(index)];
        edits[index].apply(edited);
        QueryDocument()->SetModified(true);
        Save();
        const std::vector<std::unique_ptr<TQuerySpecification>> after = FileActions();
        ASSERT_EQ(after.size(), before.size());
        int changed = 0;
        for (size_t at = 0; at < after.size(); ++at) {
            if (after[at]->IsEqual(*before[at])) continue;
            ++changed;
            EXPECT_TRUE(after[at]->IsEqual(*edited.Specification())) << "action " << at;
        }
        EXPECT_EQ(changed, 1);
    }
}

// The program with the action editors and the HTML windows it installs, shop.vaf open in it.
class SavingEditedInWindowsTest : public SavingInBackgroundTest {
  protected:
    void SetUp() override {
        InstallActionEditors();
        InstallEditorWindows();
        SavingInBackgroundTest::SetUp();
    }
    void TearDown() override {
        SavingInBackgroundTest::TearDown();
        RemoveEditorWindows();
        RemoveActionEditors();
    }
};

// Reading the window's actions, as a Find over the file does (it writes the whole model into the document
// first), takes none of them for an edit: the next save copies again only the action edited.
TEST_F(SavingEditedInWindowsTest, AFindOverTheFileLeavesTheOtherActionsTheirKeptCopies) {
    Save();
    ActionItemList& items = window_->GetActionItemList();
    ASSERT_GE(items.size(), 2);
    std::vector<uint64_t> serials;
    for (const CActionItem* item : items) serials.push_back(item->WrittenSerial());
    MessageBoxRecorder told;  // the search ends telling that nothing was found
    CFindDialog dialog;
    dialog.SetSearchScope(nullptr, nullptr, QueryDocument());
    dialog.OnInitDialog();
    static_cast<QLineEdit*>(FindControl(&dialog, find_control::kFindText))->setText("matches nothing here");
    dialog.OnFindNext();
    ASSERT_TRUE(ProcessEventsUntil([&dialog] { return !dialog.IsBusy(); }));
    EXPECT_EQ(told.texts.size(), 1);
    CActionItem& edited = *items.back();
    edited.GetSpecification()->SetComment(CText("Edited after a Find"));
    QueryDocument()->SetModified(true);
    Save();
    for (qsizetype at = 0; at < items.size(); ++at) {
        if (items[at] == &edited)
            EXPECT_NE(items[at]->WrittenSerial(), serials[size_t(at)]);
        else
            EXPECT_EQ(items[at]->WrittenSerial(), serials[size_t(at)]) << "action " << at;
    }
}

// Whatever route an edit takes, the next save writes the file the window's whole model gives when every
// action is copied afresh: byte for byte, with each action in its place and container.
TEST_F(SavingEditedInWindowsTest, EverySaveWritesWhatTheWholeModelGives) {
    CActionTreeCtrl& tree = window_->Tree();
    QTreeWidgetItem* root = tree.RootNode();
    ASSERT_GE(root->childCount(), 3);
    const auto add = [&](int32_t type, const QString& name, QTreeWidgetItem* parent) {
        CActionItem* item = tree.NewActionItem(type, name).release();
        window_->GetActionItemList().append(item);
        return tree.InsertActionItem(item, parent);
    };
    const auto item = [&](const char* name) { return CActionTreeCtrl::ItemOf(tree.FindNodeByName(name)); };
    const auto select = [&](std::initializer_list<const char*> names) {
        tree.ClearSelection();
        for (const char* name : names) tree.FindNodeByName(name)->setSelected(true);
    };
    // Renames the containers of an action as a paste does, which the actions inside must follow.
    const auto renameContainers = [&](const char* name) {
        int32_t counter = tree.ContainerCounter() + 100;
        item(name)->NameContainers(counter);
        tree.RaiseContainerCounter(counter);
    };
    // Chooses another kind for the If or Else If in its editor.
    const auto chooseKind = [&](const char* name, int kind) {
        window_->OpenAction(item(name));
        auto* editor = dynamic_cast<CIfElseActionWindow*>(item(name)->GetEditorWindow());
        ASSERT_NE(editor, nullptr);
        static_cast<QComboBox*>(FindControl(editor, CIfElseActionWindow::kKindList))->setCurrentIndex(kind);
    };
    QTreeWidgetItem* box = add(action_type::kGroup, "Box", root);
    add(action_type::kResults, "Inner", box);
    add(action_type::kIf, "Check", root);
    add(action_type::kElseIf, "Otherwise", root);
    add(action_type::kElse, "Finally", root);
    add(23, "Built", root);
    // Renaming its destination changes the Branch too.
    add(action_type::kBranch, "Jump", root);
    dynamic_cast<TBranchSpecification&>(*item("Jump")->GetSpecification()).DestinationAction() =
        CText("Finally");
    const QString first = root->child(0)->text(0);
    const QString second = root->child(1)->text(0);
    const QString third = root->child(2)->text(0);
    const auto moveBefore = [&](const QString& name) {
        QTreeWidgetItem* target = tree.FindNodeByName(name);
        tree.MoveDrop({tree.CellRect(target).left() + 4, tree.visualItemRect(target).top() + 2});
    };
    // Types over the page the HTML window shows, as the user does.
    const auto type = [](CMDIChildHTMLWnd& html, const char* text) {
        CHTMLEditCtrl& edit = html.ActiveTabView()->EditCtrl();
        edit.selectAll();
        edit.replaceSelectedText(text);
    };
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    const struct {
        const char* route;
        std::function<void()> edit;
    } routes[] = {
        {"a property", [&] { item("Inner")->GetSpecification()->SetComment(CText("Edited comment")); }},
        {"an HTML window's text",
         [&] {
             CActionItem* inner = item("Inner");
             tree.SelectOnly(inner->GetTreeNode());
             QueryDocument()->SetCurrentItem(inner);
             QueryDocument()->OnResultsHtml();
             auto* html = dynamic_cast<CMDIChildHTMLWnd*>(inner->GetHtmlWindow());
             ASSERT_NE(html, nullptr);
             type(*html, "<p>typed in the window</p>");
         }},
        {"the open HTML window again",
         [&] {
             auto* html = dynamic_cast<CMDIChildHTMLWnd*>(item("Inner")->GetHtmlWindow());
             ASSERT_NE(html, nullptr);
             type(*html, "<p>typed again</p>");
         }},
        {"rename",
         [&] {
             select({"Finally"});
             ASSERT_TRUE(tree.RenameSelected("Renamed"));
         }},
        {"expand", [&] { tree.expandItem(box); }},
        {"a group's container renamed", [&] { renameContainers("Box"); }},
        {"the continued container renamed", [&] { renameContainers("Check"); }},
        {"the continuing action renamed", [&] { renameContainers("Otherwise"); }},
        {"the If made an Else If in its editor",
         [&] { chooseKind("Check", CIfElseActionWindow::kElseIfKind); }},
        {"the Else If made an Else in its editor",
         [&] { chooseKind("Otherwise", CIfElseActionWindow::kElseKind); }},
        {"Replace All over the file",
         [&] {
             CReplaceDialog dialog;
             dialog.SetSearchScope(nullptr, nullptr, QueryDocument());
             dialog.OnInitDialog();
             static_cast<QLineEdit*>(FindControl(&dialog, find_control::kFindText))->setText("typed again");
             static_cast<QLineEdit*>(FindControl(&dialog, find_control::kReplaceText))->setText("replaced");
             dialog.OnReplaceAll();
             ASSERT_TRUE(ProcessEventsUntil([&dialog] { return !dialog.IsBusy(); }));
         }},
        {"insert", [&] { add(action_type::kResults, "Inserted", root); }},
        {"delete",
         [&] {
             select({"Inserted"});
             ASSERT_TRUE(tree.DeleteSelection());
         }},
        {"undo delete", [&] { ASSERT_TRUE(tree.Undo()); }},
        {"cut",
         [&] {
             select({"Box"});
             ASSERT_TRUE(tree.Cut());
         }},
        {"undo cut", [&] { ASSERT_TRUE(tree.Undo()); }},
        {"copy and paste",
         [&] {
             select({"Box"});
             tree.Copy();
             select({"Built"});
             ASSERT_TRUE(tree.Paste());
         }},
        {"undo paste", [&] { ASSERT_TRUE(tree.Undo()); }},
        {"move",
         [&] {
             select({"Check"});
             moveBefore(first);
         }},
        {"undo move", [&] { ASSERT_TRUE(tree.Undo()); }},
        {"group",
         [&] {
             select({qPrintable(second), qPrintable(third)});
             tree.Group();
             tree.EndRename(1);
         }},
        {"undo group", [&] { ASSERT_TRUE(tree.Undo()); }},
        {"ungroup",
         [&] {
             select({"Box"});
             tree.Ungroup();
         }},
        {"undo ungroup", [&] { ASSERT_TRUE(tree.Undo()); }},
        {"a builder's actions",
         [&] {
             ActionItemList built;
             for (const char* name : {"Made", "AlsoMade"})
                 built.append(tree.NewActionItem(8, name).release());
             tree.FillBuilderGroup(&built, tree.FindNodeByName("Built"));
         }},
    };
    const std::string reference = (Folder() + "/whole.vaf").toStdString();
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        // Each route starts from a save, so that only what it changes may be copied again.
        QueryDocument()->SetModified(true);
        Save();
        const Bytes before = ReadFileBytes(path_);
        r.edit();
        QueryDocument()->SetModified(true);
        Save();
        EXPECT_FALSE(ReadFileBytes(path_) == before) << "the edit did not reach the file";
        ASSERT_TRUE(window_->WriteTreeToDocument());
        ASSERT_EQ(QueryDocument()->GetQueryDocument()->SaveApplicationFile(CText(reference.c_str()), false),
                  0);
        EXPECT_TRUE(ReadFileBytes(path_) == ReadFileBytes(reference));
    }
}

// An action edited while the file is written keeps its edit out of that file and in the next one.
TEST_F(SavingInBackgroundTest, AnActionEditedWhileTheFileIsWrittenIsInTheNextSave) {
    ActionItemList& items = window_->GetActionItemList();
    ASSERT_GE(items.size(), 2);
    const CText comment("Edited while writing");
    {
        HeldWrites held;
        Rename("Written");
        ASSERT_TRUE(document_->DoFileSave());
        ASSERT_TRUE(held.AwaitWrite());
        items[1]->GetSpecification()->SetComment(comment);
        QueryDocument()->SetModified(true);
        held.Release();
        ASSERT_TRUE(WritesEnded(*document_));
    }
    const auto holdsComment = [&] {
        const auto actions = FileActions();
        return std::any_of(actions.begin(), actions.end(), [&](const auto& action) {
            CText text;
            action->GetComment(text);
            return text.EqualCase(comment, true);
        });
    };
    EXPECT_TRUE(FileHolds("Written"));
    EXPECT_FALSE(holdsComment());
    EXPECT_TRUE(document_->IsModified());
    Save();
    EXPECT_TRUE(holdsComment());
    EXPECT_FALSE(document_->IsModified());
}

// The window is saved for the state that was written: an edit made while the file is written keeps it
// modified, and is in the next save.
TEST_F(SavingInBackgroundTest, AnEditWhileTheFileIsWrittenKeepsTheWindowModified) {
    HeldWrites held;
    Rename("Written");
    ASSERT_TRUE(document_->DoFileSave());
    ASSERT_TRUE(held.AwaitWrite());
    Rename("EditedWhileWriting");
    held.Release();
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_TRUE(FileHolds("Written"));
    EXPECT_FALSE(FileHolds("EditedWhileWriting"));
    EXPECT_TRUE(document_->IsModified());
    EXPECT_TRUE(document_->Title().endsWith(" *")) << document_->Title().toStdString();

    ASSERT_TRUE(document_->DoFileSave());
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_TRUE(FileHolds("EditedWhileWriting"));
    EXPECT_FALSE(document_->IsModified());
}

// A write that fails once under way reaches the user and leaves the window modified under its old name.
TEST_F(SavingInBackgroundTest, AFailedWriteReachesTheUserAndKeepsTheWindowModified) {
    const QString original = document_->PathName();
    ASSERT_TRUE(QDir(Folder()).mkdir("gone"));
    const QString target = Folder() + "/gone/shop.vaf";
    MessageBoxRecorder boxes;
    HeldWrites held;
    Rename("Edited");
    ASSERT_TRUE(document_->DoSave(target));
    ASSERT_TRUE(held.AwaitWrite());
    ASSERT_TRUE(QDir(Folder() + "/gone").removeRecursively());  // the new file cannot take its name now
    held.Release();
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_EQ(boxes.texts, QStringList{LoadResourceString(AppFileIds::IDS_SAVE_WRITE_FAILED)
                                           .arg(QDir::toNativeSeparators(target))});
    EXPECT_TRUE(document_->IsModified());
    EXPECT_EQ(document_->PathName(), original);
    EXPECT_FALSE(FileHolds("Edited"));
}

// Every way of closing the window waits for the write under way, and closes it once the file is in place.
TEST_F(SavingInBackgroundTest, ClosingWaitsForTheWriteUnderWay) {
    const struct {
        const char* route;
        std::function<void()> close;
    } cases[] = {
        {"the window's close", [this] { document_->FirstFrame()->close(); }},
        {"the Close command",
         [this] { EXPECT_TRUE(document_->OnCmdMsg(FrameworkIds::ID_FILE_CLOSE, CommandPass::Run, nullptr)); }},
        // Last: the program closes with it.
        {"leaving the program", [this] { EXPECT_FALSE(CloseFrame()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        if (document_ == nullptr) OpenShop();
        MessageBoxRecorder boxes;
        HeldWrites held;
        Rename("Closed");
        ASSERT_TRUE(document_->DoFileSave());
        ASSERT_TRUE(held.AwaitWrite());
        const QPointer<MdiChildFrame> frame(document_->FirstFrame());
        c.close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(frame.isNull()) << "closed before the file was written";
        EXPECT_FALSE(FileHolds("Closed"));
        held.Release();
        ASSERT_TRUE(ProcessEventsUntil([&] { return frame.isNull() || !frame->isVisible(); }));
        FlushDeletes();
        EXPECT_TRUE(FileHolds("Closed"));
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    }
}

// Yes to the question whether to save starts the write; the window closes once it is through.
TEST_F(SavingInBackgroundTest, TheSaveTheCloseQuestionStartsIsWaitedFor) {
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    HeldWrites held;
    Rename("SavedOnClose");
    const QPointer<MdiChildFrame> frame(document_->FirstFrame());
    frame->close();
    ASSERT_EQ(boxes.texts.size(), 1);
    ASSERT_TRUE(held.AwaitWrite());
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.isNull()) << "closed before the file was written";
    held.Release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame.isNull() || !frame->isVisible(); }));
    EXPECT_TRUE(FileHolds("SavedOnClose"));
    EXPECT_EQ(boxes.texts.size(), 1);
}

// A save asked for while one is written waits for it: one write at a time, the later state last.
TEST_F(SavingInBackgroundTest, ASecondSaveWaitsForTheFirst) {
    MessageBoxRecorder boxes;
    HeldWrites held;
    Rename("First");
    ASSERT_TRUE(document_->DoFileSave());
    ASSERT_TRUE(held.AwaitWrite());
    Rename("Second");
    ASSERT_TRUE(document_->DoFileSave());
    QCoreApplication::processEvents();
    EXPECT_EQ(held.Held(), 1) << "two writes of the file at once";
    held.Release();
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_EQ(held.Held(), 2);
    EXPECT_TRUE(FileHolds("Second"));
    EXPECT_FALSE(document_->IsModified());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

// The file the program has just written is no change from outside, also before the window has heard that
// the write is through.
TEST_F(SavingInBackgroundTest, TheProgramsOwnWriteIsNotOfferedForReload) {
    MessageBoxRecorder boxes;
    const Bytes before = ReadFileBytes(path_);
    {
        HeldWrites held;
        Rename("Written");
        ASSERT_TRUE(document_->DoFileSave());
        ASSERT_TRUE(held.AwaitWrite());
    }
    ASSERT_TRUE(HoldsWithin([&] { return ReadFileBytes(path_) != before; })) << "the file was not written";
    EXPECT_FALSE(window_->CheckForOutsideChange());
    frame_->CheckForOutsideChanges(true);
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_FALSE(window_->CheckForOutsideChange());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    EXPECT_FALSE(document_->IsModified());
}

}  // namespace
